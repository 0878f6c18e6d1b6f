// SPDX-License-Identifier: Apache-2.0
// The mirror fed answers as the server object would hand them over: what it
// keeps after a printers answer and a jobs answer, what it does with printers
// and jobs an answer lacks, and the records each change posts to the
// channels that watch the queue.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/spooler/ipp/IppMirror.h"
#include "platform/win32/NotifyChannel.h"
#include "platform/win32/WinSpool.h"

using namespace presslet::spooler;
using namespace presslet::spooler::ipp;

namespace {

using JobEntry = CIppMirror::JobEntry;
using Records = std::vector<std::string>;

// jobs: the count the server gives (queued-job-count).
PrinterData Printer(const std::string& queue, DWORD status = 0, DWORD jobs = 0)
{
    PrinterData p;
    p.PrinterName = queue;
    p.Status = status;
    p.cJobs = jobs;
    return p;
}

JobEntry Job(const std::string& queue, DWORD id, const std::string& document, DWORD status = 0,
             int ippPriority = 50)
{
    JobEntry e;
    e.queueKey = queue;
    e.data.JobId = id;
    e.data.PrinterName = queue;
    e.data.Document = document;
    e.data.Status = status;
    e.ippPriority = ippPriority;
    return e;
}

// A channel on one queue that asks for the printer's status and job count
// and each job's status, document and position.
std::shared_ptr<CNotifyChannel> Channel()
{
    static WORD printerFields[] = {PRINTER_NOTIFY_FIELD_STATUS, PRINTER_NOTIFY_FIELD_CJOBS};
    static WORD jobFields[] = {JOB_NOTIFY_FIELD_STATUS, JOB_NOTIFY_FIELD_DOCUMENT,
                               JOB_NOTIFY_FIELD_POSITION};
    static PRINTER_NOTIFY_OPTIONS_TYPE types[] = {
        {PRINTER_NOTIFY_TYPE, 0, 0, 0, 2, printerFields},
        {JOB_NOTIFY_TYPE, 0, 0, 0, 3, jobFields},
    };
    static PRINTER_NOTIFY_OPTIONS options{2, 0, 2, types};
    return std::make_shared<CNotifyChannel>(PRINTER_CHANGE_ALL, &options);
}

std::string Field(const NotifyItem& item)
{
    if (item.Type == PRINTER_NOTIFY_TYPE)
        switch (item.Field) {
        case PRINTER_NOTIFY_FIELD_STATUS:
            return "P.status";
        case PRINTER_NOTIFY_FIELD_CJOBS:
            return "P.jobs";
        }
    switch (item.Field) {
    case JOB_NOTIFY_FIELD_STATUS:
        return "J" + std::to_string(item.Id) + ".status";
    case JOB_NOTIFY_FIELD_DOCUMENT:
        return "J" + std::to_string(item.Id) + ".document";
    case JOB_NOTIFY_FIELD_POSITION:
        return "J" + std::to_string(item.Id) + ".position";
    }
    return "?";
}

// Every record pending on the channel, one "field=value" each, in the order
// posted; the change bits of the block go first.
Records Take(CNotifyChannel& ch)
{
    CNotifyChannel::Block b = ch.Take();
    Records out;
    if (b.dwChange == 0 && b.items.empty())
        return out;
    char bits[32];
    std::snprintf(bits, sizeof bits, "change=%04x", static_cast<unsigned>(b.dwChange));
    out.emplace_back(bits);
    for (const NotifyItem& item : b.items) {
        std::string value = item.bBuffer
                                ? std::string(reinterpret_cast<const char*>(item.buffer.data()))
                                : std::to_string(item.adwData[0]);
        out.push_back(Field(item) + "=" + value);
    }
    return out;
}

// The last value of each field in records.
std::map<std::string, std::string> Last(const Records& records)
{
    std::map<std::string, std::string> out;
    for (const std::string& r : records) {
        auto eq = r.find('=');
        out[r.substr(0, eq)] = r.substr(eq + 1);
    }
    return out;
}

// The mirror holds q1 (jobs 1 and 2) and q2 (job 3); ch watches q1.
struct Scene {
    Scene()
    {
        watchers.Add("q1", {"q1", ch});
        mirror.Fill({Printer("q1"), Printer("Q2")},
                    {Job("q1", 1, "a"), Job("q1", 2, "b"), Job("q2", 3, "c")}, false);
        Take(*ch);
    }

    CIppWatchers watchers;
    CIppMirror mirror{watchers};
    std::shared_ptr<CNotifyChannel> ch = Channel();
};

} // namespace

