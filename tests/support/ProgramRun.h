// SPDX-License-Identifier: Apache-2.0
// Runs a program of the project as a separate process, the way a script
// would, and keeps its exit code and both outputs.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <string>

namespace presslet::test {

struct RunResult {
    // -1 when the program crashed or did not end within the limit.
    int code = -1;
    std::string out, err;
};

inline RunResult RunProgram(const QString& program, const QStringList& args,
                            const QProcessEnvironment& env, int msLimit = 60000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    RunResult r;
    if (!p.waitForFinished(msLimit)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

} // namespace presslet::test
