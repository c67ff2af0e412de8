/*
 * Drives a DevServer running inside the test process over loopback, both through TCP links that
 * carry length-prefixed JSON packets and through HTTP requests, and checks the answers against
 * what the server's store and IM side report. Each test gets a new server on an empty data
 * directory. A test usually opens links with connectLink(), logs each in with a token taken
 * straight from the store, sends chat() packets and then looks for the results with waitFor().
 * Received packets pile up per link until a wait takes them out, so answers may be checked in
 * another order than they arrive.
 */
#include "app/im/im_codes.h"
#include "fakes/fake_im_server.h"
#include "testutil/test_main.h"
#include "testutil/waited_for.h"
#include "tools/devserver/dev_server.h"

#include <QDateTime>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace devserver_test {

// The development server in process, spoken to as raw IM links and HTTP: who
// may log in and send as whom, relay and offline keeping, groups, and files.
class TstDevserver : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each test function and around each row of a
    // data-driven one, so every row of safeFileNames() starts a server too.
    void init();
    void cleanup();
    void loginNeedsTheUsersOwnToken();
    void accountsOnlyForAddresses();
    void relaysOnlineAndKeepsOfflineUntilAsked();
    void resendsUntilAcknowledgedThenKeepsOffline();
    void dropsMessagesNamingAnotherSender();
    void groupMessagesReachMembersOnly();
    void envelopesNeedAToken();
    void uploadsAreStoredUnderSafeNamesOnly();
    void safeFileNames_data();
    void safeFileNames();

private:
    // One client connection and what it has received. It lives on the heap because the readyRead
    // handler keeps a plain pointer to it; moving the unique_ptr is fine, moving or copying the
    // Link itself would not be.
    struct Link
    {
        // Destroying the socket closes the connection, which is how a test makes a user leave.
        std::unique_ptr<QTcpSocket> socket;
        // Bytes received that do not yet make up a whole frame.
        QByteArray buffer;
        // Parsed packets no wait has taken yet, oldest first.
        QList<Json> packets;
    };
    std::unique_ptr<Link> connectLink();
    static void sendPacket(Link &link, const Json &packet);
    // Runs the event loop until a received packet matches or `ms` have passed, and takes that
    // packet out of the link. Packets that do not match stay for later waits.
    [[nodiscard]] bool waitFor(Link &link, const std::function<bool(const Json &)> &match, int ms = 3000);
    // Logs `uid` in with `token`; the login answer's code (-1: none came, and
    // the test failed there).
    int login(Link &link, const QString &uid, const QString &token);
    QString tokenOf(const QString &uid);
    static Json chat(const QString &from, const QString &to, const QString &text, bool group = false);
    // Posts one request to the web port and returns the parsed answer, or a null Json if none
    // could be parsed. Without a `token` the field is sent as JSON null rather than left out.
    Json envelope(int p, int j, int a, const Json &newData, const std::optional<QString> &token);

    // Shared by all tests of the run; init() gives each its own subdirectory. Declared before the
    // server so that it is removed after the server is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<DevServer> m_server;
    QNetworkAccessManager m_nam;
};

// No test creates these two accounts: the tests expect a newly started server to accept both ids
// once they hold a token.
static const QString kAlice = QStringLiteral("100001");
static const QString kBob = QStringLiteral("100002");

void TstDevserver::init()
{
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<DevServer>();
    // Counts across tests, so the first server works in <dir>/1, the next in <dir>/2, and none
    // sees the accounts, tokens or offline messages of another. The path checks in the upload test
    // rely on this layout.
    static int run = 0;
    const QString data = m_dir.filePath(QString::number(++run));
    QVERIFY(m_server->start({data + QStringLiteral("/db.sqlite"), data + QStringLiteral("/files")}));
    // Echo's answers come without a delay, well within the waits of the group test.
    m_server->im().echoDelayMs = 0;
}

void TstDevserver::cleanup()
{
    m_server.reset();
}

