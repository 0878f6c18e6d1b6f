// SPDX-License-Identifier: Apache-2.0
// The job list over the demo network and the change engine: rows, texts,
// images, the order, the drain, the commands and the saved values.
#include "ui/controls/ListCtrlEx.h"
#include "ui/controls/MenuSpawn.h"
#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "dialogs/DocumentPropertiesDlg.h"
#include "tests/support/ToolTipProbe.h"
#include "tests/ui_jobs/JobTestSupport.h"
#include "ui/jobs/JobListView.h"

using namespace jobtest;

namespace {

// Drives one job list end to end: commands go in through OnCmdMsg or heading clicks, changes go in
// through the demo network or the job objects, and the results are read back as cell texts from
// the model or as job states from the server. The two sides can differ for a while, because a
// change made on the server reaches the rows through queues that need the event loop; hence the
// many WaitFor calls. The document comes up before the view and goes down after it, and the model
// tester lives strictly within the life of the view whose model it watches.
class JobList : public JobDocFixture
{
protected:
    void SetUp() override
    {
        JobDocFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the view would be built over a document that may not have opened.
        if (HasFatalFailure())
            return;
        MakeView();
        // The row count is checked straight after the filter is set, with no turn of the event
        // loop between: loading a filter has to fill the rows before the call returns. The seven
        // rows are five jobs of printer A and two of printer B.
        ASSERT_EQ(doc->SetCurrentPrinterFilter("F", TRUE, TRUE), S_OK);
        ASSERT_EQ(Model()->rowCount(), 7);
    }
    void TearDown() override
    {
        // The tester is attached to the view's model and the view was made on the document, so
        // they go in the reverse of the order they were made.
        tester.reset();
        view.reset();
        JobDocFixture::TearDown();
    }

