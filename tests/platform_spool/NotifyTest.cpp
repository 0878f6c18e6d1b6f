// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Kernel.h"
#include "platform/win32/NotifyChannel.h"
#include "platform/win32/WinSpool.h"
#include "tests/support/FakeSpooler.h"

using presslet::spooler::CNotifyChannel;
using presslet::spooler::JobData;
using presslet::spooler::JobFieldItem;
using presslet::spooler::NotifyItem;
using presslet::spooler::OptString;
using presslet::spooler::PrinterData;
using presslet::spooler::PrinterFieldItem;
using presslet::test::Fake;

namespace {

// The request shapes the change engine uses.
struct Request {
    // Builds the chain opts -> t -> fields inside one object. The parameter hides the member of
    // the same name and has been moved from, so the count and the pointer must be read through
    // this->fields. Changing the vector afterwards could leave t.Count or t.pFields stale.
    Request(WORD type, std::vector<WORD> fields) : fields(std::move(fields))
    {
        t.Type = type;
        t.Count = static_cast<DWORD>(this->fields.size());
        t.pFields = this->fields.data();
        opts.Version = 2;
        opts.Flags = PRINTER_NOTIFY_OPTIONS_REFRESH;
        opts.Count = 1;
        opts.pTypes = &t;
    }
    // A copy would still point at the t and the field storage of its source. Declaring this also
    // removes the implicit move, so the helpers below hand out requests on the heap.
    Request(const Request&) = delete;
    std::vector<WORD> fields;
    PRINTER_NOTIFY_OPTIONS_TYPE t{};
    PRINTER_NOTIFY_OPTIONS opts{};
};

// The caller owns the result; the fixture puts it into a unique_ptr. The field order matters,
// because the printer refresh test reads its items by position in this list.
Request* PrinterRequest()
{
    return new Request(PRINTER_NOTIFY_TYPE,
                       {PRINTER_NOTIFY_FIELD_PRINTER_NAME, PRINTER_NOTIFY_FIELD_SHARE_NAME,
                        PRINTER_NOTIFY_FIELD_STATUS, PRINTER_NOTIFY_FIELD_STATUS_STRING,
                        PRINTER_NOTIFY_FIELD_CJOBS, PRINTER_NOTIFY_FIELD_COMMENT});
}

// Status is put first and then comes again as 0x0A in the range 0x00 to 0x17, giving 25 entries
// for 24 different fields. The repeat is intended: a test below checks that the channel drops it.
// The caller owns the result.
Request* JobRequest()
{
    std::vector<WORD> fields{JOB_NOTIFY_FIELD_STATUS};
    for (WORD f = JOB_NOTIFY_FIELD_PRINTER_NAME; f <= JOB_NOTIFY_FIELD_BYTES_PRINTED; ++f)
        fields.push_back(f);
    return new Request(JOB_NOTIFY_TYPE, fields);
}

NotifyItem JobStatus(DWORD id, DWORD status)
{
    return NotifyItem::Number(JOB_NOTIFY_TYPE, JOB_NOTIFY_FIELD_STATUS, id, status);
}

// Reads up to the terminator, so pBuf must not be null. Tests that expect a missing string compare
// the pointer instead.
std::string BufText(const PRINTER_NOTIFY_INFO_DATA& d)
{
    return std::string(static_cast<const char*>(d.NotifyData.Data.pBuf));
}

class NotifyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Fake().Reset();
        char name[] = "Alpha";
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can rely
        // on an open printer.
        ASSERT_TRUE(OpenPrinterA(name, &m_hPrinter, nullptr));
        m_printerReq.reset(PrinterRequest());
        m_jobReq.reset(JobRequest());
    }
    void TearDown() override
    {
        // The bound is set on the class, not on one channel, so a test that changes it would
        // affect the tests after it. TearDown also runs after a failed test, which makes this the
        // place to restore it.
        CNotifyChannel::SetPendingBound(4096);
        // Notification handles are closed before the printer handle they were opened on.
        for (HANDLE h : m_changes)
            FindClosePrinterChangeNotification(h);
        ClosePrinter(m_hPrinter);
    }

    // A notification handle on Alpha and the channel behind it.
    HANDLE Watch(DWORD filter, Request* req, std::shared_ptr<CNotifyChannel>* channel = nullptr)
    {
        HANDLE h =
            FindFirstPrinterChangeNotification(m_hPrinter, filter, 0, req ? &req->opts : nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, h) << GetLastError();
        if (h == INVALID_HANDLE_VALUE)
            return h;
        // From here on TearDown closes the handle, so a test that closes it itself must not get it
        // from this helper.
        m_changes.push_back(h);
        if (channel) {
            // The handle does not expose its channel, so it is fetched from the fake's list of
            // watchers. The last entry is taken as the new one; the tests that ask for a channel
            // open one watch each.
            auto watchers = Fake().Watchers("Alpha");
            EXPECT_FALSE(watchers.empty());
            if (!watchers.empty())
                *channel = watchers.back();
        }
        return h;
    }

    HANDLE m_hPrinter = nullptr;
    std::vector<HANDLE> m_changes;
    std::unique_ptr<Request> m_printerReq, m_jobReq;
};

