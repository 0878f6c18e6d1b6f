// SPDX-License-Identifier: Apache-2.0
// The alerts and the rule folders on a demo network of the test's own,
// through the document's state queue as the window and the monitor run
// them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <unistd.h>

#include "app/AlertWatch.h"
#include "settings/UISettings.h"
#include "tests/app/DocTestSupport.h"

using namespace doctest;

namespace {

class AlertFixture : public DocFixture
{
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        if (HasFatalFailure())
            return;
        settings = std::make_unique<CTolvUISettings>();
        settings->nAlertQuietSeconds = 3600;
        watch = std::make_unique<CAlertWatch>(*doc, *settings, false, 50);
    }
    void TearDown() override
    {
        watch.reset();
        settings.reset();
        DocFixture::TearDown();
    }

    size_t CountOf(CAlert::Kind eKind, const std::string& sWho) const
    {
        size_t n = 0;
        for (const CAlert& a : watch->History())
            n += a.eKind == eKind && (a.sPrinter == sWho || a.sServer == sWho);
        return n;
    }

    bool WaitForAlert(CAlert::Kind eKind, const std::string& sWho, size_t n = 1)
    {
        return WaitFor([&] { return CountOf(eKind, sWho) >= n; });
    }

    std::unique_ptr<CTolvUISettings> settings;
    std::unique_ptr<CAlertWatch> watch;
};

// A program that writes how many arguments it got and each on a line.
std::string WriteArgsProgram(const std::string& folder)
{
    const std::string path = folder + "/alert program; x";
    Spit(path, "#!/bin/sh\n"
               "out=\"$(dirname \"$0\")/args.out\"\n"
               "printf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
    chmod(path.c_str(), 0755);
    return path;
}

} // namespace

TEST_F(AlertFixture, NothingForStartUpStatesOneAlertPerChangeTwoForAServerGoneAndBack)
{
    // In an error before the console looks: the start-up raises nothing.
    ASSERT_EQ(net->SetPrinterStatus("A", PRINTER_STATUS_PAPER_JAM, 0), 0u);
    const std::string program = WriteArgsProgram(dir);
    settings->sAlertProgram = program;
    OpenFile("[F]\r\nA\r\nB\r\nC\r\n\\\\SRV1\\P1\r\n\\\\DOWN\\X\r\n");
    ASSERT_TRUE(WaitInitFinished());
    // A in error and X unreachable.
    EXPECT_EQ(frame->GetMessageText(), "2 printer(s) need attention");
    ASSERT_TRUE(WaitFor([&] {
        return watch->Rules().KnowsServer("SRV1") && watch->Rules().KnowsServer("DOWN") &&
               watch->Rules().KnowsServer("");
    }));
    ASSERT_EQ(net->SetPrinterStatus("A", PRINTER_STATUS_DOOR_OPEN, 0), 0u);

    // B flaps: error, ready, error, ... each state seen; one alert.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(net->SetPrinterStatus("B", PRINTER_STATUS_PAPER_OUT, 0), 0u);
        ASSERT_TRUE(WaitFor([&] { return watch->Rules().IsPrinterInError("B"); }));
        ASSERT_EQ(net->SetPrinterStatus("B", 0, PRINTER_STATUS_PAPER_OUT), 0u);
        ASSERT_TRUE(WaitFor([&] { return !watch->Rules().IsPrinterInError("B"); }));
    }
    // Busy, waiting and warming up are not errors.
    ASSERT_EQ(net->SetPrinterStatus(
                  "C", PRINTER_STATUS_BUSY | PRINTER_STATUS_WAITING | PRINTER_STATUS_WARMING_UP, 0),
              0u);
    // A change after all of them, to know they have been looked at.
    ASSERT_EQ(net->SetPrinterStatus("\\\\SRV1\\P1", PRINTER_STATUS_OFFLINE, 0), 0u);
    ASSERT_TRUE(WaitForAlert(CAlert::PRINTER_ERROR, "\\\\SRV1\\P1"));
    EXPECT_EQ(CountOf(CAlert::PRINTER_ERROR, "B"), 1u);
    EXPECT_EQ(CountOf(CAlert::PRINTER_ERROR, "A"), 0u);
    EXPECT_EQ(CountOf(CAlert::PRINTER_ERROR, "C"), 0u);
    ASSERT_EQ(watch->History().front().sPrinter, "B");
    EXPECT_EQ(watch->History().front().sReason, "Paper out");

    // The alert program got the printer, the server and the reason.
    const std::string out = dir + "/args.out";
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(QString::fromStdString(out)); }));
    EXPECT_TRUE(WaitFor([&] { return Slurp(out).find("\\\\SRV1\\P1") != std::string::npos; }));

    // SRV1 goes away and comes back: two alerts; DOWN was away all along.
    ASSERT_EQ(net->SetServerReachable("SRV1", false), 0u);
    ASSERT_TRUE(WaitForAlert(CAlert::SERVER_DOWN, "SRV1"));
    ASSERT_EQ(net->SetServerReachable("SRV1", true), 0u);
    ASSERT_TRUE(WaitForAlert(CAlert::SERVER_BACK, "SRV1"));
    EXPECT_EQ(CountOf(CAlert::SERVER_DOWN, "SRV1"), 1u);
    EXPECT_EQ(CountOf(CAlert::SERVER_DOWN, "DOWN"), 0u);
    EXPECT_EQ(CountOf(CAlert::SERVER_BACK, "DOWN"), 0u);
    EXPECT_EQ(watch->History().size(), 4u);
}

