#include "platform/framework/View.h"

#include "platform/framework/Document.h"

CView::~CView()
{
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
}

void CView::OnUpdate(CView* /*pSender*/, LPARAM /*lHint*/, void* /*pHint*/) {}
