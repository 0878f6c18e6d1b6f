// SPDX-License-Identifier: Apache-2.0
// The exception record's log lines and the message formatter.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "diag/CoolDebug.h"
#include "diag/ExceptionInfo.h"
#include "platform/win32/Kernel.h"
#include "tests/diag/LogFile.h"

namespace {

// Building a CExceptionInfo is enough to write its log lines, so the tests set up a ScopedLogFile,
// construct a record and compare the file with what they expect. The first line has the error
// number, the source with its line, and the message; a second one, starting with ^^^, has the
// system's text for the error if there is one. SystemText fetches that text here with its line end
// still on. FormatText is tested separately, as it returns a buffer that the next call overwrites.
std::string SystemText(DWORD dwError)
{
    char buf[260] = {};
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, dwError,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, sizeof buf, nullptr) == 0)
        return {};
    return buf;
}

struct RecordCase {
    const char* name;
    UINT nLine;
    const char* source;
    // 0 means that there is no error, and then no ^^^ line is expected.
    DWORD dwError;
    const char* message;
    std::vector<std::string> expected; // "^^^" lines get the system text appended
};

class ExceptionInfoLines : public ::testing::TestWithParam<RecordCase>
{
};

} // namespace

TEST_P(ExceptionInfoLines, WritesTheDescribedLines)
{
    const RecordCase& c = GetParam();
    // Without this entry point nothing would be logged, and the comparison below would fail for a
    // reason unrelated to the record.
    ASSERT_NE(TheCoolDebug().m_pfnvdprintf, nullptr);
    std::vector<std::string> expected;
    for (const auto& line : c.expected) {
        if (line == "^^^ ") {
            const std::string text = SystemText(c.dwError);
            // An empty text would mean that no ^^^ line is written at all, so the case could not
            // be checked.
            ASSERT_FALSE(text.empty());
            // A text that ends in a line break keeps it as its own line end.
            std::string withText = line + text;
            // Messages splits at \n and the loop further down drops \r, so the expected line has
            // to lose both as well.
            while (!withText.empty() && (withText.back() == '\n' || withText.back() == '\r'))
                withText.pop_back();
            expected.push_back(withText);
        } else {
            expected.push_back(line);
        }
    }

    // Has to exist before the record, whose constructor does the writing.
    ScopedLogFile log;
    CExceptionInfo record(c.nLine, c.source, c.dwError, c.message);
    EXPECT_EQ(record.m_nLine, c.nLine);
    EXPECT_EQ(record.m_dwError, c.dwError);
    EXPECT_EQ(record.m_nKind, CExceptionInfo::kMessage);

    auto lines = log.Messages();
    for (auto& line : lines)
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
    EXPECT_EQ(lines, expected);
}

// The error number appears as eight lower-case hex digits: 1722 becomes 000006ba. A null source
// changes the wording to "unknown module, line(412)" and a null message leaves the line ending
// after the colon and the blank.
INSTANTIATE_TEST_SUITE_P(
    Records, ExceptionInfoLines,
    ::testing::Values(
        RecordCase{"AccessDeniedWithSource",
                   30,
                   "Shared/include/Job",
                   5,
                   "CJob::CJob(sPrinter,7)",
                   {"CEI(0x00000005): Shared/include/Job(30): CJob::CJob(sPrinter,7)", "^^^ "}},
        RecordCase{"NoErrorOnlyOneLine",
                   30,
                   "Shared/include/Job",
                   0,
                   "CJob::CJob(sPrinter,8)",
                   {"CEI(0x00000000): Shared/include/Job(30): CJob::CJob(sPrinter,8)"}},
        RecordCase{"UnknownModule",
                   412,
                   nullptr,
                   0,
                   "lost",
                   {"CEI(0x00000000): unknown module, line(412): lost"}},
        RecordCase{"UnknownModuleWithError",
                   9,
                   nullptr,
                   1722,
                   "gone",
                   {"CEI(0x000006ba): unknown module, line(9): gone", "^^^ "}},
        RecordCase{"NullMessageIsEmpty",
                   1,
                   "core/Printer",
                   0,
                   nullptr,
                   {"CEI(0x00000000): core/Printer(1): "}}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(ExceptionInfoTest, SystemErrorKindKeepsItsKind)
{
    ScopedLogFile log;
    CExceptionInfo record(CExceptionInfo::kSysError, 77, "notify/Engine", 5, "denied");
    EXPECT_EQ(record.m_nKind, CExceptionInfo::kSysError);
    EXPECT_EQ(record.m_nLine, 77u);
    EXPECT_EQ(record.m_dwError, 5u);
    const auto lines = log.Messages();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "CEI(0x00000005): notify/Engine(77): denied");
    // Only the prefix is compared, because the rest is the system's own wording.
    EXPECT_EQ(lines[1].rfind("^^^ ", 0), 0u);
}

TEST(ExceptionInfoTest, ErrorWithoutSystemTextWritesOnlyTheRecordLine)
{
    // An error number the system has no text for.
    const DWORD dwUnknown = 0x2BADF00D;
    // The case means something only while the system really has no text for this number.
    ASSERT_TRUE(SystemText(dwUnknown).empty());
    ScopedLogFile log;
    CExceptionInfo record(3, "diag/Here", dwUnknown, "odd");
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"CEI(0x2badf00d): diag/Here(3): odd"});
}

TEST(FormatTextTest, OneThreadsCallsShareItsBuffer)
{
    const char* first = FormatText("CJob::CJob(sPrinter,%u)", 42u);
    EXPECT_STREQ(first, "CJob::CJob(sPrinter,42)");
    const char* second = FormatText("%s", "other");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "other");
}

TEST(FormatTextTest, EachThreadFormatsIntoItsOwnBuffer)
{
    const char* mine = FormatText("CJob::CJob(sPrinter,%u)", 1u);
    const char* theirs = nullptr;
    std::string theirText;
    std::thread other([&] {
        theirs = FormatText("CJob::CJob(sPrinter,%u)", 2u);
        theirText = theirs;
    });
    other.join();
    EXPECT_NE(mine, theirs);
    EXPECT_STREQ(mine, "CJob::CJob(sPrinter,1)") << "another thread's call left this one alone";
    EXPECT_EQ(theirText, "CJob::CJob(sPrinter,2)");
}

TEST(FormatTextTest, TruncatesAt259Characters)
{
    const std::string longText(400, 'x');
    const char* text = FormatText("%s", longText.c_str());
    // Of 400 characters 259 remain. The cut text is still terminated, as building a string from
    // the pointer requires.
    EXPECT_EQ(std::string(text), std::string(259, 'x'));
}