    void MakeView()
    {
        // The tester must let go before the assignment below destroys the model it watches. That
        // assignment builds the new view first and destroys the old one afterwards, so a test that
        // wants the new view to read what the old one stores has to call view.reset() itself
        // before MakeView.
        tester.reset();
        view = std::make_unique<CJobListView>(doc.get());
        view->resize(900, 300);
        // In Fatal mode a broken model rule, such as rows inserted without their signals, ends the
        // program at once instead of failing a single expectation.
        tester = std::make_unique<QAbstractItemModelTester>(
            view->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    CJobListModel* Model() const { return view->Model(); }

    // A cell without valid data comes back as an empty string too, so a test that must tell the
    // two apart asks the model for the QVariant itself.
    std::string Cell(int row, int column)
    {
        return Model()->index(row, column).data().toString().toStdString();
    }

    // Gives the first row with that text, or -1 when there is none. The tests depend on each
    // document name being used once in the scenario.
    int RowOfDocument(const std::string& name)
    {
        for (int r = 0; r < Model()->rowCount(); ++r)
            if (Cell(r, CJobListModel::COL_DOCUMENT) == name)
                return r;
        return -1;
    }

    // Hands out the job object behind the row, not a copy of it, so a test that writes its fields
    // takes the lock of the job's change log first.
    CJob* JobOf(const std::string& name) { return Model()->JobAt(RowOfDocument(name)); }

    std::vector<std::string> Documents()
    {
        std::vector<std::string> out;
        for (int r = 0; r < Model()->rowCount(); ++r)
            out.push_back(Cell(r, CJobListModel::COL_DOCUMENT));
        return out;
    }

    // Replaces the selection: it is cleared once, then each name adds its whole row. A missing
    // name stops this function but not its caller, so a test that cannot go on without the
    // selection wraps the call in ASSERT_NO_FATAL_FAILURE.
    void Select(const std::vector<std::string>& names)
    {
        QItemSelectionModel* sel = view->List()->selectionModel();
        sel->clearSelection();
        for (const std::string& n : names) {
            const int r = RowOfDocument(n);
            ASSERT_GE(r, 0) << n;
            sel->select(Model()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Asks the server and not the list, so it sees a pause at once, even while the row still shows
    // the old status.
    bool NetPaused(const std::string& printer, const std::string& name)
    {
        return (NetJob(printer, name).Status & JOB_STATUS_PAUSED) != 0;
    }

    // Runs the event loop until the job list has drained what is queued.
    void Settle()
    {
        WaitFor([&] { return doc->m_jobQueue.IsEmpty(); });
        // An empty queue means the changes were taken; this last pass lets events that were posted
        // meanwhile run as well.
        QCoreApplication::processEvents();
    }

    std::unique_ptr<CJobListView> view;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(JobList, ShowsEveryJobOfTheFilterWithItsTextsAndImage)
{
    for (int c = 0; c < CJobListModel::kColumns; ++c)
        EXPECT_EQ(Model()->headerData(c, Qt::Horizontal).toString().toStdString(),
                  CJobListModel::kHeadings[c]);
    EXPECT_EQ(Model()->headerData(10, Qt::Horizontal).toString(), QStringLiteral("Job #"));

    const int r = RowOfDocument("budget.xls");
    ASSERT_GE(r, 0);
    // The job number is given out when the job is made, so the expected one is fetched from the
    // server rather than written here.
    const JobData j = NetJob("A", "budget.xls");
    EXPECT_EQ(Cell(r, CJobListModel::COL_PRINTER), "A");
    EXPECT_EQ(Cell(r, CJobListModel::COL_STATUS), "Paused");
    EXPECT_EQ(Cell(r, CJobListModel::COL_PAGES), "3");
    EXPECT_EQ(Cell(r, CJobListModel::COL_OWNER), "Bob");
    // The expected text comes from the same formatter, so this holds the cell to the job's 48000
    // bytes and leaves the wording of sizes to FormatJobSize.
    EXPECT_EQ(Cell(r, CJobListModel::COL_SIZE), FormatJobSize(48000));
    EXPECT_FALSE(Cell(r, CJobListModel::COL_SUBMITTED).empty());
    EXPECT_EQ(Cell(r, CJobListModel::COL_PRIORITY), "7");
    EXPECT_EQ(Cell(r, CJobListModel::COL_DATATYPE), "RAW");
    EXPECT_EQ(Cell(r, CJobListModel::COL_JOBID), std::to_string(j.JobId));
    // A job without owner shows an empty cell.
    EXPECT_EQ(Cell(RowOfDocument("Label sheet"), CJobListModel::COL_OWNER), "");

    struct {
        const char* doc;
        int image;
    } images[] = {{"Quarterly report.pdf", 0},
                  {"budget.xls", 1},
                  {"Label sheet", 2},
                  {"Memo.doc", 0},
                  {"poster.ps", 2},
                  {"b-one", 1}};
    for (const auto& e : images)
        EXPECT_EQ(Model()->index(RowOfDocument(e.doc), 0).data(CJobListModel::ImageRole).toInt(),
                  e.image)
            << e.doc;

    // Column widths as made: the defaults fitted to the font, Priority,
    // Data Type and Position hidden.
    QHeaderView* h = view->List()->header();
    for (int c = 0; c < CJobListModel::kColumns; ++c) {
        EXPECT_EQ(h->sectionSize(c), view->FittedWidth(c)) << c;
        EXPECT_GE(view->FittedWidth(c), CJobListView::kDefaultWidths[c]) << c;
        // A default of 0 means a hidden column. Fitting may widen a shown column to suit the font
        // but must leave 0 at 0, or the hidden columns would appear as soon as their headings were
        // measured.
        EXPECT_EQ(view->FittedWidth(c) == 0, CJobListView::kDefaultWidths[c] == 0) << c;
    }
    EXPECT_TRUE(h->sectionsMovable());

    Select({"budget.xls"});
    Screenshot(*view, "joblist");
}

TEST_F(JobList, CriteriaTwoThreeAndFourGiveOneOrderAndSizeReverses)
{
    std::vector<std::vector<std::string>> orders;
    // The command's distance from ID_SORT_UNSORTED is the criterion number, so + 2 selects
    // criterion 2. Commands and the model's SetSortOrder share that numbering.
    for (UINT id : {ID_SORT_UNSORTED + 2, ID_SORT_UNSORTED + 3, ID_SORT_UNSORTED + 4}) {
        view->OnCmdMsg(id, nullptr);
        orders.push_back(Documents());
    }
    EXPECT_EQ(orders[0], orders[1]);
    EXPECT_EQ(orders[0], orders[2]);
    // By printer, then by job id (the order the jobs were made in).
    const std::vector<std::string> expected = {"Quarterly report.pdf",
                                               "budget.xls",
                                               "Label sheet",
                                               "Memo.doc",
                                               "poster.ps",
                                               "b-one",
                                               "b-two"};
    EXPECT_EQ(orders[0], expected);

    view->OnCmdMsg(ID_SORT_UNSORTED + 9, nullptr);
    EXPECT_EQ(Documents().front(), "b-two") << "smallest first";
    // The reverse flag is a static of the view class. Here the test sets it and then gives the
    // model the matching order and sorts, without going through a heading click.
    CJobListView::SetReverseSort(true);
    Model()->SetSortOrder(9, true);
    Model()->Sort();
    EXPECT_EQ(Documents().front(), "poster.ps") << "largest first when reversed";
    EXPECT_EQ(Documents().back(), "b-two");
    // Being static, the flag outlives this view; left on, it would carry over into whatever view
    // is made next in the same run.
    CJobListView::SetReverseSort(false);
}

TEST_F(JobList, AJobWithoutOwnerSortsFirstAndLastWhenReversed)
{
    view->OnCmdMsg(ID_SORT_UNSORTED + 7, nullptr);
    EXPECT_EQ(Documents().front(), "Label sheet");
    // Case does not matter: alice, Bob, carol, dave, erin.
    const std::vector<std::string> owners = {"", "alice", "alice", "Bob", "carol", "dave", "erin"};
    std::vector<std::string> shown;
    for (int r = 0; r < Model()->rowCount(); ++r)
        shown.push_back(Cell(r, CJobListModel::COL_OWNER));
    EXPECT_EQ(shown, owners);
    // Reverses the model alone. The view's static flag is not touched, so there is nothing to put
    // back at the end.
    Model()->SetSortOrder(7, true);
    Model()->Sort();
    EXPECT_EQ(Documents().back(), "Label sheet");
}

TEST_F(JobList, StatusSortsDescendingByText)
{
    view->OnCmdMsg(ID_SORT_UNSORTED + 5, nullptr);
    std::vector<std::string> texts;
    for (int r = 0; r < Model()->rowCount(); ++r)
        texts.push_back(Cell(r, CJobListModel::COL_STATUS));
    std::vector<std::string> sorted = texts;
    // The arguments are swapped to sort downwards: for "Printing" and "Paused", strcasecmp of the
    // second against the first is negative, so "Printing" goes first. As the sort is stable, texts
    // that are equal apart from case keep the order the list gave them and cannot cause a false
    // mismatch.
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(b.c_str(), a.c_str()) < 0;
    });
    EXPECT_EQ(texts, sorted);
    EXPECT_EQ(texts.back(), "") << "no status text sorts last";
}

TEST_F(JobList, HeaderClicksSortReverseTheKeyColumnAndDataTypeOnlyClearsTheFlag)
{
    view->OnHeaderClicked(CJobListModel::COL_SIZE);
    EXPECT_EQ(view->SortCriterion(), 9u);
    EXPECT_FALSE(CJobListView::ReverseSort());
    EXPECT_EQ(Documents().front(), "b-two");
    // A second click on the column that is already the key turns the order round; a click on
    // another key column starts ascending again, as the job number shows next.
    view->OnHeaderClicked(CJobListModel::COL_SIZE);
    EXPECT_TRUE(CJobListView::ReverseSort());
    EXPECT_EQ(Documents().front(), "poster.ps");

    // "Job #" makes the job number the key, ascending again.
    view->OnHeaderClicked(CJobListModel::COL_JOBID);
    EXPECT_EQ(view->SortCriterion(), 3u);
    EXPECT_FALSE(CJobListView::ReverseSort());
    view->OnHeaderClicked(CJobListModel::COL_JOBID);
    EXPECT_TRUE(CJobListView::ReverseSort());
    const std::vector<std::string> before = Documents();
    // Criterion 3 orders by printer and then by job number, so reversing it brings the last job of
    // B to the top, not simply the job with the highest number on A.
    EXPECT_EQ(before.front(), "b-two");

    // Data Type is no sort key: the click keeps criterion 3 and clears the reverse flag but does
    // not sort. From here the rows still stand in the reversed order while the flag says
    // otherwise, and the test holds the list to that.
    view->OnHeaderClicked(CJobListModel::COL_DATATYPE);
    EXPECT_EQ(view->SortCriterion(), 3u);
    EXPECT_FALSE(CJobListView::ReverseSort());
    EXPECT_EQ(Documents(), before) << "the order stays";
    view->OnHeaderClicked(CJobListModel::COL_POSITION);
    EXPECT_EQ(Documents(), before);
}

TEST_F(JobList, TheSortArrowShowsTheOrderTheRowsAreIn)
{
    // Document and owner pointers may be null in a job, and strcasecmp must not be given null, so
    // null compares as an empty text.
    auto text = [](const char* a, const char* b) {
        return strcasecmp(a != nullptr ? a : "", b != nullptr ? b : "");
    };
    // Compares instead of subtracting because the values are unsigned: 1 - 2 as a DWORD is
    // 4294967295, which would not read as "smaller".
    auto number = [](DWORD a, DWORD b) { return a < b ? -1 : (a > b ? 1 : 0); };
    // A column, and how two of its cells compare by what they show.
    struct Case {
        int column;
        std::function<int(const CJob&, const CJob&)> compare;
    } cases[] = {
        {CJobListModel::COL_STATUS,
         [&](const CJob& a, const CJob& b) {
             return text(a.GetStatusText().c_str(), b.GetStatusText().c_str());
         }},
        {CJobListModel::COL_SIZE,
         [&](const CJob& a, const CJob& b) { return number(a.m_pi2.Size, b.m_pi2.Size); }},
        {CJobListModel::COL_DOCUMENT,
         [&](const CJob& a, const CJob& b) { return text(a.m_pi2.pDocument, b.m_pi2.pDocument); }},
        {CJobListModel::COL_PAGES,
         [&](const CJob& a, const CJob& b) {
             return number(a.m_pi2.TotalPages, b.m_pi2.TotalPages);
         }},
    };
    QHeaderView* h = view->List()->header();
    for (const Case& c : cases) {
        // The first click sorts on the column, the second turns it round.
        for (int click = 0; click < 2; ++click) {
            view->OnHeaderClicked(c.column);
            SCOPED_TRACE(testing::Message()
                         << "column " << c.column << " reversed " << CJobListView::ReverseSort());
            ASSERT_TRUE(h->isSortIndicatorShown());
            ASSERT_EQ(h->sortIndicatorSection(), c.column);
            // The direction is taken from the arrow and not assumed, because a first click need
            // not mean ascending: Status sorts descending by its text. The sign folds both
            // directions into one check. Sizes 30 then 10 under a descending arrow compare as 1,
            // times -1 gives -1, which passes.
            const int sign = h->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : -1;
            // Without one pair that really differs, a column of equal cells would satisfy either
            // arrow and prove nothing.
            bool bStrict = false;
            // Written as r + 1 < rowCount so that each row has a successor to compare with, and a
            // list of one row or none runs no comparison.
            for (int r = 0; r + 1 < Model()->rowCount(); ++r) {
                const int n = c.compare(*Model()->JobAt(r), *Model()->JobAt(r + 1)) * sign;
                EXPECT_LE(n, 0) << "rows " << r << " and " << r + 1;
                bStrict = bStrict || n < 0;
            }
            EXPECT_TRUE(bStrict) << "the rows differ in this column";
        }
    }
    // The last click left the static flag as that click set it, so it is cleared for the views
    // made after this one.
    CJobListView::SetReverseSort(false);
}

TEST_F(JobList, PauseOnThreeWithOnePausedPausesTheOthersThenResumesAll)
{
    // budget.xls starts out paused and the other two do not, which gives the mixed selection the
    // test needs.
    const std::vector<std::string> three = {"Quarterly report.pdf", "budget.xls", "Memo.doc"};
    Select(three);
    CCmdUI ui(ID_DOCUMENT_PAUSE);
    // With a CCmdUI the call asks for the command's state; with nullptr it carries the command
    // out. For Pause the check is 0 when none of the selected jobs is paused, 1 when all are and 2
    // when some are.
    view->OnCmdMsg(ID_DOCUMENT_PAUSE, &ui);
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 2) << "some paused";

    view->OnCmdMsg(ID_DOCUMENT_PAUSE, nullptr);
    for (const std::string& n : three)
        EXPECT_TRUE(NetPaused("A", n)) << n;
    // Asking again on each round does more than wait: it also renews what the command has offered.
    // The next Pause resumes the jobs because the check last shown for these rows said that all
    // were paused.
    ASSERT_TRUE(WaitFor([&] {
        CCmdUI u(ID_DOCUMENT_PAUSE);
        view->OnCmdMsg(ID_DOCUMENT_PAUSE, &u);
        return u.m_nCheck == 1;
    })) << "the list learns of the pauses and the check follows";

    view->OnCmdMsg(ID_DOCUMENT_PAUSE, nullptr);
    for (const std::string& n : three)
        EXPECT_FALSE(NetPaused("A", n)) << n;
    EXPECT_TRUE(prompt.messages.empty());
    ASSERT_TRUE(WaitFor([&] {
        CCmdUI u(ID_DOCUMENT_PAUSE);
        view->OnCmdMsg(ID_DOCUMENT_PAUSE, &u);
        return u.m_nCheck == 0;
    }));

    view->List()->selectionModel()->clearSelection();
    // Starts as enabled and checked, so the expectations below hold only if the view writes both
    // values for an empty selection.
    CCmdUI none(ID_DOCUMENT_PAUSE, TRUE, 1);
    view->OnCmdMsg(ID_DOCUMENT_PAUSE, &none);
    EXPECT_FALSE(none.m_bEnabled);
    EXPECT_EQ(none.m_nCheck, 0);
}

TEST_F(JobList, APauseRefusedBySpoolerIsReportedAndTheLoopGoesOn)
{
    Select({"Quarterly report.pdf", "Memo.doc"});
    // The first job is gone on the server before the list hears of it.
    const JobData gone = NetJob("A", "Quarterly report.pdf");
    ASSERT_TRUE(JobOf("Quarterly report.pdf")->Cancel());
    // The event loop has not run since the Cancel, so the row of the cancelled job is still there
    // and still selected. Its pause fails and gives the one message, and Memo.doc after it must be
    // paused all the same.
    view->OnCmdMsg(ID_DOCUMENT_PAUSE, nullptr);
    ASSERT_EQ(prompt.messages.size(), 1u);
    // rfind with position 0 tests for a prefix; the error number that follows is left open.
    EXPECT_EQ(prompt.messages[0].rfind("Error Pausing Job, ErrNbr: ", 0), 0u) << prompt.messages[0];
    EXPECT_TRUE(NetPaused("A", "Memo.doc"));
    (void)gone;
}

TEST_F(JobList, PauseDoesWhatItsCheckOfferedWhenTheJobsChangedSince)
{
    // Each case: the rows selected, whether the command's check was shown
    // for them, a change made on the server after that, and the paused
    // state each job ends in.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> jobs; // printer, document
        bool bShown;
        std::string changed; // document whose pause bit flips on the server
        // Runs parallel to jobs: entry i is the expected state of job i.
        std::vector<bool> paused;
        size_t nMessages;
    } cases[] = {
        // Shown for other rows only: the command only pauses.
        {"not shown", {{"B", "b-one"}}, false, "", {true}, 1},
        // Shown as running, paused meanwhile: Pause never resumes it.
        {"paused meanwhile", {{"A", "Memo.doc"}}, true, "Memo.doc", {true}, 1},
        // Shown all paused, one resumed meanwhile: the command resumes, as
        // offered, and pauses nothing.
        {"resumed meanwhile",
         {{"A", "budget.xls"}, {"B", "b-one"}},
         true,
         "budget.xls",
         {false, false},
         0},
    };
    // The cases share one network and build on each other: b-one must still be paused when the
    // last case starts, which the first case guarantees by never resuming it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (const auto& j : c.jobs)
            names.push_back(j.second);
        // Shows the check for another row first, so that the last offer on record belongs to a
        // selection different from the one the command will run on.
        if (!c.bShown) {
            ASSERT_NO_FATAL_FAILURE(Select({"Quarterly report.pdf"}));
            CCmdUI other(ID_DOCUMENT_PAUSE);
            view->OnCmdMsg(ID_DOCUMENT_PAUSE, &other);
        }
        ASSERT_NO_FATAL_FAILURE(Select(names));
        if (c.bShown) {
            CCmdUI ui(ID_DOCUMENT_PAUSE);
            view->OnCmdMsg(ID_DOCUMENT_PAUSE, &ui);
        }
        if (!c.changed.empty()) {
            CJob* pJob = JobOf(c.changed);
            ASSERT_NE(pJob, nullptr);
            const std::string printer = pJob->m_pi2.pPrinterName;
            const bool bWas = NetPaused(printer, c.changed);
            const DWORD id = NetJob(printer, c.changed).JobId;
            // The third argument gives the status bits to set and the fourth the bits to clear, so
            // the pair flips the pause bit. For budget.xls, which is paused, it sets 0 and clears
            // JOB_STATUS_PAUSED.
            ASSERT_EQ(net->SetJobStatus(printer, id, bWas ? 0 : JOB_STATUS_PAUSED,
                                        bWas ? JOB_STATUS_PAUSED : 0),
                      0u);
            // The job object has it; the screen may not yet.
            ASSERT_TRUE(WaitFor([&] {
                CMaybeLock lock(Model()->LockOf(*pJob));
                return ((pJob->m_pi2.Status & JOB_STATUS_PAUSED) != 0) != bWas;
            }));
        }
        // Drops the messages of the case before, so that the count below belongs to this command
        // alone.
        prompt.messages.clear();
        view->OnCmdMsg(ID_DOCUMENT_PAUSE, nullptr);
        for (size_t i = 0; i < c.jobs.size(); ++i)
            EXPECT_EQ(NetPaused(c.jobs[i].first, c.jobs[i].second), c.paused[i])
                << c.jobs[i].second;
        EXPECT_EQ(prompt.messages.size(), c.nMessages);
        // Lets the list catch up with this case's pauses before the next case selects rows and
        // asks for their check.
        Settle();
    }
}

TEST_F(JobList, CommandsReachTheSelectedJobs)
{
    // Resume only touches paused jobs; Delete cancels without asking.
    Select({"budget.xls", "b-one", "Memo.doc"});
    view->OnCmdMsg(ID_DOCUMENT_RESUME, nullptr);
    EXPECT_FALSE(NetPaused("A", "budget.xls"));
    EXPECT_FALSE(NetPaused("B", "b-one"));

    CCmdUI restart(ID_DOCUMENT_RESTART), delKey(ID_DOCUMENT_DELETE_KEY);
    view->OnCmdMsg(ID_DOCUMENT_RESTART, &restart);
    view->OnCmdMsg(ID_DOCUMENT_DELETE_KEY, &delKey);
    EXPECT_TRUE(restart.m_bEnabled);
    EXPECT_TRUE(delKey.m_bEnabled);

    Select({"b-one", "b-two"});
    view->OnCmdMsg(ID_DOCUMENT_DELETE, nullptr);
    // The rows do not go with the command itself but when the server's changes come back through
    // the queue: seven rows less two leaves five.
    ASSERT_TRUE(WaitFor([&] { return Model()->rowCount() == 5; }));
    EXPECT_EQ(RowOfDocument("b-one"), -1);
    EXPECT_EQ(RowOfDocument("b-two"), -1);

    view->List()->selectionModel()->clearSelection();
    // The same two CCmdUI objects are used again. They still say enabled from the query above, so
    // the view has to grey them actively.
    view->OnCmdMsg(ID_DOCUMENT_RESTART, &restart);
    view->OnCmdMsg(ID_DOCUMENT_DELETE_KEY, &delKey);
    EXPECT_FALSE(restart.m_bEnabled);
    EXPECT_FALSE(delKey.m_bEnabled);
    CCmdUI sort(ID_SORT_UNSORTED + 4);
    view->OnCmdMsg(ID_SORT_UNSORTED + 4, &sort);
    // Sorting needs no selection. Criterion 4 is checked because nothing in this test chose
    // another one.
    EXPECT_TRUE(sort.m_bEnabled);
    EXPECT_EQ(sort.m_nCheck, 1);
}

TEST_F(JobList, ContextMenuGreyingWithNoneOneAndTwoRows)
{
    // Builds a new menu on each call, so the greying read here belongs to the selection at that
    // moment. Separators are left out, as their texts would all fall on one key of the map.
    auto states = [&] {
        std::unique_ptr<QMenu> menu = view->BuildContextMenu();
        std::map<std::string, bool> out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                out[a->text().toStdString()] = a->isEnabled();
        return out;
    };
    const std::vector<std::string> items = {
        "P&ause", "&Resume", "R&estart", "&Delete\tDEL", "&Move To...", "Pr&operties...\tAlt+Enter",
        "S&ort"};
    view->List()->selectionModel()->clearSelection();
    auto none = states();
    // The count and the lookups work together: at() throws for a text that is missing, and an
    // equal count then leaves no room for an unexpected item.
    ASSERT_EQ(none.size(), items.size());
    for (const std::string& i : items)
        EXPECT_FALSE(none.at(i)) << i;

    Select({"Memo.doc"});
    auto one = states();
    for (const std::string& i : items)
        EXPECT_TRUE(one.at(i)) << i;

    Select({"Memo.doc", "b-two"});
    auto two = states();
    // With two rows every item stays enabled except Properties, which works on a single job.
    for (const std::string& i : items)
        EXPECT_EQ(two.at(i), i != "Pr&operties...\tAlt+Enter") << i;

    // The Sort submenu marks the present criterion.
    std::unique_ptr<QMenu> menu = view->BuildContextMenu();
    // Takes the submenu by its place, so Sort has to stay the last item of the context menu.
    QMenu* sort = menu->actions().back()->menu();
    ASSERT_NE(sort, nullptr);
    ASSERT_EQ(sort->actions().size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(sort->actions()[i]->text().toStdString(), CJobListView::kSortTexts[i]);
        // The position in the submenu equals the criterion number, so the fifth item, index 4,
        // carries the mark.
        EXPECT_EQ(sort->actions()[i]->isChecked(), i == 4);
    }
    if (!qgetenv("PRESSLET_SCREENSHOT").isEmpty()) {
        CMenuSpawn spawn;
        spawn.LoadToolBarResource(128);
        spawn.RemapMenu(menu.get());
        menu->popup(QPoint(0, 0));
        QCoreApplication::processEvents();
        Screenshot(*menu, "joblist-menu");
        menu->hide();
    }
}

TEST_F(JobList, AnErasedJobOffScreenIsRemovedByTheDrain)
{
    view->resize(600, 60);
    view->show();
    QCoreApplication::processEvents();
    view->OnCmdMsg(ID_SORT_UNSORTED + 3, nullptr);
    // The last row is below the visible part of the list.
    const int last = Model()->rowCount() - 1;
    CJob* pLast = Model()->JobAt(last);
    ASSERT_EQ(view->List()->indexAt(view->List()->viewport()->rect().bottomLeft()).row() < last,
              true);
    const std::string name = Cell(last, 0);
    ASSERT_TRUE(pLast->Cancel());
    // The row lies outside the viewport and is not painted, so its removal has to come from the
    // queued change. The unreadable job in the next test goes the other way, through drawing.
    ASSERT_TRUE(WaitFor([&] { return Model()->rowCount() == last; }));
    EXPECT_EQ(RowOfDocument(name), -1);
    EXPECT_EQ(Model()->RowOf(pLast), -1);
}

TEST_F(JobList, AJobThatCannotBeReadIsRemovedWhenItsRowIsDrawn)
{
    CJob* pJob = JobOf("Memo.doc");
    CJobChangeLog* pLog = doc->m_jobLogs.FindChangeLog("A");
    ASSERT_NE(pLog, nullptr);
    {
        // The error code belongs to the job's log and is changed under that log's lock, since
        // another thread writes jobs under it.
        CCritSecLock lock(pLog->m_cs);
        pJob->m_hrGetJob = E_FAIL;
    }
    // Still listed until drawn; the cell shows nothing.
    EXPECT_EQ(Model()->rowCount(), 7);
    const int row = Model()->RowOf(pJob);
    // The view has not been shown, so this request for data stands in for the painting. It may
    // give back nothing, but it must not take the row away within the call, because a view can be
    // in the middle of using its indexes when it asks.
    EXPECT_FALSE(Model()->index(row, 0).data().isValid());
    // The removal is left to the event loop; after this pass the row is gone and six remain.
    QCoreApplication::processEvents();
    EXPECT_EQ(Model()->RowOf(pJob), -1);
    EXPECT_EQ(Model()->rowCount(), 6);
    {
        // Put back for the log's own bookkeeping.
        CCritSecLock lock(pLog->m_cs);
        pJob->m_hrGetJob = 0;
    }
}

TEST_F(JobList, AModificationRedrawsInPlaceAndDoesNotSort)
{
    view->OnCmdMsg(ID_SORT_UNSORTED + 6, nullptr); // by pages
    const std::vector<std::string> before = Documents();
    // The order alone would not reveal a needless sort: pausing leaves the page count as it is, so
    // sorting again by pages could end in the same rows. The counter shows whether a sort ran.
    const int sorts = Model()->m_nSorts;
    const JobData j = NetJob("B", "b-two");
    // Pausing changes the status: a modification.
    ASSERT_EQ(net->SetJobStatus("B", j.JobId, JOB_STATUS_PAUSED, 0), 0u);
    ASSERT_TRUE(WaitFor(
        [&] { return Cell(RowOfDocument("b-two"), CJobListModel::COL_STATUS) == "Paused"; }));
    EXPECT_EQ(Documents(), before);
    EXPECT_EQ(Model()->m_nSorts, sorts);
}

TEST_F(JobList, SelectionFollowsItsJobsThroughASort)
{
    Select({"Memo.doc", "b-one"});
    view->OnCmdMsg(ID_SORT_UNSORTED + 1, nullptr);
    // Collected as a set because the sort changes the order in which the selected rows come; which
    // jobs are selected is what must survive.
    std::set<std::string> selected;
    for (CJob* p : view->SelectedJobs())
        selected.insert(p->m_pi2.pDocument);
    EXPECT_EQ(selected, (std::set<std::string>{"Memo.doc", "b-one"}));
}

TEST_F(JobList, ANewFilterReloadsTheList)
{
    ASSERT_EQ(doc->SetCurrentPrinterFilter("B", FALSE, FALSE), S_OK);
    EXPECT_EQ(Model()->rowCount(), 2);
    ASSERT_EQ(doc->SetCurrentPrinterFilter("C", FALSE, FALSE), S_OK);
    EXPECT_EQ(Model()->rowCount(), 0);
    ASSERT_EQ(doc->SetCurrentPrinterFilter("F", TRUE, FALSE), S_OK);
    EXPECT_EQ(Model()->rowCount(), 7);
    // New jobs arrive live and take their sorted place.
    JobData j = MakeJob("aaa first", "zed", 0, 1, 1).data;
    ASSERT_EQ(net->AddJob("A", j), 0u);
    // The criterion changes before the event loop has run, so the new job reaches a list already
    // sorted by document name and must be inserted at its place, the top.
    view->OnCmdMsg(ID_SORT_UNSORTED + 1, nullptr);
    ASSERT_TRUE(WaitFor([&] { return Model()->rowCount() == 8; }));
    EXPECT_EQ(Documents().front(), "aaa first");
}

// Emptying the logs destroys their jobs: the rows let go of them first, so
// that nothing can draw a row of a destroyed job.
TEST_F(JobList, EmptiedLogsTakeTheRowsAwayFirst)
{
    size_t nJobsAtReset = 0;
    // Declared after the counter, so it is destroyed first and takes the connection with it. The
    // model outlives this function, and a later reset must not write to a counter that no longer
    // exists.
    QObject context;
    // This signal comes while the rows still exist. Counting all seven jobs in the logs at that
    // moment shows that the model was told before the logs destroyed anything.
    QObject::connect(Model(), &QAbstractItemModel::modelAboutToBeReset, &context, [&] {
        doc->m_jobLogs.ForEachLog(
            [&](const std::string&, CJobChangeLog& log) { nJobsAtReset += log.GetCount(); });
    });
    doc->m_jobLogs.clear();
    EXPECT_EQ(Model()->rowCount(), 0);
    EXPECT_EQ(nJobsAtReset, 7u);
}

TEST_F(JobList, PropertiesPausesTheJobForTheDialogAndResumesItAfter)
{
    Select({"Memo.doc", "b-two"});
    bool pausedDuring = false;
    int shown = 0;
    // Takes the place of the real dialog. The command calls it with the job and waits for it to
    // return, so the code in it runs at the point where the user would have the dialog open.
    view->m_fnShowJobProperties = [&](CJob& job) {
        ++shown;
        EXPECT_STREQ(job.m_pi2.pDocument, "Memo.doc") << "the first selected row";
        pausedDuring = NetPaused("A", "Memo.doc");
        // Cancel: nothing is written. Made as the view makes it, with the
        // lock the wait thread writes the job under.
        CDocumentPropertiesDlg dlg(job, view.get(), Model()->LockOf(job));
        // Both fields are changed before the dialog is rejected; unchanged values on the server
        // afterwards then show that Cancel threw real edits away.
        dlg.m_pPosition->setText(QStringLiteral("1"));
        dlg.m_pNotify->setText(QStringLiteral("someone else"));
        dlg.reject();
    };
    const JobData before = NetJob("A", "Memo.doc");
    view->OnCmdMsg(ID_DOCUMENT_PROPERTIES, nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(pausedDuring);
    const JobData after = NetJob("A", "Memo.doc");
    EXPECT_FALSE(after.Status & JOB_STATUS_PAUSED) << "resumed after Cancel";
    EXPECT_EQ(after.NotifyName, before.NotifyName);
    EXPECT_EQ(after.Position, before.Position);

    // A job that was paused stays paused.
    Select({"budget.xls"});
    // The earlier hook expects Memo.doc, so it is replaced before the command runs for another
    // job.
    view->m_fnShowJobProperties = [&](CJob&) { ++shown; };
    view->OnCmdMsg(ID_DOCUMENT_PROPERTIES, nullptr);
    EXPECT_EQ(shown, 2);
    // The view may resume a job afterwards only if it paused that job itself.
    EXPECT_TRUE(NetPaused("A", "budget.xls"));
}

TEST_F(JobList, AJobThatLeavesWhileItsDialogIsOpenIsNotTouchedAfter)
{
    Select({"Memo.doc"});
    CJob* pJob = JobOf("Memo.doc");
    bool closed = false;
    view->m_fnShowJobProperties = [&](CJob& job) {
        // The job is deleted elsewhere while the dialog runs its loop.
        EXPECT_TRUE(job.Cancel());
        // WaitFor runs the event loop inside the hook, so the row disappears while the Properties
        // command is still under way. When the hook returns, the view has to find out that the job
        // has left before it tries to resume it.
        closed = WaitFor([&] { return Model()->RowOf(pJob) < 0; });
    };
    view->OnCmdMsg(ID_DOCUMENT_PROPERTIES, nullptr);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Model()->rowCount(), 6);
}

// ---- saved values ----

TEST_F(JobList, AMovedColumnStaysMovedAndThePriorityWidthIsNotKept)
{
    QHeaderView* h = view->List()->header();
    // moveSection takes visual positions, not column numbers, so the column's present position is
    // looked up first.
    h->moveSection(h->visualIndex(CJobListModel::COL_JOBID), 0);
    h->resizeSection(CJobListModel::COL_DOCUMENT, 222);
    h->resizeSection(CJobListModel::COL_PRIORITY, 80);
    view->OnCmdMsg(ID_SORT_UNSORTED + 8, nullptr);
    // Criterion 8 is already the priority, so this click on its heading reverses the order instead
    // of choosing a new key.
    view->OnHeaderClicked(CJobListModel::COL_PRIORITY); // reverse
    ASSERT_TRUE(CJobListView::ReverseSort());
    // Destroying the view is what stores its values. The static flag is then cleared by hand, so
    // that finding it set after MakeView proves it was read back from the store.
    view.reset();
    CJobListView::SetReverseSort(false);

    // The values as stored.
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, CJobListView::kSettingsKey, 0, KEY_READ, &k), 0);
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExA(k, "JobViewColWidths", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, REG_BINARY);
    // Eleven columns of four bytes each.
    EXPECT_EQ(size, 44u);
    DWORD crit = 0, cb = sizeof crit;
    ASSERT_EQ(
        RegQueryValueExA(k, "JobSortCriteria", nullptr, &type, reinterpret_cast<BYTE*>(&crit), &cb),
        0);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(crit, 8u);
    ASSERT_EQ(RegQueryValueExA(k, "JobViewColumnOrder", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(size, 44u);
    RegCloseKey(k);

    MakeView();
    h = view->List()->header();
    EXPECT_EQ(h->logicalIndex(0), CJobListModel::COL_JOBID);
    // Moving Job # to the front pushes Document from the first place to the second.
    EXPECT_EQ(h->logicalIndex(1), CJobListModel::COL_DOCUMENT);
    EXPECT_EQ(h->sectionSize(CJobListModel::COL_DOCUMENT), 222);
    // The width of 80 was set by hand, yet Priority starts hidden again: this column's width is
    // not carried over.
    EXPECT_EQ(h->sectionSize(CJobListModel::COL_PRIORITY), 0);
    EXPECT_EQ(view->SortCriterion(), 8u);
    EXPECT_TRUE(CJobListView::ReverseSort());
    CJobListView::SetReverseSort(false);
}

// The stored widths of the eleven columns, or empty.
std::vector<DWORD> StoredWidths()
{
    std::vector<DWORD> out;
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, CJobListView::kSettingsKey, 0, KEY_READ, &k) != 0)
        return out;
    BYTE bytes[44];
    DWORD type = 0, size = sizeof bytes;
    // A value longer than the buffer makes the query fail and a shorter one fails the size test,
    // so the result is either all eleven widths or an empty vector. Each width is put together
    // from four bytes, lowest first.
    if (RegQueryValueExA(k, "JobViewColWidths", nullptr, &type, bytes, &size) == 0 &&
        size == sizeof bytes)
        for (int i = 0; i < 11; ++i)
            out.push_back(static_cast<DWORD>(bytes[4 * i]) | bytes[4 * i + 1] << 8 |
                          bytes[4 * i + 2] << 16 | static_cast<DWORD>(bytes[4 * i + 3]) << 24);
    RegCloseKey(k);
    return out;
}

