// SPDX-License-Identifier: Apache-2.0
// Finding jobs in the list and deleting many at once: the search field's
// rows, their order and selection while jobs come and go, Ctrl+A and Delete
// on the rows found, and a deletion of thousands of jobs in turns with its
// progress, its Cancel and its report of the jobs that stayed.
#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <set>

#include "tests/ui_jobs/JobTestSupport.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/jobs/JobDeletion.h"
#include "ui/jobs/JobListView.h"

using namespace jobtest;

namespace {

class JobFind : public JobDocFixture
{
protected:
    void SetUp() override
    {
        JobDocFixture::SetUp();
        if (HasFatalFailure())
            return;
        CJobListView::SetReverseSort(false);
        view = std::make_unique<CJobListView>(doc.get());
        view->resize(900, 300);
        tester = std::make_unique<QAbstractItemModelTester>(
            view->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_EQ(doc->SetCurrentPrinterFilter("F", TRUE, TRUE), S_OK);
        ASSERT_EQ(Model()->rowCount(), 7);
    }
    void TearDown() override
    {
        tester.reset();
        view.reset();
        JobDocFixture::TearDown();
    }

    CJobListModel* Model() const { return view->Model(); }

    std::vector<std::string> Documents()
    {
        std::vector<std::string> out;
        for (int r = 0; r < Model()->rowCount(); ++r)
            out.push_back(
                Model()->index(r, CJobListModel::COL_DOCUMENT).data().toString().toStdString());
        return out;
    }

    int RowOf(const std::string& name)
    {
        const std::vector<std::string> d = Documents();
        const auto it = std::find(d.begin(), d.end(), name);
        return it == d.end() ? -1 : static_cast<int>(it - d.begin());
    }

    void Select(const std::vector<std::string>& names)
    {
        QItemSelectionModel* sel = view->List()->selectionModel();
        sel->clearSelection();
        for (const std::string& n : names) {
            const int r = RowOf(n);
            ASSERT_GE(r, 0) << n;
            sel->select(Model()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    std::set<std::string> Selected()
    {
        std::set<std::string> out;
        for (CJob* p : view->SelectedJobs())
            out.insert(p->m_pi2.pDocument);
        return out;
    }

    // Cancels a job through the spooler, as another program would.
    bool CancelOnNet(const std::string& printer, const std::string& document)
    {
        HANDLE h = nullptr;
        std::string name = printer;
        if (!OpenPrinterA(name.data(), &h, nullptr))
            return false;
        const BOOL ok = SetJobA(h, NetJob(printer, document).JobId, 0, nullptr, JOB_CONTROL_CANCEL);
        ClosePrinter(h);
        return ok != FALSE;
    }

    // Types into the search field key by key, as a user does.
    void Type(const char* text) { QTest::keyClicks(view->FindField(), QString::fromUtf8(text)); }

    std::unique_ptr<CJobListView> view;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(JobFind, MatchesDocumentOwnerOrPrinterInAnyCaseAndKeepsTheSort)
{
    view->OnCmdMsg(ID_SORT_UNSORTED + 1, nullptr); // by document name
    const struct {
        const char* text;
        std::vector<std::string> docs; // in the sort's order
    } cases[] = {
        {"ALIce", {"b-one", "Quarterly report.pdf"}},           // owner, any case
        {"mEmO", {"Memo.doc"}},                                 // document
        {"bob", {"budget.xls"}},                                // owner with a capital
        {"b", {"b-one", "b-two", "budget.xls", "Label sheet"}}, // printer B, doc, owner
        {".P", {"poster.ps", "Quarterly report.pdf"}},
        {"nobody here", {}},
        {"",
         {"b-one", "b-two", "budget.xls", "Label sheet", "Memo.doc", "poster.ps",
          "Quarterly report.pdf"}},
    };
    for (const auto& c : cases) {
        view->FindField()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(Documents(), c.docs) << c.text;
    }
    // Reversed while finding: the rows found turn round too.
    view->FindField()->setText(QStringLiteral("alice"));
    view->OnHeaderClicked(CJobListModel::COL_DOCUMENT);
    EXPECT_EQ(Documents(), (std::vector<std::string>{"Quarterly report.pdf", "b-one"}));
}

TEST_F(JobFind, ANonAsciiTextIsFoundInAnyCase)
{
    JobData j = MakeJob("Über Straße.pdf", "Jörg", 0, 1, 1).data;
    ASSERT_EQ(net->AddJob("B", j), 0u);
    ASSERT_TRUE(WaitFor([&] { return Model()->rowCount() == 8; }));
    for (const char* text : {"über", "ÜBER", "jÖRG", "straße"}) {
        view->FindField()->setText(QString::fromUtf8(text));
        EXPECT_EQ(Documents(), std::vector<std::string>{"Über Straße.pdf"}) << text;
    }
}

TEST_F(JobFind, TypingKeepsTheSelectionOfTheRowsThatStayAndArrivingRowsAreFiltered)
{
    view->OnCmdMsg(ID_SORT_UNSORTED + 1, nullptr);
    Select({"b-one", "Memo.doc", "Quarterly report.pdf"});
    Type("ali");
    EXPECT_EQ(Documents(), (std::vector<std::string>{"b-one", "Quarterly report.pdf"}));
    EXPECT_EQ(Selected(), (std::set<std::string>{"b-one", "Quarterly report.pdf"}));

    // Jobs arrive on both printers while the text stands: only the matching
    // ones show, in their sorted place, and the selection stays on its jobs.
    ASSERT_EQ(net->AddJob("A", MakeJob("aaa alice first", "zed", 0, 1, 1).data), 0u);
    ASSERT_EQ(net->AddJob("B", MakeJob("c-new", "ALICE", 0, 1, 1).data), 0u);
    ASSERT_EQ(net->AddJob("B", MakeJob("zzz other", "erin", 0, 1, 1).data), 0u);
    ASSERT_TRUE(WaitFor([&] { return Model()->AllRowCount() == 10; }));
    ASSERT_TRUE(WaitFor([&] { return doc->m_jobQueue.IsEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Documents(), (std::vector<std::string>{"aaa alice first", "b-one", "c-new",
                                                     "Quarterly report.pdf"}));
    EXPECT_EQ(Selected(), (std::set<std::string>{"b-one", "Quarterly report.pdf"}));

    // A job that leaves while hidden, and one that leaves while shown.
    ASSERT_TRUE(CancelOnNet("B", "zzz other"));
    ASSERT_TRUE(CancelOnNet("B", "c-new"));
    ASSERT_TRUE(WaitFor([&] { return Model()->AllRowCount() == 8; }));
    EXPECT_EQ(Documents(),
              (std::vector<std::string>{"aaa alice first", "b-one", "Quarterly report.pdf"}));

    // Escape clears the text; every row is back, sorted, with the same
    // selection.
    view->FindField()->setFocus();
    QTest::keyClick(view->FindField(), Qt::Key_Escape);
    EXPECT_TRUE(view->FindField()->text().isEmpty());
    EXPECT_EQ(Model()->rowCount(), 8);
    EXPECT_EQ(Documents().front(), "aaa alice first");
    EXPECT_EQ(Selected(), (std::set<std::string>{"b-one", "Quarterly report.pdf"}));
}

TEST_F(JobFind, CtrlASelectsTheRowsFoundAndDeleteCancelsExactlyThose)
{
    Type("alice");
    ASSERT_EQ(Model()->rowCount(), 2);
    view->show();
    view->List()->setFocus();
    QTest::keyClick(view->List(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(Selected(), (std::set<std::string>{"b-one", "Quarterly report.pdf"}));
    view->OnCmdMsg(ID_DOCUMENT_DELETE_KEY, nullptr);
    ASSERT_TRUE(WaitFor([&] { return view->Deletion() == nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return Model()->AllRowCount() == 5; }));
    std::vector<JobData> a, b;
    net->Jobs("A", a);
    net->Jobs("B", b);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(b.size(), 1u);
    for (const auto* list : {&a, &b})
        for (const JobData& j : *list)
            EXPECT_NE(j.UserName.value_or(""), "alice");
    EXPECT_TRUE(prompt.messages.empty());
}

// Twelve hundred jobs of one user over two servers, one of which stops
// answering half-way: the deletion runs in turns, shows its progress, and
// reports the jobs it could not delete; a second run is cancelled.
class JobBulkDelete : public JobDocFixture
{
protected:
    CScenario Scenario() override
    {
        CScenario sc;
        CScenario::Server local;
        local.bLocal = true;
        CScenario::Printer a = doctest::MakePrinter("A");
        CScenario::Server far;
        far.sName = "FAR";
        CScenario::Printer b = doctest::MakePrinter("B");
        for (int i = 0; i < 600; ++i) {
            a.jobs.push_back(MakeJob(("a" + std::to_string(i)).c_str(), "mallory", 0, 10, 1));
            b.jobs.push_back(MakeJob(("b" + std::to_string(i)).c_str(), "mallory", 0, 10, 1));
        }
        a.jobs.push_back(MakeJob("keep me", "alice", 0, 10, 1));
        local.printers = {a};
        far.printers = {b};
        sc.m_servers = {local, far};
        return sc;
    }
    void SetUp() override
    {
        JobDocFixture::SetUp();
        if (HasFatalFailure())
            return;
        const std::string path = dir + "/w2.ini";
        doctest::Spit(path, "[G]\r\nA\r\n\\\\FAR\\B\r\n");
        ASSERT_TRUE(doc->OpenDocumentFile(path));
        ASSERT_TRUE(WaitFor([&] { return counter.Count(HINT_INIT_FINISHED) >= 2; }));
        view = std::make_unique<CJobListView>(doc.get());
        view->resize(900, 400);
        view->show();
        ASSERT_EQ(doc->SetCurrentPrinterFilter("G", TRUE, TRUE), S_OK);
        ASSERT_TRUE(WaitFor([&] { return view->Model()->rowCount() == 1201; }));
    }
    void TearDown() override
    {
        view.reset();
        JobDocFixture::TearDown();
    }
    std::unique_ptr<CJobListView> view;
};

TEST_F(JobBulkDelete, ALongListShowsOnlyTheRowsFound)
{
    view->resize(760, 360);
    view->FindField()->setText(QStringLiteral("B1"));
    // b1, b10 to b19 and b100 to b199.
    EXPECT_EQ(view->Model()->rowCount(), 111);
    EXPECT_EQ(view->Model()->AllRowCount(), 1201u);
    Screenshot(*view, "job_find_long_list");
}

TEST_F(JobBulkDelete, RunsInTurnsShowsProgressAndReportsTheJobsThatStayed)
{
    view->FindField()->setText(QStringLiteral("MALLORY"));
    ASSERT_EQ(view->Model()->rowCount(), 1200);
    view->List()->selectAll();
    // A slow far server: each cancel there takes a while, as over a WAN.
    ASSERT_EQ(net->SetLatency("FAR", 1), 0u);
    // The window's own timer must keep running while the jobs go.
    int nTicks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++nTicks; });
    tick.start(5);
    bool bProgressSeen = false;
    bool bServerStopped = false;
    view->OnCmdMsg(ID_DOCUMENT_DELETE_KEY, nullptr);
    CJobDeletion* run = view->Deletion();
    ASSERT_NE(run, nullptr);
    // A second Delete while it runs is greyed and does nothing.
    CCmdUI del(ID_DOCUMENT_DELETE_KEY);
    view->OnCmdMsg(ID_DOCUMENT_DELETE_KEY, &del);
    EXPECT_FALSE(del.m_bEnabled);
    ASSERT_TRUE(WaitFor([&] {
        if (view->Deletion() == nullptr)
            return true;
        if (run->ProgressWindow() != nullptr && run->ProgressWindow()->isVisible())
            bProgressSeen = true;
        // Half-way the far server goes away: its last jobs cannot go.
        if (!bServerStopped && run->Done() > 1100) {
            net->SetServerReachable("FAR", false);
            bServerStopped = true;
        }
        return false;
    }));
    tick.stop();
    EXPECT_TRUE(bProgressSeen);
    EXPECT_GT(nTicks, 10);
    ASSERT_TRUE(bServerStopped);
    // Jobs of A went; some of FAR's stayed and were reported with their
    // names.
    ASSERT_EQ(prompt.messages.size(), 1u);
    const std::string& report = prompt.messages.front();
    EXPECT_NE(report.find("could not be deleted"), std::string::npos) << report;
    EXPECT_NE(report.find("\\\\FAR\\B"), std::string::npos) << report;
    std::vector<JobData> a;
    net->Jobs("A", a);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a.front().Document.value_or(""), "keep me");
}

TEST_F(JobBulkDelete, CancelStopsAndLeavesTheRestQueued)
{
    view->List()->selectAll();
    ASSERT_EQ(net->SetLatency("FAR", 2), 0u);
    view->OnCmdMsg(ID_DOCUMENT_DELETE_KEY, nullptr);
    CJobDeletion* run = view->Deletion();
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(WaitFor([&] { return run->ProgressWindow() != nullptr && run->Done() > 100; }));
    if (const char* dir = std::getenv("PRESSLET_SCREENSHOT"))
        run->ProgressWindow()->grab().save(QString::fromLocal8Bit(dir) +
                                           "/job_bulk_delete_progress.png");
    const QList<QAbstractButton*> buttons = run->ProgressWindow()->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 1);
    buttons.front()->click();
    ASSERT_TRUE(WaitFor([&] { return view->Deletion() == nullptr; }));
    EXPECT_TRUE(prompt.messages.empty());
    std::vector<JobData> a, b;
    net->Jobs("A", a);
    net->Jobs("\\\\FAR\\B", b);
    EXPECT_GT(a.size() + b.size(), 100u);
    EXPECT_LT(a.size() + b.size(), 1201u);
}

TEST_F(JobBulkDelete, AListThatChangesMidWayLeavesTheRestAndSaysHowMany)
{
    view->List()->selectAll();
    ASSERT_EQ(net->SetLatency("FAR", 2), 0u);
    view->OnCmdMsg(ID_DOCUMENT_DELETE_KEY, nullptr);
    CJobDeletion* run = view->Deletion();
    ASSERT_NE(run, nullptr);
    // The first turn ran at once; another filter takes the jobs away.
    const size_t nDone = run->Done();
    EXPECT_GT(nDone, 0u);
    ASSERT_EQ(doc->SetCurrentPrinterFilter("F", TRUE, TRUE), S_OK);
    ASSERT_TRUE(WaitFor([&] { return view->Deletion() == nullptr; }));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_NE(prompt.messages.front().find(std::to_string(1201 - nDone) +
                                           " documents were not deleted: the list changed first."),
              std::string::npos)
        << prompt.messages.front();
}

} // namespace
