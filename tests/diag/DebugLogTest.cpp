// SPDX-License-Identifier: Apache-2.0
// The debug log with the log library present beside the test binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "diag/CoolDebug.h"
#include "platform/win32/Kernel.h"
#include "tests/diag/LogFile.h"

namespace {

// Drives the debug log through a real file. ScopedLogFile names the file in PRESSLET_DEBUG_LOG,
// DebugLog and DebugLogSysError write to it with the help of the log library that CCoolDebug
// loads, and the tests read it back. SystemText asks the system for an error's text and trims the
// end, so that no wording is fixed in the expectations. The last tests look at the lines that
// CCoolDebug writes when it is unloaded or the program exits.
std::string SystemText(DWORD dwError)
{
    char buf[260] = {};
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, dwError,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, sizeof buf, nullptr) == 0)
        return {};
    std::string text = buf;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

TEST(CoolDebugTest, LibraryIsLoadedBeforeMainWithAllEntryPoints)
{
    const CCoolDebug& dbg = TheCoolDebug();
    ASSERT_NE(dbg.m_hModule, nullptr) << "libcooldbg.so not found beside the test binary";
    EXPECT_NE(dbg.m_pfnInitDbgUtils, nullptr);
    EXPECT_NE(dbg.m_pfndprintf, nullptr);
    EXPECT_NE(dbg.m_pfnSendQAMessage, nullptr);
    EXPECT_NE(dbg.m_pfnvdprintf, nullptr);
    EXPECT_NE(dbg.m_pfnvdprintfSysError, nullptr);
    EXPECT_NE(dbg.m_pfnldprintf, nullptr);
    EXPECT_NE(dbg.m_pfnSetLogFilename, nullptr);
}

TEST(CoolDebugTest, LineCarriesTimeStampThreadIdAndText)
{
    ScopedLogFile log;
    EXPECT_GT(DebugLog("CJobChangeLogMgr::AddChangeLog(%s)", "Laser 4"), 0);

    // The current thread id is set between two raw strings. regex_match has to cover the whole
    // file, so a second line or a missing line break fails too.
    const std::regex pattern(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[)" +
                             std::to_string(GetCurrentThreadId()) +
                             R"(\] CJobChangeLogMgr::AddChangeLog\(Laser 4\)\n)");
    EXPECT_TRUE(std::regex_match(log.Contents(), pattern)) << log.Contents();
}

TEST(CoolDebugTest, LineEndingInLineBreakIsWrittenAsItStands)
{
    ScopedLogFile log;
    // 0x100 printed with %08X gives 00000100.
    DebugLog("CJobChangeLog::OnWaitableHandleSignaled - Entering (dwChange=%08X)\r\n", 0x100u);
    DebugLog("next");
    const std::string text = log.Contents();
    EXPECT_NE(text.find("(dwChange=00000100)\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\r\n\n"), std::string::npos)
        << "no extra line break after a line that has one: " << text;
    EXPECT_EQ(log.Messages().size(), 2u);
}

TEST(CoolDebugTest, SystemErrorLineAddsNumberAndSystemText)
{
    const std::string text5 = SystemText(ERROR_ACCESS_DENIED);
    ASSERT_FALSE(text5.empty());
    ScopedLogFile log;
    EXPECT_GT(DebugLogSysError(ERROR_ACCESS_DENIED,
                               "CPrinter::GetPrinter - Failed first call to GetPrinter"),
              0);
    const auto lines = log.Messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "CPrinter::GetPrinter - Failed first call to GetPrinter - error 5: " + text5);
}

TEST(CoolDebugTest, NothingIsWrittenWhenTheVariableIsUnset)
{
    ScopedLogFile log;
    ::unsetenv("PRESSLET_DEBUG_LOG");
    // The file still exists but nothing names it any more, so both calls return 0 and it stays
    // empty.
    EXPECT_EQ(DebugLog("CJobChangeLogMgr::clear()"), 0);
    EXPECT_EQ(DebugLogSysError(5, "failed"), 0);
    EXPECT_EQ(log.Contents(), "");
}

