// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "DemoTestEnv.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/NotifyChannel.h"

namespace presslet::spooler::demo::test {
namespace {

// A channel that asks for every job field and the printer's status, job
// count and attributes, watching "Draft Printer".
class DemoNotify : public DemoFixture
{
protected:
    // Builds the channel and hooks it to the printer in dependency order: field lists, then the
    // options pointing at them, then the channel, then the watch. A failed ASSERT returns early,
    // which is why TearDown tests both pointers.
    void SetUp() override
    {
        // Must come first, because it installs the built-in scenario and fills m_net, which the
        // backend below is built on.
        DemoFixture::SetUp();
        // The job field codes run without gaps from 0 to JOB_NOTIFY_FIELD_BYTES_PRINTED (0x17), so
        // the loop pushes 24 of them.
        for (WORD f = 0; f <= JOB_NOTIFY_FIELD_BYTES_PRINTED; ++f)
            m_jobFields.push_back(f);
        m_printerFields = {PRINTER_NOTIFY_FIELD_STATUS, PRINTER_NOTIFY_FIELD_CJOBS,
                           PRINTER_NOTIFY_FIELD_ATTRIBUTES};
        // The options hold raw pointers into the two vectors, so these must be filled first and
        // must not grow while the pointers are in use.
        m_types[0] = {JOB_NOTIFY_TYPE,   0, 0, 0, static_cast<DWORD>(m_jobFields.size()),
                      m_jobFields.data()};
        m_types[1] = {PRINTER_NOTIFY_TYPE,   0, 0, 0, static_cast<DWORD>(m_printerFields.size()),
                      m_printerFields.data()};
        PRINTER_NOTIFY_OPTIONS options{2, 0, 2, m_types};
        m_channel =
            std::make_shared<CNotifyChannel>(PRINTER_CHANGE_JOB | PRINTER_CHANGE_PRINTER, &options);
        // This backend is a local that ends with SetUp, while m_printer lives on. Both work on
        // m_net, so a change made directly on the network reaches the channel watched here.
        CDemoBackend backend(m_net);
        ASSERT_EQ(backend.OpenPrinter("Draft Printer", nullptr, m_printer), 0u);
        ASSERT_EQ(m_printer->WatchChanges(m_channel), 0u);
    }
    // Unwatches while both objects still exist, then lets go of them before the base class drops
    // the network. The channel can already be null here, as after
    // DroppedNotificationsAndGoneChannels.
    void TearDown() override
    {
        if (m_printer && m_channel)
            m_printer->UnwatchChanges(m_channel);
        m_printer.reset();
        m_channel.reset();
        DemoFixture::TearDown();
    }
    // A multiset keeps duplicates, so a field posted twice makes an equality check fail instead of
    // being merged away.
    static std::multiset<WORD> FieldsOf(const CNotifyChannel::Block& b, WORD type)
    {
        std::multiset<WORD> fields;
        for (const auto& item : b.items)
            if (item.Type == type)
                fields.insert(item.Field);
        return fields;
    }
    // Keeps the order of the items in the block, so a test can check the sequence of states a job
    // went through and not just the last one.
    static std::vector<DWORD> Statuses(const CNotifyChannel::Block& b, DWORD jobId)
    {
        std::vector<DWORD> s;
        for (const auto& item : b.items)
            if (item.Type == JOB_NOTIFY_TYPE && item.Field == JOB_NOTIFY_FIELD_STATUS &&
                item.Id == jobId)
                s.push_back(item.adwData[0]);
        return s;
    }
    // Returns the first match, or null if there is none. The pointer goes into b.items, so it is
    // good only until that block is changed, reassigned or destroyed.
    static const NotifyItem* Find(const CNotifyChannel::Block& b, WORD type, WORD field)
    {
        for (const auto& item : b.items)
            if (item.Type == type && item.Field == field)
                return &item;
        return nullptr;
    }

