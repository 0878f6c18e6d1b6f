// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppRecords.h"

#include <algorithm>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/spooler/ipp/IppStatusMap.h"

namespace presslet::spooler::ipp {

// Turns the attributes of an IPP answer into printer and job records. Groups splits a response
// into one attribute map per printer or job, the typed getters read that map with a fallback for
// what is absent or of another type, and FillPrinter and FillJob combine them with the static
// converters and CIppStatusMap. The maps point into the response, which must therefore outlive
// them. The two name lists are what the read requests ask for, so a new field needs its attribute
// there too.
const char* const kPrinterAttributes[] = {
    "printer-name",           "printer-info",         "printer-location",
    "printer-make-and-model", "device-uri",           "queued-job-count",
    "printer-is-shared",      "printer-state",        "printer-state-reasons",
    "printer-type",           "job-priority-default", "pages-per-minute",
};
const int kPrinterAttributeCount = sizeof(kPrinterAttributes) / sizeof(kPrinterAttributes[0]);

const char* const kJobAttributes[] = {
    "job-id",
    "job-name",
    "job-originating-user-name",
    "job-originating-host-name",
    "job-state",
    "job-state-reasons",
    "job-priority",
    "job-k-octets",
    "job-impressions",
    "job-media-sheets",
    "job-impressions-completed",
    "time-at-creation",
    "date-time-at-creation",
    "job-hold-until",
    "job-printer-uri",
    "document-format",
};
const int kJobAttributeCount = sizeof(kJobAttributes) / sizeof(kJobAttributes[0]);

// Splits on change: an attribute of another group, or a nameless one, which libcups puts between
// groups, closes the current record, and the next match opens a new one. Two printers in one
// answer thus give two records, and a null response gives none.
std::vector<CIppRecords> CIppRecords::Groups(ipp_t* response, ipp_tag_t tag)
{
    std::vector<CIppRecords> out;
    if (!response)
        return out;
    bool open = false;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        if (ippGetGroupTag(a) != tag || !name) {
            open = false;
            continue;
        }
        if (!open) {
            out.emplace_back();
            open = true;
        }
        out.back().m_attrs.emplace(name, a);
    }
    return out;
}

ipp_attribute_t* CIppRecords::Find(const char* name) const
{
    auto it = m_attrs.find(name);
    return it == m_attrs.end() ? nullptr : it->second;
}

std::string CIppRecords::String(const char* name, const std::string& def) const
{
    ipp_attribute_t* a = Find(name);
    const char* v = a ? ippGetString(a, 0, nullptr) : nullptr;
    return v ? std::string(v) : def;
}

// Unlike String, keeps a missing attribute apart from an empty text: the first gives nullopt, the
// second an empty string.
OptString CIppRecords::OptionalString(const char* name) const
{
    ipp_attribute_t* a = Find(name);
    const char* v = a ? ippGetString(a, 0, nullptr) : nullptr;
    if (!v)
        return std::nullopt;
    return std::string(v);
}

int CIppRecords::Integer(const char* name, int def) const
{
    ipp_attribute_t* a = Find(name);
    if (!a)
        return def;
    ipp_tag_t t = ippGetValueTag(a);
    // States such as printer-state come as enums, counts as integers; both are read alike.
    // Out-of-band values such as "unknown" carry other tags and give the default.
    if (t != IPP_TAG_INTEGER && t != IPP_TAG_ENUM)
        return def;
    return ippGetInteger(a, 0);
}

bool CIppRecords::Boolean(const char* name, bool def) const
{
    ipp_attribute_t* a = Find(name);
    if (!a || ippGetValueTag(a) != IPP_TAG_BOOLEAN)
        return def;
    return ippGetBoolean(a, 0) != 0;
}

std::vector<std::string> CIppRecords::Strings(const char* name) const
{
    std::vector<std::string> out;
    ipp_attribute_t* a = Find(name);
    if (!a)
        return out;
    for (int i = 0, n = ippGetCount(a); i < n; ++i) {
        const char* v = ippGetString(a, i, nullptr);
        if (v)
            out.emplace_back(v);
    }
    return out;
}

