// SPDX-License-Identifier: Apache-2.0
// The seven entry points of the debug-log library, with C names so that the
// program finds them by name after loading the library.
#include <cstdarg>

#include "diag/cooldbg/LogWriter.h"

#define COOLDBG_EXPORT extern "C" __attribute__((visibility("default")))

// Both arguments are accepted for the caller's sake; this library needs no
// set-up beyond the file name it reads when it writes.
COOLDBG_EXPORT int InitDbgUtils(int /*nReserved*/, int /*nFlags*/)
{
    return 1;
}

COOLDBG_EXPORT int vdprintf(const char* format, va_list args)
{
    return cooldbg::WriteLine(nullptr, format, args);
}

COOLDBG_EXPORT int vdprintfSysError(unsigned int dwError, const char* format, va_list args)
{
    return cooldbg::WriteSysErrorLine(dwError, format, args);
}

COOLDBG_EXPORT int dprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = cooldbg::WriteLine(nullptr, format, args);
    va_end(args);
    return result;
}

COOLDBG_EXPORT int ldprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = cooldbg::WriteLine(nullptr, format, args);
    va_end(args);
    return result;
}

// Messages for testers are marked so they stand out in the trace.
COOLDBG_EXPORT int SendQAMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = cooldbg::WriteLine("QA: ", format, args);
    va_end(args);
    return result;
}

COOLDBG_EXPORT int SetLogFilename(const char* name)
{
    cooldbg::SetFileName(name);
    return 1;
}
