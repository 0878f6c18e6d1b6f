// SPDX-License-Identifier: Apache-2.0
// One log file for the whole process, written under one lock so that lines
// from different threads never interleave.
#include "diag/cooldbg/LogWriter.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/win32/Kernel.h"

namespace cooldbg {
namespace {

constexpr const char* kEnvName = "PRESSLET_DEBUG_LOG";

std::mutex g_lock;
std::string g_sOverride; // from SetLogFilename
std::string g_sOpenName; // the file g_pFile was opened by
FILE* g_pFile = nullptr;

// The name is looked up on every line, so a changed variable takes effect
// at once (tests point it at a new file per case). Called under g_lock.
FILE* CurrentFile()
{
    const char* name = g_sOverride.empty() ? std::getenv(kEnvName) : g_sOverride.c_str();
    if (name == nullptr || *name == '\0') {
        if (g_pFile != nullptr) {
            std::fclose(g_pFile);
            g_pFile = nullptr;
            g_sOpenName.clear();
        }
        return nullptr;
    }
    if (g_pFile != nullptr && g_sOpenName == name)
        return g_pFile;
    if (g_pFile != nullptr)
        std::fclose(g_pFile);
    g_pFile = std::fopen(name, "ae");
    g_sOpenName = g_pFile != nullptr ? name : "";
    return g_pFile;
}

std::string Format(const char* format, va_list args)
{
    if (format == nullptr)
        return {};
    va_list copy;
    va_copy(copy, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

std::string Stamp()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char buf[64];
    const size_t len = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    char tail[48];
    std::snprintf(tail, sizeof tail, ".%03ld [%ld] ", now.tv_nsec / 1000000L,
                  static_cast<long>(::syscall(SYS_gettid)));
    return std::string(buf, len) + tail;
}

int Write(const std::string& text)
{
    std::lock_guard<std::mutex> guard(g_lock);
    FILE* file = CurrentFile();
    if (file == nullptr)
        return 0;
    std::string line = Stamp();
    line += text;
    // Lines that already end in a line break are written as they stand.
    if (line.empty() || line.back() != '\n')
        line += '\n';
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
    return text.empty() ? 1 : static_cast<int>(text.size());
}

} // namespace

int WriteLine(const char* prefix, const char* format, va_list args)
{
    std::string text = prefix != nullptr ? prefix : "";
    text += Format(format, args);
    return Write(text);
}

int WriteSysErrorLine(unsigned long dwError, const char* format, va_list args)
{
    std::string text = Format(format, args);
    char szSystemText[260] = {};
    const DWORD dwId = static_cast<DWORD>(dwError);
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, dwId,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), szSystemText, sizeof szSystemText,
                       nullptr) == 0)
        szSystemText[0] = '\0';
    std::string systemText = szSystemText;
    while (!systemText.empty() &&
           (systemText.back() == '\n' || systemText.back() == '\r' || systemText.back() == ' '))
        systemText.pop_back();
    char number[48];
    std::snprintf(number, sizeof number, " - error %lu", dwError);
    text += number;
    if (!systemText.empty())
        text += ": " + systemText;
    return Write(text);
}

void SetFileName(const char* name)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_sOverride = name != nullptr ? name : "";
}

} // namespace cooldbg
