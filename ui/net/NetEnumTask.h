// One network enumeration on a worker thread. The caller waits for it in an
// event loop of its own, so windows go on painting, while the wait window
// shows; pressing its Cancel button stops the waiting (the worker's answer
// is then dropped when it comes).
#pragma once

#include "net/NetResource.h"

class CWaitDialog;
class QWidget;

class CNetEnumTask
{
public:
    struct Result {
        DWORD dwError = 0;
        CNetResource::Children children;
        bool bCancelled = false;
    };

    // Enumerates the children of parent's description (the top level when
    // null). With a wait window given, its Cancel ends the wait; without
    // one, a window of its own over owner shows once the work has taken
    // longer than showDelayMs. Input to other windows is held back while
    // waiting.
    static Result Run(const CNetResource* parent, DWORD flags, CWaitDialog* wait, QWidget* owner,
                      int showDelayMs = 250);

    // Waits for the workers still running (their answers are dropped).
    static void JoinAll();
    // How many workers have not yet been joined.
    static std::size_t Pending();
};
