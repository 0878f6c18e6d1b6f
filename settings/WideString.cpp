// SPDX-License-Identifier: Apache-2.0
#include "settings/WideString.h"

#include <cwchar>

namespace presslet::settings {

// Holds wide text that can be null as well as empty, and converts it to and from UTF-8 bytes.
// ToNarrow encodes each character through PutUtf8, and FromNarrow decodes by hand, putting U+FFFD
// where the bytes are malformed. Null does not survive the trip through bytes, because it encodes
// to the same empty text as an empty string.
CWideString::CWideString(const wchar_t* text)
{
    if (text)
        m_text.emplace(text);
}

CWideString::CWideString(const wchar_t* text, std::size_t length)
{
    Assign(text, length);
}

void CWideString::Assign(const wchar_t* text, std::size_t length)
{
    // A null pointer gives a null string whatever the length; a valid pointer with length 0 gives
    // an empty one.
    if (text)
        m_text.emplace(text, length);
    else
        m_text.reset();
}

namespace {
void PutUtf8(std::string& out, char32_t c)
{
    // Surrogates and numbers past the Unicode range have no UTF-8 form.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC is split into 2, 0x02 and 0x2C and comes out as E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
} // namespace

std::string CWideString::ToNarrow() const
{
    std::string out;
    if (!m_text)
        return out;
    for (wchar_t w : *m_text)
        PutUtf8(out, static_cast<char32_t>(w));
    return out;
}

CWideString CWideString::FromNarrow(const std::string& bytes)
{
    std::wstring out;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char32_t c = 0;
        std::size_t extra = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        // The last continuation byte must lie inside the input, so a sequence cut off at the end
        // is refused before it is read.
        bool ok = i + extra < n;
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const auto cb = static_cast<unsigned char>(bytes[i + k]);
            if ((cb & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cb & 0x3F);
        }
        // A character must use its shortest form: C0 80 decodes to 0, which is below 0x80, and is
        // refused.
        const bool overlong =
            (extra == 1 && c < 0x80) || (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000);
        if (!ok || overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += L'\xFFFD';
            // Only the lead byte is skipped, so a good character behind it survives: E2 41 gives
            // U+FFFD and "A".
            ++i;
            continue;
        }
        // One wchar_t takes a whole character, which relies on the 32-bit wchar_t of Linux.
        out += static_cast<wchar_t>(c);
        i += extra + 1;
    }
    CWideString result;
    // The result is never null, even for empty input.
    result.m_text = std::move(out);
    return result;
}

} // namespace presslet::settings
