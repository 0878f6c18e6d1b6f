// SPDX-License-Identifier: Apache-2.0
// The property pages of a printer of this computer: General, Sharing,
// Policies and Access, pages of one sheet. OK and Apply send what changed
// on all of them in one request.
#pragma once

#include <string>

#include "platform/framework/PropertySheet.h"
#include "platform/win32/SpoolerAdmin.h"
#include "platform/win32/SpoolerBackend.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;

namespace presslet::printui {

class CMemberList;

class CPrinterPropSheet : public CPropertySheet
{
    Q_OBJECT
public:
    CPrinterPropSheet(QWidget* owner, const std::string& printer);

    // Reads the printer; false (with the reason shown) when it cannot.
    bool Load();
    // The difference between what was read and what the pages now hold.
    spooler::PrinterAdminChange Changes() const;
    // Sends Changes(); false (with the server's words shown) on a refusal.
    bool Apply();

    // The pages' controls, for tests.
    QTabWidget* m_pTabs = nullptr;
    QLineEdit* m_pDescription = nullptr;
    QLineEdit* m_pLocation = nullptr;
    QLabel* m_pMakeModel = nullptr;
    QLabel* m_pDevice = nullptr;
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

    std::string m_sPrinter;
    spooler::PrinterData m_info;
    spooler::PrinterAdminData m_admin;
    bool m_bServerShares = false;
    std::vector<std::string> m_members, m_candidates; // of a class
};

// People's words for a printer's state bits.
std::string StateText(DWORD dwStatus);

} // namespace presslet::printui
