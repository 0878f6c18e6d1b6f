// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/SplashWnd.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

#include "resources/Images.h"
#include "ui/controls/Accessible.h"

namespace {
// Shows at most one start-up picture at a time and removes it on a timer, on request or at the
// first key or mouse press. g_pSplash marks the picture as showing, which is not the same as the
// object being alive. A timed or requested close clears it and schedules deletion. A close by
// input clears it too, but the hidden object stays on as an application-wide event filter until
// that key or button is released or other input begins.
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

bool CSplashWnd::ShowSplashScreen(QWidget* pMainWnd, int nShowMs)
{
    if (!g_bEnabled || g_pSplash)
        return false;
    g_pSplash = new CSplashWnd(pMainWnd, nShowMs);
    g_pSplash->show();
    g_pSplash->update();
    return true;
}

void CSplashWnd::HideSplashScreen()
{
    CSplashWnd* p = g_pSplash;
    if (!p)
        return;
    // Cleared first, so a nested call finds nothing left to hide. The deletion is deferred because
    // the call may come from the window's own timerEvent.
    g_pSplash = nullptr;
    QPointer<QWidget> pMain = p->m_pMainWnd;
    p->hide();
    p->deleteLater();
    if (pMain)
        pMain->update();
}

CSplashWnd::CSplashWnd(QWidget* pMainWnd, int nShowMs)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_pMainWnd(pMainWnd)
{
    accessible::InstallControlInterfaces();
    setAccessibleDescription(tr("Starting"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    const qreal dpr = devicePixelRatioF();
    m_bitmap = images::SplashImage(dpr);
    setFixedSize(images::kSplashWidth, images::kSplashHeight);
    if (QScreen* s =
            pMainWnd && pMainWnd->screen() ? pMainWnd->screen() : QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    // Installed on the application, the filter sees input for its other windows too, not just for
    // the picture.
    qApp->installEventFilter(this);
    m_timer.start(nShowMs, this);
}

CSplashWnd::~CSplashWnd()
{
    // The application object may be gone already when the window is destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
    if (g_pSplash == this)
        g_pSplash = nullptr;
}

bool CSplashWnd::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // The picture was closed already; only the remainder of the closing input is of interest now.
    if (g_pSplash != this)
        return SwallowClosingInput(pEvent) || QWidget::eventFilter(pWatched, pEvent);
    switch (pEvent->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        CloseByInput(pEvent);
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

void CSplashWnd::CloseByInput(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::KeyPress || pEvent->type() == QEvent::ShortcutOverride) {
        m_nClosingKey = static_cast<QKeyEvent*>(pEvent)->key();
        // An accepted override keeps the key from firing a shortcut.
        pEvent->accept();
    } else {
        m_closingButtons = static_cast<QMouseEvent*>(pEvent)->button();
    }
    QPointer<QWidget> pMain = m_pMainWnd;
    // Switches eventFilter to its swallowing branch while the object lives on. With the timer
    // stopped, HideSplashScreen is not reached from there either.
    g_pSplash = nullptr;
    m_timer.stop();
    hide();
    if (pMain)
        pMain->update();
}

bool CSplashWnd::SwallowClosingInput(QEvent* pEvent)
{
    if (m_nClosingKey == 0 && !m_closingButtons)
        return false;
    switch (pEvent->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(pEvent);
        const bool bSame = key->key() == m_nClosingKey;
        // The press that closed the window arrives again after its
        // override, then as repeats; only a new press is the user's.
        if (bSame && (pEvent->type() != QEvent::KeyRelease || key->isAutoRepeat())) {
            pEvent->accept();
            return true;
        }
        if (bSame) {
            Finish();
            return true;
        }
        // Pressing another key ends the swallowing and goes through; releasing another key goes
        // through without ending it.
        if (pEvent->type() != QEvent::KeyRelease)
            Finish();
        return false;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonRelease:
        if (m_closingButtons & static_cast<QMouseEvent*>(pEvent)->button()) {
            m_closingButtons &= ~static_cast<QMouseEvent*>(pEvent)->button();
            if (!m_closingButtons && m_nClosingKey == 0)
                Finish();
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonDblClick:
        // A new press is new input: let it through.
        Finish();
        return false;
    default:
        return false;
    }
}

void CSplashWnd::Finish()
{
    m_nClosingKey = 0;
    m_closingButtons = Qt::NoButton;
    // Removed at once, since deleteLater leaves the object alive until control returns to the
    // event loop.
    qApp->removeEventFilter(this);
    deleteLater();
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
    // Scales the pixmap to the widget, whose fixed size is in logical pixels.
    p.drawPixmap(rect(), m_bitmap);
}
