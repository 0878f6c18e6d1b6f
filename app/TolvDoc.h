// SPDX-License-Identifier: Apache-2.0
// The workspace document: the printer folders, every watched printer, the
// current filter and the change machinery that follows them.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Shared/include/Job.h"
#include "app/FolderRule.h"
#include "app/GroupFile.h"
#include "app/PrinterFacts.h"
#include "app/Resource.h"
#include "core/Printer.h"
#include "notify/ChangeQueue.h"
#include "notify/JobChangeLogMgr.h"
#include "notify/PrinterChangeLog.h"
#include "platform/framework/Document.h"

class CFilterChangedHint;
class QObject;

constexpr int FILTER_PRINTER = 0;
constexpr int FILTER_GROUP = 1;
constexpr int FILTER_NONE = 2;

class CTolvDoc : public CDocument
{
public:
    CTolvDoc();
    ~CTolvDoc() override;

    // ---- framework steps ----
    void Serialize(CArchive& ar) override;
    void DeleteContents() override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const char* lpszPathName) override;
    BOOL OnSaveDocument(const char* lpszPathName) override;
    void OnCloseDocument() override;
    BOOL SaveModified() override;
    BOOL IsModified() override;
    void SetModifiedFlag(BOOL bModified = TRUE) override;

    // ---- folders ----
    HRESULT AddGroup(const std::string& sName, int nFlags, BOOL bNotify);
    HRESULT DeleteGroup(const std::string& sName);
    // E_FAIL when sOld is no folder or sNew is another folder's name;
    // E_INVALIDARG for an empty sNew (a folder without a name could never be
    // chosen, and its section would be lost from the group file).
    HRESULT RenameGroup(const std::string& sOld, const std::string& sNew);
    BOOL IsGroupNameFree(const std::string& sName) const;
    HRESULT AddPrinterToGroup(const std::string& sGroup, const std::string& sPrinter, BOOL bNotify);
    HRESULT RemovePrinterFromGroup(const std::string& sGroup, const std::string& sPrinter);
    HRESULT RemovePrinterFromAllGroups(const std::string& sPrinter);
    // After a printer's queue got a new name: every folder that lists sOld
    // (in any case) lists sNew instead, and a filter on it follows. Returns
    // how many folders changed.
    int RenamePrinterInFolders(const std::string& sOld, const std::string& sNew);
    void BeginBulkAdd(LPARAM value);
    void EndBulkAdd(LPARAM value);
    const GroupMap& GetGroups() const { return m_groups; }
    bool IsMarkedCollapsed(const std::string& sGroup) const;
    // The filter's name; bIsGroup tells whether it is a folder.
    const std::string& GetCurrentFilter(BOOL* pbIsGroup) const;
    int GetFilterType() const { return m_nFilterType; }

    // ---- rule folders ----
    // A folder whose members are the workspace's printers that the rule
    // takes, followed as they change. A folder of that name that exists
    // already becomes a rule folder and keeps the printers it lists.
    // E_INVALIDARG for an empty name or a rule without the text it needs.
    HRESULT AddRuleFolder(const std::string& sName, const CFolderRule& rule, int nFlags,
                          BOOL bNotify);
    // The folder's rule, or null for a folder the user fills.
    const CFolderRule* GetFolderRule(const std::string& sName) const;
    // What a folder shows: the printers it lists and, for a rule folder,
    // those its rule takes now.
    std::set<std::string> GetFolderPrinters(const std::string& sName) const;
    // Whether toner low needs attention (the alerts' switch); the rule
    // folders are taken again when it changes.
    void SetTonerLowNeedsAttention(bool bTonerLow);
    bool TonerLowNeedsAttention() const { return m_bTonerLow; }
    // Takes every rule folder again over every printer.
    void ReevaluateRuleFolders();

    // ---- the state queue ----
    // A printer change queue of its own, drained on the GUI thread into the
    // rule folders and the alerts (m_fnPrinterState). A record whose first
    // parameter is kWatchSettled follows the start of a printer's watching,
    // once its error trap has looked at the jobs.
    static constexpr DWORD kWatchSettled = 0x5E771ED;
    void DrainStateQueue();
    std::function<void(const PrinterFacts&, bool bSettled)> m_fnPrinterState;
    std::function<void(const std::string& sPrinter)> m_fnPrinterGone;

    // ---- printers ----
    CPrinter* FindPrinter(const std::string& sName);
    CPrinter* AddCPrinter(const std::string& sName);
    void ReleaseCPrinter(const std::string& sName);

    // ---- filter ----
    // 0 when applied, 1 when nothing was done.
    HRESULT SetCurrentPrinterFilter(const std::string& sFilterName, BOOL bIsGroup, BOOL bForce);
    // With bAside, the job logs of a new filter are made on workers and
    // their jobs arrive as records, so that a server that does not answer
    // never holds up this thread (the window); without it (the default)
    // they are made and filled before the views are told.
    void MakeJobLogsAside(bool bAside) { m_bJobLogsAside = bAside; }

    // ---- start-up of the watching ----
    // Command 32878: starts InitCPrinters on a copy of the folders.
    void DelayedInit();
    // Whether an InitCPrinters thread is still running.
    bool IsInitRunning();
    // Waits for the default-folder worker of a new workspace, if any.
    void WaitForDefaultFolder();

    // ---- the printer commands ----
    // Test page: for one open printer; the job's number shows in the
    // status bar (JobActions.cpp).
    void OnPrinterTestPage();
    void OnUpdatePrinterTestPage(CCmdUI* pCmdUI);
    // Moves each job (the printer it is on and its number) to target,
    // one request a job; the refusals, one line each in the server's words,
    // empty when every job moved.
    std::string MoveJobs(const std::vector<std::pair<std::string, DWORD>>& jobs,
                         const std::string& target);
    // Why no job of the printer from can move to target; empty when one
    // can.
    static std::string WhyNoMove(const std::string& from, const std::string& target);
    void OnPrinterPause();
    void OnUpdatePrinterPause(CCmdUI* pCmdUI);
    void OnPrinterPurge();
    void OnUpdatePrinterPurge(CCmdUI* pCmdUI);
    void OnPrinterSetDefault();
    void OnUpdatePrinterSetDefault(CCmdUI* pCmdUI);
    void OnPrinterSetServerDefault();
    void OnUpdatePrinterSetServerDefault(CCmdUI* pCmdUI);
    void OnPrinterAdd();
    void OnPrinterUninstall();
    void OnUpdatePrinterUninstall(CCmdUI* pCmdUI);
    void OnPrinterProperties();
    void OnUpdatePrinterProperties(CCmdUI* pCmdUI);
    void OnPrinterDocumentDefaults();
    void OnUpdatePrinterDocumentDefaults(CCmdUI* pCmdUI);
    void OnServerProperties();
    void OnUpdateServerProperties(CCmdUI* pCmdUI);
    // Server Properties and Add Printer of a server item ("\\server", or
    // "" for this computer's), as the Network tab opens them.
    void ShowServerProperties(const std::string& sServer);
    void AddPrinterOn(const std::string& sServer);
    // New Class on a server, and on the server of the printer chosen.
    void NewClassOn(const std::string& sServer);
    void OnNewClass();
    void OnUpdateNewClass(CCmdUI* pCmdUI);
    // Export Printers and Import Printers of a server item.
    void ExportPrintersFrom(const std::string& sServer);
    void ImportPrintersTo(const std::string& sServer);
    // The server the current printer filter's printer is on ("\\server"),
    // empty for this computer's or without a printer filter.
    std::string FilterServer();
    // Whether the backend administers printers of other servers, so their
    // pages are the platform's and not the program's own list.
    static bool AdministersRemoteServers();

    // Shows the program's own property list of a printer. The default makes
    // a CPrinterPropertiesDlg when a widget application runs; tests replace
    // it.
    std::function<void(CPrinter&)> m_fnShowPrinterProperties;
    // Closes the start-up splash window when there is one (set by the
    // window).
    static void (*s_pfnCloseSplash)();

    // ---- members ----
    std::atomic<BOOL> m_bLoading{FALSE};
    HANDLE m_hInitThread = nullptr;
    HANDLE m_hStopEvent = nullptr;
    std::map<std::string, bool> m_collapsed;
    HMODULE m_hPrinterUI = nullptr;
    GroupMap m_groups;
    int m_nFilterType = FILTER_NONE;
    std::string m_sFilterName;
    BOOL m_bIsNT = FALSE;
    CJobChangeLogMgr m_jobLogs;
    CChangeQueue<CJob> m_jobQueue;
    CPrinterChangeLog m_printerLog;
    CChangeQueue<CPrinter> m_printerQueue;
    CChangeQueue<CPrinter> m_stateQueue;
    std::map<std::string, CFolderRule> m_rules;
    std::map<std::string, std::set<std::string>> m_ruleMembers;
    // The Pause Printing check mark, kept for the filter it was computed for.
    DWORD m_dwLastPauseCheck = 0;
    int m_nPauseCheck = 0;
    int m_nPauseCheckType = FILTER_NONE;
    std::string m_sPauseCheckFilter;

