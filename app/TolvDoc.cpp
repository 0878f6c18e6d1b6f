// SPDX-License-Identifier: Apache-2.0
#include "app/TolvDoc.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

#include "app/AppServices.h"
#include "app/FilterChangedHint.h"
#include "app/FolderCollapseQuery.h"
#include "app/ReasonText.h"
#include "core/Helpers.h"
#include "core/PrinterEnum.h"
#include "diag/CoolDebug.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LocalText.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/View.h"
#include "platform/framework/WaitedWork.h"
#include "platform/framework/WinApp.h"
#include "platform/win32/Kernel.h"

void (*CTolvDoc::s_pfnCloseSplash)() = nullptr;

namespace {

// Reports what the group file reader finds into the document.
class CDocSink : public CGroupFile::ISink
{
public:
    explicit CDocSink(CTolvDoc& doc) : m_doc(doc) {}
    void OnSection(const std::string& sName, bool bCollapsed) override
    {
        // A rule folder's section carries its rule in its name.
        std::string sLabel;
        CFolderRule rule;
        const bool bRule = CFolderRule::ParseSectionName(sName, sLabel, rule);
        const std::string& sFolder = bRule ? sLabel : sName;
        m_sFolder = sFolder;
        if (bCollapsed)
            m_doc.m_collapsed[sFolder] = true;
        if (bRule)
            m_doc.AddRuleFolder(sFolder, rule, 0, FALSE);
        else
            m_doc.AddGroup(sFolder, 0, FALSE);
    }
    void OnPrinter(const std::string&, const std::string& sPrinter) override
    {
        m_doc.AddPrinterToGroup(m_sFolder, sPrinter, FALSE);
    }

private:
    CTolvDoc& m_doc;
    std::string m_sFolder;
};

} // namespace

// One InitCPrinters run: its own copy of the folders and its own stop event,
// so that a later run can retire it without touching the document's.
struct CTolvDoc::InitRun {
    CTolvDoc* pDoc;
    // A copy, because the GUI thread may change the document's folders while the run walks through
    // them.
    GroupMap groups;
    // Only waited on by the run; the document closes it, and not before the thread has ended.
    HANDLE hRunStop;
};

CTolvDoc::CTolvDoc()
{
    SetDocString(IDR_TOLVTYPE_STRINGS);
    m_strTitle = GetDocString(docName);
    m_bIsNT = IsWindowsNT() ? TRUE : FALSE;
    m_hStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);

    m_jobQueue.m_pfnNotify = &CTolvDoc::OnJobQueueNotify;
    m_jobQueue.m_dwNotifyContext = reinterpret_cast<DWORD_PTR>(this);
    m_printerQueue.m_pfnNotify = &CTolvDoc::OnPrinterQueueNotify;
    m_printerQueue.m_dwNotifyContext = reinterpret_cast<DWORD_PTR>(this);
    m_jobLogs.m_pQueue = &m_jobQueue;
    m_printerLog.AddChangeQueue(&m_printerQueue);
    m_stateQueue.m_pfnNotify = &CTolvDoc::OnStateQueueNotify;
    m_stateQueue.m_dwNotifyContext = reinterpret_cast<DWORD_PTR>(this);
    m_printerLog.AddChangeQueue(&m_stateQueue);
    m_printerLog.m_bErrorTrapping = TolvErrorTrappingSetting();
    m_dwLastPauseCheck = 0;
    m_hPrinterUI = LoadLibraryA(m_bIsNT ? "printui.dll" : "msprint2.dll");

    m_pContext = new QObject;
    // Called on a worker, never after the manager dropped what it makes.
    m_jobLogs.m_fnLogsMade = [this] {
        QObject* pContext = m_pContext;
        if (pContext != nullptr && QCoreApplication::instance() != nullptr)
            QMetaObject::invokeMethod(
                pContext,
                [this] {
                    if (m_jobLogs.AdoptMadeLogs() != 0)
                        ReportUnreadJobs();
                },
                Qt::QueuedConnection);
    };

    // A server's way of being followed is known once it has been asked.
    if (QCoreApplication::instance() != nullptr) {
        auto* pNotes = new QTimer(m_pContext);
        QObject::connect(pNotes, &QTimer::timeout, m_pContext, [this] { ReportFollowNotes(); });
        pNotes->start(1000);
    }

    OnCommand(ID_DELAYED_INIT, [this] { DelayedInit(); });
    OnCommand(
        ID_PRINTER_PAUSE, [this] { OnPrinterPause(); },
        [this](CCmdUI* ui) { OnUpdatePrinterPause(ui); });
    OnCommand(
        ID_PRINTER_PURGE, [this] { OnPrinterPurge(); },
        [this](CCmdUI* ui) { OnUpdatePrinterPurge(ui); });
    OnCommand(
        ID_PRINTER_SET_DEFAULT, [this] { OnPrinterSetDefault(); },
        [this](CCmdUI* ui) { OnUpdatePrinterSetDefault(ui); });
    OnCommand(
        ID_PRINTER_SET_SERVER_DEFAULT, [this] { OnPrinterSetServerDefault(); },
        [this](CCmdUI* ui) { OnUpdatePrinterSetServerDefault(ui); });
    OnCommand(ID_PRINTER_ADD, [this] { OnPrinterAdd(); });
    OnCommand(
        ID_NEW_CLASS, [this] { OnNewClass(); }, [this](CCmdUI* ui) { OnUpdateNewClass(ui); });
    OnCommand(
        ID_PRINTER_UNINSTALL, [this] { OnPrinterUninstall(); },
        [this](CCmdUI* ui) { OnUpdatePrinterUninstall(ui); });
    OnCommand(
        ID_PRINTER_PROPERTIES, [this] { OnPrinterProperties(); },
        [this](CCmdUI* ui) { OnUpdatePrinterProperties(ui); });
    OnCommand(
        ID_PRINTER_DOCUMENT_DEFAULTS, [this] { OnPrinterDocumentDefaults(); },
        [this](CCmdUI* ui) { OnUpdatePrinterDocumentDefaults(ui); });
    OnCommand(
        ID_SERVER_PROPERTIES, [this] { OnServerProperties(); },
        [this](CCmdUI* ui) { OnUpdateServerProperties(ui); });
    OnCommand(
        ID_PRINTER_TEST_PAGE, [this] { OnPrinterTestPage(); },
        [this](CCmdUI* ui) { OnUpdatePrinterTestPage(ui); });
}