TEST_F(AlertFixture, TheAlertProgramGetsThreeArgumentsAndNoShellReadsThem)
{
    const std::string program = WriteArgsProgram(dir);
    const std::string marker = dir + "/PWNED";
    CAlert alert{CAlert::PRINTER_ERROR, "Lab printer; touch " + marker, "print server 2",
                 "Paper out $(touch " + marker + ") `touch " + marker + "`"};
    ASSERT_TRUE(CAlertWatch::RunAlertProgram(program, alert));
    const std::string out = dir + "/args.out";
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(QString::fromStdString(out)); }));
    EXPECT_EQ(Slurp(out),
              "3\n" + alert.sPrinter + "\n" + alert.sServer + "\n" + alert.sReason + "\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(marker)));
    // A server's alert has an empty printer, still its own argument.
    QFile::remove(QString::fromStdString(out));
    ASSERT_TRUE(CAlertWatch::RunAlertProgram(
        program, CAlert{CAlert::SERVER_DOWN, "", "ATLAS", "The server does not answer."}));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(QString::fromStdString(out)); }));
    EXPECT_EQ(Slurp(out), "3\n\nATLAS\nThe server does not answer.\n");
    // A program that is not there is reported as such, not started.
    EXPECT_FALSE(CAlertWatch::RunAlertProgram(dir + "/no such program", alert));
}

TEST_F(AlertFixture, ARuleFolderFollowsAPrinterIntoAndOutOfAnErrorAndTheJobListFollowsIt)
{
    OpenFile("[F]\r\nA\r\nB\r\n\\\\SRV1\\P1\r\n");
    ASSERT_TRUE(WaitInitFinished());
    ASSERT_EQ(
        doc->AddRuleFolder("Not ready", CFolderRule(CFolderRule::RULE_NOT_READY, ""), 0, FALSE),
        S_OK);
    ASSERT_EQ(
        doc->AddRuleFolder("Of SRV1", CFolderRule(CFolderRule::RULE_OF_SERVER, "srv1"), 0, FALSE),
        S_OK);
    ASSERT_EQ(
        doc->AddRuleFolder("With jobs", CFolderRule(CFolderRule::RULE_WITH_JOBS, ""), 0, FALSE),
        S_OK);
    EXPECT_TRUE(doc->GetFolderPrinters("Not ready").empty());
    EXPECT_EQ(doc->GetFolderPrinters("Of SRV1"), (std::set<std::string>{"\\\\SRV1\\P1"}));
    EXPECT_EQ(doc->GetFolderPrinters("With jobs"), (std::set<std::string>{"B", "\\\\SRV1\\P1"}));
    doc->SetCurrentPrinterFilter("Not ready", TRUE, FALSE);
    EXPECT_EQ(doc->m_jobLogs.GetLogCount(), 0u);

    const size_t nHints = view.Count(HINT_RULE_FOLDER_CHANGED);
    ASSERT_EQ(net->SetPrinterStatus("B", PRINTER_STATUS_PAPER_OUT, 0), 0u);
    ASSERT_TRUE(
        WaitFor([&] { return doc->GetFolderPrinters("Not ready") == std::set<std::string>{"B"}; }));
    EXPECT_GT(view.Count(HINT_RULE_FOLDER_CHANGED), nHints);
    // Selected, the folder's job list is its members' jobs, as for any folder.
    EXPECT_EQ(doc->m_jobLogs.GetLogCount(), 1u);
    EXPECT_NE(doc->m_jobLogs.FindChangeLog("B"), nullptr);
    ASSERT_EQ(net->SetPrinterStatus("B", 0, PRINTER_STATUS_PAPER_OUT), 0u);
    ASSERT_TRUE(WaitFor([&] { return doc->GetFolderPrinters("Not ready").empty(); }));
    EXPECT_EQ(doc->m_jobLogs.GetLogCount(), 0u);
    // Paused counts as not ready too.
    ASSERT_EQ(net->SetPrinterStatus("A", PRINTER_STATUS_PAUSED, 0), 0u);
    ASSERT_TRUE(
        WaitFor([&] { return doc->GetFolderPrinters("Not ready") == std::set<std::string>{"A"}; }));
    // A printer that leaves the workspace leaves its rule folders.
    ASSERT_EQ(doc->RemovePrinterFromGroup("F", "A"), S_OK);
    ASSERT_TRUE(WaitFor([&] { return doc->GetFolderPrinters("Not ready").empty(); }));
    // Renamed and deleted as any folder.
    ASSERT_EQ(doc->RenameGroup("Of SRV1", "Atlas ones"), S_OK);
    EXPECT_EQ(doc->GetFolderPrinters("Atlas ones"), (std::set<std::string>{"\\\\SRV1\\P1"}));
    ASSERT_NE(doc->GetFolderRule("Atlas ones"), nullptr);
    ASSERT_EQ(doc->DeleteGroup("Atlas ones"), S_OK);
    EXPECT_EQ(doc->GetFolderRule("Atlas ones"), nullptr);
    // A folder the user fills cannot take a rule folder's section name.
    EXPECT_EQ(doc->RenameGroup("F", "F <rule:with-jobs>"), E_INVALIDARG);
}

