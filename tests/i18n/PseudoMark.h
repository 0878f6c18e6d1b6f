// SPDX-License-Identifier: Apache-2.0
// The pseudo translation: every text of the .ts wrapped in marks, so that a
// text on screen without them never went through the translator. What the
// program takes apart keeps its place outside the marks: each line of a
// "prompt\ntooltip" pair is wrapped by itself, and a trailing "..." and a
// "\tKey" stay at the end.
#pragma once

#include <QString>
#include <QStringList>

namespace pseudo {

inline const QString kOpen = QStringLiteral("\u27e6");
inline const QString kClose = QStringLiteral("\u27e7");

inline QString MarkLine(QString line)
{
    QString tail;
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        tail = line.mid(tab);
        line.truncate(tab);
    }
    if (line.endsWith(QLatin1String("..."))) {
        tail.prepend(QLatin1String("..."));
        line.chop(3);
    }
    if (line.isEmpty())
        return tail;
    return kOpen + line + kClose + tail;
}

inline QString Mark(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        l = MarkLine(l);
    return lines.join(QLatin1Char('\n'));
}

} // namespace pseudo
