// SPDX-License-Identifier: Apache-2.0
// The numbers and times of one server's event feed: which event number is
// asked for next, how long until the next Get-Notifications, when the lease
// is renewed. It sends nothing; the server object tells it what the answers
// said, so its rules can be tried without a server.
#pragma once

#include <chrono>
#include <cstddef>
#include <set>

#include "platform/spooler/ipp/IppOptions.h"

namespace presslet::spooler::ipp {

class CIppFeedState
{
public:
    using Clock = std::chrono::steady_clock;

    explicit CIppFeedState(const CIppOptions& options) : m_options(options) {}

    // A new subscription: its events are numbered from 1.
    void Subscribed();
    // The lease the server says it granted in seconds (0: no end); the
    // renewal is due well before it ends.
    void LeaseGranted(int seconds, Clock::time_point now);
    int Lease() const { return m_nLease; }
    bool RenewDue(Clock::time_point now) const { return now >= m_tRenew; }

    int NextSeq() const { return m_nNextSeq; }
    // One event's number; false when it does not follow on from the last
    // (events were missed, or the numbering started again).
    bool Take(int seq);
    // Whether the highest number there is came, so that no later event can
    // be asked for; the question clears it.
    bool TakeNumbersUsedUp();

    // How long until the next Get-Notifications, from how many events the
    // last one brought.
    std::chrono::milliseconds NextInterval(std::size_t events);
    // How long after a gap in the numbers the mirror is read anew; gaps in a
    // row wait longer and longer.
    std::chrono::milliseconds GapPause();
    // Events followed on: the next gap waits nothing again.
    void NoGap() { m_nGapsInARow = 0; }

    // Jobs to read again: an event said something changed that it does not
    // carry (a hold time, a priority). After a quiet spell they are read at
    // once; while they keep coming, those of one idle interval are read
    // together.
    void RereadLater(DWORD jobId) { m_rereads.insert(jobId); }
    // Read otherwise (a read of new jobs took it, it finished, a whole read).
    void RereadDone(DWORD jobId) { m_rereads.erase(jobId); }
    void ForgetRereads() { m_rereads.clear(); }
    bool RereadsDue(Clock::time_point now) const;
    // The jobs to read now; from now on the next ones gather.
    std::set<DWORD> TakeRereads(Clock::time_point now);

private:
    CIppOptions m_options;
    int m_nNextSeq = 1;
    bool m_bNumbersUsedUp = false;
    int m_nGapsInARow = 0;
    std::chrono::milliseconds m_interval{0};
    int m_nLease = 0; // seconds granted
    Clock::time_point m_tRenew;
    std::set<DWORD> m_rereads;
    Clock::time_point m_tReread; // the last read of gathered jobs
};

} // namespace presslet::spooler::ipp
