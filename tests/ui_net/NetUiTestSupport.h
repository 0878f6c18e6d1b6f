// SPDX-License-Identifier: Apache-2.0
// Shared pieces of the network tree and dialog tests: a demo network made
// from a JSON text as the active backend, a private registry, a way to
// answer the next message box, and screenshots for looking.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/spooler/demo/DemoBackend.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/spooler/demo/DemoScenario.h"
#include "platform/win32/Mpr.h"
#include "platform/win32/SpoolerBackend.h"

namespace nettest {

// The network of most tests: "Local" with one printer (this computer is
// also the server of domain HOME); domain EAST with
// ALPHA (two shares and one printer not shared) and BETA (a share of the
// same name as one of ALPHA's); domain WEST with LOCKED (needs the user
// "lee" with the password "lee-Pw1") and DEAD (does not answer).
inline const char* const kScenario = R"json({
  "network": "Test Net",
  "servers": [
    { "local": true, "domain": "HOME", "printers": [ { "name": "Desk Printer", "share": "desk" } ] },
    { "name": "ALPHA", "domain": "EAST", "printers": [
        { "name": "Laser", "share": "laser" }, { "name": "Color", "share": "color" },
        { "name": "Private" } ] },
    { "name": "BETA", "domain": "EAST", "printers": [ { "name": "Laser", "share": "laser" } ] },
    { "name": "LOCKED", "domain": "WEST", "credentials": [ { "user": "lee", "password": "lee-Pw1" } ],
      "printers": [ { "name": "Secret", "share": "secret" } ] },
    { "name": "DEAD", "domain": "WEST", "reachable": false,
      "printers": [ { "name": "Gone", "share": "gone" } ] }
  ] })json";

// Makes a fresh network from json the active backend.
inline std::shared_ptr<presslet::spooler::demo::CDemoNetwork> UseNetwork(const char* json)
{
    using namespace presslet::spooler;
    demo::CScenario scenario;
    std::string error;
    if (!demo::CScenario::FromJson(json, "test", scenario, error))
        return nullptr;
    ResetActiveBackend();
    auto net = std::make_shared<demo::CDemoNetwork>();
    if (!net->Load(scenario).empty())
        return nullptr;
    SetActiveBackend(std::make_unique<demo::CDemoBackend>(net));
    return net;
}

// A connector that connects with the given credentials, counting calls.
struct CConnector {
    std::string sUser, sPassword;
    int nCalls = 0;
    std::string sLast;
    DWORD operator()(const std::string& resource)
    {
        ++nCalls;
        sLast = resource;
        if (sUser.empty())
            return 1;
        NETRESOURCEA nr{};
        nr.dwType = RESOURCETYPE_ANY;
        std::string remote = resource;
        nr.lpRemoteName = remote.data();
        return WNetAddConnection2A(&nr, sPassword.c_str(), sUser.c_str(), 0) == 0 ? 0 : 1;
    }
};

// Answers the next message box with its default button, keeping its text
// and icon; call before the code that shows it.
struct CMessageBoxWatch {
    QString sText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int nSeen = 0;
    QTimer timer;
    explicit CMessageBoxWatch(QMessageBox::StandardButton answer = QMessageBox::NoButton)
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, answer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                sText = box->text();
                icon = box->icon();
                ++nSeen;
                if (answer != QMessageBox::NoButton && box->button(answer))
                    box->button(answer)->click();
                else
                    box->accept();
            }
        });
        timer.start();
    }
};

// Saves a picture of w as NAME.png in the folder PRESSLET_SCREENSHOT names.
inline void Screenshot(QWidget* w, const QString& name)
{
    const QByteArray dir = qgetenv("PRESSLET_SCREENSHOT");
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace nettest
