// SPDX-License-Identifier: Apache-2.0
#include "dialogs/GeneralOptions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/AlertOptions.h"
#include "platform/framework/LocalText.h"
#include "platform/framework/Prompt.h"
#include "settings/UISettings.h"

// Shows the program-wide options and hands the user's choices back to the settings. The page keeps
// its value in a member, and UpdateData moves it between that member and the check box. RunSheet
// copies the caller's value into the page, runs the modal sheet and copies it out only on OK.
// RunOptionsSheet wraps this for the settings object and adds the restart message.
CGeneralOptions::CGeneralOptions(QWidget* pParent)
    : CPropertyPage(IDD, tr("Printer Options"), pParent)
{
    auto* group = new QGroupBox(tr("Printer Error Gathering"), this);
    m_pCheck = new QCheckBox(tr("Obtain Realtime Extended Printer Error Information."), group);
    m_pCheck->setObjectName(QStringLiteral("control%1").arg(IDC_ERROR_INFO));
    auto* note =
        new QLabel(tr("(Selecting this option may slow down this program's  performance)"), group);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(m_pCheck);
    inner->addWidget(note);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    outer->addStretch(1);
}

QWidget* CGeneralOptions::Control(int nId) const
{
    // Only the check box can be reached by id; other ids give null.
    return nId == IDC_ERROR_INFO ? m_pCheck : nullptr;
}

BOOL CGeneralOptions::UpdateData(BOOL bSave)
{
    if (bSave)
        m_bEnableErrorTrapping = m_pCheck->isChecked() ? TRUE : FALSE;
    else
        m_pCheck->setChecked(m_bEnableErrorTrapping != FALSE);
    return TRUE;
}

bool CGeneralOptions::RunSheet(QWidget* pParent, BOOL& bErrorTrapping, CTolvUISettings* pAlerts)
{
    CPropertySheet sheet(tr("Presslet Options"), pParent, PSH_NOAPPLYNOW);
    CGeneralOptions page;
    page.m_bEnableErrorTrapping = bErrorTrapping ? TRUE : FALSE;
    sheet.AddPage(&page);
    CAlertOptions alerts;
    if (pAlerts != nullptr) {
        alerts.ReadFrom(*pAlerts);
        sheet.AddPage(&alerts);
    }
    const int nResult = sheet.DoModal();
    // The pages leave with the sheet; the sheet must not delete them.
    page.setParent(nullptr);
    // This is done even when the alerts page was never added; it then has no parent and nothing
    // changes.
    alerts.setParent(nullptr);
    // Leaving here on anything but OK keeps the caller's flag and alert settings untouched.
    if (nResult != IDOK)
        return false;
    bErrorTrapping = page.m_bEnableErrorTrapping;
    if (pAlerts != nullptr)
        alerts.StoreIn(*pAlerts);
    return true;
}

int CGeneralOptions::RunOptionsSheet(CTolvUISettings& settings, QWidget* pParent)
{
    BOOL bTrap = settings.bEnableErrorTrapping ? TRUE : FALSE;
    if (!RunSheet(pParent, bTrap, &settings))
        return IDCANCEL;
    // Compares truth values, since a BOOL may hold any nonzero number: 2 and TRUE count as equal
    // and bring no message. The alert settings were already stored by RunSheet, whatever this test
    // finds.
    if ((bTrap != FALSE) != (settings.bEnableErrorTrapping != FALSE)) {
        AfxMessageBox(
            ToLocal(tr("You must exit and restart the program for the options to take effect")),
            MB_OK);
        settings.bEnableErrorTrapping = bTrap;
    }
    return IDOK;
}
