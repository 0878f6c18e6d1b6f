/*
 * Keeps at most one splash window, held in g_pSplash. ShowSplashScreen creates it, and its
 * constructor installs an application-wide event filter and starts a timer that is stopped at its
 * first tick. A key press, a mouse press, the timeout or a direct call all end in
 * HideSplashScreen, which hides the window and schedules its deletion.
 */
#include "ui/controls/SplashWnd.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

#include "resources/Images.h"

namespace {
bool g_bEnabled = false;
CSplashWnd* g_pSplash = nullptr;
} // namespace

void CSplashWnd::EnableSplashScreen(bool bEnable)
{
    g_bEnabled = bEnable;
}

CSplashWnd* CSplashWnd::Current()
{
    return g_pSplash;
}

bool CSplashWnd::ShowSplashScreen(QWidget* pMainWnd)
{
    if (!g_bEnabled || g_pSplash)
        return false;
    g_pSplash = new CSplashWnd(pMainWnd);
    g_pSplash->show();
    g_pSplash->update();
    return true;
}

void CSplashWnd::HideSplashScreen()
{
    CSplashWnd* p = g_pSplash;
    if (!p)
        return;
    // Cleared first, so a nested or repeated call returns early. The deletion is deferred because
    // the caller may be this object's own eventFilter or timerEvent, still on the stack.
    g_pSplash = nullptr;
    QPointer<QWidget> pMain = p->m_pMainWnd;
    p->hide();
    p->deleteLater();
    if (pMain)
        pMain->update();
}

CSplashWnd::CSplashWnd(QWidget* pMainWnd)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_pMainWnd(pMainWnd)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    const qreal dpr = devicePixelRatioF();
    m_bitmap = images::SplashImage(dpr);
    setFixedSize(images::kSplashWidth, images::kSplashHeight);
    // Needs the fixed size set above. On a 1920 by 1080 screen at the origin, a 400 by 300 picture
    // goes to (959, 539) - (199, 149) = (760, 390).
    if (QScreen* s =
            pMainWnd && pMainWnd->screen() ? pMainWnd->screen() : QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    qApp->installEventFilter(this);
    m_timer.start(kShowMs, this);
}

CSplashWnd::~CSplashWnd()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (g_pSplash == this)
        g_pSplash = nullptr;
}

bool CSplashWnd::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    switch (pEvent->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        // The filter stays installed until the deferred deletion runs, so presses can still arrive
        // after hiding. The press is not consumed and goes on to its target.
        if (g_pSplash == this)
            HideSplashScreen();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

void CSplashWnd::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(e);
        return;
    }
    m_timer.stop();
    if (g_pSplash == this)
        HideSplashScreen();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(rect(), m_bitmap);
}
