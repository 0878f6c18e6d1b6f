// The small borderless window shown while the network is searched or
// printers are added: a turning picture, a message and a Cancel button.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

class CWaitAnimation;

class CWaitDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int IDD = 187;
    static constexpr int IDC_ANIMATE = 1105;
    static constexpr int IDC_MESSAGE = 1108;

    explicit CWaitDialog(QWidget* parent = nullptr);
    ~CWaitDialog() override;

    // The message of static 1108.
    void SetText(const QString& text);
    QString Text() const;
    // Shows the window and paints it at once.
    void ShowNow();
    // Whether Cancel was pressed since the window was made.
    bool IsCancelled() const { return m_bCancelled; }
    // Whether the Cancel button is offered.
    void SetCancellable(bool bCancellable);

signals:
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Cancel();

    CWaitAnimation* m_pAnimation = nullptr;
    QLabel* m_pText = nullptr;
    QPushButton* m_pCancel = nullptr;
    bool m_bCancelled = false;
};