namespace {

// A reader of the group file as programs before rule folders read it: a
// line that starts with "[" and ends with "]" opens a folder (leading
// minus signs mark it collapsed), every other line is a printer of it; on
// saving, the headers and the printer lines are all that is written back.
struct OlderReader {
    std::vector<std::pair<std::string, std::vector<std::string>>> folders;
    std::vector<bool> collapsed;

    void Read(const std::string& text)
    {
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end == std::string::npos ? end : end - at);
            at = end == std::string::npos ? text.size() : end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
                std::string name = line.substr(1, line.size() - 2);
                const bool bCollapsed = !name.empty() && name[0] == '-';
                name.erase(0, name.find_first_not_of('-'));
                folders.push_back({name, {}});
                collapsed.push_back(bCollapsed);
            } else if (!folders.empty()) {
                folders.back().second.push_back(line);
            }
        }
    }
    std::string Write() const
    {
        std::string out;
        for (size_t i = 0; i < folders.size(); ++i) {
            out += (collapsed[i] ? "[-" : "[") + folders[i].first + "]\r\n";
            for (const std::string& p : folders[i].second)
                out += p + "\r\n";
        }
        return out;
    }
};

} // namespace

TEST_F(AlertFixture, ARuleFolderSurvivesSaveAndReloadAndAnOlderReaderKeepsIt)
{
    OpenFile("[F]\r\nA\r\nB\r\n\\\\SRV1\\P1\r\n");
    ASSERT_TRUE(WaitInitFinished());
    ASSERT_EQ(net->SetPrinterStatus("B", PRINTER_STATUS_PAPER_OUT, 0), 0u);
    ASSERT_EQ(
        doc->AddRuleFolder("Not ready", CFolderRule(CFolderRule::RULE_NOT_READY, ""), 0, FALSE),
        S_OK);
    ASSERT_EQ(doc->AddRuleFolder("Lasers", CFolderRule(CFolderRule::RULE_NAME_CONTAINS, "p1 [x]"),
                                 0, FALSE),
              S_OK);
    ASSERT_TRUE(WaitFor([&] { return doc->GetFolderPrinters("Not ready").count("B") == 1; }));
    const std::string path = dir + "/rules.ini";
    view.expanded = {"F", "Lasers", "Not ready"};
    ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
    // The rule is in the section's name; its members are not written.
    const std::string saved = Slurp(path);
    EXPECT_EQ(saved, "[F]\r\nA\r\nB\r\n\\\\SRV1\\P1\r\n"
                     "[Lasers <rule:contains=p1 [x]>]\r\n"
                     "[Not ready <rule:not-ready>]\r\n");

    // An older reader sees two ordinary, empty folders of those names and
    // writes the file back as it was.
    OlderReader older;
    older.Read(saved);
    ASSERT_EQ(older.folders.size(), 3u);
    EXPECT_EQ(older.folders[1].first, "Lasers <rule:contains=p1 [x]>");
    EXPECT_TRUE(older.folders[1].second.empty());
    EXPECT_EQ(older.folders[2].first, "Not ready <rule:not-ready>");
    EXPECT_TRUE(older.folders[2].second.empty());
    EXPECT_EQ(older.Write(), saved);
    // This program's own reader without rules (CGroupFile, as before rule
    // folders) does the same.
    struct Sink : CGroupFile::ISink {
        GroupMap groups;
        void OnSection(const std::string& s, bool) override { groups[s]; }
        void OnPrinter(const std::string& f, const std::string& p) override { groups[f].insert(p); }
    } sink;
    std::string copy = saved;
    CArchive in(CArchive::load, copy);
    CGroupFile::Read(in, sink);
    std::string rewritten;
    CArchive out(CArchive::store, rewritten);
    CGroupFile::Write(out, sink.groups, nullptr);
    EXPECT_EQ(rewritten, saved);

    // Its user collapses one and lists a printer in the other; we read the
    // rule folders back, the listed printer kept beside the members.
    older.collapsed[2] = true;
    older.folders[1].second.push_back("C");
    Spit(path, older.Write());
    ASSERT_TRUE(doc->OpenDocumentFile(path));
    ASSERT_TRUE(WaitInitFinished(2));
    ASSERT_NE(doc->GetFolderRule("Not ready"), nullptr);
    EXPECT_EQ(doc->GetFolderRule("Not ready")->m_eKind, CFolderRule::RULE_NOT_READY);
    ASSERT_NE(doc->GetFolderRule("Lasers"), nullptr);
    EXPECT_EQ(doc->GetFolderRule("Lasers")->m_sArgument, "p1 [x]");
    EXPECT_TRUE(doc->IsMarkedCollapsed("Not ready"));
    EXPECT_EQ(doc->GetGroups().size(), 3u);
    ASSERT_TRUE(
        WaitFor([&] { return doc->GetFolderPrinters("Not ready") == std::set<std::string>{"B"}; }));
    EXPECT_EQ(doc->GetFolderPrinters("Lasers"), (std::set<std::string>{"C"}));
    ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
    EXPECT_EQ(Slurp(path), "[F]\r\nA\r\nB\r\n\\\\SRV1\\P1\r\n"
                           "[Lasers <rule:contains=p1 [x]>]\r\nC\r\n"
                           "[Not ready <rule:not-ready>]\r\n");
}

