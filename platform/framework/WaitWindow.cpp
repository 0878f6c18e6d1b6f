// SPDX-License-Identifier: Apache-2.0
#include "platform/framework/WaitWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/framework/OwnerWindow.h"

namespace presslet::framework {

CWaitWindow::CWaitWindow(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    m_pCancel = new QPushButton(tr("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("cancel"));
    connect(m_pCancel, &QPushButton::clicked, this, &CWaitWindow::Cancel);
}

CWaitWindow::~CWaitWindow() = default;

void CWaitWindow::SetCancellable(bool bCancellable)
{
    m_bCancellable = bCancellable;
    m_pCancel->setVisible(bCancellable);
}

void CWaitWindow::ShowNow()
{
    adjustSize();
    // Over the window that asked, or the nearest one that shows when it is
    // a dialog still being made.
    if (QWidget* owner = VisibleOwnerWindow(parentWidget()))
        move(owner->frameGeometry().center() - rect().center());
    show();
    raise();
    // Painted now, not when the caller next returns to the event loop.
    repaint();
}

void CWaitWindow::Cancel()
{
    if (m_bCancelled || !m_bCancellable)
        return;
    m_bCancelled = true;
    m_pCancel->setEnabled(false);
    emit cancelled();
}

void CWaitWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Cancel();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CWaitWindow::closeEvent(QCloseEvent* event)
{
    // The window ends with its work; closing it asks to cancel.
    Cancel();
    event->ignore();
}

CBusyWindow::CBusyWindow(QWidget* parent, const QString& title, const QString& text)
    : CWaitWindow(parent)
{
    setObjectName(QStringLiteral("BusyWindow"));
    setWindowTitle(title);
    m_pText = new QLabel(text, this);
    m_pText->setObjectName(QStringLiteral("message"));
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CancelButton());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pText);
    layout->addWidget(bar);
    layout->addLayout(buttons);
}

void CBusyWindow::SetText(const QString& text)
{
    m_pText->setText(text);
}

QString CBusyWindow::Text() const
{
    return m_pText->text();
}

} // namespace presslet::framework
