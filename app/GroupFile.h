// SPDX-License-Identifier: Apache-2.0
// The group file: one section per printer folder, "[name]" or "[-name]"
// (collapsed), followed by one printer name per line (see PrinterLine). Written with CR LF;
// read with the archive's line rule, so LF alone works too.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/framework/Archive.h"

// Folder name to its printer names; both ordered byte by byte.
using GroupMap = std::map<std::string, std::set<std::string>>;

class CGroupFile
{
public:
    // What the reader finds, in file order.
    class ISink
    {
    public:
        virtual ~ISink() = default;
        // A section header: the folder name without its brackets and leading
        // minus signs; bCollapsed when there was at least one minus sign.
        virtual void OnSection(const std::string& sName, bool bCollapsed) = 0;
        // A printer line of the current section, whole (an empty line is an
        // empty name).
        virtual void OnPrinter(const std::string& sFolder, const std::string& sPrinter) = 0;
    };

    virtual ~CGroupFile() = default;

    // First character "[" and last character "]".
    static bool IsSectionHeader(const std::string& line);

    // Whether the bytes can be a group file: no NUL byte, and either nothing
    // at all (an empty workspace) or a section header as the first line.
    // Anything else (binary data, a text of another kind) is refused whole so
    // that opening it leaves the workspace as it was.
    static bool IsGroupFileData(const std::string& data);

    // Reads sections until the end of the archive. The first line is taken as
    // a header whatever it holds (callers refuse such files first).
    static void Read(CArchive& ar, ISink& sink);

    // A printer name as its line, and back. A name that would read as a
    // section header ("[lab]") gets one backslash in front, as does one that
    // already has the form of such an escape ("\\[lab]"); every other name
    // is its line as it stands.
    static std::string PrinterLine(const std::string& sPrinter);
    static std::string PrinterName(const std::string& line);

    // Writes every folder in map order, "[-%s]" when isCollapsed says so
    // (no function: never), each followed by its printers in set order.
    // sectionName gives the name a folder's header carries (no function:
    // the folder's own).
    static void Write(CArchive& ar, const GroupMap& groups,
                      const std::function<bool(const std::string&)>& isCollapsed,
                      const std::function<std::string(const std::string&)>& sectionName = {});
};
