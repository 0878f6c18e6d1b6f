// SPDX-License-Identifier: Apache-2.0
#include "platform/printui/ImportPrintersDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "platform/framework/FileIO.h"
#include "platform/framework/LocalText.h"
#include "platform/printui/ExportPrintersDlg.h"
#include "platform/printui/PrintUiCommon.h"
#include "platform/printui/PrinterExportFile.h"
#include "platform/printui/TransferProgress.h"
#include "platform/win32/Credentials.h"

namespace presslet::printui {

namespace {

// Imports printers and classes from a file: each definition becomes a row with an action and a new
// name, and the chosen ones are then made on the server. Load() reads the file, LoadText() parses
// it and lists the server's queues, and Fill() builds the rows. Changes to an action or name run
// Recheck(), which renews the notes and enables OK only while Problem() is empty. FinalName() and
// FinalMembers() work from the current controls, so the notes, the checks and Import() agree.
// Import() leaves its result in m_outcome for the report.
QString ServerTitle(const std::string& server)
{
    return server.empty() ? QCoreApplication::translate("presslet::printui", "this computer")
                          : FromLocal(server.substr(2));
}

QString Joined(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& n : names)
        list << FromLocal(n);
    return list.join(QStringLiteral(", "));
}

} // namespace

CImportPrintersDlg::CImportPrintersDlg(QWidget* owner, const std::string& server)
    : QDialog(owner), m_sServer(ServerOfName(server))
{
    setWindowTitle(tr("Import Printers - %1").arg(ServerTitle(m_sServer)));
    auto* top = new QVBoxLayout(this);
    m_pSummary = new QLabel;
    m_pSummary->setWordWrap(true);
    top->addWidget(m_pSummary);
    m_pRows = new QTreeWidget;
    m_pRows->setRootIsDecorated(false);
    m_pRows->setColumnCount(ColCount);
    // The labels must stay in the order of the column constants, which the rest of the class uses
    // to address cells.
    m_pRows->setHeaderLabels(
        {tr("Printer"), tr("Kind"), tr("On the server"), tr("Action"), tr("New name"), tr("Note")});
    m_pRows->header()->setStretchLastSection(true);
    top->addWidget(m_pRows, 1);
    m_pProblem = new QLabel;
    m_pProblem->setWordWrap(true);
    m_pProblem->setStyleSheet(QStringLiteral("color: #b00020"));
    top->addWidget(m_pProblem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Import"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("import"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CImportPrintersDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CImportPrintersDlg::reject);
    top->addWidget(buttons);
    resize(780, 420);
}

bool CImportPrintersDlg::Load(const std::string& path)
{
    std::string text;
    const DWORD e = framework::ReadWholeFile(path, text);
    if (e != ERROR_SUCCESS) {
        ShowRefusal(this, ToLocal(tr("The file %1 cannot be read: %2")
                                      .arg(FromLocal(path), FromLocal(FailureText(e, {})))));
        return false;
    }
    return LoadText(text);
}

// Parses the text before asking the server, so a file that cannot be read as a printer file is
// refused without a wait. The members change only after both have succeeded.
bool CImportPrintersDlg::LoadText(const std::string& text)
{
    std::vector<spooler::PrinterDefinition> defs;
    PrinterFileProblem problem;
    std::vector<PrinterFileProblem> passed;
    if (!ReadPrinterFile(text, defs, problem, &passed)) {
        ShowRefusal(this, ToLocal(tr("The file cannot be imported.")) + "\n" +
                              PrinterFileProblemText(problem));
        return false;
    }
    std::vector<ServerQueue> queues;
    if (!ReadWaiting(this, m_sServer, queues, ReadServerQueues))
        return false;
    // Must be filled before the rows are built, since ExistsOnServer() looks names up here.
    m_existing.clear();
    for (const ServerQueue& q : queues)
        m_existing.push_back(q.sName);
    m_nPassedOver = static_cast<int>(passed.size());
    m_rows.clear();
    for (spooler::PrinterDefinition& d : defs) {
        Row r;
        // Looked up before the move on the next line, which leaves d without a dependable name.
        r.bExists = ExistsOnServer(d.sName);
        r.def = std::move(d);
        m_rows.push_back(std::move(r));
    }
    Fill();
    return true;
}

bool CImportPrintersDlg::ExistsOnServer(const std::string& name) const
{
    return std::any_of(m_existing.begin(), m_existing.end(),
                       [&](const std::string& e) { return SameQueueName(e, name); });
}

// Builds the table anew from m_rows, adding one tree item per row in the same order. Recheck()
// relies on this when it uses one index for both.
void CImportPrintersDlg::Fill()
{
    m_pRows->clear();
    int nThere = 0, nCredentials = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row& r = m_rows[i];
        auto* item = new QTreeWidgetItem(m_pRows);
        item->setText(ColName, FromLocal(r.def.sName));
        item->setText(ColKind, r.def.bClass ? tr("Class") : tr("Printer"));
        item->setText(ColThere, r.bExists ? tr("Already there") : QString());
        if (r.bExists) {
            ++nThere;
            QFont bold = item->font(ColName);
            bold.setBold(true);
            item->setFont(ColName, bold);
            item->setFont(ColThere, bold);
        }
        // The first entry is the default, so the order matters. A new name offers Import, Skip,
        // Rename and starts on Import; a name the server has offers Skip, Replace, Rename and
        // starts on Skip.
        r.pAction = new QComboBox;
        if (!r.bExists)
            r.pAction->addItem(tr("Import"), static_cast<int>(Action::Create));
        r.pAction->addItem(tr("Skip"), static_cast<int>(Action::Skip));
        if (r.bExists)
            r.pAction->addItem(tr("Replace"), static_cast<int>(Action::Replace));
        r.pAction->addItem(tr("Rename"), static_cast<int>(Action::Rename));
        // A printer the server has already is left alone unless the user
        // says otherwise.
        r.pAction->setCurrentIndex(0);
        r.pNewName = new QLineEdit;
        r.pNewName->setEnabled(false);
        if (r.def.bDeviceCredentialsDropped)
            ++nCredentials;
        // The tree takes ownership of both controls. The pointers kept in the row are valid until
        // the tree is cleared, and the next Fill() sets them again.
        m_pRows->setItemWidget(item, ColAction, r.pAction);
        m_pRows->setItemWidget(item, ColNewName, r.pNewName);
        const int row = static_cast<int>(i);
        // Connected only after the entries are added and the default is set. An earlier signal
        // would run Recheck() while later rows still have no controls, and RowAction() would use a
        // pointer that is not set.
        connect(r.pAction, &QComboBox::currentIndexChanged, this, [this, row] {
            const bool bRename = RowAction(row) == Action::Rename;
            QLineEdit* edit = m_rows[row].pNewName;
            edit->setEnabled(bRename);
            // Focus moves only to an empty field, so going back to Rename with a name already
            // typed does not take it away.
            if (bRename && edit->text().isEmpty())
                edit->setFocus();
            Recheck();
        });
        connect(r.pNewName, &QLineEdit::textChanged, this, [this] { Recheck(); });
    }
    for (int c = 0; c < ColNote; ++c)
        m_pRows->resizeColumnToContents(c);
    // The name fields start empty, so a width taken from the contents alone could be too narrow to
    // type in; 140 pixels is the least.
    m_pRows->setColumnWidth(ColNewName, std::max(m_pRows->columnWidth(ColNewName), 140));
    QString summary = tr("The file holds %1 printers and classes.").arg(m_rows.size());
    if (nThere > 0)
        summary += " " + tr("Names %1 has already are shown in bold: skip them, replace the "
                            "server's own or give them a new name.")
                             .arg(ServerTitle(m_sServer));
    if (nCredentials > 0)
        summary += " " + tr("Devices that need their credentials again: %1.").arg(nCredentials);
    // A file of a later program may say more than this one understands.
    if (m_nPassedOver > 0)
        summary +=
            " " + tr("Lines this program does not know were passed over: %1.").arg(m_nPassedOver);
    m_pSummary->setText(summary);
    Recheck();
}

