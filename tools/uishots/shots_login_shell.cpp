// Shots of the login page (QR card and e-mail form, wide and narrow), the
// splash and the home shell (its conversation list, with one conversation open,
// and the settings destination).
#include "tools/uishots/uishot.h"

#include "app/chat/chat_page/chat_composer.h"
#include "app/chat/chat_page/chat_page.h"
#include "app/core/db/chat_database.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/window_hooks.h"
#include "app/shell/home/home_shell.h"
#include "app/shell/login/login_email_form.h"
#include "app/shell/login/login_page.h"
#include "app/shell/login/login_page_widgets.h"
#include "app/shell/session/session_port.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/session/conversation_service.h"
#include "app/im/session/session_services.h"
#include "app/shell/login/splash_page.h"
#include "platform/window_context.h"
#include "tests/chat/fake_chats_port.h"
#include "app/im/session/roster_service.h"

#include <QCoroTask>
#include <QDir>

namespace {

// message() compares each sender with this id to tell outgoing from incoming, and the database is
// switched to the same user. The three uses have to agree: here, in the session's user() and in
// openChatSession().
const QString kShotsLoginShellMe = QStringLiteral("10001");
// The same id names Anna's row in the list, her roster entry and her side of the messages. That is
// how selecting the row leads to the chat with the fixture messages.
const QString kAnna = QStringLiteral("u-anna");
const QString kTeam = QStringLiteral("g-team");
const QString kFamily = QStringLiteral("g-family");
const QString kTomas = QStringLiteral("u-tomas");

// Ages are given in minutes and counted back from now, so the list keeps the same spacing whenever
// the shots are taken: 19 becomes 1140 seconds ago, and 60 * 5 is five hours ago.
Conversation conversation(int alarmType, const QString &id, const QString &title, const QString &last,
                          qint64 minutesAgo, int unread, bool pinned = false)
{
    Conversation c;
    c.alarmType = alarmType;
    c.dataId = id;
    c.title = title;
    c.lastContent = last;
    c.updatedAt = QDateTime::currentDateTime().addSecs(-minutesAgo * 60);
    c.unread = unread;
    c.alwaysTop = pinned;
    return c;
}

// The signed-in user's conversation list, newest first under the pinned group:
// friends and groups, read and unread, one muted group and one draft. Anna's
// chat is the one the open-chat shot shows (read, so no badge).
QList<Conversation> shellConversations()
{
    const int single = AlarmType::Single;
    const int group = AlarmType::Group;
    // The order is written by hand, as nothing here sorts. The pinned team comes first at 19
    // minutes although Anna's row is newer, then the ages run 3, 42, 300, 1620 and 5760 minutes. A
    // new row has to be put in its place by age.
    return {
        conversation(group, kTeam, QStringLiteral("Project Team 项目组"), QStringLiteral("Kim: Which branch?"), 19, 2,
                     true),
        conversation(single, kAnna, QStringLiteral("Anna"),
                     QStringLiteral("Great — see https://example.org/map for the meeting point."), 3, 0),
        conversation(single, QStringLiteral("u-mira"), QStringLiteral("Mira"),
                     QStringLiteral("Could you send me the slides? 谢谢"), 42, 3),
        conversation(single, kTomas, QStringLiteral("Tomas"), QStringLiteral("Ok, talk later"), 60 * 5, 0),
        conversation(group, kFamily, QStringLiteral("Family 家人"), QStringLiteral("Mom: Dinner on Sunday?"), 60 * 27,
                     14),
        conversation(single, QStringLiteral("u-leo"), QStringLiteral("Leo"), QStringLiteral("[File] report-q3.xlsx"),
                     60 * 24 * 4, 0),
    };
}

// Both the session's isConversationMuted() and the fake chats port's muted set are answered from
// here, so the two cannot disagree. The type is compared as well as the id: a single chat with the
// family's id would not be muted.
bool isShellMuted(int alarmType, const QString &dataId)
{
    return alarmType == AlarmType::Group && dataId == kFamily;
}

// A signed-out session with a QR code waiting for the phone and both
// providers offered; signed in, a user with three conversations.
class FixtureSession : public SessionPort
{
public:
    // Public so that session() can set the QR state and the error before a page reads them; the
    // other answers of this class are fixed.
    QString qr = QStringLiteral("waiting");
    std::optional<QString> error;