CTolvDoc::~CTolvDoc()
{
    // Its callback reads the context below from the wait threads; once the
    // queue is out (under the log's lock) no callback runs or will.
    while (m_printerLog.RemoveChangeQueue(&m_stateQueue) > 0) {
    }
    m_jobLogs.AbandonMaking();
    WaitForDefaultFolder();
    // The initialisation threads use the printer objects, so they end before
    // anything is destroyed.
    SetEvent(m_hStopEvent);
    WaitForInitThreads(10000);
    // Queued releases of pinned printers die with their context; Shutdown
    // below destroys those printers whatever their count.
    delete m_pContext;
    m_pContext = nullptr;

    m_jobLogs.ForEachLog([this](const std::string&, CJobChangeLog& log) {
        while (log.RemoveChangeQueue(&m_jobQueue) > 0) {
        }
    });
    m_jobLogs.m_pQueue = nullptr;
    while (m_printerLog.RemoveChangeQueue(&m_printerQueue) > 0) {
    }
    m_fnPrinterState = nullptr;
    m_fnPrinterGone = nullptr;
    m_jobLogs.clear();
    m_printerLog.Shutdown();

    if (m_hInitThread != nullptr)
        CloseHandle(m_hInitThread);
    if (m_hRunStopEvent != nullptr)
        CloseHandle(m_hRunStopEvent);
    CloseHandle(m_hStopEvent);
    if (m_hPrinterUI != nullptr) {
        // A cancelled wait of the printer pages may still run the library's
        // code on its worker.
        presslet::framework::JoinWaitedWork();
        FreeLibrary(m_hPrinterUI);
    }
}

// ---- modified flag ----

BOOL CTolvDoc::IsModified()
{
    return m_bModifiedFlag.load();
}

void CTolvDoc::SetModifiedFlag(BOOL bModified)
{
    // Kept apart from the base's flag: the default-folder worker sets it.
    m_bModifiedFlag.store(bModified ? TRUE : FALSE);
}

// ---- posting ----

void CTolvDoc::PostHint(LPARAM lHint, void* pObject)
{
    // Posting lets a worker thread go on at once while the views update later on the GUI thread. A
    // pointer given here must therefore still be valid when the message is handled; a local object
    // would not be.
    AfxPostMainWndMessage(WM_POSTED_UPDATE, static_cast<WPARAM>(lHint),
                          reinterpret_cast<LPARAM>(pObject));
}

void CTolvDoc::PostFolderHint(CFilterChangedHint* pHint)
{
    // The static's initialiser registers the discarder once, on the first call, even with several
    // threads. It deletes the hints of posted updates that are thrown away undelivered.
    static const bool s_bDiscarder =
        (AfxSetPostedUpdateDiscarder(
             static_cast<WPARAM>(HINT_FOLDER_CHANGE),
             [](LPARAM lParam) { delete reinterpret_cast<CFilterChangedHint*>(lParam); }),
         true);
    (void)s_bDiscarder;
    // A posted hint belongs to the message from here on, so callers must not touch it after this
    // call.
    if (!AfxPostMainWndMessage(WM_POSTED_UPDATE, static_cast<WPARAM>(HINT_FOLDER_CHANGE),
                               reinterpret_cast<LPARAM>(pHint)))
        delete pHint; // nobody would receive it
}

void CTolvDoc::OnJobQueueNotify(CObjectChange<CJob> /*change*/, DWORD_PTR dwContext)
{
    auto* pDoc = reinterpret_cast<CTolvDoc*>(dwContext);
    // The record itself is not passed on; the views receive the queue and take the records from
    // it.
    pDoc->PostHint(HINT_JOB_QUEUE, &pDoc->m_jobQueue);
}

void CTolvDoc::OnPrinterQueueNotify(CObjectChange<CPrinter> /*change*/, DWORD_PTR dwContext)
{
    auto* pDoc = reinterpret_cast<CTolvDoc*>(dwContext);
    pDoc->PostHint(HINT_PRINTER_QUEUE, &pDoc->m_printerQueue);
}

void CTolvDoc::OnStateQueueNotify(CObjectChange<CPrinter> /*change*/, DWORD_PTR dwContext)
{
    auto* pDoc = reinterpret_cast<CTolvDoc*>(dwContext);
    // One drain for a burst of records.
    if (pDoc->m_bStateDrainPosted.exchange(true))
        return;
    QObject* pContext = pDoc->m_pContext;
    if (pContext != nullptr && QCoreApplication::instance() != nullptr)
        QMetaObject::invokeMethod(
            pContext,
            [pDoc] {
                pDoc->m_bStateDrainPosted = false;
                pDoc->DrainStateQueue();
            },
            Qt::QueuedConnection);
    else
        pDoc->m_bStateDrainPosted = false;
}

