// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/MenuSpawn.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <functional>

#include "platform/toolkit/MenuKeys.h"
#include "resources/Images.h"
#include "ui/controls/Emboss.h"

namespace {
// Draws context menus in the program's own look and pairs command numbers with images. The
// constructor takes colours, font and check mark from the application, so a QApplication must
// exist first. RemapMenu then sets the shared Style on a menu and its submenus, and Qt calls that
// style back to measure and paint each item. The style keeps no look of its own but reads the
// owner's members at every call, so the owner has to stay alive while its menus are in use.
constexpr int kImage = 16;  // command image size
constexpr int kGutter = 24; // column of the image or check mark
constexpr int kTextGap = 6; // after the gutter
constexpr int kArrow = 16;  // room for a submenu arrow
} // namespace

// Measures and draws the items of the menus it is set on.
class CMenuSpawn::Style : public QProxyStyle
{
public:
    // Building the base from the style's name gives the proxy an instance of its own. Passing the
    // application's style object instead would hand its ownership to this proxy.
    explicit Style(CMenuSpawn& owner) : QProxyStyle(QApplication::style()->name()), m_owner(owner)
    {
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* opt, const QSize& size,
                           const QWidget* w) const override
    {
        const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
        // Everything but a menu item, such as the menu's panel, is left to the base style. The
        // cast gives null when the option is of another type.
        if (type != CT_MenuItem || !mi)
            return QProxyStyle::sizeFromContents(type, opt, size, w);
        const QFontMetrics fm(m_owner.m_menuFont);
        if (mi->menuItemType == QStyleOptionMenuItem::Separator)
            return {size.width(), 8};
        // "Open\tCtrl+O" splits into "Open" and "Ctrl+O"; a text without a tab leaves the
        // accelerator empty. DrawItem splits the same way, so the two must change together.
        const QString sText = mi->text.section(QLatin1Char('\t'), 0, 0);
        const QString sAccel = mi->text.section(QLatin1Char('\t'), 1);
        // A text 50 wide needs 24 + 6 + 50 + 16 = 96; an accelerator 40 wide adds 12 + 40, making
        // 148. The arrow's room is counted for every item, as DrawItem keeps it free in every row.
        int cx = kGutter + kTextGap + fm.horizontalAdvance(sText) + kArrow;
        if (!sAccel.isEmpty())
            cx += 2 * kTextGap + fm.horizontalAdvance(sAccel);
        // The 6 extra pixels leave room for the frame that DrawItem puts 3 pixels outside the
        // image on each side. A font 15 high gives max(21, 22) = 22.
        return {cx, qMax(fm.height() + 6, kImage + 6)};
    }

