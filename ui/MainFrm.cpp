// SPDX-License-Identifier: Apache-2.0
#include "ui/MainFrm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Resource.h"
#include "app/TolvApp.h"
#include "app/TolvDoc.h"
#include "platform/framework/LocalText.h"
#include "platform/framework/Prompt.h"
#include "resources/Identity.h"
#include "resources/Images.h"
#include "ui/DemoFallbackBar.h"
#include "ui/MainMenu.h"
#include "ui/MainView.h"
#include "ui/PrinterListView.h"
#include "ui/controls/NetTreeCtrl.h"
#include "ui/controls/SplashWnd.h"
#include "ui/jobs/JobListView.h"
#include "ui/net/NetworkBrowseView.h"
#include "ui/tree/WatchTreeView.h"

using namespace mainmenu;

namespace {
constexpr const char* kSettings = "Settings";
// ActivateFrame() reads this key and SaveWindowState() writes it; under a new name the stored
// geometry would no longer be found.
constexpr const char* kGeometry = "WindowGeometry";
} // namespace

// Q_INIT_RESOURCE declares a function at global scope, so this helper has to stay outside the
// unnamed namespace.
static void InitProgramIconResource()
{
    // The icon's resource sits in a static library: it is registered by hand.
    Q_INIT_RESOURCE(ui);
}

QIcon ProgramIcon()
{
    static const bool once = (InitProgramIconResource(), true);
    (void)once;
    // The installed icon is named after the desktop id.
    return QIcon::fromTheme(QLatin1String(presslet::identity::kAppId),
                            QIcon(QStringLiteral(":/presslet/presslet.svg")));
}

QRect DefaultFrameGeometry(const QRect& available)
{
    // Four fifths of the free area, but at least 900 by 600, and never more than there is. On 1920
    // by 1080 this gives 1536 by 864 at (192, 108); on 1024 by 768 it gives 900 by 614; on 800 by
    // 500 it gives the whole area.
    const int cx = std::min(available.width(), std::max(900, available.width() * 4 / 5));
    const int cy = std::min(available.height(), std::max(600, available.height() * 4 / 5));
    return QRect(available.x() + (available.width() - cx) / 2,
                 available.y() + (available.height() - cy) / 2, cx, cy);
}

