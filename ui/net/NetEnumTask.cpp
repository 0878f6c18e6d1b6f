/*
 * Runs an enumeration on a worker thread while the caller waits in a nested event loop. The two
 * share one TaskState, held by shared_ptr, so a worker whose caller has stopped waiting can still
 * store its answer. Run starts the worker, holds back input, waits for completion or a cancel,
 * then reads the state under its lock. The thread then goes to CWorkers, which joins finished ones
 * on later calls and the rest at exit.
 */
#include "ui/net/NetEnumTask.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "ui/net/WaitDialog.h"

namespace {

struct TaskState {
    std::mutex m;
    bool bDone = false;
    QEventLoop* pLoop = nullptr; // cleared by the waiter before its loop goes
    DWORD dwError = 0;
    CNetResource::Children children;
};

// The workers not yet joined. Joined at the latest when the process ends,
// before the backend they call goes.
class CWorkers
{
public:
    ~CWorkers() { JoinAll(); }

    void Add(std::shared_ptr<TaskState> state, std::thread thread)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Reap();
        m_workers.push_back({std::move(state), std::move(thread)});
    }
    void JoinAll()
    {
        // The list is taken out under the lock and joined outside it, so Add and Pending do not
        // wait for slow workers.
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
        std::shared_ptr<TaskState> state;
        std::thread thread;
    };
    // Joins the workers that have finished; under m_mutex.
    void Reap()
    {
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            bool done = false;
            {
                // This lock must end before the erase below, which may free the state and its
                // mutex. Once bDone is seen the worker has only to return, so the join is short.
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

// Swallows mouse and key input meant for any window but the wait window.
class CInputHold : public QObject
{
public:
    // Keeps a reference to the caller's pointer, so a wait window that shows later is recognised;
    // until then the pointer is null.
    explicit CInputHold(QPointer<CWaitDialog>& wait) : m_wait(wait)
    {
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
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w)
            return event->type() != QEvent::Close;
        if (m_wait && (w == m_wait || m_wait->isAncestorOf(w)))
            return false;
        return true;
    }

private:
    QPointer<CWaitDialog>& m_wait;
};

} // namespace

CNetEnumTask::Result CNetEnumTask::Run(const CNetResource* parent, DWORD flags, CWaitDialog* wait,
                                       QWidget* owner, int showDelayMs)
{
    Result result;
    auto state = std::make_shared<TaskState>();
    QEventLoop loop;
    state->pLoop = &loop;

    // The worker gets a copy of its own, made on the calling thread, so it never reads the
    // caller's node.
    std::shared_ptr<CNetResource> description(parent ? parent->CloneDescription().release()
                                                     : nullptr);
    std::thread worker([state, description, flags] {
        CNetResource::Children found;
        const DWORD e = CNetResource::Enumerate(description.get(), flags, found);
        // Taken only after the slow call. The quit is posted while it is held, so the loop cannot
        // be destroyed between the test and the post.
        std::lock_guard<std::mutex> lock(state->m);
        state->dwError = e;
        state->children = std::move(found);
        state->bDone = true;
        if (state->pLoop)
            QMetaObject::invokeMethod(state->pLoop, "quit", Qt::QueuedConnection);
    });

    QPointer<CWaitDialog> shown = wait;
    std::unique_ptr<CWaitDialog> own;
    {
        CInputHold hold(shown);
        QTimer delay;
        if (!wait) {
            own = std::make_unique<CWaitDialog>(owner);
            own->setWindowModality(Qt::ApplicationModal);
            delay.setSingleShot(true);
            QObject::connect(&delay, &QTimer::timeout, own.get(), [&] {
                shown = own.get();
                own->ShowNow();
            });
            delay.start(showDelayMs);
        }
        CWaitDialog* canceller = wait ? wait : own.get();
        QObject::connect(canceller, &CWaitDialog::cancelled, &loop, &QEventLoop::quit);
        bool done = false;
        {
            // The worker may be done already. If it finishes after this check, its queued quit is
            // still delivered once exec runs, where a direct quit before exec would be lost.
            std::lock_guard<std::mutex> lock(state->m);
            done = state->bDone;
        }
        if (!done && !canceller->IsCancelled())
            loop.exec();
        delay.stop();
    }

    {
        // From here on the worker leaves the loop alone. bDone decides, not what ended the loop,
        // so an answer that arrived together with a cancel is kept.
        std::lock_guard<std::mutex> lock(state->m);
        state->pLoop = nullptr;
        if (state->bDone) {
            result.dwError = state->dwError;
            result.children = std::move(state->children);
        } else {
            result.bCancelled = true;
            result.dwError = ERROR_CANCELLED;
        }
    }
    // Handed over in both cases, since destroying a std::thread that is still joinable ends the
    // process.
    Workers().Add(state, std::move(worker));
    return result;
}

void CNetEnumTask::JoinAll()
{
    Workers().JoinAll();
}

std::size_t CNetEnumTask::Pending()
{
    return Workers().Pending();
}
