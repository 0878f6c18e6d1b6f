// SPDX-License-Identifier: Apache-2.0
// Jobs dragged from the job list onto a printer of the folder tree: each
// job as the printer it is on and its number, one "number TAB printer" a
// line, under a type of our own.
#pragma once

#include <QByteArray>
#include <QList>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Win32Types.h"

namespace jobmove {

constexpr const char* kMimeType = "application/x-presslet-jobs";

using Jobs = std::vector<std::pair<std::string, DWORD>>;

inline QByteArray Encode(const Jobs& jobs)
{
    QByteArray out;
    for (const auto& [printer, id] : jobs)
        out += QByteArray::number(static_cast<qulonglong>(id)) + '\t' +
               QByteArray::fromStdString(printer) + '\n';
    return out;
}

// Lines that are not a job are left out.
inline Jobs Decode(const QByteArray& data)
{
    Jobs jobs;
    for (const QByteArray& line : data.split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab <= 0 || tab + 1 >= line.size())
            continue;
        bool ok = false;
        const qulonglong id = line.left(tab).toULongLong(&ok);
        if (!ok || id == 0 || id > 0xFFFFFFFFull)
            continue;
        jobs.emplace_back(line.mid(tab + 1).toStdString(), static_cast<DWORD>(id));
    }
    return jobs;
}

} // namespace jobmove