TEST_F(NotifyTest, ChannelKeepsOnlyRequestedFieldsAndFilteredBits)
{
    // This channel is built directly, with no printer handle or backend, so only its own filtering
    // is under test.
    CNotifyChannel ch(PRINTER_CHANGE_PRINTER, &m_printerReq->opts);
    EXPECT_TRUE(ch.Wants(PRINTER_NOTIFY_TYPE, PRINTER_NOTIFY_FIELD_CJOBS));
    EXPECT_FALSE(ch.Wants(PRINTER_NOTIFY_TYPE, PRINTER_NOTIFY_FIELD_LOCATION));
    // Field numbers overlap between the two types: 0x14 is the job count of a printer but the
    // total pages of a job. The type must therefore be part of the match.
    EXPECT_FALSE(ch.Wants(JOB_NOTIFY_TYPE, PRINTER_NOTIFY_FIELD_CJOBS));
    EXPECT_TRUE(ch.WantsType(PRINTER_NOTIFY_TYPE));
    EXPECT_FALSE(ch.WantsType(JOB_NOTIFY_TYPE));

    PrinterData p;
    p.Status = PRINTER_STATUS_PAPER_OUT;
    p.cJobs = 4;
    p.Location = "attic";
    // Two of the four items survive: the location was not requested and the job item has the wrong
    // type. The survivors keep their posting order.
    ch.Post(PRINTER_CHANGE_SET_PRINTER | PRINTER_CHANGE_ADD_JOB,
            {PrinterFieldItem(p, PRINTER_NOTIFY_FIELD_STATUS),
             PrinterFieldItem(p, PRINTER_NOTIFY_FIELD_LOCATION), JobStatus(5, JOB_STATUS_ERROR),
             PrinterFieldItem(p, PRINTER_NOTIFY_FIELD_CJOBS)});
    EXPECT_TRUE(ch.IsSet());
    auto block = ch.Take();
    EXPECT_EQ(PRINTER_CHANGE_SET_PRINTER, block.dwChange) << "job bit is outside the filter";
    EXPECT_EQ(0u, block.dwFlags);
    ASSERT_EQ(2u, block.items.size());
    EXPECT_EQ(PRINTER_NOTIFY_FIELD_STATUS, block.items[0].Field);
    EXPECT_EQ(PRINTER_STATUS_PAPER_OUT, block.items[0].adwData[0]);
    EXPECT_EQ(PRINTER_NOTIFY_FIELD_CJOBS, block.items[1].Field);
    EXPECT_EQ(4u, block.items[1].adwData[0]);
    // Take empties the channel and also resets its event.
    EXPECT_FALSE(ch.IsSet());

    // A change with nothing the channel asked for does not wake it.
    ch.Post(PRINTER_CHANGE_SET_JOB, {JobStatus(5, 0)});
    EXPECT_FALSE(ch.IsSet());
    block = ch.Take();
    EXPECT_EQ(0u, block.dwChange);
    EXPECT_TRUE(block.items.empty());
}

TEST_F(NotifyTest, ChannelFieldsKeepRequestOrderWithoutRepeats)
{
    CNotifyChannel ch(PRINTER_CHANGE_JOB, &m_jobReq->opts);
    const std::vector<WORD> fields = ch.Fields(JOB_NOTIFY_TYPE);
    // Field 0x00 sits at index 1 because status was moved to the front, so 0x09 is at index 10.
    // The second 0x0A is skipped, which puts 0x0B at index 11 and brings index and field number
    // back into step.
    ASSERT_EQ(24u, fields.size());
    EXPECT_EQ(JOB_NOTIFY_FIELD_STATUS, fields[0]);
    EXPECT_EQ(JOB_NOTIFY_FIELD_PRINTER_NAME, fields[1]);
    EXPECT_EQ(JOB_NOTIFY_FIELD_DEVMODE, fields[10]);
    EXPECT_EQ(JOB_NOTIFY_FIELD_STATUS_STRING, fields[11]) << "0x0A is not repeated";
    EXPECT_EQ(JOB_NOTIFY_FIELD_BYTES_PRINTED, fields.back());
    EXPECT_TRUE(ch.Fields(PRINTER_NOTIFY_TYPE).empty());
}

