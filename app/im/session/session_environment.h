#pragma once

// What one window's SessionServices works with. The window's context builds
// it (the main window with the process-wide IM client and chat database, a
// secondary window without them); tests build it over fakes.

#include "app/im/session/call_signal_handler.h"
#include "platform/preference_store.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <functional>

class AuthProviderGate;
class ChatDatabase;
class ChatFavoritesStore;
class ChatMuteStore;
class ImClient;
class SecureStorage;

struct SessionEnvironment
{
    PreferenceStore prefs;                     // the window's view of the preference store
    SecureStorage *secrets = nullptr;          // tokens of the saved user and the IM refresh token
    AuthProviderGate *gate = nullptr;          // the window's provider gate; required

    // Main window only (null in secondary windows).
    ImClient *im = nullptr;
    ChatDatabase *database = nullptr;
    ChatFavoritesStore *favorites = nullptr;
    ChatMuteStore *mutes = nullptr;
    CallSignalHandler *calls = nullptr;
    // Clears the downloaded chat media at sign-out (the media cache's folders).
    std::function<void()> clearMediaCaches;
    // Drops the cached picture of `url` from the window's image cache (a
    // changed avatar); unset: nothing to drop.
    std::function<void(const QString &url)> evictCachedImage;

    // Desktop notifications of incoming messages (main window; unset: none).
    struct MessageNotification
    {
        bool activeConversation = false;
        qint64 badge = 0;
        QString body;
        QString iconPath;
        QString title;
    };
    std::function<QCoro::Task<void>(MessageNotification)> showNotification;
    // A local picture of the avatar for a notification ("" when none): the
    // avatar file name, the download headers, group or not, peer and sender.
    std::function<QCoro::Task<QString>(QString avatarFile, QVariantMap headers, bool isGroup, QString peerId,
                                       QString senderId)>
        notificationIcon;

    // The Dock badge: the unread total after every change notification.
    std::function<void(qint64 count)> setBadge;
    // Milliseconds since the epoch (tests move the clock).
    std::function<qint64()> nowMs;
};
