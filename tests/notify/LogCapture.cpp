// SPDX-License-Identifier: Apache-2.0
#include "tests/notify/LogCapture.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "diag/CoolDebug.h"

namespace presslet::test {
namespace {

// Replaces the two print hooks of TheCoolDebug() with functions that format each line into one
// process-wide list, which the tests then search. The mutex guards the list, since other threads
// may log while a test reads, and readers work on a copy, so counting holds no lock. The hooks
// stay installed; a test starts afresh by clearing the list.
struct Store {
    std::mutex m;
    std::vector<std::string> lines;
};

// Never destroyed: the log may still be written during exit.
Store& TheStore()
{
    static Store* pStore = new Store;
    return *pStore;
}

std::string Format(const char* format, va_list args)
{
    // A longer line is cut at 2047 characters by vsnprintf, so a search for text beyond that finds
    // nothing.
    char buffer[2048];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

int CaptureLine(const char* format, va_list args)
{
    std::string line = Format(format, args);
    std::lock_guard<std::mutex> lock(TheStore().m);
    TheStore().lines.push_back(std::move(line));
    return 0;
}

int CaptureSysErrorLine(DWORD dwError, const char* format, va_list args)
{
    // The error number becomes part of the line: with error 5 it ends in " [error 5]", which an
    // exact match must include.
    std::string line = Format(format, args) + " [error " + std::to_string(dwError) + "]";
    std::lock_guard<std::mutex> lock(TheStore().m);
    TheStore().lines.push_back(std::move(line));
    return 0;
}

} // namespace

void InstallLogCapture()
{
    TheStore();
    CCoolDebug& debug = TheCoolDebug();
    if (debug.m_pfnvdprintf != &CaptureLine)
        debug.m_pfnvdprintf = &CaptureLine;
    if (debug.m_pfnvdprintfSysError != &CaptureSysErrorLine)
        debug.m_pfnvdprintfSysError = &CaptureSysErrorLine;
}

std::vector<std::string> CapturedLines()
{
    std::lock_guard<std::mutex> lock(TheStore().m);
    return TheStore().lines;
}

void ClearCapturedLines()
{
    std::lock_guard<std::mutex> lock(TheStore().m);
    TheStore().lines.clear();
}

int CountLinesContaining(const std::string& text)
{
    int n = 0;
    for (const auto& line : CapturedLines())
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

int CountLinesEqual(const std::string& text)
{
    int n = 0;
    for (const auto& line : CapturedLines())
        n += line == text ? 1 : 0;
    return n;
}

} // namespace presslet::test
