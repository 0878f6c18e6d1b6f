// SPDX-License-Identifier: Apache-2.0
#include "platform/framework/View.h"

#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"

// A dying view has the main frame forget it, then leaves its document; either may be absent.
CView::~CView()
{
    if (CFrameWnd* pFrame = AfxGetMainWnd())
        pFrame->Forget(this);
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
}

void CView::OnUpdate(CView* /*pSender*/, LPARAM /*lHint*/, void* /*pHint*/) {}