CMainFrame::CMainFrame(CTolvDoc& doc, QWidget* parent) : SECFrameWnd(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("MainFrame"));
    // A window must never wait on a server for a filter's jobs.
    m_doc.MakeJobLogsAside(true);
    // The caption is the program's title alone.
    setWindowTitle(QStringLiteral("Presslet"));
    setWindowIcon(ProgramIcon());
    // The indicators' names are their source texts; the bar shows them
    // translated.
    CreateStatusBar({QString::fromLatin1(QT_TRANSLATE_NOOP("SECFrameWnd", "CAP")),
                     QString::fromLatin1(QT_TRANSLATE_NOOP("SECFrameWnd", "NUM")),
                     QString::fromLatin1(QT_TRANSLATE_NOOP("SECFrameWnd", "SCRL"))});
    OnSetMessageText(LocalTr("CMainFrame", "Ready"));
    RegisterCommands(Binder());
    LoadMenuBar(MainMenu());
    LoadAccelerators(Accelerators());
    ToolBars().DefineDefaultBar(QString::fromLatin1(kDefaultBarName), tr("Printer"),
                                DefaultToolBar(), Qt::TopToolBarArea);
    for (const CButtonGroup& g : ButtonGroups())
        ToolBars().DefineGroup(QCoreApplication::translate("MainMenu", g.m_sName.toUtf8()),
                               g.m_ids);

    m_pMainView = new CMainView(&doc, this);
    setCentralWidget(m_pMainView);
    SetActiveView(m_pMainView->PrinterList()->TreeView());
    // The window starts with the keyboard in the tree, so its commands are
    // on before the first click.
    m_pMainView->PrinterList()->FocusCurrentView();

    LoadBarState(kBarStateSection);
    CSplashWnd::ShowSplashScreen(this);
    CTolvDoc::s_pfnCloseSplash = &CSplashWnd::HideSplashScreen;
    LoadUserTools(CUserToolList::DefaultPath());

    OnCommand(ID_CUSTOMIZE, [this]() { ShowCustomizeDialog(tr("Customize")); });
    OnCommand(
        ID_VIEW_PRINTER_LIST, [this]() { m_pMainView->OnViewPrinterList(); },
        [this](CCmdUI* ui) { m_pMainView->OnUpdateViewPrinterList(ui); });
    OnCommand(ID_NEW_FOLDER, [this]() { OnNewFolder(); });
    OnCommand(ID_NEW_RULE_FOLDER, [this]() {
        CFolderRule rule;
        std::string sName;
        if (CWatchTreeView::AskForRuleFolder(this, rule, sName))
            CWatchTreeView::MakeRuleFolder(m_doc, rule, sName);
    });
    OnCommand(
        ID_ADD_SERVER, [this]() { OnAddServer(); },
        [](CCmdUI* ui) { ui->Enable(CNetTreeCtrl::NamedServersOffered() ? TRUE : FALSE); });
    OnCommand(ID_CUSTOMIZE_USER_TOOLS, [this]() { ShowUserToolsDialog(); });
    for (UINT id = ID_USER_TOOL1; id <= ID_USER_TOOL9; ++id) {
        const int i = static_cast<int>(id - ID_USER_TOOL1);
        OnCommand(
            id, [this, i]() { OnUserTool(i); },
            [this, i](CCmdUI* ui) {
                ui->Enable(i < static_cast<int>(UserTools().m_tools.size()));
            });
    }
    OnCommand(
        ID_VIEW_TOOLBAR,
        [this]() {
            if (CDockToolBar* b = ToolBars().Bar(QString::fromLatin1(kDefaultBarName)))
                b->setVisible(!b->isVisible());
        },
        [this](CCmdUI* ui) {
            CDockToolBar* b = ToolBars().Bar(QString::fromLatin1(kDefaultBarName));
            ui->Enable(b != nullptr);
            ui->SetCheck(b != nullptr && b->isVisible() ? 1 : 0);
        });
    OnCommand(
        ID_VIEW_STATUS_BAR, [this]() { statusBar()->setVisible(!statusBar()->isVisible()); },
        [this](CCmdUI* ui) {
            ui->Enable(TRUE);
            ui->SetCheck(statusBar()->isVisible() ? 1 : 0);
        });
    OnCommand(ID_APP_EXIT, [this]() { close(); });
    // The finished jobs: the switch, and Refresh, whose one use is to read
    // them again (it is greyed while they are not shown).
    OnCommand(
        ID_VIEW_COMPLETED_JOBS,
        [this]() {
            if (auto* pJobs = dynamic_cast<CJobListView*>(m_pMainView->JobList()))
                pJobs->SetShowFinished(!pJobs->ShowsFinished());
        },
        [this](CCmdUI* ui) {
            auto* pJobs = dynamic_cast<CJobListView*>(m_pMainView->JobList());
            ui->Enable(pJobs != nullptr ? TRUE : FALSE);
            ui->SetCheck(pJobs != nullptr && pJobs->ShowsFinished() ? 1 : 0);
        });
    OnCommand(
        ID_VIEW_REFRESH,
        [this]() {
            if (auto* pJobs = dynamic_cast<CJobListView*>(m_pMainView->JobList()))
                pJobs->ReadFinished();
        },
        [this](CCmdUI* ui) {
            auto* pJobs = dynamic_cast<CJobListView*>(m_pMainView->JobList());
            ui->Enable(pJobs != nullptr && pJobs->ShowsFinished() ? TRUE : FALSE);
        });
    OnCommand(ID_FIND_JOBS, [this]() {
        if (auto* pJobs = dynamic_cast<CJobListView*>(m_pMainView->JobList()))
            pJobs->FocusFind();
    });
    OnCommand(ID_NEXT_PANE, [this]() { MoveToPane(1); });
    OnCommand(ID_PREV_PANE, [this]() { MoveToPane(-1); });
}