    // A bare co_return finishes the task without waiting on anything, so the page needs no event
    // loop time for it.
    QCoro::Task<void> bootstrap() override { co_return; }
    QCoro::Task<void> restoreForSubWindow() override { co_return; }
    bool booting() const override { return false; }
    bool signedIn() const override { return true; }
    bool hasSavedLogin() const override { return false; }
    bool isQvVizoSession() const override { return true; }
    QCoro::Task<void> clearAllLocalChatHistory() override { co_return; }
    QCoro::Task<std::optional<HalventoProfile>> fetchQvVizoProfile() override { co_return std::nullopt; }
    QCoro::Task<HalventoBindReferralResult> bindQvVizoReferral(QString) override { co_return {}; }
    QString describeReferralBind(const HalventoBindReferralResult &) const override { return {}; }

    std::optional<QString> lastError() const override { return error; }
    QString qrState() const override { return qr; }
    std::optional<QString> qrPayload() const override
    {
        // The payload does not depend on qr: waiting, scanned and expired all give the same text,
        // so differences between those shots come from the state alone.
        return QStringLiteral("qvlogin://companion?sid=8c1f2e7a4b9d4f03&v=1");
    }
    std::optional<QString> qrScannedNickname() const override { return QStringLiteral("Mira"); }
    QCoro::Task<LoginEntryConfig> fetchLoginEntry() override { co_return LoginEntryConfig{true, true, true}; }
    QCoro::Task<std::optional<bool>> probeEmailLogin() override { co_return true; }

    std::optional<UserEntity> user() const override
    {
        UserEntity me;
        me.userUid = kShotsLoginShellMe;
        me.nickname = QStringLiteral("Ada");
        return me;
    }
    // The list is built anew on each call, so its times count back from the moment of the call,
    // not from when the fixture was made.
    QList<Conversation> conversations() const override { return shellConversations(); }
    bool isConversationMuted(int alarmType, const QString &dataId) const override
    {
        return isShellMuted(alarmType, dataId);
    }
    bool imOnline() const override { return true; }
};

// Writes the shot's theme, font scale and language into the window's preferences first and calls
// load() after, so that the controller starts from these values. The window owns the controller,
// and callers only borrow the pointer.
ThemeController *shotTheme(ShotContext &ctx)
{
    WindowContext &window = ctx.window();
    PreferenceStore &prefs = window.preferences();
    prefs.setString(QStringLiteral("settings.theme_mode"), ctx.theme);
    prefs.setDouble(QStringLiteral("settings.font_scale"), ctx.fontScale);
    prefs.setString(QStringLiteral("settings.locale"), ctx.language);
    auto &theme = window.ensure<ThemeController>([&] { return std::make_unique<ThemeController>(prefs); });
    theme.load();
    return &theme;
}

// The new session has no parent yet. Whoever receives it must give it one, as loginPage() and
// fixtureShell() do, or it leaks.
FixtureSession *session(const QString &qr = QStringLiteral("waiting"), std::optional<QString> error = std::nullopt)
{
    auto *s = new FixtureSession;
    s->qr = qr;
    s->error = std::move(error);
    return s;
}

QWidget *loginPage(FixtureSession *fixture, bool qr)
{
    auto *page = new LoginPage(fixture, true);
    // The session becomes a child of the page that uses it. Qt deletes children after the page's
    // own destructor body has run, so the page can still reach its session while it is being torn
    // down.
    fixture->setParent(page);
    if (!qr)
        page->setQrMode(false);
    return page;
}

} // namespace

QV_UISHOT(login_qr_wide, 1180, 760)
{
    return loginPage(session(), true);
}

QV_UISHOT(login_qr_narrow, 420, 820)
{
    return loginPage(session(), true);
}

QV_UISHOT(login_qr_scanned, 420, 820)
{
    return loginPage(session(QStringLiteral("scanned")), true);
}

QV_UISHOT(login_qr_expired, 420, 820)
{
    return loginPage(session(QStringLiteral("expired")), true);
}

QV_UISHOT(login_email_wide, 1180, 760)
{
    return loginPage(session(), false);
}

