// SPDX-License-Identifier: Apache-2.0
// The Network tab of the printer list pane: the network tree alone. A
// shared printer chosen in it becomes bold and the document's filter.
#pragma once

#include <QWidget>

#include "platform/framework/View.h"

class CDocument;
class CNetResource;
class CNetTreeCtrl;
class CTolvDoc;

class NetworkBrowseView : public QWidget, public CView
{
    Q_OBJECT
public:
    static constexpr int IDC_TREE = 101;

    // Joins pDoc (which may be null in tests) as one of its views.
    explicit NetworkBrowseView(CDocument* pDoc, QWidget* parent = nullptr);
    ~NetworkBrowseView() override;

    CNetTreeCtrl* Tree() const { return m_pTree; }

    // Hints change nothing here.
    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnSelected(CNetResource* node);

    CNetTreeCtrl* m_pTree = nullptr;
};