void CTolvDoc::DrainStateQueue()
{
    std::set<std::string> changed;
    CObjectChange<CPrinter> rec;
    while (m_stateQueue.Front(&rec)) {
        if (rec.m_dwChange == CHANGE_ADDED || rec.m_dwChange == CHANGE_MODIFIED) {
            // Alive while its record is queued: an erased printer is held
            // by the records that carry it.
            const PrinterFacts facts = ReadPrinterFacts(*rec.m_pItem);
            m_stateNames[rec.m_pItem] = facts.sName;
            TakeByRules(facts, changed);
            if (m_fnPrinterState)
                m_fnPrinterState(facts, rec.m_dwParam1 == kWatchSettled);
        } else if (rec.m_dwChange == CHANGE_ERASED) {
            auto it = m_stateNames.find(rec.m_pItem);
            if (it != m_stateNames.end()) {
                const std::string sName = it->second;
                m_stateNames.erase(it);
                // A printer of that name entered again stays where it is.
                if (FindPrinter(sName) == nullptr) {
                    DropFromRules(sName, changed);
                    if (m_fnPrinterGone)
                        m_fnPrinterGone(sName);
                }
            }
        }
        m_stateQueue.Pop(nullptr);
    }
    RuleFoldersChanged(changed);
}

// ---- rule folders ----

std::string CTolvDoc::LocalServerName() const
{
    if (m_sLocalServer.empty()) {
        char szComputer[MAX_COMPUTERNAME_LENGTH + 1] = {0};
        DWORD cch = sizeof szComputer;
        if (GetComputerNameA(szComputer, &cch))
            m_sLocalServer = szComputer;
    }
    return m_sLocalServer;
}

void CTolvDoc::TakeByRules(const PrinterFacts& facts, std::set<std::string>& changed)
{
    if (m_rules.empty())
        return;
    const std::string sLocal = LocalServerName();
    for (const auto& [sFolder, rule] : m_rules) {
        std::set<std::string>& members = m_ruleMembers[sFolder];
        const bool bIn = rule.Matches(facts, m_bTonerLow, sLocal);
        const bool bChanged =
            bIn ? members.insert(facts.sName).second : members.erase(facts.sName) != 0;
        if (bChanged)
            changed.insert(sFolder);
    }
}

void CTolvDoc::DropFromRules(const std::string& sPrinter, std::set<std::string>& changed)
{
    for (auto& [sFolder, members] : m_ruleMembers)
        if (members.erase(sPrinter) != 0)
            changed.insert(sFolder);
}

void CTolvDoc::ReevaluateRuleFolders()
{
    if (m_rules.empty())
        return;
    // Read outside the log's lock; printers end only on this thread.
    std::vector<CPrinter*> printers;
    m_printerLog.ForEachPrinter(
        [&printers](const std::string&, CPrinter& printer) { printers.push_back(&printer); });
    std::map<std::string, std::set<std::string>> members;
    const std::string sLocal = LocalServerName();
    for (CPrinter* pPrinter : printers) {
        const PrinterFacts facts = ReadPrinterFacts(*pPrinter);
        for (const auto& [sFolder, rule] : m_rules)
            if (rule.Matches(facts, m_bTonerLow, sLocal))
                members[sFolder].insert(facts.sName);
    }
    std::set<std::string> changed;
    for (const auto& [sFolder, rule] : m_rules) {
        std::set<std::string>& now = members[sFolder];
        std::set<std::string>& was = m_ruleMembers[sFolder];
        if (now != was) {
            was.swap(now);
            changed.insert(sFolder);
        }
    }
    RuleFoldersChanged(changed);
}

void CTolvDoc::RuleFoldersChanged(const std::set<std::string>& changed)
{
    if (changed.empty() || m_bLoading)
        return;
    for (const std::string& sFolder : changed) {
        std::string sName = sFolder;
        UpdateAllViews(nullptr, HINT_RULE_FOLDER_CHANGED, &sName);
    }
    // The job list follows a rule folder it shows, as it follows a folder
    // the user changes.
    if (m_nFilterType == FILTER_GROUP && changed.count(m_sFilterName) != 0)
        ApplyFilter(m_sFilterName, TRUE);
}

void CTolvDoc::SetTonerLowNeedsAttention(bool bTonerLow)
{
    if (m_bTonerLow == bTonerLow)
        return;
    m_bTonerLow = bTonerLow;
    ReevaluateRuleFolders();
}

HRESULT CTolvDoc::AddRuleFolder(const std::string& sName, const CFolderRule& rule, int nFlags,
                                BOOL bNotify)
{
    if (sName.empty() || !rule.IsComplete())
        return E_INVALIDARG;
    m_groups.emplace(sName, std::set<std::string>());
    m_rules[sName] = rule;
    m_ruleMembers[sName];
    SetModifiedFlag(TRUE);
    if (!m_bLoading)
        ReevaluateRuleFolders();
    if (bNotify) {
        auto* pHint = new CFilterChangedHint;
        pHint->nKind = CFilterChangedHint::KIND_FOLDER;
        pHint->nAction = CFilterChangedHint::ACTION_ADDED;
        pHint->sGroup = sName;
        pHint->nFlags = nFlags;
        PostFolderHint(pHint);
    }
    return S_OK;
}