TEST(IppMirror, AWholeReadIsKeptWithJobsCountedAndNumbered)
{
    CIppWatchers watchers;
    CIppMirror mirror(watchers);
    EXPECT_FALSE(mirror.Live());
    // Job 5 outranks the older job 4; queue keys are lower case, names kept.
    mirror.Fill({Printer("Office"), Printer("lab")},
                {Job("office", 4, "old"), Job("office", 5, "urgent", 0, 90), Job("lab", 6, "x")},
                false);
    EXPECT_TRUE(mirror.Live());
    ASSERT_EQ(mirror.Printers().size(), 2u);
    ASSERT_TRUE(mirror.Printer("office"));
    EXPECT_EQ(*mirror.Printer("office")->PrinterName, "Office");
    EXPECT_EQ(mirror.Printer("office")->cJobs, 2u);
    EXPECT_EQ(mirror.Printer("lab")->cJobs, 1u);
    EXPECT_EQ(mirror.Printer("Office"), nullptr);
    std::vector<DWORD> order;
    for (const JobEntry* e : mirror.QueueJobs("office"))
        order.push_back(e->data.JobId);
    EXPECT_EQ(order, (std::vector<DWORD>{5, 4}));
    EXPECT_EQ(mirror.Job(4)->data.Position, 2u);
    EXPECT_EQ(mirror.Position("office", 5), 1u);
    EXPECT_EQ(mirror.Position("office", 99), JOB_POSITION_UNSPECIFIED);

    // Not live: positions are unknown, and a clear forgets everything.
    mirror.SetLive(false);
    EXPECT_EQ(mirror.Position("office", 5), JOB_POSITION_UNSPECIFIED);
    mirror.NoteAccessible("office");
    mirror.Clear();
    EXPECT_TRUE(mirror.Printers().empty());
    EXPECT_EQ(mirror.Job(4), nullptr);
    EXPECT_FALSE(mirror.KnownAccessible("office"));
}