std::unique_ptr<TstDevserver::Link> TstDevserver::connectLink()
{
    auto link = std::make_unique<Link>();
    link->socket = std::make_unique<QTcpSocket>();
    Link *raw = link.get();
    // Runs only while events are processed, so packets show up during a wait and not between two
    // plain statements.
    connect(raw->socket.get(), &QTcpSocket::readyRead, this, [raw]() {
        raw->buffer += raw->socket->readAll();
        // TCP keeps no packet borders: one readyRead may bring several frames or part of one. Each
        // frame is a 4-byte big-endian length followed by that many bytes of JSON.
        while (raw->buffer.size() >= 4) {
            const qint32 n = qFromBigEndian<qint32>(raw->buffer.constData());
            // With a length of 10, the frame is whole at 14 bytes; with 13 in the buffer the
            // handler leaves them there and the next readyRead goes on from them.
            if (raw->buffer.size() < n + 4)
                return;
            if (auto p = qv::json::parse(raw->buffer.mid(4, n)))
                raw->packets.append(*p);
            // Removed whether or not the body parsed, so that the next length is read from the
            // right place.
            raw->buffer.remove(0, n + 4);
        }
    });
    link->socket->connectToHost(QStringLiteral("127.0.0.1"), m_server->imPort());
    // Null when no connection is made within 3 s. The explicit move is needed because a
    // conditional expression would otherwise try to copy the unique_ptr.
    return link->socket->waitForConnected(3000) ? std::move(link) : nullptr;
}

void TstDevserver::sendPacket(Link &link, const Json &packet)
{
    // write() only queues the bytes; they go out once the event loop runs, normally in the wait
    // that follows.
    link.socket->write(FakeImServer::frame(QByteArray::fromStdString(qv::json::dump(packet))));
}

bool TstDevserver::waitFor(Link &link, const std::function<bool(const Json &)> &match, int ms)
{
    // The condition is tried before any waiting, so a packet that came in during an earlier wait
    // is found at once.
    return QTest::qWaitFor(
        [&]() {
            for (qsizetype i = 0; i < link.packets.size(); ++i)
                if (match(link.packets[i])) {
                    // Taking the match out means that the same wait repeated needs a second
                    // packet. The resend test counts deliveries this way.
                    link.packets.removeAt(i);
                    return true;
                }
            return false;
        },
        ms);
}

int TstDevserver::login(Link &link, const QString &uid, const QString &token)
{
    const Json info{{"loginUserId", qv::json::utf8(uid)}, {"loginToken", qv::json::utf8(token)}, {"extra", nullptr},
                    {"firstLoginTime", 0}};
    // The login data travels as JSON text inside the packet's dataContent, not as a nested object.
    // The packet is addressed to "0", as are the others here that name no single peer.
    sendPacket(link, FakeImServer::makePacket(0, qv::json::dumpText(info), uid, QStringLiteral("0")));
    int code = -1;
    const bool answered = waitFor(link, [&](const Json &p) {
        if (p.value("type", -1) != 50)
            return false;
        // The code sits in the answer's own dataContent, which is JSON text again and has to be
        // parsed. An answer without a readable code also gives -1, so no caller can take it for
        // the 0 of a successful login.
        code = int(qv::json::integer(qv::json::parseObject(qv::json::text(p, {"dataContent"})).value_or(Json()), {"code"}, -1));
        return true;
    });
    if (!qv::test::waitedFor(answered, QStringLiteral("the answer to the login of \"%1\"").arg(uid)))
        return -1;
    return code;
}

QString TstDevserver::tokenOf(const QString &uid)
{
    // Issued directly by the store, without going through a login by e-mail code, and valid for
    // one minute from now. Each call issues a token anew, so a test that needs it twice keeps the
    // result.
    return m_server->store().issueToken(uid, QStringLiteral("access"), QDateTime::currentMSecsSinceEpoch() + 60000);
}

Json TstDevserver::chat(const QString &from, const QString &to, const QString &text, bool group)
{
    // `from` goes into the body as well as into the packet around it, and neither is tied to the
    // user logged in on the link; that is what lets a test send a message in someone else's name.
    Json body{{"f", qv::json::utf8(from)}, {"t", qv::json::utf8(to)}, {"m", qv::json::utf8(text)}, {"ty", 0},
              {"cy", group ? 2 : 0}};
    // A group message names the group only in the body's "t" and is addressed to "0"; a message to
    // a friend carries the peer in both places. The new UUID is the fingerprint ("fp") by which
    // acknowledgements and refusals are matched to this packet.
    return FakeImServer::makePacket(2, qv::json::dumpText(body), from, group ? QStringLiteral("0") : to,
                                    QUuid::createUuid().toString(QUuid::WithoutBraces), true, group ? 44 : 3);
}