    // Members rather than locals of SetUp, because m_types points into their storage.
    std::vector<WORD> m_jobFields, m_printerFields;
    PRINTER_NOTIFY_OPTIONS_TYPE m_types[2]{};
    // The strong reference that keeps the channel alive; once it is reset the channel expires,
    // even though the printer is still watching it.
    std::shared_ptr<CNotifyChannel> m_channel;
    std::shared_ptr<CBackendPrinter> m_printer;
};

// Follows one job from arrival to removal and compares the posted fields as whole sets, so an
// extra field fails the test just as a missing one does.
TEST_F(DemoNotify, JobLifePostsExactlyTheChangedFields)
{
    JobData job;
    job.Document = "life.txt";
    job.UserName = "tester";
    job.Status = JOB_STATUS_SPOOLING;
    job.Priority = 1;
    DWORD id = 0;
    ASSERT_EQ(m_net->AddJob("Draft Printer", job, 2, &id), 0u);

    // Arrival: every job field, then the printer's job count.
    ASSERT_TRUE(m_channel->IsSet());
    // Take also empties the channel, which the IsSet check after this group confirms. Each later
    // Take therefore shows just what happened since the one before.
    auto b = m_channel->Take();
    EXPECT_EQ(b.dwChange, PRINTER_CHANGE_ADD_JOB | PRINTER_CHANGE_SET_PRINTER);
    auto jobFields = FieldsOf(b, JOB_NOTIFY_TYPE);
    for (WORD f :
         {JOB_NOTIFY_FIELD_PRINTER_NAME, JOB_NOTIFY_FIELD_USER_NAME, JOB_NOTIFY_FIELD_STATUS,
          JOB_NOTIFY_FIELD_DOCUMENT, JOB_NOTIFY_FIELD_PRIORITY, JOB_NOTIFY_FIELD_POSITION,
          JOB_NOTIFY_FIELD_SUBMITTED, JOB_NOTIFY_FIELD_TOTAL_PAGES, JOB_NOTIFY_FIELD_TOTAL_BYTES})
        EXPECT_EQ(jobFields.count(f), 1u) << "field " << f;
    for (const auto& item : b.items) {
        if (item.Type == JOB_NOTIFY_TYPE) {
            EXPECT_EQ(item.Id, id);
        }
    }
    const NotifyItem* doc = Find(b, JOB_NOTIFY_TYPE, JOB_NOTIFY_FIELD_DOCUMENT);
    // An ASSERT, since the next line dereferences the pointer.
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(doc->buffer.data()), "life.txt");
    EXPECT_EQ(Statuses(b, id), std::vector<DWORD>{JOB_STATUS_SPOOLING});
    EXPECT_EQ(FieldsOf(b, PRINTER_NOTIFY_TYPE), std::multiset<WORD>{PRINTER_NOTIFY_FIELD_CJOBS});
    ASSERT_NE(Find(b, PRINTER_NOTIFY_TYPE, PRINTER_NOTIFY_FIELD_CJOBS), nullptr);
    EXPECT_EQ(Find(b, PRINTER_NOTIFY_TYPE, PRINTER_NOTIFY_FIELD_CJOBS)->adwData[0], 1u);
    EXPECT_FALSE(m_channel->IsSet());

    // First step: one page spooled and printed.
    ASSERT_EQ(m_net->AdvancePrinting("Draft Printer"), 0u);
    b = m_channel->Take();
    EXPECT_EQ(b.dwChange, PRINTER_CHANGE_SET_JOB | PRINTER_CHANGE_SET_PRINTER);
    // The braces list the complete set: fields that did not change, such as the document name or
    // the position, must be absent although the channel asked for them.
    EXPECT_EQ(FieldsOf(b, JOB_NOTIFY_TYPE),
              (std::multiset<WORD>{JOB_NOTIFY_FIELD_TOTAL_PAGES, JOB_NOTIFY_FIELD_TOTAL_BYTES,
                                   JOB_NOTIFY_FIELD_STATUS, JOB_NOTIFY_FIELD_TIME,
                                   JOB_NOTIFY_FIELD_PAGES_PRINTED}));
    // Printing is added to spooling rather than replacing it: 0x08 | 0x10 gives 0x18.
    EXPECT_EQ(Statuses(b, id), std::vector<DWORD>{JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING});
    EXPECT_EQ(FieldsOf(b, PRINTER_NOTIFY_TYPE), std::multiset<WORD>{PRINTER_NOTIFY_FIELD_STATUS});

    // A change to the same value posts nothing.
    ASSERT_EQ(m_net->SetJobStatus("Draft Printer", id, JOB_STATUS_PRINTING, 0), 0u);
    EXPECT_FALSE(m_channel->IsSet());

