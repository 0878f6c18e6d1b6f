// SPDX-License-Identifier: Apache-2.0
// The left pane: a title strip "Printer List" and below it two tabs, the
// printer folder tree and the network.
#pragma once

#include "ui/BaseView.h"

class CDocument;
class CView;
class QTabWidget;

class CPrinterListView : public CBaseView
{
    Q_OBJECT
public:
    // Makes the tree and the network view and adds them, and itself, to the
    // document.
    CPrinterListView(CDocument* pDoc, QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return m_pTabs; }
    // The printer folder tree (tab 0) and the network view (tab 1).
    QWidget* TreeWidget() const { return m_pTree; }
    QWidget* NetworkWidget() const { return m_pNetwork; }
    CView* TreeView() const;
    CView* NetworkView() const;
    // Gives the keyboard to the view of the current tab, which makes it
    // the active view.
    void FocusCurrentView();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QTabWidget* m_pTabs;
    QWidget* m_pTree;
    QWidget* m_pNetwork;
};