// Compares the text only. Tests that care about the sender or the "typeu" check those themselves,
// and use a different text for each message.
static bool isMessage(const Json &p, const QString &text)
{
    if (p.value("type", -1) != 2)
        return false;
    const auto body = qv::json::parseObject(qv::json::text(p, {"dataContent"}));
    return body && qv::json::text(*body, {"m"}) == text;
}

Json TstDevserver::envelope(int p, int j, int a, const Json &newData, const std::optional<QString> &token)
{
    // newData is JSON text inside the JSON body, so an object arrives as a string to be parsed
    // again, and the plain id 100001 is sent with its own quotes, as "\"100001\"".
    Json body{{"processorId", p}, {"jobDispatchId", j}, {"actionId", a},
              {"token", token ? Json(qv::json::utf8(*token)) : Json(nullptr)}, {"newData", qv::json::dump(newData)}};
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/lumivorchat-pro/rest_post").arg(m_server->webPort())));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = m_nam.post(request, QByteArray::fromStdString(qv::json::dump(body)));
    // A timeout is not reported here: the unread answer then parses to nothing and the caller's
    // comparison fails on the null Json.
    [[maybe_unused]] const bool finished = QTest::qWaitFor([reply]() { return reply->isFinished(); }, 5000);
    const Json out = qv::json::parse(reply->readAll()).value_or(Json());
    reply->deleteLater();
    return out;
}

void TstDevserver::loginNeedsTheUsersOwnToken()
{
    const QString aliceToken = tokenOf(kAlice);
    auto link = connectLink();
    QVERIFY(link);
    QCOMPARE(login(*link, kAlice, QStringLiteral("made-up")), 1101);
    // A valid token, but Alice's: being known to the server is not enough, it has to belong to the
    // uid that logs in. Both refusals must leave the link usable, since the third login goes over
    // it too.
    QCOMPARE(login(*link, kBob, aliceToken), 1101);
    QVERIFY(!m_server->im().isOnline(kBob));
    // A desktop's "#pc" login id names the same user.
    QCOMPARE(login(*link, kAlice + QStringLiteral("#pc"), aliceToken), 0);
    QVERIFY(m_server->im().isOnline(kAlice));
    // Before a login nothing is relayed.
    auto stranger = connectLink();
    sendPacket(*stranger, chat(kBob, kAlice, QStringLiteral("sneaky")));
    // Alice is online, so a relayed message would reach this link. The wait has to run its full
    // 300 ms, and it is also what lets the stranger's packet go out.
    QVERIFY(!waitFor(*link, [](const Json &p) { return isMessage(p, QStringLiteral("sneaky")); }, 300));
}