const CFolderRule* CTolvDoc::GetFolderRule(const std::string& sName) const
{
    auto it = m_rules.find(sName);
    return it == m_rules.end() ? nullptr : &it->second;
}

std::set<std::string> CTolvDoc::GetFolderPrinters(const std::string& sName) const
{
    std::set<std::string> printers;
    if (auto it = m_groups.find(sName); it != m_groups.end())
        printers = it->second;
    if (auto it = m_ruleMembers.find(sName); it != m_ruleMembers.end())
        printers.insert(it->second.begin(), it->second.end());
    return printers;
}

// ---- folders ----

HRESULT CTolvDoc::AddGroup(const std::string& sName, int nFlags, BOOL bNotify)
{
    // An existing folder keeps its printers, because emplace does not overwrite, and the call
    // still returns S_OK. IsGroupNameFree tells beforehand whether the name is taken.
    m_groups.emplace(sName, std::set<std::string>());
    SetModifiedFlag(TRUE);
    if (bNotify) {
        auto* pHint = new CFilterChangedHint;
        pHint->nKind = CFilterChangedHint::KIND_FOLDER;
        pHint->nAction = CFilterChangedHint::ACTION_ADDED;
        pHint->sGroup = sName;
        pHint->nFlags = nFlags;
        PostFolderHint(pHint);
    }
    return S_OK;
}

HRESULT CTolvDoc::DeleteGroup(const std::string& sName)
{
    auto it = m_groups.find(sName);
    if (it == m_groups.end())
        return E_FAIL;
    SetModifiedFlag(TRUE);
    std::set<std::string> printers;
    printers.swap(it->second);
    m_groups.erase(it);
    m_rules.erase(sName);
    m_ruleMembers.erase(sName);
    // A folder's entries are references like any other: they go with it.
    for (const std::string& sPrinter : printers)
        ReleaseCPrinter(sPrinter);
    return S_OK;
}

HRESULT CTolvDoc::RenameGroup(const std::string& sOld, const std::string& sNew)
{
    if (sNew.empty())
        return E_INVALIDARG;
    auto it = m_groups.find(sOld);
    if (it == m_groups.end())
        return E_FAIL;
    if (sOld != sNew) {
        if (m_groups.find(sNew) != m_groups.end())
            return E_FAIL;
        // A folder the user fills must not take a name that would read
        // back as a rule folder's.
        std::string sLabel;
        CFolderRule parsed;
        if (m_rules.count(sOld) == 0 && CFolderRule::ParseSectionName(sNew, sLabel, parsed))
            return E_INVALIDARG;
        std::set<std::string> printers;
        printers.swap(it->second);
        m_groups.erase(it);
        m_groups.emplace(sNew, std::move(printers));
        if (auto r = m_rules.find(sOld); r != m_rules.end()) {
            m_rules.emplace(sNew, r->second);
            m_rules.erase(r);
            m_ruleMembers[sNew].swap(m_ruleMembers[sOld]);
            m_ruleMembers.erase(sOld);
        }
        if (sOld == m_sFilterName)
            SetCurrentPrinterFilter(sNew, TRUE, FALSE);
    }
    SetModifiedFlag(TRUE);
    return S_OK;
}

BOOL CTolvDoc::IsGroupNameFree(const std::string& sName) const
{
    return m_groups.find(sName) == m_groups.end() ? TRUE : FALSE;
}

HRESULT CTolvDoc::AddPrinterToGroup(const std::string& sGroup, const std::string& sPrinter,
                                    BOOL bNotify)
{
    auto it = m_groups.find(sGroup);
    // A second entry for the same printer is refused before a reference is taken, which keeps one
    // reference per folder entry.
    if (it == m_groups.end() || it->second.count(sPrinter) != 0)
        return E_FAIL;
    it->second.insert(sPrinter);
    AddCPrinter(sPrinter);
    if (!m_bLoading)
        SetModifiedFlag(TRUE);
    if (bNotify) {
        auto* pHint = new CFilterChangedHint;
        pHint->nKind = CFilterChangedHint::KIND_PRINTER;
        pHint->nAction = CFilterChangedHint::ACTION_ADDED;
        pHint->sGroup = sGroup;
        pHint->sPrinter = sPrinter;
        pHint->nFlags = 0;
        PostFolderHint(pHint);
    }
    return S_OK;
}

HRESULT CTolvDoc::RemovePrinterFromGroup(const std::string& sGroup, const std::string& sPrinter)
{
    auto it = m_groups.find(sGroup);
    // erase returns 0 when the printer was not listed, so a reference that was not held is never
    // released.
    if (it == m_groups.end() || it->second.erase(sPrinter) == 0)
        return E_FAIL;
    ReleaseCPrinter(sPrinter);
    SetModifiedFlag(TRUE);
    return S_OK;
}

HRESULT CTolvDoc::RemovePrinterFromAllGroups(const std::string& sPrinter)
{
    // A printer listed in three folders gives back three references, one per pass, and only the
    // last can destroy it. Finding none is still S_OK.
    for (auto& entry : m_groups) {
        if (entry.second.erase(sPrinter) != 0) {
            ReleaseCPrinter(sPrinter);
            SetModifiedFlag(TRUE);
        }
    }
    return S_OK;
}