    // Print to the end; the printed job then leaves: deleting, deleted, gone.
    std::vector<DWORD> seen;
    bool deleted = false;
    // Gathers the statuses over several steps, since the number of steps to the end is not fixed
    // here. The limit of 20 stops the loop if the deletion is never posted, and the ASSERT after
    // it then fails.
    for (int i = 0; i < 20 && !deleted; ++i) {
        ASSERT_EQ(m_net->AdvancePrinting("Draft Printer"), 0u);
        b = m_channel->Take();
        for (DWORD s : Statuses(b, id))
            seen.push_back(s);
        deleted = (b.dwChange & PRINTER_CHANGE_DELETE_JOB) != 0;
    }
    ASSERT_TRUE(deleted);
    // Guards the indexes below: size() is unsigned, so with two entries size() - 3 would wrap to a
    // huge index.
    ASSERT_GE(seen.size(), 3u);
    // Only the last three states are pinned, and bits add up on the way out: 0x80 printed, 0x84
    // with deleting, 0x184 with deleted.
    EXPECT_EQ(seen[seen.size() - 3], JOB_STATUS_PRINTED);
    EXPECT_EQ(seen[seen.size() - 2], JOB_STATUS_PRINTED | JOB_STATUS_DELETING);
    EXPECT_EQ(seen.back(), JOB_STATUS_PRINTED | JOB_STATUS_DELETING | JOB_STATUS_DELETED);
    // b is still the block that carried the deletion, so the count must arrive together with it,
    // down from 1 to 0.
    ASSERT_NE(Find(b, PRINTER_NOTIFY_TYPE, PRINTER_NOTIFY_FIELD_CJOBS), nullptr);
    EXPECT_EQ(Find(b, PRINTER_NOTIFY_TYPE, PRINTER_NOTIFY_FIELD_CJOBS)->adwData[0], 0u);
    JobData gone;
    EXPECT_EQ(m_printer->GetJob(id, gone), ERROR_INVALID_PARAMETER);
}

// Purges three waiting jobs at once and checks that each still passes through both deletion
// states, though all of it lands in one block.
TEST_F(DemoNotify, PurgeSendsEveryJobThroughDeletingAndDeleted)
{
    std::vector<DWORD> ids;
    for (int i = 0; i < 3; ++i) {
        JobData j;
        j.Document = "p" + std::to_string(i);
        DWORD id = 0;
        ASSERT_EQ(m_net->AddJob("Draft Printer", j, 0, &id), 0u);
        ids.push_back(id);
    }
    // Throws away the arrivals, so that the next Take holds nothing but the effects of the purge.
    m_channel->Take();
    // Level 0 with a null buffer means that no printer data is set and just the command is carried
    // out.
    ASSERT_EQ(m_printer->SetPrinter(0, nullptr, PRINTER_CONTROL_PURGE), 0u);
    auto b = m_channel->Take();
    EXPECT_TRUE(b.dwChange & PRINTER_CHANGE_DELETE_JOB);
    // The jobs were added with no status bits, so each must show exactly 0x004 and then 0x104, in
    // that order.
    for (DWORD id : ids)
        EXPECT_EQ(Statuses(b, id), (std::vector<DWORD>{JOB_STATUS_DELETING,
                                                       JOB_STATUS_DELETING | JOB_STATUS_DELETED}))
            << id;
    // Nothing but the deletions and the job count: no position moves on the way.
    for (const auto& item : b.items)
        EXPECT_TRUE(item.Field == JOB_NOTIFY_FIELD_STATUS ||
                    (item.Type == PRINTER_NOTIFY_TYPE && item.Field == PRINTER_NOTIFY_FIELD_CJOBS))
            << item.Type << "/" << item.Field;
    std::vector<JobData> left;
    EXPECT_EQ(m_printer->EnumJobs(0, 100, left), 0u);
    EXPECT_TRUE(left.empty());
}

// Moves one job within a queue of four and expects news only of the jobs whose place differs
// afterwards.
TEST_F(DemoNotify, MovePostsOnlyThePositionsThatChanged)
{
    std::vector<DWORD> ids;
    for (int i = 0; i < 4; ++i) {
        DWORD id = 0;
        ASSERT_EQ(m_net->AddJob("Draft Printer", JobData{}, 0, &id), 0u);
        ids.push_back(id);
    }
    m_channel->Take();
    std::vector<JobData> jobs;
    ASSERT_EQ(m_printer->EnumJobs(0, 10, jobs), 0u);
    ASSERT_EQ(jobs.size(), 4u);
    // Starts from a full copy of the job, so that the level 2 call changes the position and hands
    // back the other values as they were.
    JobData change = jobs[1];
    change.Position = 3;
    ASSERT_EQ(m_printer->SetJob(ids[1], 2, &change, 0), 0u);
    auto b = m_channel->Take();
    std::map<DWORD, DWORD> positions;
    for (const auto& item : b.items) {
        EXPECT_EQ(item.Field, JOB_NOTIFY_FIELD_POSITION);
        positions[item.Id] = item.adwData[0];
    }
    // The order 0, 1, 2, 3 of the ids becomes 0, 2, 1, 3. The moved job goes from place 2 to 3 and
    // its neighbour from 3 to 2, while the first and last keep 1 and 4 and so post nothing.
    EXPECT_EQ(positions, (std::map<DWORD, DWORD>{{ids[1], 3}, {ids[2], 2}}));
}

TEST_F(DemoNotify, DroppedNotificationsAndGoneChannels)
{
    ASSERT_EQ(m_net->DropNotifications("Draft Printer"), 0u);
    EXPECT_EQ(m_channel->Take().dwFlags, PRINTER_NOTIFY_INFO_DISCARDED);
    ASSERT_EQ(m_net->DropNotifications(""), 0u);
    EXPECT_EQ(m_channel->Take().dwFlags, PRINTER_NOTIFY_INFO_DISCARDED);
    EXPECT_EQ(m_net->DropNotifications("Nope"), ERROR_INVALID_PRINTER_NAME);

    // A channel nobody holds any more is skipped and forgotten.
    std::weak_ptr<CNotifyChannel> weak = m_channel;
    // Drops the last strong reference without unwatching first. That the weak pointer expires
    // shows that the watch does not own the channel, and the AddJob below must still succeed.
    m_channel.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(m_net->AddJob("Draft Printer", JobData{}), 0u);
}

TEST_F(DemoNotify, DefaultPrinterChangePostsAttributes)
{
    // The default printer is stored as "name,driver,port" in the Device value. It has to be
    // written before the broadcast that announces the change.
    SetUserString("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Device",
                  "Draft Printer,winspool,LPT1:");
    SendNotifyMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, 0);
    auto b = m_channel->Take();
    EXPECT_EQ(b.dwChange, PRINTER_CHANGE_SET_PRINTER);
    const NotifyItem* a = Find(b, PRINTER_NOTIFY_TYPE, PRINTER_NOTIFY_FIELD_ATTRIBUTES);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->adwData[0] & PRINTER_ATTRIBUTE_DEFAULT);
}

