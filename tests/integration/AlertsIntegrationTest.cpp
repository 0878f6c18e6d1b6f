// SPDX-License-Identifier: Apache-2.0
// Alerts and rule folders against a private cupsd: a device that reports
// running out of paper goes into the "not ready" folder and out again and
// raises one alert; the server going away and coming back raises two.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <fstream>

#include "app/AlertWatch.h"
#include "app/TolvDoc.h"
#include "platform/framework/HeadlessFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SpoolerBackend.h"
#include "settings/UISettings.h"
#include "tests/app/DocTestSupport.h"
#include "tests/integration/TestCupsd.h"

using presslet::spooler::ipp::CIppBackend;
using presslet::spooler::ipp::CIppOptions;
using presslet::test::CTestCupsd;

namespace {

// The application object is made on the first call and handed out again on later ones.
// QCoreApplication keeps references to argc and argv, so both are static and last as long as it
// does.
QCoreApplication& App()
{
    static int argc = 1;
    static char arg0[] = "alerts_integration_test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// A server taken down and back takes its time: a minute and a half.
template <class P> bool WaitFor(P pred)
{
    return doctest::WaitFor(pred, 90000);
}

// Views of the document that keep nothing: the records are the alerts'.
class CDrainView : public CView
{
public:
    // Each queue is popped until Pop reports nothing left, so records never pile up behind a view
    // that shows nothing. The count of HINT_INIT_FINISHED is what the test waits on before it
    // looks at a printer.
    void OnUpdate(CView*, LPARAM lHint, void*) override
    {
        auto* pDoc = static_cast<CTolvDoc*>(GetDocument());
        if (lHint == HINT_PRINTER_QUEUE)
            while (pDoc->m_printerQueue.Pop(nullptr)) {
            }
        if (lHint == HINT_JOB_QUEUE)
            while (pDoc->m_jobQueue.Pop(nullptr)) {
            }
        if (lHint == HINT_INIT_FINISHED)
            ++nInitFinished;
    }
    int nInitFinished = 0;
};

// Gives the test its own cupsd with two queues, "device" driven through control files and "plain"
// stopped and started by command. A headless document is wired to that server through the ipp
// backend, with a CAlertWatch on the document whose history is the thing examined.
class AlertsIntegration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string why = CTestCupsd::Unavailable();
        // The skip leaves SetUp at once with the pointers below still null. TearDown runs all the
        // same, which is why it tests doc before using it.
        if (!why.empty())
            GTEST_SKIP() << "no private cupsd here: " << why;
        App();
        char tmpl[] = "/tmp/presslet-alerts-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // The folder has to be in the environment before the registry is reset, so that the
        // registry starts over on the new, empty folder.
        setenv("PRESSLET_CONFIG_DIR", dir.c_str(), 1);
        presslet::win32::ResetRegistry();
        ASSERT_TRUE(cupsd.Start()) << cupsd.Error();
        // The CUPS client library looks for its settings under these two, so the ones of the
        // machine and of its user stay out of the test.
        setenv("HOME", (cupsd.Folder() + "/home").c_str(), 1);
        setenv("CUPS_SERVERROOT", cupsd.Folder().c_str(), 1);
        ASSERT_TRUE(cupsd.AddTestBackendQueue("device")) << cupsd.Error();
        ASSERT_TRUE(cupsd.AddFileQueue("plain", "-m raw")) << cupsd.Error();

        CIppOptions o;
        o.dwPollMs = 100;
        o.dwRetryMs = 200;
        presslet::spooler::ResetActiveBackend();
        ASSERT_TRUE(
            presslet::spooler::SetActiveBackend(std::make_unique<CIppBackend>(cupsd.Server(), o)));

        frame = std::make_unique<CHeadlessFrame>();
        doc = std::make_unique<CTolvDoc>();
        doc->AddView(&view);
        frame->SetActiveView(&view);
        frame->SetActiveDocument(doc.get());
        settings = std::make_unique<CTolvUISettings>();
        // An hour outlasts the test: its ten waits of at most 90 seconds come to 900 seconds, so a
        // quiet time of this length does not run out between two of the counts.
        settings->nAlertQuietSeconds = 3600;
        watch = std::make_unique<CAlertWatch>(*doc, *settings, false, 100);
    }

    void TearDown() override
    {
        // The watch was built on the document and the settings, so it goes before either. The view
        // is a member of the fixture and is taken off the document before the document is
        // destroyed.
        watch.reset();
        if (doc)
            doc->RemoveView(&view);
        doc.reset();
        frame.reset();
        QCoreApplication::processEvents();
        presslet::spooler::ResetActiveBackend();
        settings.reset();
    }

