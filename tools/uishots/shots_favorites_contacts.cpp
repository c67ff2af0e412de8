// Shots of the favorites page and the contacts page, with fixture data.
#include "tools/uishots/uishot.h"

#include "app/chat/chat_favorites_store.h"
#include "app/chat/favorites/favorites_page.h"
#include "platform/window_context.h"

#include <QDateTime>
#include <QDir>

namespace {

ChatMessage favoriteMessage(const QString &fp, int type, const QString &content, const QString &from,
                            const QString &nick, int chatType, qint64 timeMs)
{
    ChatMessage m;
    m.fingerprint = fp;
    m.fromUid = from;
    m.toId = chatType == ChatType::Group ? QStringLiteral("g1") : QStringLiteral("10001");
    m.chatType = chatType;
    m.msgType = type;
    m.content = content;
    m.nickName = nick;
    m.time = QDateTime::fromMSecsSinceEpoch(timeMs);
    return m;
}

// A store in the shot's fixture folder; `filled` adds one favorite of each kind.
ChatFavoritesStore *favoritesStore(ShotContext &ctx, const QString &name, bool filled)
{
    auto *store = new ChatFavoritesStore(PreferenceStore(QDir(ctx.fixturesDir).filePath(name + QStringLiteral(".json"))));
    qint64 clock = 1'765'000'000'000;
    store->now = [clock]() mutable { return clock += 60'000; };
    store->switchUser(QStringLiteral("10001"));
    if (!filled)
        return store;
    const qint64 t = 1'764'990'000'000;
    store->addFromMessage(favoriteMessage("f1", MessageType::Text,
                                          QStringLiteral("Meeting moved to Thursday 3 pm, room 402. Please bring the "
                                                         "printed drafts and the budget sheet so we can go through "
                                                         "every line before the review."),
                                          "20002", "Alice", ChatType::Single, t),
                          "20002", "Alice");
    store->addFromMessage(favoriteMessage("f2", MessageType::Image, "{\"fileName\":\"p.jpg\"}", "30003", "Bob",
                                          ChatType::Group, t + 3'600'000),
                          "g1", "Design team");
    store->addFromMessage(favoriteMessage("f3", MessageType::ShortVideo,
                                          "{\"fileName\":\"launch.mp4\",\"fileMd5\":\"abc\",\"fileLength\":1}",
                                          "20002", "Alice", ChatType::Single, t + 7'200'000),
                          "20002", "Alice");
    store->addFromMessage(favoriteMessage("f4", MessageType::File,
                                          "{\"fileName\":\"Q4 report.pdf\",\"fileMd5\":\"x\",\"fileLength\":204800}",
                                          "30003", "Bob", ChatType::Group, t + 9'000'000),
                          "g1", "Design team");
    store->addFromMessage(favoriteMessage("f5", MessageType::Voice, "{}", "20002", "Alice", ChatType::Single,
                                          t + 10'000'000),
                          "20002", "Alice");
    store->addFromMessage(favoriteMessage("f6", MessageType::Location, "{}", "20002", "", ChatType::Single, 0),
                          "20002", "Alice");
    return store;
}

FavoritesPage *favoritesPage(ShotContext &ctx, const QString &name, bool filled)
{
    ChatFavoritesStore *store = favoritesStore(ctx, name, filled);
    auto *page = new FavoritesPage(store, [] { return FavoritesPage::Identity{QStringLiteral("10001"), {}}; });
    store->setParent(page);
    return page;
}

} // namespace

QV_UISHOT(favorites_page, 760, 640)
{
    return favoritesPage(ctx, QStringLiteral("favorites"), true);
}

QV_UISHOT(favorites_page_category, 760, 420)
{
    FavoritesPage *page = favoritesPage(ctx, QStringLiteral("favorites_category"), true);
    page->setCategory(2);
    return page;
}

QV_UISHOT(favorites_page_empty, 760, 420)
{
    return favoritesPage(ctx, QStringLiteral("favorites_empty"), false);
}
