// SPDX-License-Identifier: Apache-2.0
// The German translation is complete and keeps what the program relies on:
// placeholders, printf conversions, the accelerator mark, the key after a
// tab, the lines of a "prompt\ntooltip" pair, a trailing "...".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTranslator>
#include <QXmlStreamReader>

#include <string>
#include <vector>

#include "platform/framework/Translations.h"

namespace {

// Reads the German .ts into a list of messages and compares each translation with its source, then
// checks that the compiled file is found for the right locales. ReadTs makes one CMessage per
// message element, and Problems turns a pair of source and translation into a list of complaints,
// an empty list being a pass. One test feeds Problems a table of good and broken pairs without
// touching a file, another feeds it what ReadTs returned.
struct CMessage {
    QString context, source;
    QStringList translations; // one per numerus form
    // Stays false when the message has no translation element at all.
    bool bFinished = false;
};

// On failure returns what was read so far and sets *pError, which is left alone on success. The
// caller therefore passes an empty string and looks at it before using the list.
std::vector<CMessage> ReadTs(const QString& path, QString* pError)
{
    std::vector<CMessage> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *pError = QStringLiteral("cannot open ") + path;
        return out;
    }
    QXmlStreamReader r(&f);
    QString context;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == QLatin1String("name")) {
            context = r.readElementText();
        } else if (r.name() == QLatin1String("message")) {
            CMessage m;
            m.context = context;
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("source")) {
                    m.source = r.readElementText();
                } else if (r.name() == QLatin1String("translation")) {
                    const QStringView type = r.attributes().value(QLatin1String("type"));
                    // A finished translation carries no type attribute; whatever value is there,
                    // such as "unfinished", counts as not finished.
                    m.bFinished = type.isEmpty();
                    QString text;
                    bool bForms = false;
                    // Read piece by piece, since the element holds either plain characters or
                    // numerusform children, and readElementText would raise an error on a child.
                    // Characters may come in several pieces, so they are appended. Blanks between
                    // the forms end up in text too, which is then dropped.
                    while (!r.atEnd()) {
                        r.readNext();
                        if (r.isCharacters())
                            text += r.text();
                        else if (r.isStartElement() && r.name() == QLatin1String("numerusform")) {
                            bForms = true;
                            m.translations << r.readElementText();
                        } else if (r.isEndElement() && r.name() == QLatin1String("translation"))
                            break;
                    }
                    // An empty translation still adds one empty string, so that Problems gets to
                    // report it.
                    if (!bForms)
                        m.translations << text;
                } else {
                    r.skipCurrentElement();
                }
            }
            out.push_back(m);
        }
    }
    if (r.hasError())
        *pError = QStringLiteral("%1:%2: %3").arg(path).arg(r.lineNumber()).arg(r.errorString());
    return out;
}

// The whole of each match, in the order of the text.
QStringList Matches(const QRegularExpression& re, const QString& s)
{
    QStringList out;
    for (auto it = re.globalMatch(s); it.hasNext();)
        out << it.next().captured(0);
    return out;
}

// Single '&' marks (an accelerator), "&&" being a literal ampersand.
int Accelerators(const QString& s)
{
    int n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('&'))
            continue;
        // Steps over the second '&' of a pair, so "Save && quit" counts 0 and "&Da&tei" counts 2.
        if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&'))
            ++i;
        else
            ++n;
    }
    return n;
}

// The tab itself is kept, so a text ending in a bare tab differs from one without a tab.
QString AfterTab(const QString& s)
{
    const qsizetype tab = s.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QString() : s.mid(tab);
}

// What a translation breaks of its source; empty when nothing.
QStringList Problems(const QString& source, const QString& translation)
{
    QStringList out;
    // Returned alone, since the other checks would only list everything the empty text lacks.
    if (translation.trimmed().isEmpty())
        return {QStringLiteral("no translation")};
    static const QRegularExpression numbered(QStringLiteral("%L?\\d+"));
    QStringList a = Matches(numbered, source), b = Matches(numbered, translation);
    // Sorted because numbered placeholders may change places: "%1 of %2" and "%2 von %1" both give
    // %1, %2. A missing, extra or repeated one still shows.
    a.sort();
    b.sort();
    if (a != b)
        out << QStringLiteral("placeholders %1 became %2").arg(a.join(','), b.join(','));
    // printf conversions, in order, since the arguments come in order.
    static const QRegularExpression printf(
        QStringLiteral("%[-+ #0]*(\\d+|\\*)?(\\.\\d+)?(hh|h|ll|l|z|j|t)?[diouxXeEfgGcsp%]"));
    // Not sorted: "Error %lu: %s" gives %lu, %s while "Fehler %s: %lu" gives %s, %lu, which would
    // print the wrong arguments.
    const QStringList pa = Matches(printf, source), pb = Matches(printf, translation);
    if (pa != pb)
        out << QStringLiteral("printf conversions %1 became %2").arg(pa.join(','), pb.join(','));
    if (Accelerators(source) != Accelerators(translation))
        out << QStringLiteral("accelerator marks %1 became %2")
                   .arg(Accelerators(source))
                   .arg(Accelerators(translation));
    if (AfterTab(source) != AfterTab(translation))
        out << QStringLiteral("key '%1' became '%2'").arg(AfterTab(source), AfterTab(translation));
    if (source.count(QLatin1Char('\n')) != translation.count(QLatin1Char('\n')))
        out << QStringLiteral("line count changed");
    // Both texts are cut at the tab so that the checks of the ending see "&Open..." and not the
    // key after it.
    const QString bare = source.left(
        source.indexOf(QLatin1Char('\t')) < 0 ? source.size() : source.indexOf(QLatin1Char('\t')));
    const QString bareT = translation.left(translation.indexOf(QLatin1Char('\t')) < 0
                                               ? translation.size()
                                               : translation.indexOf(QLatin1Char('\t')));
    if (bare.endsWith(QLatin1String("...")) != bareT.endsWith(QLatin1String("...")))
        out << QStringLiteral("trailing ... changed");
    // One way only: a translation may add such an ending but not lose one, since the program may
    // put a value right behind it.
    for (const QChar c : {QLatin1Char(' '), QLatin1Char(':'), QLatin1Char('\n')})
        if (bare.endsWith(c) && !bareT.endsWith(c))
            out << QStringLiteral("lost the trailing '%1'").arg(c);
    if (bare.startsWith(QLatin1Char(' ')) != bareT.startsWith(QLatin1Char(' ')))
        out << QStringLiteral("leading space changed");
    return out;
}

