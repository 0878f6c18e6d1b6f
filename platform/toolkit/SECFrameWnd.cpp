// SPDX-License-Identifier: Apache-2.0
#include "platform/toolkit/SECFrameWnd.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "platform/framework/LocalText.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"
#include "platform/toolkit/CustomizeDialog.h"
#include "platform/toolkit/MenuKeys.h"
#include "platform/toolkit/UserToolsDialog.h"

#ifdef PRESSLET_HAVE_X11
#include <X11/XKBlib.h>
// Xlib's macros clash with Qt names used below.
#undef Bool
#undef None
#undef KeyPress
#undef KeyRelease
#undef Status
#endif

namespace {

// The status bar's progress: its count and a bar beside it when there is
// room; down to the count alone in a narrow window.
class CStatusProgress : public QProgressBar
{
public:
    using QProgressBar::QProgressBar;
    QSize sizeHint() const override
    {
        // The count is measured as if both numbers had five digits, so the width stays put while
        // the numbers grow. The extra 120 pixels are the bar's own room.
        return {CountWidth() + 120, QProgressBar::sizeHint().height()};
    }
    QSize minimumSizeHint() const override
    {
        return {CountWidth() + 8, QProgressBar::minimumSizeHint().height()};
    }

private:
    int CountWidth() const
    {
        return fontMetrics().horizontalAdvance(
            QCoreApplication::translate("SECFrameWnd", "%v of %m")
                .replace(QLatin1String("%v"), QLatin1String("00000"))
                .replace(QLatin1String("%m"), QLatin1String("00000")));
    }
};

// Lock-key states as far as the platform tells them: bit 0 Caps, 1 Num,
// 2 Scroll. -1 when it does not.
int LockKeyState()
{
#ifdef PRESSLET_HAVE_X11
    // The interface is null when Qt runs on another platform than X11, even in a build with X11
    // support; the result is then -1.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        unsigned int state = 0;
        if (x11->display() != nullptr &&
            XkbGetIndicatorState(x11->display(), XkbUseCoreKbd, &state) == 0)
            return static_cast<int>(state & 7u);
    }
#endif
    return -1;
}

} // namespace

// The binder must exist before the toolbar manager, which is given a pointer to it. The route
// calls the virtual MapButton at the time it is asked, so a derived frame can redirect a button
// according to its current state.
SECFrameWnd::SECFrameWnd(QWidget* parent) : QMainWindow(parent), CFrameWnd(true)
{
    m_pBinder = new CCommandBinder(this, this);
    m_pBinder->SetButtonRoute([this](UINT nID) { return MapButton(nID); });
    m_pToolBars = new CToolBarManager(this, m_pBinder);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    m_sToolsPath = CUserToolList::DefaultPath();
    connect(qApp, &QApplication::focusChanged, this, &SECFrameWnd::OnFocusChanged);
    // Toolbar buttons follow the state of their commands while idle.
    m_pIdle = new QTimer(this);
    m_pIdle->setInterval(250);
    connect(m_pIdle, &QTimer::timeout, this, [this]() {
        UpdateToolBars();
        UpdateIndicators();
    });
    m_pIdle->start();
}

SECFrameWnd::~SECFrameWnd()
{
    // The application object outlives the frame. Without this, focus moving while the child
    // widgets are destroyed could still reach OnFocusChanged.
    disconnect(qApp, &QApplication::focusChanged, this, &SECFrameWnd::OnFocusChanged);
    // The dialog is given this frame's pointer, so it is deleted while the frame's members still
    // exist. If it was closed earlier the QPointer is null and the delete does nothing.
    delete m_pCustomize;
}

