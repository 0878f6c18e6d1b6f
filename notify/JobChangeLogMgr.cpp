// SPDX-License-Identifier: Apache-2.0
#include "notify/JobChangeLogMgr.h"

#include <memory>
#include <mutex>

#include "diag/CoolDebug.h"

// What one worker makes, shared with the manager until both are done.
struct CJobChangeLogMgr::CMaking {
    std::mutex m;
    std::vector<std::string> printers;
    std::function<void()> fnMade;
    // Made and not entered yet.
    std::vector<std::unique_ptr<CJobChangeLog>> made;
    // The manager no longer wants them: the worker stops and destroys what
    // it makes.
    bool bAbandoned = false;
    bool bEnded = false;
};

CJobChangeLogMgr::CJobChangeLogMgr()
{
    m_waitMgr.SetName("CJobChangeLog");
}

CJobChangeLogMgr::~CJobChangeLogMgr()
{
    // The owner has called clear; a log left over goes with the map, after
    // the wait threads have let go of it. A worker still waiting on its
    // server ends within that server's time limits.
    AbandonMaking();
    JoinWorkers(true);
    m_waitMgr.StopWaiting();
    m_waitMgr.RemoveAllWaitableHandles();
}

HRESULT CJobChangeLogMgr::AddChangeLog(const std::string& sPrinterName)
{
    DebugLog("CJobChangeLogMgr::AddChangeLog(%s)", sPrinterName.c_str());
    // A second log of the same printer would be lost to the map.
    if (m_mapLogs.find(sPrinterName) != m_mapLogs.end())
        return S_FALSE;

    std::unique_ptr<CJobChangeLog> pLog(new CJobChangeLog(sPrinterName));
    if (m_pQueue != nullptr)
        pLog->AddChangeQueue(m_pQueue);
    // The snapshot reaches the queue only when it was registered above.
    pLog->AddJobsForPrinter(pLog->m_printer);
    CJobChangeLog* pRaw = pLog.get();
    m_mapLogs[sPrinterName] = std::move(pLog);
    // A log without a notification is refused here and shows its snapshot.
    m_waitMgr.AddWaitableHandle(static_cast<CWaitableHandle*>(pRaw),
                                reinterpret_cast<DWORD_PTR>(this));
    return S_OK;
}

void CJobChangeLogMgr::StartChangeLogs(const std::vector<std::string>& printers)
{
    // One worker per server, its printers in the order given.
    std::map<std::string, std::vector<std::string>> byServer;
    std::vector<std::string> order;
    for (const std::string& sName : printers) {
        if (m_mapLogs.find(sName) != m_mapLogs.end())
            continue;
        DebugLog("CJobChangeLogMgr::AddChangeLog(%s)", sName.c_str());
        const size_t slash = sName.rfind('\\');
        const std::string sServer =
            slash == std::string::npos ? std::string() : sName.substr(0, slash);
        auto& list = byServer[sServer];
        if (list.empty())
            order.push_back(sServer);
        list.push_back(sName);
    }
    JoinWorkers(false);
    for (const std::string& sServer : order) {
        auto pMaking = std::make_shared<CMaking>();
        pMaking->printers = std::move(byServer[sServer]);
        pMaking->fnMade = m_fnLogsMade;
        m_making.push_back(pMaking);
        try {
            m_workers.emplace_back(pMaking, std::thread(&CJobChangeLogMgr::MakeLogs, pMaking));
        } catch (...) {
            // No thread to be had: made here, rather than not at all.
            DebugLog("CJobChangeLogMgr::StartChangeLogs - no worker, made in place");
            MakeLogs(pMaking);
        }
    }
}

void CJobChangeLogMgr::MakeLogs(std::shared_ptr<CMaking> pMaking)
{
    for (const std::string& sName : pMaking->printers) {
        {
            std::lock_guard<std::mutex> lock(pMaking->m);
            if (pMaking->bAbandoned)
                break;
        }
        std::unique_ptr<CJobChangeLog> pLog;
        try {
            pLog.reset(new CJobChangeLog(sName));
            // No queue yet: the jobs are announced when the log is entered.
            pLog->AddJobsForPrinter(pLog->m_printer);
        } catch (...) {
            DebugLog("CJobChangeLogMgr::AddChangeLog(%s) - ERROR: Exception!", sName.c_str());
            pLog.reset();
        }
        if (!pLog)
            continue;
        std::lock_guard<std::mutex> lock(pMaking->m);
        if (pMaking->bAbandoned)
            break; // destroyed here, with no queue to tell
        pMaking->made.push_back(std::move(pLog));
        // Under the lock: once abandoned, nobody is called any more.
        if (pMaking->fnMade)
            pMaking->fnMade();
    }
    std::lock_guard<std::mutex> lock(pMaking->m);
    pMaking->bEnded = true;
}

