// SPDX-License-Identifier: Apache-2.0
// One way to run work off the user-interface thread while the user waits.
// The caller blocks without an event loop for a moment; work that takes
// longer gets a wait window over the caller's window, input to the windows
// that were there before is held back (a window opened meanwhile, such as
// a question the work asks on this thread, takes its input), and the
// caller waits in an event loop of its own so that windows go on painting
// and posted updates go on arriving. Inside CDocument::UpdateAllViews (a
// view's drain) no event loop runs at all: the window shows, painted once,
// until the work ends, so work run there must not wait for this thread.
//
// Every worker is joined: when a run ends, when a later run starts, at the
// latest at exit, and by JoinWaitedWork before code the work runs is
// unloaded.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QString>

class QWidget;

namespace presslet::framework {

class CWaitWindow;

// How long work runs before its wait window shows.
constexpr int kWaitWindowDelayMs = 250;

struct WaitOptions {
    // The window that asked: the wait window is made over it.
    QWidget* pOwner = nullptr;
    // Whether the user may stop waiting. After a Cancel the work runs on
    // by itself and what it makes is dropped, so cancellable work must own
    // everything it touches (capture by value or shared pointer).
    bool bCancellable = true;
    // A window the caller already shows over a task of several runs; its
    // Cancel ends this wait. The caller shows and hides it.
    CWaitWindow* pShown = nullptr;
    // Makes the window for work that outlasts nShowDelayMs; when empty, a
    // plain window with sTitle and sText over pOwner.
    std::function<std::unique_ptr<CWaitWindow>(QWidget* pOwner)> fnMakeWindow;
    QString sTitle = QCoreApplication::translate("CWaitWindow", "Please wait");
    QString sText = QCoreApplication::translate("CWaitWindow", "Please wait...");
    int nShowDelayMs = kWaitWindowDelayMs;
};

enum class WaitOutcome {
    Finished,  // the work ended; what it made may be read
    Cancelled, // the user stopped waiting; the work may still be running
};

WaitOutcome RunWaited(std::function<void()> work, const WaitOptions& options = WaitOptions());

// Starts work on a worker of its own and returns at once, for work the
// window goes on being used during (it tells of its end itself, by a queued
// call). Joined like the others, so it must end by itself in bounded time.
void StartWaitedWork(std::function<void()> work);

// Waits for every worker still running, cancelled ones included.
void JoinWaitedWork();
// How many workers have not ended yet.
std::size_t WaitedWorkPending();

} // namespace presslet::framework
