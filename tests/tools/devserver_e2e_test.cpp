#include "devserver_process.h"
#include "im/session_harness.h"
#include "testutil/port_block.h"
#include "testutil/test_main.h"

#include <QSaveFile>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace devserver_e2e_test {

// The client's session against a running qv_devserver: sign-in by e-mail code
// with either provider, the seeded conversations, Echo's answers in a
// conversation and in the group, and a signed-in client that comes back after
// both the client and the server restart.
class TstDevserverEndToEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void signsInSeesSeededChatsAndGetsAnswers_data();
    void signsInSeesSeededChatsAndGetsAnswers();
    void signedInClientSurvivesRestarts();
    void runningClientFindsTheRestartedServer();
    void runningClientSignsInAgainAfterAFreshStart();
    void aTakenPortIsReplacedAndSaid();
    void aPortTakenJustBeforeListeningIsReplaced();
    void aGivenPortThatIsTakenFails();
    void aSecondServerOnTheFolderRefuses();

private:
    static std::optional<ChatMessage> lastMessageFrom(SessionHarness &h, int chatType, const QString &peer,
                                                      const QString &sender);
    static void echoAnswers(SessionHarness &h, const QString &text);

    QTemporaryDir m_data;
    DevserverProcess m_server;
};

static const QString kEcho = QStringLiteral("100003");
static const QString kGroup = QStringLiteral("200001");

void TstDevserverEndToEnd::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_server.start(m_data.path()));
}

void TstDevserverEndToEnd::cleanupTestCase()
{
    m_server.stop();
}

std::optional<ChatMessage> TstDevserverEndToEnd::lastMessageFrom(SessionHarness &h, int chatType, const QString &peer,
                                                                 const QString &sender)
{
    const auto loaded = SessionHarness::wait(h.database->loadMessages(chatType, 50, peer));
    if (!loaded)
        return std::nullopt;
    std::optional<ChatMessage> last;
    for (const ChatMessage &m : loaded.value())
        if (m.fromUid == sender && (!last || m.time >= last->time))
            last = m;
    return last;
}

void TstDevserverEndToEnd::signsInSeesSeededChatsAndGetsAnswers_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("email");
    QTest::newRow("product account") << AuthProviderGate::kQuorvex.toString() << QStringLiteral("dora@example.org");
    QTest::newRow("partner account") << AuthProviderGate::kHalvento.toString() << QStringLiteral("eve@example.org");
}

