// SPDX-License-Identifier: Apache-2.0
#include "app/ReasonText.h"

#include "platform/framework/LocalText.h"
#include "platform/win32/Kernel.h"

// Chooses the words for a failed request: the server's own, else the system's message without its
// final line break and translated, else the bare number, as in "Error 1234".
std::string ReasonText(DWORD dwError, const std::string& sServerWords)
{
    if (!sServerWords.empty())
        return sServerWords;
    char text[512] = "";
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, dwError, 0, text, sizeof text,
                       nullptr) == 0)
        return ToLocal(QCoreApplication::translate("ReasonText", "Error %1").arg(dwError));
    std::string t = text;
    // System messages usually end in "\r\n"; it is removed before the text is handed to the
    // translation.
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
        t.pop_back();
    return TranslateErrorText(t);
}