int CTolvDoc::RenamePrinterInFolders(const std::string& sOld, const std::string& sNew)
{
    auto same = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    // The new name is entered first and the filter moves to it before the
    // old one is let go, so that nothing shown loses its printer between.
    std::vector<std::string> released;
    for (auto& entry : m_groups) {
        std::set<std::string>& printers = entry.second;
        auto it = std::find_if(printers.begin(), printers.end(),
                               [&](const std::string& p) { return same(p, sOld); });
        if (it == printers.end())
            continue;
        released.push_back(*it);
        printers.erase(it);
        if (printers.insert(sNew).second)
            AddCPrinter(sNew);
    }
    if (released.empty())
        return 0;
    SetModifiedFlag(TRUE);
    if (m_nFilterType == FILTER_PRINTER && same(m_sFilterName, sOld))
        SetCurrentPrinterFilter(sNew, FALSE, TRUE);
    for (const std::string& sListed : released)
        ReleaseCPrinter(sListed);
    UpdateAllViews(nullptr, HINT_REBUILD_TREE, nullptr);
    return static_cast<int>(released.size());
}

void CTolvDoc::BeginBulkAdd(LPARAM value)
{
    // The number only passes through the pointer parameter; PostHint turns it back into the same
    // LPARAM.
    PostHint(HINT_BEGIN_ADD, reinterpret_cast<void*>(value));
}

void CTolvDoc::EndBulkAdd(LPARAM value)
{
    PostHint(HINT_END_ADD, reinterpret_cast<void*>(value));
}

bool CTolvDoc::IsMarkedCollapsed(const std::string& sGroup) const
{
    return m_collapsed.find(sGroup) != m_collapsed.end();
}

// Returns a reference to the member, so its text changes with the next filter; copy it to keep it.
// The pointer may be null when only the name matters.
const std::string& CTolvDoc::GetCurrentFilter(BOOL* pbIsGroup) const
{
    if (pbIsGroup != nullptr)
        *pbIsGroup = m_nFilterType == FILTER_GROUP ? TRUE : FALSE;
    return m_sFilterName;
}

// ---- printers ----

CPrinter* CTolvDoc::FindPrinter(const std::string& sName)
{
    return m_printerLog.FindPrinter(sName);
}

CPrinter* CTolvDoc::AddCPrinter(const std::string& sName)
{
    DebugLog("%u: CTolvDoc::AddCPrinter() - sName=%s", GetCurrentThreadId(), sName.c_str());
    CPrinter* pPrinter = m_printerLog.EnterPrinter(sName);
    // While a document loads, the printer is only entered and InitCPrinters opens it later. After
    // loading, it is opened here, on the caller's thread.
    if (!m_bLoading && pPrinter != nullptr && !pPrinter->IsValid())
        OpenAndWatch(pPrinter);
    return pPrinter;
}

void CTolvDoc::ReleaseCPrinter(const std::string& sName)
{
    // When the printer is about to be destroyed, its handlers stop first, so
    // that nothing more is queued for it; then the views apply what is
    // queued while it still exists. The log's removal below finds the
    // handles gone already.
    if (m_printerLog.StopHandlersOfLast(sName) && !m_printerQueue.IsEmpty())
        UpdateAllViews(nullptr, HINT_PRINTER_QUEUE, &m_printerQueue);
    m_printerLog.RemovePrinter(sName);
}

bool CTolvDoc::BeginOpening(const std::string& sName)
{
    std::lock_guard<std::mutex> lock(m_openingMutex);
    // Test and mark are one step under the mutex: insert reports false when another thread already
    // has the name, so exactly one caller goes on.
    return m_setOpening.insert(sName).second;
}

void CTolvDoc::EndOpening(const std::string& sName)
{
    std::lock_guard<std::mutex> lock(m_openingMutex);
    m_setOpening.erase(sName);
}

void CTolvDoc::OpenAndWatch(CPrinter* pPrinter)
{
    const std::string sName = pPrinter->GetPrinterName();
    // Another thread opens it right now and will watch it; never two at once.
    if (!BeginOpening(sName))
        return;
    if (pPrinter->IsValid()) {
        EndOpening(sName);
        return;
    }
    // Still watched, only its last refresh failed: its notification lives
    // on the open handle, so refresh over that handle instead of reopening.
    if (m_printerLog.Contains(pPrinter) && pPrinter->GetHandle() != nullptr) {
        pPrinter->GetPrinter();
        EndOpening(sName);
        return;
    }
    if (pPrinter->GetHandle() != nullptr)
        pPrinter->Close();
    bool bOpen = pPrinter->Open(nullptr) && pPrinter->GetPrinter() == S_OK;
    if (!bOpen && m_bIsNT && pPrinter->GetLastOpenError() == ERROR_ACCESS_DENIED) {
        std::vector<char> resource(sName.begin(), sName.end());
        resource.push_back('\0');
        StripLastPathComponent(resource.data(), nullptr, 0);
        if (TolvConnect(resource.data()) == 0) {
            if (pPrinter->GetHandle() != nullptr)
                pPrinter->Close();
            bOpen = pPrinter->Open(nullptr) && pPrinter->GetPrinter() == S_OK;
        }
    }
    m_printerLog.WatchPrinter(pPrinter);
    // Its error trap has looked at the jobs by now: what the printer shows
    // here was there before we watched.
    if (m_printerLog.Contains(pPrinter)) {
        const CObjectChange<CPrinter> settled(pPrinter, CHANGE_MODIFIED, kWatchSettled, 0);
        m_stateQueue.Push(settled);
        OnStateQueueNotify(settled, reinterpret_cast<DWORD_PTR>(this));
    }
    EndOpening(sName);
}

// ---- filter ----

