// SPDX-License-Identifier: Apache-2.0
#include "platform/toolkit/UserTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTextStream>

#include "platform/win32/Registry.h"

namespace {

// Keeps a value on one line, which Parse relies on when it splits at line breaks. Backslashes are
// doubled so that a real backslash before an n is not read back as a line break. Carriage returns
// are dropped, so a CR LF pair comes back as a plain line break.
QString Escape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == '\\')
            out += QStringLiteral("\\\\");
        else if (c == '\n')
            out += QStringLiteral("\\n");
        else if (c != '\r')
            out += c;
    }
    return out;
}

QString Unescape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        // Takes each pair in one step from the left, so a doubled backslash followed by n gives a
        // backslash and an n. Before any character but n the backslash simply goes; a lone one at
        // the end of the value is kept.
        if (s[i] == '\\' && i + 1 < s.size()) {
            QChar n = s[++i];
            out += n == 'n' ? QChar('\n') : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

QString CUserToolList::DefaultPath()
{
    return QDir(QString::fromLocal8Bit(presslet::win32::RegistryFolder()))
        .filePath(QStringLiteral("Tools.dat"));
}

QString CUserToolList::Serialize(const std::vector<CUserTool>& tools)
{
    QString text = QStringLiteral("# Presslet user tools\n");
    for (const CUserTool& t : tools) {
        text += QStringLiteral("\n[Tool]\n");
        text += QStringLiteral("Title=") + Escape(t.m_sTitle) + '\n';
        text += QStringLiteral("Program=") + Escape(t.m_sProgram) + '\n';
        text += QStringLiteral("Arguments=") + Escape(t.m_sArguments) + '\n';
        text += QStringLiteral("Directory=") + Escape(t.m_sDirectory) + '\n';
    }
    return text;
}

std::vector<CUserTool> CUserToolList::Parse(const QString& text)
{
    std::vector<CUserTool> tools;
    bool inBlock = false;
    CUserTool cur;
    // Closes the block being read. The reset happens even when nothing is stored, so no field
    // leaks into the next tool.
    auto flush = [&]() {
        if (inBlock && !cur.m_sProgram.isEmpty())
            tools.push_back(cur);
        cur = CUserTool();
    };
    const QStringList lines = text.split('\n');
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        if (trimmed == QLatin1String("[Tool]")) {
            flush();
            inBlock = true;
            continue;
        }
        if (!inBlock)
            continue;
        // Splits at the first equals sign only, so "Arguments=--size=4" gives the value
        // "--size=4". It works on the untrimmed line, which preserves spaces at either end of a
        // value.
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = Unescape(line.mid(eq + 1));
        if (key == QLatin1String("Title"))
            cur.m_sTitle = value;
        else if (key == QLatin1String("Program"))
            cur.m_sProgram = value;
        else if (key == QLatin1String("Arguments"))
            cur.m_sArguments = value;
        else if (key == QLatin1String("Directory"))
            cur.m_sDirectory = value;
    }
    // The last block has no following header to close it, so the end of the text does.
    flush();
    return tools;
}

bool CUserToolList::Load(const QString& path)
{
    // Cleared before opening, so a failed load never leaves the earlier tools in place.
    m_tools.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    m_tools = Parse(QString::fromUtf8(f.readAll()));
    return true;
}

bool CUserToolList::Save(const QString& path) const
{
    if (m_tools.empty()) {
        QFile::remove(path);
        // Success means that the file is gone, so a file that never existed counts as saved.
        return !QFile::exists(path);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(Serialize(m_tools).toUtf8());
    // QSaveFile remembers a failed write and refuses to commit, so this one result covers the
    // write above as well.
    return f.commit();
}

bool CUserToolList::Run(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_tools.size()))
        return false;
    const CUserTool& t = m_tools[static_cast<size_t>(i)];
    // Parse drops tools without a program, but m_tools is public and may have been filled another
    // way.
    if (t.m_sProgram.isEmpty())
        return false;
    if (!t.m_sDirectory.isEmpty() && !QFileInfo(t.m_sDirectory).isDir())
        return false;
    // Arguments go over as a ready list: -e "tail -f log" becomes two, -e and tail -f log. An
    // empty directory means that the tool starts in this process's own.
    return QProcess::startDetached(t.m_sProgram, QProcess::splitCommand(t.m_sArguments),
                                   t.m_sDirectory);
}
