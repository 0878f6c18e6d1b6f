// SPDX-License-Identifier: Apache-2.0
// Starts the window: the application object's start-up with the main frame,
// the dialogs of its commands, and the event loop until the window closes.
#pragma once

#include <functional>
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
    // The simulated network stands in for a CUPS server that did not
    // answer: the window says so above its panes and in its title, and
    // offers to ask again with fnCupsAnswers (run off the UI thread).
    bool bDemoFallback = false;
    std::function<bool()> fnCupsAnswers;
    // Set to true when the window closed because a CUPS server answered
    // then: the caller starts the program again on it.
    bool* pbRestart = nullptr;
};

// Needs a QApplication. Returns the exit code.
int RunMainWindow(const CWindowOptions& options);