    void drawControl(ControlElement element, const QStyleOption* opt, QPainter* p,
                     const QWidget* w) const override
    {
        const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
        if (element != CE_MenuItem || !mi) {
            QProxyStyle::drawControl(element, opt, p, w);
            return;
        }
        DrawItem(*mi, *p, w);
    }

private:
    void DrawItem(const QStyleOptionMenuItem& mi, QPainter& p, const QWidget* w) const
    {
        const CMenuSpawn& o = m_owner;
        const QRect r = mi.rect;
        p.save();
        p.fillRect(r, o.m_crMenu);
        if (mi.menuItemType == QStyleOptionMenuItem::Separator) {
            // In a separator row 8 high starting at 0 the centre is 3, so the dark line falls on 3
            // and the light one on 4, which looks engraved.
            const int y = r.center().y();
            p.setPen(o.m_crButtonShadow);
            p.drawLine(r.left() + 2, y, r.right() - 2, y);
            p.setPen(o.m_crButtonHighlight);
            p.drawLine(r.left() + 2, y + 1, r.right() - 2, y + 1);
            p.restore();
            return;
        }
        const bool bEnabled = mi.state & State_Enabled;
        // A greyed item never counts as selected, so it gets neither the highlight nor the raised
        // frame.
        const bool bSelected = (mi.state & State_Selected) && bEnabled;
        const bool bChecked = mi.checkType != QStyleOptionMenuItem::NotCheckable && mi.checked;
        const QRect gutter(r.left(), r.top(), kGutter, r.height());
        // The image is centred in the gutter: (24 - 16) / 2 = 4 from the left and, in a row 22
        // high, 3 from the top.
        const QRect imageRect(gutter.left() + (kGutter - kImage) / 2,
                              r.top() + (r.height() - kImage) / 2, kImage, kImage);

        // The selection covers the text; an image gets a raised frame.
        const QRect textArea = r.adjusted(kGutter + 1, 0, 0, 0);
        // With an image or check mark in the gutter the highlight starts at 25, beside it, so that
        // the frame stays visible. Otherwise it fills the whole row.
        if (bSelected)
            p.fillRect(mi.icon.isNull() && !bChecked ? r : textArea, o.m_crHighlight);

        if (!mi.icon.isNull()) {
            // An item with an image shows its checked state as a sunken frame on a light ground;
            // the check mark is drawn only where there is no image. Checked is tested before
            // selected, so a checked image stays sunken under the selection.
            if (bChecked) {
                p.fillRect(imageRect.adjusted(-2, -2, 2, 2), o.m_crButtonHighlight);
                DrawEdge(p, imageRect.adjusted(-3, -3, 3, 3), true);
            } else if (bSelected) {
                DrawEdge(p, imageRect.adjusted(-3, -3, 3, 3), false);
            }
            if (bEnabled)
                mi.icon.paint(&p, imageRect);
            else
                DrawEmbossedIcon(p, imageRect, mi.icon, PaletteFor(o));
        } else if (bChecked) {
            if (bEnabled)
                o.m_checkImage.paint(&p, imageRect);
            else
                DrawEmbossedIcon(p, imageRect, o.m_checkImage, PaletteFor(o));
        }

        const QString sText = mi.text.section(QLatin1Char('\t'), 0, 0);
        const QString sAccel = mi.text.section(QLatin1Char('\t'), 1);
        // The right edge stops short of the arrow column, so right-aligned accelerators line up
        // whether or not a row has a submenu.
        const QRect textRect = r.adjusted(kGutter + kTextGap, 0, -kArrow, 0);
        p.setFont(o.m_menuFont);
        const int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
        auto drawText = [&](const QColor& c, const QPoint& shift) {
            p.setPen(c);
            p.drawText(textRect.translated(shift), flags | Qt::AlignLeft, sText);
            if (!sAccel.isEmpty())
                p.drawText(textRect.translated(shift), flags | Qt::AlignRight, sAccel);
        };
        if (!bEnabled) {
            // The light copy goes down first, one pixel right and down, and the grey text over it.
            // In the other order the light copy would cover the grey letters.
            if (!bSelected)
                drawText(o.m_crButtonHighlight, QPoint(1, 1));
            drawText(o.m_crGrayText, QPoint());
        } else {
            drawText(bSelected ? o.m_crHighlightText : o.m_crMenuText, QPoint());
        }

        if (mi.menuItemType == QStyleOptionMenuItem::SubMenu) {
            // A copy, because the option is const and the arrow needs its own rectangle and
            // colour. With the row's right edge at 99 the arrow gets 12 pixels, from 85 to 96.
            QStyleOption arrow = mi;
            arrow.rect = QRect(r.right() - kArrow + 2, r.top(), kArrow - 4, r.height());
            arrow.palette.setColor(QPalette::ButtonText,
                                   bSelected ? o.m_crHighlightText : o.m_crMenuText);
            QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, &p, w);
        }
        p.restore();
    }

    void DrawEdge(QPainter& p, const QRect& r, bool bSunken) const
    {
        // The first colour draws the top and left edges, the second the bottom and right ones;
        // swapping the two turns a raised frame into a sunken one.
        const QColor a = bSunken ? m_owner.m_crButtonShadow : m_owner.m_crButtonHighlight;
        const QColor b = bSunken ? m_owner.m_crButtonHighlight : m_owner.m_crButtonShadow;
        p.setPen(a);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(b);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }

    static QPalette PaletteFor(const CMenuSpawn& o)
    {
        QPalette pal;
        // Only Light and Dark are set here; the other roles keep the application's defaults.
        pal.setColor(QPalette::Light, o.m_crButtonHighlight);
        pal.setColor(QPalette::Dark, o.m_crButtonShadow);
        return pal;
    }

    CMenuSpawn& m_owner;
};

