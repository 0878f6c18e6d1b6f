// SPDX-License-Identifier: Apache-2.0
// The property pages of a printer of this computer: General, Sharing,
// Policies and Access, pages of one sheet. OK and Apply send what changed
// on all of them in one request.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/PropertySheet.h"
#include "platform/win32/SpoolerAdmin.h"
#include "platform/win32/SpoolerBackend.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace presslet::printui {

class CDeviceList;
class CDriverDlg;
class CMemberList;

class CPrinterPropSheet : public CPropertySheet
{
    Q_OBJECT
public:
    CPrinterPropSheet(QWidget* owner, const std::string& printer);
    ~CPrinterPropSheet() override;

    // Reads the printer; false (with the reason shown) when it cannot.
    bool Load();
    // The difference between what was read and what the pages now hold.
    spooler::PrinterAdminChange Changes() const;
    // Sends Changes(); false (with the server's words shown) on a refusal.
    bool Apply();

    // Asks the server for its devices on a worker: the page stays in use,
    // shows that the server is being asked, and can stop waiting.
    void FindDevices();
    void StopFindingDevices();
    bool FindingDevices() const;
    // Reads the server's drivers (once) and opens the driver dialog; its OK
    // makes the chosen driver part of the page's changes.
    void ChooseDriver();

    // The pages' controls, for tests.
    QTabWidget* m_pTabs = nullptr;
    QLineEdit* m_pDescription = nullptr;
    QLineEdit* m_pLocation = nullptr;
    QLabel* m_pMakeModel = nullptr;
    QPushButton* m_pChangeDriver = nullptr;
    CDriverDlg* m_pDriverDlg = nullptr; // while it is open
    // The device address, never with a password in it.
    QLineEdit* m_pDevice = nullptr;
    QPushButton* m_pFindDevices = nullptr;
    QWidget* m_pDeviceSearch = nullptr; // shown while the server is asked
    QProgressBar* m_pSearchBusy = nullptr;
    QLabel* m_pSearchText = nullptr;
    QPushButton* m_pStopSearch = nullptr;
    CDeviceList* m_pDeviceList = nullptr; // shown once the server listed its devices
    QLabel* m_pDeviceProblem = nullptr;
    QLabel* m_pState = nullptr;
    QCheckBox* m_pAccepting = nullptr;
    QCheckBox* m_pShared = nullptr;
    QLabel* m_pServerSharing = nullptr;
    QComboBox* m_pErrorPolicy = nullptr;
    QComboBox* m_pOpPolicy = nullptr;
    QComboBox* m_pBannerStart = nullptr;
    QComboBox* m_pBannerEnd = nullptr;
    QRadioButton* m_pEveryone = nullptr;
    QRadioButton* m_pOnlyListed = nullptr;
    QRadioButton* m_pAllButListed = nullptr;
    QPlainTextEdit* m_pUsers = nullptr;
    QDialogButtonBox* m_pButtons = nullptr;
    // The Members page, on a printer class only.
    CMemberList* m_pMembers = nullptr;

protected:
    // OK and Apply send the changes.
    bool OnApply() override;

private:
    void FillGeneral();
    void FillSharing();
    void FillPolicies();
    void FillAccess();
    void FillMembers();
    spooler::AccessMode Access() const;
    std::vector<std::string> Users() const;
    // The address shown for the queue's device as read (without password).
    std::string ShownDevice() const;
    // Why the device address cannot be sent, for people; empty when it can.
    QString DeviceProblemNow() const;
    bool DeviceSpeaksIpp(const std::string& uri) const;
    void DevicesFound(DWORD dwError, const std::string& sMessage,
                      std::vector<spooler::DeviceData> devices);
    void DriverChosen();
    void ShowMakeModel();

    std::string m_sPrinter;
    spooler::PrinterData m_info;
    spooler::PrinterAdminData m_admin;
    bool m_bServerShares = false;
    std::vector<std::string> m_members, m_candidates; // of a class
    std::vector<spooler::DeviceData> m_found;         // the server's devices
    std::vector<spooler::DriverData> m_drivers;
    bool m_bDriversRead = false;
    // The driver chosen and what people call it; empty: unchanged.
    std::string m_sNewDriver;
    QString m_sNewMakeModel;
    // What the page and its search's worker share.
    struct CSearch;
    std::shared_ptr<CSearch> m_pSearch;
};

// People's words for a printer's state bits.
std::string StateText(DWORD dwStatus);

} // namespace presslet::printui
