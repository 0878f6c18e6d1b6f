// SPDX-License-Identifier: Apache-2.0
#include "platform/printui/ExportPrintersDlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "platform/framework/FileIO.h"
#include "platform/framework/LocalText.h"
#include "platform/framework/OwnerWindow.h"
#include "platform/printui/PrintUiCommon.h"
#include "platform/printui/PrinterExportFile.h"
#include "platform/printui/TransferProgress.h"
#include "platform/win32/Credentials.h"
#include "platform/win32/WinSpool.h"

namespace presslet::printui {

// Exports a server's printers and classes to one file: the dialog lists the queues, reads the
// definition of each ticked one, and writes them together at the end. Load() must fill the list
// first; accept() then asks for a path, runs Export() and reports what happened. Export() leaves
// its result in the failure list, the outcome text and the cancelled flag, which accept() reads
// afterwards. The free functions, also used for importing, ask for a file, show a report, list
// queues and compare names; the first two hand over to a replacement function when one is set.
std::function<std::string(QWidget*, bool, const std::string&)> g_fnChoosePrinterFile;

std::string ChoosePrinterFile(QWidget* owner, bool bSave, const std::string& suggested)
{
    if (g_fnChoosePrinterFile)
        return g_fnChoosePrinterFile(owner, bSave, suggested);
    QWidget* shown = framework::VisibleOwnerWindow(owner);
    // The suffix constant has no dot, so the pattern adds it here and accept() adds it when
    // building a name.
    const QString filter =
        QCoreApplication::translate("presslet::printui", "Printer files (*.%1);;All files (*)")
            .arg(QString::fromLatin1(kPrinterFileSuffix));
    const QString path =
        bSave ? QFileDialog::getSaveFileName(
                    shown != nullptr ? shown : owner,
                    QCoreApplication::translate("presslet::printui", "Export Printers"),
                    FromLocal(suggested), filter)
              : QFileDialog::getOpenFileName(
                    shown != nullptr ? shown : owner,
                    QCoreApplication::translate("presslet::printui", "Import Printers"),
                    FromLocal(suggested), filter);
    // Qt returns a null string when its dialog is cancelled, which reaches callers as an empty
    // path.
    return ToLocal(path);
}

std::function<void(QWidget*, const std::string&, bool)> g_fnShowTransferReport;

void ShowTransferReport(QWidget* owner, const std::string& text, bool bTrouble)
{
    if (g_fnShowTransferReport) {
        g_fnShowTransferReport(owner, text, bTrouble);
        return;
    }
    QWidget* shown = framework::VisibleOwnerWindow(owner);
    const QString title = QCoreApplication::translate("presslet::printui", "Print Server");
    if (bTrouble)
        QMessageBox::warning(shown != nullptr ? shown : owner, title, FromLocal(text));
    else
        QMessageBox::information(shown != nullptr ? shown : owner, title, FromLocal(text));
}

// "Office" and "OFFICE" are the same. The sizes are compared first because std::equal reads as
// many characters from b as a has.
bool SameQueueName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower() is undefined for negative values other than EOF, so bytes above 127 go
               // through unsigned char.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Clears out before anything can fail, so on an error the caller gets an empty list and not an old
// one. Both transfer dialogs pass this function to ReadWaiting().
DWORD ReadServerQueues(const std::string& server, std::vector<ServerQueue>& out)
{
    out.clear();
    spooler::CSpoolerBackend* backend = spooler::ActiveBackend();
    if (backend == nullptr)
        return ERROR_NOT_SUPPORTED;
    std::vector<spooler::PrinterData> printers;
    const DWORD e = server.empty() ? backend->EnumPrinters(PRINTER_ENUM_LOCAL, "", printers)
                                   : backend->EnumPrinters(PRINTER_ENUM_NAME, server, printers);
    if (e != ERROR_SUCCESS)
        return e;
    for (const spooler::PrinterData& p : printers) {
        if (!p.PrinterName)
            continue;
        const std::string& name = *p.PrinterName;
        // Keeps what follows the last backslash: "\\srv\Office" becomes "Office", and a name
        // without a backslash stays whole.
        const auto slash = name.rfind('\\');
        out.push_back({slash == std::string::npos ? name : name.substr(slash + 1),
                       (p.Attributes & PRINTER_ATTRIBUTE_CLASS) != 0});
    }
    // The order is by byte value, so "Zeta" comes before "alpha".
    std::sort(out.begin(), out.end(),
              [](const ServerQueue& a, const ServerQueue& b) { return a.sName < b.sName; });
    return ERROR_SUCCESS;
}

namespace {

// Expects an empty string or a name that starts with two backslashes, which substr(2) cuts off:
// "\\srv" is shown as "srv". A one-character string would make substr throw.
QString ServerTitle(const std::string& server)
{
    return server.empty() ? QCoreApplication::translate("presslet::printui", "this computer")
                          : FromLocal(server.substr(2));
}

} // namespace

CExportPrintersDlg::CExportPrintersDlg(QWidget* owner, const std::string& server)
    : QDialog(owner), m_sServer(ServerOfName(server))
{
    setWindowTitle(tr("Export Printers - %1").arg(ServerTitle(m_sServer)));
    auto* top = new QVBoxLayout(this);
    auto* label = new QLabel(tr("&Printers and classes to write to the file:"));
    top->addWidget(label);
    m_pPrinters = new QListWidget;
    label->setBuddy(m_pPrinters);
    top->addWidget(m_pPrinters);
    auto* choose = new QHBoxLayout;
    auto* all = new QPushButton(tr("Select &All"));
    auto* none = new QPushButton(tr("Clear A&ll"));
    choose->addWidget(all);
    choose->addWidget(none);
    choose->addStretch(1);
    top->addLayout(choose);
    // Captures only this and is copied into both slots below, so it can outlive the constructor
    // that declares it.
    auto tickAll = [this](bool bTicked) {
        for (int i = 0; i < m_pPrinters->count(); ++i)
            m_pPrinters->item(i)->setCheckState(bTicked ? Qt::Checked : Qt::Unchecked);
    };
    connect(all, &QPushButton::clicked, this, [tickAll] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [tickAll] { tickAll(false); });
    auto* note = new QLabel(tr("Device passwords are never written to the file."));
    note->setWordWrap(true);
    top->addWidget(note);
    m_pProblem = new QLabel;
    m_pProblem->setWordWrap(true);
    m_pProblem->setStyleSheet(QStringLiteral("color: #b00020"));
    top->addWidget(m_pProblem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Export..."));
    connect(buttons, &QDialogButtonBox::accepted, this, &CExportPrintersDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CExportPrintersDlg::reject);
    top->addWidget(buttons);
    resize(420, 440);
}

bool CExportPrintersDlg::Load()
{
    std::vector<ServerQueue> queues;
    // Reads before clearing the list, so a failed read leaves the rows as they were.
    if (!ReadWaiting(this, m_sServer, queues, ReadServerQueues))
        return false;
    m_pPrinters->clear();
    for (const ServerQueue& q : queues) {
        const QString name = FromLocal(q.sName);
        auto* item = new QListWidgetItem(q.bClass ? tr("%1 (class)").arg(name) : name, m_pPrinters);
        // The visible text may carry a "(class)" mark, so Chosen() takes the bare name from here.
        item->setData(Qt::UserRole, name);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows a check box only once it has a check state.
        item->setCheckState(Qt::Checked);
    }
    return true;
}

std::vector<std::string> CExportPrintersDlg::Chosen() const
{
    std::vector<std::string> out;
    for (int i = 0; i < m_pPrinters->count(); ++i)
        if (m_pPrinters->item(i)->checkState() == Qt::Checked)
            out.push_back(ToLocal(m_pPrinters->item(i)->data(Qt::UserRole).toString()));
    return out;
}

// Reads one definition per step and writes only after the last one, so a cancel leaves no file
// behind. A printer that cannot be read is noted and passed over, and the rest are still written.
bool CExportPrintersDlg::Export(const std::string& path)
{
    m_failures.clear();
    m_sOutcome.clear();
    m_bCancelled = false;
    const std::vector<std::string> chosen = Chosen();
    const int n = static_cast<int>(chosen.size());
    std::vector<spooler::PrinterDefinition> defs;
    CTransferProgress progress(this, tr("Export Printers"), n);
    progress.ShowNow();
    for (int i = 0; i < n; ++i) {
        const std::string& name = chosen[static_cast<std::size_t>(i)];
        progress.SetStep(i, tr("Reading %1 (%2 of %3)...").arg(FromLocal(name)).arg(i + 1).arg(n));
        if (m_fnStepShown)
            m_fnStepShown(progress);
        // The server is asked by full name: "\\srv" and "Office" give "\\srv\Office", while a
        // local printer goes by its bare name.
        const std::string full = m_sServer.empty() ? name : m_sServer + "\\" + name;
        // Shared with the job given to Run(), which keeps its own reference. If Run() returns on a
        // cancel while the job is still held, the definition it writes to stays alive.
        auto def = std::make_shared<spooler::PrinterDefinition>();
        std::string message;
        const DWORD e = progress.Run(
            full,
            [full, def](spooler::CSpoolerAdmin& admin, std::string&) {
                return admin.GetPrinterDefinition(full, *def);
            },
            message);
        if (e == ERROR_CANCELLED) {
            m_bCancelled = true;
            m_sOutcome = ToLocal(tr("Export was cancelled; no file was written."));
            return false;
        }
        if (e != ERROR_SUCCESS) {
            m_failures.push_back({name, FailureText(e, message)});
            continue;
        }
        // The server's name for it, which the file carries, is the bare one.
        def->sName = name;
        defs.push_back(std::move(*def));
    }
    progress.SetStep(n, tr("Writing the file..."));
    progress.hide();
    // Reached when every read failed, or when nothing was ticked, though accept() stops that case
    // earlier.
    if (defs.empty()) {
        m_sOutcome = ToLocal(tr("No printer could be read; no file was written."));
        return false;
    }
    const DWORD e = framework::WriteFileReplacing(path, WritePrinterFile(defs));
    if (e != ERROR_SUCCESS) {
        m_sOutcome = ToLocal(tr("The file %1 could not be written: %2")
                                 .arg(FromLocal(path), FromLocal(FailureText(e, std::string()))));
        return false;
    }
    m_sOutcome = ToLocal(
        tr("Printers written to %1: %2.").arg(FromLocal(path)).arg(static_cast<int>(defs.size())));
    return true;
}

// Closes the dialog only when a file was written. After a cancel, an empty path or a write error
// it stays open with its ticks, ready for another try.
void CExportPrintersDlg::accept()
{
    m_pProblem->clear();
    if (Chosen().empty()) {
        m_pProblem->setText(tr("Choose at least one printer to export."));
        return;
    }
    const std::string host = m_sServer.empty() ? std::string("local") : m_sServer.substr(2);
    std::string suggested = "printers-" + host + "." + kPrinterFileSuffix;
    // A server given with a port has a colon in its name, which is replaced for the file name:
    // "srv:631" gives "printers-srv-631" and the suffix.
    std::replace(suggested.begin(), suggested.end(), ':', '-');
    std::string path = ChoosePrinterFile(this, true, suggested);
    if (path.empty())
        return;
    const std::string suffix = std::string(".") + kPrinterFileSuffix;
    const auto slash = path.rfind('/');
    // Only the part after the last slash is searched for a dot, so a dotted folder does not count.
    // "/data/a.b/list" gets the suffix, while "/data/list.txt" keeps the ending the user typed.
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.find('.') == std::string::npos)
        path += suffix;
    const bool bWritten = Export(path);
    // The user's own Cancel needs no box; the list stays for another try.
    if (m_bCancelled)
        return;
    std::string report = m_sOutcome;
    if (!m_failures.empty()) {
        report += "\n\n" + ToLocal(tr("These printers could not be read and are not in the file:"));
        for (const Failure& f : m_failures)
            report += "\n" + f.sName + ": " + f.sText;
    }
    // A file that lacks some of the chosen printers was still written, but it is reported as a
    // warning.
    ShowTransferReport(this, report, !bWritten || !m_failures.empty());
    if (bWritten)
        QDialog::accept();
}

} // namespace presslet::printui
