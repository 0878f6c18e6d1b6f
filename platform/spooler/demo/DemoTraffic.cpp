// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/demo/DemoTraffic.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/win32/Kernel.h"

namespace presslet::spooler::demo {
namespace {

// Keeps a demo network busy from a background thread with random jobs, printing progress and
// printer faults. Start launches Run, which paces the events and calls Step for each; Step picks a
// printer and rolls for adding a job, advancing the printing or toggling a fault. All random
// choices come from one generator seeded in Start. The stop flag is shared under m_mutex, and Stop
// must have joined the old thread before Start will launch another.
const char* const kUsers[] = {"anna",   "bert",  "carla", "dora",  "erik",  "frida",
                              "gustav", "hanna", "ivan",  "jonas", "karin", "lena"};
const char* const kDocuments[] = {"Report.docx",  "Invoice.pdf", "Minutes.docx", "Slides.pptx",
                                  "Budget.xlsx",  "Letter.docx", "Photo.jpg",    "Drawing.dwg",
                                  "Contract.pdf", "Labels.docx", "Notes.txt",    "Manual.pdf"};

// Faults the generator injects and later clears, paper out and low toner
// most often.
const DWORD kFaults[] = {PRINTER_STATUS_PAPER_OUT, PRINTER_STATUS_PAPER_OUT,
                         PRINTER_STATUS_PAPER_JAM, PRINTER_STATUS_TONER_LOW,
                         PRINTER_STATUS_TONER_LOW, PRINTER_STATUS_PAUSED,
                         PRINTER_STATUS_OFFLINE,   PRINTER_STATUS_DOOR_OPEN};
// Has to cover each bit in kFaults; ToggleFault would never clear one that is left out.
constexpr DWORD kFaultMask = PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_PAPER_JAM |
                             PRINTER_STATUS_TONER_LOW | PRINTER_STATUS_PAUSED |
                             PRINTER_STATUS_OFFLINE | PRINTER_STATUS_DOOR_OPEN;

// An entry listed twice is twice as likely: paper out fills 2 of the 8 places in kFaults.
template <class T, std::size_t N> const T& Pick(const T (&a)[N], std::mt19937_64& rng)
{
    return a[rng() % N];
}

} // namespace

CDemoTraffic::CDemoTraffic(std::shared_ptr<CDemoNetwork> network) : m_net(std::move(network)) {}

// The thread uses this object, and destroying a std::thread that is still joinable ends the
// program, so it is joined first.
CDemoTraffic::~CDemoTraffic()
{
    Stop();
}

bool CDemoTraffic::Start(double eventsPerSecond, std::uint64_t seed)
{
    if (m_thread.joinable())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared before the thread exists; after an earlier Stop the new thread would otherwise
        // quit at once.
        m_bStop = false;
    }
    m_thread = std::thread([this, eventsPerSecond, seed] { Run(eventsPerSecond, seed); });
    return true;
}

void CDemoTraffic::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CDemoTraffic::Run(double eventsPerSecond, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    using Clock = std::chrono::steady_clock;
    // A rate of 4 gives 250 ms between events. Zero or less means no waiting at all, with steps
    // running back to back.
    const auto period = eventsPerSecond > 0
                            ? std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(1.0 / eventsPerSecond))
                            : Clock::duration::zero();
    auto next = Clock::now();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (period != Clock::duration::zero()) {
                // Counts from the previous deadline, not from now, so the time spent in Step does
                // not lower the rate. A lag of up to a second is made up, as a wait for a past
                // moment returns at once.
                next += period;
                const auto now = Clock::now();
                if (next < now - std::chrono::seconds(1))
                    next = now; // fell far behind: no burst to catch up
                m_cv.wait_until(lock, next, [this] { return m_bStop; });
            }
            // Tested on both paths, since without a period there is no wait to notice the flag.
            // The lock is released before Step, so Stop can set the flag meanwhile.
            if (m_bStop)
                return;
        }
        Step(rng);
    }
}

void CDemoTraffic::Step(std::mt19937_64& rng)
{
    m_nEvents.fetch_add(1);
    const std::string printer = m_net->PrinterByIndex(rng());
    if (printer.empty())
        return;
    const unsigned roll = static_cast<unsigned>(rng() % 100);
    std::size_t cap = m_nJobCap.load();
    // A cap of 0 means one that follows the network: 10 printers give 200, 20 give 240.
    if (cap == 0)
        cap = std::max<std::size_t>(200, 12 * m_net->PrinterCount());
    // Of 100 rolls, 30 add a job, 66 advance printing and 4 toggle a fault. At the cap, adding
    // turns into advancing, so the queues can drain.
    if (roll < 30) {
        if (m_net->JobCount() < cap)
            AddRandomJob(printer, rng);
        else
            m_net->AdvancePrinting(printer);
    } else if (roll < 96) {
        m_net->AdvancePrinting(printer);
    } else {
        ToggleFault(printer, rng);
    }
}

void CDemoTraffic::AddRandomJob(const std::string& printer, std::mt19937_64& rng)
{
    JobData job;
    const char* user = Pick(kUsers, rng);
    job.UserName = user;
    job.NotifyName = user;
    job.MachineName = std::string("\\\\WS-") + user;
    job.Document = Pick(kDocuments, rng);
    job.Datatype = "RAW";
    job.PrintProcessor = "WinPrint";
    job.Status = JOB_STATUS_SPOOLING;
    // One job in ten draws a priority from 1 to 99; the others get 1.
    job.Priority = (rng() % 10 == 0) ? 1 + static_cast<DWORD>(rng() % 99) : 1;
    job.TotalPages = 0;
    GetSystemTime(&job.Submitted);
    m_net->AddJob(printer, std::move(job), 1 + static_cast<DWORD>(rng() % 24));
}

void CDemoTraffic::ToggleFault(const std::string& printer, std::mt19937_64& rng)
{
    PrinterData info;
    if (m_net->PrinterInfo(printer, info))
        return;
    // A set fault is cleared at the next visit, whoever set it; a healthy printer gets one in a
    // third of its visits. The error flag alone does not count as a fault.
    if (info.Status & kFaultMask) {
        // Recover from whatever went wrong, with the error flag.
        m_net->SetPrinterStatus(printer, 0, kFaultMask | PRINTER_STATUS_ERROR);
    } else if (rng() % 3 == 0) {
        const DWORD fault = Pick(kFaults, rng);
        const DWORD error = (fault & (PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_DOOR_OPEN))
                                ? PRINTER_STATUS_ERROR
                                : 0;
        m_net->SetPrinterStatus(printer, fault | error, 0);
    }
}

} // namespace presslet::spooler::demo
