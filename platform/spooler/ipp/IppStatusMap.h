// SPDX-License-Identifier: Apache-2.0
// How IPP states and state reasons become the spooler's status bits, how
// the two priority ranges meet, and what an IPP status means to a caller.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

namespace presslet::spooler::ipp {

class CIppStatusMap
{
public:
    // printer-state (3 idle, 4 processing, 5 stopped) and every
    // printer-state-reasons keyword, severity suffix included.
    static DWORD PrinterStatus(int printerState, const std::vector<std::string>& reasons);
    // job-state (3 pending .. 9 completed) and job-state-reasons.
    static DWORD JobStatus(int jobState, const std::vector<std::string>& reasons);
    // What a printer's condition means for the job it is printing: out of
    // paper, offline, waiting for someone, in error. A job's own reasons
    // never say so in CUPS.
    static DWORD JobStatusFromPrinter(DWORD printerStatus);
    static DWORD PrinterDerivedJobBits();
    // Whether a job in this state has left the queue.
    static bool IsFinished(int jobState) { return jobState >= 7; }

    // job-priority (1..100) to the spooler's 1..99 and back: 1..99 map to
    // themselves and 100 to 99, so a value read and written back unchanged
    // stays the same.
    static DWORD PriorityFromIpp(int ippPriority);
    static int PriorityToIpp(DWORD priority);

    // The one meaning of an answered request's status, for every request to
    // every server: a Win32 error number (ERROR_SUCCESS for the successful
    // statuses).
    static DWORD Error(int ippStatus);
    // The server refused the identity the request came with (or asked for
    // one): new credentials may let it through.
    static bool IsAccessStatus(int ippStatus);
    // What libcups reports when a request got no answer at all.
    static bool IsTransportStatus(int ippStatus);
};

} // namespace presslet::spooler::ipp
