// SPDX-License-Identifier: Apache-2.0
// Add Printer: choose the server, a device of it, then a driver (or none,
// for a printer that speaks IPP Everywhere), then the new printer's name
// and description.
#pragma once

#include <QWizard>
#include <QWizardPage>
#include <string>
#include <vector>

#include "platform/printui/DeviceList.h"
#include "platform/win32/SpoolerAdmin.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace presslet::printui {

class CAddPrinterWizard;
class CDriverChooser;

class CServerPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit CServerPage(CAddPrinterWizard* wizard);
    void Fill(const std::vector<std::string>& servers, const std::string& chosen);
    // The chosen server: "" for this computer's, else "\\server".
    std::string Server() const;
    // Reads the chosen server's devices and drivers when they are not read
    // yet; false keeps the page open.
    bool validatePage() override;

    QListWidget* m_pServers = nullptr;

private:
    CAddPrinterWizard* m_pWizard;
};

class CDevicePage : public QWizardPage
{
    Q_OBJECT
public:
    explicit CDevicePage(CAddPrinterWizard* wizard);
    bool isComplete() const override;
    void Fill(const std::vector<spooler::DeviceData>& devices);

    CDeviceList* m_pDevices = nullptr;
    QLineEdit* m_pUri = nullptr;
};

class CDriverPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit CDriverPage(CAddPrinterWizard* wizard);
    void initializePage() override;
    bool isComplete() const override;
    void Fill(const std::vector<spooler::DriverData>& drivers);
    // The chosen driver's name, or the driverless mark.
    std::string Driver() const;

    CDriverChooser* m_pChooser = nullptr;
    // The chooser's own controls.
    QRadioButton* m_pDriverless = nullptr;
    QRadioButton* m_pWithDriver = nullptr;
    QLineEdit* m_pFilter = nullptr;
    QListWidget* m_pDrivers = nullptr;

private:
    CAddPrinterWizard* m_pWizard;
};

class CNamePage : public QWizardPage
{
    Q_OBJECT
public:
    explicit CNamePage(CAddPrinterWizard* wizard);
    void initializePage() override;
    bool isComplete() const override;
    // Checks the name, then sends the request; false keeps the page open.
    bool validatePage() override;

    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pDescription = nullptr;
    QLineEdit* m_pLocation = nullptr;
    QCheckBox* m_pShared = nullptr;
    QLabel* m_pProblem = nullptr;

private:
    CAddPrinterWizard* m_pWizard;
};

class CAddPrinterWizard : public QWizard
{
    Q_OBJECT
public:
    // server: the one chosen when the wizard opens ("" for this
    // computer's, or "\\server").
    CAddPrinterWizard(QWidget* owner, const std::string& suggestedName,
                      const std::string& server = std::string());

    // Lists the servers and reads the chosen one's devices and drivers;
    // false (with the reason shown) when it cannot.
    bool Load();
    // Reads server's devices and drivers; false (reason shown) when it cannot.
    bool LoadServer(const std::string& server);
    // The server the devices were read from and the printer is added to.
    const std::string& Server() const { return m_sServer; }

    // Whether the device address speaks IPP, so no driver is needed.
    bool DeviceIsIpp() const;
    std::string Device() const;
    // The text of a refused name on server, or empty when it can be used.
    static std::string NameProblem(const std::string& name,
                                   const std::string& server = std::string());
    // The printer made, once the wizard finished.
    const std::string& NewName() const { return m_sNewName; }

    std::string m_sSuggested;
    std::string m_sNewName;
    std::string m_sServer;
    bool m_bLoaded = false;
    std::vector<spooler::DeviceData> m_devices;
    CServerPage* m_pServerPage;
    CDevicePage* m_pDevicePage;
    CDriverPage* m_pDriverPage;
    CNamePage* m_pNamePage;
};

// A name the server accepts made from a suggestion ("New Printer" becomes
// "New_Printer" where spaces are not allowed).
std::string UsableName(spooler::CSpoolerAdmin& admin, const std::string& server,
                       const std::string& suggested);

} // namespace presslet::printui
