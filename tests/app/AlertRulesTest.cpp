// SPDX-License-Identifier: Apache-2.0
// When alerts are raised: once per change into a state that needs
// attention, never for what was there when the watching began, once for a
// printer that flaps until it stayed ready for the quiet time, and twice
// for a server that goes and comes back.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/AlertRules.h"
#include "app/FolderRule.h"
#include "platform/win32/WinSpool.h"

namespace {

// Builds the one QCoreApplication of the process on the first call and hands the same object back
// afterwards. Qt keeps a reference to argc and uses argv for as long as the application lives, so
// both are static here; locals would dangle once the call returned. The object is never deleted
// and lasts until the process ends.
QCoreApplication& App()
{
    static int argc = 1;
    static char arg0[] = "alertrules_test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Makes a valid reading of a printer as the rules take it in. The server is derived from the name:
// "\\SRV\Laser" gives "SRV", as the first test checks on its alert. A test that needs an invalid
// reading clears bValid afterwards.
PrinterFacts Facts(const std::string& name, DWORD dwStatus, bool bJobError = false)
{
    App();
    PrinterFacts f;
    f.sName = name;
    f.sServer = ServerOfPrinter(name);
    f.dwStatus = dwStatus;
    f.bJobError = bJobError;
    f.bValid = true;
    return f;
}

// Sets the quiet time in milliseconds and leaves every other option at its default. The tests pass
// their own times in, so no clock is involved and nothing has to wait.
AlertOptions Quiet(uint64_t ms)
{
    AlertOptions o;
    o.nQuietMs = ms;
    return o;
}

} // namespace

TEST(AlertRules, AFlappingPrinterAlertsOnceUntilItStayedReadyForTheQuietTime)
{
    CAlertRules rules;
    rules.SetOptions(Quiet(60000));
    CAlertRules::Alerts out;
    const std::string p = "\\\\SRV\\Laser";
    // Settling gives the printer its starting state and takes no alert list. Because it starts out
    // ready, the first error at 1000 alerts at once, although 60000 ms have not passed; the quiet
    // time holds back only what follows an error.
    rules.PrinterSettled(Facts(p, 0), 0);
    // error, ready, error within seconds, over and over: one alert.
    for (uint64_t t = 1000; t < 30000; t += 3000) {
        rules.PrinterChanged(Facts(p, PRINTER_STATUS_PAPER_JAM), t, out);
        rules.PrinterChanged(Facts(p, 0), t + 1000, out);
    }
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].eKind, CAlert::PRINTER_ERROR);
    EXPECT_EQ(out[0].sPrinter, p);
    EXPECT_EQ(out[0].sServer, "SRV");
    EXPECT_EQ(out[0].sReason, "Paper Jam");
    // Ready since 29000: an error just before the quiet time is up stays
    // silent, one after it speaks again.
    rules.PrinterChanged(Facts(p, PRINTER_STATUS_PAPER_OUT), 29000 + 59000, out);
    EXPECT_EQ(out.size(), 1u);
    // Ready again at 88500, so the next error at 148500 comes exactly 60000 ms later: reaching the
    // quiet time is enough, it need not be exceeded.
    rules.PrinterChanged(Facts(p, 0), 29000 + 59500, out);
    rules.PrinterChanged(Facts(p, PRINTER_STATUS_DOOR_OPEN), 29000 + 59500 + 60000, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].sReason, "Door open");
    // Another reason while still in error is no new change of state.
    rules.PrinterChanged(Facts(p, PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_PAPER_OUT), 200000,
                         out);
    EXPECT_EQ(out.size(), 2u);
}

TEST(AlertRules, WhatWasThereAtStartUpRaisesNothing)
{
    CAlertRules rules;
    rules.SetOptions(Quiet(10000));
    CAlertRules::Alerts out;
    rules.PrinterSettled(Facts("Jammed", PRINTER_STATUS_PAPER_JAM), 0);
    rules.PrinterSettled(Facts("Trap", 0, true), 0);
    // The first report on a server or a queue is its baseline, even when it is bad. These two
    // calls are handed the alert list and still must leave it empty.
    rules.ServerState("DOWN", false, 0, out);
    rules.JobsWaiting("Old", 3, out);
    // Changes while in the same states: nothing.
    rules.PrinterChanged(Facts("Jammed", PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_OFFLINE), 100,
                         out);
    rules.PrinterChanged(Facts("Trap", PRINTER_STATUS_ERROR, true), 100, out);
    rules.ServerState("DOWN", false, 200, out);
    rules.JobsWaiting("Old", 4, out);
    EXPECT_TRUE(out.empty());
    // "Jammed" and "Trap" make the two. The unreachable server and the waiting jobs are not
    // printers in error and do not count here.
    EXPECT_EQ(rules.PrintersNeedingAttention(), 2);
    // A printer never settled is not looked at.
    rules.PrinterChanged(Facts("Unseen", PRINTER_STATUS_ERROR), 100, out);
    EXPECT_TRUE(out.empty());
    // Back to ready and in error again soon after: still the state it had.
    rules.PrinterChanged(Facts("Jammed", 0), 1000, out);
    rules.PrinterChanged(Facts("Jammed", PRINTER_STATUS_PAPER_JAM), 2000, out);
    EXPECT_TRUE(out.empty());
    // Once it stayed ready for the quiet time, a new error is news.
    rules.PrinterChanged(Facts("Jammed", 0), 3000, out);
    // Ready since 3000 and in error at 13000 is just the 10000 ms asked for. The error at 2000
    // came only 1000 ms after a ready and stayed silent.
    rules.PrinterChanged(Facts("Jammed", PRINTER_STATUS_PAPER_JAM), 13000, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].sPrinter, "Jammed");
}

