// SPDX-License-Identifier: Apache-2.0
#include "ui/MainView.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTabWidget>

#include "app/Resource.h"
#include "app/TolvDoc.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"
#include "resources/Images.h"
#include "ui/MainMenu.h"
#include "ui/PrinterListView.h"
#include "ui/controls/SplitterWndEx.h"
#include "ui/controls/StaticEx.h"
#include "ui/jobs/JobListView.h"

namespace {
// Section and entry are shared by the constructor, which reads the pane width, and the destructor,
// which writes it. Renaming either loses the width users have stored.
constexpr const char* kSection = "MainViewSettings";
constexpr const char* kPaneEntry = "cxPrinterListPane";
} // namespace

CMainView::CMainView(CDocument* pDoc, QWidget* parent) : QWidget(parent), m_pDoc(pDoc)
{
    setObjectName(QStringLiteral("MainView"));
    // Painting covers every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Read before the columns are made, since InsertColumn() below needs the width. Without an
    // application object the member keeps its initial value.
    if (CWinApp* app = AfxGetApp())
        m_cxPrinterListPane =
            static_cast<int>(app->GetProfileInt(kSection, kPaneEntry, kDefaultPaneWidth));
    if (pDoc != nullptr)
        pDoc->AddView(this);
    OnCommand(
        mainmenu::ID_VIEW_PRINTER_LIST, [this]() { OnViewPrinterList(); },
        [this](CCmdUI* ui) { OnUpdateViewPrinterList(ui); });

    m_pTitle = new CStaticEx(this);
    m_pTitle->setObjectName(QStringLiteral("TitleLabel"));
    m_pSplitter = new CSplitterWndEx(Qt::Horizontal, this);
    m_pSplitter->setObjectName(QStringLiteral("MainSplitter"));
    m_pSplitter->setChildrenCollapsible(false);
    m_pPrinterList = new CPrinterListView(pDoc, m_pSplitter);
    m_pSplitter->InsertColumn(0, m_pPrinterList, m_cxPrinterListPane);
    // The cast gives null when pDoc is null or not a CTolvDoc, so the job list must be ready for a
    // null document.
    auto* jobs = new CJobListView(dynamic_cast<CTolvDoc*>(pDoc), m_pSplitter);
    jobs->setObjectName(QStringLiteral("JobListView"));
    m_pJobList = jobs;
    // The view has no real size yet, so this width is provisional, with 100 as its floor; Layout()
    // sets the proper split later.
    m_pSplitter->InsertColumn(1, m_pJobList, std::max(100, width() - m_cxPrinterListPane));
    m_pSplitter->SetFirstPaneMinimum(kMinPaneWidth);
    // The job list takes what the window gains or loses; the left pane
    // keeps its width.
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 1);
}

// The splitter is still alive here, as Qt deletes child widgets in the base destructor. With the
// pane hidden, the member already holds the width saved when it was hidden, and that is what gets
// stored.
CMainView::~CMainView()
{
    if (IsPrinterListShown())
        m_cxPrinterListPane = m_pSplitter->GetColumnWidth(0);
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kSection, kPaneEntry, m_cxPrinterListPane);
}

// Left to right. The printer list is represented by its current tab page, so the result changes
// with the tab; with the list hidden, the job list is the sole entry.
std::vector<QWidget*> CMainView::Panes() const
{
    std::vector<QWidget*> panes;
    if (m_pPrinterList != nullptr)
        panes.push_back(m_pPrinterList->Tabs()->currentWidget());
    panes.push_back(m_pJobList);
    return panes;
}

bool CMainView::IsPrinterListShown() const
{
    return m_pSplitter->GetColumnCount() == 2 && m_pPrinterList != nullptr;
}