CMainFrame::~CMainFrame()
{
    CTolvDoc::s_pfnCloseSplash = nullptr;
    CSplashWnd::HideSplashScreen();
}

void CMainFrame::ActivateFrame()
{
    if (CWinApp* app = AfxGetApp()) {
        const std::string g = app->GetProfileString(kSettings, kGeometry, "");
        // The geometry is binary and the profile holds text, hence the base64. An empty value, as
        // on a first start, and one that Qt rejects both lead to the default geometry.
        if (g.empty() || !restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(g)))) {
            QScreen* screen = QGuiApplication::primaryScreen();
            setGeometry(DefaultFrameGeometry(screen != nullptr ? screen->availableGeometry()
                                                               : QRect(0, 0, 900, 600)));
        }
    }
    show();
    // The splash was made before the window: it stays above it.
    if (CSplashWnd* splash = CSplashWnd::Current())
        splash->raise();
    // Paints at once, where update() would wait for the event loop.
    repaint();
}

void CMainFrame::SaveWindowState() const
{
    SaveBarState(kBarStateSection);
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(kSettings, kGeometry, saveGeometry().toBase64().constData());
}

void CMainFrame::ShowDemoFallback(std::function<bool()> probe, std::function<void()> onAnswered)
{
    if (m_pFallbackBar != nullptr)
        return;
    setWindowTitle(tr("Presslet (simulated print network)"));
    QWidget* hadFocus = QApplication::focusWidget();
    takeCentralWidget();
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pFallbackBar = new CDemoFallbackBar(std::move(probe), box);
    layout->addWidget(m_pFallbackBar);
    layout->addWidget(m_pMainView, 1);
    setCentralWidget(box);
    if (hadFocus != nullptr)
        hadFocus->setFocus();
    connect(m_pFallbackBar, &CDemoFallbackBar::CupsAnswered, this, [fn = std::move(onAnswered)] {
        if (fn)
            fn();
    });
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    // Stored before the document is asked, so the state is written even when the close is then
    // cancelled.
    SaveWindowState();
    // A modified workspace is saved without asking; one without a file
    // asks where. Cancelling that keeps the window open.
    if (!m_doc.SaveModified()) {
        e->ignore();
        return;
    }
    e->accept();
}

UINT CMainFrame::MapAccelerator(UINT nID) const
{
    const bool bJobsActive =
        m_pMainView != nullptr && GetActiveView() == dynamic_cast<CView*>(m_pMainView->JobList());
    if (!bJobsActive)
        return nID;
    // With the job list active, Alt+Enter is the selected job's properties,
    // as its menu item says, and the Delete key deletes the selected jobs;
    // the menu items numbered as the key are the tree's folder commands
    // and stay greyed there.
    if (nID == ID_PRINTER_PROPERTIES)
        return ID_JOB_PROPERTIES;
    if (nID == ID_DELETE)
        return ID_DOCUMENT_DELETE_KEY;
    return nID;
}

UINT CMainFrame::MapButton(UINT nID) const
{
    // The toolbar's Delete is the Delete key's, not the folder menu item's.
    return nID == ID_DELETE ? MapAccelerator(nID) : nID;
}

void CMainFrame::OnAddServer()
{
    if (!CNetTreeCtrl::NamedServersOffered())
        return;
    if (m_pMainView->PrinterList() == nullptr)
        m_pMainView->OnViewPrinterList();
    CPrinterListView* pane = m_pMainView->PrinterList();
    auto* network =
        pane != nullptr ? dynamic_cast<NetworkBrowseView*>(pane->NetworkWidget()) : nullptr;
    if (network == nullptr)
        return;
    pane->Tabs()->setCurrentWidget(network);
    network->Tree()->AddServer();
}

void CMainFrame::OnNewFolder()
{
    const std::string base = LocalTr("CMainFrame", "New Folder");
    std::string candidate = base;
    for (int n = 1; !m_doc.IsGroupNameFree(candidate); ++n)
        candidate = base + std::to_string(n);
    m_doc.AddGroup(candidate, 0x100, TRUE);
}

