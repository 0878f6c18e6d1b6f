// SPDX-License-Identifier: Apache-2.0
#include "platform/framework/WaitedWork.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWindow>

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/framework/Document.h"
#include "platform/framework/OwnerWindow.h"
#include "platform/framework/WaitWindow.h"

namespace presslet::framework {

namespace {

// What the waiter and its worker share.
struct RunState {
    std::mutex m;
    std::condition_variable ended;
    bool bDone = false;
    QEventLoop* pLoop = nullptr; // set and cleared by the waiter under m
};

// The workers not yet joined. Joined at the latest when the process ends,
// before the backend they call goes.
class CWorkers
{
public:
    ~CWorkers() { JoinAll(); }

    void Add(std::shared_ptr<RunState> state, std::thread thread)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Reap();
        m_workers.push_back({std::move(state), std::move(thread)});
    }
    void JoinAll()
    {
        std::list<Worker> all;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            all.swap(m_workers);
        }
        for (Worker& w : all)
            if (w.thread.joinable())
                w.thread.join();
    }
    std::size_t Pending()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Reap();
        return m_workers.size();
    }

private:
    struct Worker {
        std::shared_ptr<RunState> state;
        std::thread thread;
    };
    // Joins the workers that have finished; under m_mutex.
    void Reap()
    {
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            bool done = false;
            {
                std::lock_guard<std::mutex> lock(it->state->m);
                done = it->state->bDone;
            }
            if (done) {
                it->thread.join();
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex m_mutex;
    std::list<Worker> m_workers;
};

CWorkers& Workers()
{
    static CWorkers workers;
    return workers;
}

// Swallows mouse and key input, and requests to close, meant for the
// windows that were there when the wait began, except the wait window. A
// window opened during the wait (a question the work asks on this thread,
// such as a password) takes its input.
class CInputHold : public QObject
{
public:
    explicit CInputHold(const CWaitWindow* wait)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != wait)
                m_before.emplace_back(w);
        qApp->installEventFilter(this);
    }
    ~CInputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        // Input from the window system meets the native window first and
        // reaches the widget after; both are judged by the widget's window.
        QWidget* top = nullptr;
        if (auto* w = qobject_cast<QWidget*>(watched))
            top = w->window();
        else if (auto* window = qobject_cast<QWindow*>(watched))
            top = WidgetOf(window);
        if (top == nullptr)
            return event->type() != QEvent::Close;
        return WasThere(top);
    }

private:
    static QWidget* WidgetOf(QWindow* window)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window)
                return w;
        return nullptr;
    }
    bool WasThere(QWidget* top) const
    {
        for (const QPointer<QWidget>& w : m_before)
            if (w == top)
                return true;
        return false;
    }

    std::vector<QPointer<QWidget>> m_before;
};

std::unique_ptr<CWaitWindow> MakeWindow(const WaitOptions& options)
{
    std::unique_ptr<CWaitWindow> window;
    if (options.fnMakeWindow) {
        window = options.fnMakeWindow(options.pOwner);
    } else {
        QWidget* shown = VisibleOwnerWindow(options.pOwner);
        window = std::make_unique<CBusyWindow>(shown != nullptr ? shown : options.pOwner,
                                               options.sTitle, options.sText);
    }
    window->setWindowModality(Qt::ApplicationModal);
    return window;
}

} // namespace

WaitOutcome RunWaited(std::function<void()> work, const WaitOptions& options)
{
    auto state = std::make_shared<RunState>();
    std::thread worker([state, work = std::move(work)]() mutable {
        work();
        // What the work holds goes here, on its own thread, before anyone
        // may learn that it ended (its code may be unloaded after that).
        work = nullptr;
        std::lock_guard<std::mutex> lock(state->m);
        state->bDone = true;
        state->ended.notify_all();
        if (state->pLoop)
            QMetaObject::invokeMethod(state->pLoop, "quit", Qt::QueuedConnection);
    });
    auto done = [&] {
        std::lock_guard<std::mutex> lock(state->m);
        return state->bDone;
    };
    auto waitToEnd = [&] {
        std::unique_lock<std::mutex> lock(state->m);
        state->ended.wait(lock, [&] { return state->bDone; });
    };

    const bool bInDrain = CDocument::IsUpdatingViews();
    CWaitWindow* window = options.pShown;
    // Quick work never meets an event loop: the caller just waits.
    if (window == nullptr || bInDrain) {
        std::unique_lock<std::mutex> lock(state->m);
        state->ended.wait_for(lock, std::chrono::milliseconds(options.nShowDelayMs),
                              [&] { return state->bDone; });
    }
    bool bCancelled = false;
    if (!done()) {
        std::unique_ptr<CWaitWindow> own;
        if (window == nullptr) {
            own = MakeWindow(options);
            own->SetCancellable(options.bCancellable && !bInDrain);
            own->ShowNow();
            window = own.get();
        }
        if (bInDrain) {
            waitToEnd();
        } else {
            QEventLoop loop;
            CInputHold hold(window);
            QObject::connect(window, &CWaitWindow::cancelled, &loop, [&] {
                if (options.bCancellable)
                    loop.quit();
            });
            {
                std::lock_guard<std::mutex> lock(state->m);
                if (!state->bDone)
                    state->pLoop = &loop;
            }
            const bool bAlreadyCancelled = options.bCancellable && window->IsCancelled();
            if (!done() && !bAlreadyCancelled)
                loop.exec();
            {
                std::lock_guard<std::mutex> lock(state->m);
                state->pLoop = nullptr;
            }
            // The loop also ends when the application quits: work that
            // may not be abandoned is still waited for.
            if (!done()) {
                if (options.bCancellable)
                    bCancelled = true;
                else
                    waitToEnd();
            }
        }
        if (own)
            own->hide();
    }
    if (bCancelled) {
        Workers().Add(state, std::move(worker));
        return WaitOutcome::Cancelled;
    }
    worker.join();
    return WaitOutcome::Finished;
}

void StartWaitedWork(std::function<void()> work)
{
    auto state = std::make_shared<RunState>();
    std::thread worker([state, work = std::move(work)]() mutable {
        work();
        // As in RunWaited: what the work holds goes before it is marked done.
        work = nullptr;
        std::lock_guard<std::mutex> lock(state->m);
        state->bDone = true;
        state->ended.notify_all();
    });
    Workers().Add(std::move(state), std::move(worker));
}

void JoinWaitedWork()
{
    Workers().JoinAll();
}

std::size_t WaitedWorkPending()
{
    return Workers().Pending();
}

} // namespace presslet::framework