TEST_F(NotifyTest, OverflowDropsEverythingAndFlagsTheBlock)
{
    // Set before the channel is built and small enough to be passed by two short posts.
    CNotifyChannel::SetPendingBound(4);
    EXPECT_EQ(4u, CNotifyChannel::PendingBound());
    CNotifyChannel ch(PRINTER_CHANGE_JOB, &m_jobReq->opts);

    // Reaching the bound is fine.
    ch.Post(PRINTER_CHANGE_SET_JOB, {JobStatus(1, 0), JobStatus(2, 0), JobStatus(3, 0)});
    // 3 + 1 = 4 pending items equals the bound, and all four are kept.
    ch.Post(PRINTER_CHANGE_SET_JOB, {JobStatus(4, 0)});
    auto block = ch.Take();
    EXPECT_EQ(0u, block.dwFlags);
    EXPECT_EQ(4u, block.items.size());

    // Passing it drops all of them.
    ch.Post(PRINTER_CHANGE_SET_JOB, {JobStatus(1, 0), JobStatus(2, 0), JobStatus(3, 0)});
    // 3 + 2 = 5 passes the bound of 4, so the three older items go as well as the two new ones.
    ch.Post(PRINTER_CHANGE_ADD_JOB, {JobStatus(4, 0), JobStatus(5, 0)});
    // One item alone would fit, but it is dropped too: once items are lost, nothing is collected
    // until Take has reported the loss. Keeping it would give the reader a partial list.
    ch.Post(PRINTER_CHANGE_SET_JOB, {JobStatus(6, 0)});
    EXPECT_TRUE(ch.IsSet());
    block = ch.Take();
    EXPECT_EQ(PRINTER_NOTIFY_INFO_DISCARDED, block.dwFlags);
    EXPECT_TRUE(block.items.empty());
    // The change bits outlive the dropped items, including the bit of the post that overflowed.
    EXPECT_EQ(PRINTER_CHANGE_SET_JOB | PRINTER_CHANGE_ADD_JOB, block.dwChange);

    // The flag goes with the block that reported it.
    ch.Post(PRINTER_CHANGE_SET_JOB, {JobStatus(7, 0)});
    block = ch.Take();
    EXPECT_EQ(0u, block.dwFlags);
    ASSERT_EQ(1u, block.items.size());
    EXPECT_EQ(7u, block.items[0].Id);
}

TEST_F(NotifyTest, EventIsSetWhilePendingAndResetAfterTake)
{
    std::shared_ptr<CNotifyChannel> ch;
    HANDLE h = Watch(PRINTER_CHANGE_JOB, m_jobReq.get(), &ch);
    ASSERT_TRUE(ch);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(h, 0));
    ch->Post(PRINTER_CHANGE_SET_JOB, {JobStatus(7, JOB_STATUS_PAUSED)});
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 0)) << "manual reset: stays set";

    DWORD change = 0;
    LPVOID info = nullptr;
    // Taking the pending items is what resets the event; the waits above left it set.
    ASSERT_TRUE(FindNextPrinterChangeNotification(h, &change, nullptr, &info));
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(FreePrinterNotifyInfo(static_cast<PPRINTER_NOTIFY_INFO>(info)));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(h, 0));
}

