#include "notify/PrinterChangeLog.h"

#include <memory>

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
    CPrinter* pRaw = pPrinter.get();
    m_mapPrinters[sName] = pPrinter.release();
    if (pTrap)
        m_mapErrorTraps[sName] = pTrap.release();
    return pRaw;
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

    CPrinterErrorTrap* pTrap = nullptr;
    {
        CCritSecLock lock(m_cs);
        const auto it = m_mapErrorTraps.find(pPrinter->m_sName);
        if (it != m_mapErrorTraps.end())
            pTrap = it->second;
    }
    if (pTrap != nullptr) {
        pTrap->CreateWaitableHandle();
        m_waitMgr.AddWaitableHandle(pTrap, GetSinkContext());
    }
    return S_OK;
}

HRESULT CPrinterChangeLog::RemovePrinter(const std::string& sName)
{
    CPrinter* pPrinter = nullptr;
    CPrinterErrorTrap* pTrap = nullptr;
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
            pTrap = itTrap->second;
            m_mapErrorTraps.erase(itTrap);
        }
    }
    // Once its handles are removed no handler of the printer or trap runs.
    if (pTrap != nullptr) {
        m_waitMgr.RemoveWaitableHandle(pTrap);
        delete pTrap;
    }
    m_waitMgr.RemoveWaitableHandle(pPrinter);
    // Every queue learns of it while the printer still exists.
    erase(pPrinter, false);
    pPrinter->Release();
    return 0;
}

HRESULT CPrinterChangeLog::Shutdown()
{
    m_waitMgr.RemoveAllWaitableHandles();

    CCritSecLock lock(m_cs);
    for (auto& entry : m_mapErrorTraps)
        delete entry.second;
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
