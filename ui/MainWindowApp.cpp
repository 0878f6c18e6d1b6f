// SPDX-License-Identifier: Apache-2.0
#include "ui/MainWindowApp.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <iostream>
#include <memory>

#include "app/TolvApp.h"
#include "app/TolvDoc.h"
#include "dialogs/GeneralOptions.h"
#include "resources/Identity.h"
#include "resources/Images.h"
#include "ui/AboutDlg.h"
#include "ui/MainFrm.h"
#include "ui/controls/SplashWnd.h"

namespace {

// Builds the application object, fills its hooks, runs start-up and then the event loop, and turns
// the outcome into an exit code. The command, the splash setting and the hooks are in place before
// InitInstance(); the alert callback follows, once m_pAlerts can be tested. The dialogs and the
// screenshot look the window up at the moment they need it, so they keep no pointer to a closed
// one. A failed screenshot is reported through g_bShotFailed, which is read after the loop has
// ended.
QWidget* MainWindow()
{
    CFrameWnd* f = AfxGetMainWnd();
    return f ? f->GetWindow() : nullptr;
}

// Set when the picture asked for could not be written: the program then
// says so and ends with a failure instead of quietly leaving no file.
bool g_bShotFailed = false;

void TakeScreenshot(const CWindowOptions& o)
{
    // o is copied into the lambdas because they run from timers, after this function has returned.
    auto grab = [o]() {
        QScreen* screen = QGuiApplication::primaryScreen();
        QWidget* w = MainWindow();
        bool bSaved = false;
        if (screen != nullptr && w != nullptr) {
            // The window with any popup that is open over it.
            QRect r = w->frameGeometry();
            if (QWidget* popup = QApplication::activePopupWidget())
                r |= popup->frameGeometry();
            // Each union widens the picture to the rectangle around both: a window from x 100 to
            // 900 with a popup from 850 to 1050 gives a picture from 100 to 1050.
            if (CSplashWnd* splash = CSplashWnd::Current(); splash && splash->isVisible())
                r |= splash->frameGeometry();
            bSaved = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                         .save(QString::fromStdString(o.sScreenshot), "PNG");
        }
        // No screen, no window and a failed save all end here. The flag counts even when the
        // program stays open afterwards.
        if (!bSaved) {
            g_bShotFailed = true;
            std::cerr << "presslet: the screenshot could not be written to " << o.sScreenshot
                      << "\n";
        }
        // Ends without closing the window, so nothing asks where to save.
        if (o.bQuitAfterShot)
            QTimer::singleShot(0, qApp, [bSaved]() { QApplication::exit(bSaved ? 0 : 1); });
    };
    QTimer::singleShot(o.nShotDelayMs, qApp, [o, grab]() {
        auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
        if (o.nShotMenu >= 0 && frame != nullptr) {
            if (QMenu* m = frame->MenuBarPopup(o.nShotMenu)) {
                frame->menuBar()->setActiveAction(m->menuAction());
                // The popup gets 400 ms to be drawn before the grab, so with the default delay the
                // picture is taken after about 1900 ms. A menu that is not found falls through to
                // a grab without one.
                QTimer::singleShot(400, qApp, grab);
                return;
            }
        }
        grab();
    });
}

} // namespace

int RunMainWindow(const CWindowOptions& options)
{
    QGuiApplication::setDesktopFileName(QLatin1String(presslet::identity::kAppId));
    QApplication::setWindowIcon(ProgramIcon());
    CTolvApp theApp;
    if (!options.sGroupFile.empty()) {
        theApp.m_cmdInfo.m_nShellCommand = CCommandLineInfo::FileOpen;
        theApp.m_cmdInfo.m_strFileName = options.sGroupFile;
    }
    theApp.m_bShowSplash = options.bSplash;
    CSplashWnd::EnableSplashScreen(options.bSplash);
    // Holding options by reference works because the event loop runs inside this function, while
    // the caller's object still exists.
    theApp.m_makeFrame = [&options](CDocument& doc) -> std::unique_ptr<CFrameWnd> {
        auto frame = std::make_unique<CMainFrame>(static_cast<CTolvDoc&>(doc));
        if (options.bDemoFallback) {
            CMainFrame* pFrame = frame.get();
            frame->ShowDemoFallback(options.fnCupsAnswers, [&options, pFrame] {
                // The window ends as Exit ends it (a workspace without a
                // file asks where to go); kept open, nothing restarts.
                if (options.pbRestart != nullptr)
                    *options.pbRestart = true;
                if (!pFrame->close() && options.pbRestart != nullptr)
                    *options.pbRestart = false;
            });
        }
        return frame;
    };
    theApp.m_hooks.showAbout = []() {
        CAboutDlg dlg(MainWindow());
        dlg.exec();
    };
    theApp.m_hooks.runOptions = [&theApp](BOOL& bTrap) {
        return CGeneralOptions::RunSheet(MainWindow(), bTrap, &theApp.m_settings);
    };
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        return 1;
    }
    if (theApp.m_pAlerts)
        theApp.m_pAlerts->m_fnShowPrinter = [](const std::string& sPrinter) {
            if (auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
                pFrame->ShowPrinter(sPrinter);
        };
    // The flag is global, so a failure from an earlier run in the same process must not carry
    // over.
    g_bShotFailed = false;
    if (!options.sScreenshot.empty())
        TakeScreenshot(options);
    const int rc = QApplication::exec();
    // ExitInstance() stands first in the condition, so it runs even after a failed screenshot. A
    // loop result of 0 still becomes 1 when either check fails.
    return theApp.ExitInstance() == 0 && !g_bShotFailed ? rc : 1;
}
