// SPDX-License-Identifier: Apache-2.0
// What a printer's notification handler reports to: the printer change log
// registers itself as this interface, so the object model needs nothing from
// the change engine above it.
#pragma once

#include "platform/win32/Win32Types.h"

class CPrinter;

class IPrinterChangeSink
{
public:
    virtual ~IPrinterChangeSink() = default;
    // One CHANGE_MODIFIED record per call; S_FALSE when the printer is not
    // watched by the sink.
    virtual HRESULT SetItemModified(CPrinter* pPrinter, DWORD dwIgnored, DWORD dwParam1,
                                    DWORD dwParam2) = 0;
};
