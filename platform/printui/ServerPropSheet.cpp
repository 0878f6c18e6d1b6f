// SPDX-License-Identifier: Apache-2.0
#include "platform/printui/ServerPropSheet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/printui/PrintUiCommon.h"

namespace presslet::printui {

CServerPropSheet::CServerPropSheet(QWidget* owner, const std::string& server)
    : QDialog(owner), m_sServer(ServerOfName(server))
{
    setWindowTitle(tr("Print Server Properties - %1").arg(QString::fromLocal8Bit(server.c_str())));
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox(tr("Settings"));
    auto* v = new QVBoxLayout(box);
    m_pShare = new QCheckBox(tr("&Share printers with the network"));
    m_pRemoteAny = new QCheckBox(tr("Allow printing from the &Internet"));
    m_pRemoteAdmin = new QCheckBox(tr("Allow &remote administration"));
    m_pCancelAny = new QCheckBox(tr("Allow users to &cancel any job"));
    m_pHistory = new QCheckBox(tr("&Keep job history"));
    m_pDebug = new QCheckBox(tr("&Debug logging"));
    for (QCheckBox* c :
         {m_pShare, m_pRemoteAny, m_pRemoteAdmin, m_pCancelAny, m_pHistory, m_pDebug})
        v->addWidget(c);
    top->addWidget(box);
    auto* note = new QLabel(tr("The print server restarts to take new settings."));
    note->setWordWrap(true);
    top->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CServerPropSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CServerPropSheet::reject);
    top->addWidget(buttons);
}

bool CServerPropSheet::Load()
{
    if (RunAdminRequest(this, m_sServer, m_loaded,
                        [server = m_sServer](spooler::CSpoolerAdmin& admin,
                                             spooler::ServerSettings& settings, std::string&) {
                            return admin.GetServerSettings(server, settings);
                        }) != ERROR_SUCCESS) {
        return false;
    }
    m_pShare->setChecked(m_loaded.bSharePrinters);
    m_pRemoteAny->setChecked(m_loaded.bRemoteAny);
    m_pRemoteAdmin->setChecked(m_loaded.bRemoteAdmin);
    m_pCancelAny->setChecked(m_loaded.bUserCancelAny);
    m_pHistory->setChecked(m_loaded.bJobHistory);
    m_pDebug->setChecked(m_loaded.bDebugLogging);
    return true;
}

// Starts from a fresh ServerSettings and takes each field from its box, so a field without a box
// would be sent with its default value.
spooler::ServerSettings CServerPropSheet::Settings() const
{
    spooler::ServerSettings s;
    s.bSharePrinters = m_pShare->isChecked();
    s.bRemoteAny = m_pRemoteAny->isChecked();
    s.bRemoteAdmin = m_pRemoteAdmin->isChecked();
    s.bUserCancelAny = m_pCancelAny->isChecked();
    s.bJobHistory = m_pHistory->isChecked();
    s.bDebugLogging = m_pDebug->isChecked();
    return s;
}

bool CServerPropSheet::Apply()
{
    const spooler::ServerSettings s = Settings();
    // Unchanged settings are not sent: sending restarts the server.
    if (s == m_loaded)
        return true;
    if (RunAdminRequest(
            this, m_sServer,
            [server = m_sServer, s](spooler::CSpoolerAdmin& admin, std::string& message) {
                return admin.SetServerSettings(server, s, message);
            }) != ERROR_SUCCESS) {
        return false;
    }
    m_loaded = s;
    return true;
}

// A refusal keeps the dialog open with the ticked boxes as they are.
void CServerPropSheet::accept()
{
    if (Apply())
        QDialog::accept();
}

} // namespace presslet::printui
