#include "ui/controls/StaticEx.h"

#include <QPainter>

CStaticEx::CStaticEx(QWidget* pParent) : QWidget(pParent)
{
    MakeFont();
}

void CStaticEx::SetWindowText(const QString& sText)
{
    m_sText = sText;
    // Never painted on the spot: the caller may be in the middle of a
    // document update, and a paint now would draw every other dirty widget
    // of the window too, with what they show half changed.
    update();
}

void CStaticEx::MakeFont()
{
    m_font = QFont(m_sFaceName);
    m_font.setPixelSize(qMax(1, height() - 2));
    // The weight scale here is the classic 100..900 one.
    m_font.setWeight(QFont::Weight(qBound(1, m_nWeight, 1000)));
    m_font.setStyleHint(QFont::Serif, QFont::PreferQuality);
}

void CStaticEx::resizeEvent(QResizeEvent* e)
{
    MakeFont();
    QWidget::resizeEvent(e);
}

void CStaticEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    QRect r = rect().adjusted(1, 1, -1, -1);
    r.setLeft(r.left() + 1);
    p.setFont(m_font);
    p.setPen(isEnabled() ? QColor(Qt::white) : palette().color(QPalette::Button));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
               m_sText);
}
