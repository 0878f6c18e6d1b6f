// SPDX-License-Identifier: Apache-2.0
// The printer administration commands of the document and their enable and
// check rules.
#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/FilterChangedHint.h"
#include "app/PrinterPropertiesDlg.h"
#include "app/ReasonText.h"
#include "app/TolvDoc.h"
#include "diag/CoolDebug.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LocalText.h"
#include "platform/framework/Prompt.h"
#include "platform/win32/Credentials.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/SpoolerAdmin.h"
#include "platform/win32/SpoolerBackend.h"
#include "platform/win32/WinSpool.h"

namespace {

// Entry points of the printer user-interface library.
using PFN_bPrinterSetup = BOOL (*)(HWND hwnd, UINT uAction, UINT cchPrinterName, wchar_t* pszBuffer,
                                   UINT* pcchPrinterName, const wchar_t* pszServerName);
using PFN_vPropPages = void (*)(HWND hwnd, const wchar_t* pszName, int nCmdShow, LPARAM lParam);

constexpr int SW_SHOWNORMAL = 1;

HWND OwnerWindow()
{
    // Null when there is no main frame; the library's dialogs are then opened without an owner.
    CFrameWnd* pFrame = AfxGetMainWnd();
    return pFrame != nullptr ? static_cast<HWND>(pFrame->GetWindow()) : nullptr;
}

std::wstring Wide(const std::string& s)
{
    // The printer library takes wide strings, while the document keeps names in the local 8-bit
    // encoding.
    return QString::fromLocal8Bit(s.c_str()).toStdWString();
}

bool IsPaused(CPrinter* p)
{
    // A printer that cannot be found counts as not paused, which matters for the group count in
    // OnPrinterPause.
    return p != nullptr && (p->GetStatus() & PRINTER_STATUS_PAUSED) != 0;
}

// Pause, resume or purge. A server that refuses who we are gets the
// connection store's credentials (asked once); a refusal that stands is
// shown in the status bar with the server's reason.
void Control(CPrinter* p, DWORD command)
{
    std::string words;
    const DWORD e = presslet::spooler::RunWithCredentials(p->GetPrinterName(), [&]() -> DWORD {
        presslet::spooler::SetLastServerMessage(std::string());
        const BOOL ok = command == PRINTER_CONTROL_PAUSE    ? p->Pause()
                        : command == PRINTER_CONTROL_RESUME ? p->Resume()
                                                            : p->Purge();
        const DWORD r = ok ? ERROR_SUCCESS : GetLastError();
        words = r != ERROR_SUCCESS ? presslet::spooler::LastServerMessage() : std::string();
        return r;
    });
    if (e == ERROR_SUCCESS)
        return;
    const char* what = command == PRINTER_CONTROL_PAUSE
                           ? QT_TRANSLATE_NOOP("CTolvDoc", "Could not pause %1: %2")
                       : command == PRINTER_CONTROL_RESUME
                           ? QT_TRANSLATE_NOOP("CTolvDoc", "Could not resume %1: %2")
                           : QT_TRANSLATE_NOOP("CTolvDoc", "Could not purge %1: %2");
    const std::string text =
        ToLocal(QCoreApplication::translate("CTolvDoc", what)
                    .arg(FromLocal(p->GetPrinterName()), FromLocal(ReasonText(e, words))));
    DebugLog("%s", text.c_str());
    AfxSetMainWndMessageText(text);
}

std::string Format(const char* fmt, const std::string& name, int n)
{
    // The 32 spare characters cover the number, at most 11 with its sign, and the terminator. This
    // holds for a format that uses the name once and the number once, in that order; a format
    // without a number simply ignores n.
    std::vector<char> buf(std::char_traits<char>::length(fmt) + name.size() + 32);
    std::snprintf(buf.data(), buf.size(), fmt, name.c_str(), n);
    return buf.data();
}

} // namespace

// ---- Pause Printing ----

