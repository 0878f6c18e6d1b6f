// SPDX-License-Identifier: Apache-2.0
// Waits for a condition that another thread makes true, with a generous
// bound so that a loaded machine never fails a test that would pass.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace presslet::test {

inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds bound = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace presslet::test
