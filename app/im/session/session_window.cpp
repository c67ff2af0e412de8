// The session services of a window, built over that window's objects.
#include "app/im/session/session_services.h"

#include "app/core/db/chat_favorites_store.h"
#include "app/media/media_cache.h"
#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "app/notify/desktop_notifications_service.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/im_client.h"
#include "platform/secure_storage.h"
#include "platform/window_context.h"

#include <QPointer>

// Every window gets preferences, secure storage and the auth gate; the IM client, the database and
// the stores that follow are filled in for the main window only. Code using those pointers has to
// test them first, as the session code does with its IM client and database.
SessionEnvironment SessionServices::environmentFor(WindowContext &window)
{
    SessionEnvironment env;
    env.prefs = PreferenceStore();
    env.secrets = &window.ensure<SecureStorage>([] { return std::make_unique<SecureStorage>(); });
    // Copied to a local so that the factory captures the storage pointer itself and no reference
    // to `env`, which is returned by value.
    SecureStorage *secrets = env.secrets;
    env.gate = &window.ensure<AuthProviderGate>(
        [secrets] { return std::make_unique<AuthProviderGate>(PreferenceStore(), secrets); });
    if (!window.isMain())
        return env;
    // The IM client and the database are process-wide instances, while the objects obtained
    // through ensure() are tied to this window.
    env.im = &ImClient::instance();
    env.database = &ChatDatabase::instance();
    env.favorites = &window.ensure<ChatFavoritesStore>(
        [] { return std::make_unique<ChatFavoritesStore>(PreferenceStore()); });
    env.mutes = &window.ensure<ChatMuteStore>([] { return std::make_unique<ChatMuteStore>(PreferenceStore()); });
    env.calls = &window.ensure<NullCallSignalHandler>([] { return std::make_unique<NullCallSignalHandler>(); });
    env.clearMediaCaches = [] { MediaCache::instance().clearChatCaches(); };
    // The callbacks below are kept in the environment and may run after the window has closed.
    // They then do nothing.
    QPointer<WindowContext> context(&window);
    env.showNotification = [context](SessionEnvironment::MessageNotification n) -> QCoro::Task<void> {
        if (!context)
            co_return;
        // Copied field by field between two separate types, so a field added to
        // MessageNotification reaches the desktop only when it is also copied here.
        DesktopNotificationsService::Notification shown;
        shown.activeConversation = n.activeConversation;
        shown.badge = n.badge;
        shown.body = n.body;
        shown.iconPath = n.iconPath;
        shown.title = n.title;
        co_await DesktopNotificationsService::instance(*context).show(shown);
    };
    // The notification icon comes from the shared image cache: set by the
    // window's port (SessionServices::setNotificationIcon).
    env.setBadge = [context](qint64 count) {
        if (context)
            DesktopNotificationsService::instance(*context).setBadge(count);
    };
    return env;
}

// The environment is built inside the factory, so its objects are requested only when the services
// are really created. Those requests are ensure() calls on the same window, made while the outer
// one is still running.
SessionServices &SessionServices::forWindow(WindowContext &window)
{
    return window.ensure<SessionServices>(
        [&window] { return std::make_unique<SessionServices>(environmentFor(window)); });
}
