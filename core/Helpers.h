// SPDX-License-Identifier: Apache-2.0
// Small helpers shared by every subsystem.
#pragma once

#include <string>

#include "platform/win32/TextMark.h"
#include "platform/win32/Win32Types.h"

// Whether the platform is of the NT family; computed once per process.
bool IsWindowsNT();

// The text after the last backslash of source (all of it when there is none).
// An empty source leaves dest unchanged. E_INVALIDARG for a null argument.
HRESULT GetLastPathComponent(const char* source, char* dest, size_t cchDest);
// The text before the last backslash, into output, or in place when output
// is null. A name without a backslash is left unchanged (output empty).
HRESULT StripLastPathComponent(char* path, char* output, size_t cchOutput);
// The same two on strings: the last component, and the text before the last
// backslash (empty when there is none).
std::string GetLastPathComponent(const std::string& source);
std::string StripLastPathComponent(const std::string& path);
// Frees *owned and replaces it with a copy of source (0), or null when there
// is no source (1). Owned strings are allocated with new[]; passing a null
// source is how they are freed.
int ReplaceString(char** owned, const char* source);

// The owned string members of a record, named once: copied from another
// record, or freed, all together.
template <class Info, size_t N>
void CopyOwnedStrings(Info& to, const Info& from, char* Info::*const (&members)[N])
{
    for (char* Info::*member : members)
        ReplaceString(&(to.*member), from.*member);
}
template <class Info, size_t N> void FreeOwnedStrings(Info& owner, char* Info::*const (&members)[N])
{
    for (char* Info::*member : members)
        ReplaceString(&(owner.*member), nullptr);
}

// A status line's words in the user's language: the window passes one, the
// terminal modes none (the English words, which scripts read). The tables
// mark their words with PRESSLET_TEXT_NOOP("StatusText", ...).
using StatusTextFn = std::string (*)(const char* source);

// One bit of a status word and the text a status line shows for it.
struct StatusBitText {
    DWORD dwBit;
    const char* text;
};
// Adds text to a ", "-separated status line.
inline void AppendStatusText(std::string& line, const char* text, StatusTextFn fn = nullptr)
{
    if (!line.empty())
        line += ", ";
    line += fn != nullptr ? fn(text) : std::string(text);
}
// Adds the text of every bit of dwStatus the table names, in table order.
template <size_t N>
void AppendStatusTexts(std::string& line, DWORD dwStatus, const StatusBitText (&table)[N],
                       StatusTextFn fn = nullptr)
{
    for (const StatusBitText& item : table)
        if (dwStatus & item.dwBit)
            AppendStatusText(line, item.text, fn);
}