CMenuSpawn::CMenuSpawn()
{
    const QPalette pal = QApplication::palette("QMenu");
    m_crMenuText = pal.color(QPalette::Active, QPalette::WindowText);
    m_crHighlightText = pal.color(QPalette::Active, QPalette::HighlightedText);
    m_crButtonFace = pal.color(QPalette::Active, QPalette::Button);
    m_crMenu = pal.color(QPalette::Active, QPalette::Window);
    m_crHighlight = pal.color(QPalette::Active, QPalette::Highlight);
    m_crButtonHighlight = pal.color(QPalette::Active, QPalette::Light);
    m_crButtonShadow = pal.color(QPalette::Active, QPalette::Dark);
    m_crGrayText = pal.color(QPalette::Disabled, QPalette::Text);
    m_menuFont = QApplication::font("QMenu");
    m_checkImage = images::CheckMarkImage();
    // The style holds a reference to this object, which is one reason the class cannot be copied.
    m_pStyle = std::make_unique<Style>(*this);
}

CMenuSpawn::~CMenuSpawn() = default;

BOOL CMenuSpawn::LoadToolBarResource(UINT nToolBarId)
{
    if (nToolBarId != 128)
        return FALSE;
    for (UINT nCommand : images::CommandImageIds())
        AddCommandImage(nCommand, images::CommandImage(nCommand));
    return TRUE;
}

void CMenuSpawn::AddCommandImage(UINT nCommand, const QIcon& icon)
{
    if (auto it = m_mapCommandImage.find(nCommand); it != m_mapCommandImage.end()) {
        // A known command keeps its index and only its picture changes, so indexes handed out
        // earlier stay valid.
        m_imageList[size_t(it->second)] = icon;
        return;
    }
    // The size before the push is the new image's index: the first command gets 0, the third 2.
    m_mapCommandImage[nCommand] = int(m_imageList.size());
    m_imageList.push_back(icon);
}

int CMenuSpawn::FindImageIndex(UINT nCommand) const
{
    auto it = m_mapCommandImage.find(nCommand);
    return it == m_mapCommandImage.end() ? -1 : it->second;
}

QIcon CMenuSpawn::CommandImage(UINT nCommand) const
{
    const int n = FindImageIndex(nCommand);
    return n < 0 ? QIcon() : m_imageList[size_t(n)];
}

UINT CMenuSpawn::CommandOf(const QAction* pAction)
{
    bool bOk = false;
    // Without an action or a number in its data the result is 0, which RemapMenu takes as no
    // command.
    const uint n = pAction ? pAction->data().toUInt(&bOk) : 0;
    return bOk ? n : 0;
}

void CMenuSpawn::RemapMenu(QMenu* pMenu)
{
    if (!pMenu)
        return;
    // QMenu does not take ownership of a style set on it; m_pStyle keeps it alive.
    pMenu->setStyle(m_pStyle.get());
    pMenu->setFont(m_menuFont);
    for (QAction* a : pMenu->actions()) {
        // An item that opens a submenu is only descended into and gets no command image. An item
        // whose command has no image keeps the icon it already had.
        if (QMenu* sub = a->menu())
            RemapMenu(sub);
        else if (const UINT n = CommandOf(a); n && FindImageIndex(n) >= 0)
            a->setIcon(CommandImage(n));
        // Qt can be set to leave icons out of menus. The style would then receive a null icon and
        // draw none.
        a->setIconVisibleInMenu(true);
    }
}

QAction* CMenuSpawn::TrackPopupMenu(QMenu* pMenu, const QPoint& ptGlobal)
{
    RemapMenu(pMenu);
    if (pMenu == nullptr)
        return nullptr;
    // A greyed item must not swallow the letter of an enabled one, in the
    // popup and in its submenus alike.
    std::function<void(QMenu*)> skip = [&skip](QMenu* m) {
        SkipGreyedMnemonics(m);
        for (QAction* a : m->actions())
            if (a->menu() != nullptr)
                skip(a->menu());
    };
    // Runs before exec, which returns only when the menu has closed. The walk is held in a
    // std::function because it calls itself for submenus.
    skip(pMenu);
    return pMenu->exec(ptGlobal);
}
