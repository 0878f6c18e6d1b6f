// SPDX-License-Identifier: Apache-2.0
// Tick count, system and local time, and time-zone conversion.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "platform/win32/Kernel.h"

namespace {

// Feeds fixed times through the zone conversion and compares the results as text, and holds clock
// readings between two direct reads of the system clock. Make leaves the weekday at zero, so the
// weekday in an expected text has to be worked out by the conversion. TZ and the C library's zone
// data belong to the whole process, which is why the fixture saves and restores them and the tests
// choose their zone before converting.
SYSTEMTIME Make(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s = 0, WORD ms = 0)
{
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    st.wMilliseconds = ms;
    return st;
}

// Puts all eight fields into one string, so a single comparison covers them and a failure shows
// the full time.
std::string Text(const SYSTEMTIME& st)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow %u", st.wYear, st.wMonth,
                  st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
    return buf;
}

// Reads the fields as universal time whatever TZ says; milliseconds and weekday are dropped.
time_t Seconds(const SYSTEMTIME& st)
{
    tm t{};
    // tm counts years from 1900 and months from 0, so July 2026 becomes 126 and 6.
    t.tm_year = st.wYear - 1900;
    t.tm_mon = st.wMonth - 1;
    t.tm_mday = st.wDay;
    t.tm_hour = st.wHour;
    t.tm_min = st.wMinute;
    t.tm_sec = st.wSecond;
    return ::timegm(&t);
}

// Runs each test under a chosen TZ and puts the old one back.
class TimeZoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The text is copied because a later setenv may invalidate the pointer from getenv. The
        // flag keeps an unset TZ apart from one that is set but empty, so TearDown can restore
        // either.
        const char* old = std::getenv("TZ");
        m_bHadTz = old != nullptr;
        if (old)
            m_sOldTz = old;
    }
    void TearDown() override
    {
        if (m_bHadTz)
            ::setenv("TZ", m_sOldTz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // tzset makes the C library read the changed variable; localtime_r alone is not required to
    // look at it again.
    static void UseZone(const char* tz)
    {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }

private:
    bool m_bHadTz = false;
    std::string m_sOldTz;
};

TEST_F(TimeZoneTest, ProcessZoneFollowsItsDaylightRules)
{
    struct Case {
        const char* tz;
        SYSTEMTIME utc;
        const char* local;
    };
    // Berlin is one hour ahead in winter and two in summer: 12:00 becomes 13:00 in January and
    // 14:00 in July. At the March change 00:59:59 plus one hour gives 01:59:59, and a second later
    // 01:00 plus two gives 03:00.
    const Case cases[] = {
        {"UTC", Make(2026, 7, 15, 12, 34, 56, 789), "2026-07-15 12:34:56.789 dow 3"},
        {"Europe/Berlin", Make(2026, 7, 15, 12, 0, 0, 5), "2026-07-15 14:00:00.005 dow 3"},
        {"Europe/Berlin", Make(2026, 1, 15, 12, 0), "2026-01-15 13:00:00.000 dow 4"},
        // Year end passes into the next year, on a Friday.
        {"Europe/Berlin", Make(2026, 12, 31, 23, 30), "2027-01-01 00:30:00.000 dow 5"},
        // Clocks go forward at 01:00 UTC on the last Sunday of March.
        {"Europe/Berlin", Make(2026, 3, 29, 0, 59, 59), "2026-03-29 01:59:59.000 dow 0"},
        {"Europe/Berlin", Make(2026, 3, 29, 1, 0), "2026-03-29 03:00:00.000 dow 0"},
        // The day before in the west.
        {"America/New_York", Make(2026, 1, 1, 3, 0), "2025-12-31 22:00:00.000 dow 3"},
    };
    for (const Case& c : cases) {
        UseZone(c.tz);
        SYSTEMTIME local{};
        // A null zone selects the process zone set just above.
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &c.utc, &local))
            << c.tz << " " << Text(c.utc);
        EXPECT_EQ(Text(local), c.local) << c.tz << " " << Text(c.utc);
    }
}

TEST_F(TimeZoneTest, GivenZoneAppliesItsBiasAndNotTheProcessZone)
{
    // Berlin is two hours ahead in July, so any use of the process zone would show in every
    // expected time.
    UseZone("Europe/Berlin");
    struct Case {
        LONG bias;
        LONG standardBias;
        const char* local;
    };
    // Both biases are minutes subtracted from universal time. For 12:00, 300 gives 07:00, -330
    // gives 17:30, and -600 with -60 gives 23:00. With -720 the time reaches midnight, so date and
    // weekday move on as well.
    const Case cases[] = {
        {0, 0, "2026-07-15 12:00:00.250 dow 3"},    {-60, 0, "2026-07-15 13:00:00.250 dow 3"},
        {300, 0, "2026-07-15 07:00:00.250 dow 3"},  {-330, 0, "2026-07-15 17:30:00.250 dow 3"},
        {0, -60, "2026-07-15 13:00:00.250 dow 3"},  {-600, -60, "2026-07-15 23:00:00.250 dow 3"},
        {-720, 0, "2026-07-16 00:00:00.250 dow 4"},
    };
    const SYSTEMTIME utc = Make(2026, 7, 15, 12, 0, 0, 250);
    for (const Case& c : cases) {
        // Zeroed transition dates mean the zone has no daylight period, so the standard bias
        // applies even in July.
        TIME_ZONE_INFORMATION tz{};
        tz.Bias = c.bias;
        tz.StandardBias = c.standardBias;
        SYSTEMTIME local{};
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tz, &utc, &local)) << c.bias;
        EXPECT_EQ(Text(local), c.local) << "bias " << c.bias << " standard " << c.standardBias;
    }
}

