// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/StaticHyperlink.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>

#include "ui/controls/Accessible.h"
#include "ui/controls/Contrast.h"

namespace {
// Room around the text for the focus frame.
constexpr int kMargin = 2;
} // namespace

CStaticHyperlink::CStaticHyperlink(const QString& sText, QWidget* pParent)
    : QWidget(pParent), m_sText(sText)
{
    accessible::InstallControlInterfaces();
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_NoSystemBackground);
    // Reached with Tab like any other control, and by a click.
    setFocusPolicy(Qt::StrongFocus);
}

void CStaticHyperlink::SetWindowText(const QString& sText)
{
    const bool bChanged = m_sText != sText;
    m_sText = sText;
    if (bChanged)
        accessible::NotifyNameChanged(this);
    updateGeometry();
    update();
}

QSize CStaticHyperlink::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_sText) + 2 * kMargin, fm.height() + 2 * kMargin};
}

QColor CStaticHyperlink::LinkColor() const
{
    // Drawn on the parent's background, which is the window colour.
    const QPalette& pal = palette();
    return contrast::Readable(pal.color(QPalette::Link), pal.color(QPalette::Window),
                              contrast::kNormalText);
}

void CStaticHyperlink::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont f = font();
    f.setUnderline(true);
    p.setFont(f);
    p.setPen(LinkColor());
    const QRect text = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_sText);
    if (hasFocus()) {
        // A dotted frame in the link's own colour: some styles draw their
        // focus frame only after a Tab, and a link gets the focus by a
        // click too.
        QPen pen(LinkColor(), 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Around the text, also where a layout made the control wider.
        QRectF frame(rect());
        frame.setWidth(
            std::min<qreal>(width(), QFontMetrics(f).horizontalAdvance(m_sText) + 2 * kMargin));
        p.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void CStaticHyperlink::Open()
{
    if (m_sText.isEmpty())
        return;
    const QUrl url = QUrl::fromUserInput(m_sText);
    const bool bOpened = url.isValid() && QDesktopServices::openUrl(url);
    emit Opened(bOpened);
}

void CStaticHyperlink::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || m_sText.isEmpty()) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    Open();
}

void CStaticHyperlink::keyPressEvent(QKeyEvent* e)
{
    const bool bOpenKey = e->modifiers() == Qt::NoModifier ||
                          (e->modifiers() == Qt::KeypadModifier && e->key() == Qt::Key_Enter);
    if (bOpenKey && !e->isAutoRepeat() &&
        (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        Open();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}
