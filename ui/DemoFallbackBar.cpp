// SPDX-License-Identifier: Apache-2.0
#include "ui/DemoFallbackBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTime>

const char* CDemoFallbackBar::Text()
{
    return QT_TR_NOOP("Showing the simulated print network: no CUPS server answered");
}

CDemoFallbackBar::CDemoFallbackBar(std::function<bool()> probe, QWidget* parent)
    : QFrame(parent), m_fnProbe(std::move(probe))
{
    setObjectName(QStringLiteral("DemoFallbackBar"));
    // The tooltip colours are a pair every palette, dark ones too, keeps
    // readable, and they stand apart from the panes.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(this);
    const int m = style()->pixelMetric(QStyle::PM_LayoutTopMargin);
    layout->setContentsMargins(m, m / 2, m, m / 2);
    auto* icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
    m_pLabel = new QLabel(tr(Text()), this);
    m_pLabel->setForegroundRole(QPalette::ToolTipText);
    m_pLabel->setWordWrap(true);
    m_pRetry = new QPushButton(tr("&Retry"), this);
    m_pRetry->setToolTip(
        tr("Ask the CUPS server again; when it answers, Presslet starts again on it"));
    layout->addWidget(icon);
    layout->addWidget(m_pLabel, 1);
    layout->addWidget(m_pRetry);
    connect(m_pRetry, &QPushButton::clicked, this, &CDemoFallbackBar::Retry);
}

CDemoFallbackBar::~CDemoFallbackBar()
{
    if (m_probe.joinable())
        m_probe.join();
}

void CDemoFallbackBar::Retry()
{
    if (m_probe.joinable() || !m_fnProbe)
        return;
    m_pRetry->setEnabled(false);
    m_pLabel->setText(tr("%1; asking again...").arg(tr(Text())));
    QPointer<CDemoFallbackBar> self(this);
    m_probe = std::thread([this, self] {
        const bool bAnswered = m_fnProbe();
        // The destructor joins this thread before the bar goes, so the
        // queued call either reaches a live bar or is dropped with it.
        QMetaObject::invokeMethod(
            this,
            [self, bAnswered] {
                if (self)
                    self->OnAnswer(bAnswered);
            },
            Qt::QueuedConnection);
    });
}

void CDemoFallbackBar::OnAnswer(bool bAnswered)
{
    if (m_probe.joinable())
        m_probe.join();
    m_pRetry->setEnabled(true);
    if (bAnswered) {
        m_pLabel->setText(tr("A CUPS server answers now"));
        emit CupsAnswered();
        return;
    }
    m_pLabel->setText(
        tr("%1 (asked again at %2)")
            .arg(tr(Text()), QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
}
