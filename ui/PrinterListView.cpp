#include "ui/PrinterListView.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>

#include "platform/framework/Document.h"
#include "resources/Images.h"
#include "ui/net/NetworkBrowseView.h"
#include "ui/tree/WatchTreeView.h"

CPrinterListView::CPrinterListView(CDocument* pDoc, QWidget* parent) : CBaseView(parent)
{
    setObjectName(QStringLiteral("PrinterListView"));
    SetTitle(QStringLiteral("Printer List"));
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
    m_pTabs->tabBar()->setUsesScrollButtons(false);
    m_pTabs->tabBar()->setElideMode(Qt::ElideRight);
    m_pTabs->addTab(m_pTree, images::PrinterImage(images::IMG_FOLDER),
                    QStringLiteral("RavedOduvuvi"));
    m_pTabs->addTab(m_pNetwork, images::PrinterImage(images::IMG_NETWORK),
                    QStringLiteral("Network"));
    m_pTabs->setCurrentIndex(0);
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