void TstDevserver::accountsOnlyForAddresses()
{
    // A mistyped address makes no account; a plausible one does.
    for (const char *text : {"ann,bob@example.org", "ann;bob@example.org", "<ann>@example.org", "ann..bob@example.org",
                             "ann@example", "ann@@example.org", " "})
        QVERIFY2(!m_server->store().ensureUser(QString::fromUtf8(text)), text);
    // The refusal must leave no record behind either, not just return nothing.
    QVERIFY(!m_server->store().userByEmail(QStringLiteral("ann,bob@example.org")));
    for (const char *text : {"ann.bob+tag@example.org", "O'Neil@Example.org", "用户@例子.测试"})
        QVERIFY2(m_server->store().ensureUser(QString::fromUtf8(text)), text);

    // Nor do the account services send a code to what the login page lets
    // through but is no address; the refusal is the answer to the request.
    const QString origin = qv::json::toText(m_server->clientConfig()["account.origin"]);
    // Waits for the reply, reads it as JSON and disposes of it; a null Json stands for no readable
    // answer.
    const auto answer = [this](QNetworkReply *reply) {
        [[maybe_unused]] const bool finished = QTest::qWaitFor([reply]() { return reply->isFinished(); }, 5000);
        const Json out = qv::json::parse(reply->readAll()).value_or(Json());
        reply->deleteLater();
        return out;
    };
    // Asks both account services for a code to the same address: 1 if both sent one, 0 if neither
    // did, -1 if they disagree. As the callers compare with exactly 0 or 1, a disagreement fails
    // either way.
    const auto codeSent = [&](const QString &email) {
        QUrl product(origin + QStringLiteral("/api/email/code"));
        product.setQuery(QStringLiteral("email=") + QString::fromLatin1(QUrl::toPercentEncoding(email)));
        const Json p = answer(m_nam.get(QNetworkRequest(product)));
        QNetworkRequest partner(QUrl(origin + QStringLiteral("/api/auth/v1/email/send-code")));
        partner.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const Json h = answer(m_nam.post(partner, QByteArray::fromStdString(qv::json::dump(Json{{"email", qv::json::utf8(email)}}))));
        const bool productSent = qv::json::integer(p, {"code"}) == 200;
        const bool partnerSent = h.value("success", false) == true;
        return productSent && partnerSent ? 1 : !productSent && !partnerSent ? 0 : -1;
    };
    for (const char *text : {"alice@example.orgalice@example.org", "a b@example.org", "a@b.c@d", "ann,bob@example.org"})
        QVERIFY2(codeSent(QString::fromUtf8(text)) == 0, text);
    QCOMPARE(codeSent(QStringLiteral("ann.bob+tag@example.org")), 1);
}

void TstDevserver::relaysOnlineAndKeepsOfflineUntilAsked()
{
    auto alice = connectLink();
    auto bob = connectLink();
    QCOMPARE(login(*alice, kAlice, tokenOf(kAlice)), 0);
    const QString bobToken = tokenOf(kBob);
    QCOMPARE(login(*bob, kBob, bobToken), 0);

    const Json packet = chat(kAlice, kBob, QStringLiteral("hi bob"));
    sendPacket(*alice, packet);
    // Acknowledged to the sender, delivered to the peer as a friend message from Alice.
    QVERIFY(waitFor(*alice, [&](const Json &p) { return p.value("type", -1) == 4 && p["dataContent"] == packet["fp"]; }));
    QVERIFY(waitFor(*bob, [&](const Json &p) {
        return isMessage(p, QStringLiteral("hi bob")) && p["from"] == qv::json::utf8(kAlice) && p["typeu"] == 3
               && p["fp"] == packet["fp"];
    }));

    // Bob acknowledges it; a second one reaches him but he leaves before he
    // acknowledges it.
    sendPacket(*bob, FakeImServer::makePacket(4, qv::json::text(packet, {"fp"}), kBob, QStringLiteral("0")));
    sendPacket(*alice, chat(kAlice, kBob, QStringLiteral("did you get this?")));
    QVERIFY(waitFor(*bob, [](const Json &p) { return isMessage(p, QStringLiteral("did you get this?")); }));
    // The first message is acknowledged and the second is not, which leaves 1. It is polled
    // because Bob's acknowledgement and Alice's message travel on different connections and may be
    // handled in either order.
    QTRY_COMPARE(m_server->im().unacknowledged(), 1);

    // Bob leaves: what he had not acknowledged, and what Alice sends now,
    // wait for his offline query, once.
    bob.reset();
    QTRY_VERIFY(!m_server->im().isOnline(kBob));
    // Compared without waiting: once Bob counts as offline, nothing may still be pending for his
    // closed link.
    QCOMPARE(m_server->im().unacknowledged(), 0);
    // Sent only after Bob is seen offline; earlier, it could still be delivered to the closing
    // link.
    sendPacket(*alice, chat(kAlice, kBob, QStringLiteral("are you there?")));
    // One message he never acknowledged plus the one sent after he left.
    QTRY_COMPARE(m_server->store().offlineCount(kBob), 2);
    const Json query{{"user_uid", qv::json::utf8(kBob)}, {"from_user_uid", nullptr}, {"include_fp", "1"}};
    const Json first = envelope(1008, 4, 8, query, bobToken);
    // returnValue is JSON text and needs a parse of its own. The list is expected in the order the
    // messages were sent.
    const auto list = qv::json::parse(qv::json::text(first, {"returnValue"}));
    QVERIFY(list && list->is_array() && list->size() == 2);
    QCOMPARE(qv::json::text((*list)[0], {"msg_content"}), QStringLiteral("did you get this?"));
    QCOMPARE(qv::json::text((*list)[1], {"msg_content"}), QStringLiteral("are you there?"));
    QCOMPARE(qv::json::text((*list)[1], {"user_uid"}), kAlice);
    QCOMPARE(qv::json::text(envelope(1008, 4, 8, query, bobToken), {"returnValue"}), QStringLiteral("[]"));
}

