// SPDX-License-Identifier: Apache-2.0
#include "platform/printui/ClassDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/framework/LocalText.h"
#include "platform/printui/ExportPrintersDlg.h"
#include "platform/printui/PrintUiCommon.h"
#include "platform/win32/Credentials.h"
#include "platform/win32/WinSpool.h"

namespace presslet::printui {

// Offers a server's printers as a list with tick boxes and makes a new class from the ticked ones.
// ReadClassCandidates() supplies the names, CMemberList shows them and gives the ticked ones back,
// and CNewClassDlg adds a name and sends both to the server. The dialog's constructor reads
// nothing, so Load() must run before there is anything to tick. OK goes through accept() to
// Apply(), and the dialog closes only when the class was made.
DWORD ReadClassCandidates(const std::string& server, std::vector<std::string>& out)
{
    out.clear();
    std::vector<ServerQueue> queues;
    if (DWORD e = ReadServerQueues(server, queues))
        return e;
    for (const ServerQueue& q : queues)
        if (!q.bClass)
            out.push_back(q.sName);
    return ERROR_SUCCESS;
}

CMemberList::CMemberList(QWidget* parent) : QListWidget(parent) {}

void CMemberList::Fill(const std::vector<std::string>& candidates,
                       const std::vector<std::string>& members)
{
    clear();
    // Candidates come first, then members not among them: candidates a, b with members b, c give
    // a, b, c with b and c ticked. Without the extra rows, such a member would be missing from
    // Ticked() and so dropped unnoticed.
    std::vector<std::string> all = candidates;
    for (const std::string& m : members)
        if (std::find(all.begin(), all.end(), m) == all.end())
            all.push_back(m);
    for (const std::string& name : all) {
        auto* item = new QListWidgetItem(FromLocal(name), this);
        // Ticked() and SetTicked() go by this data, not by the text shown.
        item->setData(Qt::UserRole, FromLocal(name));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool bMember = std::find(members.begin(), members.end(), name) != members.end();
        item->setCheckState(bMember ? Qt::Checked : Qt::Unchecked);
    }
}

std::vector<std::string> CMemberList::Ticked() const
{
    std::vector<std::string> out;
    // The names come back in list order, not in the order they were ticked.
    for (int i = 0; i < count(); ++i)
        if (item(i)->checkState() == Qt::Checked)
            out.push_back(ToLocal(item(i)->data(Qt::UserRole).toString()));
    return out;
}

void CMemberList::SetTicked(const std::string& name, bool bTicked)
{
    // A name that is not listed changes nothing.
    for (int i = 0; i < count(); ++i)
        if (ToLocal(item(i)->data(Qt::UserRole).toString()) == name)
            item(i)->setCheckState(bTicked ? Qt::Checked : Qt::Unchecked);
}

CNewClassDlg::CNewClassDlg(QWidget* owner, const std::string& server)
    : QDialog(owner), m_sServer(ServerOfName(server))
{
    setWindowTitle(m_sServer.empty() ? tr("New Class")
                                     : tr("New Class on %1").arg(FromLocal(m_sServer.substr(2))));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_pName = new QLineEdit;
    form->addRow(tr("&Name:"), m_pName);
    top->addLayout(form);
    auto* membersLabel = new QLabel(tr("&Members: the printers the class hands its jobs to"));
    top->addWidget(membersLabel);
    m_pMembers = new CMemberList;
    // The label's shortcut moves to the list, and shows as one.
    membersLabel->setBuddy(m_pMembers);
    top->addWidget(m_pMembers);
    m_pProblem = new QLabel;
    m_pProblem->setWordWrap(true);
    m_pProblem->setStyleSheet(QStringLiteral("color: #b00020"));
    top->addWidget(m_pProblem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewClassDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNewClassDlg::reject);
    top->addWidget(buttons);
    resize(400, 420);
}

bool CNewClassDlg::Load()
{
    std::vector<std::string> candidates;
    // The read fills a local list, so on failure the member list is left untouched.
    if (!ReadWaiting(this, m_sServer, candidates, ReadClassCandidates))
        return false;
    m_pMembers->Fill(candidates, {});
    return true;
}

bool CNewClassDlg::Apply()
{
    const std::string name = ToLocal(m_pName->text().trimmed());
    const std::vector<std::string> members = m_pMembers->Ticked();
    // Both checks need no server, so a missing name or member is reported without a request. The
    // name comes first when both are missing.
    if (name.empty()) {
        m_pProblem->setText(tr("A class needs a name."));
        return false;
    }
    if (members.empty()) {
        m_pProblem->setText(tr("A class needs at least one member."));
        return false;
    }
    // Classes on another server carry it in front: "pool" on "\\alpha" becomes "\\alpha\pool". The
    // same full name serves the check, the request and NewName().
    const std::string full = m_sServer.empty() ? name : m_sServer + "\\" + name;
    // An existing printer or class is never changed by New Class.
    if (PrinterExists(full)) {
        m_pProblem->setText(FromLocal(FailureText(ERROR_PRINTER_ALREADY_EXISTS, std::string())));
        return false;
    }
    std::string text;
    if (RunAdminRequest(
            this, full,
            [full, members](spooler::CSpoolerAdmin& admin, std::string& message) {
                return admin.SetClassMembers(full, members, message);
            },
            &text) != ERROR_SUCCESS) {
        // m_sMade is still unset here, so NewName() names a class only after success.
        m_pProblem->setText(FromLocal(text));
        return false;
    }
    m_sMade = full;
    return true;
}

void CNewClassDlg::accept()
{
    // The base class closes the dialog, so it is called only after success; otherwise the entries
    // stay for correction.
    if (Apply())
        QDialog::accept();
}

} // namespace presslet::printui
