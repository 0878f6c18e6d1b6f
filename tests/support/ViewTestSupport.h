// SPDX-License-Identifier: Apache-2.0
// What the view and window tests share: their own demo network (see
// DemoSession.h), the scripted prompt and application services in place of
// the real ones, and a record of the update codes a view was sent.
#pragma once

#include <cstddef>
#include <vector>

#include "tests/app/DocTestSupport.h"
#include "tests/support/DemoSession.h"

namespace viewtest {

struct CViewSession : CDemoSession {
    // Call under ASSERT_NO_FATAL_FAILURE. withServices: the test's
    // application services too (a test that runs the real application
    // leaves its own in place).
    void StartView(const presslet::spooler::demo::CScenario& scenario, bool withServices = true)
    {
        StartDemo(scenario);
        if (::testing::Test::HasFatalFailure())
            return;
        oldPrompt = AfxSetUserPrompt(&prompt);
        bServices = withServices;
        if (bServices)
            oldServices = SetAppServices(&services);
    }

    // Puts back what StartView replaced; the document and frame go first.
    void StopView()
    {
        if (bServices)
            SetAppServices(oldServices);
        AfxSetUserPrompt(oldPrompt);
        StopDemo();
    }

    doctest::CScriptedPrompt prompt;
    IUserPrompt* oldPrompt = nullptr;
    doctest::CTestServices services;
    IAppServices* oldServices = nullptr;
    bool bServices = false;
};

// The update codes a view was given, in order.
struct CHintLog {
    size_t Count(LPARAM lHint) const
    {
        size_t n = 0;
        for (LPARAM h : hints)
            n += h == lHint;
        return n;
    }
    std::vector<LPARAM> hints;
};

} // namespace viewtest
