// SPDX-License-Identifier: Apache-2.0
// Settings-change broadcasts: SendNotifyMessageA(HWND_BROADCAST, ...) calls
// every registered listener on the sending thread.
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/Kernel.h"

namespace {

struct Listener {
    int nCookie;
    PFN_BROADCAST_LISTENER pfn;
    void* ctx;
    // Guarded by the registry's lock.
    bool bRemoved = false;
    int nCalls = 0; // calls in progress, on any thread
};

struct Registry {
    std::mutex lock;
    std::condition_variable idle;
    std::vector<std::shared_ptr<Listener>> listeners;
    int nNextCookie = 1;
};

Registry& Listeners()
{
    // Never destroyed: broadcasts may still come from threads ending at exit.
    static Registry* r = new Registry;
    return *r;
}

// Listeners this thread is calling just now, so that one removing itself
// from inside its call does not wait for that call.
thread_local std::vector<const Listener*> t_calling;

} // namespace

int AddBroadcastListener(PFN_BROADCAST_LISTENER pfn, void* ctx)
{
    if (!pfn) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Registry& r = Listeners();
    std::lock_guard<std::mutex> guard(r.lock);
    auto l = std::make_shared<Listener>(Listener{r.nNextCookie++, pfn, ctx});
    r.listeners.push_back(l);
    return l->nCookie;
}

// Returns once no other thread is inside a call to the listener, so the
// caller may free its context right after.
void RemoveBroadcastListener(int cookie)
{
    Registry& r = Listeners();
    std::unique_lock<std::mutex> guard(r.lock);
    auto it =
        std::find_if(r.listeners.begin(), r.listeners.end(),
                     [cookie](const std::shared_ptr<Listener>& l) { return l->nCookie == cookie; });
    if (it == r.listeners.end())
        return;
    std::shared_ptr<Listener> l = *it;
    r.listeners.erase(it);
    l->bRemoved = true;
    const int nOwn = static_cast<int>(std::count(t_calling.begin(), t_calling.end(), l.get()));
    r.idle.wait(guard, [&] { return l->nCalls <= nOwn; });
}

BOOL SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd != HWND_BROADCAST) {
        // There are no windows here to send to.
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Registry& r = Listeners();
    std::vector<std::shared_ptr<Listener>> snapshot;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        snapshot = r.listeners;
    }
    // Called outside the lock: a listener may add, remove or broadcast.
    for (const std::shared_ptr<Listener>& l : snapshot) {
        {
            std::lock_guard<std::mutex> guard(r.lock);
            if (l->bRemoved)
                continue;
            ++l->nCalls;
        }
        // Undone on the way out even when the listener throws.
        struct CallGuard {
            Registry& r;
            Listener& l;
            ~CallGuard()
            {
                t_calling.pop_back();
                {
                    std::lock_guard<std::mutex> guard(r.lock);
                    --l.nCalls;
                }
                r.idle.notify_all();
            }
        };
        t_calling.push_back(l.get());
        CallGuard done{r, *l};
        l->pfn(Msg, wParam, lParam, l->ctx);
    }
    return TRUE;
}