// Reads the value stored with the entry and not its position, because position 0 is Import in some
// rows and Skip in others. Needs Fill() to have made the controls.
CImportPrintersDlg::Action CImportPrintersDlg::RowAction(int row) const
{
    return static_cast<Action>(m_rows[row].pAction->currentData().toInt());
}

// An action the row does not offer, such as Replace for a name the server lacks, is ignored and
// the current one stays. A real change signals the combo box and so runs Recheck().
void CImportPrintersDlg::SetRowAction(int row, Action action)
{
    QComboBox* box = m_rows[row].pAction;
    const int i = box->findData(static_cast<int>(action));
    if (i >= 0)
        box->setCurrentIndex(i);
}

void CImportPrintersDlg::SetNewName(int row, const std::string& name)
{
    m_rows[row].pNewName->setText(FromLocal(name));
}

// The name the row will have on the server. Empty means either that it is skipped or that Rename
// has no name yet, so a caller that must tell these apart also asks RowAction(). Spaces around a
// typed name are dropped.
std::string CImportPrintersDlg::FinalName(int row) const
{
    switch (RowAction(row)) {
    case Action::Skip:
        return std::string();
    case Action::Rename:
        return ToLocal(m_rows[row].pNewName->text().trimmed());
    case Action::Create:
    case Action::Replace:
        break;
    }
    return m_rows[row].def.sName;
}

