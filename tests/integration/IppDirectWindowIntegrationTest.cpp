// SPDX-License-Identifier: Apache-2.0
// The window watching an IPP Everywhere printer (ippeveprinter) and a
// printer application's printer (lprint) directly, beside a cupsd queue:
// each opens under its name from a group file and keeps it on saving, and
// the commands a printer does not offer are greyed with the reason in the
// status bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStatusBar>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/Resource.h"
#include "app/TolvApp.h"
#include "app/TolvDoc.h"
#include "platform/framework/Prompt.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SpoolerBackend.h"
#include "tests/app/DocTestSupport.h"
#include "tests/integration/TestCupsd.h"
#include "tests/integration/TestIppServers.h"
#include "tests/support/WidgetApp.h"
#include "ui/MainFrm.h"
#include "ui/MainView.h"
#include "ui/PrinterListView.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/controls/SplashWnd.h"
#include "ui/jobs/JobListView.h"
#include "ui/tree/WatchTreeView.h"

using presslet::spooler::ipp::CIppBackend;
using presslet::spooler::ipp::CIppOptions;
using presslet::test::CTestCupsd;
using presslet::test::CTestEvePrinter;
using presslet::test::CTestLprint;

namespace {

QApplication& App()
{
    // Qt reads this variable when the QApplication is constructed, so it has to be set before
    // WidgetApp is called. The offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return viewtest::WidgetApp("ipp_direct_window_integration_test");
}

using doctest::WaitFor;

// The answer is whatever the frame's own update handling leaves in the CCmdUI, so this checks the
// state behind the greyed command without opening a menu. The command itself is not run.
bool Enabled(CFrameWnd* f, UINT id)
{
    CCmdUI ui(id, TRUE, 0);
    f->UpdateCommand(id, &ui);
    return ui.m_bEnabled != FALSE;
}

// Takes a picture only when PRESSLET_SCREENSHOT names a folder, which is created if needed. The
// results of mkpath and save are not looked at, so a picture that cannot be written does not fail
// the test.
void Shot(QWidget* w, const char* name)
{
    const QByteArray dir = qgetenv("PRESSLET_SCREENSHOT");
    if (dir.isEmpty() || w == nullptr)
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString(name) + ".png"));
}

// Binary mode keeps each CR LF as it is on disk, which the comparison after saving relies on. A
// file that cannot be opened reads as an empty string.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Answers in place of a dialog, which would wait for a user who is not there. A message box counts
// as a test failure and gets No; a request for a path is declined without one, leaving the output
// string untouched.
class CNoPrompt : public IUserPrompt
{
public:
    int MessageBox(const std::string& text, UINT) override
    {
        ADD_FAILURE() << "unexpected message: " << text;
        return IDNO;
    }
    BOOL AskSaveAsPath(const std::string&, const std::string&, const std::string&,
                       std::string&) override
    {
        return FALSE;
    }
};

