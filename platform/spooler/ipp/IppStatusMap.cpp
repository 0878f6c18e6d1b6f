// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppStatusMap.h"

#include <cups/ipp.h>

#include <cstring>

#include "platform/win32/WinSpool.h"

namespace presslet::spooler::ipp {

namespace {

// Turns IPP printer states, job states, reasons, priorities and statuses into their Win32 spooler
// counterparts. A state number gives the first bits; the reason keywords are then looked up in one
// of two constant tables, printer or job, and their bits are OR-ed in. The bits worked out for a
// printer can go on through JobStatusFromPrinter, which says what they mean for a job. The
// functions share no changeable state, so they need no order of calls and no lock.
struct ReasonBits {
    const char* keyword; // without its severity suffix
    // OR-ed into the status, so one keyword may carry several bits, as
    // cups-held-for-authentication does.
    DWORD bits;
};

// Printer reasons. A reason counts whatever its severity; "-error" adds
// PRINTER_STATUS_ERROR on top, also for keywords this table does not know.
const ReasonBits kPrinterReasons[] = {
    {"paused", PRINTER_STATUS_PAUSED},
    {"moving-to-paused", PRINTER_STATUS_PAUSED},
    {"media-empty", PRINTER_STATUS_PAPER_OUT},
    {"media-needed", PRINTER_STATUS_MANUAL_FEED},
    {"media-jam", PRINTER_STATUS_PAPER_JAM},
    {"media-low", PRINTER_STATUS_PAPER_PROBLEM},
    {"input-tray-missing", PRINTER_STATUS_PAPER_PROBLEM},
    {"media-path-failure", PRINTER_STATUS_PAPER_PROBLEM},
    {"toner-low", PRINTER_STATUS_TONER_LOW},
    {"marker-supply-low", PRINTER_STATUS_TONER_LOW},
    {"toner-empty", PRINTER_STATUS_NO_TONER},
    {"marker-supply-empty", PRINTER_STATUS_NO_TONER},
    {"door-open", PRINTER_STATUS_DOOR_OPEN},
    {"cover-open", PRINTER_STATUS_DOOR_OPEN},
    {"interlock-open", PRINTER_STATUS_DOOR_OPEN},
    {"offline", PRINTER_STATUS_OFFLINE},
    {"timed-out", PRINTER_STATUS_NOT_AVAILABLE},
    {"shutdown", PRINTER_STATUS_NOT_AVAILABLE},
    {"deactivated", PRINTER_STATUS_NOT_AVAILABLE},
    {"connecting-to-device", PRINTER_STATUS_IO_ACTIVE},
    {"output-area-full", PRINTER_STATUS_OUTPUT_BIN_FULL},
    {"spool-area-full", PRINTER_STATUS_OUT_OF_MEMORY},
    {"warming-up", PRINTER_STATUS_WARMING_UP},
    {"sleep", PRINTER_STATUS_POWER_SAVE},
    {"standby", PRINTER_STATUS_POWER_SAVE},
    {"hold-new-jobs", PRINTER_STATUS_WAITING},
};

// Job reasons (they carry no severity suffix).
const ReasonBits kJobReasons[] = {
    {"job-hold-until-specified", JOB_STATUS_PAUSED},
    {"job-held-by-user", JOB_STATUS_PAUSED},
    {"cups-held-for-authentication", JOB_STATUS_PAUSED | JOB_STATUS_USER_INTERVENTION},
    {"job-incoming", JOB_STATUS_SPOOLING},
    {"job-spooling", JOB_STATUS_SPOOLING},
    {"job-printing", JOB_STATUS_PRINTING},
    {"job-transforming", JOB_STATUS_PRINTING},
    {"processing-to-stop-point", JOB_STATUS_DELETING},
    {"printer-stopped", JOB_STATUS_BLOCKED_DEVQ},
    {"printer-stopped-partly", JOB_STATUS_BLOCKED_DEVQ},
    {"resources-are-not-ready", JOB_STATUS_BLOCKED_DEVQ},
    {"aborted-by-system", JOB_STATUS_ERROR},
    {"document-format-error", JOB_STATUS_ERROR},
    {"document-access-error", JOB_STATUS_ERROR},
    {"unsupported-document-format", JOB_STATUS_ERROR},
    {"job-data-insufficient", JOB_STATUS_ERROR},
    {"submission-interrupted", JOB_STATUS_ERROR},
    {"job-completed-with-errors", JOB_STATUS_ERROR},
};

// Writes baseLen on a match and otherwise leaves it alone, so a caller can preset it and ignore
// the result. A string that is nothing but the suffix does not match, which keeps the base from
// being empty.
bool EndsWith(const std::string& s, const char* suffix, std::size_t& baseLen)
{
    std::size_t n = std::strlen(suffix);
    if (s.size() <= n || s.compare(s.size() - n, n, suffix) != 0)
        return false;
    baseLen = s.size() - n;
    return true;
}

} // namespace

// State 4 with the reason "media-empty-error" gives PRINTING, PAPER_OUT and ERROR: the state sets
// the first, the keyword "media-empty" the second and the suffix the third. Idle (3) adds nothing,
// so an idle printer without known reasons ends at 0.
DWORD CIppStatusMap::PrinterStatus(int printerState, const std::vector<std::string>& reasons)
{
    DWORD status = 0;
    if (printerState == 4)
        status |= PRINTER_STATUS_PRINTING;
    else if (printerState == 5)
        status |= PRINTER_STATUS_PAUSED;
    for (const std::string& reason : reasons) {
        // Preset to the whole length, so a reason without a suffix, such as "paused", is looked up
        // as it stands.
        std::size_t baseLen = reason.size();
        bool isError = false;
        if (EndsWith(reason, "-error", baseLen))
            isError = true;
        else if (!EndsWith(reason, "-warning", baseLen))
            EndsWith(reason, "-report", baseLen);
        std::string base = reason.substr(0, baseLen);
        for (const ReasonBits& r : kPrinterReasons) {
            if (base == r.keyword) {
                status |= r.bits;
                break;
            }
        }
        if (isError)
            status |= PRINTER_STATUS_ERROR;
    }
    return status;
}

// A completed job (9) that still reports job-printing ends as PRINTED and DELETED, because the
// last step clears PRINTING again. With job-completed-with-errors it also gets ERROR, which that
// step leaves in place.
DWORD CIppStatusMap::JobStatus(int jobState, const std::vector<std::string>& reasons)
{
    DWORD status = 0;
    switch (jobState) {
    case 4: // pending-held
        status |= JOB_STATUS_PAUSED;
        break;
    case 5: // processing
        status |= JOB_STATUS_PRINTING;
        break;
    // Both bits are set: the job has begun printing, but the device holds it up.
    case 6: // processing-stopped
        status |= JOB_STATUS_PRINTING | JOB_STATUS_BLOCKED_DEVQ;
        break;
    case 7: // canceled
        status |= JOB_STATUS_DELETED;
        break;
    case 8: // aborted
        status |= JOB_STATUS_ERROR | JOB_STATUS_DELETED;
        break;
    case 9: // completed
        status |= JOB_STATUS_PRINTED | JOB_STATUS_DELETED;
        break;
    default: // 3 pending
        break;
    }
    for (const std::string& reason : reasons) {
        for (const ReasonBits& r : kJobReasons) {
            // The whole keyword must match, since no suffix is cut off here. An unknown reason
            // adds nothing.
            if (reason == r.keyword) {
                status |= r.bits;
                break;
            }
        }
    }
    // A finished job is gone from the queue whatever its reasons say.
    if (IsFinished(jobState))
        status &= ~(JOB_STATUS_PAUSED | JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING |
                    JOB_STATUS_BLOCKED_DEVQ | JOB_STATUS_DELETING);
    return status;
}

// Several printer bits fold into one job bit: a jam, an open door and an empty toner all become
// USER_INTERVENTION. Paused, low toner and warming up, for example, have no counterpart here and
// are dropped.
DWORD CIppStatusMap::JobStatusFromPrinter(DWORD printerStatus)
{
    DWORD status = 0;
    if (printerStatus & PRINTER_STATUS_PAPER_OUT)
        status |= JOB_STATUS_PAPEROUT;
    if (printerStatus & (PRINTER_STATUS_OFFLINE | PRINTER_STATUS_NOT_AVAILABLE))
        status |= JOB_STATUS_OFFLINE;
    if (printerStatus & (PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_DOOR_OPEN |
                         PRINTER_STATUS_NO_TONER | PRINTER_STATUS_MANUAL_FEED |
                         PRINTER_STATUS_USER_INTERVENTION | PRINTER_STATUS_PAPER_PROBLEM))
        status |= JOB_STATUS_USER_INTERVENTION;
    if (printerStatus & PRINTER_STATUS_ERROR)
        status |= JOB_STATUS_ERROR;
    return status;
}

// The union of the bits JobStatusFromPrinter can set; a bit added there must be added here too.
// ERROR and USER_INTERVENTION can also come from JobStatus, so finding one of them in a job's
// status does not prove that the printer caused it.
DWORD CIppStatusMap::PrinterDerivedJobBits()
{
    return JOB_STATUS_PAPEROUT | JOB_STATUS_OFFLINE | JOB_STATUS_USER_INTERVENTION |
           JOB_STATUS_ERROR;
}

DWORD CIppStatusMap::PriorityFromIpp(int ippPriority)
{
    // Tested before the cast to the unsigned DWORD, where a negative number would turn into a huge
    // one.
    if (ippPriority < 1)
        return MIN_PRIORITY;
    if (ippPriority > static_cast<int>(MAX_PRIORITY))
        return MAX_PRIORITY;
    return static_cast<DWORD>(ippPriority);
}

int CIppStatusMap::PriorityToIpp(DWORD priority)
{
    // A priority of 0 becomes 1 and one of 150 becomes 99, so IPP's 100 is not sent from here.
    if (priority < MIN_PRIORITY)
        return 1;
    if (priority > MAX_PRIORITY)
        return static_cast<int>(MAX_PRIORITY);
    return static_cast<int>(priority);
}

bool CIppStatusMap::IsAccessStatus(int st)
{
    return st == IPP_STATUS_ERROR_FORBIDDEN || st == IPP_STATUS_ERROR_NOT_AUTHENTICATED ||
           st == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
           st == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED ||
           st == IPP_STATUS_ERROR_CUPS_ACCOUNT_INFO_NEEDED ||
           st == IPP_STATUS_ERROR_CUPS_ACCOUNT_CLOSED ||
           st == IPP_STATUS_ERROR_CUPS_ACCOUNT_LIMIT_REACHED ||
           st == IPP_STATUS_ERROR_CUPS_ACCOUNT_AUTHORIZATION_FAILED;
}

// Error does not consult this test; it maps these three codes like other statuses.
bool CIppStatusMap::IsTransportStatus(int st)
{
    return st == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || st == IPP_STATUS_ERROR_INTERNAL ||
           st == IPP_STATUS_ERROR_TIMEOUT;
}

// The order of the tests matters: the specific codes in the 0x04xx range have to be picked out
// before the range test, or a status such as forbidden (0x0401) would come back as
// ERROR_INVALID_PARAMETER.
DWORD CIppStatusMap::Error(int st)
{
    // The successful statuses are the lowest codes, up to 0x0007, so an answer that merely ignored
    // or replaced some attributes (0x0001) counts as success.
    if (st <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return ERROR_SUCCESS;
    if (IsAccessStatus(st))
        return ERROR_ACCESS_DENIED;
    if (st == IPP_STATUS_ERROR_NOT_FOUND)
        return ERROR_INVALID_PRINTER_NAME;
    if (st == IPP_STATUS_ERROR_NOT_POSSIBLE)
        return ERROR_INVALID_PRINTER_STATE;
    if (st == IPP_STATUS_ERROR_NOT_FETCHABLE || st == IPP_STATUS_ERROR_GONE)
        return ERROR_INVALID_PARAMETER;
    if (st == IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED ||
        st == IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES)
        return ERROR_NOT_SUPPORTED;
    if (st >= 0x0400 && st < 0x0500)
        return ERROR_INVALID_PARAMETER;
    // Reached by what no test above claimed, such as an internal server error (0x0500).
    return RPC_S_CALL_FAILED;
}

} // namespace presslet::spooler::ipp