TEST_F(NotifyTest, FindNextHandsOverOneBlockWithItsBuffers)
{
    std::shared_ptr<CNotifyChannel> ch;
    HANDLE h = Watch(PRINTER_CHANGE_JOB, m_jobReq.get(), &ch);
    ASSERT_TRUE(ch);
    EXPECT_EQ(1, Fake().nWatch.load());
    EXPECT_NE(nullptr, ch->m_printer);

    // UserName is left unset on purpose, to produce the item with a null buffer that is checked
    // below.
    JobData j;
    j.JobId = 9;
    j.Document = "letter.doc";
    j.Submitted = SYSTEMTIME{2026, 12, 0, 20, 5, 4, 3, 2};
    ch->Post(PRINTER_CHANGE_ADD_JOB, {JobFieldItem(j, JOB_NOTIFY_FIELD_DOCUMENT),
                                      JobFieldItem(j, JOB_NOTIFY_FIELD_USER_NAME),
                                      JobFieldItem(j, JOB_NOTIFY_FIELD_SUBMITTED)});
    // A second post before the first is read joins the same block: 3 + 1 items, with the change
    // bits of both posts combined.
    ch->Post(PRINTER_CHANGE_SET_JOB, {JobStatus(9, JOB_STATUS_PRINTING)});

    DWORD change = 0;
    LPVOID pv = nullptr;
    ASSERT_TRUE(FindNextPrinterChangeNotification(h, &change, nullptr, &pv));
    EXPECT_EQ(PRINTER_CHANGE_ADD_JOB | PRINTER_CHANGE_SET_JOB, change);
    auto* info = static_cast<PPRINTER_NOTIFY_INFO>(pv);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(2u, info->Version);
    EXPECT_EQ(0u, info->Flags);
    ASSERT_EQ(4u, info->Count);
    const auto* d = info->aData;
    for (DWORD i = 0; i < info->Count; ++i) {
        EXPECT_EQ(JOB_NOTIFY_TYPE, d[i].Type);
        EXPECT_EQ(9u, d[i].Id);
    }
    EXPECT_EQ(JOB_NOTIFY_FIELD_DOCUMENT, d[0].Field);
    // Ten characters and the terminator: cbBuf counts both.
    EXPECT_EQ(11u, d[0].NotifyData.Data.cbBuf);
    EXPECT_EQ("letter.doc", BufText(d[0]));
    EXPECT_GT(static_cast<const void*>(d[0].NotifyData.Data.pBuf), static_cast<const void*>(&d[3]))
        << "buffers follow the items";
    EXPECT_EQ(nullptr, d[1].NotifyData.Data.pBuf) << "missing user name";
    EXPECT_EQ(0u, d[1].NotifyData.Data.cbBuf);
    ASSERT_EQ(sizeof(SYSTEMTIME), d[2].NotifyData.Data.cbBuf);
    SYSTEMTIME st{};
    // Copied out instead of read through a cast, so the check does not depend on how the buffer is
    // aligned.
    std::memcpy(&st, d[2].NotifyData.Data.pBuf, sizeof st);
    EXPECT_EQ(2026, st.wYear);
    EXPECT_EQ(4, st.wMinute);
    EXPECT_EQ(JOB_NOTIFY_FIELD_STATUS, d[3].Field);
    EXPECT_EQ(JOB_STATUS_PRINTING, d[3].NotifyData.adwData[0]);
    EXPECT_TRUE(FreePrinterNotifyInfo(info));

    // Nothing pending: no block at all.
    pv = reinterpret_cast<LPVOID>(1);
    // pv holds a dummy value before the call, so the null check proves that the call wrote it.
    // Success without a block is a normal result, and callers must test the pointer before using
    // it.
    ASSERT_TRUE(FindNextPrinterChangeNotification(h, &change, nullptr, &pv));
    EXPECT_EQ(nullptr, pv);
    EXPECT_EQ(0u, change);
}

TEST_F(NotifyTest, TimeoutAndDiscardedBlocks)
{
    std::shared_ptr<CNotifyChannel> ch;
    HANDLE h = Watch(PRINTER_CHANGE_PRINTER, m_printerReq.get(), &ch);
    ASSERT_TRUE(ch);

    ch->PostTimeout();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 0));
    DWORD change = 0;
    LPVOID pv = nullptr;
    ASSERT_TRUE(FindNextPrinterChangeNotification(h, &change, nullptr, &pv));
    // The filter passed to Watch does not contain the timeout bit, yet it is reported: a timeout
    // is not subject to the filter.
    EXPECT_TRUE(change & PRINTER_CHANGE_TIMEOUT);
    ASSERT_NE(nullptr, pv) << "a timeout comes as a block the caller frees";
    EXPECT_EQ(0u, static_cast<PPRINTER_NOTIFY_INFO>(pv)->Count);
    FreePrinterNotifyInfo(static_cast<PPRINTER_NOTIFY_INFO>(pv));

    PrinterData p;
    ch->Post(PRINTER_CHANGE_SET_PRINTER, {PrinterFieldItem(p, PRINTER_NOTIFY_FIELD_STATUS)});
    // Throws away the status item posted just before, so the block below carries the flag and no
    // items.
    ch->PostDiscarded();
    ASSERT_TRUE(FindNextPrinterChangeNotification(h, &change, nullptr, &pv));
    ASSERT_NE(nullptr, pv);
    auto* info = static_cast<PPRINTER_NOTIFY_INFO>(pv);
    EXPECT_EQ(PRINTER_NOTIFY_INFO_DISCARDED, info->Flags);
    EXPECT_EQ(0u, info->Count);
    EXPECT_EQ(0u, change & PRINTER_CHANGE_TIMEOUT) << "the timeout was reported once";
    FreePrinterNotifyInfo(info);
}