QV_UISHOT(login_email_narrow, 420, 900)
{
    auto *fixture = session(QStringLiteral("waiting"), QStringLiteral("Verification code is wrong or has expired"));
    // The cast holds because loginPage() creates a LoginPage in every case and only returns it as
    // a QWidget.
    auto *page = static_cast<LoginPage *>(loginPage(fixture, false));
    page->emailForm()->setInviteExpanded(true);
    return page;
}

// Signing in with text that is no address: the form's one message under the field.
QV_UISHOT(login_email_invalid, 1180, 760)
{
    auto *page = static_cast<LoginPage *>(loginPage(session(), false));
    page->emailForm()->emailField()->setText(QStringLiteral("ann@example"));
    // The code field is filled too, so that the address is the one thing left for the form to
    // complain about.
    page->emailForm()->codeField()->setText(QStringLiteral("123456"));
    page->emailForm()->login();
    return page;
}

QV_UISHOT(splash_page, 1180, 760)
{
    return new SplashPage(AppStrings::s(QStringLiteral("splash.loggingIn")), shotTheme(ctx));
}

namespace {

// The shell of a window whose chats port lists the fixture's conversations.
HomeShell *fixtureShell(ShotContext &ctx, FixtureSession *fixture)
{
    // Theme, font scale and language are put in place before any widget of the shell is built.
    shotTheme(ctx);
    auto port = std::make_unique<FakeChatsPort>(QDir(ctx.fixturesDir).filePath(QStringLiteral("shell-chats.json")));
    port->list = fixture->conversations();
    // The muted set is derived from the same rule the session uses. Of the six rows only the
    // family group passes it, so one key goes in.
    for (const Conversation &c : port->list)
        if (isShellMuted(c.alarmType, c.dataId))
            port->muted.insert(FakeChatsPort::keyOf(c.alarmType, c.dataId));
    // The draft sits on Tomas's row, which has no unread messages, so the row shows the draft
    // without a badge beside it.
    port->drafts.insert(FakeChatsPort::keyOf(AlarmType::Single, kTomas), QStringLiteral("I'll call you tonight"));
    port->online = true;
    // The port is moved into the window here, so everything that fills it has to come before this
    // line. The shell is built after it, so that it finds the port in the window.
    ctx.window().set<ChatsPort>(std::move(port));
    auto *shell = new HomeShell(&ctx.window(), fixture);
    fixture->setParent(shell);
    return shell;
}

// A session over a fixture database holding Anna's conversation and its
// messages (no network, no secure storage: outgoing rows are told by their
// own flag), alive as long as its owner.
struct OpenChatFixture
{
    // Members are destroyed in reverse order: the session first, then the database, then the gate.
    // The session was given plain pointers to the other two, so keep it declared last.
    std::unique_ptr<AuthProviderGate> gate;
    std::unique_ptr<ChatDatabase> database;
    std::unique_ptr<SessionServices> session;
};

// Builds a message between the user and Anna. The receiver and the outgoing flag both follow from
// the sender. Any sender other than the user counts as incoming and is named Anna, so a third
// person would need changes here.
ChatMessage message(const QString &fp, const QString &from, int type, const QString &content, qint64 minutesAgo)
{
    ChatMessage m;
    m.fingerprint = fp;
    m.fromUid = from;
    m.toId = from == kShotsLoginShellMe ? kAnna : kShotsLoginShellMe;
    m.chatType = ChatType::Single;
    m.msgType = type;
    m.content = content;
    m.isOutgoing = from == kShotsLoginShellMe;
    if (!m.isOutgoing)
        m.nickName = QStringLiteral("Anna");
    m.time = QDateTime::currentDateTime().addSecs(-minutesAgo * 60);
    return m;
}

// Builds the database, the services and the messages, and returns a pointer the caller must not
// delete. It is good only as long as the owner lives.
SessionServices *openChatSession(ShotContext &ctx, QObject *owner)
{
    auto f = std::make_shared<OpenChatFixture>();
    PreferenceStore prefs = ctx.window().preferences();
    f->gate = std::make_unique<AuthProviderGate>(prefs, nullptr);
    // Theme and language are part of the folder name, so their variants do not share a database.
    // The folder is emptied first, otherwise rows of an earlier run would still be there when m1
    // to m5 are inserted again.
    const QString dbDir = QDir(ctx.fixturesDir).filePath(QStringLiteral("shell-db-") + ctx.theme + ctx.language);
    QDir(dbDir).removeRecursively();
    f->database = std::make_unique<ChatDatabase>(dbDir);
    // Each waitFor blocks until its task is done. The order matters: the database is opened, then
    // switched to the user, and only then handed to the session and filled.
    QCoro::waitFor(f->database->init());
    QCoro::waitFor(f->database->switchUser(kShotsLoginShellMe));
    SessionEnvironment env;
    env.prefs = prefs;
    env.gate = f->gate.get();
    env.database = f->database.get();
    f->session = std::make_unique<SessionServices>(env);

    FriendEntity anna;
    anna.userUid = kAnna;
    anna.nickname = QStringLiteral("Anna");
    // Anna is put in the roster before her conversation is made, so the session already knows her
    // as a friend by then.
    f->session->roster().setRoster({anna}, {});
    QCoro::waitFor(f->session->conversations().ensureFriendConversation(anna));

    // The messages run from oldest to newest: 1560, 1558, 50, 12 and 3 minutes ago. The last one
    // has the same text and age as Anna's row in shellConversations(), so the list and the open
    // chat match; change both together.
    const QList<ChatMessage> rows{
        message("m1", kAnna, MessageType::Text, QStringLiteral("Hi! Are we still on for tomorrow? 明天见？"), 60 * 26),
        message("m2", kShotsLoginShellMe, MessageType::Text, QStringLiteral("Yes, 10:00 at the station."), 60 * 26 - 2),
        message("m3", kAnna, MessageType::File,
                QStringLiteral(R"({"fileName":"itinerary.pdf","fileMd5":"0","fileLength":482133})"), 50),
        message("m4", kShotsLoginShellMe, MessageType::Voice, QStringLiteral("rec_1.amr"), 12),
        message("m5", kAnna, MessageType::Text,
                QStringLiteral("Great — see https://example.org/map for the meeting point."), 3),
    };
    for (const ChatMessage &m : rows)
        QCoro::waitFor(f->database->insertMessage(m));
    // The fixture outlives the pages made over it: the owner lets go of it last.
    QObject::connect(owner, &QObject::destroyed, [f] {});
    // The local f ends with this function. The copy held by the connection's lambda is what keeps
    // the returned pointer valid.
    return f->session.get();
}

} // namespace

