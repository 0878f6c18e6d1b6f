// SPDX-License-Identifier: Apache-2.0
// Every printer of the workspace by name, with its error trap, and the
// producer of the printers' change records.
#pragma once

#include <functional>
#include <map>
#include <memory>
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
    // The error trap of the printer of that name, or null.
    CPrinterErrorTrap* FindErrorTrap(const std::string& sName);
    // Every printer entered, watched or not.
    size_t GetPrinterCount();
    size_t GetErrorTrapCount();
    // Calls fn with every entered printer, in name order, under m_cs. fn
    // must not enter or remove printers.
    void ForEachPrinter(const std::function<void(const std::string&, CPrinter&)>& fn);
    // Enters a new printer (not open) under its name, with its error trap
    // when trapping is on, or raises the count of the printer already
    // entered. Returns the printer.
    CPrinter* EnterPrinter(const std::string& sName);
    // Starts watching an open printer and its error trap. S_FALSE when the
    // printer cannot be watched.
    HRESULT WatchPrinter(CPrinter* pPrinter);
    // When the printer of that name is down to its last reference, takes it
    // and its trap from the wait threads, so that no handler of theirs runs
    // any more, and returns true; the printer stays entered until
    // RemovePrinter. False, and nothing done, otherwise.
    bool StopHandlersOfLast(const std::string& sName);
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

    CMultiHandleWaitThreadMgr m_waitMgr;
    BOOL m_bErrorTrapping = 1;

private:
    // Both maps are read and changed only under m_cs. A printer is shared
    // by reference count (one per folder that lists it) and by the records
    // that carry it once erased, so the map holds a counted pointer; a trap
    // has one owner, the map.
    std::map<std::string, CPrinter*> m_mapPrinters;
    std::map<std::string, std::unique_ptr<CPrinterErrorTrap>> m_mapErrorTraps;
};
