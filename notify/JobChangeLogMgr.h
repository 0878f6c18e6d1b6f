// SPDX-License-Identifier: Apache-2.0
// The job change logs of the current filter, one per printer, and the wait
// threads that serve their notifications.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "notify/ChangeQueue.h"
#include "notify/JobChangeLog.h"
#include "notify/MultiHandleWaitThreadMgr.h"

class CJobChangeLogMgr
{
public:
    CJobChangeLogMgr();
    virtual ~CJobChangeLogMgr();
    CJobChangeLogMgr(const CJobChangeLogMgr&) = delete;
    CJobChangeLogMgr& operator=(const CJobChangeLogMgr&) = delete;

    // Creates, fills and starts watching the log of one printer. S_FALSE,
    // and nothing done, when the printer already has a log.
    HRESULT AddChangeLog(const std::string& sPrinterName);
    // Destroys every log and every wait thread. Returns 1.
    HRESULT clear();

    // The log of one printer, or null.
    CJobChangeLog* FindChangeLog(const std::string& sPrinterName);
    // How many logs are entered.
    size_t GetLogCount() const;
    // Calls fn with every entered log, in printer-name order. fn must not
    // add or remove logs.
    void ForEachLog(const std::function<void(const std::string&, CJobChangeLog&)>& fn);

    // Makes the logs of these printers on workers: opening a printer and
    // reading its jobs wait on its server, which may not answer for long.
    // The printers of one server are made in turn on one worker, so that a
    // server that stalls holds back only its own. Each time a log is made,
    // m_fnLogsMade is called on its worker; it must only hand over to the
    // owner's thread, which then calls AdoptMadeLogs. A clear drops what is
    // still being made.
    void StartChangeLogs(const std::vector<std::string>& printers);
    // Enters the logs made since the last call and starts watching them, as
    // AddChangeLog does; their jobs reach m_pQueue as CHANGE_ADDED (3, 0).
    // Returns how many were entered.
    size_t AdoptMadeLogs();
    // Whether a log started since the last clear is not entered yet.
    bool IsMakingLogs();
    // Workers that have not ended, those of earlier filters too.
    size_t WorkersRunning();
    // Drops every log still being made (their workers end on their own);
    // m_fnLogsMade is not called after this returns.
    void AbandonMaking();

    // Called at the start of every clear, before any log or job goes, so
    // that whoever shows the jobs lets go of them first. Same thread as
    // clear. Returns the number for RemoveClearListener.
    int AddClearListener(std::function<void()> fnListener);
    void RemoveClearListener(int nListener);

    CMultiHandleWaitThreadMgr m_waitMgr;
    CChangeQueue<CJob>* m_pQueue = nullptr;
    std::function<void()> m_fnLogsMade;

private:
    struct CMaking;
    static void MakeLogs(std::shared_ptr<CMaking> pMaking);
    // Joins the workers that have ended; with bAll waits for all of them.
    void JoinWorkers(bool bAll);
    HRESULT Enter(std::unique_ptr<CJobChangeLog> pLog);

    // The entered logs; read and changed on the owner's thread only.
    std::map<std::string, std::unique_ptr<CJobChangeLog>> m_mapLogs;

    // The workers of the present filter, and all that have not ended yet.
    std::vector<std::shared_ptr<CMaking>> m_making;
    std::vector<std::pair<std::shared_ptr<CMaking>, std::thread>> m_workers;

    std::vector<std::pair<int, std::function<void()>>> m_clearListeners;
    int m_nNextListener = 1;
};