TEST_F(NotifyTest, RefreshReportsEveryRequestedFieldOfEveryJob)
{
    std::shared_ptr<CNotifyChannel> ch;
    HANDLE h = Watch(PRINTER_CHANGE_JOB, m_jobReq.get(), &ch);
    ASSERT_TRUE(ch);
    // Leaves both a stale item and the discarded flag pending. The refresh must replace the two
    // with the current state, so job 999 and the flag may not show up in its block.
    ch->Post(PRINTER_CHANGE_SET_JOB, {JobStatus(999, 0)});
    ch->PostDiscarded();

    DWORD change = 0;
    LPVOID pv = nullptr;
    // Names no types itself; the fields to report come from the request the handle was opened
    // with.
    PRINTER_NOTIFY_OPTIONS refresh{2, PRINTER_NOTIFY_OPTIONS_REFRESH, 0, nullptr};
    ASSERT_TRUE(FindNextPrinterChangeNotification(h, &change, &refresh, &pv));
    auto* info = static_cast<PPRINTER_NOTIFY_INFO>(pv);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(0u, info->Flags);
    const std::vector<WORD> fields = ch->Fields(JOB_NOTIFY_TYPE);
    // Three jobs with 24 fields each make 72 items. This is an ASSERT because the loops below
    // index up to that count.
    ASSERT_EQ(3 * fields.size(), info->Count);
    // The jobs come in the order of the fake's queue, which is not sorted by id.
    const DWORD ids[] = {7, 3, 12};
    for (std::size_t j = 0; j < 3; ++j) {
        for (std::size_t f = 0; f < fields.size(); ++f) {
            // Items are grouped by job, then follow the channel's field order: index 24 is the
            // status of the second job.
            const auto& d = info->aData[j * fields.size() + f];
            EXPECT_EQ(JOB_NOTIFY_TYPE, d.Type);
            EXPECT_EQ(ids[j], d.Id) << "job " << j << " field " << f;
            EXPECT_EQ(fields[f], d.Field) << "job " << j << " field " << f;
        }
    }
    const auto* first = info->aData; // job 7: status, then 0x00..
    EXPECT_EQ(JOB_STATUS_PRINTING, first[0].NotifyData.adwData[0]);
    EXPECT_EQ("Alpha", BufText(first[1]));
    // The 1 skips the leading status item. This offset holds only for fields below 0x0A.
    EXPECT_EQ(nullptr, first[1 + JOB_NOTIFY_FIELD_PORT_NAME].NotifyData.Data.pBuf);
    // From 0x0B on, the leading status and the skipped 0x0A cancel out, so the field number is the
    // index within the job: 2 * 24 + 13 = 61 for the third job.
    const auto& doc = info->aData[2 * fields.size() + JOB_NOTIFY_FIELD_DOCUMENT];
    EXPECT_EQ("photo.png", BufText(doc));
    // A refresh consumes what was pending, so the event is reset as after an ordinary read.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(h, 0));
    FreePrinterNotifyInfo(info);

    // The dropped item does not come back.
    ASSERT_TRUE(FindNextPrinterChangeNotification(h, &change, nullptr, &pv));
    EXPECT_EQ(nullptr, pv);
}

