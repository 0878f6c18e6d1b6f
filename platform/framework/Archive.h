// SPDX-License-Identifier: Apache-2.0
// A text archive over the bytes of one file. Loading reads lines the way the
// desktop framework does: a line ends at a line feed, and a carriage return
// right before it is not part of the line. Storing appends text as given.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class CArchive
{
public:
    enum Mode { load = 1, store = 2 };

    // Loading reads from data; storing appends to data. The archive keeps a
    // reference; data must outlive it.
    CArchive(Mode mode, std::string& data);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return m_mode == load; }
    BOOL IsStoring() const { return m_mode == store; }

    // The next line without its line end. FALSE at the end of the data, that
    // is when not even an empty line is left (text after the last line feed
    // counts as a line; nothing after it does not).
    BOOL ReadString(std::string& line);
    void WriteString(const std::string& text);
    void WriteString(const char* text);

    // Bytes consumed so far (loading).
    size_t Position() const { return m_pos; }

private:
    Mode m_mode;
    std::string& m_data;
    size_t m_pos = 0;
};
