// SPDX-License-Identifier: Apache-2.0
// The writer behind the debug-log library's entry points. Kept apart from
// the entry points because two of their names are also C library functions
// of another signature, so that file must not see <cstdio>.
#pragma once

#include <cstdarg>

namespace cooldbg {

// Writes one line: time stamp, thread id, the formatted text. Returns the
// length of the text, or 0 when no log file is named.
int WriteLine(const char* prefix, const char* format, va_list args);
// The same, followed by the error number and the system's text for it.
int WriteSysErrorLine(unsigned long dwError, const char* format, va_list args);
// A file to use instead of the one the environment names; null or empty
// goes back to the environment.
void SetFileName(const char* name);

} // namespace cooldbg