// Calls itself for nested popups, each owned by the menu above it. IsPopup has to be tested before
// the zero number, since popups and separators both have nID 0; it follows that a popup entry with
// no items inside another menu comes out as a separator.
QMenu* SECFrameWnd::BuildMenu(const CMenuItemDef& def, QWidget* parent)
{
    auto* menu = new QMenu(def.sText, parent);
    for (const CMenuItemDef& item : def.items) {
        if (item.IsPopup())
            menu->addMenu(BuildMenu(item, menu));
        else if (item.nID == 0)
            menu->addSeparator();
        else
            menu->addAction(m_pBinder->NewMenuAction(item.nID, item.sText, menu));
    }
    m_pBinder->WatchMenu(menu);
    SkipGreyedMnemonics(menu);
    return menu;
}

void SECFrameWnd::LoadMenuBar(const std::vector<CMenuItemDef>& menu)
{
    menuBar()->clear();
    m_popups.clear();
    for (const CMenuItemDef& def : menu) {
        QMenu* popup = BuildMenu(def, menuBar());
        // The position is the index in m_popups, counted from 0 and including hidden popups, so
        // hiding one doesn't renumber the others. SetPopupHidden and OnInitMenuPopup use the same
        // number.
        const int pos = static_cast<int>(m_popups.size());
        m_popups.push_back(popup);
        menuBar()->addMenu(popup);
        // Runs after the binder's update: the program adds its own items.
        connect(popup, &QMenu::aboutToShow, this,
                [this, popup, pos]() { OnInitMenuPopup(popup, pos); });
    }
}

QMenu* SECFrameWnd::MenuBarPopup(int nPos) const
{
    if (nPos < 0 || nPos >= static_cast<int>(m_popups.size()))
        return nullptr;
    return m_popups[static_cast<size_t>(nPos)];
}

QString SECFrameWnd::PopupTitle(int nPos) const
{
    QMenu* m = MenuBarPopup(nPos);
    return m ? m->title() : QString();
}

// A position without a popup is ignored and not recorded, so m_hiddenPopups gains only positions
// that exist when the call is made. The popup itself stays in m_popups; only its entry in the menu
// bar disappears.
void SECFrameWnd::SetPopupHidden(int nPos, bool bHidden)
{
    QMenu* m = MenuBarPopup(nPos);
    if (m == nullptr)
        return;
    if (bHidden)
        m_hiddenPopups.insert(nPos);
    else
        m_hiddenPopups.erase(nPos);
    m->menuAction()->setVisible(!bHidden);
}

void SECFrameWnd::OnInitMenuPopup(QMenu*, int) {}

// Each entry becomes a shortcut owned by the frame and active while its window is. MapAccelerator
// is asked at every key press, not once here, so one key can run different commands as the frame's
// state changes. Shortcuts are added to those already there, so loading a second table keeps the
// first.
void SECFrameWnd::LoadAccelerators(const std::vector<CAccelDef>& table)
{
    for (const CAccelDef& a : table) {
        auto* sc = new QShortcut(a.key, this);
        sc->setContext(Qt::WindowShortcut);
        const UINT id = a.nID;
        connect(sc, &QShortcut::activated, this,
                [this, id]() { m_pBinder->Run(MapAccelerator(id)); });
    }
}

// The message pane takes the spare width; the progress bar and the indicators are permanent
// widgets at the right. The order of the names matters: UpdateIndicators ties the first three to
// Caps, Num and Scroll Lock, in that order.
void SECFrameWnd::CreateStatusBar(const QStringList& indicators)
{
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("StatusBar"));
    m_pMessage = new QLabel(sb);
    m_pMessage->setObjectName(QStringLiteral("MessagePane"));
    sb->addWidget(m_pMessage, 1);
    m_pProgress = new CStatusProgress(sb);
    m_pProgress->setObjectName(QStringLiteral("ProgressBar"));
    m_pProgress->setAccessibleName(tr("Progress"));
    m_pProgress->setFormat(tr("%v of %m"));
    m_pProgress->setTextVisible(true);
    // Capped at the height of the message pane, so that showing the progress bar doesn't make the
    // status bar taller.
    m_pProgress->setMaximumHeight(m_pMessage->sizeHint().height());
    sb->addPermanentWidget(m_pProgress);
    m_pProgress->hide();
    for (const QString& name : indicators) {
        auto* l = new QLabel(QCoreApplication::translate("SECFrameWnd", name.toUtf8()), sb);
        l->setObjectName(QStringLiteral("Indicator") + name);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(l->text()) + 12);
        sb->addPermanentWidget(l);
        m_indicators.push_back(l);
    }
    // Takes over the message the frame already holds, since OnSetMessageText has no pane to write
    // to before this point.
    const std::string text = GetMessageText();
    m_pMessage->setText(QString::fromStdString(text));
    UpdateIndicators();
}

