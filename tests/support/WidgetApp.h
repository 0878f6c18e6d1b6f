// SPDX-License-Identifier: Apache-2.0
// The one widget application of a test program, made on first use (tests
// whose main comes from GoogleTest have nowhere else to make it).
#pragma once

#include <QApplication>
#include <string>

namespace viewtest {

inline QApplication& WidgetApp(const char* programName)
{
    // QApplication keeps argc and argv for its lifetime.
    static std::string name = programName;
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace viewtest
