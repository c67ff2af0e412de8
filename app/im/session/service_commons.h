#pragma once

// What every session service of one window works with, made before all of
// them: the window's SessionEnvironment, the REST client, the clock and the
// change notifications. A service is handed this and the services it uses in
// its constructor (session_services.h lists the order).
//
// A notification names what changed (Change); each service relays the bits it
// owns as its own signal (connected when it is made), then partsChanged()
// comes once with the whole mask.
//
// Main thread only.

#include "app/im/rest/rest_client.h"
#include "app/im/session/session_environment.h"

#include <QObject>

#include <functional>

class ServiceCommons : public QObject
{
    Q_OBJECT
public:
    explicit ServiceCommons(SessionEnvironment env, QObject *parent = nullptr);
    Q_DISABLE_COPY(ServiceCommons)

    const SessionEnvironment &environment() const { return m_env; }
    RestClient &restClient() { return m_rest; }
    // The window's image cache, for dropping changed avatars (set by the
    // window's port; the session layer does not know the UI kit).
    void setCachedImageEviction(std::function<void(const QString &url)> evict)
    {
        m_env.evictCachedImage = std::move(evict);
    }
    void setNotificationIcon(decltype(SessionEnvironment::notificationIcon) icon)
    {
        m_env.notificationIcon = std::move(icon);
    }
    // Milliseconds since the epoch (the environment's clock when it has one).
    qint64 nowMs() const;

    // What a change notification is about; each has its own signal, so a
    // page repaints only on what it shows.
    enum Change : unsigned {
        SignIn = 1,             // booting, signing in, code sending and cooldown, the user, the error
        Link = 2,               // the IM link online or reconnecting, the error
        Conversations = 4,      // the list, unread counts, drafts, mutes, mention marks
        Roster = 8,             // friends, groups, left groups
        Messages = 16,          // stored messages (ConversationService::revision())
        Uploads = 32,           // upload progress and failed marks
        Everything = 63,
    };
    // changing(what), then partsChanged(what).
    void notify(unsigned what = Everything);

Q_SIGNALS:
    // Each service emits its own signal for the changes in `what` it owns.
    void changing(unsigned what);
    // Once per notification, after the services' own signals.
    void partsChanged(unsigned what);

private:
    SessionEnvironment m_env;
    RestClient m_rest;
};
