// SPDX-License-Identifier: Apache-2.0
#include "app/AlertChecks.h"

#include <chrono>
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
    return static_cast<int64_t>(timegm(&tm));
}

// A job in one of these states is printing, held by someone, or leaving.
constexpr DWORD kNotWaiting = JOB_STATUS_PRINTING | JOB_STATUS_PAUSED | JOB_STATUS_DELETING |
                              JOB_STATUS_DELETED | JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE;

} // namespace

CAlertChecks::CAlertChecks(uint32_t nPeriodMs) : m_nPeriodMs(nPeriodMs) {}

CAlertChecks::~CAlertChecks()
{
    Stop();
}

void CAlertChecks::Start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable())
        return;
    m_bStop = false;
    m_thread = std::thread([this] { Run(); });
}

void CAlertChecks::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CAlertChecks::SetWork(Work work)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_work = std::move(work);
}

void CAlertChecks::Kick()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bKicked = true;
    }
    m_cv.notify_all();
}

bool CAlertChecks::ServerAnswers(const std::string& sPrinter)
{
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
    jobs.GetCount();
    DWORD n = 0;
    const JOB_INFO_2* pInfo = nullptr;
    while (jobs.GetNextJobInfo(&pInfo)) {
        if (pInfo->Status & kNotWaiting)
            continue;
        if (nNowUtc - ToUtcSeconds(pInfo->Submitted) > static_cast<int64_t>(nWaitSeconds))
            ++n;
    }
    return n;
}

void CAlertChecks::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cv.wait_for(lock, std::chrono::milliseconds(m_nPeriodMs),
                      [this] { return m_bStop || m_bKicked; });
        if (m_bStop)
            return;
        m_bKicked = false;
        const Work work = m_work;
        lock.unlock();
        for (const auto& [server, printer] : work.servers) {
            const bool bAnswers = ServerAnswers(printer);
            if (m_fnServer)
                m_fnServer(server, bAnswers);
            std::lock_guard<std::mutex> stop(m_mutex);
            if (m_bStop)
                return;
        }
        if (work.nWaitSeconds > 0) {
            const int64_t nNow = static_cast<int64_t>(std::time(nullptr));
            for (const std::string& printer : work.printersWithJobs) {
                const DWORD n = CountWaiting(printer, work.nWaitSeconds, nNow);
                if (m_fnJobs)
                    m_fnJobs(printer, n);
                std::lock_guard<std::mutex> stop(m_mutex);
                if (m_bStop)
                    return;
            }
        }
        lock.lock();
    }
}