// Takes what follows the last slash and decodes it: "/printers/Front%20Desk" gives "Front Desk".
// Cutting comes before decoding, so an encoded slash, %2F, stays part of the name.
std::string CIppRecords::QueueFromUri(const std::string& uri)
{
    auto slash = uri.rfind('/');
    std::string enc = slash == std::string::npos ? uri : uri.substr(slash + 1);
    std::string out;
    for (std::size_t i = 0; i < enc.size(); ++i) {
        // Both digits must be there: a trailing "%4" is copied as it stands. So is "%2G", where
        // strtol stops after one digit.
        if (enc[i] == '%' && i + 2 < enc.size()) {
            char hex[3] = {enc[i + 1], enc[i + 2], 0};
            char* end = nullptr;
            long v = std::strtol(hex, &end, 16);
            if (end == hex + 2) {
                out += static_cast<char>(v);
                i += 2;
                continue;
            }
        }
        out += enc[i];
    }
    return out;
}

// Drops the password and keeps the user: "user:pw@host" after the scheme becomes "user@host". A
// URI without a scheme or a password comes back unchanged.
std::string CIppRecords::WithoutPassword(const std::string& uri)
{
    auto scheme = uri.find("://");
    if (scheme == std::string::npos)
        return uri;
    std::size_t start = scheme + 3;
    std::size_t end = uri.find_first_of("/?#", start);
    // The last @ up to the end of the authority is the divider, so a password that itself holds an
    // @ is removed whole, and an @ in the path does not count.
    std::size_t at = uri.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < start)
        return uri;
    std::size_t colon = uri.find(':', start);
    // A colon after the @ belongs to the port, as in "user@host:631", and is left alone.
    if (colon == std::string::npos || colon > at)
        return uri;
    return uri.substr(0, colon) + uri.substr(at);
}

