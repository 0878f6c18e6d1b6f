// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/StaticEx.h"

#include <QPainter>

#include "ui/controls/Accessible.h"
#include "ui/controls/Contrast.h"

CStaticEx::CStaticEx(QWidget* pParent) : QWidget(pParent)
{
    accessible::InstallControlInterfaces();
    MakeFont();
}

void CStaticEx::SetWindowText(const QString& sText)
{
    const bool bChanged = m_sText != sText;
    m_sText = sText;
    if (bChanged)
        accessible::NotifyNameChanged(this);
    // Never painted on the spot: the caller may be in the middle of a
    // document update, and a paint now would draw every other dirty widget
    // of the window too, with what they show half changed.
    update();
}

void CStaticEx::MakeFont()
{
    m_font = QFont(m_sFaceName);
    // A height of 24 gives 22 pixels. The floor of 1 covers heights below 3, since Qt rejects a
    // pixel size of 0 or less.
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

QColor CStaticEx::TextColor() const
{
    const QPalette& pal = palette();
    return contrast::FirstReadable({pal.color(QPalette::Light), pal.color(QPalette::BrightText),
                                    pal.color(QPalette::WindowText)},
                                   pal.color(QPalette::Dark), contrast::kLargeText);
}

void CStaticEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    QRect r = rect().adjusted(1, 1, -1, -1);
    r.setLeft(r.left() + 1);
    p.setFont(m_font);
    p.setPen(isEnabled() ? TextColor() : palette().color(QPalette::Button));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
               m_sText);
}
