// SPDX-License-Identifier: Apache-2.0
// The program's texts in the user's language: our own translation and Qt's
// for its standard dialogs and buttons, installed on the application.
#pragma once

#include <QLocale>
#include <QString>

namespace presslet::framework {

// Where the program keeps its own .qm files: compiled into the program.
inline constexpr const char* kOwnTranslations = ":/i18n";

// Installs Qt's translation (qtbase) and ours (presslet_<lang>.qm in sOwnDir)
// for the locale's languages, replacing any installed by an earlier call.
// Returns whether our own was found; English, the source language, needs
// none. Needs the application object.
bool InstallTranslations(const QLocale& locale = QLocale::system(),
                         const QString& sOwnDir = QString::fromLatin1(kOwnTranslations));

// Takes out whatever InstallTranslations installed.
void RemoveTranslations();

} // namespace presslet::framework
