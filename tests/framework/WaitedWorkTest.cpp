// SPDX-License-Identifier: Apache-2.0
// The one way to wait for work off the user-interface thread: quick work
// meets no window and no event loop, longer work gets a wait window while
// windows go on painting and other windows' input is held back, Cancel
// ends the wait while the worker runs on alone, nothing spins inside a
// view's drain, and every worker is joined, at the latest at exit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "platform/framework/WaitWindow.h"
#include "platform/framework/WaitedWork.h"
#include "tests/notify/Eventually.h"
#include "tests/support/WidgetApp.h"

using namespace presslet::framework;
using presslet::test::Eventually;

namespace {

QApplication& App()
{
    return viewtest::WidgetApp("waitedwork_test");
}

// A plain wait window that notes when it shows and whether it offered
// Cancel then; showing is synchronous, so the notes are made before the
// helper goes on.
class CNotingWindow : public CBusyWindow
{
public:
    CNotingWindow(QWidget* parent, std::shared_ptr<std::atomic<bool>> shown,
                  std::shared_ptr<std::atomic<bool>> cancellable)
        : CBusyWindow(parent, QStringLiteral("Test"), QStringLiteral("Working...")),
          m_shown(std::move(shown)), m_cancellable(std::move(cancellable))
    {
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        CBusyWindow::showEvent(event);
        *m_cancellable = IsCancellable();
        *m_shown = true;
    }

private:
    std::shared_ptr<std::atomic<bool>> m_shown;
    std::shared_ptr<std::atomic<bool>> m_cancellable;
};

// The options of a run whose made window is noted in made and shown.
struct Watch {
    std::shared_ptr<std::atomic<bool>> shown = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> cancellable = std::make_shared<std::atomic<bool>>(false);
    QPointer<CWaitWindow> made;
    int nMade = 0;

    WaitOptions Options(int nDelayMs = kWaitWindowDelayMs, bool bCancellable = true)
    {
        WaitOptions o;
        o.nShowDelayMs = nDelayMs;
        o.bCancellable = bCancellable;
        o.fnMakeWindow = [this](QWidget* owner) -> std::unique_ptr<CWaitWindow> {
            ++nMade;
            auto w = std::make_unique<CNotingWindow>(owner, shown, cancellable);
            made = w.get();
            return w;
        };
        return o;
    }
};

// Work that waits, off the user-interface thread, until the test lets it go.
struct Gate {
    std::shared_ptr<std::promise<void>> open = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = open->get_future().share();
    void Open() { open->set_value(); }
    // Bounded, so that a helper that never lets the caller go fails the
    // test instead of hanging it.
    static void Await(const std::shared_future<void>& opened)
    {
        opened.wait_for(std::chrono::seconds(30));
    }
};

// Calls f from the event loop once pred holds, for as long as the
// returned timer lives.
[[nodiscard]] std::unique_ptr<QTimer> When(std::function<bool()> pred, std::function<void()> f)
{
    auto poll = std::make_unique<QTimer>();
    QTimer* p = poll.get();
    QObject::connect(p, &QTimer::timeout, [p, pred, f] {
        if (!pred())
            return;
        p->stop();
        f();
    });
    p->start(5);
    return poll;
}

// A click as the window system delivers it: to the native window first.
void SystemClick(QWidget* w)
{
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      w->mapTo(top, w->rect().center()));
}

QPushButton* CancelOf(QWidget* w)
{
    return w->findChild<QPushButton*>(QStringLiteral("cancel"));
}

// A top-level window with a button that counts its clicks.
struct Other {
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Other"), &window);
    int nClicks = 0;
    Other()
    {
        window.setGeometry(100, 100, 200, 120);
        button->setGeometry(20, 20, 120, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++nClicks; });
        window.show();
    }
};

class WaitedWork : public ::testing::Test
{
protected:
    void SetUp() override { App(); }
    void TearDown() override
    {
        JoinWaitedWork();
        EXPECT_EQ(WaitedWorkPending(), 0u);
    }
};

} // namespace

TEST_F(WaitedWork, WorkThatEndsWithinTheDelayMeetsNoWindowAndNoEventLoop)
{
    Watch watch;
    bool bPosted = false;
    QTimer::singleShot(0, qApp, [&] { bPosted = true; });
    auto value = std::make_shared<int>(0);
    // A delay far beyond the work: it ends inside it on any machine.
    EXPECT_EQ(RunWaited([value] { *value = 42; }, watch.Options(600000)), WaitOutcome::Finished);
    EXPECT_EQ(*value, 42);
    EXPECT_EQ(watch.nMade, 0) << "no wait window";
    EXPECT_FALSE(bPosted) << "no event loop ran";
    QCoreApplication::processEvents();
    EXPECT_TRUE(bPosted);
}