TEST(AlertRules, PassingStatesRaiseNothingAndTonerLowOnlyWhenAskedFor)
{
    struct Case {
        DWORD dwStatus;
        bool bTonerLowSwitch;
        bool bAlert;
    };
    // Paused raises no alert, though the not-ready folder rule further down does count it. Busy
    // together with offline does alert: one bit that needs attention is enough, whatever passing
    // bits stand beside it.
    const Case cases[] = {
        {PRINTER_STATUS_BUSY, false, false},
        {PRINTER_STATUS_WAITING, false, false},
        {PRINTER_STATUS_WARMING_UP, false, false},
        {PRINTER_STATUS_PRINTING | PRINTER_STATUS_PROCESSING, false, false},
        {PRINTER_STATUS_PAUSED, false, false},
        {PRINTER_STATUS_TONER_LOW, false, false},
        {PRINTER_STATUS_TONER_LOW, true, true},
        {PRINTER_STATUS_BUSY | PRINTER_STATUS_OFFLINE, false, true},
        {PRINTER_STATUS_NO_TONER, false, true},
        {PRINTER_STATUS_USER_INTERVENTION, false, true},
        {PRINTER_STATUS_OUTPUT_BIN_FULL, false, true},
        {PRINTER_STATUS_PAGE_PUNT, false, true},
        {PRINTER_STATUS_OUT_OF_MEMORY, false, true},
    };
    for (const Case& c : cases) {
        // Fresh rules for each case, so that an error left by one status cannot silence the next.
        CAlertRules rules;
        AlertOptions o = Quiet(0);
        o.bTonerLow = c.bTonerLowSwitch;
        rules.SetOptions(o);
        CAlertRules::Alerts out;
        rules.PrinterSettled(Facts("P", 0), 0);
        rules.PrinterChanged(Facts("P", c.dwStatus), 10, out);
        EXPECT_EQ(out.size(), c.bAlert ? 1u : 0u) << std::hex << c.dwStatus;
    }
    // The job-error flag of the error trap counts whatever the status.
    CAlertRules rules;
    CAlertRules::Alerts out;
    rules.PrinterSettled(Facts("P", 0), 0);
    rules.PrinterChanged(Facts("P", PRINTER_STATUS_PRINTING, true), 10, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].sReason, "a job is in error");
}

TEST(AlertRules, AServerGoneAndBackRaisesTwoAndSpeaksForItsPrinters)
{
    CAlertRules rules;
    // With a quiet time of 0, the printer's silence while its server is down cannot be put down to
    // the quiet time.
    rules.SetOptions(Quiet(0));
    CAlertRules::Alerts out;
    rules.ServerState("ATLAS", true, 0, out);
    rules.PrinterSettled(Facts("\\\\ATLAS\\Floor1", 0), 0);
    rules.ServerState("ATLAS", true, 100, out);
    EXPECT_TRUE(out.empty());
    rules.ServerState("ATLAS", false, 200, out);
    // Its printers show "not available" meanwhile: the server's alert says
    // it for them.
    rules.PrinterChanged(Facts("\\\\ATLAS\\Floor1", PRINTER_STATUS_NOT_AVAILABLE), 300, out);
    rules.ServerState("ATLAS", false, 400, out);
    rules.ServerState("ATLAS", true, 500, out);
    rules.ServerState("ATLAS", true, 600, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].eKind, CAlert::SERVER_DOWN);
    EXPECT_EQ(out[0].sServer, "ATLAS");
    EXPECT_EQ(out[0].Line(), "server-down  ATLAS  The server does not answer.");
    EXPECT_EQ(out[1].eKind, CAlert::SERVER_BACK);
    EXPECT_EQ(out[1].Title(), "ATLAS answers again");
    // Switched off: the states are followed, nothing is raised.
    AlertOptions off = Quiet(0);
    off.bServers = false;
    // New options replace the old ones in mid-run but keep the known states. The server was up at
    // 600, so going down at 700 would have alerted with the switch on.
    rules.SetOptions(off);
    rules.ServerState("ATLAS", false, 700, out);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_TRUE(rules.IsServerDown("ATLAS"));
}

