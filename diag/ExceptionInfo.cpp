// SPDX-License-Identifier: Apache-2.0
// The exception record and the small formatter used to build its messages.
#include "diag/ExceptionInfo.h"

#include <cstdarg>
#include <cstdio>

#include "diag/CoolDebug.h"
#include "platform/win32/Kernel.h"

CExceptionInfo::CExceptionInfo(UINT nLine, const char* sourceName, DWORD dwError,
                               const char* message)
    : CExceptionInfo(kMessage, nLine, sourceName, dwError, message)
{
}

CExceptionInfo::CExceptionInfo(BYTE nKind, UINT nLine, const char* sourceName, DWORD dwError,
                               const char* message)
    : m_nLine(nLine), m_dwError(dwError), m_nKind(nKind)
{
    // A null message is logged as empty text, since a null pointer must not reach %s.
    const char* text = message != nullptr ? message : "";
    if (sourceName != nullptr)
        DebugLog("CEI(0x%08x): %s(%u): %s", dwError, sourceName, nLine, text);
    else
        DebugLog("CEI(0x%08x): unknown module, line(%u): %s", dwError, nLine, text);

    // Zero stands for no system error. Otherwise the system's own text follows on a second log
    // line, which is left out when the lookup fails or gives an empty text.
    if (dwError != 0) {
        char szSystemText[260] = {};
        if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, dwError,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), szSystemText,
                           sizeof szSystemText, nullptr) != 0 &&
            szSystemText[0] != '\0')
            DebugLog("^^^ %s", szSystemText);
    }
}

const char* FormatText(const char* format, ...)
{
    // One buffer per thread: job objects are built on wait threads, and two
    // failing at once must not write over each other's message.
    static thread_local char s_szText[260];
    s_szText[0] = '\0';
    if (format == nullptr)
        return s_szText;
    va_list args;
    va_start(args, format);
    std::vsnprintf(s_szText, sizeof s_szText, format, args);
    va_end(args);
    return s_szText;
}
