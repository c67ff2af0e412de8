// Shots of the chat page (a friend chat and a group chat over a fixture
// conversation of mixed message types), the composer's panels and the
// page's dialogs.
#include "tools/uishots/uishot.h"

#include "app/chat/chat_page/chat_composer.h"
#include "app/chat/chat_page/chat_page.h"
#include "app/chat/chat_page/composer_widgets.h"
#include "app/chat/chat_page/forward_target_picker.h"
#include "app/chat/chat_page/message_menu.h"
#include "app/chat/chat_page/quote_reader.h"
#include "app/core/db/chat_database.h"
#include "app/core/models/image_album.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/message_service.h"
#include "app/im/session/sign_in_state.h"
#include "app/im/session/session_services.h"
#include "platform/window_context.h"
#include "app/im/session/roster_service.h"

#include <QCoroTask>
#include <QDir>
#include <QTimer>

namespace {

// The stored messages, the database user and the group's owner share this uid; a row counts as
// outgoing exactly when its sender equals it.
const QString kShotsChatPageMe = QStringLiteral("10001");

// A window's session over fixture files: a roster, two conversations and
// their stored messages; no network and no secure storage (so nobody is
// signed in: the outgoing rows are told by their own flag).
struct ChatFixture
{
    // Members are destroyed in reverse order, so the session goes before the database and the
    // gate, to which it was given raw pointers. Keep it declared after both.
    std::unique_ptr<AuthProviderGate> gate;
    std::unique_ptr<ChatDatabase> database;
    std::unique_ptr<SessionServices> session;
    Conversation friendChat;
    Conversation groupChat;
};

ChatMessage shotsChatPageMsg(const QString &fp, const QString &from, const QString &to, int chatType, int type,
                const QString &content, qint64 minutesAgo, const QString &nick = {})
{
    ChatMessage m;
    m.fingerprint = fp;
    m.fromUid = from;
    m.toId = to;
    m.chatType = chatType;
    m.msgType = type;
    m.content = content;
    m.isOutgoing = from == kShotsChatPageMe;
    // An empty nick becomes no value at all, so a row without a name is not stored as one with a
    // blank name.
    m.nickName = nick.isEmpty() ? std::nullopt : std::optional<QString>(nick);
    // Times count back from now, so rows keep their spacing but the clock times differ between
    // runs: 50 minutes is 3000 seconds back, and 60 * 26 lands a full day and two hours ago.
    m.time = QDateTime::currentDateTime().addSecs(-minutesAgo * 60);
    return m;
}

// Builds the files and session for one page and keeps them in a static map until the owner is
// destroyed. The returned pointer is borrowed and valid only that long.
ChatFixture *fixture(ShotContext &ctx, QObject *owner)
{
    static std::map<QObject *, std::unique_ptr<ChatFixture>> kept;
    auto f = std::make_unique<ChatFixture>();
    PreferenceStore prefs = ctx.window().preferences();
    f->gate = std::make_unique<AuthProviderGate>(prefs, nullptr);
    // The directory is named by theme and language, so shots that share both use the same path.
    const QString dbDir = QDir(ctx.fixturesDir).filePath(QStringLiteral("chat-page-db-") + ctx.theme + ctx.language);
    // Clearing must come before the database is opened, or rows from an earlier shot would still
    // be there when the same fingerprints are inserted again.
    QDir(dbDir).removeRecursively();
    f->database = std::make_unique<ChatDatabase>(dbDir);
    // waitFor runs an event loop until the coroutine ends, which lets this plain function set
    // things up in strict order: open, choose the user, then build the session and store rows.
    QCoro::waitFor(f->database->init());
    QCoro::waitFor(f->database->switchUser(kShotsChatPageMe));
    SessionEnvironment env;
    env.prefs = prefs;
    env.gate = f->gate.get();
    env.database = f->database.get();
    f->session = std::make_unique<SessionServices>(env);

    FriendEntity anna;
    anna.userUid = QStringLiteral("u-anna");
    anna.nickname = QStringLiteral("Anna");
    GroupEntity team;
    team.gId = QStringLiteral("g-team");
    team.gName = QStringLiteral("Project Team 项目组");
    team.ownerUid = kShotsChatPageMe;
    // The roster is filled before the conversations are ensured, so the friend and the group are
    // known by then.
    f->session->roster().setRoster({anna}, {team});
    f->friendChat = QCoro::waitFor(f->session->conversations().ensureFriendConversation(anna));
    f->groupChat = QCoro::waitFor(f->session->conversations().ensureGroupConversation(team));

    const int single = ChatType::Single;
    const int group = ChatType::Group;
    const QString a = QStringLiteral("u-anna");
    QList<ChatMessage> rows{
        shotsChatPageMsg("f1", a, kShotsChatPageMe, single, MessageType::Text, QStringLiteral("Hi! Are we still on for tomorrow? 明天见？"), 60 * 26,
            QStringLiteral("Anna")),
        shotsChatPageMsg("f2", kShotsChatPageMe, a, single, MessageType::Text, QStringLiteral("Yes, 10:00 at the station."), 60 * 26 - 2),
        shotsChatPageMsg("f3", a, kShotsChatPageMe, single, MessageType::File,
            QStringLiteral(R"({"fileName":"itinerary.pdf","fileMd5":"0","fileLength":482133})"), 50,
            QStringLiteral("Anna")),
        shotsChatPageMsg("f4", kShotsChatPageMe, a, single, MessageType::Voice, QStringLiteral("rec_1.amr"), 12),
        shotsChatPageMsg("f5", a, kShotsChatPageMe, single, MessageType::Text,
            QStringLiteral("Great — see https://example.org/map for the meeting point."), 3, QStringLiteral("Anna")),
        shotsChatPageMsg("g1", QStringLiteral("u-kim"), team.gId, group, MessageType::System, QStringLiteral("Kim joined the group"),
            60 * 3),
        shotsChatPageMsg("g2", QStringLiteral("u-kim"), team.gId, group, MessageType::Text, QStringLiteral("@Me the build is green"),
            60 * 3 - 1, QStringLiteral("Kim")),
        shotsChatPageMsg("g3", a, team.gId, group, MessageType::Text, QStringLiteral("Nice 👍"), 60 * 3 - 2, QStringLiteral("Anna")),
        shotsChatPageMsg("g4", kShotsChatPageMe, team.gId, group, MessageType::Text, QStringLiteral("Thanks all, shipping tonight."), 20),
    };
    // This row repeats the fingerprint, sender and text of g4, which it quotes; keep them in step.
    // It is the only row with a quote, and chat_page_quote_reader depends on it.
    ChatMessage quoting = shotsChatPageMsg("g5", QStringLiteral("u-kim"), team.gId, group, MessageType::Text,
                              QStringLiteral("Which branch?"), 19, QStringLiteral("Kim"));
    quoting.quoteFp = QStringLiteral("g4");
    quoting.quoteSenderUid = kShotsChatPageMe;
    quoting.quoteSenderNick = QStringLiteral("Me");
    quoting.quoteContent = QStringLiteral("Thanks all, shipping tonight.");
    rows.append(quoting);
    // Each insert finishes before the next starts, and chatPage() creates the page only after this
    // function returns, so the page opens over a complete conversation.
    for (const ChatMessage &m : rows)
        QCoro::waitFor(f->database->insertMessage(m));
    // The plain pointer is taken before the move, which leaves f empty.
    ChatFixture *raw = f.get();
    kept[owner] = std::move(f);
    // The owner is already being torn down when this runs, so its address serves purely as the map
    // key and is not dereferenced.
    QObject::connect(owner, &QObject::destroyed, [owner] { kept.erase(owner); });
    return raw;
}

// Opens a page over its own fresh fixture. Pass made to reach the fixture afterwards, as
// chat_page_recall_refused does; it lives no longer than the page.
ChatPage *chatPage(ShotContext &ctx, bool group, ChatFixture **made = nullptr)
{
    auto *holder = new QObject;
    ChatFixture *f = fixture(ctx, holder);
    if (made)
        *made = f;
    auto *page = new ChatPage(&ctx.window(), *f->session, group ? f->groupChat : f->friendChat);
    // Ties the fixture to the page: the holder is deleted among the page's children, after
    // ChatPage's own destructor has run, and its destroyed signal then drops the session and
    // database.
    holder->setParent(page);
    // Replaces the recorder's hooks with default ones. A shot that needs its own hook must set it
    // after chatPage() returns, as chat_voice_record_bar does.
    page->composer()->voice().recorder = {};
    return page;
}

} // namespace