void CTolvDoc::OnPrinterPause()
{
    if (m_nFilterType == FILTER_PRINTER) {
        CPrinter* p = FindPrinter(m_sFilterName);
        if (p != nullptr)
            Control(p, IsPaused(p) ? PRINTER_CONTROL_RESUME : PRINTER_CONTROL_PAUSE);
        return;
    }
    if (m_nFilterType != FILTER_GROUP)
        return;
    CWaitCursor wait;
    auto it = m_groups.find(m_sFilterName);
    const std::set<std::string> empty;
    const std::set<std::string>& names = it != m_groups.end() ? it->second : empty;
    size_t nPaused = 0;
    for (const std::string& sName : names)
        if (IsPaused(FindPrinter(sName)))
            ++nPaused;
    const bool bResume = nPaused == names.size();
    for (const std::string& sName : names) {
        CPrinter* p = FindPrinter(sName);
        if (p == nullptr || !p->IsValid())
            continue;
        Control(p, bResume ? PRINTER_CONTROL_RESUME : PRINTER_CONTROL_PAUSE);
    }
}

// A printer that does not offer a command has it greyed; the status bar
// says why (ReportFollowNotes).
bool CTolvDoc::FilterPrinterTakes(DWORD command)
{
    if (m_nFilterType != FILTER_PRINTER)
        return true;
    CPrinter* p = FindPrinter(m_sFilterName);
    return p == nullptr || !p->IsValid() ||
           presslet::spooler::TakesCommand(p->GetHandle(), false, command, nullptr);
}

void CTolvDoc::OnUpdatePrinterPause(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_sFilterName.empty() && FilterPrinterUsable() &&
                   FilterPrinterTakes(IsPaused(FindPrinter(m_sFilterName))
                                          ? PRINTER_CONTROL_RESUME
                                          : PRINTER_CONTROL_PAUSE));
    if (m_nFilterType != FILTER_PRINTER && m_nFilterType != FILTER_GROUP)
        return;
    // Recomputed at most every 500 ms. The answer is kept here and given to
    // every menu item, button and context menu alike: each has an action of
    // its own, and one left with its older mark would disagree with the
    // others.
    const DWORD dwNow = GetTickCount();
    const bool bSameFilter =
        m_nPauseCheckType == m_nFilterType && m_sPauseCheckFilter == m_sFilterName;
    if (!bSameFilter || m_dwLastPauseCheck == 0 || dwNow - m_dwLastPauseCheck >= 500) {
        m_dwLastPauseCheck = dwNow != 0 ? dwNow : 1;
        m_nPauseCheckType = m_nFilterType;
        m_sPauseCheckFilter = m_sFilterName;
        m_nPauseCheck = ComputePauseCheck();
    }
    pCmdUI->SetCheck(m_nPauseCheck);
}

int CTolvDoc::ComputePauseCheck()
{
    if (m_nFilterType == FILTER_PRINTER)
        return IsPaused(FindPrinter(m_sFilterName)) ? 1 : 0;
    auto it = m_groups.find(m_sFilterName);
    if (it != m_groups.end()) {
        for (const std::string& sName : it->second) {
            CPrinter* p = FindPrinter(sName);
            if (p == nullptr || !p->IsValid() || !IsPaused(p))
                return 0;
        }
    }
    return 1;
}

bool CTolvDoc::FilterPrinterUsable()
{
    if (m_nFilterType != FILTER_PRINTER)
        return true;
    CPrinter* p = FindPrinter(m_sFilterName);
    return p != nullptr && p->IsValid();
}

// ---- Purge Print Documents ----

void CTolvDoc::OnPrinterPurge()
{
    if (m_nFilterType == FILTER_PRINTER) {
        if (CPrinter* p = FindPrinter(m_sFilterName))
            Control(p, PRINTER_CONTROL_PURGE);
        return;
    }
    if (m_nFilterType != FILTER_GROUP)
        return;
    CWaitCursor wait;
    auto it = m_groups.find(m_sFilterName);
    if (it == m_groups.end())
        return;
    for (const std::string& sName : it->second) {
        CPrinter* p = FindPrinter(sName);
        if (p != nullptr && p->IsValid())
            Control(p, PRINTER_CONTROL_PURGE);
    }
}

void CTolvDoc::OnUpdatePrinterPurge(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_sFilterName.empty() && FilterPrinterUsable() &&
                   FilterPrinterTakes(PRINTER_CONTROL_PURGE));
}

// ---- Set as Default ----

