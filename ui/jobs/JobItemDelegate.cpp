#include "ui/jobs/JobItemDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

CJobItemDelegate::CJobItemDelegate(QObject* pParent) : QStyledItemDelegate(pParent) {}

const QStaticText& CJobItemDelegate::Layout(const QString& text, const QStyleOptionViewItem& option,
                                            int nWidth) const
{
    Key key{text, nWidth};
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return it.value();
    if (m_cache.size() > kMaxCached)
        m_cache.clear();
    QStaticText laid(option.fontMetrics.elidedText(text, Qt::ElideRight, nWidth));
    laid.setTextFormat(Qt::PlainText);
    laid.prepare(QTransform(), option.font);
    return m_cache.insert(key, laid).value();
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
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(
            (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled,
            (option.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
        pStyle->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, pPainter, pWidget);
    }

    const int margin = pStyle->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pWidget) + 1;
    QRect r = option.rect.adjusted(margin, 0, -margin, 0);
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.canConvert<QPixmap>()) {
        const QPixmap pixmap = decoration.value<QPixmap>();
        const QSize size = pixmap.deviceIndependentSize().toSize();
        if (!pixmap.isNull() && r.width() > 0) {
            const QRect target(r.left(), r.top() + (r.height() - size.height()) / 2, size.width(),
                               size.height());
            pPainter->drawPixmap(target.intersected(option.rect), pixmap,
                                 QRect(QPoint(0, 0), pixmap.size()));
            r.setLeft(target.right() + 1 + margin + 2);
        }
    }
    if (r.width() <= 0)
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    const QStaticText& laid = Layout(text, option, r.width());
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                               : QPalette::Inactive;
    pPainter->save();
    pPainter->setFont(option.font);
    pPainter->setPen(option.palette.color(group, (option.state & QStyle::State_Selected)
                                                     ? QPalette::HighlightedText
                                                     : QPalette::Text));
    pPainter->setClipRect(r, Qt::IntersectClip);
    const int y = r.top() + (r.height() - static_cast<int>(laid.size().height())) / 2;
    pPainter->drawStaticText(QPoint(r.left(), y), laid);
    pPainter->restore();
}