void TstDevserver::resendsUntilAcknowledgedThenKeepsOffline()
{
    // Set before the message goes out, and short enough that all resends run out within the 5 s
    // QTRY_VERIFY waits by default.
    m_server->im().setResendTimings(50, 50);
    auto alice = connectLink();
    auto bob = connectLink();
    QCOMPARE(login(*alice, kAlice, tokenOf(kAlice)), 0);
    QCOMPARE(login(*bob, kBob, tokenOf(kBob)), 0);
    sendPacket(*alice, chat(kAlice, kBob, QStringLiteral("knock")));
    // Delivered, and sent again while Bob does not acknowledge it.
    QVERIFY(waitFor(*bob, [](const Json &p) { return isMessage(p, QStringLiteral("knock")); }));
    // The wait above took the first copy out of the link, so this one passes only on a second
    // delivery.
    QVERIFY(waitFor(*bob, [](const Json &p) { return isMessage(p, QStringLiteral("knock")); }));
    // Once the resends run out the link is closed and the message waits offline.
    QTRY_VERIFY(!m_server->im().isOnline(kBob));
    // Exactly 1: however often it was resent, the message is kept once.
    QTRY_COMPARE(m_server->store().offlineCount(kBob), 1);
    m_server->im().setResendTimings(5000, 3000);
}

void TstDevserver::dropsMessagesNamingAnotherSender()
{
    auto alice = connectLink();
    auto bob = connectLink();
    QCOMPARE(login(*alice, kAlice, tokenOf(kAlice)), 0);
    QCOMPARE(login(*bob, kBob, tokenOf(kBob)), 0);
    // Bob's link claims to carry Alice's message, to Alice's other friends or to herself.
    sendPacket(*bob, chat(kAlice, kAlice, QStringLiteral("forged")));
    // The second attempt hides the false sender one level deeper: the packet around it truthfully
    // comes from Bob, while the message in "d", again as JSON text, names Alice as its "f".
    const Json inner{{"f", qv::json::utf8(kAlice)}, {"t", qv::json::utf8(kAlice)}, {"m", "forged too"}, {"ty", 0}, {"cy", 0}};
    const Json wrapped{{"to", qv::json::utf8(kAlice)}, {"ou", 3}, {"d", qv::json::dump(inner)}};
    const Json relayed = FakeImServer::makePacket(2, qv::json::dumpText(wrapped), kBob, QStringLiteral("0"),
                                                  QStringLiteral("fp-relay"), true, 53);
    sendPacket(*bob, relayed);
    sendPacket(*bob, chat(kBob, kAlice, QStringLiteral("honest")));
    // The honest message serves as a marker. It was sent last on the same link, so once it has
    // arrived the two before it have been handled, and no fixed delay is needed to see that they
    // are missing.
    QVERIFY(waitFor(*alice, [](const Json &p) { return isMessage(p, QStringLiteral("honest")); }));
    // waitFor() removed only the honest message, so whatever else reached Alice is still in the
    // list.
    for (const Json &p : alice->packets)
        QVERIFY(!isMessage(p, QStringLiteral("forged")) && !isMessage(p, QStringLiteral("forged too")));
}

