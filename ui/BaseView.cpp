// SPDX-License-Identifier: Apache-2.0
#include "ui/BaseView.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "platform/framework/FrameWnd.h"
#include "ui/MainMenu.h"
#include "ui/controls/Accessible.h"
#include "ui/controls/TrackingIconButton.h"

CBaseView::CBaseView(QWidget* parent) : QWidget(parent)
{
    m_font = QFont(QStringLiteral("MS Sans Serif"));
    m_font.setPixelSize(14);
    m_font.setWeight(QFont::Normal);
    m_pClose = new CTrackingIconButton(this);
    m_pClose->setObjectName(QStringLiteral("CloseButton"));
    m_pClose->SetIcons(136, 137, 8, 8);
    m_pClose->setToolTip(tr("Close"));
    m_pClose->setAccessibleName(tr("Close"));
    // The strip's title is painted: a screen reader learns it as the pane's
    // name.
    accessible::SetAccessibleRole(this, QAccessible::Pane);
    setAccessibleName(m_sTitle);
    m_pClose->setFocusPolicy(Qt::NoFocus);
    connect(m_pClose, &QAbstractButton::clicked, this,
            []() { AfxPostMainWndMessage(WM_COMMAND, mainmenu::ID_VIEW_PRINTER_LIST, 0); });
}

void CBaseView::SetTitle(const QString& sTitle)
{
    m_sTitle = sTitle;
    setAccessibleName(sTitle);
    update(0, 0, width(), kStripHeight);
}

QRect CBaseView::ClientArea() const
{
    // A view 10 pixels high gets an empty area here, not one of height -14.
    return QRect(0, kStripHeight, width(), std::max(0, height() - kStripHeight));
}

void CBaseView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The square from 20 to 4 pixels before the right edge, 4 to 20 below
    // the top.
    m_pClose->setGeometry(width() - 20, 4, 16, 16);
}

void CBaseView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect strip(0, 0, width(), kStripHeight);
    p.fillRect(strip, palette().color(QPalette::Button));
    // Etched edge: a shadow line with a highlight line inside it.
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(strip.adjusted(0, 0, -2, -2));
    p.setPen(palette().color(QPalette::Light));
    // drawRect() reaches one pixel beyond the size given, so the two bottom lines fall on rows 22
    // and 23, the strip's last.
    p.drawRect(strip.adjusted(1, 1, -1, -1));
    QRect text = strip.adjusted(4, 2, -4, -2);
    text.setLeft(text.left() + 2);
    text.setRight(m_pClose->geometry().left() - 2);
    p.setFont(m_font);
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_sTitle);
}