// Writes the widths in the form StoredWidths reads, creating the key if it is not there. A failed
// ASSERT leaves this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void StoreWidths(const std::vector<DWORD>& widths)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, CJobListView::kSettingsKey, 0, nullptr, 0,
                              KEY_WRITE, nullptr, &k, nullptr),
              0);
    std::vector<BYTE> bytes;
    // Lowest byte first: 222 is 0xDE and becomes DE 00 00 00.
    for (DWORD w : widths)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<BYTE>(w >> (8 * b)));
    RegSetValueExA(k, "JobViewColWidths", 0, REG_BINARY, bytes.data(),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(k);
}

TEST_F(JobList, AStoredDefaultWidthIsFittedToTheFontAndAWidthTheUserSetIsKept)
{
    const std::vector<DWORD> table(std::begin(CJobListView::kDefaultWidths),
                                   std::end(CJobListView::kDefaultWidths));
    // Kept before the view goes, as the yardstick for the views made later with the same font and
    // with a larger one.
    std::vector<int> fitted;
    for (int c = 0; c < CJobListModel::kColumns; ++c)
        fitted.push_back(view->FittedWidth(c));
    // Untouched widths are stored as the defaults, not as what they showed.
    view.reset();
    EXPECT_EQ(StoredWidths(), table);

    // A stored row equal to the defaults is the fitted widths; a width the
    // user set stays, and is stored again as it is.
    std::vector<DWORD> mine = table;
    mine[CJobListModel::COL_DOCUMENT] = 222;
    ASSERT_NO_FATAL_FAILURE(StoreWidths(mine));
    MakeView();
    QHeaderView* h = view->List()->header();
    // A stored width equal to its default counts as untouched and shows the fitted width; 222
    // differs from the default and is taken as it stands.
    for (int c = 0; c < CJobListModel::kColumns; ++c)
        EXPECT_EQ(h->sectionSize(c), c == CJobListModel::COL_DOCUMENT ? 222 : fitted[c]) << c;
    view.reset();
    EXPECT_EQ(StoredWidths(), mine);

    // A larger font: the defaults widen with it, the user's width does not.
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSizeF(before.pointSizeF() * 2);
    // Set before MakeView, because a new view fits its default widths to the font in force when it
    // is made.
    QApplication::setFont(larger);
    MakeView();
    h = view->List()->header();
    for (int c = 0; c < CJobListModel::kColumns; ++c) {
        if (CJobListView::kDefaultWidths[c] == 0) {
            EXPECT_EQ(h->sectionSize(c), 0) << c;
        } else if (c == CJobListModel::COL_DOCUMENT) {
            EXPECT_EQ(h->sectionSize(c), 222);
        } else {
            EXPECT_GT(h->sectionSize(c), fitted[c]) << c;
        }
    }
    // This view showed widened columns, yet the stored row must again be the plain defaults plus
    // 222. If the widened widths were stored, they would look like widths set by the user and
    // would stop following the font.
    view.reset();
    QApplication::setFont(before);
    EXPECT_EQ(StoredWidths(), mine);
    MakeView();
}