TEST(IppMirror, APrintersAnswerPostsWhatChangedAndEndsPrintersItLacks)
{
    struct {
        const char* what;
        std::vector<PrinterData> answer;
        Records posted;
        std::vector<std::string> kept;
    } cases[] = {
        {"the same answer again: nothing to tell",
         {Printer("q1", 0, 2), Printer("q2", 0, 1)},
         {},
         {"q1", "q2"}},
        {"q1 paused: its status, nothing else",
         {Printer("q1", PRINTER_STATUS_PAUSED, 2), Printer("q2", 0, 1)},
         {"change=0002", "P.status=1"},
         {"q1", "q2"}},
        {"q1 gone: its jobs leave, then the printer",
         {Printer("q2", 0, 1)},
         {"change=0406", "P.jobs=1", "J1.status=256", "P.jobs=0", "J2.status=256"},
         {"q2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        s.mirror.TakePrinterList(c.answer);
        EXPECT_EQ(Take(*s.ch), c.posted);
        std::vector<std::string> kept;
        for (const auto& [key, p] : s.mirror.Printers())
            kept.push_back(key);
        EXPECT_EQ(kept, c.kept);
    }
    // Gone, then back: its watchers hear it whole, without the jobs that left.
    Scene s;
    s.mirror.TakePrinterList({Printer("q2", 0, 1)});
    Take(*s.ch);
    s.mirror.TakePrinterList({Printer("q1"), Printer("q2", 0, 1)});
    EXPECT_EQ(Take(*s.ch), (Records{"change=0002", "P.status=0", "P.jobs=0"}));
    EXPECT_EQ(s.mirror.Job(1), nullptr);
    EXPECT_NE(s.mirror.Job(3), nullptr); // another queue's job stays
}

TEST(IppMirror, AJobsAnswerAddsChangesAndEndsJobs)
{
    struct {
        const char* what;
        std::string queueKey; // whose jobs the answer lists; empty: every queue's
        std::vector<JobEntry> answer;
        Records posted;
        std::vector<DWORD> kept;
    } cases[] = {
        {"the same answer: nothing",
         "",
         {Job("q1", 1, "a"), Job("q1", 2, "b"), Job("q2", 3, "c")},
         {},
         {1, 2, 3}},
        {"job 2 renamed: its document only",
         "",
         {Job("q1", 1, "a"), Job("q1", 2, "b2"), Job("q2", 3, "c")},
         {"change=0200", "J2.document=b2"},
         {1, 2, 3}},
        {"job 7 new: reported whole, status first, and counted",
         "",
         {Job("q1", 1, "a"), Job("q1", 2, "b"), Job("q1", 7, "new"), Job("q2", 3, "c")},
         {"change=0102", "P.jobs=3", "J7.status=0", "J7.document=new", "J7.position=3"},
         {1, 2, 3, 7}},
        {"job 1 missing from a whole answer: it left, deleted",
         "",
         {Job("q1", 2, "b"), Job("q2", 3, "c")},
         {"change=0402", "P.jobs=1", "J1.status=256"},
         {2, 3}},
        {"q1's own answer lacks job 2: only q1's jobs are judged",
         "q1",
         {Job("q1", 1, "a")},
         {"change=0402", "P.jobs=1", "J2.status=256"},
         {1, 3}},
        {"job 3 moved to q1: new there (q2's watchers would hear it leave)",
         "q1",
         {Job("q1", 1, "a"), Job("q1", 2, "b"), Job("q1", 3, "c")},
         {"change=0102", "P.jobs=3", "J3.status=0", "J3.document=c", "J3.position=3"},
         {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        s.mirror.TakeJobList(c.queueKey, c.answer);
        EXPECT_EQ(Take(*s.ch), c.posted);
        std::vector<DWORD> kept;
        for (DWORD id : {1, 2, 3, 7})
            if (s.mirror.Job(id))
                kept.push_back(id);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(IppMirror, AFinishedJobIsToldOnce)
{
    Scene s;
    // A known job leaves with the status the event gave.
    s.mirror.JobFinished(1, "q1", JOB_STATUS_PRINTING);
    EXPECT_EQ(Take(*s.ch), (Records{"change=0402", "P.jobs=1", "J1.status=272"}));
    s.mirror.JobFinished(1, "q1", 0);
    EXPECT_EQ(Take(*s.ch), Records{});
    // One that ended before anyone here knew it: its status alone, once.
    s.mirror.JobFinished(9, "Q1", 0);
    EXPECT_EQ(Take(*s.ch), (Records{"change=0400", "J9.status=0"}));
    s.mirror.JobFinished(9, "q1", 0);
    EXPECT_EQ(Take(*s.ch), Records{});
    // Restarted, it ends again and is told again.
    s.mirror.JobActive(9);
    s.mirror.JobFinished(9, "q1", 0);
    EXPECT_EQ(Take(*s.ch), (Records{"change=0400", "J9.status=0"}));
}

TEST(IppMirror, AJobReadOnItsOwn)
{
    Scene s;
    JobEntry held = Job("q1", 2, "b", JOB_STATUS_PAUSED);
    s.mirror.JobRead(2, &held);
    EXPECT_EQ(Take(*s.ch), (Records{"change=0200", "J2.status=1"}));
    // The server has no such job, or says it is finished: it leaves.
    s.mirror.JobRead(2, nullptr);
    EXPECT_EQ(Take(*s.ch), (Records{"change=0402", "P.jobs=1", "J2.status=256"}));
    JobEntry done = Job("q1", 1, "a", JOB_STATUS_DELETED | JOB_STATUS_ERROR);
    s.mirror.JobRead(1, &done);
    EXPECT_EQ(Take(*s.ch), (Records{"change=0402", "P.jobs=0", "J1.status=258"}));
    EXPECT_EQ(s.mirror.QueueJobs("q1").size(), 0u);
}

TEST(IppMirror, APrinterInTroubleShowsOnItsPrintingJobs)
{
    Scene s;
    s.mirror.JobSeen(Job("q1", 1, "a", JOB_STATUS_PRINTING));
    Take(*s.ch);
    // Its paper runs out: the printer's status, then the printing job's.
    s.mirror.PrinterRead("q1", Printer("q1", PRINTER_STATUS_PAPER_OUT));
    EXPECT_EQ(Take(*s.ch), (Records{"change=0202", "P.status=16", "J1.status=80"}));
    EXPECT_EQ(s.mirror.Printer("q1")->cJobs, 2u); // a read keeps the mirror's count
    s.mirror.PrinterRead("q1", Printer("q1"));
    EXPECT_EQ(Take(*s.ch), (Records{"change=0202", "P.status=0", "J1.status=16"}));
    // The server stops answering: unavailable, on top of what it was.
    s.mirror.MarkDown();
    EXPECT_EQ(Take(*s.ch), (Records{"change=0002", "P.status=4096"}));
    EXPECT_EQ(s.mirror.Printer("q2")->Status, PRINTER_STATUS_NOT_AVAILABLE);
}

TEST(IppMirrorFill, WatchersOfJobsShownBeforeHearWhatChangedSince)
{
    CIppWatchers watchers;
    auto ch1 = Channel(), ch2 = Channel();
    watchers.Add("q1", {"q1", ch1});
    watchers.Add("q2", {"\\\\host\\q2", ch2});
    for (bool tell : {true, false}) {
        SCOPED_TRACE(tell);
        CIppMirror mirror(watchers);
        // Before the subscription ran, callers were shown q1's jobs 1 and 2.
        mirror.StorePrinters({Printer("q1"), Printer("q2")});
        mirror.StoreQueueJobs("q1", {Job("q1", 1, "a"), Job("q1", 2, "b")});
        EXPECT_EQ(Take(*ch1), Records{});
        mirror.Fill({Printer("q1"), Printer("q2")},
                    {Job("q1", 2, "b2"), Job("q1", 4, "d"), Job("q2", 5, "e")}, tell);
        if (tell) // what each field ends at; the counts pass through the steps
            EXPECT_EQ(Last(Take(*ch1)), (std::map<std::string, std::string>{{"change", "0702"},
                                                                            {"J1.status", "256"},
                                                                            {"J2.document", "b2"},
                                                                            {"J2.position", "2"},
                                                                            {"J4.document", "d"},
                                                                            {"J4.position", "3"},
                                                                            {"J4.status", "0"},
                                                                            {"P.jobs", "2"}}));
        else // after lost events: everyone reads everything anew
            EXPECT_EQ(Take(*ch1), (Records{"change=0002", "P.jobs=2"}));
        EXPECT_EQ(Take(*ch2), (Records{"change=0002", "P.jobs=1"}));
        EXPECT_EQ(mirror.Job(1), nullptr);
        EXPECT_EQ(mirror.Job(4)->data.Position, 2u);
        EXPECT_EQ(mirror.Job(5)->data.Position, 1u);
    }
}

// A server that refused a subscription is read whole at each turn; the
// mirror counts each queue's jobs from the jobs answer, so the count stays
// what the server holds whichever way the jobs came and went.
TEST(IppMirror, AServerReadWholeAtEachTurnKeepsItsJobCounts)
{
    CIppWatchers watchers;
    auto ch = Channel();
    watchers.Add("q1", {"q1", ch});
    CIppMirror mirror(watchers);
    struct {
        const char* what;
        std::vector<PrinterData> printers; // with the server's own count
        std::vector<JobEntry> jobs;
        DWORD count;
        Records posted;
    } turns[] = {
        {"the first read: everything is new",
         {Printer("q1", 0, 1), Printer("q2", 0, 0)},
         {Job("q1", 1, "a")},
         1,
         {"change=0102", "P.status=0", "P.jobs=0", "P.jobs=1", "J1.status=0", "J1.document=a",
          "J1.position=1"}},
        {"the same read: nothing to tell",
         {Printer("q1", 0, 1), Printer("q2", 0, 0)},
         {Job("q1", 1, "a")},
         1,
         {}},
        {"job 2 came",
         {Printer("q1", 0, 2), Printer("q2", 0, 0)},
         {Job("q1", 1, "a"), Job("q1", 2, "b")},
         2,
         {"change=0102", "P.jobs=2", "J2.status=0", "J2.document=b", "J2.position=2"}},
        {"job 1 left, job 3 came, q2 gone",
         {Printer("q1", 0, 2)},
         {Job("q1", 2, "b"), Job("q1", 3, "c")},
         2,
         {"change=0502", "P.jobs=3", "J3.status=0", "J3.document=c", "J3.position=3", "P.jobs=2",
          "J1.status=256"}},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(t.what);
        mirror.Compare(t.printers, t.jobs);
        EXPECT_TRUE(mirror.Live());
        ASSERT_TRUE(mirror.Printer("q1"));
        EXPECT_EQ(mirror.Printer("q1")->cJobs, t.count);
        EXPECT_EQ(Take(*ch), t.posted);
    }
    EXPECT_EQ(mirror.Printer("q2"), nullptr);
    // After an outage (not live) it starts empty: watchers hear it whole.
    mirror.SetLive(false);
    mirror.Compare({Printer("q1", 0, 2)}, {Job("q1", 2, "b"), Job("q1", 3, "c")});
    EXPECT_EQ(mirror.Printer("q1")->cJobs, 2u);
    EXPECT_EQ(Last(Take(*ch))["P.jobs"], "2");
}
