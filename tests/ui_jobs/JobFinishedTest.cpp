// SPDX-License-Identifier: Apache-2.0
// Show Completed Jobs on the demo network: the finished jobs of the filter's
// printers are read off the UI thread and listed beside the live ones, the
// switch is kept, the live list drains while a slow server answers, and
// Restart prints a finished job again where the server kept its files and
// is greyed, with the reason, where it did not.
#include <QHeaderView>
#include <QItemSelectionModel>

#include "tests/ui_jobs/JobTestSupport.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/jobs/JobListView.h"

using namespace jobtest;

namespace {

class JobFinished : public JobDocFixture
{
protected:
    CScenario Scenario() override { return WithServer("SLOW", "S1"); }
    void SetUp() override
    {
        JobDocFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenFolderWith("\\\\SLOW\\S1"));
        // One job cancelled (its files kept), one deleted with its files.
        ASSERT_TRUE(Control("A", "Memo.doc", JOB_CONTROL_CANCEL));
        ASSERT_TRUE(Control("A", "poster.ps", JOB_CONTROL_DELETE));
        MakeView();
        ASSERT_EQ(doc->SetCurrentPrinterFilter("G", TRUE, TRUE), S_OK);
        ASSERT_EQ(view->Model()->rowCount(), 5);
    }
    void TearDown() override
    {
        view.reset();
        JobDocFixture::TearDown();
    }
    void MakeView()
    {
        view.reset();
        view = std::make_unique<CJobListView>(doc.get());
        view->resize(900, 300);
    }
    bool Control(const std::string& printer, const std::string& document, DWORD command)
    {
        const DWORD id = NetJob(printer, document).JobId;
        std::string name = printer;
        HANDLE h = nullptr;
        if (!OpenPrinterA(name.data(), &h, nullptr))
            return false;
        const BOOL ok = SetJobA(h, id, 0, nullptr, command);
        ClosePrinter(h);
        return ok != FALSE;
    }
    int RowOf(const std::string& document)
    {
        for (int r = 0; r < view->Model()->rowCount(); ++r)
            if (view->Model()->index(r, CJobListModel::COL_DOCUMENT).data().toString() ==
                QString::fromStdString(document))
                return r;
        return -1;
    }
    std::string Status(const std::string& document)
    {
        const int r = RowOf(document);
        return r < 0 ? std::string()
                     : view->Model()
                           ->index(r, CJobListModel::COL_STATUS)
                           .data()
                           .toString()
                           .toStdString();
    }
    void Select(const std::string& document)
    {
        view->List()->selectionModel()->clearSelection();
        view->List()->selectionModel()->select(view->Model()->index(RowOf(document), 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
    }
    std::unique_ptr<CJobListView> view;
};

TEST_F(JobFinished, TheSwitchListsTheFinishedJobsAndIsKept)
{
    view->SetShowFinished(true);
    ASSERT_TRUE(WaitFor([&] { return view->FinishedCount() == 2; }));
    EXPECT_EQ(view->Model()->rowCount(), 7);
    EXPECT_EQ(Status("Memo.doc").rfind("Cancelled ", 0), 0u) << Status("Memo.doc");
    EXPECT_EQ(Status("poster.ps").rfind("Cancelled ", 0), 0u) << Status("poster.ps");
    // Kept in UI Settings: a new list starts with it and reads at once.
    MakeView();
    EXPECT_TRUE(view->ShowsFinished());
    ASSERT_EQ(doc->SetCurrentPrinterFilter("G", TRUE, TRUE), S_OK);
    ASSERT_TRUE(WaitFor([&] { return view->FinishedCount() == 2; }));
    EXPECT_EQ(view->Model()->rowCount(), 7);
    view->SetShowFinished(false);
    EXPECT_EQ(view->Model()->rowCount(), 5);
    EXPECT_EQ(RowOf("Memo.doc"), -1);
    MakeView();
    EXPECT_FALSE(view->ShowsFinished());
}

TEST_F(JobFinished, TheLiveListDrainsWhileASlowServerIsRead)
{
    ASSERT_EQ(net->SetLatency("SLOW", 3000), 0u);
    view->SetShowFinished(true);
    ASSERT_TRUE(view->IsReadingFinished());
    ASSERT_EQ(net->AddJob("B", MakeJob("arrives meanwhile", "zed", 0, 1, 1).data), 0u);
    ASSERT_TRUE(WaitFor([&] { return RowOf("arrives meanwhile") >= 0; }));
    EXPECT_TRUE(view->IsReadingFinished());
    EXPECT_EQ(view->FinishedCount(), 0u);
    ASSERT_TRUE(WaitFor([&] { return !view->IsReadingFinished(); }));
    EXPECT_EQ(view->FinishedCount(), 2u);
}

TEST_F(JobFinished, RestartPrintsAKeptJobAgainAndIsGreyedWithTheReasonForOneWithoutFiles)
{
    view->SetShowFinished(true);
    ASSERT_TRUE(WaitFor([&] { return view->FinishedCount() == 2; }));
    Select("poster.ps");
    CCmdUI greyed(ID_DOCUMENT_RESTART);
    view->OnCmdMsg(ID_DOCUMENT_RESTART, &greyed);
    EXPECT_FALSE(greyed.m_bEnabled);
    EXPECT_NE(frame->GetMessageText().find("the server did not keep its files"), std::string::npos)
        << frame->GetMessageText();

    Select("Memo.doc");
    CCmdUI restart(ID_DOCUMENT_RESTART);
    view->OnCmdMsg(ID_DOCUMENT_RESTART, &restart);
    EXPECT_TRUE(restart.m_bEnabled);
    std::vector<presslet::spooler::FinishedJobData> before;
    net->Finished("A", before);
    view->OnCmdMsg(ID_DOCUMENT_RESTART, nullptr);
    // The server has it queued again, under its number, and the list shows
    // it live.
    const JobData again = NetJob("A", "Memo.doc");
    EXPECT_NE(again.JobId, 0u);
    EXPECT_EQ(view->FinishedCount(), 1u);
    ASSERT_TRUE(WaitFor(
        [&] { return RowOf("Memo.doc") >= 0 && Status("Memo.doc").rfind("Cancelled", 0) != 0; }));
    EXPECT_EQ(view->Model()->rowCount(), 7);
    view->List()->header()->resizeSection(CJobListModel::COL_STATUS, 230);
    Screenshot(*view, "job_list_finished");
}

} // namespace