TEST_F(JobList, HeadingsAndTypicalValuesShowWholeAndACutCellShowsItsTextAsATooltip)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    CListCtrlEx& list = *view->List();
    QHeaderView* h = list.header();
    // The arrow has to be on before the widths are compared, since the size hint of a heading
    // allows room for it.
    ASSERT_TRUE(h->isSortIndicatorShown());
    for (int c = 0; c < CJobListModel::kColumns; ++c) {
        if (h->sectionSize(c) > 0) {
            EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << "heading " << c;
        }
    }
    // Every cell of a paused, a printing and a paper-out job shows whole.
    for (const char* doc : {"budget.xls", "Memo.doc", "Label sheet"}) {
        for (int c = 0; c < CJobListModel::kColumns; ++c) {
            if (h->sectionSize(c) > 0) {
                // An empty tooltip means that the cell's text fits.
                EXPECT_EQ(viewtest::ToolTipOf(list, Model()->index(RowOfDocument(doc), c)), "")
                    << doc << ", column " << c << ": " << Cell(RowOfDocument(doc), c);
            }
        }
    }

    // Cut cells: a status of two states, and columns made narrow.
    struct Case {
        const char* doc;
        int column;
        int width; // 0: as it is
    } cut[] = {
        {"poster.ps", CJobListModel::COL_STATUS, 0},
        {"Quarterly report.pdf", CJobListModel::COL_DOCUMENT, 60},
        {"budget.xls", CJobListModel::COL_SUBMITTED, 40},
    };
    for (const Case& c : cut) {
        if (c.width > 0)
            h->resizeSection(c.column, c.width);
        const int row = RowOfDocument(c.doc);
        // The tooltip must be the full text of the cell, the same text the model gives, not merely
        // something that isn't empty.
        EXPECT_EQ(viewtest::ToolTipOf(list, Model()->index(row, c.column)).toStdString(),
                  Cell(row, c.column))
            << c.doc << ", column " << c.column;
    }
    Screenshot(*view, "joblist-cut");
}

