// SPDX-License-Identifier: Apache-2.0
#include "ui/PrinterListView.h"

#include <QApplication>
#include <QProxyStyle>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "platform/framework/Document.h"
#include "resources/Images.h"
#include "ui/controls/NetTreeCtrl.h"
#include "ui/net/NetworkBrowseView.h"
#include "ui/tree/WatchTreeView.h"

namespace {

// Tabs with narrower margins beside their text, so both labels fit whole in
// a pane of the default width.
class CCompactTabStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override
    {
        const int n = QProxyStyle::pixelMetric(m, opt, w);
        if (m == PM_TabBarTabHSpace)
            return std::min(n, 10);
        return n;
    }
};

} // namespace

CPrinterListView::CPrinterListView(CDocument* pDoc, QWidget* parent) : CBaseView(parent)
{
    setObjectName(QStringLiteral("PrinterListView"));
    SetTitle(tr("Printer List"));
    if (pDoc != nullptr)
        pDoc->AddView(this);
    m_pTabs = new QTabWidget(this);
    m_pTabs->setObjectName(QStringLiteral("PrinterListTabs"));
    m_pTabs->setTabPosition(QTabWidget::South);
    m_pTabs->setDocumentMode(true);
    m_pTabs->tabBar()->setFont(QApplication::font());
    m_pTabs->setIconSize(QSize(16, 16));
    auto* tree = new CWatchTreeView(m_pTabs);
    if (pDoc != nullptr)
        pDoc->AddView(tree);
    m_pTree = tree;
    m_pTree->setObjectName(QStringLiteral("WatchTreeView"));
    m_pNetwork = new NetworkBrowseView(pDoc, m_pTabs);
    m_pNetwork->setObjectName(QStringLiteral("NetworkBrowseView"));
    auto* tabStyle = new CCompactTabStyle;
    tabStyle->setParent(m_pTabs->tabBar());
    m_pTabs->tabBar()->setStyle(tabStyle);
    m_pTabs->tabBar()->setUsesScrollButtons(false);
    m_pTabs->tabBar()->setElideMode(Qt::ElideRight);
    m_pTabs->addTab(m_pTree, images::PrinterImage(images::IMG_FOLDER), tr("RavedOduvuvi"));
    m_pTabs->addTab(m_pNetwork, images::PrinterImage(images::IMG_NETWORK), tr("Network"));
    m_pTabs->setCurrentIndex(0);
    // Screen readers name each view after its tab.
    m_pTabs->setAccessibleName(tr("Printer List tabs"));
    tree->GetTreeCtrl().setAccessibleName(m_pTabs->tabText(0));
    if (auto* network = dynamic_cast<NetworkBrowseView*>(m_pNetwork))
        network->Tree()->setAccessibleName(m_pTabs->tabText(1));
    // The tab bar never keeps the keyboard: a view is active only while
    // the focus is inside it, so a focused tab bar would grey the commands
    // of both views. Choosing a tab puts the keyboard in its view instead.
    m_pTabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int) {
        if (isVisible())
            FocusCurrentView();
    });
}

void CPrinterListView::FocusCurrentView()
{
    QWidget* page = m_pTabs->currentWidget();
    if (page == nullptr)
        return;
    if (page->focusPolicy() & Qt::TabFocus) {
        page->setFocus(Qt::TabFocusReason);
        return;
    }
    for (QWidget* c : page->findChildren<QWidget*>())
        if ((c->focusPolicy() & Qt::TabFocus) && c->isVisibleTo(page)) {
            c->setFocus(Qt::TabFocusReason);
            return;
        }
    page->setFocus(Qt::TabFocusReason);
}

CView* CPrinterListView::TreeView() const
{
    return dynamic_cast<CView*>(m_pTree);
}

CView* CPrinterListView::NetworkView() const
{
    return dynamic_cast<CView*>(m_pNetwork);
}

void CPrinterListView::resizeEvent(QResizeEvent* e)
{
    CBaseView::resizeEvent(e);
    m_pTabs->setGeometry(ClientArea());
}