TEST_F(TimeZoneTest, InvalidInputTimeIsRefused)
{
    UseZone("UTC");
    // Each entry breaks one rule: month 0 or 13, day 0 or 32, 29 February in a common year, 31
    // April, hour 24, minute 60, second 60, millisecond 1000, and the year before 1601, where
    // Windows file time begins.
    const SYSTEMTIME bad[] = {
        Make(2026, 0, 10, 12, 0),          Make(2026, 13, 10, 12, 0), Make(2026, 5, 0, 12, 0),
        Make(2026, 5, 32, 12, 0),          Make(2026, 2, 29, 12, 0),  Make(2026, 4, 31, 12, 0),
        Make(2026, 5, 10, 24, 0),          Make(2026, 5, 10, 12, 60), Make(2026, 5, 10, 12, 0, 60),
        Make(2026, 5, 10, 12, 0, 0, 1000), Make(1600, 5, 10, 12, 0),
    };
    TIME_ZONE_INFORMATION tz{};
    for (const SYSTEMTIME& st : bad) {
        // A recognisable time goes in, so the check after both zone forms shows whether a refused
        // call wrote to its output.
        SYSTEMTIME local = Make(1999, 9, 9, 9, 9);
        // The casts give null and the address one common type, which the braced list needs.
        for (const TIME_ZONE_INFORMATION* zone :
             {static_cast<const TIME_ZONE_INFORMATION*>(nullptr),
              static_cast<const TIME_ZONE_INFORMATION*>(&tz)}) {
            SetLastError(0);
            EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(zone, &st, &local)) << Text(st);
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << Text(st);
        }
        EXPECT_EQ(Text(local), Text(Make(1999, 9, 9, 9, 9))) << "output touched for " << Text(st);
    }
    // A leap day is fine.
    const SYSTEMTIME leap = Make(2024, 2, 29, 12, 0);
    // The zone is still UTC, so the clock fields stay the same and only the weekday is added: 4, a
    // Thursday.
    SYSTEMTIME local{};
    EXPECT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &leap, &local));
    EXPECT_EQ(Text(local), "2024-02-29 12:00:00.000 dow 4");

    SetLastError(0);
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(nullptr, nullptr, &local));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(TimeZoneTest, SystemAndLocalTimeMatchTheClock)
{
    UseZone("Europe/Berlin");
    // time() may read a coarse clock a tick behind the one the platform reads.
    auto now = [] {
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        return ts.tv_sec;
    };
    const time_t before = now();
    SYSTEMTIME sys{};
    SYSTEMTIME local{};
    GetSystemTime(&sys);
    GetLocalTime(&local);
    const time_t after = now();

    // All three values are whole seconds rounded down, so the order of the readings survives the
    // loss of the fraction.
    EXPECT_GE(Seconds(sys), before);
    EXPECT_LE(Seconds(sys), after);
    EXPECT_LE(sys.wMilliseconds, 999);
    // Seconds ignores the weekday, so it is worked out again from the date and compared
    // separately.
    const time_t sysSeconds = Seconds(sys);
    tm t{};
    ::gmtime_r(&sysSeconds, &t);
    EXPECT_EQ(sys.wDayOfWeek, t.tm_wday) << Text(sys);

    // The local reading is the universal one moved by the zone's offset.
    tm lt{};
    ::localtime_r(&before, &lt);
    // Seconds treats the local fields as universal, so the offset must come off again: 14:00 in
    // summer less 7200 seconds is 12:00.
    const time_t localAsUtc = Seconds(local) - lt.tm_gmtoff;
    EXPECT_GE(localAsUtc, before) << Text(local);
    EXPECT_LE(localAsUtc, after) << Text(local);
    // An offset of zero would mean the zone was not loaded, and the two checks above would then
    // not tell local from universal time.
    EXPECT_TRUE(lt.tm_gmtoff == 3600 || lt.tm_gmtoff == 7200);
}

TEST(TickCountTest, CountsMillisecondsOfTheMonotonicClock)
{
    auto nowMs = [] {
        timespec ts{};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        // The cast keeps the low 32 bits, so the count starts again from zero after about 49.7
        // days. Across such a wrap, 1 minus 0xFFFFFFFE is still 3.
        return static_cast<DWORD>(static_cast<unsigned long long>(ts.tv_sec) * 1000u +
                                  static_cast<unsigned long long>(ts.tv_nsec) / 1000000u);
    };
    const DWORD before = nowMs();
    const DWORD tick = GetTickCount();
    const DWORD after = nowMs();
    // Unsigned differences, so a wrap between the readings does no harm.
    EXPECT_LE(static_cast<DWORD>(tick - before), static_cast<DWORD>(after - before));
    EXPECT_LE(static_cast<DWORD>(GetTickCount() - tick), static_cast<DWORD>(nowMs() - before));
}

} // namespace