TEST_F(JobList, ADoubleClickOnAHeadingsDividerFitsTheColumn)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    CListCtrlEx& list = *view->List();
    QHeaderView* h = list.header();
    const DWORD criterion = view->SortCriterion();
    const int column = CJobListModel::COL_DOCUMENT;
    h->resizeSection(column, 50);
    const int row = RowOfDocument("Quarterly report.pdf");
    // Makes sure the cell is cut at 50 pixels; otherwise the empty tooltips after the double click
    // would prove nothing.
    ASSERT_NE(viewtest::ToolTipOf(list, Model()->index(row, column)), "");
    // The last pixel that belongs to the column: one that starts at 0 and is 50 wide ends at 49.
    // That is close enough to the divider for the header to take the click as meant for it.
    const int x = h->sectionViewportPosition(column) + h->sectionSize(column) - 1;
    QTest::mouseDClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    ASSERT_TRUE(WaitFor([&] { return h->sectionSize(column) > 50; }));
    for (int r = 0; r < Model()->rowCount(); ++r)
        EXPECT_EQ(viewtest::ToolTipOf(list, Model()->index(r, column)).toStdString(), "")
            << Cell(r, column) << " " << h->sectionSize(column);
    // The divider lies within the heading, so a double click there could also pass for heading
    // clicks and change the sort or reverse it.
    EXPECT_EQ(view->SortCriterion(), criterion) << "the divider is no heading click";
    EXPECT_FALSE(CJobListView::ReverseSort());
}

