#include "app/chat/chat_page/chat_composer.h"
#include "app/chat/chat_page/chat_header.h"
#include "app/chat/chat_page/chat_page.h"
#include "app/chat/chat_page/composer_widgets.h"
#include "app/chat/conversations/chats_pane.h"
#include "app/chat/conversations/conversation_list_model.h"
#include "app/chat/search/chat_search_panel.h"
#include "app/im/session/session_services.h"
#include "app/shell/entry/app_entry.h"
#include "app/shell/home/home_shell.h"
#include "app/shell/login/login_email_form.h"
#include "app/shell/login/login_page.h"
#include "app/shell/login/login_page_widgets.h"
#include "app/shell/entry/window_wiring.h"
#include "devserver_process.h"
#include "platform/host_window.h"
#include "platform/window_context.h"
#include "platform/window_manager.h"
#include "testutil/test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace devserver_app_test {

// The main window as a user meets it, against a running qv_devserver: the
// login page signs in by e-mail code, the shell lists the seeded
// conversations, and a message typed into Echo's chat page gets its answer,
// shown in the chat page and in the conversation list.
class TstDevserverApp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signsInOnTheLoginPageAndChats();
};

static const QString kEcho = QStringLiteral("100003");
static const QString kGroup = QStringLiteral("200001");

static std::optional<ConversationTileData> rowOf(const ChatsPane *pane, const QString &dataId)
{
    const ConversationListModel *model = pane->model();
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->tileAt(i).conversation.dataId == dataId)
            return model->tileAt(i);
    return std::nullopt;
}

void TstDevserverApp::signsInOnTheLoginPageAndChats()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    // A user who never ran the program: empty folders of their own on every run.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    DevserverProcess server;
    QVERIFY(server.start(data.path()));
    server.pointConfigHere();

    WindowManager manager;
    manager.setWindowStarter([](WindowContext &w) {
        WindowWiring::wire(w);
        AppEntry::start(w);
    });
    WindowContext *window = manager.createMainWindow();
    QVERIFY(window);
    HostWindow *host = window->window();

    // The login page, in its e-mail mode.
    LoginPage *login = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((login = host->findChild<LoginPage *>()) && login->isVisible(), 10000);
    login->setQrMode(false);
    QTRY_VERIFY_WITH_TIMEOUT(!login->configLoading(), 10000);
    QVERIFY(!login->configFailed());
    login->emailForm()->emailField()->setText(QStringLiteral("grace@example.org"));
    login->emailForm()->sendCode();
    QTRY_VERIFY_WITH_TIMEOUT(login->emailForm()->codeJustSent(), 10000);
    login->emailForm()->codeField()->setText(QStringLiteral("123456"));
    login->emailForm()->login();

    // The shell, with the seeded conversations in the list.
    HomeShell *shell = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((shell = host->findChild<HomeShell *>()) && shell->isVisible(), 10000);
    ChatsPane *chats = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((chats = shell->findChild<ChatsPane *>()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(chats, kEcho) && rowOf(chats, kGroup), 10000);
    QCOMPARE(rowOf(chats, kEcho)->title, QStringLiteral("Echo"));
    QCOMPARE(rowOf(chats, kGroup)->title, QStringLiteral("Quorvex Dev"));

    // A message typed to Echo; its answer shows in the chat page and the list.
    SessionServices &session = SessionServices::forWindow(*window);
    QVERIFY(session.imOnline());
    const Conversation echo = rowOf(chats, kEcho)->conversation;
    shell->selectConversation(echo);
    ChatPage *page = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((page = shell->findChild<ChatPage *>()) && page->isVisible(), 10000);
    QCOMPARE(page->conversation().dataId, kEcho);
    QTRY_COMPARE_WITH_TIMEOUT(page->bodyState(), QStringLiteral("list"), 10000); // Echo's welcome
    QTest::keyClicks(page->composer()->field(), QStringLiteral("ping"));
    QTest::keyClick(page->composer()->field(), Qt::Key_Return);
    const auto answered = [page]() {
        for (const ChatMessage &m : page->messages())
            if (m.fromUid == kEcho && m.content == QStringLiteral("Echo: ping"))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(answered(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(chats, kEcho)->conversation.lastContent.contains(QStringLiteral("Echo: ping")), 10000);
    // The header's search opens the chat search within this conversation.
    QTest::mouseClick(page->header()->button(QStringLiteral("chat-header-search")), Qt::LeftButton);
    ChatSearchPanel *search = nullptr;
    const auto openSearch = []() -> ChatSearchPanel * {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *panel = top->findChild<ChatSearchPanel *>())
                return panel;
        return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT((search = openSearch()), 10000);
    search->field()->setText(QStringLiteral("ping"));
    search->submit();
    QTRY_VERIFY_WITH_TIMEOUT(search->searched() && !search->hits().isEmpty(), 10000);
    for (const ChatSearchHit &hit : search->hits())
        QCOMPARE(hit.dataId, kEcho);
    if (const QString shots = qEnvironmentVariable("QV_E2E_SHOTS"); !shots.isEmpty()) {
        host->grab().save(shots + QStringLiteral("/e2e-shell.png"));
        page->grab().save(shots + QStringLiteral("/e2e-chat.png"));
    }

    manager.destroyAll();
}

QV_TEST_MAIN(TstDevserverApp)

} // namespace devserver_app_test

#include "devserver_app_test.moc"
