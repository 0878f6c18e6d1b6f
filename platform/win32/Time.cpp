// SPDX-License-Identifier: Apache-2.0
// Tick count, system and local time, and conversion of universal time to a
// zone's local time.
#include <time.h>

#include <cstdint>

#include "platform/win32/Kernel.h"

namespace {

void FillSystemTime(const tm& t, long nMilliseconds, LPSYSTEMTIME st)
{
    st->wYear = static_cast<WORD>(t.tm_year + 1900);
    st->wMonth = static_cast<WORD>(t.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st->wDay = static_cast<WORD>(t.tm_mday);
    st->wHour = static_cast<WORD>(t.tm_hour);
    st->wMinute = static_cast<WORD>(t.tm_min);
    st->wSecond = static_cast<WORD>(t.tm_sec);
    st->wMilliseconds = static_cast<WORD>(nMilliseconds);
}

bool IsLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// The platform's range is 1601 to 30827; the day of the week is not checked
// (it is recomputed for the result).
bool IsValidSystemTime(const SYSTEMTIME& st)
{
    if (st.wYear < 1601 || st.wYear > 30827)
        return false;
    if (st.wMonth < 1 || st.wMonth > 12)
        return false;
    if (st.wDay < 1 || st.wDay > DaysInMonth(st.wYear, st.wMonth))
        return false;
    return st.wHour <= 23 && st.wMinute <= 59 && st.wSecond <= 59 && st.wMilliseconds <= 999;
}

time_t UniversalSeconds(const SYSTEMTIME& st)
{
    tm t{};
    t.tm_year = st.wYear - 1900;
    t.tm_mon = st.wMonth - 1;
    t.tm_mday = st.wDay;
    t.tm_hour = st.wHour;
    t.tm_min = st.wMinute;
    t.tm_sec = st.wSecond;
    return ::timegm(&t);
}

} // namespace

DWORD GetTickCount()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Wraps after about 49.7 days, as callers comparing by subtraction expect.
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    ::gmtime_r(&ts.tv_sec, &t);
    FillSystemTime(t, ts.tv_nsec / 1000000L, lpSystemTime);
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    ::localtime_r(&ts.tv_sec, &t);
    FillSystemTime(t, ts.tv_nsec / 1000000L, lpSystemTime);
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZone,
                                     const SYSTEMTIME* lpUniversalTime, LPSYSTEMTIME lpLocalTime)
{
    if (!lpUniversalTime || !lpLocalTime || !IsValidSystemTime(*lpUniversalTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const time_t universal = UniversalSeconds(*lpUniversalTime);
    tm t{};
    if (!lpTimeZone) {
        // The process's zone, with its own daylight saving rules; tzset
        // picks up a TZ changed since the last conversion.
        ::tzset();
        if (!::localtime_r(&universal, &t)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    } else {
        // A given zone is applied at its standard offset: local = UTC - bias.
        const std::int64_t biasMinutes =
            static_cast<std::int64_t>(lpTimeZone->Bias) + lpTimeZone->StandardBias;
        const time_t local = universal - static_cast<time_t>(biasMinutes * 60);
        if (!::gmtime_r(&local, &t)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    FillSystemTime(t, lpUniversalTime->wMilliseconds, lpLocalTime);
    return TRUE;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation)
{
    if (!lpTimeZoneInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    *lpTimeZoneInformation = TIME_ZONE_INFORMATION{};
    ::tzset();
    const time_t now = ::time(nullptr);
    tm t{};
    if (!::localtime_r(&now, &t)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    // The other half of the year tells whether the zone has daylight saving
    // and what its standard offset is.
    tm other{};
    const time_t halfYear = now + 182L * 24 * 3600;
    ::localtime_r(&halfYear, &other);
    const long nowOffset = t.tm_gmtoff / 60;
    const long otherOffset = other.tm_gmtoff / 60;
    TIME_ZONE_INFORMATION& tz = *lpTimeZoneInformation;
    if (t.tm_isdst > 0) {
        const long standard = other.tm_isdst > 0 ? nowOffset - 60 : otherOffset;
        tz.Bias = static_cast<LONG>(-standard);
        tz.DaylightBias = static_cast<LONG>(standard - nowOffset);
        return TIME_ZONE_ID_DAYLIGHT;
    }
    tz.Bias = static_cast<LONG>(-nowOffset);
    if (other.tm_isdst > 0) {
        tz.DaylightBias = static_cast<LONG>(nowOffset - otherOffset);
        return TIME_ZONE_ID_STANDARD;
    }
    return TIME_ZONE_ID_UNKNOWN;
}
