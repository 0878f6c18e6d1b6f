// Starts the window: the application object's start-up with the main frame,
// the dialogs of its commands, and the event loop until the window closes.
#pragma once

#include <string>

struct CWindowOptions {
    std::string sGroupFile;
    bool bSplash = true;
    // For looking at the program: after nShotDelayMs the whole screen goes
    // to sScreenshot (PNG), with the menu-bar popup nShotMenu open when it
    // is not negative; then the program ends when bQuitAfterShot.
    std::string sScreenshot;
    int nShotDelayMs = 1500;
    int nShotMenu = -1;
    bool bQuitAfterShot = true;
};

// Needs a QApplication. Returns the exit code.
int RunMainWindow(const CWindowOptions& options);
