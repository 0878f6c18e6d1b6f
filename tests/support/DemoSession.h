// SPDX-License-Identifier: Apache-2.0
// A test's own spooler: a fresh registry folder and a demo network loaded
// with the test's scenario as the active backend. Needs the platform layer
// and the demo backend only, so the printer user-interface library's tests
// can use it without the application.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/spooler/demo/DemoBackend.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SpoolerBackend.h"

namespace viewtest {

// A fixture inherits this beside ::testing::Test; its members keep the
// names the tests use.
struct CDemoSession {
    // Call under ASSERT_NO_FATAL_FAILURE: a scenario that does not load
    // stops the test.
    void StartDemo(const presslet::spooler::demo::CScenario& scenario,
                   const char* dirPrefix = "presslet-test")
    {
        std::string tmpl = std::string("/tmp/") + dirPrefix + "-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << tmpl;
        dir = tmpl;
        setenv("PRESSLET_CONFIG_DIR", dir.c_str(), 1);
        presslet::win32::ResetRegistry();
        net = std::make_shared<presslet::spooler::demo::CDemoNetwork>();
        ASSERT_EQ(net->Load(scenario), "");
        presslet::spooler::ResetActiveBackend();
        ASSERT_TRUE(presslet::spooler::SetActiveBackend(
            std::make_unique<presslet::spooler::demo::CDemoBackend>(net)));
    }

    void StopDemo()
    {
        presslet::spooler::ResetActiveBackend();
        net.reset();
    }

    std::string dir;
    std::shared_ptr<presslet::spooler::demo::CDemoNetwork> net;
};

} // namespace viewtest