    size_t CountOf(CAlert::Kind eKind, const std::string& sPrinter) const
    {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise; both the kind and the printer must
        // agree.
        for (const CAlert& a : watch->History())
            n += a.eKind == eKind && a.sPrinter == sPrinter;
        return n;
    }

    std::string dir;
    CTestCupsd cupsd;
    std::unique_ptr<CHeadlessFrame> frame;
    CDrainView view;
    std::unique_ptr<CTolvDoc> doc;
    std::unique_ptr<CTolvUISettings> settings;
    std::unique_ptr<CAlertWatch> watch;
};

} // namespace

TEST_F(AlertsIntegration,
       ARuleFolderFollowsADeviceIntoAndOutOfAnErrorAndAServerGoneAndBackRaisesTwo)
{
    const std::string file = dir + "/w.ini";
    std::ofstream(file) << "[Queues]\r\ndevice\r\nplain\r\n[Not ready <rule:not-ready>]\r\n";
    ASSERT_TRUE(doc->OpenDocumentFile(file));
    ASSERT_NE(doc->GetFolderRule("Not ready"), nullptr);
    ASSERT_TRUE(WaitFor([&] { return view.nInitFinished > 0; }));
    ASSERT_TRUE(doc->FindPrinter("device")->IsValid());
    // Without this wait the check for an empty folder could pass merely because no printer state
    // had been judged yet.
    ASSERT_TRUE(
        WaitFor([&] { return watch->Rules().KnowsServer("") && doc->m_stateQueue.IsEmpty(); }));
    EXPECT_TRUE(doc->GetFolderPrinters("Not ready").empty());

    // The device runs out of paper while it prints a job.
    const std::string ctl = cupsd.ControlFolder("device");
    ASSERT_GT(cupsd.Submit("device", false), 0);
    // The printing file shows that the job has reached the device. Only then is a state written,
    // as the report is meant to come from a device at work.
    ASSERT_TRUE(WaitFor([&] { return std::ifstream(ctl + "/printing").good(); }));
    std::ofstream(ctl + "/state") << "+media-empty-error\n";
    ASSERT_TRUE(WaitFor(
        [&] { return doc->GetFolderPrinters("Not ready") == std::set<std::string>{"device"}; }));
    ASSERT_TRUE(WaitFor([&] { return CountOf(CAlert::PRINTER_ERROR, "device") == 1; }));
    std::ofstream(ctl + "/state") << "-media-empty-error\n";
    ASSERT_TRUE(WaitFor([&] { return doc->GetFolderPrinters("Not ready").empty(); }));
    // The job is let go only after the folder has emptied, so it is the withdrawn reason that
    // takes the device out, not the end of the job.
    std::ofstream(ctl + "/finish") << "\n";
    // Stopped by hand: not ready either, and out again when started.
    ASSERT_EQ(cupsd.Run("cupsdisable plain"), 0);
    // The whole set is compared, so "device" coming back into the folder would fail here too.
    ASSERT_TRUE(WaitFor(
        [&] { return doc->GetFolderPrinters("Not ready") == std::set<std::string>{"plain"}; }));
    ASSERT_EQ(cupsd.Run("cupsenable plain"), 0);
    ASSERT_TRUE(WaitFor([&] { return doc->GetFolderPrinters("Not ready").empty(); }));

    // The server goes away and comes back: one alert each way, and none
    // for its printers, which show "not available" meanwhile.
    cupsd.StopDaemon();
    ASSERT_TRUE(WaitFor([&] { return CountOf(CAlert::SERVER_DOWN, "") == 1; }));
    ASSERT_TRUE(cupsd.StartDaemon()) << cupsd.Error();
    ASSERT_TRUE(WaitFor([&] { return CountOf(CAlert::SERVER_BACK, "") == 1; }));
    // Counted once more after the return, to catch a second alert raised while the server was
    // away.
    EXPECT_EQ(CountOf(CAlert::SERVER_DOWN, ""), 1u);
    // Stopping "plain" by hand put it into the folder but must not have raised an error alert; the
    // one for "device" is still that of the empty paper tray.
    EXPECT_EQ(CountOf(CAlert::PRINTER_ERROR, "plain"), 0u);
    EXPECT_EQ(CountOf(CAlert::PRINTER_ERROR, "device"), 1u);
    for (const CAlert& a : watch->History())
        EXPECT_EQ(a.sServer, "") << a.Line();
}