void CTolvDoc::OnPrinterSetDefault()
{
    CPrinter* p = FindPrinter(m_sFilterName);
    if (p == nullptr)
        return;
    // The mark may be stale (another program may have moved the default):
    // read first, so that a printer no longer the default is made it.
    p->GetPrinter();
    // The printers that carry the mark now lose it. Printers are destroyed
    // on this thread only, so the pointers outlive the log's lock.
    std::vector<CPrinter*> all;
    m_printerLog.ForEachPrinter(
        [&all](const std::string&, CPrinter& printer) { all.push_back(&printer); });
    std::vector<CPrinter*> touched{p};
    for (CPrinter* other : all)
        if (other != p && (other->GetAttributes() & PRINTER_ATTRIBUTE_DEFAULT))
            touched.push_back(other);
    p->SetAsDefault();
    RefreshPrinters(touched);
    UpdateAllViews(nullptr, HINT_PRINTER_CHANGED, p);
}

void CTolvDoc::OnUpdatePrinterSetDefault(CCmdUI* pCmdUI)
{
    CPrinter* p = m_sFilterName.empty() ? nullptr : FindPrinter(m_sFilterName);
    pCmdUI->Enable(m_nFilterType == FILTER_PRINTER && p != nullptr && p->IsValid() &&
                   !p->IsRemote());
    if (p != nullptr)
        pCmdUI->SetCheck((p->GetAttributes() & PRINTER_ATTRIBUTE_DEFAULT) ? 1 : 0);
}

void CTolvDoc::RefreshPrinters(const std::vector<CPrinter*>& printers)
{
    // Read again and drawn again through the printer queue, as a change the
    // spooler reported would be.
    for (CPrinter* p : printers) {
        if (p == nullptr || p->GetHandle() == nullptr)
            continue;
        p->GetPrinter();
        m_printerLog.SetItemModified(p, 1, 0, 0);
    }
}

// ---- Set as Server Default ----

namespace {

// The server part of a printer's name, empty for this computer's printers.
std::string ServerPartOf(const std::string& name)
{
    if (name.compare(0, 2, "\\\\") != 0)
        return std::string();
    return name.substr(0, name.find('\\', 2));
}

} // namespace

void CTolvDoc::OnPrinterSetServerDefault()
{
    CPrinter* p = FindPrinter(m_sFilterName);
    presslet::spooler::CSpoolerBackend* backend = presslet::spooler::ActiveBackend();
    presslet::spooler::CSpoolerAdmin* admin = backend != nullptr ? backend->Admin() : nullptr;
    if (p == nullptr || admin == nullptr)
        return;
    CWaitCursor wait;
    const std::string sName = m_sFilterName;
    std::string words;
    const DWORD e = presslet::spooler::RunWithCredentials(sName, [&]() -> DWORD {
        words.clear();
        return admin->SetServerDefault(sName, words);
    });
    if (e != ERROR_SUCCESS) {
        const std::string text =
            ToLocal(QCoreApplication::translate(
                        "CTolvDoc", "Could not make %1 the server's default printer: %2")
                        .arg(FromLocal(sName), FromLocal(ReasonText(e, words))));
        DebugLog("%s", text.c_str());
        AfxSetMainWndMessageText(text);
        return;
    }
    // The mark moves from the server's former default to this printer.
    const std::string sServer = ServerPartOf(sName);
    std::vector<CPrinter*> touched;
    m_printerLog.ForEachPrinter([&](const std::string& name, CPrinter& printer) {
        if (&printer == p || (ServerPartOf(name) == sServer &&
                              (printer.GetAttributes() & PRINTER_ATTRIBUTE_SERVER_DEFAULT)))
            touched.push_back(&printer);
    });
    RefreshPrinters(touched);
    UpdateAllViews(nullptr, HINT_PRINTER_CHANGED, p);
}

void CTolvDoc::OnUpdatePrinterSetServerDefault(CCmdUI* pCmdUI)
{
    CPrinter* p = m_sFilterName.empty() ? nullptr : FindPrinter(m_sFilterName);
    // Whoever may change the server's default is for the server to say.
    pCmdUI->Enable(m_nFilterType == FILTER_PRINTER && p != nullptr && p->IsValid() &&
                   AdministersRemoteServers());
    if (p != nullptr)
        pCmdUI->SetCheck((p->GetAttributes() & PRINTER_ATTRIBUTE_SERVER_DEFAULT) ? 1 : 0);
}

