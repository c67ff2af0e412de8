// Shots of the chats tab: the conversation list (online with every kind of
// row, offline and empty), the create-group dialog and the chat search.
#include "tools/uishots/uishot.h"

#include "app/chat/conversations/chats_pane.h"
#include "app/chat/conversations/create_group_dialog.h"
#include "app/chat/search/chat_search_dialog.h"
#include "app/chat/search/chat_search_panel.h"
#include "app/chat/search/recent_searches.h"
#include "app/ui/theme_look.h"
#include "tests/chat/fake_chats_port.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>

namespace {

// A window-sized backdrop for dialogs.
class Backdrop : public QWidget
{
protected:
    // Fills the widget's whole rect on each repaint, reading the colour from the theme at that
    // moment. QColor::fromRgba keeps the alpha of the value, which QColor's plain QRgb constructor
    // would drop.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(AppTheme::chatBg()));
    }
};

// Builds a port on chats-prefs.json in the shot's fixture folder. The file name is the same for
// all callers, so a shot that depends on a stored preference sets or removes it itself. A null
// owner leaves the port without a parent, and the caller must then give it one.
FakeChatsPort *fixturePort(ShotContext &ctx, QObject *owner)
{
    auto *port = new FakeChatsPort(QDir(ctx.fixturesDir).filePath(QStringLiteral("chats-prefs.json")));
    port->setParent(owner);
    return port;
}

// Makes one list row. The conversation type comes last and defaults to a single chat, so a group
// row has to spell out its unread count and pinned flag as well.
Conversation conv(const QString &id, const QString &title, const QString &last, qint64 minutesAgo, int unread = 0,
                  bool pinned = false, int alarmType = AlarmType::Single)
{
    Conversation c;
    c.alarmType = alarmType;
    c.dataId = id;
    c.title = title;
    c.lastContent = last;
    // Row ages are relative to the moment of the run: 5 minutes becomes 300 seconds back, and 60 *
    // 24 * 40 minutes becomes 3,456,000 seconds, or 40 days. The calendar day a row falls on can
    // therefore change with the time of the run.
    c.updatedAt = QDateTime::currentDateTime().addSecs(-minutesAgo * 60);
    c.unread = unread;
    c.alwaysTop = pinned;
    return c;
}

FriendEntity friendNamed(const QString &uid, const QString &name)
{
    FriendEntity f;
    f.userUid = uid;
    f.nickname = name;
    return f;
}

// Replaces the port's list, then adds drafts, mentions and mutes that point at rows of that list.
// Those entries are keyed by conversation type plus id, so changing either in a row means changing
// its key below too.
void fillConversations(FakeChatsPort &port)
{
    // The pinned row leads although it is 40 days old; the others run from newest to oldest: 5
    // minutes, 20 hours, 30 hours, 3 days, 9 days and 400 days. Between them they cover a
    // three-digit unread count, a title and preview too long for the row, and an empty last
    // message.
    port.list = {
        conv(QStringLiteral("g-team"), QStringLiteral("Project Team 项目组"), QStringLiteral("Kim: the build is green"),
             60 * 24 * 40, 0, true, AlarmType::Group),
        conv(QStringLiteral("u-anna"), QStringLiteral("Anna"), QStringLiteral("See you tomorrow!"), 5, 2),
        conv(QStringLiteral("u-ben"), QStringLiteral("Ben Carter"), QStringLiteral("[Image]"), 60 * 20, 0),
        conv(QStringLiteral("g-family"), QStringLiteral("Family 家人"), QStringLiteral("Mom: dinner at 7?"), 60 * 30, 100,
             false, AlarmType::Group),
        conv(QStringLiteral("u-chen"), QStringLiteral("陈晓明"), QStringLiteral("好的，没问题"), 60 * 24 * 3, 4),
        conv(QStringLiteral("u-dora"), QStringLiteral("Dora with a rather long name that does not fit"),
             QStringLiteral("A long message that goes on and on so that the preview has to be cut short"),
             60 * 24 * 9, 0),
        conv(QStringLiteral("u-eli"), QStringLiteral("Eli"), QString(), 60 * 24 * 400, 0),
    };
    port.drafts.insert(FakeChatsPort::keyOf(AlarmType::Single, QStringLiteral("u-ben")), QStringLiteral("I'll send it later"));
    // The selected row holds a draft too: its prefix must read on the green.
    port.drafts.insert(FakeChatsPort::keyOf(AlarmType::Single, QStringLiteral("u-anna")), QStringLiteral("Almost there"));
    port.atMe.insert(FakeChatsPort::keyOf(AlarmType::Group, QStringLiteral("g-family")));
    // This row also has 4 unread messages, so the shot shows a mute together with an unread count.
    port.muted.insert(FakeChatsPort::keyOf(AlarmType::Single, QStringLiteral("u-chen")));
}

} // namespace

// The pane over a fixture port that lives as long as the pane.
ChatsPane *fixturePane(ShotContext &ctx, const std::function<void(FakeChatsPort &)> &fill)
{
    // The pane takes the port by reference, so the port must exist first and can't yet have the
    // pane as its parent. It is filled before the pane is built, so anything read during
    // construction is already fixture data.
    FakeChatsPort *port = fixturePort(ctx, nullptr);
    fill(*port);
    auto *pane = new ChatsPane(*port);
    // Children are deleted by the base class destructor, after the pane's own destructor has run,
    // so the pane's reference stays valid until then.
    port->setParent(pane);
    return pane;
}

QV_UISHOT(chats_pane, 280, 640)
{
    ChatsPane *pane = fixturePane(ctx, fillConversations);
    // The selection is a fresh Conversation with just the id filled in, not a copy of the row from
    // the list.
    Conversation selected;
    selected.dataId = QStringLiteral("u-anna");
    pane->setSelected(selected);
    return pane;
}

