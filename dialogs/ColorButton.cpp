// SPDX-License-Identifier: Apache-2.0
#include "dialogs/ColorButton.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// Red sits in the lowest byte: 0x00FF8000 becomes red 0, green 128, blue 255. FromQColor packs the
// bytes back in the same order.
QColor ToQColor(DWORD cr)
{
    return QColor(int(cr & 0xFF), int((cr >> 8) & 0xFF), int((cr >> 16) & 0xFF));
}

DWORD FromQColor(const QColor& c)
{
    return DWORD(c.red()) | DWORD(c.green()) << 8 | DWORD(c.blue()) << 16;
}

bool AskWithDialog(QWidget* pParent, DWORD& cr)
{
    const QColor c = QColorDialog::getColor(ToQColor(cr), pParent);
    // Cancelling yields an invalid colour, and cr then keeps its value.
    if (!c.isValid())
        return false;
    cr = FromQColor(c);
    return true;
}

} // namespace

std::function<bool(QWidget*, DWORD&)> CColorButton::s_fnChooseColor = AskWithDialog;

CColorButton::CColorButton(QWidget* pParent) : QPushButton(pParent)
{
    setFixedSize(36, 22);
    connect(this, &QPushButton::clicked, this, &CColorButton::Choose);
}

void CColorButton::SetColor(DWORD cr)
{
    // Dropping the top byte keeps the value in the form FromQColor gives, which the comparison in
    // Choose relies on.
    m_cr = cr & 0x00FFFFFF;
    update();
}

void CColorButton::Choose()
{
    DWORD cr = m_cr;
    // An emptied hook falls back to the standard dialog.
    const auto& choose = s_fnChooseColor ? s_fnChooseColor : AskWithDialog;
    if (!choose(this, cr) || cr == m_cr)
        return;
    SetColor(cr);
    // Only a real change made through the chooser is signalled; SetColor alone just repaints.
    emit ColorChanged(m_cr);
}

void CColorButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    p.drawControl(QStyle::CE_PushButton, opt);
    const QRect swatch = rect().adjusted(6, 5, -6, -5);
    p.fillRect(swatch, isEnabled() ? ToQColor(m_cr) : palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
}
