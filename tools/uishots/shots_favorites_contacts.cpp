// Shots of the favorites page and the contacts page, with fixture data.
#include "tools/uishots/uishot.h"

#include "app/core/db/chat_favorites_store.h"
#include "app/chat/contacts/contacts_list_model.h"
#include "app/chat/contacts/contacts_page.h"
#include "app/chat/contacts/contacts_port.h"
#include "app/chat/favorites/favorites_page.h"
#include "platform/window_context.h"

#include <QDateTime>
#include <QDir>
#include <QLineEdit>

namespace {

// Builds a received message. The recipient follows from the chat type: the group g1, or 10001, the
// signed-in user, for a single chat.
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
    // Each shot passes its own name and so gets its own JSON file, which keeps the favorites of
    // one shot out of another.
    auto *store = new ChatFavoritesStore(PreferenceStore(QDir(ctx.fixturesDir).filePath(name + QStringLiteral(".json"))));
    qint64 clock = 1'765'000'000'000;
    // The lambda owns a copy of the clock and moves it on by a minute per call, so the first call
    // gives 1,765,000,060,000. Favorites get distinct, rising times that are the same in every
    // run. It must be set before anything is added.
    store->now = [clock]() mutable { return clock += 60'000; };
    // The user is chosen before the first favorite is added, and also for an empty store. The id
    // has to match the identity that favoritesPage() hands to the page.
    store->switchUser(QStringLiteral("10001"));
    if (!filled)
        return store;
    // Messages start 10,000,000 ms (about 2 h 47 min) before the clock. The latest one, at t +
    // 10,000,000, lands exactly on the clock's start, so each message is older than the moment it
    // was saved.
    const qint64 t = 1'764'990'000'000;
    store->addFromMessage(favoriteMessage("f1", MessageType::Text,
                                          QStringLiteral("Meeting moved to Thursday 3 pm, room 402. Please bring the "
                                                         "printed drafts and the budget sheet so we can go through "
                                                         "every line before the review."),
                                          "20002", "Alice", ChatType::Single, t),
                          "20002", "Alice");
    // For a group, the conversation arguments (g1, Design team) differ from the sender (30003,
    // Bob); in the single chats both are Alice.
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
    // The sparse case: no nickname, empty JSON content and a message time of 0, which is the Unix
    // epoch.
    store->addFromMessage(favoriteMessage("f6", MessageType::Location, "{}", "20002", "", ChatType::Single, 0),
                          "20002", "Alice");
    return store;
}

FavoritesPage *favoritesPage(ShotContext &ctx, const QString &name, bool filled)
{
    ChatFavoritesStore *store = favoritesStore(ctx, name, filled);
    // The page asks for the identity through a callback, which here gives the same user id each
    // time and leaves the second field empty.
    auto *page = new FavoritesPage(store, [] { return FavoritesPage::Identity{QStringLiteral("10001"), {}}; });
    store->setParent(page);
    return page;
}

// A signed-in roster with requests; nothing is fetched.
class FixtureContacts : public ContactsPort
{
public:
    // These lists are filled by fixtureContacts() before a page gets the port; the overrides below
    // just hand them out.
    QList<FriendEntity> roster;
    QList<GroupEntity> rosterGroups;
    QList<FriendRequestEntity> requests;

