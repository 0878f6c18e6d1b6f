// SPDX-License-Identifier: Apache-2.0
// The printers of one computer as a sorted set of names, walked once.
#pragma once

#include <set>
#include <string>

#include "platform/win32/Win32Types.h"

class CPrinterEnum
{
public:
    CPrinterEnum();
    virtual ~CPrinterEnum() = default;

    // Fills the set anew (serverName may be null for this computer) and
    // puts the walk at the first name. True when a printer was found.
    BOOL Enumerate(const char* serverName);
    // The next name of the walk; false once past the last.
    BOOL GetNext(std::string& name);

    std::set<std::string> m_setNames;
    std::set<std::string>::const_iterator m_itNext;
};