TEST_F(NotifyTest, RefreshOfAPrinterRequestReadsThePrinter)
{
    HANDLE h = Watch(PRINTER_CHANGE_PRINTER, m_printerReq.get());
    DWORD change = 0;
    LPVOID pv = nullptr;
    PRINTER_NOTIFY_OPTIONS refresh{2, PRINTER_NOTIFY_OPTIONS_REFRESH, 0, nullptr};
    // Taken after the watch is open, so the comparison counts just the read made by the refresh.
    const int reads = Fake().nGetPrinter;
    ASSERT_TRUE(FindNextPrinterChangeNotification(h, &change, &refresh, &pv));
    EXPECT_EQ(reads + 1, Fake().nGetPrinter.load());
    // The request asks for no job fields, so the jobs are not enumerated.
    EXPECT_EQ(0, Fake().nEnumJobs.load());
    auto* info = static_cast<PPRINTER_NOTIFY_INFO>(pv);
    ASSERT_NE(nullptr, info);
    // The items follow the order of PrinterRequest, which gives the meaning of the indexes 0 to 5
    // below.
    ASSERT_EQ(6u, info->Count);
    EXPECT_EQ("Alpha", BufText(info->aData[0]));
    EXPECT_EQ("alpha", BufText(info->aData[1]));
    EXPECT_EQ(PRINTER_STATUS_PAUSED | PRINTER_STATUS_OFFLINE, info->aData[2].NotifyData.adwData[0]);
    EXPECT_EQ(nullptr, info->aData[3].NotifyData.Data.pBuf);
    EXPECT_EQ(3u, info->aData[4].NotifyData.adwData[0]);
    EXPECT_EQ("second floor", BufText(info->aData[5]));
    FreePrinterNotifyInfo(info);

    Fake().failGetPrinter = RPC_S_CALL_FAILED;
    SetLastError(0);
    EXPECT_FALSE(FindNextPrinterChangeNotification(h, &change, &refresh, &pv));
    EXPECT_EQ(RPC_S_CALL_FAILED, GetLastError());
    // pv still held the block freed above. Clearing it on failure keeps a caller from using or
    // freeing that block again.
    EXPECT_EQ(nullptr, pv);
}

TEST_F(NotifyTest, CloseUnwatchesAndClosedOrForeignHandlesAreRefused)
{
    // Opened directly and not through Watch, because the test closes the handle itself and
    // TearDown would close it again.
    HANDLE h =
        FindFirstPrinterChangeNotification(m_hPrinter, PRINTER_CHANGE_JOB, 0, &m_jobReq->opts);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    ASSERT_EQ(1u, Fake().Watchers("Alpha").size());
    ASSERT_TRUE(FindClosePrinterChangeNotification(h));
    EXPECT_EQ(1, Fake().nUnwatch.load());
    EXPECT_TRUE(Fake().Watchers("Alpha").empty());

    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const std::pair<const char*, HANDLE> handles[] = {
        {"closed", h}, {"printer", m_hPrinter}, {"event", event}, {"null", nullptr}};
    for (const auto& hh : handles) {
        DWORD change = 0;
        LPVOID pv = nullptr;
        SetLastError(0);
        EXPECT_FALSE(FindNextPrinterChangeNotification(hh.second, &change, nullptr, &pv))
            << hh.first;
        EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError()) << hh.first;
        // Cleared again before the second call, so the error left by the first one cannot satisfy
        // the check.
        SetLastError(0);
        EXPECT_FALSE(FindClosePrinterChangeNotification(hh.second)) << hh.first;
        EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError()) << hh.first;
    }
    // Still 1 from the valid close: none of the refused handles reached the backend.
    EXPECT_EQ(1, Fake().nUnwatch.load());
    // The printer handle is still open.
    DWORD needed = 0;
    // A size query with no buffer fails for lack of space, not for a bad handle, which shows that
    // the refused close left the printer open.
    EXPECT_FALSE(GetPrinterA(m_hPrinter, 2, nullptr, 0, &needed));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    CloseHandle(event);
}

TEST_F(NotifyTest, FindFirstFailures)
{
    Fake().failWatch = ERROR_ACCESS_DENIED;
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstPrinterChangeNotification(
                                        m_hPrinter, PRINTER_CHANGE_JOB, 0, &m_jobReq->opts));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    // Cleared so that the failures below can come only from the arguments.
    Fake().failWatch = 0;

    // Both structures promise entries, one type here and two fields in the next, but carry a null
    // pointer. The call has to refuse them before following it.
    PRINTER_NOTIFY_OPTIONS noTypes{2, 0, 1, nullptr};
    PRINTER_NOTIFY_OPTIONS_TYPE noFields{JOB_NOTIFY_TYPE, 0, 0, 0, 2, nullptr};
    PRINTER_NOTIFY_OPTIONS badType{2, 0, 1, &noFields};
    const struct {
        const char* what;
        DWORD filter;
        PRINTER_NOTIFY_OPTIONS* options;
    } cases[] = {{"nothing asked", 0, nullptr},
                 {"types missing", PRINTER_CHANGE_JOB, &noTypes},
                 {"fields missing", PRINTER_CHANGE_JOB, &badType}};
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(INVALID_HANDLE_VALUE,
                  FindFirstPrinterChangeNotification(m_hPrinter, c.filter, 0, c.options))
            << c.what;
        EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError()) << c.what;
    }
    // None of the failed calls, including the one refused by the backend, left a watcher behind.
    EXPECT_TRUE(Fake().Watchers("Alpha").empty());
}