void TstDevserverEndToEnd::signsInSeesSeededChatsAndGetsAnswers()
{
    QFETCH(QString, provider);
    QFETCH(QString, email);
    SessionHarness h;
    QVERIFY(h.start(1));
    m_server.pointConfigHere();
    SessionServices &s = h.mainSession();
    h.wait(s.lifecycle().bootstrap());

    // A wrong code is refused; the printed one signs in.
    QVERIFY(h.wait(s.emailSignIn().sendEmailCode(email, provider)));
    QVERIFY(!h.wait(s.lifecycle().loginWithEmailCode(QStringLiteral("000000"), email, std::nullopt, provider)));
    QVERIFY(h.wait(s.lifecycle().loginWithEmailCode(QStringLiteral("123456"), email, std::nullopt, provider)));
    QVERIFY(s.imOnline());
    QVERIFY(s.user());
    // The IM token it got is good for long enough not to be renewed at once.
    QVERIFY(!h.logLines.join(u'\n').contains(QStringLiteral("IM token 已刷新")));

    // Seeded friends and group, and the two conversations waiting for a new user.
    QStringList friends;
    for (const FriendEntity &f : s.roster().friends())
        friends.append(f.nickname);
    friends.sort();
    QCOMPARE(friends, (QStringList{QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Echo")}));
    QCOMPARE(s.roster().groups().size(), 1);
    QCOMPARE(s.roster().groups().first().gId, kGroup);
    QStringList conversations;
    for (const Conversation &c : s.conversations().list())
        conversations.append(c.dataId);
    conversations.sort();
    QCOMPARE(conversations, (QStringList{kEcho, kGroup}));

    // A message to Echo gets its answer.
    const auto echo = std::find_if(s.roster().friends().cbegin(), s.roster().friends().cend(),
                                   [](const FriendEntity &f) { return f.userUid == kEcho; });
    QVERIFY(echo != s.roster().friends().cend());
    const Conversation chat = h.wait(s.conversations().ensureFriendConversation(*echo));
    h.wait(s.conversations().openConversation(chat));
    const QString text = QStringLiteral("hello from ") + email;
    QVERIFY(h.wait(s.messages().sendText(text, {})));
    QTRY_VERIFY_WITH_TIMEOUT(lastMessageFrom(h, ChatType::Single, kEcho, kEcho).value_or(ChatMessage()).content
                                 == QStringLiteral("Echo: ") + text,
                             10000);
    const auto echoRow = std::find_if(s.conversations().list().cbegin(), s.conversations().list().cend(),
                                      [](const Conversation &c) { return c.dataId == kEcho; });
    QVERIFY(echoRow != s.conversations().list().cend());
    QVERIFY(echoRow->lastContent.contains(QStringLiteral("Echo: ") + text));

    // And in the group, where Echo is a member too.
    const Conversation group = h.wait(s.conversations().ensureGroupConversation(s.roster().groups().first()));
    h.wait(s.conversations().openConversation(group));
    QVERIFY(h.wait(s.messages().sendText(QStringLiteral("hi all"), {})));
    QTRY_VERIFY_WITH_TIMEOUT(lastMessageFrom(h, ChatType::Group, kGroup, kEcho).value_or(ChatMessage()).content
                                 == QStringLiteral("Echo: hi all"),
                             10000);
}

void TstDevserverEndToEnd::signedInClientSurvivesRestarts()
{
    SessionHarness h;
    QVERIFY(h.start(1));
    m_server.pointConfigHere();
    const QString email = QStringLiteral("frank@example.org");
    const QString provider = AuthProviderGate::kQuorvex.toString();
    {
        SessionServices &s = h.mainSession();
        h.wait(s.lifecycle().bootstrap());
        QVERIFY(h.wait(s.emailSignIn().sendEmailCode(email, provider)));
        QVERIFY(h.wait(s.lifecycle().loginWithEmailCode(QStringLiteral("123456"), email, std::nullopt, provider)));
        QVERIFY(s.imOnline());
    }
    const QString uid = h.mainSession().user()->userUid;
    h.session.reset();
    ImClient::instance().logout();

    // The server restarts on its state; the client starts again on its settings.
    QVERIFY(m_server.restart());
    m_server.pointConfigHere();
    SessionServices &again = h.mainSession();
    h.wait(again.lifecycle().bootstrap());
    QTRY_VERIFY_WITH_TIMEOUT(again.imOnline(), 10000);
    QCOMPARE(again.user()->userUid, uid);
}

// An address of the client settings: the port, and the rest.
static std::pair<QString, int> addressParts(const Json &config, const char *key)
{
    if (config.value(key, Json()).is_number_integer())
        return {QString(), int(qv::json::integer(config, {key}))};
    QUrl url(qv::json::text(config, {key}));
    const int port = url.port();
    url.setPort(-1);
    return {url.toString(), port};
}

// Signs the harness's session in with `email`, by the printed code.
static void signInByCode(SessionHarness &h, const QString &email)
{
    const QString provider = AuthProviderGate::kQuorvex.toString();
    SessionServices &s = h.mainSession();
    QVERIFY(h.wait(s.emailSignIn().sendEmailCode(email, provider)));
    QVERIFY(h.wait(s.lifecycle().loginWithEmailCode(QStringLiteral("123456"), email, std::nullopt, provider)));
    QVERIFY(s.imOnline());
}

// Every address a client was given is the same after a start, but for the
// port of one the server said it moved.
static void sameAddressesButSaidMoves(const Json &before, const DevserverProcess &server)
{
    const QMap<quint16, quint16> moved = qv::test::DevserverPorts::saidMoves(server.output);
    for (const char *key :
         {"web.base", "im.port", "meeting.base", "dapp.base", "wallet.api_base", "wallet.chain_data_base"}) {
        const auto [rest, port] = addressParts(before, key);
        QCOMPARE(addressParts(server.config, key), std::make_pair(rest, int(moved.value(quint16(port), quint16(port)))));
    }
}

// A message to Echo from the harness's session is answered.
void TstDevserverEndToEnd::echoAnswers(SessionHarness &h, const QString &text)
{
    SessionServices &s = h.mainSession();
    const auto echo = std::find_if(s.roster().friends().cbegin(), s.roster().friends().cend(),
                                   [](const FriendEntity &f) { return f.userUid == kEcho; });
    QVERIFY(echo != s.roster().friends().cend());
    const Conversation chat = h.wait(s.conversations().ensureFriendConversation(*echo));
    h.wait(s.conversations().openConversation(chat));
    QVERIFY(h.wait(s.messages().sendText(text, {})));
    QTRY_VERIFY_WITH_TIMEOUT(lastMessageFrom(h, ChatType::Single, kEcho, kEcho).value_or(ChatMessage()).content
                                 == QStringLiteral("Echo: ") + text,
                             10000);
}

// The server restarts under a signed-in client that keeps running: started
// again on its state it listens where it did (a port another program took
// meanwhile moves, and the server says where), and the client's link comes
// back by itself; a message to Echo is answered again.
void TstDevserverEndToEnd::runningClientFindsTheRestartedServer()
{
    SessionHarness h;
    QVERIFY(h.start(1));
    m_server.pointConfigHere();
    SessionServices &s = h.mainSession();
    h.wait(s.lifecycle().bootstrap());
    signInByCode(h, QStringLiteral("grace@example.org"));
    if (QTest::currentTestFailed())
        return;

    const Json before = m_server.config;
    m_server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!s.imOnline(), 10000);
    QVERIFY(m_server.start(m_data.path()));
    sameAddressesButSaidMoves(before, m_server);
    if (QTest::currentTestFailed())
        return;
    // A running client reads the settings file again as it reconnects; this
    // one's settings are the test's, which gives it the new ones.
    m_server.pointConfigHere();
    QTRY_VERIFY_WITH_TIMEOUT(s.imOnline(), 30000);
    echoAnswers(h, QStringLiteral("after the restart"));
}

// A fresh start under a signed-in client that keeps running: the accounts go,
// the addresses stay. The client's IM sign-in is refused (its account is
// gone); signed out, it signs in again on the addresses it has and is
// answered as before.
void TstDevserverEndToEnd::runningClientSignsInAgainAfterAFreshStart()
{
    SessionHarness h;
    QVERIFY(h.start(1));
    m_server.pointConfigHere();
    const QString email = QStringLiteral("heidi@example.org");
    SessionServices &s = h.mainSession();
    h.wait(s.lifecycle().bootstrap());
    signInByCode(h, email);
    if (QTest::currentTestFailed())
        return;

    const Json before = m_server.config;
    QVERIFY(m_server.restart({QStringLiteral("--fresh")}));
    QVERIFY2(m_server.output.contains("qv_devserver: fresh start:"), m_server.output.constData());
    sameAddressesButSaidMoves(before, m_server);
    if (QTest::currentTestFailed())
        return;
    m_server.pointConfigHere(); // only a port another program took meanwhile differs
    // The server no longer knows the token the client logs in with.
    QTRY_VERIFY_WITH_TIMEOUT(!h.logLines.filter(QStringLiteral("IM onLoginResponse code=1101")).isEmpty(), 30000);
    QVERIFY(!s.imOnline());

    h.wait(s.lifecycle().logout());
    signInByCode(h, email);
    if (QTest::currentTestFailed())
        return;
    echoAnswers(h, QStringLiteral("after the fresh start"));
}

// A port another program took while the server was down: the server listens
// on a free one instead and says so.
void TstDevserverEndToEnd::aTakenPortIsReplacedAndSaid()
{
    const quint16 imPort = m_server.imPort();
    m_server.stop();
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::LocalHost, imPort));
    QVERIFY(m_server.start(m_data.path()));
    QVERIFY(m_server.imPort() != imPort);
    QVERIFY2(m_server.output.contains(QStringLiteral("port taken, moved: im %1 -> %2 (running clients follow as they reconnect)")
                                          .arg(imPort)
                                          .arg(m_server.imPort())
                                          .toUtf8()),
             m_server.output.constData());
}