HRESULT CTolvDoc::SetCurrentPrinterFilter(const std::string& sFilterName, BOOL bIsGroup,
                                          BOOL bForce)
{
    if (sFilterName == m_sFilterName && !bForce)
        return S_FALSE;
    DebugLog("CTolvDoc::SetCurrentPrinterFilter - sFilterName: %s, bIsGroup=%d",
             sFilterName.c_str(), bIsGroup);
    ApplyFilter(sFilterName, bIsGroup);
    TolvStoreFilterSetting(m_sFilterName, bIsGroup);
    return S_OK;
}

void CTolvDoc::ResetFilter()
{
    if (m_nFilterType == FILTER_NONE && m_sFilterName.empty() && m_jobLogs.GetLogCount() == 0 &&
        !m_jobLogs.IsMakingLogs())
        return;
    // The stored filter stays: the tree selects it again when the next
    // workspace lists it.
    ApplyFilter(std::string(), FALSE);
}

void CTolvDoc::ApplyFilter(const std::string& sFilterName, BOOL bIsGroup)
{
    if (sFilterName.empty())
        m_nFilterType = FILTER_NONE;
    else
        m_nFilterType = bIsGroup ? FILTER_GROUP : FILTER_PRINTER;
    CWaitCursor wait;
    m_sFilterName = sFilterName;

    m_jobLogs.clear();
    // Records of jobs of the old logs must not be applied after the reload.
    CObjectChange<CJob> record;
    while (m_jobQueue.Pop(&record)) {
    }
    m_jobLogs.m_pQueue = nullptr;

    std::vector<std::string> printers;
    auto addLog = [this, &printers](const std::string& sPrinter) {
        CPrinter* pPrinter = FindPrinter(sPrinter);
        if (pPrinter != nullptr && pPrinter->IsValid())
            printers.push_back(sPrinter);
    };
    if (m_nFilterType == FILTER_GROUP) {
        for (const std::string& sPrinter : GetFolderPrinters(m_sFilterName))
            addLog(sPrinter);
    } else if (m_nFilterType == FILTER_PRINTER) {
        addLog(m_sFilterName);
    }
    if (m_bJobLogsAside) {
        // Entered later, on this thread, with the queue registered.
        m_jobLogs.StartChangeLogs(printers);
    } else {
        for (const std::string& sPrinter : printers)
            m_jobLogs.AddChangeLog(sPrinter);
    }

    m_jobLogs.m_pQueue = &m_jobQueue;
    m_jobLogs.ForEachLog(
        [this](const std::string&, CJobChangeLog& log) { log.AddChangeQueue(&m_jobQueue); });

    std::string sName = m_sFilterName;
    UpdateAllViews(nullptr, HINT_FILTER_CHANGED, &sName);
    m_sLastFollowNote.clear();
    ReportFollowNotes();
    ReportUnreadJobs();
}

void CTolvDoc::ReportUnreadJobs()
{
    std::string sFirst;
    DWORD dwFirst = 0;
    int nUnread = 0;
    m_jobLogs.ForEachLog([&](const std::string& sPrinter, CJobChangeLog& log) {
        const DWORD e = log.GetSnapshotError();
        if (e == 0)
            return;
        if (nUnread++ == 0) {
            sFirst = sPrinter;
            dwFirst = e;
        }
    });
    if (nUnread == 0)
        return;
    const QString sReason = FromLocal(ReasonText(dwFirst));
    const std::string sText =
        nUnread > 1
            ? ToLocal(QCoreApplication::translate(
                          "CTolvDoc", "The jobs of %1 could not be read: %2 (and of %3 more)")
                          .arg(FromLocal(sFirst), sReason)
                          .arg(nUnread - 1))
            : ToLocal(
                  QCoreApplication::translate("CTolvDoc", "The jobs of %1 could not be read: %2")
                      .arg(FromLocal(sFirst), sReason));
    AfxSetMainWndMessageText(sText);
}

// ---- new, open, save, close ----

void CTolvDoc::WaitForDefaultFolder()
{
    // The handle is cleared after the wait, so repeated calls return at once.
    if (m_hDefaultFolderThread == nullptr)
        return;
    WaitForSingleObject(m_hDefaultFolderThread, INFINITE);
    CloseHandle(m_hDefaultFolderThread);
    m_hDefaultFolderThread = nullptr;
}

void CTolvDoc::DeleteContents()
{
    WaitForDefaultFolder();
    // A run still opening the old folders' printers is done for: without
    // this it would race through the emptied folders and report them ready.
    SupersedeInitRuns();
    GroupMap groups;
    groups.swap(m_groups);
    m_rules.clear();
    m_ruleMembers.clear();
    // Closing: the printers all go at once when the document ends.
    if (WaitForSingleObject(m_hStopEvent, 0) == WAIT_OBJECT_0)
        return;
    for (const auto& entry : groups)
        for (const std::string& sPrinter : entry.second)
            ReleaseCPrinter(sPrinter);
}

BOOL CTolvDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    // Nothing of the workspace before is shown any more.
    ResetFilter();
    UpdateAllViews(nullptr, HINT_CONTENTS_RESET);
    m_bLoading = TRUE;
    m_hDefaultFolderThread =
        CreateThread(nullptr, 0, &CTolvDoc::DefaultFolderThread, this, 0, nullptr);
    if (m_hDefaultFolderThread == nullptr) {
        // No worker: build the folder here rather than not at all.
        DefaultFolderThread(this);
    }
    return TRUE;
}