// Goes through the Win32 functions instead of a CNotifyChannel of its own, so it uses the plain
// fixture and the backend that this one made active.
TEST_F(DemoFixture, ChangeNotificationThroughTheEntryPoints)
{
    HANDLE h = nullptr;
    // A std::string rather than a literal, because OpenPrinterA takes a pointer to non-const
    // characters.
    std::string name = "\\\\ATLAS\\Legal";
    ASSERT_TRUE(OpenPrinterA(name.data(), &h, nullptr));
    WORD fields[] = {JOB_NOTIFY_FIELD_STATUS, JOB_NOTIFY_FIELD_DOCUMENT};
    PRINTER_NOTIFY_OPTIONS_TYPE type{JOB_NOTIFY_TYPE, 0, 0, 0, 2, fields};
    PRINTER_NOTIFY_OPTIONS options{2, 0, 1, &type};
    HANDLE n = FindFirstPrinterChangeNotification(h, PRINTER_CHANGE_JOB, 0, &options);
    // Failure is reported as INVALID_HANDLE_VALUE here, not as null.
    ASSERT_NE(n, INVALID_HANDLE_VALUE);
    JobData job;
    job.Document = "via entry points";
    DWORD id = 0;
    ASSERT_EQ(m_net->AddJob(name, job, 0, &id), 0u);
    // Waits on the handle for up to 30 seconds, so the test does not depend on the notification
    // being there at once.
    ASSERT_EQ(WaitForSingleObject(n, 30000), WAIT_OBJECT_0);
    DWORD change = 0;
    PPRINTER_NOTIFY_INFO info = nullptr;
    ASSERT_TRUE(
        FindNextPrinterChangeNotification(n, &change, nullptr, reinterpret_cast<LPVOID*>(&info)));
    // The filter holds job changes alone, so the printer bit that DemoNotify sees on an arrival is
    // missing here.
    EXPECT_EQ(change, PRINTER_CHANGE_ADD_JOB);
    ASSERT_NE(info, nullptr);
    // Two fields were asked for, so one new job gives two items, in the order of the fields array.
    ASSERT_EQ(info->Count, 2u);
    EXPECT_EQ(info->aData[0].Field, JOB_NOTIFY_FIELD_STATUS);
    EXPECT_EQ(info->aData[0].Id, id);
    EXPECT_EQ(info->aData[1].Field, JOB_NOTIFY_FIELD_DOCUMENT);
    EXPECT_STREQ(static_cast<const char*>(info->aData[1].NotifyData.Data.pBuf), "via entry points");
    // The caller owns the info block and frees it; then the notification handle is closed, and
    // last the printer handle it was opened on.
    FreePrinterNotifyInfo(info);
    FindClosePrinterChangeNotification(n);
    ClosePrinter(h);
}

} // namespace
} // namespace presslet::spooler::demo::test
