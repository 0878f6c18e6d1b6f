// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/TrackingIconButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "resources/Images.h"
#include "ui/controls/Accessible.h"
#include "ui/controls/Emboss.h"

// Draws a flat button from three flags, hot, pressed and checked, which paintEvent reads together
// to pick the fill, the edge, the shift and the icon. Entering makes it hot. Leaving ends that at
// once, unless the left button is held, in which case the release decides by where the pointer is.
// The clicking itself stays with QAbstractButton, whose handlers run from the overrides here.
CTrackingIconButton::CTrackingIconButton(QWidget* pParent) : QAbstractButton(pParent)
{
    accessible::InstallControlInterfaces();
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // Goes through the setter so that the widget attributes agree with the flag's default.
    SetTransparent(true);
}

void CTrackingIconButton::SetIcons(UINT nNormalId, UINT nHotId, int cx, int cy)
{
    m_nNormalId = nNormalId;
    m_nHotId = nHotId;
    SetIcons(images::IconResource(nNormalId), images::IconResource(nHotId), cx, cy);
}

void CTrackingIconButton::SetIcons(const QIcon& normal, const QIcon& hot, int cx, int cy)
{
    m_normalIcon = normal;
    // Without a hot icon the normal one serves for both states, so lighting up does not blank the
    // button.
    m_hotIcon = hot.isNull() ? normal : hot;
    m_cxIcon = cx;
    m_cyIcon = cy;
    // The size hint is built from the icon size, so the layout has to ask again.
    updateGeometry();
    update();
}

void CTrackingIconButton::SetCheckedStyle(bool bChecked)
{
    m_bCheckedStyle = bChecked;
    update();
}

void CTrackingIconButton::SetTransparent(bool bTransparent)
{
    m_bTransparent = bTransparent;
    setAttribute(Qt::WA_NoSystemBackground, bTransparent);
    setAutoFillBackground(!bTransparent);
}

// Three pixels on each side of the icon: 16 by 16 gives 22 by 22. A text 40 wide and 14 high makes
// that 46 by 36, since it goes under the icon.
QSize CTrackingIconButton::sizeHint() const
{
    QSize s(m_cxIcon + 6, m_cyIcon + 6);
    if (!text().isEmpty()) {
        const QFontMetrics fm(font());
        s.setWidth(qMax(s.width(), fm.horizontalAdvance(text()) + 6));
        s.setHeight(s.height() + fm.height());
    }
    return s;
}

void CTrackingIconButton::enterEvent(QEnterEvent* e)
{
    m_bHot = true;
    update();
    QAbstractButton::enterEvent(e);
}

void CTrackingIconButton::leaveEvent(QEvent* e)
{
    // While the button is held the hot look stays; mouseReleaseEvent ends it if the pointer is
    // then outside.
    if (!m_bPressed)
        StopHot();
    QAbstractButton::leaveEvent(e);
}

void CTrackingIconButton::StopHot()
{
    if (!m_bHot)
        return;
    m_bHot = false;
    update();
    // A transparent button does not paint its own background, so the parent has to repaint the
    // area the hot look covered.
    if (m_bTransparent && parentWidget())
        parentWidget()->update(geometry());
}

void CTrackingIconButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_bPressed = true;
    QAbstractButton::mousePressEvent(e);
}

void CTrackingIconButton::mouseReleaseEvent(QMouseEvent* e)
{
    // Kept before the flag is cleared, because the base handler emits clicked() and its slots
    // should already find IsPressed() false.
    const bool bWasPressed = m_bPressed;
    m_bPressed = false;
    QAbstractButton::mouseReleaseEvent(e);
    // A press that ended outside the button ends the hot state too.
    if (bWasPressed && !rect().contains(e->position().toPoint()))
        StopHot();
}

void CTrackingIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const bool bSunken = m_bPressed || m_bCheckedStyle;
    QRect r = rect();
    if (m_bHot || !m_bTransparent || m_bCheckedStyle) {
        // At 22 by 22 the checked fill covers pixels 1 to 20 both ways; the unchecked one is
        // shifted and cut back, so it covers 2 to 20.
        QRect bg = r.adjusted(1, 1, -1, -1);
        if (!m_bCheckedStyle)
            bg.translate(1, 1);
        p.fillRect(bg.intersected(r.adjusted(1, 1, -1, -1)),
                   pal.color(m_bCheckedStyle ? QPalette::Midlight : QPalette::Button));
    }
    if (m_bHot) {
        const QColor topLeft = bSunken ? QColor(Qt::black) : pal.color(QPalette::Light);
        const QColor bottomRight = bSunken ? pal.color(QPalette::Light) : QColor(Qt::black);
        // Whole logical pixels, so that the edge keeps its width when scaled.
        p.fillRect(QRect(0, 0, width(), 1), topLeft);
        p.fillRect(QRect(0, 0, 1, height()), topLeft);
        p.fillRect(QRect(0, height() - 1, width(), 1), bottomRight);
        p.fillRect(QRect(width() - 1, 0, 1, height()), bottomRight);
    }
    // The content moves with the sunken edge, which is drawn while hot; a checked button without
    // the pointer keeps its icon centred.
    const int nShift = bSunken && m_bHot ? 2 : 0;
    const QFontMetrics fm(font());
    const int cyText = text().isEmpty() ? 0 : fm.height();
    // Icon and text are centred as one block: in a height of 36, a 16 pixel icon over a 14 pixel
    // text starts at 3.
    QRect iconRect((width() - m_cxIcon) / 2 + nShift, (height() - m_cyIcon - cyText) / 2 + nShift,
                   m_cxIcon, m_cyIcon);
    const QIcon& icon = CurrentIcon();
    if (!icon.isNull()) {
        if (isEnabled()) {
            icon.paint(&p, iconRect);
        } else {
            DrawEmbossedIcon(p, iconRect, icon, pal);
        }
    }
    if (cyText) {
        p.setFont(QApplication::font());
        // Disabled is tested first, so a disabled button stays gray under the pointer.
        p.setPen(!isEnabled() ? QColor(Qt::gray)
                 : m_bHot     ? pal.color(QPalette::Highlight)
                              : pal.color(QPalette::ButtonText));
        p.drawText(QRect(nShift, iconRect.bottom() + 1, width(), cyText), Qt::AlignHCenter, text());
    }
}
