// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppFeedState.h"

#include <algorithm>
#include <limits>

namespace presslet::spooler::ipp {

void CIppFeedState::Subscribed()
{
    m_nNextSeq = 1;
    m_bNumbersUsedUp = false;
}

void CIppFeedState::LeaseGranted(int seconds, Clock::time_point now)
{
    m_nLease = seconds;
    // The granted lease may be shorter than the one asked for.
    int granted = m_nLease > 0 ? m_nLease : m_options.nLeaseSeconds;
    int wanted = std::min(m_options.nLeaseSeconds, granted);
    auto ms = std::max(500, wanted * 1000 / 3);
    m_tRenew = now + std::chrono::milliseconds(ms);
}

bool CIppFeedState::Take(int seq)
{
    // Asked from NextSeq on, cupsd never sends older events: a lower number
    // means the numbering started again, a higher one that it dropped events
    // we never saw.
    const bool followsOn = seq == m_nNextSeq;
    if (seq == std::numeric_limits<int>::max())
        m_bNumbersUsedUp = true;
    else
        m_nNextSeq = seq + 1;
    return followsOn;
}

bool CIppFeedState::TakeNumbersUsedUp()
{
    const bool usedUp = m_bNumbersUsedUp;
    m_bNumbersUsedUp = false;
    return usedUp;
}

std::chrono::milliseconds CIppFeedState::NextInterval(std::size_t events)
{
    using ms = std::chrono::milliseconds;
    const ms busy(m_options.dwBusyPollMs);
    const ms idle(std::max(m_options.dwBusyPollMs, m_options.dwPollMs));
    if (events >= 20)
        m_interval = ms(0); // more may be waiting: ask again at once
    else if (events >= 5)
        m_interval = busy;
    else if (events > 0)
        m_interval = busy * 2; // a trickle: half the requests, still quick
    else
        m_interval = std::max(busy * 2, m_interval * 2);
    m_interval = std::min(m_interval, idle);
    return m_interval;
}

std::chrono::milliseconds CIppFeedState::GapPause()
{
    const int n = std::min(m_nGapsInARow++, 8);
    if (n == 0)
        return std::chrono::milliseconds(0);
    const std::chrono::milliseconds first(std::max<DWORD>(m_options.dwPollMs, 20));
    return std::min(first * (1 << (n - 1)), std::chrono::milliseconds(10000));
}

bool CIppFeedState::RereadsDue(Clock::time_point now) const
{
    return !m_rereads.empty() &&
           now - m_tReread >= std::chrono::milliseconds(std::max<DWORD>(m_options.dwPollMs, 1));
}

std::set<DWORD> CIppFeedState::TakeRereads(Clock::time_point now)
{
    m_tReread = now;
    std::set<DWORD> out;
    out.swap(m_rereads);
    return out;
}

} // namespace presslet::spooler::ipp
