// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/TolvApp.h"
#include "platform/framework/FileIO.h"
#include "tests/app/DocTestSupport.h"

using namespace doctest;

namespace {

// A missing folder gives the empty set, the same as a folder without printers, and the lookup adds
// nothing to the map.
std::set<std::string> Names(const GroupMap& g, const std::string& folder)
{
    auto it = g.find(folder);
    return it != g.end() ? it->second : std::set<std::string>{};
}

// A name the document does not know counts as a failure, so this checks that the printers are
// listed as well as open.
bool AllValid(CTolvDoc& doc, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        CPrinter* p = doc.FindPrinter(n);
        if (p == nullptr || !p->IsValid())
            return false;
    }
    return true;
}

} // namespace

// ---- reading a workspace ----

TEST_F(DocFixture, TwoSectionsOfOneNameGiveOneFolderAndNoSpoolerCallWhileLoading)
{
    OpenFile("[F]\r\nA\r\n[G]\r\n\\\\SRV1\\P1\r\n[F]\r\nC\r\nA\r\n");
    EXPECT_EQ(doc->GetGroups().size(), 2u);
    EXPECT_EQ(Names(doc->GetGroups(), "F"), (std::set<std::string>{"A", "C"}));
    EXPECT_FALSE(doc->IsModified());
    // Read only: nothing opened until DelayedInit has run.
    ASSERT_NE(doc->FindPrinter("A"), nullptr);
    EXPECT_EQ(doc->FindPrinter("A")->m_hrStatus, E_PENDING);
    // A stands twice under F but is counted once: a reference is held per folder, not per line.
    EXPECT_EQ(doc->FindPrinter("A")->m_nRefs, 1);
    ASSERT_GE(view.hints.size(), 2u);
    EXPECT_EQ(view.hints[0], HINT_CONTENTS_RESET);
    EXPECT_EQ(view.hints[1], HINT_DOCUMENT_LOADED);

    ASSERT_TRUE(WaitInitFinished());
    EXPECT_TRUE(AllValid(*doc, {"A", "C", "\\\\SRV1\\P1"}));
    EXPECT_EQ(frame->GetMessageText(), "Ready");
}

TEST_F(DocFixture, NotAGroupFileIsRefusedAndTheWorkspaceStays)
{
    OpenFile("[Keep]\r\nA\r\n");
    ASSERT_TRUE(WaitInitFinished());
    const std::string binary("\x7f"
                             "ELF\0\0\x01[x]\n",
                             10);
    for (const std::string& bad : {binary, std::string("just text\r\n[F]\r\nA\r\n")}) {
        Spit(dir + "/bad.ini", bad);
        EXPECT_FALSE(doc->OpenDocumentFile(dir + "/bad.ini"));
    }
    EXPECT_EQ(prompt.messages.back(), "Failed to open document.\n" + dir +
                                          "/bad.ini\nThe file is not in a format this program "
                                          "reads.");
    // A pipe is refused without waiting for a writer, and says why.
    const std::string fifo = dir + "/pipe.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(doc->OpenDocumentFile(fifo));
    EXPECT_EQ(prompt.messages.back(),
              "Failed to open document.\n" + fifo + "\nIt is not a regular file.");
    EXPECT_EQ(Names(doc->GetGroups(), "Keep"), std::set<std::string>{"A"});
    EXPECT_TRUE(doc->FindPrinter("A")->IsValid());
    EXPECT_EQ(doc->GetPathName(), dir + "/w.ini");
}

