// SPDX-License-Identifier: Apache-2.0
// Text between Qt and the rest of the program, whose std::strings are in
// the locale's encoding, as the platform layer's calls take and give them.
// Header only, so that libraries that do not link the framework (the
// printer pages) can use it too.
#pragma once

#include <cstddef>
#include <string>

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

inline QString FromLocal(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string ToLocal(const QString& s)
{
    const QByteArray bytes = s.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// QCoreApplication::translate for code that speaks std::string: the text in
// the user's language and the locale's encoding. lupdate reads it as
// translate (-tr-function-alias in translations/CMakeLists.txt).
inline std::string LocalTr(const char* context, const char* source,
                           const char* disambiguation = nullptr, int n = -1)
{
    return ToLocal(QCoreApplication::translate(context, source, disambiguation, n));
}

// An error text of the platform layer (FormatMessageA, marked in the
// "ErrorText" context) in the user's language.
inline std::string TranslateErrorText(const std::string& text)
{
    return LocalTr("ErrorText", text.c_str());
}

// The words of a printer's or job's status line (the tables marked with
// PRESSLET_TEXT_NOOP), for CPrinter::GetStatusText and CJob::GetStatusText.
inline std::string TranslateStatusText(const char* source)
{
    return LocalTr("StatusText", source);
}
