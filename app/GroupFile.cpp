// SPDX-License-Identifier: Apache-2.0
#include "app/GroupFile.h"

bool CGroupFile::IsSectionHeader(const std::string& line)
{
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

bool CGroupFile::IsGroupFileData(const std::string& data)
{
    if (data.find('\0') != std::string::npos)
        return false;
    if (data.empty())
        return true;
    std::string copy = data;
    CArchive ar(CArchive::load, copy);
    std::string first;
    ar.ReadString(first);
    return IsSectionHeader(first);
}

namespace {

// The folder name of a header line: without the first and the last
// character; leading minus signs mark a collapsed folder and are dropped.
std::string SectionName(const std::string& line, bool& bCollapsed)
{
    std::string name = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
    bCollapsed = false;
    if (!name.empty() && name.front() == '-') {
        size_t n = name.find_first_not_of('-');
        name.erase(0, n == std::string::npos ? name.size() : n);
        bCollapsed = true;
    }
    return name;
}

// A printer line that would read as a header, or as the escaped form of
// one: some backslashes, then "[...]". Such names are written with one
// more backslash in front and read back with one less. No printer name of
// this computer or of a server starts with one backslash and a bracket, so
// every file written before reads as it did.
bool IsEscapable(const std::string& line)
{
    const size_t n = line.find_first_not_of('\\');
    return n != std::string::npos && CGroupFile::IsSectionHeader(line.substr(n));
}

} // namespace

std::string CGroupFile::PrinterLine(const std::string& sPrinter)
{
    return IsEscapable(sPrinter) ? "\\" + sPrinter : sPrinter;
}

std::string CGroupFile::PrinterName(const std::string& line)
{
    return !line.empty() && line.front() == '\\' && IsEscapable(line) ? line.substr(1) : line;
}

void CGroupFile::Read(CArchive& ar, ISink& sink)
{
    std::string line;
    if (!ar.ReadString(line))
        return;
    for (;;) {
        bool bCollapsed = false;
        const std::string folder = SectionName(line, bCollapsed);
        sink.OnSection(folder, bCollapsed);
        bool bMore = false;
        while (ar.ReadString(line)) {
            if (IsSectionHeader(line)) {
                bMore = true;
                break;
            }
            sink.OnPrinter(folder, PrinterName(line));
        }
        if (!bMore)
            return;
    }
}

void CGroupFile::Write(CArchive& ar, const GroupMap& groups,
                       const std::function<bool(const std::string&)>& isCollapsed,
                       const std::function<std::string(const std::string&)>& sectionName)
{
    for (const auto& [folder, printers] : groups) {
        const bool bCollapsed = isCollapsed && isCollapsed(folder);
        ar.WriteString(bCollapsed ? "[-" : "[");
        ar.WriteString(sectionName ? sectionName(folder) : folder);
        ar.WriteString("]\r\n");
        for (const std::string& printer : printers) {
            ar.WriteString(PrinterLine(printer));
            ar.WriteString("\r\n");
        }
    }
}