DWORD CTolvDoc::DefaultFolderThread(LPVOID pParam)
{
    auto* pDoc = static_cast<CTolvDoc*>(pParam);
    pDoc->m_bLoading = TRUE;
    AfxBeginBusyCursor();
    const std::string sFolder = LocalTr("CTolvDoc", "Local Printers");
    pDoc->AddGroup(sFolder, 0, FALSE);

    char szComputer[MAX_COMPUTERNAME_LENGTH + 1] = {0};
    DWORD cch = sizeof szComputer;
    if (!GetComputerNameA(szComputer, &cch))
        szComputer[0] = '\0';
    CPrinterEnum printers;
    printers.Enumerate(szComputer);
    std::string sPrinter;
    while (printers.GetNext(sPrinter))
        pDoc->AddPrinterToGroup(sFolder, sPrinter, FALSE);

    pDoc->m_bLoading = FALSE;
    pDoc->PostHint(HINT_DOCUMENT_LOADED, nullptr);
    AfxPostMainWndMessage(WM_COMMAND, ID_DELAYED_INIT, 0);
    AfxEndBusyCursor();
    return 0;
}

BOOL CTolvDoc::AcceptFileContents(const std::string& data)
{
    // Judges only whether the data has the form of a group file; the folders themselves are read
    // in Serialize.
    if (CGroupFile::IsGroupFileData(data))
        return TRUE;
    DebugLog("CTolvDoc::OnOpenDocument - not a group file, refused");
    return FALSE;
}

BOOL CTolvDoc::OnOpenDocument(const char* lpszPathName)
{
    // The worker and the file reader both fill m_groups, so the worker must be finished before
    // reading begins.
    WaitForDefaultFolder();
    return CDocument::OnOpenDocument(lpszPathName);
}

BOOL CTolvDoc::OnSaveDocument(const char* lpszPathName)
{
    return CDocument::OnSaveDocument(lpszPathName);
}

void CTolvDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const IFolderCollapseQuery* pTree = nullptr;
        for (CView* pView : GetViews()) {
            pTree = dynamic_cast<const IFolderCollapseQuery*>(pView);
            if (pTree != nullptr)
                break;
        }
        std::function<bool(const std::string&)> isCollapsed;
        if (pTree != nullptr)
            isCollapsed = [pTree](const std::string& s) { return pTree->IsFolderCollapsed(s); };
        CGroupFile::Write(ar, m_groups, isCollapsed, [this](const std::string& sFolder) {
            const CFolderRule* pRule = GetFolderRule(sFolder);
            return pRule != nullptr ? pRule->SectionName(sFolder) : sFolder;
        });
        return;
    }

    ResetFilter();
    UpdateAllViews(nullptr, HINT_CONTENTS_RESET);
    DebugLog("CTolvDoc::Serialize - Reading group/printer file");
    m_bLoading = TRUE;
    CDocSink sink(*this);
    CGroupFile::Read(ar, sink);
    m_bLoading = FALSE;
    ReevaluateRuleFolders();
    DebugLog("CTolvDoc::Serialize - Done reading group/printer file");
    UpdateAllViews(nullptr, HINT_DOCUMENT_LOADED);
    if (s_pfnCloseSplash != nullptr)
        s_pfnCloseSplash();
    AfxPostMainWndMessage(WM_COMMAND, ID_DELAYED_INIT, 0);
}

BOOL CTolvDoc::SaveModified()
{
    if (!IsModified())
        return TRUE;
    // Saved at once, without a question; Save As when there is no file yet.
    return DoFileSave();
}

void CTolvDoc::OnCloseDocument()
{
    // Set before the base closes the document: DeleteContents then skips the single releases, and
    // a queued DelayedInit starts no new run.
    SetEvent(m_hStopEvent);
    // The path is empty for a workspace that was never saved, and the next start then begins with
    // a new one.
    if (CWinApp* pApp = AfxGetApp())
        pApp->WriteProfileString("Settings", "LastDoc", GetPathName().c_str());
    CDocument::OnCloseDocument();
}

// ---- initialisation of the printers ----

void CTolvDoc::SupersedeInitRuns()
{
    // The run is told to stop but not waited for, since it may be in the middle of opening a
    // printer. Its thread and event are set aside together until it has ended.
    if (m_hInitThread != nullptr) {
        SetEvent(m_hRunStopEvent);
        m_oldInitRuns.emplace_back(m_hInitThread, m_hRunStopEvent);
        m_hInitThread = nullptr;
        m_hRunStopEvent = nullptr;
    }
    for (auto it = m_oldInitRuns.begin(); it != m_oldInitRuns.end();) {
        // A timeout of 0 only asks whether the thread has ended. Runs still busy stay listed for
        // the next call, and their event stays open because they still wait on it.
        if (WaitForSingleObject(it->first, 0) == WAIT_OBJECT_0) {
            CloseHandle(it->first);
            CloseHandle(it->second);
            it = m_oldInitRuns.erase(it);
        } else {
            ++it;
        }
    }
}

bool CTolvDoc::IsInitRunning()
{
    if (m_hInitThread != nullptr && WaitForSingleObject(m_hInitThread, 0) == WAIT_TIMEOUT)
        return true;
    // Retired runs count as well: until they end, they may still be using a printer.
    for (auto& run : m_oldInitRuns)
        if (WaitForSingleObject(run.first, 0) == WAIT_TIMEOUT)
            return true;
    return false;
}

