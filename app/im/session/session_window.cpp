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

#include "app/media/media_url_helper.h"
#include "app/notify/notification_avatar.h"

#include <QPointer>

namespace {

// The avatar picture of a message notification, from the media cache
// (downloaded into it when missing). A free coroutine: its arguments live in
// its own frame.
QCoro::Task<QString> notificationIcon(QString avatarFile, QVariantMap headers, bool isGroup, QString peerId,
                                      QString senderId)
{
    NotificationAvatar::Sources sources;
    sources.avatarUrl = [](const QString &uid, const QString &cacheBust) {
        return MediaUrlHelper::avatarUrl(uid, cacheBust.isEmpty() ? std::nullopt : std::optional<QString>(cacheBust));
    };
    sources.cachedFile = [](const QString &url) {
        return MediaCache::instance().lookup(url, QStringLiteral("jpg"), QStringLiteral("avatars")).value_or(QString());
    };
    sources.download = [](QString url, QVariantMap requestHeaders) -> QCoro::Task<QString> {
        MediaHeaders list;
        for (auto it = requestHeaders.cbegin(); it != requestHeaders.cend(); ++it)
            list.append({it.key().toUtf8(), it.value().toString().toUtf8()});
        const QString ext = QStringLiteral("jpg");
        const QString kind = QStringLiteral("avatars");
        const MediaFileResult file = co_await MediaCache::instance().ensure(url, ext, kind, list);
        co_return file.ok() ? file.path : QString();
    };
    NotificationAvatar avatar(std::move(sources));
    co_return co_await avatar.resolve(avatarFile, headers, isGroup, peerId, senderId);
}

} // namespace

SessionEnvironment SessionServices::environmentFor(WindowContext &window)
{
    SessionEnvironment env;
    env.prefs = PreferenceStore();
    env.secrets = &window.ensure<SecureStorage>([] { return std::make_unique<SecureStorage>(); });
    SecureStorage *secrets = env.secrets;
    env.gate = &window.ensure<AuthProviderGate>(
        [secrets] { return std::make_unique<AuthProviderGate>(PreferenceStore(), secrets); });
    if (!window.isMain())
        return env;
    env.im = &ImClient::instance();
    env.database = &ChatDatabase::instance();
    env.favorites = &window.ensure<ChatFavoritesStore>(
        [] { return std::make_unique<ChatFavoritesStore>(PreferenceStore()); });
    env.mutes = &window.ensure<ChatMuteStore>([] { return std::make_unique<ChatMuteStore>(PreferenceStore()); });
    env.calls = &window.ensure<NullCallSignalHandler>([] { return std::make_unique<NullCallSignalHandler>(); });
    env.clearMediaCaches = [] { MediaCache::instance().clearChatCaches(); };
    QPointer<WindowContext> context(&window);
    env.showNotification = [context](SessionEnvironment::MessageNotification n) -> QCoro::Task<void> {
        if (!context)
            co_return;
        DesktopNotificationsService::Notification shown;
        shown.activeConversation = n.activeConversation;
        shown.badge = n.badge;
        shown.body = n.body;
        shown.iconPath = n.iconPath;
        shown.title = n.title;
        co_await DesktopNotificationsService::instance(*context).show(shown);
    };
    env.notificationIcon = notificationIcon;
    env.setBadge = [context](qint64 count) {
        if (context)
            DesktopNotificationsService::instance(*context).setBadge(count);
    };
    return env;
}

SessionServices &SessionServices::forWindow(WindowContext &window)
{
    return window.ensure<SessionServices>(
        [&window] { return std::make_unique<SessionServices>(environmentFor(window)); });
}