void TstDevserver::groupMessagesReachMembersOnly()
{
    auto alice = connectLink();
    auto bob = connectLink();
    QCOMPARE(login(*alice, kAlice, tokenOf(kAlice)), 0);
    const QString bobToken = tokenOf(kBob);
    QCOMPARE(login(*bob, kBob, bobToken), 0);
    // No further members are given, so the group holds Alice alone.
    const std::optional<DevStore::Group> pair = m_server->store().createGroup(kAlice, {}, QStringLiteral("just Alice"));
    QVERIFY(pair);

    // Bob is not in Alice's own group: his message to it goes nowhere and is
    // not acknowledged; his link hears why, by the message's fingerprint.
    const Json refused = chat(kBob, pair->gid, QStringLiteral("let me in"), true);
    sendPacket(*bob, refused);
    // The seeded group reaches Bob and gets Echo's answer to everyone.
    const Json team = chat(kAlice, DevStore::kGroupId, QStringLiteral("team"), true);
    sendPacket(*alice, team);
    // Builds a matcher for the acknowledgement of one packet: type 4 with the packet's fingerprint
    // as its content. The fingerprint is captured by value, so the matcher does not depend on the
    // packet.
    const auto ackOf = [](const Json &packet) {
        const QString fp = qv::json::text(packet, {"fp"});
        return [fp](const Json &p) { return p.value("type", -1) == 4 && qv::json::text(p, {"dataContent"}) == fp; };
    };
    QVERIFY(waitFor(*alice, ackOf(team)));
    // Sent with typeu 44, delivered to the members with 45: the server does not pass a group
    // packet on unchanged.
    QVERIFY(waitFor(*bob, [](const Json &p) { return isMessage(p, QStringLiteral("team")) && p["typeu"] == 45; }));
    QVERIFY(waitFor(*bob, [](const Json &p) { return isMessage(p, QStringLiteral("Echo: team")); }));
    QVERIFY(waitFor(*alice, [](const Json &p) { return isMessage(p, QStringLiteral("Echo: team")); }));
    // By now the later team message has been through the server and been answered, so 300 ms more
    // is ample for a stray copy to show up.
    QVERIFY(!waitFor(*alice, [](const Json &p) { return isMessage(p, QStringLiteral("let me in")); }, 300));
    QVERIFY(!waitFor(*bob, ackOf(refused), 100));
    // The refusal may have arrived during any of the waits above; those left it in Bob's list,
    // where it is found now.
    QVERIFY(waitFor(*bob, [&](const Json &p) {
        const std::optional<Json> body = qv::json::parseObject(qv::json::text(p, {"dataContent"}));
        return p.value("type", -1) == 52 && qv::json::text(p, {"fp"}) == qv::json::text(refused, {"fp"}) && body
               && body->value("errorCode", 0) == ImRefusal::NotAMember;
    }));
    // Bob may not read the other group's details either.
    const Json info = envelope(1016, 25, 8, Json{{"gid", qv::json::utf8(pair->gid)}}, bobToken);
    QVERIFY(info["returnValue"].is_null());
}

void TstDevserver::envelopesNeedAToken()
{
    const Json noToken = envelope(1008, 2, 7, Json(qv::json::utf8(kAlice)), std::nullopt);
    QCOMPARE(noToken["success"], Json(false));
    QCOMPARE(noToken["code"], Json(1)); // the answer that makes the client renew its token
    const Json stale = envelope(1008, 2, 7, Json(qv::json::utf8(kAlice)), QStringLiteral("stale"));
    QCOMPARE(stale["code"], Json(1));
    // A refresh token works once, and only for its user.
    const QString refresh = m_server->store().issueToken(kAlice, QStringLiteral("refresh"),
                                                         QDateTime::currentMSecsSinceEpoch() + 60000);
    // Sent without an access token, since a client renews exactly when it has no valid one. The
    // "code" read here is a word inside returnValue, not the numeric "code" of the answer around
    // it; with no returnValue the result is empty text.
    const auto refreshed = [&](const QString &uid) {
        const Json r = envelope(1021, -1, -1, Json{{"refresh_token", qv::json::utf8(refresh)}, {"uid", qv::json::utf8(uid)}},
                                std::nullopt);
        return qv::json::text(qv::json::parseObject(qv::json::text(r, {"returnValue"})).value_or(Json()), {"code"});
    };
    // The order matters: Bob's attempt comes first to show that a refused use does not spend the
    // token, as Alice's still succeeds after it. Only her success uses it up.
    QCOMPARE(refreshed(kBob), QStringLiteral("invalid"));
    QCOMPARE(refreshed(kAlice), QStringLiteral("ok"));
    QCOMPARE(refreshed(kAlice), QStringLiteral("invalid"));
}