// Maps a class's members to the names they will have after the import. If the file's "Lab" is
// renamed to "Lab2", the member becomes "Lab2". If "Lab" is skipped, it stays "Lab" when the
// server has it, and otherwise goes to pMissing, which may be null.
std::vector<std::string> CImportPrintersDlg::FinalMembers(int row,
                                                          std::vector<std::string>* pMissing) const
{
    std::vector<std::string> out;
    for (const std::string& m : m_rows[row].def.members) {
        // A member the file holds too follows that printer's choice; one it
        // does not hold must be on the server already.
        std::string name;
        bool bFound = false;
        for (int i = 0; i < Rows(); ++i) {
            // Rows that are classes are passed over, so a member follows only a printer's row,
            // even if a class in the file has the same name.
            if (m_rows[i].def.bClass || !SameQueueName(m_rows[i].def.sName, m))
                continue;
            name = FinalName(i);
            bFound = !name.empty();
        }
        // Also reached when the file holds the printer but its row gives no name: the server's own
        // queue can then still serve as the member.
        if (!bFound && ExistsOnServer(m)) {
            name = m;
            bFound = true;
        }
        if (bFound)
            out.push_back(name);
        else if (pMissing != nullptr)
            pMissing->push_back(m);
    }
    return out;
}

// Returns the first thing that stands in the way of the import, going down the rows, or an empty
// string when it can start.
QString CImportPrintersDlg::Problem() const
{
    spooler::CSpoolerAdmin* admin = ActiveAdmin();
    if (admin == nullptr)
        return tr("Printers cannot be made on this server.");
    int nChosen = 0;
    for (int i = 0; i < Rows(); ++i) {
        const Row& r = m_rows[i];
        const std::string name = FinalName(i);
        // Must come before the test for an empty name, since a skipped row has an empty name too.
        if (RowAction(i) == Action::Skip)
            continue;
        ++nChosen;
        const QString shown = FromLocal(r.def.sName);
        if (name.empty())
            return tr("Give %1 a new name.").arg(shown);
        if (admin->CheckPrinterName(m_sServer, name) != ERROR_SUCCESS)
            return tr("\"%1\" is not a printer name this server takes: rename %2 or skip it.")
                .arg(FromLocal(name), shown);
        // Only Rename needs this test: Import is offered just for names the server lacked when the
        // rows were built, and Replace means to use a name that is there.
        if (RowAction(i) == Action::Rename && ExistsOnServer(name))
            return tr("The server has a printer named \"%1\" already.").arg(FromLocal(name));
        // Looking only at earlier rows covers each pair once. Skipped rows cannot clash, because
        // their final name is empty and this one is not.
        for (int j = 0; j < i; ++j)
            if (SameQueueName(FinalName(j), name))
                return tr("%1 and %2 would both be named \"%3\".")
                    .arg(FromLocal(m_rows[j].def.sName), shown, FromLocal(name));
        if (r.def.bClass && FinalMembers(i, nullptr).empty())
            return tr("The class %1 would have no members on this server.").arg(shown);
    }
    // Also the answer for a file that holds no printers.
    if (nChosen == 0)
        return tr("Every printer is skipped: there is nothing to import.");
    return QString();
}

// Renews the notes of all rows and not just the changed one, because renaming or skipping a
// printer alters the members of classes in other rows.
void CImportPrintersDlg::Recheck()
{
    for (int i = 0; i < Rows(); ++i) {
        QTreeWidgetItem* item = m_pRows->topLevelItem(i);
        const Row& r = m_rows[i];
        QStringList notes;
        if (r.def.bDeviceCredentialsDropped)
            notes << tr("The device needs its credentials again.");
        if (r.def.bClass) {
            std::vector<std::string> missing;
            const std::vector<std::string> members = FinalMembers(i, &missing);
            notes << tr("Members: %1").arg(Joined(members));
            if (!missing.empty())
                notes << tr("Not on the server, left out: %1").arg(Joined(missing));
        }
        item->setText(ColNote, notes.join(QStringLiteral("; ")));
    }
    const QString problem = Problem();
    m_pProblem->setText(problem);
    if (auto* box = findChild<QDialogButtonBox*>())
        box->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}