TEST(TranslationCheck, FindsWhatABrokenTranslationLoses)
{
    struct {
        const char* source;
        const char* translation;
        bool bBroken;
    } cases[] = {
        {"&File", "&Datei", false},
        {"&File", "Datei", true},
        {"&File", "&Da&tei", true},
        {"Save && quit", "Speichern && beenden", false},
        {"&Open...\tCtrl+O", "Ö&ffnen...\tCtrl+O", false},
        {"&Open...\tCtrl+O", "Ö&ffnen...\tStrg+O", true},
        {"&Open...\tCtrl+O", "Ö&ffnen\tCtrl+O", true},
        {"%1 of %2", "%2 von %1", false},
        {"%1 of %2", "%1 von %3", true},
        {"%1 of %2", "%1 von", true},
        {"Initializing Printer: %s", "Drucker wird initialisiert: %s", false},
        {"Error %lu: %s", "Fehler %s: %lu", true},
        {"Error %lu: %s", "Fehler %d: %s", true},
        {"Open a workspace\nOpen", "Arbeitsbereich öffnen\nÖffnen", false},
        {"Open a workspace\nOpen", "Arbeitsbereich öffnen", true},
        {"Name:", "Name", true},
        {"Printer: ", "Drucker:", true},
        {"Ready", "", true},
    };
    for (const auto& c : cases) {
        const QStringList p =
            Problems(QString::fromUtf8(c.source), QString::fromUtf8(c.translation));
        // Fails both for a loss that goes unnoticed and for a good translation that is reported.
        // Which complaint was made is not compared.
        EXPECT_EQ(!p.isEmpty(), c.bBroken)
            << c.source << " -> " << c.translation << ": " << p.join("; ").toStdString();
    }
}

TEST(GermanTranslation, IsCompleteAndKeepsWhatTheProgramNeeds)
{
    QString error;
    const std::vector<CMessage> messages =
        ReadTs(QStringLiteral(PRESSLET_TS_DIR "/presslet_de.ts"), &error);
    // Fatal, as the loop below would pass over an empty list without a single check.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(messages.empty());
    int finished = 0;
    for (const CMessage& m : messages) {
        const std::string where = (m.context + QStringLiteral(": ") + m.source).toStdString();
        EXPECT_TRUE(m.bFinished) << "unfinished: " << where;
        // Without this a message that has no translation element would skip the inner loop
        // unchecked.
        ASSERT_FALSE(m.translations.isEmpty()) << where;
        for (const QString& t : m.translations) {
            const QStringList p = Problems(m.source, t);
            EXPECT_TRUE(p.isEmpty())
                << where << " -> " << t.toStdString() << ": " << p.join("; ").toStdString();
        }
        finished += m.bFinished ? 1 : 0;
    }
    std::printf("presslet_de.ts: %d of %zu texts translated\n", finished, messages.size());
}

TEST(GermanTranslation, IsFoundForAGermanLocaleAndNotForAnEnglishOne)
{
    int argc = 1;
    char name[] = "translation_test";
    char* argv[] = {name, nullptr};
    // Translators are installed on the application object, so one has to exist first. It keeps
    // referring to argc and argv, which are declared before it and so outlive it.
    QCoreApplication app(argc, argv);
    using presslet::framework::InstallTranslations;
    ASSERT_TRUE(InstallTranslations(QLocale(QLocale::German, QLocale::Germany),
                                    QStringLiteral(PRESSLET_QM_DIR)));
    EXPECT_EQ(QCoreApplication::translate("CBaseView", "Close"), QStringLiteral("Schließen"));
    // Austria's German falls back on the same file.
    ASSERT_TRUE(InstallTranslations(QLocale(QLocale::German, QLocale::Austria),
                                    QStringLiteral(PRESSLET_QM_DIR)));
    EXPECT_EQ(QCoreApplication::translate("CBaseView", "Close"), QStringLiteral("Schließen"));
    // No English file is expected, so the call reports false, and the lookup below must give the
    // source text again rather than the German left from the call before.
    EXPECT_FALSE(InstallTranslations(QLocale(QLocale::English, QLocale::UnitedStates),
                                     QStringLiteral(PRESSLET_QM_DIR)));
    EXPECT_EQ(QCoreApplication::translate("CBaseView", "Close"), QStringLiteral("Close"));
    presslet::framework::RemoveTranslations();
}

} // namespace
