// SPDX-License-Identifier: Apache-2.0
// The job properties dialog against a real, private cupsd: a held job's
// priority and start time changed through the dialog, and a time window set
// on a job the dialog held for itself, read back with the CUPS tools.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTimeEdit>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "Shared/include/Job.h"
#include "dialogs/DocumentPropertiesDlg.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SpoolerBackend.h"
#include "tests/integration/TestCupsd.h"
#include "tests/support/WidgetApp.h"

using presslet::spooler::ipp::CIppBackend;
using presslet::spooler::ipp::CIppOptions;
using presslet::test::CTestCupsd;

namespace {

QApplication& App()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return viewtest::WidgetApp("jobprops_integration_test");
}

// The attributes of one job as ipptool prints them.
std::string JobAttributes(const CTestCupsd& cupsd, int jobId, const std::string& queue = "held")
{
    const std::string test = cupsd.Folder() + "/get-job.test";
    std::ofstream(test) << "{\n OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n"
                           " ATTR charset attributes-charset utf-8\n"
                           " ATTR naturalLanguage attributes-natural-language en\n"
                           " ATTR uri printer-uri $uri\n"
                           " ATTR integer job-id "
                        << jobId
                        << "\n ATTR name requesting-user-name root\n"
                           " STATUS successful-ok\n DISPLAY job-priority\n"
                           " DISPLAY job-hold-until\n}\n";
    std::string out;
    cupsd.Run("ipptool ipp://" + cupsd.Server() + "/printers/" + queue + " '" + test + "'", &out);
    return out;
}

// The universal "HH:MM" until which the scheduler holds the job, from its
// job cache; empty when it has none.
std::string HeldUntil(const CTestCupsd& cupsd, int jobId)
{
    std::ifstream in(cupsd.Folder() + "/cache/job.cache");
    std::string line;
    bool inJob = false;
    while (std::getline(in, line)) {
        if (line.rfind("<Job ", 0) == 0) {
            inJob = std::atoi(line.c_str() + 5) == jobId;
        } else if (inJob && line.rfind("HoldUntil ", 0) == 0) {
            const time_t t = static_cast<time_t>(std::atoll(line.c_str() + 10));
            tm u{};
            gmtime_r(&t, &u);
            char text[8];
            std::snprintf(text, sizeof text, "%02d:%02d", u.tm_hour, u.tm_min);
            return text;
        }
    }
    return {};
}