// Returns false only on a cancel. A printer that could not be made is recorded in m_outcome and
// the rest go on, so true does not mean that everything was made.
bool CImportPrintersDlg::Import()
{
    m_outcome = Outcome();
    // Printers first, then the classes that may name them.
    std::vector<int> order;
    // With a class in row 0 and printers in rows 1 and 2, the order becomes 1, 2, 0. Within each
    // pass the file's order is kept.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < Rows(); ++i)
            if (m_rows[i].def.bClass == (pass == 1) && RowAction(i) != Action::Skip)
                order.push_back(i);
    const int n = static_cast<int>(order.size());
    CTransferProgress progress(this, tr("Import Printers"), n);
    progress.ShowNow();
    for (int k = 0; k < n; ++k) {
        const int i = order[k];
        // A copy, so that the final name and members do not overwrite what the row got from the
        // file, on which the name matching depends. It is shared so that the job can hold it after
        // Run() has returned.
        auto def = std::make_shared<spooler::PrinterDefinition>(m_rows[i].def);
        // Replace has no call of its own: the definition is sent under the name the server already
        // has.
        def->sName = FinalName(i);
        if (def->bClass)
            def->members = FinalMembers(i, nullptr);
        progress.SetStep(
            k, tr("Making %1 (%2 of %3)...").arg(FromLocal(def->sName)).arg(k + 1).arg(n));
        if (m_fnStepShown)
            m_fnStepShown(progress);
        // Copied to a local so that the job captures the text itself and needs no pointer to the
        // dialog.
        const std::string server = m_sServer;
        std::string message;
        const DWORD e = progress.Run(
            server,
            [server, def](spooler::CSpoolerAdmin& admin, std::string& words) {
                return admin.AddPrinterFromDefinition(server, *def, words);
            },
            message);
        if (e == ERROR_CANCELLED) {
            // Everything from step k on is listed as failed, so the report accounts for each
            // chosen printer. Step k gets its own wording, as its request had already been handed
            // over.
            m_outcome.bCancelled = true;
            // What was asked of the server last may still be made.
            for (int rest = k; rest < n; ++rest)
                m_outcome.failed.emplace_back(
                    FinalName(order[rest]),
                    ToLocal(rest == k ? tr("Cancelled while the server was making it: it may "
                                           "be there.")
                                      : tr("Cancelled before it was made.")));
            return false;
        }
        if (e != ERROR_SUCCESS) {
            m_outcome.failed.emplace_back(def->sName, FailureText(e, message));
            continue;
        }
        m_outcome.made.push_back(def->sName);
        // Only printers that were made are listed here; one that failed has no device on the
        // server to give credentials to.
        if (def->bDeviceCredentialsDropped)
            m_outcome.needCredentials.push_back(def->sName);
    }
    progress.SetStep(n, tr("Done."));
    return true;
}

// The total is made plus failed, and a cancel adds the unfinished ones to failed. With five chosen
// and a cancel during the third, after two were made, it says 2 of 5.
std::string CImportPrintersDlg::ReportText() const
{
    const Outcome& o = m_outcome;
    QString text = tr("Made on %1: %2 of %3.")
                       .arg(ServerTitle(m_sServer))
                       .arg(o.made.size())
                       .arg(o.made.size() + o.failed.size());
    if (o.bCancelled)
        text += "\n" + tr("The import was cancelled.");
    if (!o.failed.empty()) {
        text += "\n\n" + tr("Not made:");
        for (const auto& [name, why] : o.failed)
            text += "\n" + FromLocal(name) + ": " + FromLocal(why);
    }
    if (!o.needCredentials.empty())
        text += "\n\n" + tr("Their devices need their credentials again (they are never in the "
                            "file): %1")
                             .arg(Joined(o.needCredentials));
    return ToLocal(text);
}

void CImportPrintersDlg::accept()
{
    // Tested again because accept() can be called without the OK button, whose state is all that
    // Recheck() controls.
    const QString problem = Problem();
    if (!problem.isEmpty()) {
        m_pProblem->setText(problem);
        return;
    }
    // The return value is not needed, as m_outcome holds the cancel and the failures. Unlike the
    // export dialog, this one closes whatever the result: the rows' view of what the server has is
    // out of date once something was made.
    Import();
    // Shown as a warning even when everything was made, if a device still needs its credentials,
    // since the user has something left to do.
    ShowTransferReport(this, ReportText(),
                       m_outcome.bCancelled || !m_outcome.failed.empty() ||
                           !m_outcome.needCredentials.empty());
    QDialog::accept();
}

} // namespace presslet::printui