TEST_F(WaitedWork, WorkThatOutlastsTheDelayShowsTheWindowWhileWindowsGoOnPainting)
{
    Watch watch;
    Other other;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other.window));
    // Set from the event loop while the window shows; the work ends only
    // then, so with the delay of every run the window must come.
    auto looped = std::make_shared<std::atomic<bool>>(false);
    bool bModal = false;
    const auto when = When([&] { return watch.made && watch.made->isVisible(); },
                           [&] {
                               bModal = watch.made->isModal();
                               SystemClick(other.button);
                               *looped = true;
                           });
    auto sawLoop = std::make_shared<bool>(false);
    EXPECT_EQ(
        RunWaited([looped, sawLoop] { *sawLoop = Eventually([&] { return looped->load(); }); },
                  watch.Options()),
        WaitOutcome::Finished);
    EXPECT_TRUE(*sawLoop) << "the event loop ran while the window showed";
    EXPECT_EQ(watch.nMade, 1);
    EXPECT_TRUE(bModal);
    EXPECT_TRUE(*watch.cancellable) << "Cancel is offered";
    EXPECT_EQ(other.nClicks, 0) << "input to other windows is held back";
    EXPECT_TRUE(watch.made.isNull()) << "the window ends with the wait";
    SystemClick(other.button);
    EXPECT_EQ(other.nClicks, 1) << "and reaches them again after";
}

TEST_F(WaitedWork, AQuestionTheWorkAsksMeanwhileTakesItsInput)
{
    // As a password is asked for: the worker has this thread show a modal
    // question and waits for the answer.
    Other other;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other.window));
    auto ask = [&other]() -> int {
        QDialog question;
        auto* ok = new QPushButton(QStringLiteral("OK"), &question);
        ok->setGeometry(10, 10, 80, 30);
        QObject::connect(ok, &QPushButton::clicked, &question, &QDialog::accept);
        question.resize(200, 60);
        const auto when = When([&] { return question.isVisible(); },
                               [&] {
                                   SystemClick(other.button);
                                   SystemClick(ok);
                               });
        // Bounded, so that a held click fails the test instead of hanging
        // it (hiding ends the dialog's loop without a request to close,
        // which the hold would keep back too).
        QTimer::singleShot(30000, &question, &QWidget::hide);
        return question.exec();
    };
    Watch watch;
    auto answer = std::make_shared<std::atomic<int>>(-1);
    EXPECT_EQ(RunWaited(
                  [answer, ask] {
                      int a = -1;
                      QMetaObject::invokeMethod(
                          qApp, [&] { a = ask(); }, Qt::BlockingQueuedConnection);
                      *answer = a;
                  },
                  watch.Options(0)),
              WaitOutcome::Finished);
    EXPECT_EQ(answer->load(), int(QDialog::Accepted)) << "the question took its click";
    EXPECT_EQ(other.nClicks, 0) << "the window that was there did not";
}