TEST_F(JobList, ABrokenSavedOrderIsNotApplied)
{
    // The view stores its own values as it goes, so it must be gone before the test writes over
    // them.
    view.reset();
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, CJobListView::kSettingsKey, 0, nullptr, 0,
                              KEY_WRITE, nullptr, &k, nullptr),
              0);
    // Both values are 8 bytes long where the view stores 44, so neither can describe all eleven
    // columns.
    const BYTE twice[8] = {3, 0, 0, 0, 3, 0, 0, 0};
    RegSetValueExA(k, "JobViewColumnOrder", 0, REG_BINARY, twice, sizeof twice);
    const BYTE shortWidths[8] = {9, 0, 0, 0, 9, 0, 0, 0};
    RegSetValueExA(k, "JobViewColWidths", 0, REG_BINARY, shortWidths, sizeof shortWidths);
    RegCloseKey(k);
    MakeView();
    QHeaderView* h = view->List()->header();
    for (int c = 0; c < CJobListModel::kColumns; ++c) {
        // Nothing of a bad value is used in part: every column stands at its natural place with
        // its fitted width.
        EXPECT_EQ(h->logicalIndex(c), c);
        EXPECT_EQ(h->sectionSize(c), view->FittedWidth(c));
    }
}

} // namespace

// ---- what the screen shows ----

