// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/PrinterPropertiesDlg.h"
#include "app/TolvApp.h"
#include "tests/app/DocTestSupport.h"

using namespace doctest;

namespace {

// Runs the printer commands through a headless frame against a demo network and checks the
// prompts, enable states, check marks and spooler state that follow. Most tests open a group file,
// wait for initialization, make a printer or a folder the current filter, and then run a command
// or ask for its update. Two views of the state are compared: the demo network can be asked right
// after a command, while the document's copies change only as notifications arrive, so checks on
// those wait with the event loop running. The help page test stands apart and works on a temporary
// folder tree.
bool Paused(CPrinter* p)
{
    return p != nullptr && (p->GetStatus() & PRINTER_STATUS_PAUSED) != 0;
}

// What the spooler itself says (the document's copy follows by notification).
bool SpoolerPaused(CDemoNetwork& net, const std::string& name)
{
    // PrinterInfo returns 0 on success, so a printer the network does not know reads as not
    // paused, just like a running one.
    PrinterData d;
    return net.PrinterInfo(name, d) == 0 && (d.Status & PRINTER_STATUS_PAUSED) != 0;
}

class CommandFixture : public DocFixture
{
protected:
    // Opens a workspace and waits until every printer has been tried.
    void Workspace(const std::string& text)
    {
        OpenFile(text);
        ASSERT_TRUE(WaitInitFinished());
    }
    // nCheck is the mark the item carries before the update. It lets a test tell a handler that
    // sets the mark from one that leaves it as it was.
    CCmdUI Update(UINT id, int nCheck = 0)
    {
        CCmdUI ui(id, FALSE, nCheck);
        frame->UpdateCommand(id, &ui);
        return ui;
    }
    // Callers pass the opposite of the mark they expect, so an update that left the mark untouched
    // would fail the test.
    int PauseCheck(int nPrevious)
    {
        doc->m_dwLastPauseCheck = 0; // as if 500 ms had passed
        return Update(ID_PRINTER_PAUSE, nPrevious).m_nCheck;
    }
};

} // namespace

TEST_F(CommandFixture, PausePrintingOnAMixedFolderPausesAllThenResumesAll)
{
    Workspace("[F]\r\nA\r\nB\r\n\\\\SRV1\\P1\r\n");
    // Paused behind the document's back, at the spooler, so the folder is mixed before the command
    // runs: B paused, A and P1 not.
    ASSERT_EQ(net->SetPrinterStatus("B", PRINTER_STATUS_PAUSED, 0), 0u);
    ASSERT_TRUE(WaitFor([&] { return Paused(doc->FindPrinter("B")); }));
    doc->SetCurrentPrinterFilter("F", TRUE, FALSE);
    // One paused printer out of three is not enough for the check mark.
    EXPECT_EQ(PauseCheck(1), 0);

    ASSERT_TRUE(frame->RunCommand(ID_PRINTER_PAUSE));
    for (const char* n : {"A", "B", "\\\\SRV1\\P1"})
        EXPECT_TRUE(SpoolerPaused(*net, n)) << n;
    // The mark below is recomputed from the document's copies, so these must have caught up first.
    // B is left out because its copy was already seen paused above.
    ASSERT_TRUE(WaitFor(
        [&] { return Paused(doc->FindPrinter("A")) && Paused(doc->FindPrinter("\\\\SRV1\\P1")); }));
    EXPECT_EQ(PauseCheck(0), 1);

    // The same command now finds all three paused and turns the other way.
    ASSERT_TRUE(frame->RunCommand(ID_PRINTER_PAUSE));
    for (const char* n : {"A", "B", "\\\\SRV1\\P1"})
        EXPECT_FALSE(SpoolerPaused(*net, n)) << n;
    ASSERT_TRUE(WaitFor([&] {
        return !Paused(doc->FindPrinter("A")) && !Paused(doc->FindPrinter("B")) &&
               !Paused(doc->FindPrinter("\\\\SRV1\\P1"));
    }));
    EXPECT_EQ(PauseCheck(1), 0);
}

