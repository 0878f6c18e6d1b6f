// SPDX-License-Identifier: Apache-2.0
#include "app/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {
// Sends a notification over D-Bus and later turns the user's click back into the key it was sent
// with. Notify returns at once; the reply brings the id, which is stored with the key in m_keys.
// OnActionInvoked looks the id up, and OnClosed forgets it.
constexpr const char* kInterface = "org.freedesktop.Notifications";
}

CDesktopNotifier::CDesktopNotifier(const QDBusConnection& bus, QObject* pParent)
    : QObject(pParent), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    // Only the service's own signals count: any other client of the bus
    // could send one of that name.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(OnActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(OnClosed(uint, uint)));
}

void CDesktopNotifier::Notify(const QString& sTitle, const QString& sBody, const std::string& sKey)
{
    if (!m_bus.isConnected()) {
        if (m_fnFailed)
            m_fnFailed(sTitle, sBody);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("presslet"));
    // The specification types urgency as a byte; a plain int would travel as a 32-bit integer.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    // app_name, replaces_id, app_icon, summary, body, actions, hints,
    // expire_timeout (-1: the service's own).
    call << QStringLiteral("Presslet") << uint(0) << QStringLiteral("printer") << sTitle << sBody
         << QStringList{QStringLiteral("default"), tr("Show")} << hints << int(-1);
    // The watcher is a child of this object, so a reply that arrives after its destruction runs no
    // callback.
    auto* pWatcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pWatcher, &QDBusPendingCallWatcher::finished, this,
            [this, sKey, sTitle, sBody](QDBusPendingCallWatcher* w) {
                QDBusPendingReply<uint> reply = *w;
                w->deleteLater();
                if (reply.isError()) {
                    if (m_fnFailed)
                        m_fnFailed(sTitle, sBody);
                    return;
                }
                // The id is known only from here on; an action for an id not in the map is
                // ignored.
                m_keys[reply.value()] = sKey;
            });
}

void CDesktopNotifier::OnActionInvoked(uint nId, const QString& sAction)
{
    auto it = m_keys.find(nId);
    if (it == m_keys.end() || sAction != QLatin1String("default"))
        return;
    // Copied because the callback may run an event loop in which OnClosed erases this entry.
    const std::string sKey = it->second;
    if (m_fnActivated)
        m_fnActivated(sKey);
}

void CDesktopNotifier::OnClosed(uint nId, uint)
{
    m_keys.erase(nId);
}