TEST_F(WaitedWork, CancelEndsTheWaitAndTheWorkerRunsOnAlone)
{
    struct Way {
        const char* name;
        std::function<void(CWaitWindow*)> cancel;
    } ways[] = {
        {"the Cancel button", [](CWaitWindow* w) { SystemClick(CancelOf(w)); }},
        {"Escape", [](CWaitWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"closing the window", [](CWaitWindow* w) { w->close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Watch watch;
        Gate gate;
        const auto when = When([&] { return watch.made && watch.made->isVisible(); },
                               [&] { way.cancel(watch.made); });
        auto result = std::make_shared<std::atomic<int>>(0);
        auto ended = std::make_shared<std::atomic<bool>>(false);
        EXPECT_EQ(RunWaited(
                      [opened = gate.opened, result, ended] {
                          Gate::Await(opened);
                          *result = 7;
                          *ended = true;
                      },
                      watch.Options(0)),
                  WaitOutcome::Cancelled);
        EXPECT_FALSE(*ended) << "the wait ended before the work";
        EXPECT_EQ(WaitedWorkPending(), 1u);
        EXPECT_TRUE(watch.made.isNull());
        // The worker is joined once it ends, and only then.
        std::thread opener([&gate] { gate.Open(); });
        JoinWaitedWork();
        EXPECT_TRUE(*ended) << "joined after it ended";
        EXPECT_EQ(*result, 7);
        EXPECT_EQ(WaitedWorkPending(), 0u);
        opener.join();
    }
}

TEST_F(WaitedWork, WorkThatMayNotBeAbandonedOffersNoCancel)
{
    Watch watch;
    Gate gate;
    std::thread opener;
    bool bCancelShown = true;
    const auto when = When([&] { return watch.made && watch.made->isVisible(); },
                           [&] {
                               bCancelShown = CancelOf(watch.made)->isVisible();
                               QTest::keyClick(watch.made, Qt::Key_Escape);
                               watch.made->close();
                               opener = std::thread([&gate] { gate.Open(); });
                           });
    auto ended = std::make_shared<std::atomic<bool>>(false);
    EXPECT_EQ(RunWaited(
                  [opened = gate.opened, ended] {
                      Gate::Await(opened);
                      *ended = true;
                  },
                  watch.Options(0, false)),
              WaitOutcome::Finished);
    opener.join();
    EXPECT_TRUE(*ended);
    EXPECT_FALSE(bCancelShown);
}

TEST_F(WaitedWork, AWindowTheCallerShowsServesTheWaitAndOnlyItTakesInput)
{
    // Not modal: holding other windows' input is the helper's own doing.
    CBusyWindow shown(nullptr, QStringLiteral("Test"), QStringLiteral("Searching..."));
    shown.ShowNow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    Other other;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other.window));
    Watch watch;
    Gate gate;
    const auto when = When([&] { return true; },
                           [&] {
                               SystemClick(other.button);
                               SystemClick(CancelOf(&shown));
                           });
    WaitOptions options = watch.Options(0);
    options.pShown = &shown;
    EXPECT_EQ(RunWaited([opened = gate.opened] { Gate::Await(opened); }, options),
              WaitOutcome::Cancelled);
    EXPECT_EQ(watch.nMade, 0) << "no window of its own";
    EXPECT_EQ(other.nClicks, 0);
    EXPECT_TRUE(shown.IsCancelled());
    EXPECT_TRUE(shown.isVisible()) << "the caller hides it";
    // A later run of the same task ends at once.
    EXPECT_EQ(RunWaited([opened = gate.opened] { Gate::Await(opened); }, options),
              WaitOutcome::Cancelled);
    gate.Open();
}

TEST_F(WaitedWork, InsideAViewsDrainNoEventLoopRuns)
{
    struct CDrainingView : CView {
        Watch watch;
        WaitOutcome outcome = WaitOutcome::Cancelled;
        bool bPostedDuring = true;
        const bool* pPosted = nullptr;
        void OnUpdate(CView*, LPARAM lHint, void*) override
        {
            if (lHint != 1)
                return;
            std::shared_ptr<std::atomic<bool>> shown = watch.shown;
            outcome =
                RunWaited([shown] { Eventually([&] { return bool(*shown); }); }, watch.Options());
            bPostedDuring = *pPosted;
        }
    };
    CDocument doc;
    CDrainingView view;
    bool bPosted = false;
    view.pPosted = &bPosted;
    doc.AddView(&view);
    QTimer::singleShot(0, qApp, [&] { bPosted = true; });
    doc.UpdateAllViews(nullptr, 1);
    EXPECT_EQ(view.outcome, WaitOutcome::Finished);
    EXPECT_TRUE(*view.watch.shown) << "the window shows, painted once";
    EXPECT_FALSE(*view.watch.cancellable) << "nothing could press Cancel";
    EXPECT_FALSE(view.bPostedDuring) << "no event loop ran inside the drain";
    QCoreApplication::processEvents();
    EXPECT_TRUE(bPosted);
    doc.RemoveView(&view);
}

TEST_F(WaitedWork, WhatTheWorkHoldsGoesOnItsOwnThreadBeforeTheRunEnds)
{
    // The work's code may be unloaded once the run has ended, so what it
    // captured must not be destroyed later on another thread.
    struct Tracker {
        std::shared_ptr<std::atomic<std::thread::id>> where;
        ~Tracker() { *where = std::this_thread::get_id(); }
    };
    auto where = std::make_shared<std::atomic<std::thread::id>>();
    auto tracker = std::make_shared<Tracker>();
    tracker->where = where;
    Watch watch;
    EXPECT_EQ(RunWaited([t = std::move(tracker)] {}, watch.Options(600000)), WaitOutcome::Finished);
    EXPECT_NE(where->load(), std::thread::id()) << "destroyed before the run ended";
    EXPECT_NE(where->load(), std::this_thread::get_id()) << "on the worker";
}

namespace {

std::atomic<bool> g_bExiting{false};

void NoteExit()
{
    g_bExiting = true;
}

} // namespace

TEST(WaitedWorkExit, AWorkerStillRunningAtExitIsJoined)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            App();
            CBusyWindow shown(nullptr, QStringLiteral("Test"), QStringLiteral("Searching..."));
            CancelOf(&shown)->click();
            WaitOptions options;
            options.pShown = &shown;
            // Runs until the process has begun to end, then says so.
            const WaitOutcome outcome = RunWaited(
                [] {
                    while (!g_bExiting)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    std::fprintf(stderr, "worker ended\n");
                },
                options);
            if (outcome != WaitOutcome::Cancelled)
                std::exit(3);
            // Runs before the helper's own end-of-process step, which was
            // set up by the first run.
            std::atexit(NoteExit);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "worker ended");
}
