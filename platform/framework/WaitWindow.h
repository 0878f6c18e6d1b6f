// SPDX-License-Identifier: Apache-2.0
// The window shown while work runs off the user-interface thread: what it
// says is up to each kind of window; all of them offer Cancel (unless told
// not to), end with their work rather than by being closed, and show over
// the window that asked for them.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace presslet::framework {

class CWaitWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CWaitWindow(QWidget* parent, Qt::WindowFlags flags = Qt::Dialog);
    ~CWaitWindow() override;

    // Whether Cancel was pressed since the window was made.
    bool IsCancelled() const { return m_bCancelled; }
    // Whether the Cancel button is offered.
    void SetCancellable(bool bCancellable);
    bool IsCancellable() const { return m_bCancellable; }
    // Centres the window on the nearest window that shows, shows it and
    // paints it at once.
    void ShowNow();

signals:
    void cancelled();

protected:
    // The Cancel button, for the layout of the derived window.
    QPushButton* CancelButton() const { return m_pCancel; }

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Cancel();

    QPushButton* m_pCancel = nullptr;
    bool m_bCancellable = true;
    bool m_bCancelled = false;
};

// The plain wait window: a title, a message and a bar that shows activity.
class CBusyWindow : public CWaitWindow
{
    Q_OBJECT
public:
    CBusyWindow(QWidget* parent, const QString& title, const QString& text);

    void SetText(const QString& text);
    QString Text() const;

private:
    QLabel* m_pText = nullptr;
};

} // namespace presslet::framework