// Forty jobs on A, enough to scroll; the list is on screen.
class JobListOnScreen : public JobDocFixture
{
protected:
    CScenario Scenario() override
    {
        CScenario sc;
        CScenario::Server local;
        local.bLocal = true;
        // B is there without jobs of its own in the list, so all forty rows belong to A.
        local.printers = {doctest::MakePrinter("A", 40), doctest::MakePrinter("B")};
        sc.m_servers = {local};
        return sc;
    }
    void SetUp() override
    {
        JobDocFixture::SetUp();
        if (HasFatalFailure())
            return;
        view = std::make_unique<CJobListView>(doc.get());
        ASSERT_EQ(doc->SetCurrentPrinterFilter("F", TRUE, TRUE), S_OK);
        ASSERT_EQ(view->Model()->rowCount(), 40);
        // By job number a pause does not move a row, so a test can change a job and go on looking
        // for it in the same place.
        view->OnCmdMsg(ID_SORT_UNSORTED + 3, nullptr); // by job number
    }
    void TearDown() override
    {
        view.reset();
        JobDocFixture::TearDown();
    }

    void ShowAt(int width, int height)
    {
        view->resize(width, height);
        view->show();
        // Pixels can be compared only once the window is really on screen; the pass of the event
        // loop after it lets the first painting finish.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QCoreApplication::processEvents();
    }

