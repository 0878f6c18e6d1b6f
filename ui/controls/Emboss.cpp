// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/Emboss.h"

#include <QImage>
#include <QPaintDevice>

// Reduces the icon to a one-colour silhouette and draws it twice, the light copy first so that the
// dark one covers all but its lower right edge.
void DrawEmbossedIcon(QPainter& p, const QRect& r, const QIcon& icon, const QPalette& pal)
{
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QImage shape =
        icon.pixmap(r.size(), dpr).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Only the opaque part of the picture forms the shape.
    QImage mask(shape.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    for (int y = 0; y < shape.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(mask.scanLine(y));
        // The cut is hard: alpha 97 becomes fully opaque and 96 fully clear, so soft edges leave
        // no half-tones.
        for (int x = 0; x < shape.width(); ++x)
            dst[x] = qAlpha(src[x]) > 96 ? 0xFF000000u : 0u;
    }
    const QPalette::ColorRole roles[] = {QPalette::Light, QPalette::Dark};
    const QPoint offsets[] = {QPoint(1, 1), QPoint(0, 0)};
    for (int i = 0; i < 2; ++i) {
        QImage tinted = mask;
        QPainter tp(&tinted);
        // SourceIn replaces the colour but keeps the mask's alpha.
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(tinted.rect(), pal.color(roles[i]));
        tp.end();
        // Set after the fill, which works in raw pixels; at ratio 2 a 32-pixel image then draws 16
        // wide.
        tinted.setDevicePixelRatio(dpr);
        p.drawImage(r.topLeft() + offsets[i], tinted);
    }
}