TEST_F(DocFixture, NewWorkspaceListsLocalPrintersAndIsModified)
{
    ASSERT_TRUE(doc->NewDocumentFile());
    // The printer list is ready only when this hint arrives, so the folder is not looked at
    // before.
    ASSERT_TRUE(WaitFor([&] { return view.Count(HINT_DOCUMENT_LOADED) == 1; }));
    EXPECT_EQ(Names(doc->GetGroups(), "Local Printers"), (std::set<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(WaitInitFinished());
    EXPECT_TRUE(AllValid(*doc, {"A", "B", "C"}));

    // Ending asks for a file name: cancelled, the workspace is not saved.
    EXPECT_FALSE(doc->SaveModified());
    EXPECT_EQ(prompt.nSaveAs, 1);
    // Given without an extension; the document adds .ini, as the file read below shows.
    prompt.savePath = dir + "/new";
    EXPECT_TRUE(doc->SaveModified());
    // The folder is marked because the test's tree reports each folder missing from its expanded
    // set as collapsed.
    EXPECT_EQ(Slurp(dir + "/new.ini"), "[-Local Printers]\r\nA\r\nB\r\nC\r\n");
    EXPECT_FALSE(doc->IsModified());
}

// ---- folders ----

TEST_F(DocFixture, PrinterAlreadyInAFolderIsRefusedWithoutAHint)
{
    doc->AddGroup("F", 0, FALSE);
    EXPECT_EQ(doc->AddPrinterToGroup("F", "A", TRUE), S_OK);
    // Both refusals, of a printer already there and of a missing folder, must leave no trace: one
    // hint in all and a reference count of 1.
    EXPECT_EQ(doc->AddPrinterToGroup("F", "A", TRUE), E_FAIL);
    EXPECT_EQ(doc->AddPrinterToGroup("Nope", "A", TRUE), E_FAIL);
    ASSERT_TRUE(WaitFor([&] { return view.folderHints.size() >= 1; }));
    // Waiting for the first hint alone would end too early to notice a wrong second one, so the
    // loop runs a little longer.
    Spin(100);
    ASSERT_EQ(view.folderHints.size(), 1u);
    EXPECT_EQ(view.folderHints[0].nKind, 0);
    EXPECT_EQ(view.folderHints[0].nAction, 1);
    EXPECT_EQ(view.folderHints[0].sGroup, "F");
    EXPECT_EQ(view.folderHints[0].sPrinter, "A");
    EXPECT_EQ(doc->FindPrinter("A")->m_nRefs, 1);
    // Not loading: the printer was opened and watched at once.
    EXPECT_TRUE(doc->FindPrinter("A")->IsValid());
    EXPECT_TRUE(doc->m_printerLog.Contains(doc->FindPrinter("A")));
}

TEST_F(DocFixture, OnePrinterSharedByTwoFoldersIsUnwatchedWhenRemovedFromBoth)
{
    doc->AddGroup("F", 0, FALSE);
    doc->AddGroup("G", 0, FALSE);
    doc->AddPrinterToGroup("F", "\\\\SRV1\\P1", FALSE);
    doc->AddPrinterToGroup("G", "\\\\SRV1\\P1", FALSE);
    CPrinter* p = doc->FindPrinter("\\\\SRV1\\P1");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_nRefs, 2);
    EXPECT_EQ(doc->m_printerLog.GetPrinterCount(), 1u);

    EXPECT_EQ(doc->RemovePrinterFromGroup("F", "\\\\SRV1\\P1"), S_OK);
    EXPECT_EQ(doc->RemovePrinterFromGroup("F", "\\\\SRV1\\P1"), E_FAIL);
    ASSERT_EQ(doc->FindPrinter("\\\\SRV1\\P1"), p);
    EXPECT_EQ(p->m_nRefs, 1);
    EXPECT_TRUE(doc->m_printerLog.Contains(p));

    // Changes still queued for it are applied while it exists.
    ASSERT_TRUE(WaitFor([&] { return doc->m_printerQueue.IsEmpty() && !view.lastStatus.empty(); }));
    ASSERT_EQ(net->SetPrinterStatus("\\\\SRV1\\P1", PRINTER_STATUS_PAPER_OUT, 0), 0u);
    ASSERT_TRUE(WaitWithoutEvents([&] {
        return (p->GetStatus() & PRINTER_STATUS_PAPER_OUT) != 0 && !doc->m_printerQueue.IsEmpty();
    }));
    EXPECT_EQ(doc->RemovePrinterFromGroup("G", "\\\\SRV1\\P1"), S_OK);
    EXPECT_EQ(view.lastStatus[p], "Paper out");
    EXPECT_EQ(doc->FindPrinter("\\\\SRV1\\P1"), nullptr);
    EXPECT_EQ(doc->m_printerLog.GetCount(), 0u);
    ASSERT_TRUE(WaitFor([&] {
        for (auto& r : view.printerRecords)
            if (r.first == CHANGE_ERASED && r.second == p)
                return true;
        return false;
    }));
}

// A is listed only in F and goes with it; B is listed in G too and stays with one reference.
TEST_F(DocFixture, DeletingAFolderReleasesItsPrinters)
{
    doc->AddGroup("F", 0, FALSE);
    doc->AddGroup("G", 0, FALSE);
    doc->AddPrinterToGroup("F", "A", FALSE);
    doc->AddPrinterToGroup("F", "B", FALSE);
    doc->AddPrinterToGroup("G", "B", FALSE);
    EXPECT_EQ(doc->DeleteGroup("F"), S_OK);
    EXPECT_EQ(doc->DeleteGroup("F"), E_FAIL);
    EXPECT_EQ(doc->FindPrinter("A"), nullptr);
    ASSERT_NE(doc->FindPrinter("B"), nullptr);
    EXPECT_EQ(doc->FindPrinter("B")->m_nRefs, 1);
}

TEST_F(DocFixture, RenameRules)
{
    doc->AddGroup("F", 0, FALSE);
    doc->AddGroup("G", 0, FALSE);
    doc->AddPrinterToGroup("F", "A", FALSE);
    doc->AddPrinterToGroup("G", "B", FALSE);
    doc->SetModifiedFlag(FALSE);

    struct Refused {
        const char* from;
        const char* to;
        HRESULT hr;
    } refused[] = {
        {"F", "G", E_FAIL},      // another folder's name
        {"Nope", "H", E_FAIL},   // no such folder
        {"F", "", E_INVALIDARG}, // no name at all
        {"Nope", "", E_INVALIDARG},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(doc->RenameGroup(r.from, r.to), r.hr) << r.from << " -> " << r.to;
    EXPECT_EQ(doc->GetGroups().count(""), 0u);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Names(doc->GetGroups(), "F"), std::set<std::string>{"A"});
    EXPECT_EQ(Names(doc->GetGroups(), "G"), std::set<std::string>{"B"});

    EXPECT_EQ(doc->RenameGroup("F", "F"), S_OK);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetGroups().size(), 2u);

    // The current filter follows its folder.
    ASSERT_EQ(doc->SetCurrentPrinterFilter("F", TRUE, FALSE), S_OK);
    ASSERT_EQ(doc->m_jobLogs.GetLogCount(), 1u);
    EXPECT_EQ(doc->RenameGroup("F", "f"), S_OK);
    BOOL bGroup = FALSE;
    EXPECT_EQ(doc->GetCurrentFilter(&bGroup), "f");
    EXPECT_TRUE(bGroup);
    EXPECT_EQ(Names(doc->GetGroups(), "f"), std::set<std::string>{"A"});
    EXPECT_EQ(doc->GetGroups().count("F"), 0u);
    EXPECT_EQ(view.filters.back(), "f");
    EXPECT_NE(doc->m_jobLogs.FindChangeLog("A"), nullptr);
    // Names are exact: "f" and "F" are two folders.
    EXPECT_TRUE(doc->IsGroupNameFree("F"));
    EXPECT_FALSE(doc->IsGroupNameFree("f"));
}