QV_UISHOT(chat_page_friend, 900, 720)
{
    return chatPage(ctx, false);
}

QV_UISHOT(chat_page_group, 900, 720)
{
    return chatPage(ctx, true);
}

QV_UISHOT(chat_page_mention_panel, 900, 720)
{
    ChatPage *page = chatPage(ctx, true);
    // A zero timer waits until the event loop turns, after the page has been returned to the
    // caller. With the page as context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, page, [page] {
        page->composer()->field()->insertPlainText(QStringLiteral("@"));
    });
    return page;
}

QV_UISHOT(chat_page_emoji_panel, 900, 720)
{
    ChatPage *page = chatPage(ctx, false);
    QTimer::singleShot(0, page, [page] { page->composer()->panels().toggleEmoji(); });
    return page;
}

QV_UISHOT(chat_page_quote_reader, 900, 720)
{
    ChatPage *page = chatPage(ctx, true);
    // The delay gives the page time in the event loop before its messages are read; the list is
    // fetched when the timer fires, not when the shot is built.
    QTimer::singleShot(50, page, [page] {
        for (const ChatMessage &m : page->messages())
            if (m.hasQuote())
                page->openQuoteReader(m);
    });
    return page;
}

QV_UISHOT(chat_forward_dialog, 900, 720)
{
    ChatPage *page = chatPage(ctx, true);
    // last() needs a non-empty list, so the page must have loaded its rows within the delay.
    QTimer::singleShot(50, page, [page] { page->menu()->run(QStringLiteral("forward"), page->messages().last()); });
    return page;
}