namespace {

SYSTEMTIME HoursAgo(int nHours)
{
    const std::time_t t = std::time(nullptr) - nHours * 3600;
    std::tm tm{};
    gmtime_r(&t, &tm);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    return st;
}

JobData Job(const std::string& sDocument, int nHoursAgo, DWORD dwStatus)
{
    JobData job;
    job.Document = sDocument;
    job.UserName = "carla";
    job.Status = dwStatus;
    job.Submitted = HoursAgo(nHoursAgo);
    return job;
}

} // namespace

TEST_F(AlertFixture, AJobThatWaitedTooLongRaisesOneAlertButHeldAndPrintingOnesDoNot)
{
    settings->nAlertJobWaitMinutes = 60;
    OpenFile("[F]\r\nA\r\nC\r\n");
    ASSERT_TRUE(WaitInitFinished());
    ASSERT_TRUE(WaitFor([&] { return watch->Rules().KnowsServer(""); }));
    const int64_t nNow = static_cast<int64_t>(std::time(nullptr));
    // Held by someone, printing, or young: none of them waits too long.
    ASSERT_EQ(net->AddJob("A", Job("held", 3, JOB_STATUS_PAUSED)), 0u);
    ASSERT_EQ(net->AddJob("A", Job("printing", 3, JOB_STATUS_PRINTING)), 0u);
    ASSERT_EQ(net->AddJob("A", Job("young", 0, 0)), 0u);
    EXPECT_EQ(CAlertChecks::CountWaiting("A", 3600, nNow), 0u);
    ASSERT_EQ(net->AddJob("C", Job("held", 3, JOB_STATUS_PAUSED)), 0u);
    ASSERT_EQ(net->AddJob("A", Job("stuck", 2, 0)), 0u);
    EXPECT_EQ(CAlertChecks::CountWaiting("A", 3600, nNow), 1u);
    ASSERT_TRUE(WaitForAlert(CAlert::JOB_WAITING, "A"));
    EXPECT_EQ(watch->History().back().sReason, "1 job(s) waited longer than the waiting time");
    // Another one waiting on the same printer is no new change.
    ASSERT_EQ(net->AddJob("A", Job("stuck too", 2, 0)), 0u);
    ASSERT_TRUE(WaitFor([&] { return CAlertChecks::CountWaiting("A", 3600, nNow) == 2; }));
    // A round after it, to know it has been looked at: C's held job is
    // turned into a waiting one.
    std::vector<JobData> jobs;
    ASSERT_EQ(net->Jobs("C", jobs), 0u);
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(net->SetJobStatus("C", jobs[0].JobId, 0, JOB_STATUS_PAUSED), 0u);
    ASSERT_TRUE(WaitForAlert(CAlert::JOB_WAITING, "C"));
    EXPECT_EQ(CountOf(CAlert::JOB_WAITING, "A"), 1u);
}
