// SPDX-License-Identifier: Apache-2.0
// The main view: a title strip with the current filter's name and the
// program's icon above a splitter with the printer list pane on the left
// and the job list on the right. The left pane can be closed and made
// again; its width is kept in the profile.
#pragma once

#include <QWidget>

#include "platform/framework/View.h"

class CDocument;
class CPrinterListView;
class CSplitterWndEx;
class CStaticEx;

class CMainView : public QWidget, public CView
{
    Q_OBJECT
public:
    static constexpr int kDefaultPaneWidth = 200;
    // The splitter bar never goes further left.
    static constexpr int kMinPaneWidth = 40;
    static constexpr UINT kTitleId = 1001;

    CMainView(CDocument* pDoc, QWidget* parent = nullptr);
    // Keeps the pane's width in the profile.
    ~CMainView() override;

    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;

    // 32801: hides the printer list pane, or makes it again.
    void OnViewPrinterList();
    void OnUpdateViewPrinterList(CCmdUI* pCmdUI);
    bool IsPrinterListShown() const;

    CPrinterListView* PrinterList() const { return m_pPrinterList; }
    QWidget* JobList() const { return m_pJobList; }
    CSplitterWndEx* Splitter() const { return m_pSplitter; }
    CStaticEx* TitleLabel() const { return m_pTitle; }
    int PaneWidth() const { return m_cxPrinterListPane; }
    // The panes F6 moves between, in order.
    std::vector<QWidget*> Panes() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void Layout();
    QRect IconRect() const;

    CDocument* m_pDoc;
    CStaticEx* m_pTitle;
    CSplitterWndEx* m_pSplitter;
    CPrinterListView* m_pPrinterList = nullptr;
    QWidget* m_pJobList = nullptr;
    int m_cxPrinterListPane = kDefaultPaneWidth;
    bool m_bSized = false;
};