// Every listener remembers one port, free when the server starts: the first
// to listen gets it, and each of the others finds it taken just before it
// listens, so it listens on a free port, says so, and the client settings name
// the ports really listened on.
void TstDevserverEndToEnd::aPortTakenJustBeforeListeningIsReplaced()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const quint16 shared = qv::test::ownFreePort();
    Json remembered = Json::object();
    for (const char *name : {"web", "im", "meeting", "dapp.0", "dapp.1", "wallet.api", "chain_data"})
        remembered[name] = shared;
    QSaveFile file(data.filePath(QStringLiteral("ports.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(remembered.dump()));
    QVERIFY(file.commit());

    DevserverProcess server;
    QVERIFY(server.start(data.path()));
    const auto portOf = [&](const char *key) { return quint16(QUrl(qv::json::text(server.config, {key})).port()); };
    const QList<std::pair<QString, quint16>> listeners = {{QStringLiteral("web"), server.webPort()},
                                                          {QStringLiteral("im"), server.imPort()},
                                                          {QStringLiteral("meeting"), portOf("meeting.base")},
                                                          {QStringLiteral("wallet.api"), portOf("wallet.api_base")},
                                                          {QStringLiteral("chain_data"), portOf("wallet.chain_data_base")}};
    QSet<quint16> seen;
    for (const auto &[name, port] : listeners) {
        QVERIFY2(port != 0 && !seen.contains(port), qPrintable(name));
        seen.insert(port);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY2(socket.waitForConnected(10000), qPrintable(name));
        if (port != shared)
            QVERIFY2(server.output.contains(QStringLiteral("port taken, moved: %1 %2 -> %3 (running clients "
                                                           "follow as they reconnect)")
                                                .arg(name)
                                                .arg(shared)
                                                .arg(port)
                                                .toUtf8()),
                     server.output.constData());
    }
}

// A port given on the command line is used as it stands: taken, the server
// does not start, and says which port it could not have.
void TstDevserverEndToEnd::aGivenPortThatIsTakenFails()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
    DevserverProcess server;
    QVERIFY(!server.start(data.path(), 0, squatter.serverPort()));
    QVERIFY2(server.output.contains(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(squatter.serverPort()).toUtf8()),
             server.output.constData());
}

// One server per state folder: a second one started on it refuses, says
// which process holds the folder, and changes nothing there; the first goes
// on serving. Once the first has ended, the folder is free again.
void TstDevserverEndToEnd::aSecondServerOnTheFolderRefuses()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    DevserverProcess first;
    QVERIFY(first.start(data.path()));
    QFile config(data.filePath(QStringLiteral("client.json")));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray written = config.readAll();
    config.close();

    DevserverProcess second;
    QVERIFY(!second.start(data.path()));
    QTRY_COMPARE_WITH_TIMEOUT(second.process->state(), QProcess::NotRunning, 10000);
    QCOMPARE(second.process->exitCode(), 1);
    QVERIFY2(second.output.contains(QStringLiteral("is in use by another qv_devserver (pid %1)")
                                        .arg(first.process->processId())
                                        .toUtf8()),
             second.output.constData());
    QVERIFY(config.open(QIODevice::ReadOnly));
    QCOMPARE(config.readAll(), written);
    config.close();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, first.imPort());
    QVERIFY(socket.waitForConnected(10000));

    first.stop();
    QVERIFY(second.start(data.path()));
}

QV_TEST_MAIN(TstDevserverEndToEnd)

} // namespace devserver_e2e_test

#include "devserver_e2e_test.moc"
