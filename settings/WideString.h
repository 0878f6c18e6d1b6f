// SPDX-License-Identifier: Apache-2.0
// A small owned wide-character string that may be null, standing in for the
// platform's string handle in persistent fields.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace presslet::settings {

class CWideString
{
public:
    CWideString() = default;
    explicit CWideString(const wchar_t* text);
    CWideString(const wchar_t* text, std::size_t length);

    bool IsNull() const { return !m_text.has_value(); }
    // Length in characters; 0 for a null string.
    std::size_t Length() const { return m_text ? m_text->size() : 0; }
    // Null for a null string.
    const wchar_t* c_str() const { return m_text ? m_text->c_str() : nullptr; }

    void Assign(const wchar_t* text, std::size_t length);
    void SetNull() { m_text.reset(); }

    // Conversions to and from the system code page (UTF-8 here). Bytes that
    // are not UTF-8 become U+FFFD.
    std::string ToNarrow() const;
    static CWideString FromNarrow(const std::string& bytes);

    bool operator==(const CWideString& other) const { return m_text == other.m_text; }
    bool operator!=(const CWideString& other) const { return !(*this == other); }

private:
    std::optional<std::wstring> m_text;
};

} // namespace presslet::settings
