#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include "app/im/auto_relogin_daemon.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

#include <memory>

namespace chat_flow {

using namespace qv::flows;

// Ann and Ben, friends, chat both ways: text with emoji, a picture, forward,
// search in the chat, recall. Each case starts with each one's chat with the
// other open (once there is one), whatever the case before left on screen.
class TstChatFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void textWithEmojiBothWays();
    void picture();
    void fileReachesTheOtherAndOpens();
    void forwardAsksForTheTarget();
    void searchInTheChat();
    void favouriteAndFindItInFavorites();
    void recallAMessage();
    void chatGoesOnAfterTheServerRestarts();
    void messageSentBeforeTheSignInAgainArrives();
    void failedReconnectGoesOnByItself();
    void chatGoesOnAfterTheServerMoves();
    void chatOpenedAsItsFirstMessageLands();
    void cleanupTestCase();

private:
    std::unique_ptr<FlowWorld> m_world;
    TwoPeople m_people; // Ann in this program, Ben in the second
};

Target inMessages(const QString &text)
{
    Target t = Target::byText(text, QStringLiteral("chat-message-list"));
    t.partial = true;
    return t;
}

void TstChatFlow::initTestCase()
{
    m_world = std::make_unique<FlowWorld>();
    QVERIFY2(m_world->start(), qPrintable(m_world->error()));
    QV_FLOW(signInTwoPeople(*m_world, m_people));
}

void TstChatFlow::cleanup()
{
    shootFailedCase({m_people.first, m_people.second});
}

void TstChatFlow::init()
{
    QV_FLOW(m_people.first->resetScreen());
    QV_FLOW(m_people.second->resetScreen());
    QV_FLOW(showChatWith(*m_people.first, QStringLiteral("ben")));
    // Ben has no chat with Ann before her first message.
    QV_FLOW(showChatWith(*m_people.second, QStringLiteral("ann"), false));
}

