// The job change logs of the current filter, one per printer, and the wait
// threads that serve their notifications.
#pragma once

#include <functional>
#include <map>
#include <string>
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

    // Called at the start of every clear, before any log or job goes, so
    // that whoever shows the jobs lets go of them first. Same thread as
    // clear. Returns the number for RemoveClearListener.
    int AddClearListener(std::function<void()> fnListener);
    void RemoveClearListener(int nListener);

    std::map<std::string, CJobChangeLog*> m_mapLogs;
    CMultiHandleWaitThreadMgr m_waitMgr;
    CChangeQueue<CJob>* m_pQueue = nullptr;

private:
    std::vector<std::pair<int, std::function<void()>>> m_clearListeners;
    int m_nNextListener = 1;
};