void CTolvDoc::WaitForInitThreads(DWORD dwTimeout)
{
    std::vector<HANDLE> threads;
    if (m_hInitThread != nullptr)
        threads.push_back(m_hInitThread);
    for (auto& run : m_oldInitRuns)
        threads.push_back(run.first);
    // On the GUI thread a run may be waiting for it (a credential question
    // is shown there), so queued calls are served while we wait.
    QCoreApplication* pApp = QCoreApplication::instance();
    const bool bGui = pApp != nullptr && QThread::currentThread() == pApp->thread();
    const DWORD dwStart = GetTickCount();
    bool bLogged = false;
    for (HANDLE h : threads) {
        for (;;) {
            // Short waits, so that the GUI thread serves queued calls about every 20 ms. Other
            // threads have none to serve and only need to wake for the timeout's log line.
            if (WaitForSingleObject(h, bGui ? 20 : 100) != WAIT_TIMEOUT)
                break;
            // Only queued method calls are delivered, not input or paint events, so the user
            // cannot start a command in the middle of this wait.
            if (bGui)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to
            // 0x100 gives 0x200, that is 512 ms.
            if (!bLogged && GetTickCount() - dwStart >= dwTimeout) {
                // There is no safe way to kill a thread that uses our
                // printers: it ends before its next printer, so wait for it.
                DebugLog("%u: CTolvDoc::InitCPrinters still running after %u ms, waiting",
                         GetCurrentThreadId(), dwTimeout);
                bLogged = true;
            }
        }
    }
    for (auto& run : m_oldInitRuns) {
        CloseHandle(run.first);
        CloseHandle(run.second);
    }
    m_oldInitRuns.clear();
}

void CTolvDoc::DelayedInit()
{
    // Closing: no new run (a DelayedInit may still be queued).
    if (WaitForSingleObject(m_hStopEvent, 0) == WAIT_OBJECT_0)
        return;
    SupersedeInitRuns();
    m_hRunStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    auto* pRun = new InitRun{this, m_groups, m_hRunStopEvent};
    m_hInitThread = CreateThread(nullptr, 0, &CTolvDoc::InitCPrinters, pRun, 0, nullptr);
    if (m_hInitThread == nullptr) {
        DebugLogSysError(GetLastError(), "CTolvDoc::DelayedInit - cannot start InitCPrinters");
        // A run it retired may have left its count in the status bar.
        AfxSetMainWndProgress(0, 0);
        delete pRun;
        CloseHandle(m_hRunStopEvent);
        m_hRunStopEvent = nullptr;
    }
}

DWORD CTolvDoc::InitCPrinters(LPVOID pParam)
{
    std::unique_ptr<InitRun> pRun(static_cast<InitRun*>(pParam));
    CTolvDoc* pDoc = pRun->pDoc;
    DebugLog("%u: CTolvDoc::InitCPrinters - Entering", GetCurrentThreadId());
    HANDLE stops[2] = {pDoc->m_hStopEvent, pRun->hRunStop};
    auto stopped = [&stops] { return WaitForMultipleObjects(2, stops, FALSE, 0) != WAIT_TIMEOUT; };

    // The status bar counts the folders' entries as they are reached. A run
    // that is stopped leaves the count alone: the run that follows it
    // shows its own.
    UINT nTotal = 0;
    for (const auto& folder : pRun->groups)
        nTotal += static_cast<UINT>(folder.second.size());
    UINT nDone = 0;
    for (const auto& folder : pRun->groups) {
        if (stopped())
            return 0;
        for (const std::string& sName : folder.second) {
            if (stopped())
                return 0;
            AfxSetMainWndMessageText(
                ToLocal(QCoreApplication::translate("CTolvDoc", "Initializing Printer: %1")
                            .arg(FromLocal(sName))));
            AfxSetMainWndProgress(nDone++, nTotal);
            // Held by one more reference while it is opened here, so that
            // the GUI thread cannot destroy it under our feet.
            CPrinter* pPrinter = nullptr;
            {
                CCritSecLock lock(pDoc->m_printerLog.m_cs);
                pPrinter = pDoc->m_printerLog.FindPrinter(sName);
                if (pPrinter != nullptr)
                    pPrinter->AddRef();
            }
            if (pPrinter == nullptr)
                continue;
            if (!pPrinter->IsValid())
                pDoc->OpenAndWatch(pPrinter);
            pDoc->UnpinPrinter(sName);
        }
    }
    if (stopped())
        return 0;
    AfxSetMainWndProgress(0, 0);
    AfxSetMainWndMessageText(LocalTr("CMainFrame", "Ready"));
    pDoc->PostHint(HINT_INIT_FINISHED, nullptr);
    return 0;
}

void CTolvDoc::UnpinPrinter(const std::string& sName)
{
    {
        CCritSecLock lock(m_printerLog.m_cs);
        CPrinter* pPrinter = m_printerLog.FindPrinter(sName);
        // More than one reference means that somebody else still holds the printer. Count and
        // removal share the lock, so this thread never drops the last reference here.
        if (pPrinter != nullptr && pPrinter->m_nRefs > 1) {
            m_printerLog.RemovePrinter(sName); // only drops our reference
            return;
        }
    }
    // Nobody lists it any more: its end, with the views told first, belongs
    // to the GUI thread.
    QObject* pContext = m_pContext;
    // The call carries the name, not the pointer, and the reference stays held until it runs.
    // ReleaseCPrinter then looks the printer up and checks its count again, so one listed anew in
    // the meantime survives. Without a Qt application nothing would deliver the call, and the
    // reference is dropped at once.
    if (pContext != nullptr && QCoreApplication::instance() != nullptr)
        QMetaObject::invokeMethod(
            pContext, [this, sName] { ReleaseCPrinter(sName); }, Qt::QueuedConnection);
    else
        m_printerLog.RemovePrinter(sName);
}
