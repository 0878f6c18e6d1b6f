// Every printer of the workspace by name, with its error trap, and the
// producer of the printers' change records.
#pragma once

#include <map>
#include <string>

#include "core/Printer.h"
#include "core/PrinterChangeSink.h"
#include "notify/MultiHandleWaitThreadMgr.h"
#include "notify/ObjectChangeLog.h"
#include "notify/PrinterErrorTrap.h"

class CPrinterChangeLog : public CObjectChangeLog<CPrinter>, public IPrinterChangeSink
{
public:
    CPrinterChangeLog();
    ~CPrinterChangeLog() override;

    // What the printers' and traps' handlers report to.
    HRESULT SetItemModified(CPrinter* pPrinter, DWORD dwIgnored, DWORD dwParam1,
                            DWORD dwParam2) override;

    // The printer of exactly that name, or null.
    CPrinter* FindPrinter(const std::string& sName);
    // Enters a new printer (not open) under its name, with its error trap
    // when trapping is on, or raises the count of the printer already
    // entered. Returns the printer.
    CPrinter* EnterPrinter(const std::string& sName);
    // Starts watching an open printer and its error trap. S_FALSE when the
    // printer cannot be watched.
    HRESULT WatchPrinter(CPrinter* pPrinter);
    // Drops one reference; the last one stops the watching and destroys the
    // printer and its trap. 1 when no printer has that name, else 0.
    HRESULT RemovePrinter(const std::string& sName);
    // Stops every wait thread and destroys every printer and trap.
    HRESULT Shutdown();

    // The context value printers and traps are registered with.
    DWORD_PTR GetSinkContext()
    {
        return reinterpret_cast<DWORD_PTR>(static_cast<IPrinterChangeSink*>(this));
    }

    // Both maps are read and changed only under m_cs.
    std::map<std::string, CPrinter*> m_mapPrinters;
    CMultiHandleWaitThreadMgr m_waitMgr;
    BOOL m_bErrorTrapping = 1;
    std::map<std::string, CPrinterErrorTrap*> m_mapErrorTraps;
};