void CMainFrame::ShowPrinter(const std::string& sPrinter)
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    CPrinterListView* pList = m_pMainView ? m_pMainView->PrinterList() : nullptr;
    auto* pTree = pList ? dynamic_cast<CWatchTreeView*>(pList->TreeView()) : nullptr;
    if (pTree == nullptr || sPrinter.empty())
        return;
    pList->Tabs()->setCurrentWidget(pList->TreeWidget());
    pTree->SelectItemByName(sPrinter, FALSE);
}

void CMainFrame::OnUserTool(int i)
{
    if (i < 0 || i >= static_cast<int>(UserTools().m_tools.size()))
        return;
    if (!RunUserTool(i))
        AfxMessageBox(LocalTr("CMainFrame", "Could not execute tool"), MB_OK | MB_ICONEXCLAMATION);
}

void CMainFrame::MoveToPane(int nDelta)
{
    const std::vector<QWidget*> panes = m_pMainView->Panes();
    if (panes.empty())
        return;
    int current = -1;
    QWidget* focus = QApplication::focusWidget();
    // The focus is usually on a child deep inside a pane, so ancestors count too. If no pane holds
    // it, current stays -1 and the move goes to the first pane in either direction.
    for (size_t i = 0; i < panes.size(); ++i)
        if (focus != nullptr && (focus == panes[i] || panes[i]->isAncestorOf(focus)))
            current = static_cast<int>(i);
    const int n = static_cast<int>(panes.size());
    // C++ keeps the sign of a remainder, so the count is added before the second one. Going back
    // from pane 0 of 3: -1 % 3 is -1, plus 3 is 2, the last pane.
    const int next = current < 0 ? 0 : ((current + nDelta) % n + n) % n;
    QWidget* target = panes[static_cast<size_t>(next)];
    // The pane itself when it takes the focus, else its first child that
    // does.
    if (target->focusPolicy() & Qt::TabFocus) {
        target->setFocus(Qt::TabFocusReason);
        return;
    }
    for (QWidget* c : target->findChildren<QWidget*>())
        if ((c->focusPolicy() & Qt::TabFocus) && c->isVisibleTo(target)) {
            c->setFocus(Qt::TabFocusReason);
            return;
        }
}

void CMainFrame::OnInitMenuPopup(QMenu* pMenu, int nPos)
{
    // Positions follow the order of popups in MainMenu(), where the recent files belong to the
    // first.
    if (nPos == 0)
        ListRecentFiles(pMenu);
    if (nPos == kToolsPopup)
        ListUserTools(pMenu, ID_USER_TOOL1);
}

void CMainFrame::ListRecentFiles(QMenu* pMenu)
{
    CTolvApp* app = TolvApp();
    if (app == nullptr)
        return;
    const std::vector<std::string> files = app->GetRecentFiles();
    // The placeholder item stands for the list; its place is kept.
    QAction* placeholder = nullptr;
    for (QAction* a : pMenu->actions())
        if (CCommandBinder::CommandOf(a) == ID_FILE_MRU_FILE1 &&
            a->text() == QCoreApplication::translate("MainMenu", "Recent File"))
            placeholder = a;
    for (QAction* a : m_recentActions) {
        pMenu->removeAction(a);
        a->deleteLater();
    }
    m_recentActions.clear();
    if (placeholder == nullptr)
        return;
    placeholder->setVisible(files.empty());
    for (size_t i = 0; i < files.size() && i < kRecentFileCount; ++i) {
        const QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(
            QString::fromStdString(files[i]).replace('&', QLatin1String("&&")));
        QAction* a = Binder().NewMenuAction(ID_FILE_MRU_FILE1 + static_cast<UINT>(i), text, pMenu);
        pMenu->insertAction(placeholder, a);
        m_recentActions.push_back(a);
    }
    Binder().Update(QList<QAction*>(m_recentActions.begin(), m_recentActions.end()));
    if (files.empty())
        placeholder->setEnabled(false);
}