QString SECFrameWnd::StatusText() const
{
    return m_pMessage ? m_pMessage->text() : QString();
}

void SECFrameWnd::UpdateIndicators()
{
    if (m_indicators.empty())
        return;
    const int state = LockKeyState();
    for (size_t i = 0; i < m_indicators.size(); ++i) {
        // Unknown state: shown greyed like an unlit key.
        const bool on = state >= 0 && i < 3 && (state & (1 << i)) != 0;
        m_indicators[i]->setEnabled(on);
    }
}

void SECFrameWnd::OnSetMessageText(const std::string& text)
{
    CFrameWnd::OnSetMessageText(text);
    if (m_pMessage != nullptr)
        m_pMessage->setText(QString::fromStdString(text));
}

// A total of 0 means that no work is running and hides the bar. The base class is told first,
// whether or not a status bar was created.
void SECFrameWnd::OnSetProgress(UINT nDone, UINT nTotal)
{
    CFrameWnd::OnSetProgress(nDone, nTotal);
    if (m_pProgress == nullptr)
        return;
    if (nTotal == 0) {
        m_pProgress->hide();
        m_pProgress->reset();
        return;
    }
    const UINT nMax = static_cast<UINT>(std::numeric_limits<int>::max());
    m_pProgress->setRange(0, static_cast<int>(std::min(nTotal, nMax)));
    // The value is held to the total and to the range of int, because QProgressBar ignores a value
    // above its maximum. 12 done of 10 therefore shows as 10 of 10.
    m_pProgress->setValue(static_cast<int>(std::min({nDone, nTotal, nMax})));
    m_pProgress->show();
}

void SECFrameWnd::SaveBarState(const char* section) const
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    m_pToolBars->SaveState(*app, section);
    QStringList hidden;
    // The set is ordered, so hiding popups 3 and 1 writes "1,3"; with none hidden an empty string
    // replaces an earlier list.
    for (int p : m_hiddenPopups)
        hidden << QString::number(p);
    app->WriteProfileString(section, "HiddenPopups", hidden.join(',').toUtf8().constData());
}

// Call it after LoadMenuBar, since SetPopupHidden ignores positions that have no popup yet, and
// after the default bars are defined, since the manager looks them up by name.
void SECFrameWnd::LoadBarState(const char* section)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    m_pToolBars->LoadState(*app, section);
    const QString hidden =
        QString::fromStdString(app->GetProfileString(section, "HiddenPopups", ""));
    for (const QString& p : hidden.split(',', Qt::SkipEmptyParts))
        SetPopupHidden(p.toInt(), true);
}