// ---- the filter ----

TEST_F(DocFixture, SameFilterWithoutForceDoesNothingWithForceRebuilds)
{
    OpenFile("[F]\r\nA\r\nB\r\n");
    ASSERT_TRUE(WaitInitFinished());
    ASSERT_EQ(doc->SetCurrentPrinterFilter("F", TRUE, FALSE), S_OK);
    ASSERT_EQ(doc->m_jobLogs.GetLogCount(), 2u);
    CJobChangeLog* before = doc->m_jobLogs.FindChangeLog("B");
    EXPECT_EQ(before->GetCount(), 2u) << "B has two jobs";
    const size_t nFilters = view.filters.size();
    const int nStored = services.nStored;

    EXPECT_EQ(doc->SetCurrentPrinterFilter("F", TRUE, FALSE), S_FALSE);
    EXPECT_EQ(view.filters.size(), nFilters);
    EXPECT_EQ(services.nStored, nStored);
    EXPECT_EQ(doc->m_jobLogs.FindChangeLog("B"), before);

    EXPECT_EQ(doc->SetCurrentPrinterFilter("F", TRUE, TRUE), S_OK);
    EXPECT_EQ(view.filters.size(), nFilters + 1);
    ASSERT_EQ(doc->m_jobLogs.GetLogCount(), 2u);
    CJobChangeLog* after = doc->m_jobLogs.FindChangeLog("B");
    EXPECT_EQ(after->GetCount(), 2u);
    // The new logs feed the document's queue.
    EXPECT_EQ(after->m_mapQueues.count(&doc->m_jobQueue), 1u);
    EXPECT_EQ(doc->m_jobLogs.m_pQueue, &doc->m_jobQueue);
}