TEST_F(CommandFixture, APrinterThatCouldNotBeOpenedCountsAsNotPaused)
{
    Workspace("[F]\r\nA\r\nB\r\n\\\\DOWN\\X\r\n");
    doc->SetCurrentPrinterFilter("F", TRUE, FALSE);
    // One round would not tell the two behaviours apart. After the first, A and B are both paused;
    // if X were skipped or counted as paused, the second round would see a fully paused folder and
    // resume it.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(frame->RunCommand(ID_PRINTER_PAUSE));
        // In the second round the copies are still paused from the first, so this may hold at
        // once. The spooler checks after it are what would notice a resume.
        ASSERT_TRUE(WaitFor(
            [&] { return Paused(doc->FindPrinter("A")) && Paused(doc->FindPrinter("B")); }));
        // Never resumed by the command: the unreachable one is not paused.
        EXPECT_TRUE(SpoolerPaused(*net, "A"));
        EXPECT_TRUE(SpoolerPaused(*net, "B"));
        EXPECT_EQ(PauseCheck(1), 0);
    }
}

TEST_F(CommandFixture, PauseCheckMarkRules)
{
    Workspace("[F]\r\nA\r\n[Empty]\r\n");
    // No filter: enabled never, the mark as it was.
    CCmdUI none = Update(ID_PRINTER_PAUSE, 1);
    EXPECT_FALSE(none.m_bEnabled);
    EXPECT_EQ(none.m_nCheck, 1);
    // An empty or missing folder counts as all paused.
    doc->SetCurrentPrinterFilter("Empty", TRUE, FALSE);
    EXPECT_EQ(PauseCheck(0), 1);
    doc->SetCurrentPrinterFilter("Missing", TRUE, FALSE);
    EXPECT_EQ(PauseCheck(0), 1);
    // Printer filter: the printer's own state.
    doc->SetCurrentPrinterFilter("A", FALSE, FALSE);
    EXPECT_EQ(PauseCheck(1), 0);
    ASSERT_TRUE(frame->RunCommand(ID_PRINTER_PAUSE));
    ASSERT_TRUE(WaitFor([&] { return Paused(doc->FindPrinter("A")); }));
    EXPECT_EQ(PauseCheck(0), 1);
    // Between two recomputations every item is given the kept answer, the
    // one an item updated just before got: menus and buttons agree.
    EXPECT_EQ(Update(ID_PRINTER_PAUSE, 0).m_nCheck, 1);
    // The printer is paused at this point, so the command resumes it.
    ASSERT_TRUE(frame->RunCommand(ID_PRINTER_PAUSE));
    EXPECT_FALSE(SpoolerPaused(*net, "A"));
}

TEST_F(CommandFixture, PurgePrinterAndFolder)
{
    // B starts with two jobs and P1 with one, so on both the local and the remote printer there is
    // something to purge.
    Workspace("[F]\r\nB\r\n\\\\SRV1\\P1\r\n");
    std::vector<JobData> jobs;
    doc->SetCurrentPrinterFilter("F", TRUE, FALSE);
    ASSERT_TRUE(frame->RunCommand(ID_PRINTER_PURGE));
    EXPECT_TRUE(prompt.messages.empty()) << "no question before purging";
    ASSERT_EQ(net->Jobs("B", jobs), 0u);
    EXPECT_TRUE(jobs.empty());
    ASSERT_EQ(net->Jobs("\\\\SRV1\\P1", jobs), 0u);
    EXPECT_TRUE(jobs.empty());
}

