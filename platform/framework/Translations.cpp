// SPDX-License-Identifier: Apache-2.0
#include "platform/framework/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace presslet::framework {

namespace {

// Loads and installs up to two translators and holds them for the process, because the application
// object does not take ownership of a translator. Each install first removes the earlier pair, so
// repeated calls do not stack up.
struct CInstalled {
    std::unique_ptr<QTranslator> pQt;
    std::unique_ptr<QTranslator> pOwn;
};

CInstalled& Installed()
{
    static CInstalled installed;
    return installed;
}

} // namespace

void RemoveTranslations()
{
    CInstalled& in = Installed();
    for (auto* p : {&in.pQt, &in.pOwn}) {
        if (*p) {
            // Taken out while the object still exists; a slot whose file was not found is null and
            // skipped.
            QCoreApplication::removeTranslator(p->get());
            p->reset();
        }
    }
}

bool InstallTranslations(const QLocale& locale, const QString& sOwnDir)
{
    RemoveTranslations();
    CInstalled& in = Installed();
    // Qt's own first, so that ours, installed last and asked first, wins
    // where both know a text.
    auto qt = std::make_unique<QTranslator>();
    // For de_DE this tries qtbase_de_DE.qm before the more general qtbase_de.qm.
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        in.pQt = std::move(qt);
    }
    auto own = std::make_unique<QTranslator>();
    // On failure Qt's translation stays installed and pOwn stays null.
    if (!own->load(locale, QStringLiteral("presslet"), QStringLiteral("_"), sOwnDir))
        return false;
    QCoreApplication::installTranslator(own.get());
    in.pOwn = std::move(own);
    return true;
}

} // namespace presslet::framework