TEST(IppDirectWindow, ThreeKindsOfServerSideBySide)
{
    // One missing server is enough to skip the whole test, and the first reason found is the one
    // reported. This comes before any server is started.
    for (const std::string& why :
         {CTestCupsd::Unavailable(), CTestLprint::Unavailable(), CTestEvePrinter::Unavailable()})
        if (!why.empty())
            GTEST_SKIP() << why;
    App();
    CTestCupsd cupsd;
    ASSERT_TRUE(cupsd.Start()) << cupsd.Error();
    ASSERT_TRUE(cupsd.AddFileQueue("front", "-m raw")) << cupsd.Error();
    CTestLprint lprint;
    // The && stops at the first failure, so printers are added only once the server is up. Label1
    // is left out of the group file; the space in the other name is what the file has to carry
    // through.
    ASSERT_TRUE(lprint.Start() && lprint.AddPrinter("Label1") && lprint.AddPrinter("Test Printer"))
        << lprint.Error();
    CTestEvePrinter eve;
    ASSERT_TRUE(eve.Start("Presslet Eve")) << eve.Error();

    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/presslet-direct-window-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    setenv("PRESSLET_CONFIG_DIR", dir.c_str(), 1);
    presslet::win32::ResetRegistry();
    CNoPrompt prompt;
    // The prompt is a local object, so the previous one is kept and put back before the test ends.
    IUserPrompt* oldPrompt = AfxSetUserPrompt(&prompt);

    CIppOptions o;
    o.dwPollMs = 200;
    o.dwFallbackMs = 500;
    o.dwRequestMs = 5000;
    o.dwConnectMs = 2000;
    // The private cupsd is the backend's default server, which is why the file can name its queue
    // as plain "front" while the other two carry their server.
    presslet::spooler::ResetActiveBackend();
    ASSERT_TRUE(
        presslet::spooler::SetActiveBackend(std::make_unique<CIppBackend>(cupsd.Server(), o)));

    // After C++ escaping, a server string S gives \\S\Test Printer.
    const std::string spaced = "\\\\" + lprint.Server() + "\\Test Printer";
    const std::string device = "\\\\" + eve.Server() + "\\Presslet Eve";
    const std::string file = dir + "/direct.ini";
    // In byte order, as the window saves it.
    const std::string text = "[Office]\r\n" + std::min(spaced, device) + "\r\n" +
                             std::max(spaced, device) + "\r\nfront\r\n";
    // Both remote names begin with a backslash (0x5C), which sorts before the f (0x66) of front,
    // so front comes last. The order of the other two depends on the server strings, hence min and
    // max. The temporary stream closes at the end of this statement, so the file is complete
    // before the application opens it.
    std::ofstream(file, std::ios::binary) << text;
    std::string error;
    ASSERT_GT(presslet::test::SubmitIppJob(lprint.Uri("Test Printer"), "application/vnd.zebra-zpl",
                                           true, &error),
              0)
        << error;

    CSplashWnd::EnableSplashScreen(false);
    auto app = std::make_unique<CTolvApp>();
    app->m_bShowSplash = false;
    // The factory, like the command line below, has to be set before InitInstance, which opens the
    // file and creates the main window.
    app->m_makeFrame = [](CDocument& d) -> std::unique_ptr<CFrameWnd> {
        return std::make_unique<CMainFrame>(static_cast<CTolvDoc&>(d));
    };
    app->m_cmdInfo.m_nShellCommand = CCommandLineInfo::FileOpen;
    app->m_cmdInfo.m_strFileName = file;
    ASSERT_TRUE(app->InitInstance());
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    ASSERT_NE(frame, nullptr);
    frame->resize(1200, 520);
    frame->show();
    auto* doc = static_cast<CTolvDoc*>(app->GetDocument());
    // Every printer opened under the name the file gives it.
    ASSERT_TRUE(WaitFor([&] {
        // A printer may be missing or not yet valid while the document is still opening them, so
        // both are retried until the wait runs out.
        for (const std::string& name : {spaced, device, std::string("front")}) {
            CPrinter* p = doc->FindPrinter(name);
            if (p == nullptr || !p->IsValid())
                return false;
        }
        return !doc->IsInitRunning();
    }));
    // The job was submitted before the application started, so this count comes from reading the
    // queue and not from a change seen live.
    ASSERT_TRUE(WaitFor([&] { return doc->FindPrinter(spaced)->GetPrinterInfo().cJobs == 1; }));
    auto* tree = dynamic_cast<CWatchTreeView*>(frame->MainView()->PrinterList()->TreeWidget());
    ASSERT_NE(tree, nullptr);

    // The device: Pause Printing greyed, and why, with its way of being
    // followed.
    tree->SelectItemByName(device, FALSE);
    ASSERT_TRUE(WaitFor([&] { return doc->GetCurrentFilter(nullptr) == device; }));
    EXPECT_TRUE(WaitFor([&] {
        const std::string s = frame->StatusText().toStdString();
        return s.find("Live updates by polling") != std::string::npos &&
               s.find("Pause Printing is not offered by " + device) != std::string::npos;
    })) << frame->StatusText().toStdString();
    EXPECT_NE(frame->StatusText().toStdString().find("Pause-Printer"), std::string::npos);
    EXPECT_NE(frame->StatusText().toStdString().find("Pausing documents is not offered"),
              std::string::npos)
        << frame->StatusText().toStdString();
    EXPECT_FALSE(Enabled(frame, ID_PRINTER_PAUSE));
    EXPECT_FALSE(Enabled(frame, ID_PRINTER_PURGE));
    // Its printing job cannot be held: Pause of the document is greyed too.
    ASSERT_GT(presslet::test::SubmitIppJob(eve.Uri(), "application/pdf", false, &error), 0)
        << error;
    auto* jobs = dynamic_cast<CJobListView*>(frame->MainView()->JobList());
    ASSERT_NE(jobs, nullptr);
    // Exactly one row: the filter is the device, so the job held on Test Printer must not appear
    // here.
    ASSERT_TRUE(WaitFor([&] { return jobs->Model()->rowCount() == 1; }));
    jobs->List()->selectRow(0);
    // The job list is asked directly, and its answer is read back from the CCmdUI.
    CCmdUI pause(ID_DOCUMENT_PAUSE);
    jobs->OnCmdMsg(ID_DOCUMENT_PAUSE, &pause);
    EXPECT_FALSE(pause.m_bEnabled);
    QApplication::processEvents();
    Shot(frame, "direct-device-selected");

    // The printer application's printer takes them.
    tree->SelectItemByName(spaced, FALSE);
    ASSERT_TRUE(WaitFor([&] { return doc->GetCurrentFilter(nullptr) == spaced; }));
    EXPECT_TRUE(Enabled(frame, ID_PRINTER_PAUSE));
    ASSERT_TRUE(frame->RunCommand(ID_PRINTER_PAUSE));
    EXPECT_TRUE(WaitFor(
        [&] { return (doc->FindPrinter(spaced)->GetStatus() & PRINTER_STATUS_PAUSED) != 0; }));
    // The same command toggles, so this second run resumes. It must follow the wait for the paused
    // status, or it could act on the old state.
    ASSERT_TRUE(frame->RunCommand(ID_PRINTER_PAUSE));
    EXPECT_TRUE(WaitFor(
        [&] { return (doc->FindPrinter(spaced)->GetStatus() & PRINTER_STATUS_PAUSED) == 0; }));

    // The folder of all three, and its status bar.
    tree->SelectItemByName("Office", TRUE);
    ASSERT_TRUE(WaitFor([&] { return doc->GetCurrentFilter(nullptr) == "Office"; }));
    EXPECT_TRUE(WaitFor([&] {
        return frame->StatusText().toStdString().find("Live updates by polling") !=
               std::string::npos;
    })) << frame->StatusText().toStdString();
    // The held job of the printer application's printer is listed, with
    // the device's job while it prints.
    EXPECT_TRUE(WaitFor([&] { return jobs->Model()->rowCount() >= 1; }));
    QApplication::processEvents();
    Shot(frame, "direct-three-servers");

    // Saved as it was read: the names with spaces, each once.
    ASSERT_TRUE(doc->DoSave(file));
    // Compares every byte, so a changed line ending, order or heading fails as well as a changed
    // name.
    EXPECT_EQ(Slurp(file), text);

    // The application goes first, while the backend and the prompt it uses still exist. The old
    // prompt returns last, so a message during shutdown still fails the test.
    app->ExitInstance();
    app.reset();
    presslet::spooler::ResetActiveBackend();
    AfxSetUserPrompt(oldPrompt);
}

} // namespace
