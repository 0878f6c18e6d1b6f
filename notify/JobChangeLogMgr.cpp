#include "notify/JobChangeLogMgr.h"

#include <memory>

#include "diag/CoolDebug.h"

CJobChangeLogMgr::CJobChangeLogMgr()
{
    m_waitMgr.SetName("CJobChangeLog");
}

CJobChangeLogMgr::~CJobChangeLogMgr()
{
    // The owner has called clear; the logs are not destroyed here.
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
    m_mapLogs[sPrinterName] = pLog.release();
    // A log without a notification is refused here and shows its snapshot.
    m_waitMgr.AddWaitableHandle(static_cast<CWaitableHandle*>(pRaw),
                                reinterpret_cast<DWORD_PTR>(this));
    return S_OK;
}

HRESULT CJobChangeLogMgr::clear()
{
    DebugLog("CJobChangeLogMgr::clear()");
    // A copy: a listener may remove itself.
    const auto listeners = m_clearListeners;
    for (const auto& entry : listeners)
        entry.second();
    // Once this returns no handler runs.
    m_waitMgr.RemoveAllWaitableHandles();
    m_waitMgr.StopWaiting();
    for (auto& entry : m_mapLogs)
        delete entry.second;
    m_mapLogs.clear();
    m_waitMgr.StartWaiting();
    return 1;
}

CJobChangeLog* CJobChangeLogMgr::FindChangeLog(const std::string& sPrinterName)
{
    const auto it = m_mapLogs.find(sPrinterName);
    return it != m_mapLogs.end() ? it->second : nullptr;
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
