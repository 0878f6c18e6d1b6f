// SPDX-License-Identifier: Apache-2.0
// The start-up picture. Shown centred while the main window comes up; it
// closes after 750 ms, at the first key or mouse-button press the
// application sees, or when HideSplashScreen is called (the window hands
// that to the document: CTolvDoc::s_pfnCloseSplash = &CSplashWnd::HideSplashScreen,
// so reading a group file closes it). The main window is repainted after.
// The press that closes it is swallowed, with the rest of that key stroke
// or click (its shortcut, repeats, release and double click): it was meant
// for the picture, not for whatever lies under it.
#pragma once

#include <QBasicTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class CSplashWnd : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTimerId = 1;
    static constexpr int kShowMs = 750;

    // Whether ShowSplashScreen shows anything (off until enabled).
    static void EnableSplashScreen(bool bEnable = true);
    // Shows the splash picture above pMainWnd (may be null) for nShowMs;
    // FALSE when disabled or already shown.
    static bool ShowSplashScreen(QWidget* pMainWnd = nullptr, int nShowMs = kShowMs);
    static void HideSplashScreen();
    // The splash window showing now, or null.
    static CSplashWnd* Current();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void timerEvent(QTimerEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    CSplashWnd(QWidget* pMainWnd, int nShowMs);
    ~CSplashWnd() override;

    // Hidden by the input in pEvent: what is left of it is swallowed until
    // it ends, then the window goes.
    void CloseByInput(QEvent* pEvent);
    // The input that closed the window, swallowed until its end.
    bool SwallowClosingInput(QEvent* pEvent);
    void Finish();

    QPixmap m_bitmap;
    // The key or the mouse buttons whose stroke closed the window.
    int m_nClosingKey = 0;
    Qt::MouseButtons m_closingButtons;
    QBasicTimer m_timer;
    QPointer<QWidget> m_pMainWnd;
};
