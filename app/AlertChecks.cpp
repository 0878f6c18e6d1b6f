// SPDX-License-Identifier: Apache-2.0
#include "app/AlertChecks.h"

#include <ctime>
#include <vector>

#include "Shared/include/Job.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/WinSpool.h"

namespace {

int64_t ToUtcSeconds(const SYSTEMTIME& st)
{
    std::tm tm{};
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_sec = st.wSecond;
    // timegm takes the fields as universal time, where mktime would shift them by the local zone.
    // 00:01:00 on 1 January 1970 gives 60.
    return static_cast<int64_t>(timegm(&tm));
}

// A job in one of these states is printing, held by someone, or leaving.
constexpr DWORD kNotWaiting = JOB_STATUS_PRINTING | JOB_STATUS_PAUSED | JOB_STATUS_DELETING |
                              JOB_STATUS_DELETED | JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE;

} // namespace

CAlertChecks::~CAlertChecks()
{
    Stop();
}

bool CAlertChecks::Round(Work work)
{
    if (m_bStop || IsRunning())
        return false;
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // ends the program.
    if (m_thread.joinable())
        m_thread.join();
    // Cleared before the thread starts; afterwards it could overwrite the worker's own true, and
    // the round would seem to run for ever.
    m_bDone = false;
    m_thread = std::thread([this, w = std::move(work)] {
        Run(w);
        m_bDone = true;
    });
    return true;
}

void CAlertChecks::Stop()
{
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool CAlertChecks::ServerAnswers(const std::string& sPrinter)
{
    // OpenPrinterA takes a writable name, hence the copy with its own zero.
    std::vector<char> name(sPrinter.begin(), sPrinter.end());
    name.push_back('\0');
    HANDLE h = nullptr;
    if (OpenPrinterA(name.data(), &h, nullptr)) {
        ClosePrinter(h);
        return true;
    }
    // Refusing us, or not knowing the printer, is an answer too.
    const DWORD e = GetLastError();
    return e != RPC_S_SERVER_UNAVAILABLE && e != ERROR_BAD_NETPATH;
}

DWORD CAlertChecks::CountWaiting(const std::string& sPrinter, uint32_t nWaitSeconds,
                                 int64_t nNowUtc)
{
    CPrinterJobs jobs(sPrinter);
    // A queue that cannot be read gives no records and so counts 0.
    jobs.GetCount();
    DWORD n = 0;
    const JOB_INFO_2* pInfo = nullptr;
    while (jobs.GetNextJobInfo(&pInfo)) {
        if (pInfo->Status & kNotWaiting)
            continue;
        // The limit itself does not count: with 600 seconds, a job aged 600 is left out and one
        // aged 601 is counted.
        if (nNowUtc - ToUtcSeconds(pInfo->Submitted) > static_cast<int64_t>(nWaitSeconds))
            ++n;
    }
    return n;
}

void CAlertChecks::Run(const Work& work)
{
    for (const auto& [server, printer] : work.servers) {
        const bool bAnswers = ServerAnswers(printer);
        // Tested after the slow call and before the callback, so a stop during the call keeps its
        // answer back.
        if (m_bStop)
            return;
        if (m_fnServer)
            m_fnServer(server, bAnswers);
    }
    if (work.nWaitSeconds == 0)
        return;
    // One time for the whole round, so slow queues do not make later jobs look older.
    const int64_t nNow = static_cast<int64_t>(std::time(nullptr));
    for (const std::string& printer : work.printersWithJobs) {
        const DWORD n = CountWaiting(printer, work.nWaitSeconds, nNow);
        if (m_bStop)
            return;
        if (m_fnJobs)
            m_fnJobs(printer, n);
    }
}
