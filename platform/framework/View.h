// SPDX-License-Identifier: Apache-2.0
// A view of a document: told of every change through OnUpdate.
#pragma once

#include "platform/framework/CmdTarget.h"

class CDocument;

class CView : public CCmdTarget
{
public:
    CView() = default;
    // Leaves its document.
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    // Called by the document's update-all-views with the code and its object
    // (what the object is depends on the code). The base does nothing.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, void* pHint);
    // Once, after the view joined its document: an update with no code.
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
