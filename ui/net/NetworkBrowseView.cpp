// SPDX-License-Identifier: Apache-2.0
#include "ui/net/NetworkBrowseView.h"

#include <QTimer>
#include <QVBoxLayout>

#include "app/TolvDoc.h"
#include "ui/controls/NetTreeCtrl.h"

NetworkBrowseView::NetworkBrowseView(CDocument* pDoc, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NetworkBrowseView"));
    m_pTree = new CNetTreeCtrl(this);
    m_pTree->setObjectName(QString::number(IDC_TREE));
    m_pTree->setFrameShape(QFrame::NoFrame);
    m_pTree->EnableServerMenu();
    // A server of the tab is administered from here as this computer's is
    // from the File menu.
    auto* doc = dynamic_cast<CTolvDoc*>(pDoc);
    if (doc != nullptr)
        m_pTree->SetServerActions({
            {tr("&Server Properties..."),
             [doc](const std::string& server) { doc->ShowServerProperties(server); }},
            {tr("&Add Printer..."),
             [doc](const std::string& server) { doc->AddPrinterOn(server); }},
            {tr("New &Class..."), [doc](const std::string& server) { doc->NewClassOn(server); }},
            {tr("&Export Printers..."),
             [doc](const std::string& server) { doc->ExportPrintersFrom(server); }},
            {tr("&Import Printers..."),
             [doc](const std::string& server) { doc->ImportPrintersTo(server); }},
        });
    m_pTree->SetEmptyHint(tr("No print server is listed here. To name one, choose "
                             "Add Server... in the File menu, or right-click here."));
    // The selection stays visible when the tree loses the focus.
    QPalette pal = m_pTree->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    m_pTree->setPalette(pal);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_pTree);
    connect(m_pTree, &CNetTreeCtrl::selectedNodeChanged, this, &NetworkBrowseView::OnSelected);
    if (pDoc)
        pDoc->AddView(this);
}

NetworkBrowseView::~NetworkBrowseView()
{
    if (CDocument* doc = GetDocument())
        doc->RemoveView(this);
}

void NetworkBrowseView::OnUpdate(CView*, LPARAM, void*) {}

void NetworkBrowseView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Filled the first time the tab shows, once the window has painted.
    if (!m_pTree->Root()->IsEnumerated())
        QTimer::singleShot(0, this, [this] { m_pTree->FillTopLevel(); });
}

void NetworkBrowseView::OnSelected(CNetResource* node)
{
    if (!node || !node->IsSharedPrinter())
        return;
    m_pTree->Model()->SetBold(node);
    // The printer's full name, so that the filter finds the printer the
    // folders hold under that name.
    if (auto* doc = dynamic_cast<CTolvDoc*>(GetDocument()))
        doc->SetCurrentPrinterFilter(node->PrinterName(), FALSE, FALSE);
}
