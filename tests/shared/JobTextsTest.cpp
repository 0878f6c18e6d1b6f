// SPDX-License-Identifier: Apache-2.0
// The job's display texts: status line, size, submission time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Shared/include/Job.h"
#include "tests/diag/LogFile.h"

// Checks the texts a job shows: its status bits, its size and its submission time. One table
// drives the parameterised status test and another the size test, while the time tests share a
// fixture that swaps the process-wide TZ variable and puts it back. Jobs are built with kNoJob and
// their m_pi2 fields written directly, so each text is judged from a value the test chose.
struct JobStatusCase {
    const char* name;
    DWORD dwStatus;
    const char* expected;
};

class JobStatusLine : public ::testing::TestWithParam<JobStatusCase>
{
};

TEST_P(JobStatusLine, RendersTheBits)
{
    CJob job("P1", CJob::kNoJob);
    job.m_pi2.Status = GetParam().dwStatus;
    EXPECT_EQ(job.GetStatusText(), GetParam().expected);
}

// The order of the texts follows a table, not the bit values: 0x440 is 0x400 and 0x40, yet the
// text of the higher bit comes first. Bits without a text, such as 0x200 or those from 0x1000 up,
// add neither words nor a comma.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobStatusLine,
    ::testing::Values(
        JobStatusCase{"None", 0, ""}, JobStatusCase{"PausedPrinting", 0x11, "Paused, Printing"},
        JobStatusCase{"BlockedAlone", 0x200, ""},
        JobStatusCase{"ErrorRestarting", 0x802, "Error, Restarting"},
        JobStatusCase{"CompleteAndHigherBits", 0xFFFFF000, ""},
        JobStatusCase{"CapitalsOfTheJobTable", 0x440, "User Intervention Required, Paper Out"},
        JobStatusCase{"EveryBitInTableOrder", 0xFFFFFFFF,
                      "Paused, Deleting, Deleted, User Intervention Required, Spooling, "
                      "Printing, Printed, Paper Out, Offline, Error, Restarting"}),
    [](const ::testing::TestParamInfo<JobStatusCase>& info) {
        // googletest builds the test's name from this, so each case name must be unique and hold
        // no spaces or punctuation.
        return std::string(info.param.name);
    });

TEST(JobSizeTest, ScalesAtTheBinaryBoundaries)
{
    struct Case {
        DWORD dwSize;
        const char* expected;
    };
    // The unit is chosen before rounding: 1048575 is still below 1024 * 1024, so it stays in Kb
    // and 1023.999 prints as 1024.0. The last two sizes have the top bit set and would turn
    // negative in a signed 32-bit type.
    const Case cases[] = {
        {0, "0.0 Bytes"},           {1023, "1023.0 Bytes"},     {1024, "1.0 Kb"},
        {1536, "1.5 Kb"},           {1048575, "1024.0 Kb"},     {1048576, "1.0 Mb"},
        {0x80000001u, "2048.0 Mb"}, {0xFFFFFFFFu, "4096.0 Mb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dwSize);
        char buffer[kJobSizeTextChars];
        // This compares addresses: the overload with a buffer must return the very buffer it was
        // given. The text itself is compared next.
        EXPECT_EQ(FormatJobSize(c.dwSize, buffer), buffer);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(FormatJobSize(c.dwSize), c.expected);
    }
}

// Submission times under a fixed zone with daylight saving.
class SubmittedTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The value is copied into m_oldTz because setenv may invalidate the pointer from getenv.
        // The flag keeps an unset variable apart from an empty one, which TearDown restores
        // differently.
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (m_hadTz)
            m_oldTz = tz;
        SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
    }
    void TearDown() override
    {
        if (m_hadTz)
            ::setenv("TZ", m_oldTz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // The C library takes up a changed TZ reliably only after tzset, so the two calls belong
    // together.
    static void SetZone(const char* zone)
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // SYSTEMTIME lists the day of the week between month and day, so in {2024, 1, 1, 15, ...} the
    // second 1 is Monday and 15 is the date.
    static std::string Text(SYSTEMTIME utc)
    {
        CJob job("P1", CJob::kNoJob);
        job.m_pi2.Submitted = utc;
        return job.GetSubmittedText();
    }

    bool m_hadTz = false;
    std::string m_oldTz;
};

TEST_F(SubmittedTextTest, WinterAndSummerTimesAreLocal)
{
    // Outside the saving period the zone is one hour ahead, inside two; a
    // round trip with a fixed daylight flag would get winter wrong.
    EXPECT_EQ(Text({2024, 1, 1, 15, 13, 45, 30, 0}), "14:45:30 - 01/15/24");
    EXPECT_EQ(Text({2024, 7, 4, 4, 8, 5, 9, 0}), "10:05:09 - 07/04/24");
    // 23:30 plus one hour crosses midnight, so day, month and two-digit year all have to roll
    // over, from 12/31/99 to 01/01/00.
    EXPECT_EQ(Text({1999, 12, 5, 31, 23, 30, 0, 0}), "00:30:00 - 01/01/00");
}

TEST_F(SubmittedTextTest, UsesUniversalTimeWhenTheLocalDateIsUnusable)
{
    // West of Greenwich the first minutes of 1900 fall in 1899 locally.
    SetZone("EST5");
    // Five hours back from 00:30 is 19:30 on 31 December 1899, so the text shows the time as it
    // was given, without the shift.
    EXPECT_EQ(Text({1900, 1, 1, 1, 0, 30, 0, 0}), "00:30:00 - 01/01/00");
}

TEST_F(SubmittedTextTest, UnusableTimeGivesNothingAndOneLine)
{
    ScopedLogFile log;
    // The three times fail on month 0, on day 0, and on day 32 with month 13. Each call adds one
    // line, which names day, month and year in that order.
    EXPECT_EQ(Text({2024, 0, 0, 5, 10, 0, 0, 0}), "");
    EXPECT_EQ(Text({1899, 12, 0, 0, 10, 0, 0, 0}), "");
    EXPECT_EQ(Text({2024, 13, 0, 32, 10, 0, 0, 0}), "");
    const auto lines = log.Messages();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ERROR: wDay(5), wMonth(0), wYear(2024)");
    EXPECT_EQ(lines[1], "ERROR: wDay(0), wMonth(12), wYear(1899)");
    EXPECT_EQ(lines[2], "ERROR: wDay(32), wMonth(13), wYear(2024)");
}