TEST_F(DocFixture, EmptyFilterHasNoLogsAndIsStillStored)
{
    OpenFile("[F]\r\nA\r\n");
    ASSERT_TRUE(WaitInitFinished());
    doc->SetCurrentPrinterFilter("F", TRUE, FALSE);
    EXPECT_EQ(doc->SetCurrentPrinterFilter("", FALSE, FALSE), S_OK);
    EXPECT_EQ(doc->GetFilterType(), FILTER_NONE);
    EXPECT_EQ(doc->m_jobLogs.GetLogCount(), 0u);
    EXPECT_EQ(services.sFilter, "");
    EXPECT_EQ(services.bFilterIsGroup, FALSE);
    EXPECT_EQ(view.filters.back(), "");
    // A missing folder and an unknown printer apply with no logs.
    EXPECT_EQ(doc->SetCurrentPrinterFilter("Missing", TRUE, FALSE), S_OK);
    EXPECT_EQ(doc->GetFilterType(), FILTER_GROUP);
    EXPECT_EQ(doc->m_jobLogs.GetLogCount(), 0u);
    EXPECT_EQ(doc->SetCurrentPrinterFilter("\\\\SRV1\\Unknown", FALSE, FALSE), S_OK);
    EXPECT_EQ(doc->GetFilterType(), FILTER_PRINTER);
    EXPECT_EQ(doc->m_jobLogs.GetLogCount(), 0u);
}

TEST_F(DocFixture, FilterOnPrintersNotYetOpenedGetsLogsOnTheForcedReapplication)
{
    OpenFile("[F]\r\nB\r\n\\\\SRV1\\P1\r\n");
    // DelayedInit is still queued: nothing is open yet.
    ASSERT_EQ(doc->SetCurrentPrinterFilter("F", TRUE, FALSE), S_OK);
    EXPECT_EQ(doc->m_jobLogs.GetLogCount(), 0u);
    ASSERT_TRUE(WaitInitFinished());
    // What the folder tree does on HINT_INIT_FINISHED.
    ASSERT_EQ(doc->SetCurrentPrinterFilter("F", TRUE, TRUE), S_OK);
    ASSERT_EQ(doc->m_jobLogs.GetLogCount(), 2u);
    EXPECT_EQ(doc->m_jobLogs.FindChangeLog("B")->GetCount(), 2u);
    EXPECT_EQ(doc->m_jobLogs.FindChangeLog("\\\\SRV1\\P1")->GetCount(), 1u);

    // Live changes now reach the job queue.
    const size_t nBefore = view.jobRecords.size();
    ASSERT_EQ(net->AddJob("B", JobData{}), 0u);
    ASSERT_TRUE(WaitFor([&] {
        for (size_t i = nBefore; i < view.jobRecords.size(); ++i)
            if (view.jobRecords[i] == CHANGE_ADDED)
                return true;
        return false;
    }));
    EXPECT_EQ(doc->m_jobLogs.FindChangeLog("B")->GetCount(), 3u);
}

// ---- InitCPrinters ----

TEST_F(DocFixture, ClosingWhileInitCPrintersRunsEndsItBeforeItsNextPrinter)
{
    // SLOW takes 150 ms a call, so at one call each twelve printers already need 1800 ms, which
    // leaves time to close in the middle of the run.
    std::string text = "[Slow]\r\n";
    for (int i = 0; i < 12; ++i)
        text += "\\\\SLOW\\L" + std::to_string(10 + i) + "\r\n";
    OpenFile(text);
    ASSERT_TRUE(
        WaitFor([&] { return frame->GetMessageText().rfind("Initializing Printer: ", 0) == 0; }));
    EXPECT_TRUE(doc->IsInitRunning());
    doc->OnCloseDocument();
    // Closing does not wait for the thread, which ends when it comes to its next printer, so the
    // end is waited for here.
    ASSERT_TRUE(WaitFor([&] { return !doc->IsInitRunning(); }));
    // Lets updates that are still queued arrive, so that a late finish hint would be counted
    // below.
    Spin(50);
    EXPECT_EQ(view.Count(HINT_INIT_FINISHED), 0u);
    doc->RemoveView(&view);
    doc.reset(); // must not wait for, or touch, a thread that is gone
}