TEST_F(NotifyTest, ConcurrentPostAndTakeLoseNothing)
{
    constexpr DWORD kItems = 20000;
    // One more than the number of items, so the channel cannot overflow even if the producer
    // finishes before the first read.
    CNotifyChannel::SetPendingBound(kItems + 1);
    std::shared_ptr<CNotifyChannel> ch;
    HANDLE h = Watch(PRINTER_CHANGE_JOB, m_jobReq.get(), &ch);
    ASSERT_TRUE(ch);

    std::thread producer([&] {
        for (DWORD i = 1; i <= kItems; ++i)
            ch->Post(PRINTER_CHANGE_SET_JOB, {JobStatus(i, i)});
    });
    std::vector<DWORD> seen;
    seen.reserve(kItems);
    bool stalled = false;
    while (seen.size() < kItems) {
        // Every pending item keeps the event set, so waiting never misses one.
        if (WaitForSingleObject(h, 30000) != WAIT_OBJECT_0) {
            // The 30 second limit turns a lost wake-up into a test failure instead of a hang.
            // Leaving the loop lets the producer be joined before the failure is reported.
            stalled = true;
            break;
        }
        DWORD change = 0;
        LPVOID pv = nullptr;
        ASSERT_TRUE(FindNextPrinterChangeNotification(h, &change, nullptr, &pv));
        // A call may succeed with nothing to hand over, in which case the loop just waits again.
        if (!pv)
            continue;
        auto* info = static_cast<PPRINTER_NOTIFY_INFO>(pv);
        EXPECT_EQ(0u, info->Flags);
        for (DWORD i = 0; i < info->Count; ++i)
            seen.push_back(info->aData[i].Id);
        FreePrinterNotifyInfo(info);
    }
    producer.join();
    EXPECT_FALSE(stalled) << "pending items without a set event after " << seen.size();
    ASSERT_EQ(kItems, seen.size());
    // Ids start at 1 and come from a single producer, so position i must hold i + 1. A lost,
    // repeated or swapped item shows up at the first wrong position.
    for (DWORD i = 0; i < kItems; ++i)
        ASSERT_EQ(i + 1, seen[i]) << "items in order, none lost or repeated";
}

// Null means a buffer item without data, such as a missing string. It is not the number 0, which
// is a Num.
enum Kind { Str, Null, Num };
struct FieldCase {
    WORD field;
    Kind kind;
    const char* text;
    DWORD number;
};

// Str and Null both count as buffer items, and bNullBuffer tells them apart. The text is compared
// with its terminator included, so "sh" must arrive as three bytes.
void CheckItem(const NotifyItem& it, const FieldCase& c, const char* what)
{
    EXPECT_EQ(c.field, it.Field) << what;
    EXPECT_EQ(c.kind != Num, it.bBuffer) << what << " field " << c.field;
    EXPECT_EQ(c.kind == Null, it.bNullBuffer) << what << " field " << c.field;
    if (c.kind == Str) {
        EXPECT_EQ(std::string(c.text) + '\0', std::string(it.buffer.begin(), it.buffer.end()))
            << what << " field " << c.field;
    }
    if (c.kind == Num) {
        EXPECT_EQ(c.number, it.adwData[0]) << what << " field " << c.field;
    }
}