TEST_F(CommandFixture, UninstallWithJobsAsksTheJobCountQuestion)
{
    // B is in both folders, to show that uninstalling takes it out of each of them, while A gives
    // F something to keep.
    Workspace("[F]\r\nB\r\nA\r\n[G]\r\nB\r\n");
    doc->SetCurrentPrinterFilter("B", FALSE, FALSE);
    // The question quotes the number of jobs, so the document's copy must show both before the
    // command is run.
    ASSERT_TRUE(WaitFor([&] { return doc->FindPrinter("B")->GetPrinterInfo().cJobs == 2; }));

    prompt.answer = IDNO;
    ASSERT_TRUE(frame->RunCommand(ID_PRINTER_UNINSTALL));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0],
              "Are you sure you want to permanently delete the printer: B?  (Note: This printer "
              "has 2 current jobs, which will also be deleted)");
    // After the answer No the printer is still in the document and, as the 0 from PrinterInfo
    // shows, still on its server.
    EXPECT_NE(doc->FindPrinter("B"), nullptr);
    PrinterData d;
    EXPECT_EQ(net->PrinterInfo("B", d), 0u);

    prompt.answer = IDYES;
    ASSERT_TRUE(frame->RunCommand(ID_PRINTER_UNINSTALL));
    EXPECT_EQ(doc->FindPrinter("B"), nullptr);
    EXPECT_EQ(doc->GetGroups().at("F"), std::set<std::string>{"A"});
    // Losing its last printer does not remove the folder: at() would throw if G were gone.
    EXPECT_TRUE(doc->GetGroups().at("G").empty());
    EXPECT_NE(net->PrinterInfo("B", d), 0u) << "deleted from its server";
    ASSERT_TRUE(WaitFor([&] {
        // The view keeps a copy of each folder hint it has received, so the search covers them all
        // and does not depend on which came last.
        for (auto& h : view.folderHints)
            if (h.nKind == 0 && h.nAction == 3 && h.sPrinter == "B")
                return true;
        return false;
    }));

    // Without jobs the short question.
    doc->SetCurrentPrinterFilter("A", FALSE, FALSE);
    // The prompt still holds the Yes from before. Its list of messages also keeps growing, which
    // is why the last entry is the one compared.
    prompt.answer = IDNO;
    ASSERT_TRUE(frame->RunCommand(ID_PRINTER_UNINSTALL));
    EXPECT_EQ(prompt.messages.back(),
              "Are you sure you want to permanently delete the printer: A?");
}

TEST_F(CommandFixture, PropertiesWithoutThePlatformPagesShowsOurOwnList)
{
    Workspace("[F]\r\nA\r\n\\\\SRV1\\P1\r\n");
    std::vector<std::string> shown;
    // Takes the place of the dialog and records which printer it would have been opened for.
    doc->m_fnShowPrinterProperties = [&](CPrinter& p) { shown.push_back(p.GetPrinterName()); };
    doc->SetCurrentPrinterFilter("\\\\SRV1\\P1", FALSE, FALSE);
    ASSERT_TRUE(frame->RunCommand(ID_PRINTER_PROPERTIES));
    doc->SetCurrentPrinterFilter("A", FALSE, FALSE);
    ASSERT_TRUE(frame->RunCommand(ID_PRINTER_PROPERTIES));
    // With a folder as the filter the command is still handled, but shows nothing: three runs
    // leave two names in the list.
    doc->SetCurrentPrinterFilter("F", TRUE, FALSE);
    ASSERT_TRUE(frame->RunCommand(ID_PRINTER_PROPERTIES));
    EXPECT_EQ(shown, (std::vector<std::string>{"\\\\SRV1\\P1", "A"}));

    // The expected values come from the demo scenario: MakePrinter sets the comment and priority
    // 1, and P1 is created with one job.
    const auto rows = CPrinterPropertiesDlg::BuildRows(*doc->FindPrinter("\\\\SRV1\\P1"));
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows[0].first, "Server Name");
    EXPECT_EQ(rows[0].second, "\\\\SRV1");
    EXPECT_EQ(rows[5], (std::pair<std::string, std::string>{"Comment", "comment of P1"}));
    EXPECT_EQ(rows[7].first, "Separator File");
    EXPECT_EQ(rows[7].second, "");
    EXPECT_EQ(rows[11], (std::pair<std::string, std::string>{"Priority", "1"}));
    EXPECT_EQ(rows[16], (std::pair<std::string, std::string>{"Documents Waiting", "1"}));
    EXPECT_EQ(rows[17].first, "Average Pages Per Minute");
}