TEST_F(DocFixture, InitCPrintersCountsThePrintersItReachesUntilItFinishes)
{
    // Two folders; one printer in both is counted in each.
    std::string text = "[Slow]\r\n";
    for (int i = 0; i < 4; ++i)
        text += "\\\\SLOW\\L" + std::to_string(10 + i) + "\r\n";
    text += "[Also]\r\nA\r\n\\\\SLOW\\L10\r\n";
    OpenFile(text);
    UINT nDone = 0, nTotal = 0;
    auto progress = [&] {
        frame->GetProgress(nDone, nTotal);
        return nTotal;
    };
    ASSERT_TRUE(WaitFor([&] { return progress() == 6u; }));
    const UINT nFirst = nDone;
    // It advances while the text names each printer.
    ASSERT_TRUE(WaitFor([&] { return progress() == 6u && nDone > nFirst; }));
    EXPECT_EQ(frame->GetMessageText().rfind("Initializing Printer: ", 0), 0u);
    ASSERT_TRUE(WaitInitFinished());
    // Ended before the hint, which was posted after it.
    EXPECT_EQ(progress(), 0u);
    EXPECT_EQ(nDone, 0u);
    EXPECT_EQ(frame->GetMessageText(), "Ready");
}

TEST_F(DocFixture, DestroyingWhileInitCPrintersRunsWaitsForIt)
{
    std::string text = "[Slow]\r\n";
    for (int i = 0; i < 12; ++i)
        text += "\\\\SLOW\\L" + std::to_string(10 + i) + "\r\n";
    OpenFile(text);
    ASSERT_TRUE(WaitFor([&] { return doc->IsInitRunning(); }));
    // The fixture's TearDown detaches the view only while there is a document, so a test that
    // destroys it early must do this itself.
    doc->RemoveView(&view);
    // Nothing was closed first, so the destructor has to end the thread and wait for it, because
    // the thread still uses the printers.
    doc.reset();
    // The thread is gone with the printers it used; the network is still
    // answering and nobody crashed.
    EXPECT_EQ(net->PrinterCount(), 3u + 2u + 2u + 1u + 12u);
}

TEST_F(DocFixture, DelayedInitWhileAnEarlierRunStillGoesRetiresTheEarlierOne)
{
    std::string slow = "[Slow]\r\n";
    for (int i = 0; i < 12; ++i)
        slow += "\\\\SLOW\\L" + std::to_string(10 + i) + "\r\n";
    OpenFile(slow, "slow.ini");
    ASSERT_TRUE(WaitFor([&] { return doc->IsInitRunning(); }));
    // Another workspace right after, sharing one printer with the first.
    OpenFile("[Next]\r\nA\r\n\\\\SLOW\\L10\r\n\\\\SRV1\\P2\r\n", "next.ini");
    ASSERT_TRUE(WaitInitFinished());
    ASSERT_TRUE(WaitFor([&] { return !doc->IsInitRunning(); }));
    EXPECT_EQ(view.Count(HINT_INIT_FINISHED), 1u) << "the retired run does not finish";
    EXPECT_TRUE(AllValid(*doc, {"A", "\\\\SLOW\\L10", "\\\\SRV1\\P2"}));
    // Printers of the first workspace only are gone once nothing lists them.
    ASSERT_TRUE(WaitFor([&] { return doc->FindPrinter("\\\\SLOW\\L11") == nullptr; }));
    EXPECT_EQ(doc->m_printerLog.GetPrinterCount(), 3u);
}

TEST_F(DocFixture, AccessDeniedAsksForCredentialsOnceAndOpensThePrinter)
{
    services.user = "admin";
    services.password = "s3cret";
    OpenFile("[Secure]\r\n\\\\SECURE\\S1\r\n\\\\SECURE\\S2\r\n");
    ASSERT_TRUE(WaitInitFinished());
    EXPECT_TRUE(AllValid(*doc, {"\\\\SECURE\\S1", "\\\\SECURE\\S2"}));
    // Two printers but one question: the first answer connects the whole server, so S2 opens
    // without another.
    ASSERT_EQ(services.asked.size(), 1u);
    EXPECT_EQ(services.asked[0], "\\\\SECURE");
}

