// SPDX-License-Identifier: Apache-2.0
#include "ui/jobs/JobItemDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <cmath>

#include "ui/controls/ColumnFit.h"
#include "ui/jobs/JobListModel.h"

namespace {

// Paints job cells and answers what they show. PlaceText splits a cell into image and text room,
// and Cut shortens the text to that room; painting and tooltips both rest on these two, so a
// tooltip appears just when the painted text is shortened. CellWidth does the same sum backwards,
// from a text to the width that shows it whole, and must change together with PlaceText. Layout
// keeps prepared texts in m_cache, so that repainting an unchanged cell costs a lookup.
int Margin(const QWidget* pWidget)
{
    const QStyle* pStyle = pWidget != nullptr ? pWidget->style() : QApplication::style();
    return pStyle->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pWidget) + 1;
}

} // namespace

CJobItemDelegate::CJobItemDelegate(QObject* pParent) : QStyledItemDelegate(pParent) {}

// Printer names have their own way of being shortened; other texts lose their end.
QString CJobItemDelegate::Cut(const QString& text, const QFontMetrics& fm, int nWidth,
                              bool bPrinterName)
{
    return bPrinterName ? columnfit::ElidePrinterName(text, fm, nWidth)
                        : fm.elidedText(text, Qt::ElideRight, nWidth);
}

// The reference points into the cache, so it holds only until the next call, which may insert or
// clear.
const QStaticText& CJobItemDelegate::Layout(const QString& text, const QStyleOptionViewItem& option,
                                            int nWidth, bool bPrinterName) const
{
    Key key{text, nWidth, bPrinterName};
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return it.value();
    // Emptied as a whole, with no record of what was used last; the texts on screen are laid out
    // again at their next paint.
    if (m_cache.size() > kMaxCached)
        m_cache.clear();
    QStaticText laid(Cut(text, option.fontMetrics, nWidth, bPrinterName));
    // Otherwise Qt guesses the format, and a document name with tags in it could be drawn as rich
    // text.
    laid.setTextFormat(Qt::PlainText);
    // Does the layout now, for the font that paint sets on the painter; drawing with another font
    // would lay it out again.
    laid.prepare(QTransform(), option.font);
    return m_cache.insert(key, laid).value();
}

// With a margin of 3, a cell 100 wide at 0 and a 16 pixel image, the image takes 3 to 18 and the
// text starts at 24 (18 + 1 + 3 + 2), with 73 pixels left. The text rect can come out with no
// width, which callers check before cutting.
CJobItemDelegate::CTextPlace CJobItemDelegate::PlaceText(const QStyleOptionViewItem& option,
                                                         const QModelIndex& index, QPixmap* pImage,
                                                         QRect* pImageRect) const
{
    CTextPlace place;
    const int margin = Margin(option.widget);
    QRect r = option.rect.adjusted(margin, 0, -margin, 0);
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.canConvert<QPixmap>()) {
        const QPixmap pixmap = decoration.value<QPixmap>();
        // Measured in logical pixels: an image of 32 pixels at a ratio of 2 takes 16.
        const QSize size = pixmap.deviceIndependentSize().toSize();
        if (!pixmap.isNull() && r.width() > 0) {
            const QRect target(r.left(), r.top() + (r.height() - size.height()) / 2, size.width(),
                               size.height());
            if (pImage != nullptr)
                *pImage = pixmap;
            if (pImageRect != nullptr)
                *pImageRect = target;
            r.setLeft(target.right() + 1 + margin + 2);
        }
    }
    place.rect = r;
    place.text = index.data(Qt::DisplayRole).toString();
    place.bPrinterName = index.column() == CJobListModel::COL_PRINTER;
    return place;
}

int CJobItemDelegate::CellWidth(const QWidget* pView, const QString& text, int nImage)
{
    const int margin = Margin(pView);
    const QFontMetricsF fm(pView != nullptr ? pView->font() : QFont());
    // Cutting measures in fractions of a pixel: a rounded width can be a
    // hair too narrow.
    const int nText = static_cast<int>(std::ceil(fm.horizontalAdvance(text))) + 1;
    // The margins and the gap of PlaceText added up: with a margin of 3 and a 16 pixel image, a
    // text of 73 needs 3 * 3 + 16 + 2 + 73 = 100.
    return nImage > 0 ? 3 * margin + nImage + 2 + nText : 2 * margin + nText;
}

