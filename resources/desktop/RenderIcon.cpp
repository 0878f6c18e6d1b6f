// SPDX-License-Identifier: Apache-2.0
// Draws the program's SVG icon as square PNGs for the icon theme:
//   presslet-render-icon SVG OUTDIR SIZE...   writes OUTDIR/SIZE/presslet.png
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

// Loads the SVG once and renders it anew for each size, so small images are not scaled down from
// large ones. Status 2 means bad arguments, 1 an unreadable drawing or a failed save; sizes done
// before a failure stay on disk.
int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SVG OUTDIR SIZE...\n", argv[0]);
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        // Text that does not start with a number gives 0 and ends the run.
        const int size = std::atoi(argv[i]);
        if (size <= 0)
            return 2;
        QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
        // The painter must be finished before the image is saved.
        p.end();
        const QString dir = QDir(QString::fromLocal8Bit(argv[2])).filePath(QString::number(size));
        QDir().mkpath(dir);
        if (!img.save(QDir(dir).filePath(QStringLiteral("presslet.png")), "PNG"))
            return 1;
    }
    return 0;
}