protected:
    // Only group files are read; anything else is refused whole.
    BOOL AcceptFileContents(const std::string& data) override;

private:
    // Runs an entry of the printer library that takes a server's name.
    void RunServerEntry(const char* pszEntry, const std::string& sServer);
    struct InitRun;
    static DWORD InitCPrinters(LPVOID pParam);
    static DWORD DefaultFolderThread(LPVOID pParam);
    static void OnJobQueueNotify(CObjectChange<CJob> change, DWORD_PTR dwContext);
    static void OnPrinterQueueNotify(CObjectChange<CPrinter> change, DWORD_PTR dwContext);
    static void OnStateQueueNotify(CObjectChange<CPrinter> change, DWORD_PTR dwContext);
    // Puts the printer into or out of each rule folder; the folders that
    // changed go into changed.
    void TakeByRules(const PrinterFacts& facts, std::set<std::string>& changed);
    void DropFromRules(const std::string& sPrinter, std::set<std::string>& changed);
    // Tells the views of the rule folders that changed, and follows with
    // the job list when the current filter is one of them.
    void RuleFoldersChanged(const std::set<std::string>& changed);
    std::string LocalServerName() const;

    // Posts a hint to the main frame; a hint object that cannot be posted is
    // deleted.
    void PostHint(LPARAM lHint, void* pObject);
    void PostFolderHint(CFilterChangedHint* pHint);
    // Empties the job logs, makes the logs of the new filter and tells the
    // views; stores nothing.
    void ApplyFilter(const std::string& sFilterName, BOOL bIsGroup);
    // No filter, as a workspace begins; the stored filter is kept.
    void ResetFilter();
    // Says in the status bar which queues of the filter could not be read,
    // so that none of them passes for an empty one.
    void ReportUnreadJobs();
    // Says in the status bar how the chosen printers are followed when not
    // as usual (polling), and which printer commands the chosen printer
    // does not offer; each text once, until the choice changes.
    void ReportFollowNotes();
    std::string m_sLastFollowNote;
    // The Pause Printing mark of the current filter, computed now.
    int ComputePauseCheck();
    // False for a printer filter whose printer is missing or could not be
    // opened: the commands on it would do nothing.
    bool FilterPrinterUsable();
    // False for a printer filter whose printer does not offer command (a
    // PRINTER_CONTROL_ value).
    bool FilterPrinterTakes(DWORD command);
    // Reads the printers again after one of the console's own commands and
    // has the views redraw them.
    void RefreshPrinters(const std::vector<CPrinter*>& printers);
    // The open-and-refresh sequence, then WatchPrinter. Skips a printer that
    // another thread is opening right now, or that is valid already.
    void OpenAndWatch(CPrinter* pPrinter);
    bool BeginOpening(const std::string& sName);
    void EndOpening(const std::string& sName);
    // Stops every earlier InitCPrinters run and forgets the ones that ended.
    void SupersedeInitRuns();
    // Drops the reference an InitCPrinters run took while opening; the last
    // reference is dropped on the GUI thread.
    void UnpinPrinter(const std::string& sName);
    void WaitForInitThreads(DWORD dwTimeout);

    // Printer names being opened now, by any thread.
    std::mutex m_openingMutex;
    std::set<std::string> m_setOpening;
    // Superseded InitCPrinters runs still ending: thread and its own stop
    // event.
    std::vector<std::pair<HANDLE, HANDLE>> m_oldInitRuns;
    HANDLE m_hRunStopEvent = nullptr;
    HANDLE m_hDefaultFolderThread = nullptr;
    std::atomic<BOOL> m_bModifiedFlag{FALSE};
    bool m_bJobLogsAside = false;
    std::atomic<bool> m_bStateDrainPosted{false};
    std::map<CPrinter*, std::string> m_stateNames;
    bool m_bTonerLow = false;
    mutable std::string m_sLocalServer;
    // Lives on the GUI thread; work queued to it dies with the document.
    QObject* m_pContext = nullptr;
};