    QString userUid() const override { return QStringLiteral("10001"); }
    QString token() const override { return {}; }
    QList<FriendEntity> friends() const override { return roster; }
    QList<GroupEntity> groups() const override { return rosterGroups; }
    // Both refresh tasks finish at once and change nothing, so the roster stays as it was filled.
    QCoro::Task<void> refreshRosterProfiles() override { co_return; }
    QCoro::Task<void> refreshRosterAndOffline() override { co_return; }
    QCoro::Task<Conversation> ensureFriendConversation(FriendEntity) override { co_return Conversation(); }
    QCoro::Task<Conversation> ensureGroupConversation(GroupEntity) override { co_return Conversation(); }
    QCoro::Task<std::optional<QList<FriendRequestEntity>>> queryFriendRequests(QString) override
    {
        // The optional always holds a value, so an empty list reads as "answered, no requests" and
        // not as a missing answer.
        co_return requests;
    }
    // A watermark of 0 lies before the time of every fixture request.
    QCoro::Task<std::optional<qint64>> readWatermark(QString) override { co_return qint64(0); }
};

FriendEntity fixtureFriend(const QString &uid, const QString &nickname, std::optional<QString> remark = {},
                           std::optional<QString> whatsUp = {}, qint64 live = 0)
{
    FriendEntity f;
    f.userUid = uid;
    f.nickname = nickname;
    f.remark = std::move(remark);
    f.whatsUp = std::move(whatsUp);
    f.liveStatus = live;
    return f;
}

// Creates a session without a parent, which the caller must take over. With filled false it comes
// back empty and requestCount has no effect.
FixtureContacts *fixtureContacts(bool filled, int requestCount)
{
    auto *session = new FixtureContacts;
    if (!filled)
        return session;
    // The names vary in how they sort: a lower-case initial, a leading digit, an accented letter,
    // Chinese characters, and a friend whose remark (Boss) starts with another letter than the
    // nickname (Zed).
    session->roster = {
        fixtureFriend("20002", "alice", {}, QStringLiteral("Out hiking until Monday"), 1),
        fixtureFriend("20003", "Bob"),
        fixtureFriend("20004", "Zed", QStringLiteral("Boss")),
        fixtureFriend("20005", "Bea"),
        fixtureFriend("20006", QStringLiteral("张三"), {}, {}, 1),
        fixtureFriend("20007", "3D Studio"),
        fixtureFriend("20008", QStringLiteral("Émile")),
    };
    GroupEntity design;
    design.gId = QStringLiteral("g1");
    design.gName = QStringLiteral("Design team");
    // This group is owned by the signed-in user, the other one by the friend 20002.
    design.ownerUid = QStringLiteral("10001");
    GroupEntity weekend;
    weekend.gId = QStringLiteral("g2");
    weekend.gName = QStringLiteral("Weekend hikes");
    weekend.ownerUid = QStringLiteral("20002");
    session->rosterGroups = {design, weekend};
    // Request i gets the uid "3000" followed by i, and the name counts from 1, so the first is
    // 30000, Visitor 1. Times fall by 1 ms per request, which makes the first the newest; it is
    // also the only one with a greeting.
    for (int i = 0; i < requestCount; ++i)
        session->requests.append(FriendRequestEntity{QStringLiteral("3000%1").arg(i), QStringLiteral("Visitor %1").arg(i + 1),
                                                     i == 0 ? QStringLiteral("Hi, we met at the meetup") : QString(),
                                                     1'765'000'000'000 - i});
    return session;
}

ContactsPage *contactsPage(bool filled, int requestCount)
{
    FixtureContacts *session = fixtureContacts(filled, requestCount);
    auto *page = new ContactsPage(session, nullptr);
    // The page received a plain pointer; making the session its child ties the two lifetimes
    // together.
    session->setParent(page);
    return page;
}

} // namespace

QV_UISHOT(contacts_page, 900, 820)
{
    return contactsPage(true, 7);
}

QV_UISHOT(contacts_page_selected, 900, 640)
{
    ContactsPage *page = contactsPage(true, 1);
    // Looks up the friend with the remark Boss by row key. The row is dereferenced without a
    // check, so uid 20004 has to stay in the fixture roster and be in the model as soon as the
    // page is built.
    page->selectFriend(page->model()->rowAt(page->model()->rowOfKey(QStringLiteral("friend-20004")))->friendEntity);
    return page;
}

QV_UISHOT(contacts_page_search, 900, 520)
{
    ContactsPage *page = contactsPage(true, 0);
    // The letter splits the fixture data: alice, Zed, Bea, Émile and both group names contain it,
    // while Bob, 3D Studio and 张三 do not.
    page->searchField()->setText(QStringLiteral("e"));
    return page;
}

QV_UISHOT(contacts_page_empty, 900, 520)
{
    return contactsPage(false, 0);
}

QV_UISHOT(favorites_page, 760, 640)
{
    return favoritesPage(ctx, QStringLiteral("favorites"), true);
}

QV_UISHOT(favorites_page_category, 760, 420)
{
    FavoritesPage *page = favoritesPage(ctx, QStringLiteral("favorites_category"), true);
    // The category is switched after the page was built over all six favorites, so the shot shows
    // a filtered view of a filled store.
    page->setCategory(2);
    return page;
}

QV_UISHOT(favorites_page_empty, 760, 420)
{
    return favoritesPage(ctx, QStringLiteral("favorites_empty"), false);
}