TEST(AlertRules, WaitingJobsAlertOncePerPrinterUntilTheQueueMoves)
{
    CAlertRules rules;
    CAlertRules::Alerts out;
    // An empty queue as the baseline makes the step to 2 a change, which alerts; 2 to 3 does not.
    // Falling to 0 arms the printer again, so the later 1 raises the second alert. No time is
    // passed, so the quiet time plays no part.
    rules.JobsWaiting("Q", 0, out);
    rules.JobsWaiting("Q", 2, out);
    rules.JobsWaiting("Q", 3, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].eKind, CAlert::JOB_WAITING);
    EXPECT_EQ(out[0].KindName(), std::string("job-waiting"));
    rules.JobsWaiting("Q", 0, out);
    rules.JobsWaiting("Q", 1, out);
    EXPECT_EQ(out.size(), 2u);
}

TEST(FolderRule, SectionNamesCarryTheRuleAndComeBack)
{
    App();
    struct Case {
        CFolderRule rule;
        std::string sLabel;
        std::string sSection;
    };
    // Only the argument is escaped: "<", ">" and "%" become %3C, %3E and %25, so it can neither
    // close the marker early nor be mistaken for an escape. The brackets in the label stay as they
    // are.
    const Case cases[] = {
        {{CFolderRule::RULE_NOT_READY, ""}, "Not ready", "Not ready <rule:not-ready>"},
        {{CFolderRule::RULE_WITH_JOBS, ""}, "Busy ones", "Busy ones <rule:with-jobs>"},
        {{CFolderRule::RULE_OF_SERVER, "ATLAS"}, "Atlas", "Atlas <rule:server=ATLAS>"},
        {{CFolderRule::RULE_NAME_CONTAINS, "a<b>50%"},
         "Odd [x]",
         "Odd [x] <rule:contains=a%3Cb%3E50%25>"},
    };
    for (const Case& c : cases) {
        // Writing and parsing are both held against the literal text, so an error made alike in
        // both directions would still show.
        EXPECT_EQ(c.rule.SectionName(c.sLabel), c.sSection);
        std::string sLabel;
        CFolderRule back;
        ASSERT_TRUE(CFolderRule::ParseSectionName(c.sSection, sLabel, back)) << c.sSection;
        EXPECT_EQ(sLabel, c.sLabel);
        EXPECT_TRUE(back == c.rule) << c.sSection;
    }
    // Names an ordinary folder may have stay ordinary.
    for (const char* s : {"Office", "<rule:not-ready>", "X <rule:nonsense>", "X <rule:server=>",
                          "X <rule:contains=50%>", "X <rule:not-ready> ", "X <rule:with-jobs>>"}) {
        // A refused name must leave the caller's label alone. The refusals cover a missing label,
        // an unknown rule, an empty server, a "%" without its two digits, and text after the
        // closing ">".
        std::string sLabel = "untouched";
        CFolderRule rule;
        EXPECT_FALSE(CFolderRule::ParseSectionName(s, sLabel, rule)) << s;
        EXPECT_EQ(sLabel, "untouched");
    }
}

TEST(FolderRule, MembersByEachRule)
{
    App();
    PrinterFacts laser = Facts("\\\\ATLAS\\Floor1-Laser", PRINTER_STATUS_PAUSED);
    laser.sComment = "Second floor";
    laser.cJobs = 3;
    PrinterFacts local = Facts("Reception Color", PRINTER_STATUS_TONER_LOW);
    PrinterFacts closed = Facts("\\\\ATLAS\\Gone", PRINTER_STATUS_ERROR);
    // Still carries an error status, but as an invalid reading.
    closed.bValid = false;
    using R = CFolderRule;
    // The second argument decides whether low toner counts as not ready, which is why the same
    // printer fails and then matches below.
    EXPECT_TRUE(R(R::RULE_NOT_READY, "").Matches(laser, false, "HERE"));
    EXPECT_FALSE(R(R::RULE_NOT_READY, "").Matches(local, false, "HERE"));
    EXPECT_TRUE(R(R::RULE_NOT_READY, "").Matches(local, true, "HERE"));
    // An invalid reading is not a member by its status, yet the server rule still takes it, since
    // that goes by the name. Server names compare without regard to case.
    EXPECT_FALSE(R(R::RULE_NOT_READY, "").Matches(closed, false, "HERE"));
    EXPECT_TRUE(R(R::RULE_WITH_JOBS, "").Matches(laser, false, "HERE"));
    EXPECT_FALSE(R(R::RULE_WITH_JOBS, "").Matches(local, false, "HERE"));
    EXPECT_TRUE(R(R::RULE_OF_SERVER, "atlas").Matches(closed, false, "HERE"));
    EXPECT_FALSE(R(R::RULE_OF_SERVER, "atlas").Matches(local, false, "HERE"));
    // A printer without a server in its name belongs to the machine named by the third argument.
    EXPECT_TRUE(R(R::RULE_OF_SERVER, "here").Matches(local, false, "HERE"));
    EXPECT_TRUE(R(R::RULE_NAME_CONTAINS, "laser").Matches(laser, false, "HERE"));
    // "Second" stands only in the comment field, so the contains rule searches that as well as the
    // name, ignoring case.
    EXPECT_TRUE(R(R::RULE_NAME_CONTAINS, "SECOND").Matches(laser, false, "HERE"));
    EXPECT_FALSE(R(R::RULE_NAME_CONTAINS, "laser").Matches(local, false, "HERE"));
}