void TstDevserver::uploadsAreStoredUnderSafeNamesOnly()
{
    const QString token = tokenOf(kAlice);
    // Uploads a small file as `uid` under `name` and returns the HTTP status, or 0 if no answer
    // came. The uid is a form field and the token a header, so the two can be made to disagree.
    const auto upload = [&](const QString &uid, const QString &name, const QString &auth) {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &[k, v] : {std::pair{QStringLiteral("user_uid"), uid}, std::pair{QStringLiteral("file_name"), name}}) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(k));
            part.setBody(v.toUtf8());
            multi->append(part);
        }
        QHttpPart file;
        // The part's own filename is a fixed "x"; the name being tested is the one in the
        // file_name field.
        file.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"image1\"; filename=\"x\""));
        file.setBody("picture bytes");
        multi->append(file);
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/lumivorchat-pro/MsgImageUploader").arg(m_server->webPort())));
        request.setRawHeader("Authorization", auth.toUtf8());
        QNetworkReply *reply = m_nam.post(request, multi);
        // The post reads from the multipart while it is under way, so it must live as long as the
        // reply; as its child it is deleted together with it.
        multi->setParent(reply);
        [[maybe_unused]] const bool finished = QTest::qWaitFor([reply]() { return reply->isFinished(); }, 5000);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    };
    // Returns the file's bytes, or an empty array for any status but 200, so a refused name and an
    // absent file look alike to the caller.
    const auto download = [&](const QString &name) {
        QUrl url(QStringLiteral("http://127.0.0.1:%1/lumivorchat-pro/BinaryDownloader").arg(m_server->webPort()));
        url.setQuery(QStringLiteral("action=image_d&file_name=") + QString::fromLatin1(QUrl::toPercentEncoding(name)));
        QNetworkReply *reply = m_nam.get(QNetworkRequest(url));
        [[maybe_unused]] const bool finished = QTest::qWaitFor([reply]() { return reply->isFinished(); }, 5000);
        const QByteArray body = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 ? reply->readAll()
                                                                                                          : QByteArray();
        reply->deleteLater();
        return body;
    };
    QCOMPARE(upload(kAlice, QStringLiteral("a.jpg"), token), 200);
    QCOMPARE(download(QStringLiteral("a.jpg")), QByteArray("picture bytes"));
    QCOMPARE(download(QStringLiteral("th_a.jpg")), QByteArray("picture bytes")); // the picture stands in for its thumbnail
    QCOMPARE(upload(kBob, QStringLiteral("b.jpg"), token), 401);                 // someone else's token
    QCOMPARE(upload(kAlice, QStringLiteral("../../escape.jpg"), token), 400);
    // Files are stored in <dir>/N/files, so "../../escape.jpg" taken literally would land in
    // <dir>/escape.jpg, the path looked at here.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("escape.jpg"))));
    // Seen from <dir>/N/files this name points at the running server's own database. That file
    // exists, so the empty result comes from the refusal and not from a missing file.
    QCOMPARE(download(QStringLiteral("../db.sqlite")), QByteArray());
}

void TstDevserver::safeFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << QStringLiteral("IMG_0001.jpg") << true;
    QTest::newRow("uuid") << QStringLiteral("3f2a-99_b.amr") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("parent") << QStringLiteral("..") << false;
    QTest::newRow("hidden") << QStringLiteral(".bashrc") << false;
    QTest::newRow("slash") << QStringLiteral("a/b.jpg") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\b.jpg") << false;
    // The accepted names above contain each of these characters, so it is the two dots in a row
    // that must be refused.
    QTest::newRow("dots inside") << QStringLiteral("a..jpg") << false;
    QTest::newRow("space") << QStringLiteral("a b.jpg") << false;
    // Made of one permitted letter, so nothing but its 201 characters can be the reason to refuse
    // it.
    QTest::newRow("too long") << QString(201, QLatin1Char('a')) << false;
}

void TstDevserver::safeFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    // devSafeFileName() signals a refused name by returning an empty string, so only emptiness is
    // compared, not the name it returns.
    QCOMPARE(!devSafeFileName(name).isEmpty(), safe);
}

QV_TEST_MAIN(TstDevserver)

} // namespace devserver_test

#include "devserver_test.moc"
