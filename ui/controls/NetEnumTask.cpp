// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/NetEnumTask.h"

#include <memory>

#include "platform/framework/WaitedWork.h"
#include "ui/controls/WaitDialog.h"

namespace fw = presslet::framework;

// Runs one enumeration on a worker while the caller waits in RunWaited, then turns the outcome
// into a Result. The worker is given a copy of parent's description, so the caller's node may
// change or go away meanwhile; a null description asks for the top level.
CNetEnumTask::Result CNetEnumTask::Run(const CNetResource* parent, DWORD flags, CWaitDialog* wait,
                                       QWidget* owner, int showDelayMs)
{
    // The worker owns its copy of the description and its answer: after a
    // Cancel it runs on alone.
    struct Answer {
        DWORD dwError = 0;
        CNetResource::Children children;
    };
    auto answer = std::make_shared<Answer>();
    std::shared_ptr<CNetResource> description(parent ? parent->CloneDescription().release()
                                                     : nullptr);
    fw::WaitOptions options;
    options.pOwner = owner;
    options.pShown = wait;
    options.nShowDelayMs = showDelayMs;
    options.fnMakeWindow = [](QWidget* pOwner) -> std::unique_ptr<fw::CWaitWindow> {
        return std::make_unique<CWaitDialog>(pOwner);
    };
    const fw::WaitOutcome outcome = fw::RunWaited(
        [answer, description, flags] {
            answer->dwError = CNetResource::Enumerate(description.get(), flags, answer->children);
        },
        options);

    Result result;
    // After a cancel the worker may still be writing to the answer, so it is not read here; the
    // shared pointer in the lambda keeps it alive until the worker ends. Otherwise the work is
    // over and the children can be moved out.
    if (outcome == fw::WaitOutcome::Cancelled) {
        result.bCancelled = true;
        result.dwError = ERROR_CANCELLED;
    } else {
        result.dwError = answer->dwError;
        result.children = std::move(answer->children);
    }
    return result;
}

void CNetEnumTask::JoinAll()
{
    fw::JoinWaitedWork();
}

std::size_t CNetEnumTask::Pending()
{
    return fw::WaitedWorkPending();
}
