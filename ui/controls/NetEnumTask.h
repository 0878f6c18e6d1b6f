// SPDX-License-Identifier: Apache-2.0
// One network enumeration on a worker thread, waited for the program's one
// way (platform/framework/WaitedWork.h): past a moment the wait window
// shows and windows go on painting; pressing its Cancel button stops the
// waiting (the worker's answer is then dropped when it comes).
#pragma once

#include "net/NetResource.h"
#include "platform/framework/WaitedWork.h"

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
                      int showDelayMs = presslet::framework::kWaitWindowDelayMs);

    // Waits for the workers still running (their answers are dropped); all
    // waited work, not only enumerations.
    static void JoinAll();
    // How many workers have not yet ended.
    static std::size_t Pending();
};
