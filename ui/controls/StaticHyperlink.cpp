/*
 * Draws its text as a link and, on a left-button release, turns that same text into a URL for the
 * desktop, reporting the result through Opened.
 */
#include "ui/controls/StaticHyperlink.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

CStaticHyperlink::CStaticHyperlink(const QString& sText, QWidget* pParent)
    : QWidget(pParent), m_sText(sText)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CStaticHyperlink::SetWindowText(const QString& sText)
{
    m_sText = sText;
    // The size hint depends on the text, so the layout must be told to ask for it again.
    updateGeometry();
    update();
}

QSize CStaticHyperlink::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_sText) + 2, fm.height()};
}

void CStaticHyperlink::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont f = font();
    f.setUnderline(true);
    p.setFont(f);
    p.setPen(QColor(0x00, 0x00, 0xFF));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_sText);
}

void CStaticHyperlink::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || m_sText.isEmpty()) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    // fromUserInput adds a missing scheme, so a bare host name becomes a web address. An invalid
    // result skips openUrl and is reported as false.
    const QUrl url = QUrl::fromUserInput(m_sText);
    const bool bOpened = url.isValid() && QDesktopServices::openUrl(url);
    emit Opened(bOpened);
}