QV_UISHOT(home_shell, 1180, 760)
{
    return fixtureShell(ctx, session());
}

// The shell with Anna's chat selected in the list and open beside it.
QV_UISHOT(home_shell_chat_open, 1180, 760)
{
    // The services need an owner before the shell exists, so a plain object takes that part and is
    // made a child of the shell further down.
    auto *holder = new QObject;
    SessionServices *chats = openChatSession(ctx, holder);
    QPointer<QObject> alive(holder);
    HomeShellHooks hooks;
    // The shell calls this later, after this function has returned, so chats and alive are
    // captured by value. It gives no page when no conversation is selected, or when the holder is
    // gone and chats with it.
    hooks.pages[HomeShell::Destination::Chat] = [chats, alive](const HomeShell::PageArgs &args) -> QWidget * {
        const std::optional<Conversation> &c = args.shell->state().selectedConversation();
        if (!alive || !c)
            return nullptr;
        auto *page = new ChatPage(args.window, *chats, *c);
        page->composer()->voice().recorder = {};
        return page;
    };
    // The hooks go into the window before the shell is built and before a conversation is
    // selected, since the chat page comes from them.
    setHooks(ctx.window(), std::move(hooks));
    HomeShell *shell = fixtureShell(ctx, session());
    holder->setParent(shell);
    // The window may be gone before the shell, hence the guarded pointer. If it is still there,
    // the hooks are removed with the shell, so a later shell in the same window does not get a
    // page maker tied to this session.
    QPointer<WindowContext> window(&ctx.window());
    QObject::connect(shell, &QObject::destroyed, [window] {
        if (window)
            window->remove<HomeShellHooks>();
    });
    // Selection comes last, when the hooks, the port and the shell are all in place. Only one row
    // has Anna's id, so selectConversation() runs once.
    for (const Conversation &c : shellConversations())
        if (c.dataId == kAnna)
            shell->selectConversation(c);
    return shell;
}

QV_UISHOT(home_shell_settings, 1180, 760)
{
    HomeShell *shell = fixtureShell(ctx, session());
    shell->selectTab(ShellTab::Settings);
    return shell;
}
