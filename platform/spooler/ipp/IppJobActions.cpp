// SPDX-License-Identifier: Apache-2.0
// Moving a job to another queue, the server's test page and the finished
// jobs of a queue.
#include "platform/spooler/ipp/IppServer.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <unistd.h>

#include "platform/spooler/ipp/IppMessage.h"
#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppRecords.h"
#include "platform/spooler/ipp/IppStatusMap.h"

namespace presslet::spooler::ipp {

namespace {

// The banner cupsd makes the test page from: its own template "test",
// with the printer's particulars on it.
constexpr const char kTestPageBanner[] =
    "#CUPS-BANNER\n"
    "Template test\n"
    "Show printer-name printer-info printer-location printer-make-and-model "
    "printer-driver-name printer-driver-version paper-size imageable-area job-id options "
    "time-at-creation time-at-processing\n"
    "Header Printer Test Page\n"
    "Footer Printer Test Page\n";

// The finished jobs' pages: small enough that an answer arrives within the
// time limit, overlapping lest a job that leaves the history meanwhile
// pushes another past a page's edge.
constexpr int kFinishedPage = 500;
constexpr int kFinishedOverlap = 20;

const char* const kFinishedExtra[] = {"time-at-completed", "job-preserved"};

} // namespace

DWORD CIppServer::MoveJob(const std::string& queue, DWORD jobId, const std::string& targetQueue)
{
    if (!CIppName::IsValidQueue(targetQueue))
        return ERROR_INVALID_PRINTER_NAME;
    return Call([&]() -> DWORD {
        JobEntry read;
        if (DWORD e = ReadOneJob(jobId, read))
            return e;
        if (read.queueKey != Lower(queue))
            return ERROR_INVALID_PARAMETER;
        if (read.queueKey == Lower(targetQueue))
            return ERROR_SUCCESS;
        CIppMessage req = JobRequest(IPP_OP_CUPS_MOVE_JOB, queue, jobId);
        ippAddString(req.get(), IPP_TAG_JOB, IPP_TAG_URI, "job-printer-uri", nullptr,
                     PrinterUri(targetQueue).c_str());
        const DWORD e = Request(std::move(req), "/jobs/", nullptr);
        // The mirror sees the job on its new queue: it leaves the old one's
        // watchers and comes to the new one's now, not a tick later.
        if (e == ERROR_SUCCESS)
            AfterJobCommand(jobId);
        return e;
    });
}

DWORD CIppServer::PrintTestPage(const std::string& queue, DWORD* pJobId)
{
    if (pJobId)
        *pJobId = 0;
    return Call([&]() -> DWORD {
        char path[] = "/tmp/presslet-testpage-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            return ERROR_CANTWRITE;
        const ssize_t n = write(fd, kTestPageBanner, sizeof kTestPageBanner - 1);
        close(fd);
        if (n != static_cast<ssize_t>(sizeof kTestPageBanner - 1)) {
            unlink(path);
            return ERROR_CANTWRITE;
        }
        CIppMessage req = NewRequest(IPP_OP_PRINT_JOB, queue);
        ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "Test Page");
        ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     "application/vnd.cups-banner");
        CIppMessage resp;
        const DWORD e =
            Request(std::move(req), CIppName::PrinterResource(queue), &resp, nullptr, path);
        unlink(path);
        if (e == ERROR_ACCESS_DENIED)
            m_sLastDenied = queue;
        if (e != ERROR_SUCCESS)
            return e;
        ipp_attribute_t* id = ippFindAttribute(resp.get(), "job-id", IPP_TAG_INTEGER);
        const int jobId = id ? ippGetInteger(id, 0) : 0;
        if (jobId <= 0)
            return ERROR_BAD_NET_RESP;
        if (pJobId)
            *pJobId = static_cast<DWORD>(jobId);
        AfterJobCommand(static_cast<DWORD>(jobId));
        return ERROR_SUCCESS;
    });
}

DWORD CIppServer::ReadFinishedJobs(const std::string& queue, DWORD first, DWORD count,
                                   std::vector<FinishedJobData>& out)
{
    out.clear();
    return Call([&]() -> DWORD {
        std::vector<const char*> names(kJobAttributes, kJobAttributes + kJobAttributeCount);
        names.insert(names.end(), std::begin(kFinishedExtra), std::end(kFinishedExtra));
        // cupsd counts first-index over every queue, so the server's history
        // is read page by page and this queue's jobs picked from it.
        const std::string key = Lower(queue);
        std::vector<std::pair<long long, FinishedJobData>> found;
        std::set<DWORD> seen;
        for (int index = 1;; index += kFinishedPage - kFinishedOverlap) {
            CIppMessage req = NewRequest(IPP_OP_GET_JOBS, std::string());
            ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                         "completed");
            ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "first-index", index);
            ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", kFinishedPage);
            AddRequested(req.get(), names.data(), static_cast<int>(names.size()));
            CIppMessage resp;
            if (DWORD e = RequestFor(queue, std::move(req), "/", &resp))
                return e;
            int groups = 0;
            size_t fresh = 0;
            for (const CIppRecords& g : CIppRecords::Groups(resp.get(), IPP_TAG_JOB)) {
                ++groups;
                FinishedJobData f;
                g.FillJob(f.data);
                if (f.data.JobId == 0 || !seen.insert(f.data.JobId).second)
                    continue;
                ++fresh;
                if (Lower(f.data.PrinterName.value_or(std::string())) != key)
                    continue;
                const long long done = g.Integer("time-at-completed");
                if (done > 0)
                    f.Completed = CIppRecords::SystemTimeFromUnix(done);
                f.bFilesKept = g.Boolean("job-preserved");
                found.emplace_back(done, std::move(f));
            }
            if (groups < kFinishedPage)
                break;
            if (fresh == 0)
                return DWORD(ERROR_BAD_NET_RESP); // the same page whatever the index
        }
        // Newest first: by the time it finished, then by number.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first > b.first;
            return a.second.data.JobId > b.second.data.JobId;
        });
        for (size_t i = first; i < found.size() && out.size() < count; ++i)
            out.push_back(std::move(found[i].second));
        return DWORD(ERROR_SUCCESS);
    });
}

} // namespace presslet::spooler::ipp
