// SPDX-License-Identifier: Apache-2.0
// presslet_pseudo_ts IN.ts OUT.ts: writes the pseudo translation of every
// message of IN.ts (see PseudoMark.h), for lrelease to compile.
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdio>

#include "tests/i18n/PseudoMark.h"

// Streams the input .ts through an XML reader and writes a new .ts as it goes, holding one message
// at a time. The context name read last is kept, and each message goes out under a context element
// of its own, so nothing has to be gathered first. The exit code is 2 for wrong arguments, 1 when
// a file cannot be opened, the XML is malformed or no message was found, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: presslet_pseudo_ts IN.ts OUT.ts\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "presslet_pseudo_ts: cannot open %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    QXmlStreamReader r(&in);
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeDTD(QStringLiteral("<!DOCTYPE TS>"));
    w.writeStartElement(QStringLiteral("TS"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("2.1"));
    w.writeAttribute(QStringLiteral("language"), QStringLiteral("en"));
    QString context;
    int messages = 0;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == QLatin1String("name")) {
            context = r.readElementText();
        } else if (r.name() == QLatin1String("message")) {
            const bool bNumerus =
                r.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            QString source, comment;
            // Ends at the closing tag of the message. Each child has to be consumed whole, so
            // locations and any translation already there are skipped.
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("source"))
                    source = r.readElementText();
                else if (r.name() == QLatin1String("comment"))
                    comment = r.readElementText();
                else
                    r.skipCurrentElement();
            }
            w.writeStartElement(QStringLiteral("context"));
            w.writeTextElement(QStringLiteral("name"), context);
            w.writeStartElement(QStringLiteral("message"));
            if (bNumerus)
                w.writeAttribute(QStringLiteral("numerus"), QStringLiteral("yes"));
            w.writeTextElement(QStringLiteral("source"), source);
            // The comment is part of the key a text is looked up by, so it has to be carried over.
            if (!comment.isEmpty())
                w.writeTextElement(QStringLiteral("comment"), comment);
            w.writeStartElement(QStringLiteral("translation"));
            // English has two number forms, singular and plural, and both get the same marked
            // text.
            if (bNumerus) {
                w.writeTextElement(QStringLiteral("numerusform"), pseudo::Mark(source));
                w.writeTextElement(QStringLiteral("numerusform"), pseudo::Mark(source));
            } else {
                w.writeCharacters(pseudo::Mark(source));
            }
            w.writeEndElement();
            w.writeEndElement();
            w.writeEndElement();
            ++messages;
        }
    }
    w.writeEndDocument();
    // A parse error also ends the loop above, so it shows only here, after part of the output has
    // been written.
    if (r.hasError()) {
        std::fprintf(stderr, "presslet_pseudo_ts: %s: %s\n", argv[1],
                     r.errorString().toLocal8Bit().constData());
        return 1;
    }
    return messages > 0 ? 0 : 1;
}