HRESULT CJobChangeLogMgr::Enter(std::unique_ptr<CJobChangeLog> pLog)
{
    const std::string sName = pLog->m_printer.GetPrinterName();
    if (m_mapLogs.find(sName) != m_mapLogs.end())
        return S_FALSE;
    CJobChangeLog* pRaw = pLog.get();
    m_mapLogs[sName] = std::move(pLog);
    if (m_pQueue != nullptr) {
        pRaw->AddChangeQueue(m_pQueue);
        // The snapshot as AddChangeLog gives it; one call of the queue's
        // callback for all of it.
        CObjectChange<CJob> last;
        {
            CCritSecLock lock(pRaw->m_cs);
            for (CJob* pJob : pRaw->m_setItems) {
                last = CObjectChange<CJob>(pJob, CHANGE_ADDED, 3, 0);
                m_pQueue->Push(last);
            }
        }
        if (last.m_pItem != nullptr && m_pQueue->m_pfnNotify != nullptr)
            m_pQueue->m_pfnNotify(last, m_pQueue->m_dwNotifyContext);
    }
    m_waitMgr.AddWaitableHandle(static_cast<CWaitableHandle*>(pRaw),
                                reinterpret_cast<DWORD_PTR>(this));
    return S_OK;
}

size_t CJobChangeLogMgr::AdoptMadeLogs()
{
    size_t n = 0;
    for (auto& pMaking : m_making) {
        std::vector<std::unique_ptr<CJobChangeLog>> made;
        {
            std::lock_guard<std::mutex> lock(pMaking->m);
            made.swap(pMaking->made);
        }
        for (auto& pLog : made)
            if (Enter(std::move(pLog)) == S_OK)
                ++n;
    }
    JoinWorkers(false);
    return n;
}

bool CJobChangeLogMgr::IsMakingLogs()
{
    for (auto& pMaking : m_making) {
        std::lock_guard<std::mutex> lock(pMaking->m);
        if (!pMaking->bEnded || !pMaking->made.empty())
            return true;
    }
    return false;
}

size_t CJobChangeLogMgr::WorkersRunning()
{
    size_t n = 0;
    for (auto& worker : m_workers) {
        std::lock_guard<std::mutex> lock(worker.first->m);
        n += worker.first->bEnded ? 0 : 1;
    }
    return n;
}

void CJobChangeLogMgr::AbandonMaking()
{
    std::vector<std::unique_ptr<CJobChangeLog>> made;
    for (auto& pMaking : m_making) {
        std::lock_guard<std::mutex> lock(pMaking->m);
        pMaking->bAbandoned = true;
        for (auto& pLog : pMaking->made)
            made.push_back(std::move(pLog));
        pMaking->made.clear();
    }
    m_making.clear();
    // Never entered, so no queue hears of their jobs.
    made.clear();
}

void CJobChangeLogMgr::JoinWorkers(bool bAll)
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        bool bEnded = bAll;
        if (!bEnded) {
            std::lock_guard<std::mutex> lock(it->first->m);
            bEnded = it->first->bEnded;
        }
        if (bEnded) {
            if (it->second.joinable())
                it->second.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

HRESULT CJobChangeLogMgr::clear()
{
    DebugLog("CJobChangeLogMgr::clear()");
    // A copy: a listener may remove itself.
    const auto listeners = m_clearListeners;
    for (const auto& entry : listeners)
        entry.second();
    AbandonMaking();
    JoinWorkers(false);
    // Once this returns no handler runs.
    m_waitMgr.RemoveAllWaitableHandles();
    m_waitMgr.StopWaiting();
    m_mapLogs.clear();
    m_waitMgr.StartWaiting();
    return 1;
}

CJobChangeLog* CJobChangeLogMgr::FindChangeLog(const std::string& sPrinterName)
{
    const auto it = m_mapLogs.find(sPrinterName);
    return it != m_mapLogs.end() ? it->second.get() : nullptr;
}

size_t CJobChangeLogMgr::GetLogCount() const
{
    return m_mapLogs.size();
}

void CJobChangeLogMgr::ForEachLog(const std::function<void(const std::string&, CJobChangeLog&)>& fn)
{
    for (auto& entry : m_mapLogs)
        fn(entry.first, *entry.second);
}

int CJobChangeLogMgr::AddClearListener(std::function<void()> fnListener)
{
    const int n = m_nNextListener++;
    m_clearListeners.emplace_back(n, std::move(fnListener));
    return n;
}

void CJobChangeLogMgr::RemoveClearListener(int nListener)
{
    for (auto it = m_clearListeners.begin(); it != m_clearListeners.end(); ++it) {
        if (it->first == nListener) {
            m_clearListeners.erase(it);
            return;
        }
    }
}