QV_UISHOT(chats_pane_offline_empty, 280, 420)
{
    return fixturePane(ctx, [](FakeChatsPort &port) { port.online = false; });
}

QV_UISHOT(chats_pane_connecting, 280, 300)
{
    return fixturePane(ctx, [](FakeChatsPort &port) {
        fillConversations(port);
        // Keeps g-team, u-anna and u-ben. Both drafts still have their rows, while the mention for
        // g-family and the mute for u-chen no longer match a row.
        port.list = port.list.mid(0, 3);
        port.online = false;
        // Connecting is a second flag on top of being offline: online stays false here, as in the
        // offline shot.
        port.isConnecting = true;
    });
}

QV_UISHOT(chats_create_group, 640, 720)
{
    auto *window = new Backdrop;
    const QList<FriendEntity> friends = {friendNamed(QStringLiteral("u1"), QStringLiteral("Anna")),
                                         friendNamed(QStringLiteral("u2"), QStringLiteral("Ben Carter")),
                                         friendNamed(QStringLiteral("u3"), QStringLiteral("陈晓明")),
                                         friendNamed(QStringLiteral("u4"), QStringLiteral("Dora")),
                                         friendNamed(QStringLiteral("u5"), QStringLiteral("Eli"))};
    showCreateGroupDialog(window, friends, QStringLiteral("me"));
    // The panel is looked up by type among the window's descendants, so this relies on the dialog
    // call having returned with the panel already under the window. If none is found, the shot
    // goes on without the two picks.
    if (auto *panel = window->findChild<CreateGroupPanel *>()) {
        // The third friend is picked before the first, so the order of picking differs from the
        // order of the list.
        panel->toggle(QStringLiteral("u3"));
        panel->toggle(QStringLiteral("u1"));
    }
    return window;
}

QV_UISHOT(chats_create_group_empty, 640, 720)
{
    auto *window = new Backdrop;
    showCreateGroupDialog(window, {friendNamed(QStringLiteral("u1"), QStringLiteral("Anna"))}, QStringLiteral("me"));
    // The only friend is Anna, and "zz" does not occur in that name, so the filter has nothing to
    // match.
    if (auto *panel = window->findChild<CreateGroupPanel *>())
        panel->searchField()->setText(QStringLiteral("zz"));
    return window;
}

QV_UISHOT(chat_search_start, 700, 760)
{
    auto *window = new Backdrop;
    FakeChatsPort *port = fixturePort(ctx, window);
    // Drops any stored searches before the dialog opens, so the start state does not depend on
    // what the preference file holds.
    port->prefs.remove(RecentSearches::kKey);
    showChatSearchDialog(window, *port, {});
    return window;
}

QV_UISHOT(chat_search_recent, 700, 760)
{
    auto *window = new Backdrop;
    FakeChatsPort *port = fixturePort(ctx, window);
    port->prefs.setStringList(RecentSearches::kKey, {QStringLiteral("meeting"), QStringLiteral("发票"),
                                                     QStringLiteral("address of the new office")});
    // The scope narrows the search to one conversation; id and title are the only fields it fills.
    Conversation scope;
    scope.dataId = QStringLiteral("u-anna");
    scope.title = QStringLiteral("Anna");
    showChatSearchDialog(window, *port, {}, scope);
    return window;
}

QV_UISHOT(chat_search_results, 700, 760)
{
    auto *window = new Backdrop;
    FakeChatsPort *port = fixturePort(ctx, window);
    // The query is ignored: the same three hits come back for any text. Their contents contain
    // "meeting" by hand, to fit what is typed below, so the two must be changed together.
    port->answer = [](const FakeChatsPort::Query &) {
        const auto hit = [](int alarmType, const QString &id, const QString &title, const QString &text, qint64 hoursAgo,
                            const QString &nick = {}) {
            ChatSearchHit h;
            h.alarmType = alarmType;
            h.dataId = id;
            h.title = title;
            h.message.content = text;
            // The message's chat type is derived from the conversation type, so a hit can't claim
            // to be a group in one field and a single chat in the other.
            h.message.chatType = alarmType == AlarmType::Group ? ChatType::Group : ChatType::Single;
            if (!nick.isEmpty())
                h.message.nickName = nick;
            // Ages are given in hours here, not minutes as in conv(): 24 * 500 hours is 500 days
            // back.
            h.message.time = QDateTime::currentDateTime().addSecs(-hoursAgo * 3600);
            return h;
        };
        return QList<ChatSearchHit>{
            hit(AlarmType::Group, QStringLiteral("g-team"), QStringLiteral("Project Team"),
                QStringLiteral("The Meeting moved to 3 pm, same room as the last meeting"), 1, QStringLiteral("Kim")),
            hit(AlarmType::Single, QStringLiteral("u-anna"), QStringLiteral("Anna"),
                QStringLiteral("Can we skip the meeting today? I have a doctor's appointment in the afternoon and "
                               "will only be back late, so let's move the meeting to tomorrow morning if that works "
                               "for everybody else in the team as well."),
                30),
            hit(AlarmType::Group, QStringLiteral("g-team"), QStringLiteral("Project Team"),
                QStringLiteral("meeting notes are in the shared folder"), 24 * 500),
        };
    };
    ChatSearchPanel *panel = showChatSearchDialog(window, *port, {});
    // The answer callback is already in place at this point, and the text goes into the field
    // before submit() is called.
    panel->field()->setText(QStringLiteral("meeting"));
    panel->submit();
    return window;
}