// ---- Add Printer ----

void CTolvDoc::OnPrinterAdd()
{
    // The wizard starts on the server of the printer chosen, if any.
    AddPrinterOn(FilterServer());
}

void CTolvDoc::AddPrinterOn(const std::string& sServer)
{
    if (!m_bIsNT) {
        // The shell's printers folder does not exist here.
        DebugLog("CTolvDoc::OnPrinterAdd - no printers folder on this platform");
        return;
    }
    auto pfn = reinterpret_cast<PFN_bPrinterSetup>(
        m_hPrinterUI != nullptr ? GetProcAddress(m_hPrinterUI, "bPrinterSetup") : nullptr);
    if (pfn == nullptr)
        return;
    wchar_t szName[260] = L"New Printer";
    UINT cch = 260;
    const std::wstring sWide = Wide(sServer);
    pfn(OwnerWindow(), 1, 255, szName, &cch, sServer.empty() ? nullptr : sWide.c_str());
}

void CTolvDoc::OnNewClass()
{
    NewClassOn(FilterServer());
}

void CTolvDoc::OnUpdateNewClass(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bIsNT && AdministersRemoteServers());
}

void CTolvDoc::NewClassOn(const std::string& sServer)
{
    auto pfn = reinterpret_cast<PFN_vPropPages>(
        m_hPrinterUI != nullptr && m_bIsNT ? GetProcAddress(m_hPrinterUI, "vNewClass") : nullptr);
    if (pfn == nullptr)
        return;
    const std::wstring sWide = Wide(sServer);
    pfn(OwnerWindow(), sWide.c_str(), SW_SHOWNORMAL, 0);
}

void CTolvDoc::ExportPrintersFrom(const std::string& sServer)
{
    RunServerEntry("vExportPrinters", sServer);
}

void CTolvDoc::ImportPrintersTo(const std::string& sServer)
{
    RunServerEntry("vImportPrinters", sServer);
}

void CTolvDoc::RunServerEntry(const char* pszEntry, const std::string& sServer)
{
    auto pfn = reinterpret_cast<PFN_vPropPages>(
        m_hPrinterUI != nullptr && m_bIsNT ? GetProcAddress(m_hPrinterUI, pszEntry) : nullptr);
    if (pfn == nullptr)
        return;
    const std::wstring sWide = Wide(sServer);
    pfn(OwnerWindow(), sWide.c_str(), SW_SHOWNORMAL, 0);
}

std::string CTolvDoc::FilterServer()
{
    if (m_nFilterType != FILTER_PRINTER)
        return std::string();
    CPrinter* p = m_sFilterName.empty() ? nullptr : FindPrinter(m_sFilterName);
    if (p == nullptr || !p->IsRemote() || m_sFilterName.compare(0, 2, "\\\\") != 0)
        return std::string();
    return m_sFilterName.substr(0, m_sFilterName.find('\\', 2));
}

bool CTolvDoc::AdministersRemoteServers()
{
    presslet::spooler::CSpoolerBackend* backend = presslet::spooler::ActiveBackend();
    return backend != nullptr && backend->Admin() != nullptr;
}

// ---- Uninstall Printer ----

