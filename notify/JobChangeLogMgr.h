// The job change logs of the current filter, one per printer, and the wait
// threads that serve their notifications.
#pragma once

#include <map>
#include <string>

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

    std::map<std::string, CJobChangeLog*> m_mapLogs;
    CMultiHandleWaitThreadMgr m_waitMgr;
    CChangeQueue<CJob>* m_pQueue = nullptr;
};