TEST_F(DocFixture, RefusedCredentialsLeaveThePrinterUnreachable)
{
    // No user is set, so the test's services turn the credential question down.
    OpenFile("[Secure]\r\n\\\\SECURE\\S1\r\n[Down]\r\n\\\\DOWN\\X\r\n");
    ASSERT_TRUE(WaitInitFinished());
    CPrinter* p = doc->FindPrinter("\\\\SECURE\\S1");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_hrStatus, E_FAIL);
    EXPECT_EQ(p->m_dwLastError, ERROR_ACCESS_DENIED);
    EXPECT_EQ(p->GetStatusText(), "<Unable to connect>");
    // A printer that could not be opened is not watched for changes.
    EXPECT_FALSE(doc->m_printerLog.Contains(p));
    EXPECT_EQ(doc->FindPrinter("\\\\DOWN\\X")->m_hrStatus, E_FAIL);
    // Only access refusals ask; an unreachable server does not.
    ASSERT_EQ(services.asked.size(), 1u);
}

// ---- saving ----

TEST_F(DocFixture, SaveWritesFolderOrderAndTheTreesCollapsedMarks)
{
    // Out of order on purpose, with an empty printer name, one with spaces and three minus signs,
    // so that saving has to sort the names and write a single mark.
    OpenFile("[b]\r\nZ\r\n  s p  \r\n\r\n[---A]\r\nB\r\n[Empty]\r\n");
    EXPECT_TRUE(doc->IsMarkedCollapsed("A"));
    EXPECT_FALSE(doc->IsMarkedCollapsed("b"));
    // The marks come from the tree at the time of saving. A is missing here and so counts as
    // collapsed; the other two are open.
    view.expanded = {"b", "Empty"};
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_EQ(Slurp(dir + "/w.ini"), "[-A]\r\nB\r\n[Empty]\r\n[b]\r\n\r\n  s p  \r\nZ\r\n");

    // Without a folder tree among the views nothing is marked.
    CRecView plain;
    // The plain view cannot say which folders are collapsed, so A loses the mark it had in the
    // file.
    doc->RemoveView(&view);
    doc->AddView(&plain);
    frame->SetActiveView(&plain);
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_EQ(Slurp(dir + "/w.ini"), "[A]\r\nB\r\n[Empty]\r\n[b]\r\n\r\n  s p  \r\nZ\r\n");
    // The plain view is a local and must leave the document before it ends; the fixture's own view
    // goes back because TearDown detaches it.
    doc->RemoveView(&plain);
    doc->AddView(&view);
    frame->SetActiveView(&view);
}

// Breaks off a save at three stages in turn. Each time the save must fail with a message, the
// document must stay modified and the file must keep its old bytes.
TEST_F(DocFixture, InterruptedSaveLeavesTheOldGroupFileReadable)
{
    const std::string path = OpenFile("[Old]\r\nA\r\n");
    const std::string old = Slurp(path);
    // Makes the new contents far longer than the old ones, so that a partly written file could not
    // pass for the old one.
    for (int i = 0; i < 200; ++i)
        doc->AddGroup("Folder " + std::to_string(i), 0, FALSE);
    using presslet::framework::SaveStage;
    for (SaveStage stage : {SaveStage::TempCreated, SaveStage::HalfWritten, SaveStage::Written}) {
        // The hook returns false at the chosen stage, which makes the save fail there, and lets
        // the other stages pass.
        presslet::framework::SetSaveFaultHook([stage](SaveStage s) { return s != stage; });
        EXPECT_FALSE(doc->DoFileSave());
        // Taken out again at once, so that it does not act on later saves.
        presslet::framework::SetSaveFaultHook({});
        EXPECT_EQ(prompt.messages.back(), "Failed to save document.");
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(Slurp(path), old);
    }
    // A second console opens the file as it was.
    doc->SetModifiedFlag(FALSE);
    doc->RemoveView(&view);
    doc.reset();
    NewDoc();
    ASSERT_TRUE(doc->OpenDocumentFile(path));
    EXPECT_EQ(doc->GetGroups().size(), 1u);
    EXPECT_EQ(Names(doc->GetGroups(), "Old"), std::set<std::string>{"A"});
}

