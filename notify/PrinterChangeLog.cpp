// SPDX-License-Identifier: Apache-2.0
#include "notify/PrinterChangeLog.h"

#include <memory>
#include <utility>

CPrinterChangeLog::CPrinterChangeLog()
{
    m_waitMgr.SetName("CPrinterChangeLog");
}

CPrinterChangeLog::~CPrinterChangeLog()
{
    // Normally the document has done this already; then nothing is left.
    Shutdown();
}

HRESULT CPrinterChangeLog::SetItemModified(CPrinter* pPrinter, DWORD dwIgnored, DWORD dwParam1,
                                           DWORD dwParam2)
{
    return CObjectChangeLog<CPrinter>::SetItemModified(pPrinter, dwIgnored, dwParam1, dwParam2);
}

CPrinter* CPrinterChangeLog::FindPrinter(const std::string& sName)
{
    CCritSecLock lock(m_cs);
    const auto it = m_mapPrinters.find(sName);
    return it != m_mapPrinters.end() ? it->second : nullptr;
}

CPrinterErrorTrap* CPrinterChangeLog::FindErrorTrap(const std::string& sName)
{
    CCritSecLock lock(m_cs);
    const auto it = m_mapErrorTraps.find(sName);
    return it != m_mapErrorTraps.end() ? it->second.get() : nullptr;
}

size_t CPrinterChangeLog::GetPrinterCount()
{
    CCritSecLock lock(m_cs);
    return m_mapPrinters.size();
}

size_t CPrinterChangeLog::GetErrorTrapCount()
{
    CCritSecLock lock(m_cs);
    return m_mapErrorTraps.size();
}

void CPrinterChangeLog::ForEachPrinter(const std::function<void(const std::string&, CPrinter&)>& fn)
{
    CCritSecLock lock(m_cs);
    for (const auto& entry : m_mapPrinters)
        fn(entry.first, *entry.second);
}

CPrinter* CPrinterChangeLog::EnterPrinter(const std::string& sName)
{
    CCritSecLock lock(m_cs);
    const auto it = m_mapPrinters.find(sName);
    if (it != m_mapPrinters.end()) {
        it->second->AddRef();
        return it->second;
    }
    std::unique_ptr<CPrinter> pPrinter(new CPrinter(sName, false));
    std::unique_ptr<CPrinterErrorTrap> pTrap;
    if (m_bErrorTrapping)
        pTrap.reset(new CPrinterErrorTrap(pPrinter.get()));
    // The slot first, so that failing to make it leaks nothing.
    CPrinter*& slot = m_mapPrinters[sName];
    slot = pPrinter.release();
    if (pTrap)
        m_mapErrorTraps[sName] = std::move(pTrap);
    return slot;
}

HRESULT CPrinterChangeLog::WatchPrinter(CPrinter* pPrinter)
{
    if (pPrinter == nullptr)
        return E_INVALIDARG;
    {
        // A second folder's opening of a watched printer: its notifications
        // are registered already, and new ones would leave the old handles
        // with the wait threads.
        CCritSecLock lock(m_cs);
        if (m_setItems.find(pPrinter) != m_setItems.end())
            return S_OK;
    }
    // A printer that cannot be watched keeps the line it has.
    if (pPrinter->CreateWaitableHandle() == INVALID_HANDLE_VALUE)
        return S_FALSE;
    {
        CCritSecLock lock(m_cs);
        insert(pPrinter, 0);
    }
    // The wait manager's lock comes before ours, so it is called outside.
    // A null handle is refused there and the printer stays unwatched.
    m_waitMgr.AddWaitableHandle(pPrinter, GetSinkContext());

    CPrinterErrorTrap* pTrap = FindErrorTrap(pPrinter->m_sName);
    if (pTrap != nullptr) {
        pTrap->CreateWaitableHandle();
        m_waitMgr.AddWaitableHandle(pTrap, GetSinkContext());
    }
    return S_OK;
}

bool CPrinterChangeLog::StopHandlersOfLast(const std::string& sName)
{
    CPrinter* pLast = nullptr;
    CPrinterErrorTrap* pTrap = nullptr;
    {
        CCritSecLock lock(m_cs);
        const auto it = m_mapPrinters.find(sName);
        if (it == m_mapPrinters.end() || it->second->m_nRefs > 1)
            return false;
        pLast = it->second;
        const auto itTrap = m_mapErrorTraps.find(sName);
        if (itTrap != m_mapErrorTraps.end())
            pTrap = itTrap->second.get();
    }
    // The wait manager's lock comes before ours. Both stay entered, so the
    // pointers hold: only RemovePrinter and Shutdown destroy them, on the
    // owner's thread.
    if (pTrap != nullptr)
        m_waitMgr.RemoveWaitableHandle(pTrap);
    m_waitMgr.RemoveWaitableHandle(pLast);
    return true;
}

HRESULT CPrinterChangeLog::RemovePrinter(const std::string& sName)
{
    CPrinter* pPrinter = nullptr;
    std::unique_ptr<CPrinterErrorTrap> pTrap;
    {
        CCritSecLock lock(m_cs);
        const auto it = m_mapPrinters.find(sName);
        if (it == m_mapPrinters.end())
            return 1;
        pPrinter = it->second;
        if (pPrinter->m_nRefs > 1) {
            // Another folder still lists it.
            pPrinter->Release();
            return 0;
        }
        // Out of both maps now, so that nobody finds a printer on its way out.
        m_mapPrinters.erase(it);
        const auto itTrap = m_mapErrorTraps.find(sName);
        if (itTrap != m_mapErrorTraps.end()) {
            pTrap = std::move(itTrap->second);
            m_mapErrorTraps.erase(itTrap);
        }
    }
    // Once its handles are removed no handler of the printer or trap runs.
    if (pTrap) {
        m_waitMgr.RemoveWaitableHandle(pTrap.get());
        pTrap.reset();
    }
    m_waitMgr.RemoveWaitableHandle(pPrinter);
    // Nobody waits on its notification any more; what may still read the
    // printer reads only its cache.
    HANDLE hNotify = INVALID_HANDLE_VALUE;
    {
        CCritSecLock lock(pPrinter->m_cs);
        std::swap(hNotify, pPrinter->m_hWaitableHandle);
    }
    if (hNotify != nullptr && hNotify != INVALID_HANDLE_VALUE)
        pPrinter->CloseWaitableHandle(hNotify);
    // Its last reference goes to the records that name it: a record still
    // queued for it, even one put there a moment ago, reads a live printer,
    // and the last of them to be popped ends it. With no queue it ends here.
    const std::shared_ptr<CPrinter> pLast(pPrinter, [](CPrinter* p) { p->Release(); });
    erase(pPrinter, pLast);
    return 0;
}

HRESULT CPrinterChangeLog::Shutdown()
{
    m_waitMgr.RemoveAllWaitableHandles();

    CCritSecLock lock(m_cs);
    m_mapErrorTraps.clear();

    std::map<std::string, CPrinter*> printers;
    printers.swap(m_mapPrinters);
    for (auto& entry : printers) {
        CPrinter* pPrinter = entry.second;
        // Whatever its count: the workspace is going.
        if (m_setItems.find(pPrinter) != m_setItems.end())
            erase(pPrinter, true);
        else
            delete pPrinter;
    }
    return S_OK;
}
