// SPDX-License-Identifier: Apache-2.0
// User-defined tools: programs the administrator adds to the Tools menu.
// The list is kept in "Tools.dat" in the settings folder, never in the
// folder the program was started from, so that a file planted there cannot
// decide what a menu click runs.
//
// Tools.dat is a text file of ours:
//
//   # comment lines start with '#'; blank lines are ignored
//   [Tool]
//   Title=Show CUPS log
//   Program=/usr/bin/xterm
//   Arguments=-e "tail -f /var/log/cups/error_log"
//   Directory=/var/log/cups
//
// One [Tool] block per tool, in menu order. A value runs to the end of its
// line; "\\" stands for a backslash and "\n" for a line break. Unknown keys
// and lines outside a block are skipped; a block without a program is
// dropped.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct CUserTool {
    QString m_sTitle;
    QString m_sProgram;
    // Split like a command line (double quotes group, a backslash escapes),
    // but never handed to a shell.
    QString m_sArguments;
    QString m_sDirectory;

    bool operator==(const CUserTool& o) const
    {
        return m_sTitle == o.m_sTitle && m_sProgram == o.m_sProgram &&
               m_sArguments == o.m_sArguments && m_sDirectory == o.m_sDirectory;
    }
};

class CUserToolList
{
public:
    // At most this many tools get a menu command.
    static constexpr int kMaxTools = 9;

    // "Tools.dat" in the settings folder.
    static QString DefaultPath();

    // A missing or unreadable file gives an empty list.
    bool Load(const QString& path);
    // With tools: writes the file whole (a new file replaces the old one
    // only when complete). Without tools: removes the file. False on a
    // write failure.
    bool Save(const QString& path) const;

    // Starts tool i without a shell; false when it could not be started.
    bool Run(int i) const;

    static QString Serialize(const std::vector<CUserTool>& tools);
    static std::vector<CUserTool> Parse(const QString& text);

    std::vector<CUserTool> m_tools;
};
