// SPDX-License-Identifier: Apache-2.0
// Desktop notifications through the freedesktop notification service on
// the session bus. Calls are sent without waiting for the answer, so a
// slow or missing service never holds up the window; a failed call is
// reported through m_fnFailed so that the alert goes elsewhere.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <string>

class CDesktopNotifier : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

    explicit CDesktopNotifier(const QDBusConnection& bus, QObject* pParent = nullptr);

    // Whether a bus is there at all; without one every alert goes to the
    // status bar and the terminal.
    bool HasBus() const { return m_bus.isConnected(); }

    // Sends one notification whose default action stands for sKey.
    void Notify(const QString& sTitle, const QString& sBody, const std::string& sKey);

    // The user chose the notification's default action.
    std::function<void(const std::string& sKey)> m_fnActivated;
    // The service did not take a notification (none there, or an error).
    std::function<void(const QString& sTitle, const QString& sBody)> m_fnFailed;

private slots:
    void OnActionInvoked(uint nId, const QString& sAction);
    void OnClosed(uint nId, uint nReason);

private:
    QDBusConnection m_bus;
    // Notification id to its key, for the action.
    std::map<uint, std::string> m_keys;
};