QV_UISHOT(chat_delete_dialog, 900, 720)
{
    ChatPage *page = chatPage(ctx, true);
    // The same condition holds for first(): an empty list here would be undefined behaviour.
    QTimer::singleShot(50, page, [page] { page->menu()->run(QStringLiteral("delete"), page->messages().first()); });
    return page;
}

QV_UISHOT(chat_image_merge_dialog, 900, 720)
{
    ChatPage *page = chatPage(ctx, false);
    QTimer::singleShot(50, page, [page] {
        // Makes three picks, p0.png to p2.png, with no path and a single byte of content each, so
        // nothing is read from disk and the bytes do not decode as a picture.
        QList<PickedFile> files;
        for (int i = 0; i < 3; ++i)
            files.append({QStringLiteral("p%1.png").arg(i), QString(), QByteArray("x")});
        page->composer()->attachments().sendPickedImages(files);
    });
    return page;
}

QV_UISHOT(chat_favorites_dialog, 900, 720)
{
    ChatPage *page = chatPage(ctx, false);
    QTimer::singleShot(50, page, [page] { page->composer()->attachments().pickAndSendFavorite(); });
    return page;
}

QV_UISHOT(chat_voice_record_bar, 900, 720)
{
    ChatPage *page = chatPage(ctx, false);
    ChatComposer *composer = page->composer();
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    // The composer's clock is frozen 17 seconds after the start. Two readings of it differ by 0,
    // so the time on the bar has to be set by hand below.
    composer->nowMs = [start] { return start + 17'000; };
    composer->voice().recorder.start = []() -> QCoro::Task<VoiceRecorderChannel::Failure> { co_return std::nullopt; };
    QTimer::singleShot(0, page, [composer] {
        // The bar is filled in after start(), so that starting cannot reset the values given here.
        composer->voice().start();
        composer->voiceBar()->setElapsedMs(17'000);
        composer->voiceBar()->setLevel(0.6);
    });
    return page;
}

// A recall the server refused: the message stays and the line under the
// composer says why, in the server's words.
QV_UISHOT(chat_page_recall_refused, 900, 720)
{
    ChatFixture *f = nullptr;
    ChatPage *page = chatPage(ctx, true, &f);
    SessionServices *session = f->session.get();
    // The message is a throwaway used to derive the conversation's key and is never stored. Its
    // receiver and chat type have to name the group on the page, or the error would be filed under
    // another conversation.
    const QString key = MessageService::conversationKeyOf(
        shotsChatPageMsg("g4", kShotsChatPageMe, f->groupChat.dataId, ChatType::Group, MessageType::Text, {}, 0));
    session->signIn().setLastError(ErrorText{QStringLiteral("session.revokeRefused"),
                                             {{QStringLiteral("code"), QStringLiteral("4403")},
                                              {QStringLiteral("reason"), QStringLiteral("not a member")}}},
                                   key);
    // Listeners are told by hand after the error is set; the page already exists by now, so it has
    // to hear of the change.
    session->notifyListeners();
    return page;
}
