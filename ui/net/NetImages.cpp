/*
 * Maps an image index to an icon: a printer from the icon theme, with a drawn one as fallback, or
 * a standard icon of the application's style. Each answer is kept in a static table without a
 * lock, so calls belong on the GUI thread.
 */
#include "ui/net/NetImages.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

// A 16-pixel printer, drawn here so that the tree needs no picture files.
QIcon PrinterIcon()
{
    // 32 device pixels at ratio 2 give a 16 by 16 drawing area, which the coordinates below use.
    QPixmap pm(32, 32);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(170, 176, 186));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.2, 1.2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 160, 60));
    p.drawEllipse(QPointF(12.5, 8.5), 0.9, 0.9);
    return QIcon(pm);
}

} // namespace

QIcon NetImage(int index)
{
    static QHash<int, QIcon> cache;
    auto it = cache.find(index);
    if (it != cache.end())
        return *it;
    QIcon icon;
    QStyle* style = QApplication::style();
    switch (index) {
    case 12:
        icon = QIcon::fromTheme(QStringLiteral("printer"), PrinterIcon());
        break;
    case 27:
        icon = style->standardIcon(QStyle::SP_ComputerIcon);
        break;
    case 28:
        icon = style->standardIcon(QStyle::SP_DriveNetIcon);
        break;
    case 29:
        icon = style->standardIcon(QStyle::SP_DirIcon);
        break;
    default:
        break;
    }
    // Unlisted indices are stored too, as a null icon. A later style change does not alter stored
    // icons.
    cache.insert(index, icon);
    return icon;
}