QString CJobItemDelegate::ShownText(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const CTextPlace place = PlaceText(option, index);
    // No room gives an empty text, which differs from the whole one, so helpEvent still offers the
    // tooltip.
    if (place.rect.width() <= 0)
        return {};
    return Cut(place.text, option.fontMetrics, place.rect.width(), place.bPrinterName);
}

QSize CJobItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    int nImage = 0;
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.canConvert<QPixmap>())
        nImage = decoration.value<QPixmap>().deviceIndependentSize().toSize().width();
    const int nHeight = std::max(option.fontMetrics.height(), nImage);
    return {CellWidth(option.widget, text, nImage), nHeight};
}

bool CJobItemDelegate::helpEvent(QHelpEvent* pEvent, QAbstractItemView* pView,
                                 const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Other kinds of help, and calls without an event or view, are left to the base class.
    if (pEvent == nullptr || pView == nullptr || pEvent->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(pEvent, pView, option, index);
    const CTextPlace place = PlaceText(option, index);
    const QString shown = ShownText(option, index);
    if (place.text.isEmpty() || shown == place.text) {
        // Nothing is hidden: no tooltip.
        QToolTip::hideText();
        // Reports the event as handled, here and below, so the search for a tooltip ends with this
        // cell.
        return true;
    }
    // The rect is in viewport coordinates, hence that widget; the tooltip goes away when the
    // pointer leaves the cell.
    QToolTip::showText(pEvent->globalPos(), place.text, pView->viewport(), option.rect);
    return true;
}

void CJobItemDelegate::paint(QPainter* pPainter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    // A hidden column is drawn at width 0: nothing to read or draw.
    if (option.rect.width() <= 0 || option.rect.height() <= 0)
        return;
    // The view's option has the state, palette and font already; this model
    // gives only a text and, in the first column, an image, so those two are
    // all that is asked of it (not every role, as initStyleOption would).
    const QWidget* pWidget = option.widget;
    QStyle* pStyle = pWidget != nullptr ? pWidget->style() : QApplication::style();

    // The background and selection as the style draws them, without the
    // item layout of a whole styled item, then our own image and text.
    pStyle->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, pPainter, pWidget);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Takes over the part both options share, such as rect, state and palette; the background
        // colour is the focus option's own and is set next.
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(
            (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled,
            (option.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
        pStyle->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, pPainter, pWidget);
    }

    QPixmap pixmap;
    QRect target;
    const CTextPlace place = PlaceText(option, index, &pixmap, &target);
    // The source rect is in the image's own pixels and the target in logical ones, so an image for
    // a scaled screen keeps its full detail.
    if (!pixmap.isNull())
        pPainter->drawPixmap(target.intersected(option.rect), pixmap,
                             QRect(QPoint(0, 0), pixmap.size()));
    const QRect& r = place.rect;
    // Comes after the image, so a column too narrow for text still shows its picture.
    if (r.width() <= 0 || place.text.isEmpty())
        return;
    const QStaticText& laid = Layout(place.text, option, r.width(), place.bPrinterName);
    // Disabled outranks the window's state; an enabled cell in a window without the focus takes
    // the inactive colours.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                               : QPalette::Inactive;
    // The view uses the same painter for the following cells, so font, pen and clip must not leak
    // into them.
    pPainter->save();
    pPainter->setFont(option.font);
    pPainter->setPen(option.palette.color(group, (option.state & QStyle::State_Selected)
                                                     ? QPalette::HighlightedText
                                                     : QPalette::Text));
    // Narrows the clip already set instead of replacing it, so the text stays inside the area
    // being painted too.
    pPainter->setClipRect(r, Qt::IntersectClip);
    // Centres the line: a text 14 high in a cell of 20 starts 3 below its top.
    const int y = r.top() + (r.height() - static_cast<int>(laid.size().height())) / 2;
    pPainter->drawStaticText(QPoint(r.left(), y), laid);
    pPainter->restore();
}