// Gives minutes after midnight, "22:30" being 22 * 60 + 30 = 1350, or -1 for anything that is not
// a time, such as "indefinite". Seconds are checked but not counted.
int CIppRecords::HoldUntilMinutes(const std::string& holdUntil)
{
    // Exactly "HH:MM" or "HH:MM:SS", nothing before or after.
    int h = 0, m = 0, s = 0, used = 0;
    const char* t = holdUntil.c_str();
    bool ok = false;
    // %n stores how many characters were read and does not add to the returned count; the test at
    // t[used] refuses trailing text.
    if (std::sscanf(t, "%2d:%2d:%2d%n", &h, &m, &s, &used) == 3 && t[used] == '\0')
        ok = true;
    else if (std::sscanf(t, "%2d:%2d%n", &h, &m, &used) == 2 && t[used] == '\0')
        ok = (s = 0, true);
    // sscanf skips leading blanks and accepts a sign, so the first character is tested to be a
    // digit.
    if (!ok || holdUntil.empty() || !std::isdigit(static_cast<unsigned char>(t[0])) || h < 0 ||
        h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        return -1;
    return h * 60 + m;
}

// Breaks the time down in universal time, not local time. Zero, negative or unconvertible seconds
// give an all-zero SYSTEMTIME.
SYSTEMTIME CIppRecords::SystemTimeFromUnix(long long seconds)
{
    SYSTEMTIME st{};
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (seconds <= 0 || !gmtime_r(&t, &tm))
        return st;
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    return st;
}

void CIppRecords::FillPrinter(PrinterData& out, const std::string& serverName,
                              const std::string& openName) const
{
    out = PrinterData();
    if (!serverName.empty())
        out.ServerName = serverName;
    out.PrinterName = openName;
    bool shared = Boolean("printer-is-shared");
    if (shared)
        out.ShareName = String("printer-name", openName);
    // A device URI may carry a login; its password is cut here, before the URI becomes the visible
    // port name.
    if (auto uri = OptionalString("device-uri"))
        out.PortName = WithoutPassword(*uri);
    out.DriverName = OptionalString("printer-make-and-model");
    out.Comment = OptionalString("printer-info");
    out.Location = OptionalString("printer-location");
    int type = Integer("printer-type");
    constexpr int kCupsRemote = 0x0002;
    // Exactly one of network and local is set. A named server makes even its own local queues
    // network printers to the caller.
    out.Attributes = PRINTER_ATTRIBUTE_QUEUED |
                     ((type & kCupsRemote) || !serverName.empty() ? PRINTER_ATTRIBUTE_NETWORK
                                                                  : PRINTER_ATTRIBUTE_LOCAL);
    if (shared)
        out.Attributes |= PRINTER_ATTRIBUTE_SHARED;
    constexpr int kCupsClass = 0x0001, kCupsDefault = 0x20000;
    if (type & kCupsClass)
        out.Attributes |= PRINTER_ATTRIBUTE_CLASS;
    if (type & kCupsDefault)
        out.Attributes |= PRINTER_ATTRIBUTE_SERVER_DEFAULT;
    out.Priority = MIN_PRIORITY;
    out.DefaultPriority = CIppStatusMap::PriorityFromIpp(Integer("job-priority-default", 50));
    // 3 is idle in IPP, so a printer that gives no state counts as idle.
    out.Status =
        CIppStatusMap::PrinterStatus(Integer("printer-state", 3), Strings("printer-state-reasons"));
    int jobs = Integer("queued-job-count");
    // A negative count cast to DWORD would turn into billions, so it becomes 0.
    out.cJobs = jobs > 0 ? static_cast<DWORD>(jobs) : 0;
    int ppm = Integer("pages-per-minute");
    out.AveragePPM = ppm > 0 ? static_cast<DWORD>(ppm) : 0;
}

namespace {

// Seconds since 1970 (universal time) of an IPP dateTime: the date and
// time as written, less the offset from universal time it carries. Not
// ippDateToTime, which reads the date through the local time zone.
long long UnixFromIppDate(const ipp_uchar_t* d)
{
    // The year is two bytes, high one first: 7 and 232 give 7 * 256 + 232 = 2024. Byte 7, the
    // tenths of a second, is not used.
    const int year = d[0] * 256 + d[1], month = d[2], day = d[3];
    // Days from 1970-01-01 of a proleptic Gregorian date.
    const int y = year - (month <= 2 ? 1 : 0);
    // Years run from March here, which puts the leap day last. An era is 400 years, or 146097
    // days; the - 399 makes the division round down for negative years.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 in this count. That date has y 1969, era 4, yoe 369,
    // doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    long long t = days * 86400 + d[4] * 3600 + d[5] * 60 + d[6];
    const long long offset = d[9] * 3600 + d[10] * 60;
    // Noon at +02:00 is 10:00 universal time, so a plus offset is subtracted and a minus one
    // added.
    t += d[8] == '-' ? offset : -offset;
    return t;
}

} // namespace

void CIppRecords::FillJob(JobData& out) const
{
    out = JobData();
    int id = Integer("job-id");
    out.JobId = id > 0 ? static_cast<DWORD>(id) : 0;
    if (auto uri = OptionalString("job-printer-uri"))
        out.PrinterName = QueueFromUri(*uri);
    out.MachineName = OptionalString("job-originating-host-name");
    out.UserName = OptionalString("job-originating-user-name");
    out.NotifyName = out.UserName;
    out.Document = OptionalString("job-name");
    out.Datatype = OptionalString("document-format");
    out.Status = CIppStatusMap::JobStatus(Integer("job-state", 3), Strings("job-state-reasons"));
    out.Priority = CIppStatusMap::PriorityFromIpp(Integer("job-priority", 50));
    int minutes = HoldUntilMinutes(String("job-hold-until"));
    // A named hold returns -1, which must not reach the cast; it becomes 0.
    out.StartTime = minutes > 0 ? static_cast<DWORD>(minutes) : 0;
    int pages = Integer("job-impressions");
    // Sheets stand in for the page total when impressions are missing or zero.
    if (pages <= 0)
        pages = Integer("job-media-sheets");
    int done = Integer("job-impressions-completed");
    out.PagesPrinted = done > 0 ? static_cast<DWORD>(done) : 0;
    // CUPS tells a total only when the sender gave one, and the pages done
    // while and after printing: the job has at least those.
    out.TotalPages = std::max(pages > 0 ? static_cast<DWORD>(pages) : 0u, out.PagesPrinted);
    // The product needs 64 bits, and Size holds only 32: 4194304 KB is 4294967296 bytes, one too
    // many, and is capped at 0xFFFFFFFF.
    long long kb = Integer("job-k-octets");
    long long bytes = kb > 0 ? kb * 1024 : 0;
    out.Size = bytes > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<DWORD>(bytes);
    // time-at-creation counts in the printer's up-time: the clock's time
    // on cupsd, seconds since it started on a printer application. The
    // date, where the server gives one, is the same on both.
    ipp_attribute_t* date = Find("date-time-at-creation");
    // The tag is checked first because ippGetDate returns null for other types, and
    // UnixFromIppDate reads its bytes unchecked.
    if (date && ippGetValueTag(date) == IPP_TAG_DATE && ippGetCount(date) == 1)
        out.Submitted = SystemTimeFromUnix(UnixFromIppDate(ippGetDate(date, 0)));
    else
        out.Submitted = SystemTimeFromUnix(Integer("time-at-creation"));
}

} // namespace presslet::spooler::ipp