// Every field of both record kinds: its kind and value.
TEST(NotifyFieldItems, EveryPrinterAndJobFieldCarriesItsValue)
{
    PrinterData p;
    p.ServerName = "\\\\s";
    p.PrinterName = "P";
    p.ShareName = "sh";
    p.PortName = "port";
    p.DriverName = "drv";
    p.Comment = std::nullopt;
    p.Location = "loc";
    p.SepFile = "sep";
    p.PrintProcessor = "pp";
    p.Parameters = "par";
    p.Datatype = "dt";
    // Each number equals its field number in the table below, so a value taken from the wrong
    // member is noticed.
    p.Attributes = 0xD;
    p.Priority = 0xE;
    p.DefaultPriority = 0xF;
    p.StartTime = 0x10;
    p.UntilTime = 0x11;
    p.Status = 0x12;
    p.cJobs = 0x14;
    p.AveragePPM = 0x15;

    // 0x05 is null because Comment is unset. 0x07, 0x0C and 0x13 are expected as null buffers, and
    // 0x16 to 0x19 as the number 0.
    const FieldCase printerCases[] = {
        {0x00, Str, "\\\\s", 0},    {0x01, Str, "P", 0},        {0x02, Str, "sh", 0},
        {0x03, Str, "port", 0},     {0x04, Str, "drv", 0},      {0x05, Null, nullptr, 0},
        {0x06, Str, "loc", 0},      {0x07, Null, nullptr, 0},   {0x08, Str, "sep", 0},
        {0x09, Str, "pp", 0},       {0x0A, Str, "par", 0},      {0x0B, Str, "dt", 0},
        {0x0C, Null, nullptr, 0},   {0x0D, Num, nullptr, 0xD},  {0x0E, Num, nullptr, 0xE},
        {0x0F, Num, nullptr, 0xF},  {0x10, Num, nullptr, 0x10}, {0x11, Num, nullptr, 0x11},
        {0x12, Num, nullptr, 0x12}, {0x13, Null, nullptr, 0},   {0x14, Num, nullptr, 0x14},
        {0x15, Num, nullptr, 0x15}, {0x16, Num, nullptr, 0},    {0x17, Num, nullptr, 0},
        {0x18, Num, nullptr, 0},    {0x19, Num, nullptr, 0}};
    for (const FieldCase& c : printerCases) {
        const NotifyItem it = PrinterFieldItem(p, c.field);
        EXPECT_EQ(PRINTER_NOTIFY_TYPE, it.Type);
        CheckItem(it, c, "printer");
    }

    JobData j;
    j.JobId = 77;
    j.PrinterName = "P";
    j.MachineName = "m";
    j.UserName = "u";
    j.NotifyName = "n";
    j.Datatype = "dt";
    j.PrintProcessor = "pp";
    j.Parameters = std::nullopt;
    j.DriverName = "drv";
    j.StatusText = "st";
    j.Document = "doc";
    j.Status = 0xA;
    j.Priority = 0xE;
    j.Position = 0xF;
    j.StartTime = 0x11;
    j.UntilTime = 0x12;
    j.Time = 0x13;
    j.TotalPages = 0x14;
    j.PagesPrinted = 0x15;
    j.Size = 0x16;
    j.Submitted = SYSTEMTIME{2025, 1, 0, 2, 3, 4, 5, 6};
    // 0x10 is left out because it carries a SYSTEMTIME and not text or a number; it is checked
    // after the loop.
    const FieldCase jobCases[] = {
        {0x00, Str, "P", 0},        {0x01, Str, "m", 0},        {0x02, Null, nullptr, 0},
        {0x03, Str, "u", 0},        {0x04, Str, "n", 0},        {0x05, Str, "dt", 0},
        {0x06, Str, "pp", 0},       {0x07, Null, nullptr, 0},   {0x08, Str, "drv", 0},
        {0x09, Null, nullptr, 0},   {0x0A, Num, nullptr, 0xA},  {0x0B, Str, "st", 0},
        {0x0C, Null, nullptr, 0},   {0x0D, Str, "doc", 0},      {0x0E, Num, nullptr, 0xE},
        {0x0F, Num, nullptr, 0xF},  {0x11, Num, nullptr, 0x11}, {0x12, Num, nullptr, 0x12},
        {0x13, Num, nullptr, 0x13}, {0x14, Num, nullptr, 0x14}, {0x15, Num, nullptr, 0x15},
        {0x16, Num, nullptr, 0x16}, {0x17, Num, nullptr, 0}};
    for (const FieldCase& c : jobCases) {
        const NotifyItem it = JobFieldItem(j, c.field);
        EXPECT_EQ(JOB_NOTIFY_TYPE, it.Type);
        EXPECT_EQ(77u, it.Id);
        CheckItem(it, c, "job");
    }
    const NotifyItem submitted = JobFieldItem(j, JOB_NOTIFY_FIELD_SUBMITTED);
    ASSERT_TRUE(submitted.bBuffer);
    ASSERT_FALSE(submitted.bNullBuffer);
    ASSERT_EQ(sizeof(SYSTEMTIME), submitted.buffer.size());
    SYSTEMTIME st{};
    std::memcpy(&st, submitted.buffer.data(), sizeof st);
    // The first and the last member of the structure are compared, so a shifted or shortened copy
    // would be noticed.
    EXPECT_EQ(2025, st.wYear);
    EXPECT_EQ(6, st.wMilliseconds);
}

} // namespace