TEST(CoolDebugTest, NullFormatLogsNothing)
{
    ScopedLogFile log;
    EXPECT_EQ(DebugLog(nullptr), 0);
    EXPECT_EQ(log.Contents(), "");
}

TEST(CoolDebugTest, FileFollowsTheVariable)
{
    ScopedLogFile first;
    DebugLog("one");
    {
        // Its destructor unsets the variable instead of going back to the path of first, so the
        // path has to be set by hand once this scope ends.
        ScopedLogFile second;
        DebugLog("two");
        EXPECT_EQ(second.Messages(), std::vector<std::string>{"two"});
    }
    ::setenv("PRESSLET_DEBUG_LOG", first.Path().c_str(), 1);
    DebugLog("three");
    EXPECT_EQ(first.Messages(), (std::vector<std::string>{"one", "three"}));
}

TEST(CoolDebugTest, LinesFromManyThreadsStayWhole)
{
    ScopedLogFile log;
    constexpr int kThreads = 4;
    constexpr int kLines = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                DebugLog("worker %d line %d %s", t, i, "................................");
        });
    for (auto& th : threads)
        th.join();

    // Read only after all threads have been joined: 4 * 250 makes 1000 lines.
    const auto lines = log.Messages();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    const std::regex pattern(R"(worker (\d) line (\d+) \.{32})");
    // Holds the line number expected next from each thread. Lines of different threads may mix,
    // but those of one thread have to count 0, 1, 2 up to 249.
    std::vector<int> next(kThreads, 0);
    for (const auto& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, pattern)) << line;
        const int t = std::stoi(m[1]);
        EXPECT_EQ(std::stoi(m[2]), next[t]++) << "lines of one thread keep their order";
    }
}

TEST(CoolDebugTest, UnloadWritesThreeShutDownLinesThenLogsNothing)
{
    ScopedLogFile log;
    // A second instance beside the process-wide one, so it can be unloaded without ending the
    // logging for the other tests.
    CCoolDebug dbg;
    dbg.Load();
    ASSERT_NE(dbg.m_hModule, nullptr);
    dbg.Unload();
    EXPECT_EQ(dbg.m_hModule, nullptr);
    EXPECT_EQ(dbg.m_pfnvdprintf, nullptr);
    EXPECT_EQ(dbg.m_pfnvdprintfSysError, nullptr);
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{
                  "CCoolDebug::~CCoolDebug(): COOLDBG.DLL not unloaded.",
                  "CCoolDebug::~CCoolDebug(): FreeLibrary potentially being called in context "
                  "of DllMain PROCESS_DETACH.",
                  "CCoolDebug::~CCoolDebug(): Other libraries may be prematurely unloaded on "
                  "Windows 95 platform."}));
    dbg.Unload(); // a second time: nothing more
    EXPECT_EQ(log.Messages().size(), 3u);
    // The process-wide instance holds its own reference to the library.
    EXPECT_GT(DebugLog("still here"), 0);
}

TEST(CoolDebugDeathTest, ExitWritesTheShutDownLinesLast)
{
    // The exiting statement runs in a child process. std::exit destroys static objects there but
    // not locals like this one, so the variable stays set and the file in place while the last
    // lines are written.
    ScopedLogFile log;
    EXPECT_EXIT(
        {
            DebugLog("last line of the program");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const auto lines = log.Messages();
    // The program's own line plus the three that are written at shut down.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "last line of the program");
    EXPECT_EQ(lines[1], "CCoolDebug::~CCoolDebug(): COOLDBG.DLL not unloaded.");
    EXPECT_EQ(lines[3], "CCoolDebug::~CCoolDebug(): Other libraries may be prematurely unloaded "
                        "on Windows 95 platform.");
}
