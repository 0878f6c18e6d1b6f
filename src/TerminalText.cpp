// SPDX-License-Identifier: Apache-2.0
#include "src/TerminalText.h"

#include <cstdio>

#include "platform/win32/Kernel.h"

namespace {

void AppendEscape(std::string& out, const char* format, unsigned value)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, format, value);
    out += buf;
}

// Length of the UTF-8 sequence starting at text[i] and its code point; 0
// when the bytes there are not one.
size_t DecodeUtf8(const std::string& text, size_t i, unsigned& cp)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned b0 = byte(i);
    size_t n = 0;
    unsigned min = 0;
    // C0 and C1 are left out because they could begin only overlong forms, and F5 upward would lie
    // beyond U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > text.size())
        return 0;
    // Each continuation byte adds six bits: for C2 9B, cp starts as 2 and becomes 0x9B.
    for (size_t k = 1; k < n; ++k) {
        const unsigned b = byte(i + k);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum turns away overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates are
    // not valid in UTF-8 either.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

std::string VisibleText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // The loop header has no step: each branch moves i past what it handled, one byte or a whole
    // sequence.
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 || b == 0x7F) {
            AppendEscape(out, "\\x%02x", b);
            ++i;
        } else if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
        } else {
            unsigned cp = 0;
            const size_t n = DecodeUtf8(text, i, cp);
            // Only the first byte is escaped, so a valid character right after a broken one still
            // comes through.
            if (n == 0) {
                AppendEscape(out, "\\x%02x", b);
                ++i;
            } else if (cp >= 0x80 && cp <= 0x9F) {
                AppendEscape(out, "\\u%04x", cp);
                i += n;
            } else {
                out.append(text, i, n);
                i += n;
            }
        }
    }
    return out;
}

bool IsRefusal(DWORD dwError)
{
    return dwError == ERROR_ACCESS_DENIED || dwError == ERROR_LOGON_FAILURE;
}

bool IsNoPrinterList(DWORD dwError)
{
    return dwError == ERROR_BAD_DEV_TYPE;
}

bool IsNoAnswer(DWORD dwError)
{
    return dwError == RPC_S_SERVER_UNAVAILABLE || dwError == ERROR_BAD_NETPATH ||
           dwError == ERROR_BAD_NET_NAME;
}