void CTolvDoc::OnPrinterUninstall()
{
    const std::string sName = m_sFilterName;
    CPrinter* p = FindPrinter(sName);
    if (p == nullptr)
        return;
    DWORD cJobs = 0;
    {
        CCritSecLock lock(p->m_cs);
        cJobs = p->GetPrinterInfo().cJobs;
    }
    const std::string sQuestion =
        cJobs != 0 ? Format(LocalTr("CTolvDoc", IDS_CONFIRM_DELETE_PRINTER_JOBS).c_str(), sName,
                            static_cast<int>(cJobs))
                   : Format(LocalTr("CTolvDoc", IDS_CONFIRM_DELETE_PRINTER).c_str(), sName, 0);
    if (AfxMessageBox(sQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // From here on p may be gone.
    RemovePrinterFromAllGroups(sName);

    CPrinter printer(sName, false);
    if (printer.Open(nullptr)) {
        printer.GetPrinter();
        if (printer.GetPrinterInfo().cJobs != 0)
            printer.Purge();
        if (!DeletePrinter(printer.GetHandle()))
            DebugLogSysError(GetLastError(), "CTolvDoc::OnPrinterUninstall - DeletePrinter(%s)",
                             sName.c_str());
        printer.Close();
    }

    auto* pHint = new CFilterChangedHint;
    pHint->nKind = CFilterChangedHint::KIND_PRINTER;
    pHint->nAction = CFilterChangedHint::ACTION_DELETED;
    pHint->sPrinter = sName;
    pHint->nFlags = 0;
    PostFolderHint(pHint);
}

void CTolvDoc::OnUpdatePrinterUninstall(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nFilterType == FILTER_PRINTER && FilterPrinterUsable());
}

// ---- Properties, Document Defaults, Server Properties ----

void CTolvDoc::OnPrinterProperties()
{
    if (m_nFilterType != FILTER_PRINTER)
        return;
    CWaitCursor wait;
    CPrinter* p = FindPrinter(m_sFilterName);
    if (p == nullptr)
        return;
    auto pfn = reinterpret_cast<PFN_vPropPages>(
        m_hPrinterUI != nullptr ? GetProcAddress(m_hPrinterUI, "vPrinterPropPages") : nullptr);
    // A printer of another server gets the same pages when the backend
    // administers that server.
    if ((!p->IsRemote() || AdministersRemoteServers()) && m_bIsNT && pfn != nullptr) {
        const std::wstring sWide = Wide(m_sFilterName);
        const std::string sName = m_sFilterName;
        pfn(OwnerWindow(), sWide.c_str(), SW_SHOWNORMAL, 0);
        // The pages may have changed the description, location or sharing.
        // The printer may be gone by now: look it up again.
        RefreshPrinters({FindPrinter(sName)});
        return;
    }
    if (m_fnShowPrinterProperties)
        m_fnShowPrinterProperties(*p);
    else
        CPrinterPropertiesDlg::ShowModal(*p);
}

void CTolvDoc::OnUpdatePrinterProperties(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nFilterType == FILTER_PRINTER && !m_sFilterName.empty() &&
                   FilterPrinterUsable());
}

void CTolvDoc::OnPrinterDocumentDefaults()
{
    if (m_nFilterType != FILTER_PRINTER)
        return;
    CPrinter* p = FindPrinter(m_sFilterName);
    auto pfn = reinterpret_cast<PFN_vPropPages>(
        m_hPrinterUI != nullptr ? GetProcAddress(m_hPrinterUI, "vDocumentDefaults") : nullptr);
    if (p == nullptr || (p->IsRemote() && !AdministersRemoteServers()) || !m_bIsNT ||
        pfn == nullptr)
        return;
    const std::wstring sWide = Wide(m_sFilterName);
    pfn(OwnerWindow(), sWide.c_str(), SW_SHOWNORMAL, 0);
}

void CTolvDoc::OnUpdatePrinterDocumentDefaults(CCmdUI* pCmdUI)
{
    bool bOn = m_nFilterType != FILTER_GROUP && m_bIsNT;
    if (bOn) {
        CPrinter* p = m_sFilterName.empty() ? nullptr : FindPrinter(m_sFilterName);
        if (p != nullptr && p->IsRemote() && !AdministersRemoteServers())
            bOn = false;
    }
    pCmdUI->Enable(bOn);
}

void CTolvDoc::OnServerProperties()
{
    // The server of the printer chosen, else this computer's.
    ShowServerProperties(FilterServer());
}

void CTolvDoc::ShowServerProperties(const std::string& sServer)
{
    if (!m_bIsNT)
        return;
    auto pfn = reinterpret_cast<PFN_vPropPages>(
        m_hPrinterUI != nullptr ? GetProcAddress(m_hPrinterUI, "vServerPropPages") : nullptr);
    if (pfn == nullptr)
        return;
    std::string sName = sServer;
    if (sName.empty()) {
        char szComputer[255] = {0};
        DWORD cch = sizeof szComputer;
        if (!GetComputerNameA(szComputer, &cch))
            szComputer[0] = '\0';
        sName = std::string("\\\\") + szComputer;
    }
    const std::wstring sWide = Wide(sName);
    pfn(OwnerWindow(), sWide.c_str(), SW_SHOWNORMAL, 0);
}