TEST_F(CommandFixture, EnableRules)
{
    Workspace("[F]\r\nA\r\n\\\\SRV1\\P1\r\n");
    // Uninstall, properties and document defaults need a single printer, so folder F is refused.
    // Setting the default is narrower still: it accepts A, but neither the printer on SRV1 nor a
    // name the workspace lacks. Adding a printer and the server properties need no filter at all.
    struct Case {
        const char* filter;
        // Tells whether filter names a folder or a printer.
        BOOL bGroup;
        UINT id;
        BOOL bEnabled;
    } cases[] = {
        {"", FALSE, ID_PRINTER_PURGE, FALSE},
        {"F", TRUE, ID_PRINTER_PURGE, TRUE},
        {"F", TRUE, ID_PRINTER_UNINSTALL, FALSE},
        {"A", FALSE, ID_PRINTER_UNINSTALL, TRUE},
        {"F", TRUE, ID_PRINTER_PROPERTIES, FALSE},
        {"A", FALSE, ID_PRINTER_PROPERTIES, TRUE},
        {"A", FALSE, ID_PRINTER_SET_DEFAULT, TRUE},
        {"\\\\SRV1\\P1", FALSE, ID_PRINTER_SET_DEFAULT, FALSE},
        {"F", TRUE, ID_PRINTER_SET_DEFAULT, FALSE},
        {"Nope", FALSE, ID_PRINTER_SET_DEFAULT, FALSE},
        {"A", FALSE, ID_PRINTER_DOCUMENT_DEFAULTS, TRUE},
        // The demo network administers its other servers too.
        {"\\\\SRV1\\P1", FALSE, ID_PRINTER_DOCUMENT_DEFAULTS, TRUE},
        {"F", TRUE, ID_PRINTER_DOCUMENT_DEFAULTS, FALSE},
        {"", FALSE, ID_PRINTER_ADD, TRUE},
        {"", FALSE, ID_SERVER_PROPERTIES, TRUE},
    };
    for (const Case& c : cases) {
        doc->SetCurrentPrinterFilter(c.filter, c.bGroup, FALSE);
        EXPECT_EQ(Update(c.id).m_bEnabled, c.bEnabled) << c.filter << " " << c.id;
    }
}

TEST_F(CommandFixture, SetAsDefaultMarksThePrinterAndTellsTheViews)
{
    Workspace("[F]\r\nA\r\nC\r\n");
    doc->SetCurrentPrinterFilter("C", FALSE, FALSE);
    // Opening the workspace may already have sent such hints, so the test counts from here.
    const size_t nBefore = view.Count(HINT_PRINTER_CHANGED);
    ASSERT_TRUE(frame->RunCommand(ID_PRINTER_SET_DEFAULT));
    // Checked before the event loop runs again, so the hint has to be sent while the command
    // itself is running.
    EXPECT_EQ(view.Count(HINT_PRINTER_CHANGED), nBefore + 1);
    ASSERT_TRUE(WaitFor([&] { return net->DefaultPrinterName() == "C"; }));
    // The check mark reads the cached attributes, fresh after a refresh.
    doc->FindPrinter("C")->GetPrinter();
    EXPECT_EQ(Update(ID_PRINTER_SET_DEFAULT).m_nCheck, 1);
    // A's cached attributes are read again too, so that the unchecked mark below reflects the
    // state after the change.
    doc->FindPrinter("A")->GetPrinter();
    doc->SetCurrentPrinterFilter("A", FALSE, FALSE);
    // Starts from a set mark, to show that the update clears it for a printer that is not the
    // default.
    EXPECT_EQ(Update(ID_PRINTER_SET_DEFAULT, 1).m_nCheck, 0);
}

// Help opens the page from the program's data folder, not the documentation
// folder a distribution may leave out.
TEST(HelpPage, IsReadFromTheProgramsDataFolder)
{
    namespace fs = std::filesystem;
    const fs::path top = doctest::TempDir();
    // The lookup is given the bin folder and finds the page in share/presslet beside it, so both
    // are created under one top folder.
    fs::create_directories(top / "bin");
    const QString bin = QString::fromStdString((top / "bin").string());
    const std::string sNone = HelpPageAddress(bin);
    fs::create_directories(top / "share/doc/presslet");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the next lookup.
    std::ofstream(top / "share/doc/presslet/help.html") << "<html></html>";
    const std::string sDocOnly = HelpPageAddress(bin);
    fs::create_directories(top / "share/presslet");
    std::ofstream(top / "share/presslet/help.html") << "<html></html>";
    const std::string sData = HelpPageAddress(bin);
    // The three addresses were taken while the files existed. From here on they are only compared
    // as text, so the folder can go first.
    fs::remove_all(top);
    EXPECT_EQ(sNone, "");
    EXPECT_EQ(sDocOnly, "");
    EXPECT_EQ(sData, "file://" + (top / "share/presslet/help.html").string());
}
