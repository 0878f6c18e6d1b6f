// SPDX-License-Identifier: Apache-2.0
#include "platform/framework/Archive.h"

// Reads lines from, or appends text to, a string owned by the caller, with m_pos marking where the
// next line starts.
CArchive::CArchive(Mode mode, std::string& data) : m_mode(mode), m_data(data) {}

BOOL CArchive::ReadString(std::string& line)
{
    line.clear();
    if (m_mode != load || m_pos >= m_data.size())
        return FALSE;
    size_t end = m_data.find('\n', m_pos);
    if (end == std::string::npos) {
        line.assign(m_data, m_pos, std::string::npos);
        m_pos = m_data.size();
        return TRUE;
    }
    line.assign(m_data, m_pos, end - m_pos);
    m_pos = end + 1;
    // Data "a\r\nb" gives "a", then "b" from the branch above, then FALSE with an empty line.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return TRUE;
}

void CArchive::WriteString(const std::string& text)
{
    if (m_mode == store)
        m_data += text;
}

void CArchive::WriteString(const char* text)
{
    if (m_mode == store && text != nullptr)
        m_data += text;
}
