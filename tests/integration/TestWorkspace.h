// SPDX-License-Identifier: Apache-2.0
// A workspace file opened in a document with a frame and a view, as the
// window has them, for tests that act through the document.
#pragma once

#include <QCoreApplication>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/app/DocTestSupport.h"

namespace presslet::test {

struct CTestWorkspace {
    CHeadlessFrame frame;
    doctest::CTreeView view;
    std::unique_ptr<CTolvDoc> doc;
};

// Opens the workspace file at path and waits until its printers are read.
inline std::unique_ptr<CTestWorkspace> OpenWorkspace(const std::string& path)
{
    auto w = std::make_unique<CTestWorkspace>();
    w->doc = std::make_unique<CTolvDoc>();
    w->doc->AddView(&w->view);
    w->frame.SetActiveView(&w->view);
    w->frame.SetActiveDocument(w->doc.get());
    EXPECT_TRUE(w->doc->OpenDocumentFile(path));
    EXPECT_TRUE(doctest::WaitFor([&] { return w->view.Count(HINT_INIT_FINISHED) >= 1; }));
    return w;
}

// Closes the document first, then lets what it posted run before the view
// and frame go.
inline void CloseWorkspace(std::unique_ptr<CTestWorkspace>& w)
{
    w->doc->RemoveView(&w->view);
    w->doc.reset();
    QCoreApplication::processEvents();
    w.reset();
}

} // namespace presslet::test