void CTolvDoc::OnUpdateServerProperties(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bIsNT);
}

// ---- what the chosen printers offer ----

namespace {

// The printer commands a printer may not offer, by the names of their menu
// items.
struct OfferedCommand {
    DWORD dwCommand;
    const char* pszName;
};
constexpr OfferedCommand kPrinterCommands[] = {
    {PRINTER_CONTROL_PAUSE, QT_TRANSLATE_NOOP("CTolvDoc", "Pause Printing")},
    {PRINTER_CONTROL_RESUME, QT_TRANSLATE_NOOP("CTolvDoc", "Resume Printing")},
    {PRINTER_CONTROL_PURGE, QT_TRANSLATE_NOOP("CTolvDoc", "Purge Print Documents")},
};

constexpr OfferedCommand kJobCommands[] = {
    {JOB_CONTROL_PAUSE, QT_TRANSLATE_NOOP("CTolvDoc", "Pausing documents")},
    {JOB_CONTROL_RESTART, QT_TRANSLATE_NOOP("CTolvDoc", "Restarting documents")},
};

std::string Tr(const char* text)
{
    return QCoreApplication::translate("CTolvDoc", text).toStdString();
}

// Whether p takes command; *pWhy says why not.
bool Takes(CPrinter* p, DWORD command, std::string* pWhy)
{
    return p == nullptr || !p->IsValid() ||
           presslet::spooler::TakesCommand(p->GetHandle(), false, command, pWhy);
}

} // namespace

void CTolvDoc::ReportFollowNotes()
{
    std::vector<CPrinter*> printers;
    if (m_nFilterType == FILTER_PRINTER) {
        printers.push_back(FindPrinter(m_sFilterName));
    } else if (m_nFilterType == FILTER_GROUP) {
        auto it = m_groups.find(m_sFilterName);
        if (it != m_groups.end())
            for (const std::string& sName : it->second)
                printers.push_back(FindPrinter(sName));
    } else {
        // No choice (the monitor of a whole workspace): every printer.
        m_printerLog.ForEachPrinter(
            [&printers](const std::string&, CPrinter& p) { printers.push_back(&p); });
    }
    std::set<std::string> seen;
    std::string sText;
    const auto add = [&](const std::string& sPart) {
        if (sPart.empty() || !seen.insert(sPart).second)
            return;
        sText += (sText.empty() ? "" : "; ") + sPart;
    };
    for (CPrinter* p : printers)
        if (p != nullptr && p->IsValid())
            add(presslet::spooler::FollowNote(p->GetHandle()));
    if (m_nFilterType == FILTER_PRINTER && !printers.empty() && printers[0] != nullptr) {
        for (const OfferedCommand& c : kPrinterCommands) {
            std::string why;
            if (!Takes(printers[0], c.dwCommand, &why))
                add(QCoreApplication::translate("CTolvDoc", "%1 is not offered by %2: %3")
                        .arg(QString::fromStdString(Tr(c.pszName)),
                             QString::fromStdString(printers[0]->GetPrinterName()),
                             QString::fromStdString(why))
                        .toStdString());
        }
    }
    if (m_nFilterType == FILTER_PRINTER && !printers.empty() && printers[0] != nullptr &&
        printers[0]->IsValid()) {
        for (const OfferedCommand& c : kJobCommands) {
            std::string why;
            if (!presslet::spooler::TakesCommand(printers[0]->GetHandle(), true, c.dwCommand, &why))
                add(QCoreApplication::translate("CTolvDoc", "%1 is not offered by %2: %3")
                        .arg(QString::fromStdString(Tr(c.pszName)),
                             QString::fromStdString(printers[0]->GetPrinterName()),
                             QString::fromStdString(why))
                        .toStdString());
        }
    }
    if (sText.empty() || sText == m_sLastFollowNote)
        return;
    m_sLastFollowNote = sText;
    AfxSetMainWndMessageText(sText);
}
