// SPDX-License-Identifier: Apache-2.0
// The exception record the spooler object model throws when it gives up.
// Building one writes its description to the debug log.
#pragma once

#include "platform/win32/Win32Types.h"

class CExceptionInfo
{
public:
    enum : BYTE { kMessage = 2, kSysError = 4 };

    // Message-kind record.
    CExceptionInfo(UINT nLine, const char* sourceName, DWORD dwError, const char* message);
    // Record of the given kind (kSysError for a system error).
    CExceptionInfo(BYTE nKind, UINT nLine, const char* sourceName, DWORD dwError,
                   const char* message);
    virtual ~CExceptionInfo() = default;

    UINT m_nLine;
    DWORD m_dwError;
    BYTE m_nKind;
};

// Formats into a buffer of 260 characters (truncating), one per thread; the
// text stays until the same thread formats again.
const char* FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
