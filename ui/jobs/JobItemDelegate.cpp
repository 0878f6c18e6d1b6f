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
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* pWidget = opt.widget;
    QStyle* pStyle = pWidget != nullptr ? pWidget->style() : QApplication::style();

    // The background and selection as the style draws them, then our own
    // image and text.
    const QString text = opt.text;
    const QIcon icon = opt.icon;
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDisplay;
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    pStyle->drawControl(QStyle::CE_ItemViewItem, &opt, pPainter, pWidget);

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
    if (text.isEmpty() || r.width() <= 0)
        return;
    const QStaticText& laid = Layout(text, opt, r.width());
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    pPainter->save();
    pPainter->setFont(opt.font);
    pPainter->setPen(opt.palette.color(
        group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    pPainter->setClipRect(r, Qt::IntersectClip);
    const int y = r.top() + (r.height() - static_cast<int>(laid.size().height())) / 2;
    pPainter->drawStaticText(QPoint(r.left(), y), laid);
    pPainter->restore();
}