// The development server stops under both signed-in programs and starts
// again: the offline bar shows, then goes by itself, and the chat (each one's
// open with the other) works without anyone doing anything.
void TstChatFlow::chatGoesOnAfterTheServerRestarts()
{
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    const Target offlineBar = Target::byName(QStringLiteral("chatsBanner"));
    m_world->server().stop();
    QV_FLOW(ann.waitForVisible(offlineBar));
    QV_FLOW(ben.waitForVisible(offlineBar));
    // A message written meanwhile is not sent, and the page says so: over
    // the composer, whose buttons stay in sight, and in the line under it.
    const QString notSent = ui("session.imOffline");
    QV_FLOW(ann.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(ann.typeText(QStringLiteral("written while offline")));
    QV_FLOW(ann.pressKey(QStringLiteral("Return")));
    const Target errorLine = Target::byText(notSent, QStringLiteral("chat-error-line"));
    QV_FLOW(ann.waitForVisible(errorLine));
    QV_FLOW(ann.waitForVisible(Target::byText(notSent, QStringLiteral("app-snack-bar"))));
    QVERIFY2(ann.placeOf(Target::byName(QStringLiteral("app-snack-bar"))).y()
                 < ann.placeOf(Target::byName(QStringLiteral("chat-composer"))).y(),
             "the snack bar covers the composer");
    QVERIFY2(m_world->server().restart(), qPrintable(m_world->server().error()));
    // The programs try again by themselves, less often the longer the server
    // was away (at most about half a minute apart).
    QV_FLOW(ann.waitGone(offlineBar, 30000));
    QV_FLOW(ben.waitGone(offlineBar, 30000));
    // The link is back: "not connected" goes with it.
    QV_FLOW(ann.waitGone(errorLine));

    QV_FLOW(ann.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(ann.pressKey(QStringLiteral("Ctrl+A")));
    QV_FLOW(ann.typeText(QStringLiteral("still here after the restart")));
    QV_FLOW(ann.pressKey(QStringLiteral("Return")));
    QV_FLOW(ben.waitForVisible(inMessages(QStringLiteral("still here after the restart"))));
}

// Ben is back from a server restart before Ann's program has signed in
// again, and writes to her: the server holds the message for her. Her
// program signs in again by itself and the message shows in her open chat
// with Ben, without her doing anything. (Her program's own re-login, which
// runs in this process, waits until the server holds the message; that is
// the moment the message fell into, which depends on timing otherwise.)
void TstChatFlow::messageSentBeforeTheSignInAgainArrives()
{
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    AutoReLoginDaemon &relogin = AutoReLoginDaemon::instance();
    bool held = true;
    relogin.attempt = [&held] { return held ? 1 : AutoReLoginDaemon::defaultAttempt(); };
    const auto release = qScopeGuard([&relogin] { relogin.attempt = AutoReLoginDaemon::defaultAttempt; });
    const Target offlineBar = Target::byName(QStringLiteral("chatsBanner"));
    m_world->server().stop();
    QV_FLOW(ann.waitForVisible(offlineBar));
    QV_FLOW(ben.waitForVisible(offlineBar));
    QVERIFY2(m_world->server().restart(), qPrintable(m_world->server().error()));
    QV_FLOW(ben.waitGone(offlineBar, 30000));
    QVERIFY(ann.sees(offlineBar));
    QV_FLOW(ben.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(ben.typeText(QStringLiteral("sent while you were signing in again")));
    QV_FLOW(ben.pressKey(QStringLiteral("Return")));
    QV_FLOW(ben.waitForVisible(inMessages(QStringLiteral("sent while you were signing in again"))));
    const auto heldForAnn = [this] {
        const QList<QVariantList> rows = m_world->server().query(
            QStringLiteral("SELECT COUNT(*) FROM offline WHERE to_uid = ?"), {m_people.firstUid});
        return !rows.isEmpty() && rows.first().value(0).toInt() > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(heldForAnn(), 15000);
    held = false;
    QV_FLOW(ann.waitGone(offlineBar, 30000));
    QV_FLOW(ann.waitForVisible(inMessages(QStringLiteral("sent while you were signing in again"))));
}

// The server stops and Ann clicks the offline bar: the reconnection fails and
// says so. Her program goes on trying by itself: once the server is back the
// bar goes without a second click, the failure's line with it, and the chat
// works.
void TstChatFlow::failedReconnectGoesOnByItself()
{
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    const Target offlineBar = Target::byName(QStringLiteral("chatsBanner"));
    m_world->server().stop();
    QV_FLOW(ann.waitForVisible(offlineBar));
    QV_FLOW(ann.click(offlineBar));
    const QString failed = ui("session.imHttpLoginFailed");
    QV_FLOW(ann.waitForVisible(Target::byText(failed, QStringLiteral("app-snack-bar"))));
    const Target errorLine = Target::byText(failed, QStringLiteral("chat-error-line"));
    QV_FLOW(ann.waitForVisible(errorLine));
    QVERIFY(ann.sees(offlineBar));
    QVERIFY2(m_world->server().restart(), qPrintable(m_world->server().error()));
    QV_FLOW(ann.waitGone(offlineBar, 30000));
    QV_FLOW(ann.waitGone(errorLine));
    QV_FLOW(ben.waitGone(offlineBar, 30000));

    QV_FLOW(ann.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(ann.typeText(QStringLiteral("back without a second click")));
    QV_FLOW(ann.pressKey(QStringLiteral("Return")));
    QV_FLOW(showChatWith(ben, QStringLiteral("ann")));
    QV_FLOW(ben.waitForVisible(inMessages(QStringLiteral("back without a second click"))));
}

// Other programs took the server's web and messaging ports while it was
// down: started again, it moves to free ones and writes them into its
// settings file, and both running programs follow it there by themselves.
void TstChatFlow::chatGoesOnAfterTheServerMoves()
{
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    const auto readConfig = [this] {
        QFile file(m_world->server().configFile());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    };
    const QJsonObject before = readConfig();
    const quint16 webPort = quint16(QUrl(before.value(QStringLiteral("web.base")).toString()).port());
    const quint16 imPort = quint16(before.value(QStringLiteral("im.port")).toInt());
    QVERIFY(webPort != 0 && imPort != 0);
    const Target offlineBar = Target::byName(QStringLiteral("chatsBanner"));
    m_world->server().stop();
    QV_FLOW(ann.waitForVisible(offlineBar));
    QV_FLOW(ben.waitForVisible(offlineBar));
    // They take connections and never answer, as a program that is not
    // this server does.
    QTcpServer webSquatter;
    QTcpServer imSquatter;
    QVERIFY(webSquatter.listen(QHostAddress::LocalHost, webPort));
    QVERIFY(imSquatter.listen(QHostAddress::LocalHost, imPort));
    QVERIFY2(m_world->server().restart(), qPrintable(m_world->server().error()));
    QVERIFY(m_world->server().output().contains(QStringLiteral("port taken, moved")));
    QVERIFY(readConfig().value(QStringLiteral("im.port")).toInt() != imPort);
    QV_FLOW(ann.waitGone(offlineBar, 30000));
    QV_FLOW(ben.waitGone(offlineBar, 30000));

    QV_FLOW(ann.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(ann.typeText(QStringLiteral("found you at the new address")));
    QV_FLOW(ann.pressKey(QStringLiteral("Return")));
    QV_FLOW(ben.waitForVisible(inMessages(QStringLiteral("found you at the new address"))));
    QV_FLOW(ben.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(ben.typeText(QStringLiteral("and me too")));
    QV_FLOW(ben.pressKey(QStringLiteral("Return")));
    QV_FLOW(ann.waitForVisible(inMessages(QStringLiteral("and me too"))));
}

// Ben removed his chat with Ann; her next message starts it again, and he
// opens it the moment its row shows: the message is in it.
void TstChatFlow::chatOpenedAsItsFirstMessageLands()
{
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    const Target annsRow = Target::byText(QStringLiteral("ann"), QStringLiteral("chatsList"));
    QV_FLOW(openRail(ben, "nav.chats"));
    QV_FLOW(chooseFromMenu(ben, annsRow, ui("chats.deleteConv")));
    QV_FLOW(ben.clickByName(QStringLiteral("chatsDeleteConfirm")));
    QV_FLOW(ben.waitGone(annsRow));

    QV_FLOW(ann.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(ann.typeText(QStringLiteral("first words of a new chat")));
    QV_FLOW(ann.pressKey(QStringLiteral("Return")));
    QV_FLOW(ben.click(annsRow));
    QV_FLOW(ben.waitForVisible(inMessages(QStringLiteral("first words of a new chat"))));
}

void TstChatFlow::cleanupTestCase()
{
    m_world.reset();
}

void TstChatFlow::textWithEmojiBothWays()
{
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    QV_FLOW(ann.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(ann.typeText(QStringLiteral("hello Ben 👋")));
    // One more from the emoji panel with the mouse; sending closes the panel.
    QV_FLOW(ann.clickByName(QStringLiteral("composer-emoji")));
    QV_FLOW(ann.clickByText(QStringLiteral("🙂"), QStringLiteral("emojiPanel")));
    QV_FLOW(ann.pressKey(QStringLiteral("Return")));
    QV_FLOW(ann.waitForVisible(inMessages(QStringLiteral("hello Ben 👋🙂"))));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("composer-emoji-surface"))));
    // With the keyboard: Tab into the open panel, an arrow, Space; Escape
    // closes the panel and gives the field back.
    QV_FLOW(ann.clickByName(QStringLiteral("composer-emoji")));
    QV_FLOW(ann.pressKey(QStringLiteral("Tab")));
    QV_FLOW(ann.pressKey(QStringLiteral("Right")));
    QV_FLOW(ann.pressKey(QStringLiteral("Space")));
    QV_FLOW(ann.pressKey(QStringLiteral("Escape")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("composer-emoji-surface"))));
    QV_FLOW(ann.typeText(QStringLiteral(" again")));
    QV_FLOW(ann.pressKey(QStringLiteral("Return")));
    QV_FLOW(ann.waitForVisible(inMessages(QStringLiteral("🙃 again"))));

    QV_FLOW(openRail(ben, "nav.chats"));
    QV_FLOW(ben.clickByText(QStringLiteral("ann"), QStringLiteral("chatsList")));
    QV_FLOW(ben.waitForVisible(inMessages(QStringLiteral("hello Ben 👋🙂"))));
    QV_FLOW(ben.waitForVisible(inMessages(QStringLiteral("🙃 again"))));
    QV_FLOW(ben.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(ben.typeText(QStringLiteral("hi Ann 😀 你好")));
    QV_FLOW(ben.clickByName(QStringLiteral("composer-send")));
    QV_FLOW(ann.waitForVisible(inMessages(QStringLiteral("hi Ann 😀 你好"))));
}

void TstChatFlow::picture()
{
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    const QString picture = m_world->scratch() + QStringLiteral("/sunset.png");
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    QVERIFY(image.save(picture));
    QV_FLOW(ann.clickByName(QStringLiteral("composer-image")));
    QV_FLOW(chooseFile(ann, picture));
    // The picture opens in the editor first; it goes with "send".
    QV_FLOW(ann.clickByName(QStringLiteral("edit-send")));
    QV_FLOW(ben.waitForVisible(Target::byName(QStringLiteral("chat-image-thumb"), QStringLiteral("chat-message-list"))));
}

// A file goes from the file picker; the receiver's bubble names it and a
// click downloads it (a type the program does not open directly is offered
// in its folder).
void TstChatFlow::fileReachesTheOtherAndOpens()
{
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    const QString path = m_world->scratch() + QStringLiteral("/minutes.dat");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(20000, 'm'));
    file.close();
    QV_FLOW(ann.clickByName(QStringLiteral("composer-file")));
    QV_FLOW(chooseFile(ann, path));
    const Target body = Target::byText(QStringLiteral("minutes.dat"), QStringLiteral("chat-message-list"));
    QV_FLOW(ann.waitForVisible(body));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("file-upload-progress"))));
    QVERIFY(!ann.sees(Target::byName(QStringLiteral("file-send-failed"))));

    QV_FLOW(ben.click(body));
    QV_FLOW(ben.waitForName(QStringLiteral("file-cannot-open")));
    Target named = Target::byText(QStringLiteral("minutes.dat"), QStringLiteral("file-cannot-open"));
    named.partial = true;
    QV_FLOW(ben.waitForVisible(named));
    QV_FLOW(ben.clickByName(QStringLiteral("app-confirm-cancel")));
    QV_FLOW(ben.waitGone(Target::byName(QStringLiteral("file-cannot-open"))));
}

// Choosing a row of the forward dialog only chooses it: the message goes
// after the target is confirmed.
void TstChatFlow::forwardAsksForTheTarget()
{
    Person &ann = *m_people.first;
    QV_FLOW(chooseFromMenu(ann, inMessages(QStringLiteral("hello Ben")), ui("chat.forward")));
    QV_FLOW(ann.clickByText(QStringLiteral("Echo"), QStringLiteral("fwd-dialog")));
    QV_FLOW(ann.waitForName(QStringLiteral("fwd-confirm")));
    QV_FLOW(ann.clickByName(QStringLiteral("fwd-confirm-send")));
    // Echo answers what it got: the forwarded text reached it.
    QV_FLOW(openRail(ann, "nav.chats"));
    QV_FLOW(ann.clickByText(QStringLiteral("Echo"), QStringLiteral("chatsList")));
    QV_FLOW(ann.waitForVisible(inMessages(QStringLiteral("Echo: hello Ben"))));
    QV_FLOW(ann.clickByText(QStringLiteral("ben"), QStringLiteral("chatsList")));
}

void TstChatFlow::searchInTheChat()
{
    Person &ann = *m_people.first;
    QV_FLOW(ann.clickByName(QStringLiteral("chat-header-search")));
    QV_FLOW(ann.clickByName(QStringLiteral("chatSearchField")));
    QV_FLOW(ann.typeText(QStringLiteral("你好")));
    Target hit = Target::byText(QStringLiteral("你好"), QStringLiteral("chatSearchResults"));
    hit.partial = true;
    QV_FLOW(ann.waitForVisible(hit));
    QV_FLOW(ann.pressKey(QStringLiteral("Escape")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("chatSearchPanel"))));
}

// A message favourited from its menu is listed on the Favorites page.
void TstChatFlow::favouriteAndFindItInFavorites()
{
    Person &ann = *m_people.first;
    QV_FLOW(chooseFromMenu(ann, inMessages(QStringLiteral("hi Ann")), ui("chat.addFavorite")));
    QV_FLOW(openRail(ann, "nav.favorites"));
    Target card = Target::byText(QStringLiteral("hi Ann 😀 你好"), QStringLiteral("favorites-page"));
    card.partial = true;
    QV_FLOW(ann.waitForVisible(card));
}

void TstChatFlow::recallAMessage()
{
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    QV_FLOW(openRail(ann, "nav.chats"));
    QV_FLOW(ann.clickByText(QStringLiteral("ben"), QStringLiteral("chatsList")));
    QV_FLOW(ann.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(ann.typeText(QStringLiteral("oops, wrong chat")));
    QV_FLOW(ann.pressKey(QStringLiteral("Return")));
    QV_FLOW(ann.typeText(QStringLiteral("and this one stays")));
    QV_FLOW(ann.pressKey(QStringLiteral("Return")));
    QV_FLOW(ben.waitForVisible(inMessages(QStringLiteral("oops, wrong chat"))));
    QV_FLOW(ben.waitForVisible(inMessages(QStringLiteral("and this one stays"))));
    QV_FLOW(chooseFromMenu(ann, inMessages(QStringLiteral("oops, wrong chat")), ui("chat.revoke")));
    QV_FLOW(ann.waitGone(inMessages(QStringLiteral("oops, wrong chat"))));
    QV_FLOW(ben.waitGone(inMessages(QStringLiteral("oops, wrong chat"))));
    // Both see the notice in its place: above the message sent after it.
    Target notice = Target::byName(QStringLiteral("message-notice"), QStringLiteral("chat-message-list"));
    QV_FLOW(ann.waitForVisible(notice));
    notice.text = ui("revoke.opRevoked").replace(QStringLiteral("{op}"), QStringLiteral("\"ann\""));
    QV_FLOW(ben.waitForVisible(notice));
    const int noticeAt = ben.placeOf(notice).y();
    const int laterAt = ben.placeOf(inMessages(QStringLiteral("and this one stays"))).y();
    QVERIFY2(noticeAt >= 0 && noticeAt < laterAt, qPrintable(QStringLiteral("notice at %1, later message at %2")
                                                                 .arg(noticeAt)
                                                                 .arg(laterAt)));

    // The chat list shows the chat's last line, the message sent after the recalled one, not the notice above it.
    const Target stays{QStringLiteral("conversation-preview"), QStringLiteral("and this one stays"),
                       QStringLiteral("chatsList"), false, QStringLiteral("ann")};
    QV_FLOW(ben.waitForVisible(stays));
    // A message after the recall takes the preview.
    QV_FLOW(ann.clickByName(QStringLiteral("chat-composer-field")));
    QV_FLOW(ann.typeText(QStringLiteral("after the recall")));
    QV_FLOW(ann.pressKey(QStringLiteral("Return")));
    QV_FLOW(ben.waitForVisible(inMessages(QStringLiteral("after the recall"))));
    const Target preview{QStringLiteral("conversation-preview"), QStringLiteral("after the recall"),
                         QStringLiteral("chatsList"), false, QStringLiteral("ann")};
    QV_FLOW(ben.waitForVisible(preview));
    QV_FLOW(ann.waitForVisible(Target{preview.name, preview.text, preview.within, false, QStringLiteral("ben")}));
}

QV_TEST_MAIN(TstChatFlow)

} // namespace chat_flow

#include "tst_chat_flow.moc"