void CMainView::OnViewPrinterList()
{
    CFrameWnd* frame = AfxGetMainWnd();
    if (IsPrinterListShown()) {
        // The width must be read before the column goes; showing the pane again uses it.
        m_cxPrinterListPane = m_pSplitter->GetColumnWidth(0);
        // Cleared before the deletion, so that IsPrinterListShown() is already false for code that
        // runs while the pane is being destroyed.
        m_pPrinterList = nullptr;
        // Deletes the pane with its tree and network views, which leave the
        // document and the frame as they go.
        m_pSplitter->DeleteColumn(0);
        if (frame != nullptr)
            frame->SetActiveView(dynamic_cast<CView*>(m_pJobList));
        m_pJobList->setFocus();
        return;
    }
    m_pPrinterList = new CPrinterListView(m_pDoc, nullptr);
    m_pSplitter->InsertColumn(0, m_pPrinterList, m_cxPrinterListPane);
    m_pPrinterList->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    m_pSplitter->SetFirstPaneMinimum(kMinPaneWidth);
    // These views are created long after the window's start, so their first update is made here,
    // before one of them becomes active and before the rebuild hint reaches them.
    for (CView* v : {static_cast<CView*>(m_pPrinterList), m_pPrinterList->TreeView(),
                     m_pPrinterList->NetworkView()})
        if (v != nullptr)
            v->OnInitialUpdate();
    if (frame != nullptr)
        frame->SetActiveView(m_pPrinterList->TreeView());
    m_pPrinterList->FocusCurrentView();
    m_pPrinterList->update();
    // The new tree starts without the document's contents; this hint has it filled.
    if (m_pDoc != nullptr)
        m_pDoc->UpdateAllViews(nullptr, HINT_REBUILD_TREE, nullptr);
}

void CMainView::OnUpdateViewPrinterList(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(IsPrinterListShown() ? 1 : 0);
}

// With this hint, pHint must point to a std::string in UTF-8; the cast can't check it. Other hints
// are ignored.
void CMainView::OnUpdate(CView*, LPARAM lHint, void* pHint)
{
    if (lHint == HINT_FILTER_CHANGED && pHint != nullptr)
        m_pTitle->SetWindowText(QString::fromStdString(*static_cast<const std::string*>(pHint)));
}

// Shared by Layout() and paintEvent(), so title and icon stay apart. At width 400 the strip ends
// at x 395 and the icon covers 374 to 393, with y from 5 to 24.
QRect CMainView::IconRect() const
{
    const QRect strip(4, 4, width() - 8, 22);
    return QRect(strip.right() - 1 - 20, strip.top() + (strip.height() - 20) / 2, 20, 20);
}

// At 400 by 300 the splitter gets 392 by 266 at (4, 30) and the title is 366 wide, ending two
// pixels before the icon. The zero floors keep tiny windows from giving negative sizes.
void CMainView::Layout()
{
    const int cx = width();
    const int cy = height();
    m_pSplitter->setGeometry(4, 30, std::max(0, cx - 8), std::max(0, cy - 34));
    const QRect strip(4, 4, std::max(0, cx - 8), 22);
    const QRect icon = IconRect();
    m_pTitle->setGeometry(strip.left() + 2, strip.top() + 1,
                          std::max(0, icon.left() - 2 - (strip.left() + 2)), strip.height() - 2);
    // The first real size: the left pane gets its stored width.
    if (!m_bSized && m_pSplitter->width() > m_cxPrinterListPane && IsPrinterListShown()) {
        // Set once, so later resizes don't undo a width the user has dragged. Until the splitter
        // is wider than the stored width, the flag stays false and the next resize tries again.
        m_bSized = true;
        m_pSplitter->setSizes({m_cxPrinterListPane, m_pSplitter->width() - m_cxPrinterListPane -
                                                        m_pSplitter->handleWidth()});
    }
}

void CMainView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Layout();
}

void CMainView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const QPalette& pal = palette();
    // Qt doesn't clear the background of an opaque widget, so this fill must cover the whole
    // rectangle before anything else is drawn.
    p.fillRect(r, pal.color(QPalette::Button));
    // A one-pixel frame: light on the left and top, shadow on the right and
    // bottom.
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn after the light lines, so the shadow takes the shared bottom-left and top-right
    // corners.
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    // The same strip as in Layout() and IconRect(); change the numbers in all three together.
    p.fillRect(QRect(4, 4, width() - 8, 22), pal.color(QPalette::Dark));
    images::IconResource(134).paint(&p, IconRect());
}