void SECFrameWnd::ShowCustomizeDialog(const QString& title)
{
    if (m_pCustomize == nullptr) {
        m_pCustomize = new CCustomizeDialog(this, title);
        // Closing the dialog deletes it, which clears the QPointer; the next call then builds a
        // new one. While it is open a further call only brings it to the front, and the title
        // passed is not used.
        m_pCustomize->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_pCustomize->show();
    m_pCustomize->raise();
    m_pCustomize->activateWindow();
}

CCustomizeDialog* SECFrameWnd::CustomizeDialog() const
{
    return m_pCustomize;
}

void SECFrameWnd::LoadUserTools(const QString& path)
{
    m_sToolsPath = path;
    m_userTools.Load(path);
}

// The list in memory is replaced before the save, so the new tools can be used in this session
// even when the file can't be written and the message appears.
void SECFrameWnd::ApplyUserTools(const std::vector<CUserTool>& tools)
{
    m_userTools.m_tools = tools;
    if (!m_userTools.Save(m_sToolsPath))
        AfxMessageBox(LocalTr("SECFrameWnd", "The user tools could not be saved."),
                      MB_OK | MB_ICONEXCLAMATION);
}

// True means that OK was pressed, not that the file was written; ApplyUserTools reports a failed
// save itself. On cancel it isn't called, so the file is left alone.
bool SECFrameWnd::ShowUserToolsDialog()
{
    CUserToolsDialog dlg(m_userTools.m_tools, this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    ApplyUserTools(dlg.Tools());
    return true;
}

// Drops the items of the last call before adding new ones, so it can run every time the popup
// opens without piling up entries. One list tracks the items, so calls should pass the same popup.
// Tool i gets the number nFirstID + i: with 500 as the first, three tools take 500 to 502. The
// caller needs kMaxTools free numbers from nFirstID on.
void SECFrameWnd::ListUserTools(QMenu* pMenu, UINT nFirstID)
{
    for (QAction* a : m_toolActions) {
        pMenu->removeAction(a);
        // Deleted later rather than now, in case an action is still in use further up the call
        // chain.
        a->deleteLater();
    }
    m_toolActions.clear();
    const int n =
        std::min<int>(static_cast<int>(m_userTools.m_tools.size()), CUserToolList::kMaxTools);
    if (n == 0)
        return;
    m_toolActions.push_back(pMenu->addSeparator());
    for (int i = 0; i < n; ++i) {
        QString title = m_userTools.m_tools[static_cast<size_t>(i)].m_sTitle;
        if (title.isEmpty())
            title = m_userTools.m_tools[static_cast<size_t>(i)].m_sProgram;
        QAction* a = m_pBinder->NewMenuAction(nFirstID + static_cast<UINT>(i), title, pMenu);
        pMenu->addAction(a);
        m_toolActions.push_back(a);
    }
    // In a call from OnInitMenuPopup the binder has already updated the popup, so the new items
    // need an update of their own before they show.
    m_pBinder->Update(QList<QAction*>(m_toolActions.begin(), m_toolActions.end()));
}

bool SECFrameWnd::RunUserTool(int i)
{
    CWaitCursor wait;
    return m_userTools.Run(i);
}

void SECFrameWnd::UpdateToolBars()
{
    // Hidden bars are skipped to keep the idle tick cheap; a bar shown again catches up within one
    // tick of 250 ms.
    for (CDockToolBar* b : m_pToolBars->Bars())
        if (b->isVisible())
            m_pBinder->Update(b->actions());
}

// Climbs from the focused widget through its parents to the nearest view and activates it unless
// it is active already. Focus in another window, such as a dialog, or on a widget outside any view
// leaves the active view as it was, so commands still have their target.
void SECFrameWnd::OnFocusChanged(QWidget*, QWidget* now)
{
    if (now == nullptr || now->window() != this)
        return;
    for (QWidget* w = now; w != nullptr && w != this; w = w->parentWidget()) {
        if (auto* v = dynamic_cast<CView*>(w)) {
            if (v != GetActiveView())
                OnActivateView(v);
            return;
        }
    }
}

void SECFrameWnd::OnActivateView(CView* pView)
{
    SetActiveView(pView);
}

void SECFrameWnd::closeEvent(QCloseEvent* e)
{
    QMainWindow::closeEvent(e);
}

// The event is passed on in every case, so watching the lock keys takes nothing from other
// handlers.
bool SECFrameWnd::event(QEvent* e)
{
    // Lock keys change the indicators at once rather than at the next tick.
    if (e->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
            UpdateIndicators();
    }
    return QMainWindow::event(e);
}