namespace {

// Answers each request with the one account the SECURE server accepts and asks for it to be
// remembered. The lock is there because the question may come from the thread that opens the
// printers.
class CScriptedPasswordPrompt : public IPasswordPrompt
{
public:
    bool Ask(CPasswordRequest& request) override
    {
        std::lock_guard<std::mutex> lock(m);
        resources.push_back(request.sResource);
        request.sUserName = "admin";
        request.sPassword = "s3cret";
        request.bSavePassword = TRUE;
        return true;
    }
    std::mutex m;
    std::vector<std::string> resources;
};

} // namespace

TEST_F(DocFixture, AccessDeniedThroughTheConnectionStoreAsksOnceAndRemembers)
{
    // While it exists, this object stands in for the fixture's services: the password question and
    // the stored filter both go to it.
    CTolvApp app;
    CScriptedPasswordPrompt ask;
    app.m_netConnect.SetPasswordPrompt(&ask);
    OpenFile("[Secure]\r\n\\\\SECURE\\S1\r\n\\\\SECURE\\S2\r\n");
    ASSERT_TRUE(WaitInitFinished());
    EXPECT_TRUE(AllValid(*doc, {"\\\\SECURE\\S1", "\\\\SECURE\\S2"}));
    ASSERT_EQ(ask.resources.size(), 1u);
    EXPECT_EQ(ask.resources[0], "\\\\SECURE");
    CPasswordInfo record;
    // The record is filed under the bare server name, although the question named the server with
    // leading backslashes.
    EXPECT_TRUE(app.m_netConnect.FindRecord("SECURE", record));
    // The filter goes to the application's settings.
    doc->SetCurrentPrinterFilter("Secure", TRUE, FALSE);
    EXPECT_EQ(app.m_settings.sCurrentFilter, "Secure");
    EXPECT_EQ(app.m_settings.bFilterIsGroup, TRUE);
    // The application and the prompt are locals and end before TearDown runs, so the document that
    // uses them has to go first.
    doc->RemoveView(&view);
    doc.reset();
    // The prompt is destroyed before the application, being declared after it, so the pointer is
    // taken back here.
    app.m_netConnect.SetPasswordPrompt(nullptr);
}

TEST_F(DocFixture, ClosingWhileACredentialQuestionWaitsForTheGuiThreadDoesNotHang)
{
    // The question of the opening thread is answered on the GUI thread, as
    // the password dialog is.
    class CGuiAskingServices : public CTestServices
    {
    public:
        DWORD ConnectResource(const std::string& sResource) override
        {
            // Set before the blocking call, because nothing after that call runs until the
            // question has been answered.
            bAsking = true;
            DWORD dwResult = 1;
            // Blocks the opening thread until the GUI thread has run the function, which also
            // keeps the locals captured by reference alive. Called from the GUI thread itself it
            // would wait for itself forever.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&] {
                    bAnswered = true;
                    dwResult = CTestServices::ConnectResource(sResource);
                },
                Qt::BlockingQueuedConnection);
            return dwResult;
        }
        // Written by the opening thread while the test's thread polls it, so a plain bool would be
        // a data race.
        std::atomic<bool> bAsking{false};
        std::atomic<bool> bAnswered{false};
    } asking;
    asking.user = "admin";
    asking.password = "s3cret";
    SetAppServices(&asking);
    OpenFile("[Secure]\r\n\\\\SECURE\\S1\r\n\\\\SECURE\\S2\r\n");
    // DelayedInit here and now; no event loop runs that would answer.
    ASSERT_TRUE(frame->RunCommand(ID_DELAYED_INIT));
    // From here on the opening thread is stuck in its question, and no event has been processed
    // that could answer it.
    ASSERT_TRUE(WaitWithoutEvents([&] { return asking.bAsking.load(); }));
    EXPECT_FALSE(asking.bAnswered);
    doc->OnCloseDocument();
    doc->RemoveView(&view);
    // The critical step: this thread waits for the opening thread, which waits for this one. The
    // destructor therefore has to let the queued question run while it waits, and bAnswered shows
    // that it did.
    doc.reset();
    EXPECT_TRUE(asking.bAnswered);
    // The replaced services are a local object, so the fixture's own are put back before it ends.
    SetAppServices(&services);
}
