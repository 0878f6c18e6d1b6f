// SPDX-License-Identifier: Apache-2.0
// Catches the debug-log lines of the process, so that tests can look for
// the engine's own lines. Installed before any wait thread starts.
#pragma once

#include <string>
#include <vector>

namespace presslet::test {

// Starts capturing (idempotent).
void InstallLogCapture();
// Every line formatted since the last Clear.
std::vector<std::string> CapturedLines();
void ClearCapturedLines();
// How many captured lines contain text.
int CountLinesContaining(const std::string& text);
// How many captured lines equal text exactly.
int CountLinesEqual(const std::string& text);

} // namespace presslet::test
