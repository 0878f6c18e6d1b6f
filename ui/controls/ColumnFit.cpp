// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/ColumnFit.h"

namespace columnfit {

QString ElidePrinterName(const QString& sName, const QFontMetrics& fm, int nWidth)
{
    if (fm.horizontalAdvance(sName) <= nWidth)
        return sName;
    // Fifty queues of one server differ only after the last backslash.
    const qsizetype last = sName.lastIndexOf(QLatin1Char('\\'));
    if (sName.startsWith(QLatin1Char('\\')) && last > 0 && last + 1 < sName.size()) {
        const QString sQueue = sName.mid(last);
        // A pixel to spare: the two parts are measured apart.
        const int nRoom = nWidth - fm.horizontalAdvance(sQueue) - 1;
        if (nRoom > fm.horizontalAdvance(QChar(0x2026))) {
            const QString sServer = fm.elidedText(sName.left(last), Qt::ElideRight, nRoom);
            if (!sServer.isEmpty())
                return sServer + sQueue;
        }
    }
    return fm.elidedText(sName, Qt::ElideMiddle, nWidth);
}

} // namespace columnfit
