// The start-up picture. Shown centred while the main window comes up; it
// closes after 750 ms, at the first key or mouse-button press the
// application sees, or when HideSplashScreen is called (the window hands
// that to the document: CTolvDoc::s_pfnCloseSplash = &CSplashWnd::HideSplashScreen,
// so reading a group file closes it). The main window is repainted after.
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
    // Shows the splash picture above pMainWnd (may be null); FALSE when
    // disabled or already shown.
    static bool ShowSplashScreen(QWidget* pMainWnd = nullptr);
    static void HideSplashScreen();
    // The splash window showing now, or null.
    static CSplashWnd* Current();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void timerEvent(QTimerEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    explicit CSplashWnd(QWidget* pMainWnd);
    ~CSplashWnd() override;

    QPixmap m_bitmap;
    QBasicTimer m_timer;
    QPointer<QWidget> m_pMainWnd;
};