TEST(JobPropertiesIntegration, AHeldJobsPriorityAndStartTimeChangeThroughTheDialog)
{
    const std::string why = CTestCupsd::Unavailable();
    if (!why.empty())
        GTEST_SKIP() << "no private cupsd here: " << why;
    if (access("/usr/bin/ipptool", X_OK) != 0)
        GTEST_SKIP() << "ipptool is not installed (Debian package cups-ipp-utils)";
    App();
    char dir[] = "/tmp/presslet-jobprops-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("PRESSLET_CONFIG_DIR", dir, 1);
    presslet::win32::ResetRegistry();
    // An hour ahead of universal time: the dialog shows local times.
    setenv("TZ", "UTC-1", 1);
    tzset();

    CTestCupsd cupsd;
    ASSERT_TRUE(cupsd.Start()) << cupsd.Error();
    ASSERT_TRUE(cupsd.AddFileQueue("held", "-m raw")) << cupsd.Error();
    const int jobId = cupsd.Submit("held");
    ASSERT_GT(jobId, 0);

    CIppOptions o;
    o.dwPollMs = 100;
    o.dwRequestMs = 5000;
    o.dwConnectMs = 2000;
    presslet::spooler::ResetActiveBackend();
    ASSERT_TRUE(
        presslet::spooler::SetActiveBackend(std::make_unique<CIppBackend>(cupsd.Server(), o)));
    {
        CJob job("held", static_cast<DWORD>(jobId));
        ASSERT_EQ(job.m_hrGetJob, 0);
        ASSERT_TRUE(job.m_pi2.Status & JOB_STATUS_PAUSED) << "held";

        CDocumentPropertiesDlg dlg(job);
        // CUPS cannot take a notify name or a new place in the queue: those
        // are shown but not offered; the rest is.
        EXPECT_FALSE(dlg.m_pNotify->isEnabled());
        EXPECT_FALSE(dlg.m_pPosition->isEnabled());
        EXPECT_TRUE(dlg.m_pPriority->isEnabled());
        EXPECT_TRUE(dlg.m_pOnlyFrom->isEnabled());

        dlg.m_pPriority->setSliderDown(true);
        dlg.m_pPriority->setValue(80);
        dlg.m_pPriority->setSliderDown(false);
        dlg.m_pOnlyFrom->setChecked(true);
        dlg.m_pStart->setTime(QTime(10, 15));
        dlg.m_pUntil->setTime(QTime(11, 0));
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    const std::string attrs = JobAttributes(cupsd, jobId);
    // ipptool shows the displayed attributes as a table: headings, a rule,
    // then the values.
    const size_t rule = attrs.find("------------");
    ASSERT_NE(rule, std::string::npos) << attrs;
    const size_t row = attrs.find('\n', rule);
    ASSERT_NE(row, std::string::npos) << attrs;
    EXPECT_EQ(std::atoi(attrs.c_str() + row + 1), 80) << attrs;
    // IPP has one hold: a start time on a job held by hand would print it
    // then. The job stays held until released.
    EXPECT_NE(attrs.find("indefinite"), std::string::npos) << attrs;
    // 10:15 here is 09:15 universal: the scheduler's own record of the job
    // (which a new hold time reaches without the job's attribute) never
    // gets it.
    std::string when;
    for (int i = 0; i < 20 && when != "09:15"; ++i) {
        when = HeldUntil(cupsd, jobId);
        if (when != "09:15")
            usleep(100 * 1000);
    }
    EXPECT_NE(when, "09:15");
    std::string out;
    cupsd.Run("lpstat -o held", &out);
    EXPECT_NE(out.find("held-" + std::to_string(jobId)), std::string::npos) << out;

    presslet::spooler::ResetActiveBackend();
    unsetenv("TZ");
    tzset();
}

// The job list holds a waiting job while its dialog is open; that hold is
// the dialog's, so the window set is the job's hold afterwards.
TEST(JobPropertiesIntegration, AWindowSetWhileTheDialogHoldsTheJobIsSent)
{
    const std::string why = CTestCupsd::Unavailable();
    if (!why.empty())
        GTEST_SKIP() << "no private cupsd here: " << why;
    if (access("/usr/bin/ipptool", X_OK) != 0)
        GTEST_SKIP() << "ipptool is not installed (Debian package cups-ipp-utils)";
    App();
    char dir[] = "/tmp/presslet-jobprops-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("PRESSLET_CONFIG_DIR", dir, 1);
    presslet::win32::ResetRegistry();
    setenv("TZ", "UTC-1", 1);
    tzset();

    CTestCupsd cupsd;
    ASSERT_TRUE(cupsd.Start()) << cupsd.Error();
    // A stopped queue keeps the job waiting, neither held nor printed.
    ASSERT_TRUE(cupsd.AddFileQueue("waiting", "-m raw")) << cupsd.Error();
    ASSERT_EQ(cupsd.Run("cupsdisable waiting"), 0);
    const int jobId = cupsd.Submit("waiting", false);
    ASSERT_GT(jobId, 0);

    CIppOptions o;
    o.dwPollMs = 100;
    o.dwRequestMs = 5000;
    o.dwConnectMs = 2000;
    presslet::spooler::ResetActiveBackend();
    ASSERT_TRUE(
        presslet::spooler::SetActiveBackend(std::make_unique<CIppBackend>(cupsd.Server(), o)));
    {
        CJob job("waiting", static_cast<DWORD>(jobId));
        ASSERT_EQ(job.m_hrGetJob, 0);
        ASSERT_FALSE(job.m_pi2.Status & JOB_STATUS_PAUSED) << "waiting, not held";
        // As the job list's Properties command does.
        CDialogPause pause(job, true);
        EXPECT_NE(JobAttributes(cupsd, jobId, "waiting").find("indefinite"), std::string::npos);
        CDocumentPropertiesDlg dlg(job);
        dlg.SetOwnPause(&pause);
        dlg.m_pOnlyFrom->setChecked(true);
        dlg.m_pStart->setTime(QTime(9, 0));
        dlg.m_pUntil->setTime(QTime(17, 0));
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        pause.End();
    }
    // 09:00 here is 08:00 universal; the job waits for it.
    const std::string attrs = JobAttributes(cupsd, jobId, "waiting");
    EXPECT_EQ(attrs.find("no-hold"), std::string::npos) << attrs;
    EXPECT_NE(attrs.find("08:00"), std::string::npos) << attrs;
    std::string when;
    for (int i = 0; i < 50 && when != "08:00"; ++i) {
        when = HeldUntil(cupsd, jobId);
        if (when != "08:00")
            usleep(100 * 1000);
    }
    EXPECT_EQ(when, "08:00");

    presslet::spooler::ResetActiveBackend();
    unsetenv("TZ");
    tzset();
}

} // namespace