    // The row at the bottom edge of the list.
    int LastRowOnScreen() const
    {
        const QWidget* vp = view->List()->viewport();
        // Probes the lowest pixel line of the viewport, so the row found may be only partly
        // visible. The result is -1 when the rows end above that line.
        return view->List()->indexAt(QPoint(1, vp->height() - 1)).row();
    }

    // The pixels the window holds for a row, against the row as it would be
    // painted now.
    bool RowOnScreenIsCurrent(int row) const
    {
        QWidget* vp = view->List()->viewport();
        const QRect cell = view->List()->visualRect(view->Model()->index(row, 0));
        // Spans the whole width so that every column counts, and is cut to the viewport because a
        // row at the edge may stick out below it.
        const QRect r = QRect(0, cell.top(), vp->width(), cell.height()).intersected(vp->rect());
        if (r.isEmpty())
            return false;
        // grabWindow counts from the corner of the window, while the row's rectangle counts from
        // the viewport.
        const QPoint at = vp->mapTo(view->window(), r.topLeft());
        const QImage shown =
            view->screen()
                ->grabWindow(view->window()->winId(), at.x(), at.y(), r.width(), r.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        // grab paints the row anew into an image of its own and leaves the screen as it is, so a
        // repaint that was missed shows as a difference. Both images get the same format, since
        // images of different formats do not compare as equal.
        const QImage fresh = vp->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
        return !shown.isNull() && shown == fresh;
    }

    std::unique_ptr<CJobListView> view;
};

TEST_F(JobListOnScreen, AModifiedRowAtTheBottomIsRedrawnWhateverTheSizeAndScroll)
{
    struct Case {
        const char* name;
        // Runs after the list was shown small and scrolled to the top, and brings other rows to
        // the bottom edge than those first painted there.
        std::function<void()> arrange;
    } cases[] = {
        {"grown", [&] { view->resize(700, 420); }},
        {"scrolled",
         [&] {
             view->List()->verticalScrollBar()->setValue(17);
             QCoreApplication::processEvents();
             view->resize(700, 300);
         }},
        {"grown while hidden",
         [&] {
             view->hide();
             QCoreApplication::processEvents();
             view->resize(700, 360);
             view->show();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(ShowAt(700, 110));
        // The scrolled case leaves the list at 17, so each case starts again from the top.
        view->List()->verticalScrollBar()->setValue(0);
        c.arrange();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        int row = -1;
        ASSERT_TRUE(WaitFor([&] {
            row = LastRowOnScreen();
            // Resizing and scrolling are painted later, so the row is looked up afresh on each
            // round until the picture on screen matches. Starting from a current picture makes
            // sure that a difference later comes from the change.
            return row > 3 && RowOnScreenIsCurrent(row);
        })) << "the row is on screen before it changes";

        CJob* pJob = view->Model()->JobAt(row);
        const DWORD id = pJob->m_pi2.JobId;
        const bool bPaused = (pJob->m_pi2.Status & JOB_STATUS_PAUSED) != 0;
        ASSERT_EQ(net->SetJobStatus("A", id, bPaused ? 0 : JOB_STATUS_PAUSED,
                                    bPaused ? JOB_STATUS_PAUSED : 0),
                  0u);
        // Waits for the job object, not the screen. From then on a fresh painting uses the new
        // status, and the comparison below can tell a row that was not redrawn.
        ASSERT_TRUE(WaitFor([&] {
            CCritSecLock lock(doc->m_jobLogs.FindChangeLog("A")->m_cs);
            return ((pJob->m_pi2.Status & JOB_STATUS_PAUSED) != 0) != bPaused;
        }));
        ASSERT_EQ(view->Model()->RowOf(pJob), row);
        EXPECT_TRUE(WaitFor([&] { return doc->m_jobQueue.IsEmpty() && RowOnScreenIsCurrent(row); }))
            << "row " << row << " still shows the job as it was";
        // Takes the window off the screen so that the next case goes through showing and first
        // painting again.
        view->hide();
        QCoreApplication::processEvents();
    }
}

TEST_F(JobListOnScreen, AModifiedRowIsRedrawnWhenTheSameDrainAddsARowElsewhere)
{
    ASSERT_NO_FATAL_FAILURE(ShowAt(700, 300));
    int row = -1;
    ASSERT_TRUE(WaitFor([&] {
        row = LastRowOnScreen();
        return row > 3 && RowOnScreenIsCurrent(row);
    }));
    CJob* pJob = view->Model()->JobAt(row);
    CJobChangeLog* pLog = doc->m_jobLogs.FindChangeLog("A");
    ASSERT_NE(pLog, nullptr);
    // A job of a printer that sorts after A: its row goes below the screen.
    CJob added(std::string("Z"), CJob::kNoJob);
    JOB_INFO_2 info{};
    info.JobId = 1;
    info.pPrinterName = const_cast<char*>("Z");
    info.pDocument = const_cast<char*>("added");
    added.InitFrom(info);
    // Marks the job as read. A job with an error code here would lose its row as soon as it was
    // drawn.
    added.m_hrGetJob = 0;

    DWORD before = 0;
    {
        CCritSecLock lock(pLog->m_cs);
        before = pJob->m_pi2.Status;
        // Flips the bit directly instead of through the server, so no change of its own arrives
        // for it and the queue built below is the one notice the view gets.
        pJob->m_pi2.Status ^= JOB_STATUS_PAUSED;
    }
    // A queue of the test's own, so that both changes are in it before the view sees either. The
    // addition comes first: putting in a row must not make the view forget to repaint the modified
    // one.
    CChangeQueue<CJob> queue;
    queue.Push(CObjectChange<CJob>(&added, CHANGE_ADDED, 0, 0));
    queue.Push(CObjectChange<CJob>(pJob, CHANGE_MODIFIED, 0, 0));
    view->OnUpdate(nullptr, HINT_JOB_QUEUE, &queue);
    // The queue is handed over by address and emptied while the event loop runs, so it has to stay
    // alive until it is empty.
    const bool bCurrent = WaitFor([&] { return queue.IsEmpty() && RowOnScreenIsCurrent(row); });
    // The forty rows of A are 0 to 39, and Z sorts after A, so the added job gets row 40.
    EXPECT_EQ(view->Model()->RowOf(&added), 40);
    EXPECT_EQ(view->Model()->RowOf(pJob), row);
    EXPECT_TRUE(bCurrent) << "row " << row << " still shows the job as it was";
    {
        CCritSecLock lock(pLog->m_cs);
        pJob->m_pi2.Status = before;
    }
    // Done here and not left to TearDown, because the model still lists the job on this function's
    // stack.
    view.reset();
}
