// SPDX-License-Identifier: Apache-2.0
// Move To on the demo network: the chooser offers the printers of the
// jobs' server and greys another server's with the reason; a move changes
// both queues and the list follows live; a move across servers is refused.
#include <QTreeWidget>

#include "dialogs/MoveToDlg.h"
#include "tests/ui_jobs/JobTestSupport.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/jobs/JobListView.h"

using namespace jobtest;

namespace {

// Drives Move To through a CJobListView and its document over a demo network with two servers,
// this computer and FAR. SetUp lets the base fixture open its folder first, then opens a second
// one with A, B and \\FAR\F1 and filters on it, so the view starts from known rows. The tests pick
// rows by document name, send the command through OnCmdMsg or call MoveJobs directly, and compare
// the outcome with the demo network's own queues. The list catches up later than the network, so a
// row is waited for after a change.
class JobMove : public JobDocFixture
{
protected:
    CScenario Scenario() override { return WithServer("FAR", "F1"); }
    void SetUp() override
    {
        JobDocFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone; without this check
        // the code below would go on with a document that may not exist.
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenFolderWith("\\\\FAR\\F1"));
        view = std::make_unique<CJobListView>(doc.get());
        view->resize(900, 300);
        ASSERT_EQ(doc->SetCurrentPrinterFilter("G", TRUE, TRUE), S_OK);
        // Five jobs on A, two on B and none on F1.
        ASSERT_EQ(view->Model()->rowCount(), 7);
    }
    void TearDown() override
    {
        // The view was built on the document, so it goes before the base class destroys that.
        view.reset();
        JobDocFixture::TearDown();
    }
    int RowOf(const std::string& document)
    {
        for (int r = 0; r < view->Model()->rowCount(); ++r)
            if (view->Model()->index(r, CJobListModel::COL_DOCUMENT).data().toString() ==
                QString::fromStdString(document))
                return r;
        // A result of -1 lets the WaitFor conditions ask for a row that has not arrived yet.
        return -1;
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

TEST_F(JobMove, TheChooserGreysAnotherServersPrinterAndTheMoveChangesBothQueues)
{
    Select("Memo.doc");
    CCmdUI ui(ID_DOCUMENT_MOVE_TO);
    // With a CCmdUI the call asks for the state of the command; the later call with nullptr
    // carries it out.
    view->OnCmdMsg(ID_DOCUMENT_MOVE_TO, &ui);
    EXPECT_TRUE(ui.m_bEnabled);
    std::vector<std::pair<std::string, std::string>> offered;
    // Answers in place of the dialog and keeps the choices it was given. Each is a printer and the
    // reason against it, empty when the job can go there.
    view->m_fnChooseMoveTarget = [&](const std::vector<std::pair<std::string, std::string>>& c) {
        offered = c;
        return std::string("B");
    };
    view->OnCmdMsg(ID_DOCUMENT_MOVE_TO, nullptr);
    // C is on the jobs' server too, but not in folder G, and is not among the three.
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0].first, "A");
    EXPECT_EQ(offered[0].second, "The job is on this printer already.");
    EXPECT_EQ(offered[1], std::make_pair(std::string("B"), std::string()));
    EXPECT_EQ(offered[2].first, "\\\\FAR\\F1");
    EXPECT_EQ(offered[2].second, "On another server: a job cannot leave its server.");

    // The job left A and is on B under its own number; the row follows.
    const DWORD id = NetJob("B", "Memo.doc").JobId;
    EXPECT_NE(id, 0u);
    std::vector<JobData> a;
    net->Jobs("A", a);
    EXPECT_EQ(a.size(), 4u);
    ASSERT_TRUE(WaitFor([&] {
        const int r = RowOf("Memo.doc");
        return r >= 0 && view->Model()->index(r, CJobListModel::COL_PRINTER).data() == "B";
    }));
    // Still seven: the moved job neither vanished nor shows twice.
    EXPECT_EQ(view->Model()->rowCount(), 7);
    EXPECT_TRUE(prompt.messages.empty());

    // The chooser as the user sees it.
    std::vector<CMoveToDlg::Choice> choices;
    for (const auto& [p, why] : offered)
        choices.push_back({p, why});
    CMoveToDlg dlg(choices);
    ASSERT_EQ(dlg.List()->topLevelItemCount(), 3);
    EXPECT_TRUE(dlg.List()->topLevelItem(1)->flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(dlg.List()->topLevelItem(2)->flags() & Qt::ItemIsEnabled);
    // The chooser starts on B, the one choice without a reason, although A is listed first.
    EXPECT_EQ(dlg.List()->currentItem(), dlg.List()->topLevelItem(1));
    Screenshot(dlg, "move_to_chooser");
}

TEST_F(JobMove, AMoveAcrossServersIsRefusedAndTheJobStays)
{
    const DWORD id = NetJob("A", "Memo.doc").JobId;
    const std::string refusals = doc->MoveJobs({{"A", id}}, "\\\\FAR\\F1");
    EXPECT_EQ(refusals, "Job " + std::to_string(id) +
                            " on A was not moved to \\\\FAR\\F1: It cannot be moved to another "
                            "server.");
    // The same number on A shows that the job was left alone, not taken out and added again.
    EXPECT_EQ(NetJob("A", "Memo.doc").JobId, id);
    std::vector<JobData> f;
    net->Jobs("\\\\FAR\\F1", f);
    EXPECT_TRUE(f.empty());
    // Jobs of two servers together have no printer to go to.
    view->List()->selectionModel()->select(view->Model()->index(0, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(net->AddJob("\\\\FAR\\F1", MakeJob("far job", "zed", 0, 1, 1).data), 0u);
    ASSERT_TRUE(WaitFor([&] { return RowOf("far job") >= 0; }));
    // Adds to the selection without clearing it, which the Select helper would do. Row 0 was
    // selected before the far job came, so it is a job of this computer.
    view->List()->selectionModel()->select(view->Model()->index(RowOf("far job"), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    CCmdUI ui(ID_DOCUMENT_MOVE_TO);
    view->OnCmdMsg(ID_DOCUMENT_MOVE_TO, &ui);
    EXPECT_FALSE(ui.m_bEnabled);
}

} // namespace
