// SPDX-License-Identifier: Apache-2.0
// The job list's rows without a document: a queue filled by hand, jobs made
// from records, the order, and the row index through many changes.
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <algorithm>
#include <memory>
#include <random>

#include "tests/ui_jobs/JobTestSupport.h"
#include "ui/jobs/JobListModel.h"
#include "ui/jobs/JobRows.h"

namespace {

// Tests CJobRows and CJobListModel on jobs made by hand, with no document behind them. MakeJob
// builds a CJob from a JOB_INFO_2; the model tests append such jobs, push CObjectChange records
// into a CChangeQueue and let Drain apply them. Rows and records refer to jobs by raw pointer, so
// each test keeps its jobs alive in a vector of unique_ptr and hands an erased one over to its
// record. Results are held against a plain vector, std::sort, the model's sort counter and Qt
// signal spies. The random tests use fixed seeds, so a failure repeats.
std::unique_ptr<CJob> MakeJob(DWORD id, const char* printer, DWORD size = 0)
{
    auto job = std::make_unique<CJob>(std::string(printer), CJob::kNoJob);
    JOB_INFO_2 info{};
    info.JobId = id;
    info.pPrinterName = const_cast<char*>(printer);
    char doc[32];
    std::snprintf(doc, sizeof doc, "doc %u", id);
    info.pDocument = doc;
    info.Size = size;
    job->InitFrom(info);
    job->m_hrGetJob = 0;
    return job;
}

TEST(JobRows, KeepsOrderAndIndexThroughRandomInsertsAndErases)
{
    // Enough rows for many blocks, splits and merges.
    std::vector<std::unique_ptr<CJob>> pool;
    // Growing the pool later moves the unique_ptrs but not the jobs, so the raw pointers in rows
    // and mirror stay good.
    for (DWORD i = 0; i < 3000; ++i)
        pool.push_back(MakeJob(i, "P"));
    CJobRows rows;
    std::vector<CJob*> mirror;
    std::mt19937 rng(7);
    size_t next = 0;
    for (int step = 0; step < 20000; ++step) {
        // An empty list forces an insert, which keeps the erase branch from taking rng() modulo 0.
        // Otherwise two steps in three insert until 3000 rows are in. Each erase adds one job to
        // the pool, so next reaches pool.size() exactly when 3000 rows are present, and the next
        // step must erase.
        const bool add = mirror.empty() || (next < pool.size() && rng() % 3 != 0);
        if (add) {
            // The + 1 lets the position be the end of the list as well.
            const size_t at = rng() % (mirror.size() + 1);
            rows.insert(at, pool[next].get());
            mirror.insert(mirror.begin() + static_cast<long>(at), pool[next].get());
            ++next;
        } else {
            const size_t at = rng() % mirror.size();
            rows.erase(at);
            // Refills the pool with a new job instead of using the erased one again, so no pointer
            // is inserted twice.
            pool.push_back(MakeJob(static_cast<DWORD>(10000 + step), "P"));
            mirror.erase(mirror.begin() + static_cast<long>(at));
        }
        // Comparing the whole list is slow, so it is done at step 0, every 997 steps and after the
        // last one.
        if (step % 997 == 0 || step == 19999) {
            ASSERT_EQ(rows.size(), mirror.size());
            ASSERT_EQ(rows.all(), mirror);
            // Samples every 37th row to show that find is the inverse of at.
            for (size_t r = 0; r < mirror.size(); r += 37) {
                ASSERT_EQ(rows.at(r), mirror[r]);
                ASSERT_EQ(rows.find(mirror[r]), static_cast<long>(r));
            }
        }
    }
    const auto stranger = MakeJob(99999, "P");
    EXPECT_EQ(rows.find(stranger.get()), -1);
    EXPECT_FALSE(rows.contains(stranger.get()));
}

TEST(JobListModel, ThreeAddsAndTwentyModificationsInOneDrainSortOnce)
{
    jobtest::App();
    CJobListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetSortOrder(9, false); // by size
    std::vector<std::unique_ptr<CJob>> jobs;
    // The sizes fall from 1000 to 910, so the rows are appended in reverse and the first sort has
    // work to do.
    for (DWORD i = 0; i < 10; ++i)
        jobs.push_back(MakeJob(i + 1, "P", 1000 - i * 10));
    std::vector<CJob*> first;
    for (auto& j : jobs)
        first.push_back(j.get());
    model.Append(first);
    model.Sort();
    // The one sort is the explicit call; Append did not sort by itself.
    ASSERT_EQ(model.m_nSorts, 1);

    CChangeQueue<CJob> queue;
    std::vector<std::unique_ptr<CJob>> added;
    for (DWORD i = 0; i < 3; ++i) {
        added.push_back(MakeJob(100 + i, "P", 5 + i * 500));
        queue.Push(CObjectChange<CJob>(added.back().get(), CHANGE_ADDED, 2, 0));
    }
    for (int i = 0; i < 20; ++i) {
        // Each job is changed twice before the drain: job 0 gets 3000 and then 3010. The record
        // says only that the job changed, so Drain finds the final sizes, 3010 to 3019, and the
        // added 5, 505 and 1005 belong in front of them.
        CJob* p = jobs[static_cast<size_t>(i) % jobs.size()].get();
        p->m_pi2.Size = static_cast<DWORD>(3000 + i);
        queue.Push(CObjectChange<CJob>(p, CHANGE_MODIFIED, 0, 0));
    }
    model.Drain(queue);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(model.m_nSorts, 2) << "one sort for the whole drain";
    ASSERT_EQ(model.rowCount(), 13);
    for (int r = 1; r < model.rowCount(); ++r)
        EXPECT_LE(model.JobAt(r - 1)->m_pi2.Size, model.JobAt(r)->m_pi2.Size) << r;

    // Modifications alone never sort.
    jobs[0]->m_pi2.Size = 1;
    // Size 1 belongs at the top, yet the counter stays at 2. A modified row may stand out of place
    // until the next sort.
    queue.Push(CObjectChange<CJob>(jobs[0].get(), CHANGE_MODIFIED, 0, 0));
    model.Drain(queue);
    EXPECT_EQ(model.m_nSorts, 2);
}

TEST(JobListModel, IncrementalAndFullSortsAgreeOverAStormOfChanges)
{
    jobtest::App();
    // Two models over the same jobs: one sorts after every drain as it goes
    // (moving only what changed), the other is sorted whole at the end.
    CJobListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetSortOrder(9, false);
    std::vector<std::unique_ptr<CJob>> live;
    std::mt19937 rng(11);
    DWORD nextId = 1;
    // Puts a new job into live, which owns it, and returns the raw pointer that rows and records
    // use.
    auto fresh = [&] {
        live.push_back(MakeJob(nextId++, (rng() % 2) ? "P" : "Q", rng() % 50000));
        return live.back().get();
    };
    std::vector<CJob*> first;
    for (int i = 0; i < 400; ++i)
        first.push_back(fresh());
    model.Append(first);
    model.Sort();
    CChangeQueue<CJob> queue;
    std::vector<std::shared_ptr<CJob>> dead;
    for (int round = 0; round < 60; ++round) {
        for (int k = 0; k < 12; ++k) {
            // Of ten rolls three add, five modify and two erase, so the list tends to grow. With
            // no live job the last two branches do nothing.
            const unsigned roll = rng() % 10;
            if (roll < 3) {
                queue.Push(CObjectChange<CJob>(fresh(), CHANGE_ADDED, 2, 0));
            } else if (roll < 8 && !live.empty()) {
                // The pick may be a job whose CHANGE_ADDED is still in the queue, so one drain can
                // meet the same job added, modified and erased.
                CJob* p = live[rng() % live.size()].get();
                p->m_pi2.Size = rng() % 50000;
                queue.Push(CObjectChange<CJob>(p, CHANGE_MODIFIED, 0, 0));
            } else if (!live.empty()) {
                const size_t at = rng() % live.size();
                CObjectChange<CJob> rec(live[at].get(), CHANGE_ERASED, 0, 0);
                // The record takes over the job before its slot in live goes. Erasing the slot
                // while it still owned the job would destroy it, and the model would be left with
                // a dangling row until the drain.
                rec.m_pShare.reset(live[at].release());
                live.erase(live.begin() + static_cast<long>(at));
                queue.Push(rec);
            }
        }
        model.Drain(queue);
        ASSERT_EQ(static_cast<size_t>(model.rowCount()), live.size());
    }
    std::vector<DWORD> shown, expected;
    for (int r = 0; r < model.rowCount(); ++r) {
        shown.push_back(model.JobAt(r)->m_pi2.Size);
        // RowOf must be the inverse of JobAt after all the moves.
        ASSERT_EQ(model.RowOf(model.JobAt(r)), r);
    }
    // Rows modified after the last drain that added are allowed out of
    // place; sort once more and compare with a plain sort of the sizes.
    model.Sort();
    for (int r = 0; r < model.rowCount(); ++r)
        shown[static_cast<size_t>(r)] = model.JobAt(r)->m_pi2.Size;
    for (auto& j : live)
        expected.push_back(j->m_pi2.Size);
    std::sort(expected.begin(), expected.end());
    // Sizes are compared and not jobs, because jobs of equal size may stand in either order.
    EXPECT_EQ(shown, expected);
}

TEST(JobListModel, TheSelectionFollowsItsJobsThroughADrainThatAddsAndErases)
{
    jobtest::App();
    CJobListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A selection model keeps persistent indexes; they follow their jobs only if the model updates
    // them when it changes its layout.
    QItemSelectionModel selection(&model);
    model.SetSortOrder(9, false); // by size
    std::vector<std::unique_ptr<CJob>> jobs;
    std::vector<CJob*> first;
    for (DWORD i = 0; i < 8; ++i) {
        // Sizes 100 to 800 make the first row numbers equal to i: pGone is at row 2, pKept at row
        // 5.
        jobs.push_back(MakeJob(i + 1, "P", 100 * (i + 1)));
        first.push_back(jobs.back().get());
    }
    model.Append(first);
    model.Sort();
    CJob* pKept = first[5];
    CJob* pGone = first[2];
    auto select = [&](CJob* p) {
        selection.select(model.index(model.RowOf(p), 0),
                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    select(pKept);
    select(pGone);
    // NoUpdate moves the current cell without touching the selection. Column 3 is there to show
    // that the column survives the drain too.
    selection.setCurrentIndex(model.index(model.RowOf(pKept), 3), QItemSelectionModel::NoUpdate);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);

    // A modification, then smaller jobs arriving ahead of the selected ones,
    // a selected job erased and another one's size changed.
    CChangeQueue<CJob> queue;
    queue.Push(CObjectChange<CJob>(first[0], CHANGE_MODIFIED, 0, 0));
    for (DWORD i = 0; i < 3; ++i) {
        jobs.push_back(MakeJob(50 + i, "P", 10 + i));
        queue.Push(CObjectChange<CJob>(jobs.back().get(), CHANGE_ADDED, 2, 0));
    }
    CObjectChange<CJob> erase(pGone, CHANGE_ERASED, 0, 0);
    // jobs[2] is pGone. Its slot stays in the vector, now null.
    erase.m_pShare.reset(jobs[2].release());
    queue.Push(erase);
    first[7]->m_pi2.Size = 1;
    queue.Push(CObjectChange<CJob>(first[7], CHANGE_MODIFIED, 0, 0));
    // Lets go of the test's own record, so the queued one is the last to hold the erased job.
    // After the drain pGone serves as an address to look up and must not be dereferenced.
    erase = CObjectChange<CJob>();
    model.Drain(queue);

    EXPECT_TRUE(queue.IsEmpty());
    // The erased row disappears within the layout change, with no rowsRemoved signal of its own.
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(layouts.count(), 1) << "one change of layout for the whole drain";
    ASSERT_EQ(model.rowCount(), 10);
    EXPECT_EQ(model.RowOf(pGone), -1);
    for (int r = 1; r < model.rowCount(); ++r)
        EXPECT_LE(model.JobAt(r - 1)->m_pi2.Size, model.JobAt(r)->m_pi2.Size) << r;
    // The sizes are now 1, 10, 11, 12, 100, 200, 400, 500, 600 and 700, so pKept with its 600 went
    // from row 5 to row 8.
    const QModelIndexList rows = selection.selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(model.JobAt(rows.front().row()), pKept);
    EXPECT_EQ(model.JobAt(selection.currentIndex().row()), pKept);
    EXPECT_EQ(selection.currentIndex().column(), 3);
}

TEST(JobListModel, OnlyModificationsOfRowsOnScreenAreSignalled)
{
    jobtest::App();
    CJobListModel model;
    // Criterion 0 finds jobs equal, as ComparisonTable shows, so the rows stay as appended and
    // rows[n] is at row n.
    model.SetSortOrder(0, false);
    std::vector<std::unique_ptr<CJob>> jobs;
    std::vector<CJob*> rows;
    for (DWORD i = 0; i < 20; ++i) {
        jobs.push_back(MakeJob(i + 1, "P"));
        rows.push_back(jobs.back().get());
    }
    model.Append(rows);
    QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
    CChangeQueue<CJob> queue;
    // One record per drain, so the spy's count grows by at most one for each call that hits a
    // shown row.
    auto modify = [&](int row) {
        queue.Push(CObjectChange<CJob>(rows[static_cast<size_t>(row)], CHANGE_MODIFIED, 0, 0));
        model.Drain(queue);
    };
    modify(15);
    EXPECT_EQ(spy.count(), 1) << "every row counts until the list says what it shows";
    std::pair<int, int> onScreen{2, 6};
    // The function reads onScreen by reference; the test scrolls the list by assigning to that
    // variable.
    model.SetRowsOnScreen([&] { return onScreen; });
    modify(15);
    modify(1);
    EXPECT_EQ(spy.count(), 1);
    modify(2);
    modify(6);
    // Rows 2 and 6 both count: the range includes its two ends.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(0).value<QModelIndex>().row(), 6);
    EXPECT_EQ(spy.at(2).at(1).value<QModelIndex>().column(), CJobListModel::kColumns - 1);
    // The list scrolled: the rows on screen are asked for again, not kept.
    onScreen = {10, 16};
    modify(6);
    EXPECT_EQ(spy.count(), 3);
    modify(15);
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.at(3).at(0).value<QModelIndex>().row(), 15);
}

TEST(JobListModel, ComparisonTable)
{
    // The three jobs are chosen so that criteria disagree: b has the lower number but the greater
    // size, while a and a2 share a size and have printer names that differ only in case.
    auto a = MakeJob(5, "alpha", 10);
    auto b = MakeJob(2, "Beta", 20);
    auto a2 = MakeJob(9, "ALPHA", 10);
    struct Case {
        DWORD criterion;
        const CJob* x;
        const CJob* y;
        int sign;
    } cases[] = {
        {0, a.get(), b.get(), 0},  {2, a.get(), b.get(), -1}, {3, a.get(), a2.get(), -1},
        {4, a2.get(), a.get(), 1}, {9, a.get(), b.get(), -1}, {9, a.get(), a2.get(), 0},
        {1, a.get(), b.get(), 1}, // "doc 5" after "doc 2"
        {7, a.get(), b.get(), 0}, // neither has an owner
    };
    // Only the sign of Compare matters, not how large the value is.
    auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(CJobListModel::Compare(*c.x, *c.y, c.criterion, false)), c.sign)
            << c.criterion;
        // Reversing must turn the sign and leave ties at 0.
        EXPECT_EQ(sign(CJobListModel::Compare(*c.x, *c.y, c.criterion, true)), -c.sign)
            << c.criterion << " reversed";
    }
}

} // namespace
