/*
 * Runs a DevServer for each test and talks to it in two ways: RosterApi and plain REST posts for
 * reading and editing, and a TCP link with hand-built packets for friend requests and their
 * answers. signUp() joins these for one user, with a single token serving both REST and the link.
 * A link command returns before the server has acted on it, so tests poll the received packets or
 * a REST list until the effect shows. The server must be started before signUp(), which needs its
 * store and its IM port.
 */
#include "app/core/models/friend_entity.h"
#include "app/im/api/roster_api.h"
#include "app/im/rest/rest_client.h"
#include "fakes/fake_im_server.h"
#include "platform/app_config.h"
#include "testutil/test_main.h"
#include "tools/devserver/dev_server.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace tst_devserver_roster {

namespace {

// One user's IM link to the development server, speaking the frames by hand.
class ImLink
{
public:
    // Connects, sends a type 0 packet and waits for the first packet of type 50. Gives false if
    // the connection takes over 3 seconds or no such packet arrives within 30.
    [[nodiscard]] bool login(quint16 port, const QString &uid, const QString &token)
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(3000))
            return false;
        // The login id carries a suffix, so user 100001 logs in as "100001#pc", while the packet
        // itself names the bare uid as its sender.
        const Json info{{"loginUserId", qv::json::utf8(uid + QStringLiteral("#pc"))},
                        {"loginToken", qv::json::utf8(token)}};
        send(FakeImServer::makePacket(0, qv::json::dumpText(info), uid, QStringLiteral("0")));
        return QTest::qWaitFor([this] { return !packetsOfType(50).isEmpty(); }, 30000);
    }
    // Sends a type 2 packet in which typeu selects the command. Fingerprints count up as fp-1,
    // fp-2 and so on, so two commands on one link never share one. Nothing is waited for here.
    void command(int typeu, const Json &body)
    {
        send(FakeImServer::makePacket(2, qv::json::dumpText(body), QString(), QStringLiteral("0"),
                                      QStringLiteral("fp-%1").arg(++m_fp), true, typeu));
    }
    // Takes in whatever the socket holds before filtering, so polling this method is what moves
    // the link forward. A packet without a type counts as -1 and matches none of the types asked
    // for.
    QList<Json> packetsOfType(int type)
    {
        read();
        QList<Json> out;
        for (const Json &p : std::as_const(received))
            if (p.value("type", -1) == type)
                out.append(p);
        return out;
    }
    // One packet of `type` per fingerprint: this link acknowledges nothing,
    // so the server sends each packet again after a while.
    QList<Json> keptOfType(int type)
    {
        QList<Json> out;
        QSet<QString> fingerprints;
        for (const Json &p : packetsOfType(type)) {
            const QString fp = qv::json::text(p, {"fp"});
            // Fingerprints a, b, a give the packets a and b. Packets without a fingerprint cannot
            // be told apart and are all kept.
            if (fp.isEmpty() || !fingerprints.contains(fp))
                out.append(p);
            fingerprints.insert(fp);
        }
        return out;
    }

    QTcpSocket socket;
    // Every packet parsed so far, in order of arrival. Reading does not remove any, so a count
    // covers the whole life of the link.
    QList<Json> received;

private:
    void send(const Json &packet)
    {
        socket.write(FakeImServer::frame(QByteArray::fromStdString(qv::json::dump(packet))));
        socket.flush();
    }
    // Cuts the byte stream into frames: a 4-byte length, then that many bytes of JSON. TCP may
    // deliver half a frame or several at once, so the loop takes the complete ones and leaves the
    // rest for the next call.
    void read()
    {
        m_buffer.append(socket.readAll());
        while (m_buffer.size() >= 4) {
            // The length is big-endian and counts the body only. With n = 10 a frame takes 14
            // bytes, and 13 in the buffer are not enough.
            const qint32 n = qFromBigEndian<qint32>(m_buffer.constData());
            if (m_buffer.size() < n + 4)
                break;
            if (std::optional<Json> p = qv::json::parse(m_buffer.mid(4, n)))
                received.append(*p);
            // Removed even when the body did not parse; otherwise the loop would meet the same
            // frame again and never get past it.
            m_buffer.remove(0, n + 4);
        }
    }
    // The start of a frame whose remaining bytes have not arrived yet.
    QByteArray m_buffer;
    int m_fp = 0;
};

} // namespace

// The development server's roster through the client's RosterApi and raw IM
// links: two new users find each other by address, one sends a request, the
// other accepts it and both have each other as friends; declining, remarks,
// profile edits and deleting; and commands naming another user are refused.
class TstDevserverRoster : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void requestAcceptedMakesFriends();
    void declinedRequestMakesNoFriends();
    void remarkProfileAndDelete();

private:
    struct User
    {
        DevStore::User record;
        QString token;
        // Declared before api so that it outlives it: members are destroyed in reverse order.
        std::unique_ptr<RestClient> rest;
        std::unique_ptr<RosterApi> api;
        ImLink im;
    };
    std::unique_ptr<User> signUp(const QString &email);
    static bool hasFriend(RestClient &rest, const QString &uid);
    template <typename T>
    static T wait(QCoro::Task<T> &&task)
    {
        return QCoro::waitFor(std::move(task));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DevServer> m_server;
};

void TstDevserverRoster::init()
{
    QVERIFY(m_dir.isValid());
    // The tests sign up the same addresses again, so each needs an empty database; otherwise a
    // friendship or request from an earlier test would still be there.
    static int run = 0;
    const QString data = m_dir.filePath(QString::number(++run));
    m_server = std::make_unique<DevServer>();
    QVERIFY(m_server->start({data + QStringLiteral("/db.sqlite"), data + QStringLiteral("/files")}));
    AppConfig::instance().set(QStringLiteral("web.base"), qv::json::toText(m_server->clientConfig()["web.base"]));
}

void TstDevserverRoster::cleanup()
{
    // The users are locals of the test function, so their sockets are already closed when the
    // server goes.
    m_server.reset();
}

std::unique_ptr<TstDevserverRoster::User> TstDevserverRoster::signUp(const QString &email)
{
    auto u = std::make_unique<User>();
    // The uid is the store's choice, which is why tests read it from record and do not write it
    // out.
    u->record = *m_server->store().ensureUser(email);
    u->token = m_server->store().issueToken(u->record.uid, QStringLiteral("access"),
                                            QDateTime::currentMSecsSinceEpoch() + 600000);
    u->rest = std::make_unique<RestClient>();
    u->rest->token = u->token;
    u->api = std::make_unique<RosterApi>(*u->rest);
    // A user whose link cannot log in is given up as null, so callers check the pointer before
    // using it.
    if (!u->im.login(m_server->imPort(), u->record.uid, u->token))
        return nullptr;
    return u;
}

bool TstDevserverRoster::hasFriend(RestClient &rest, const QString &uid)
{
    // The body is just "x", not a uid, yet Ann's and Ben's clients get different lists: the token
    // decides whose roster is returned.
    const RestResponse r = QCoro::waitFor(rest.post(1008, 2, 7, Json(qv::json::utf8(QStringLiteral("x")))));
    // A missing return value, text that is not JSON and JSON that is not an array all end as
    // false, the same as a friend who is not listed.
    const std::optional<Json> list = qv::json::parse(r.returnValueAsString().value_or(QString()));
    if (!list || !list->is_array())
        return false;
    for (const Json &f : *list)
        if (qv::json::text(f, {"user_uid"}) == uid)
            return true;
    return false;
}

void TstDevserverRoster::requestAcceptedMakesFriends()
{
    std::unique_ptr<User> ann = signUp(QStringLiteral("ann@example.org"));
    std::unique_ptr<User> ben = signUp(QStringLiteral("ben@example.org"));
    QVERIFY(ann && ben);
    QVERIFY(!hasFriend(*ann->rest, ben->record.uid));

    // The address is written in another letter case than at sign-up and must still find Ben.
    const std::optional<UserEntity> found = wait(ann->api->searchUser(QStringLiteral("Ben@Example.org"), ann->record.uid));
    QVERIFY(found);
    QCOMPARE(found->userUid, ben->record.uid);

    // A request naming someone else as its sender is dropped.
    ann->im.command(5, Json{{"localUserUid", qv::json::utf8(DevStore::kAliceUid)},
                            {"friendUserUid", qv::json::utf8(ben->record.uid)}, {"desc", "forged"}});
    // Goes out second on the same link, and TCP keeps the order. Once this request has reached
    // Ben, the one in Alice's name has been handled too, so a count of 1 shows that it was
    // dropped.
    ann->im.command(5, Json{{"localUserUid", qv::json::utf8(ann->record.uid)},
                            {"friendUserUid", qv::json::utf8(ben->record.uid)}, {"desc", nullptr}});
    // The request is passed on to Ben's link and listed for him.
    QTRY_COMPARE(ben->im.keptOfType(2).size(), 1);
    QCOMPARE(qv::json::integer(ben->im.keptOfType(2).first(), {"typeu"}), 5);
    const QList<FriendRequestEntity> requests = wait(ben->api->queryFriendRequests(ben->record.uid));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().userUid, ann->record.uid);
    // No nickname was given at sign-up; it is the part of the address before the @.
    QCOMPARE(requests.first().nickname, QStringLiteral("ann"));
    // The null desc sent with the request reads back as an empty message.
    QCOMPARE(requests.first().message, QString());
    QVERIFY(requests.first().time > 0);

    // Accepting someone who never asked does nothing; accepting Ann does.
    ben->im.command(8, Json{{"srcUserUid", qv::json::utf8(DevStore::kAliceUid)},
                            {"localUserUid", qv::json::utf8(ben->record.uid)}, {"localUserNickName", "ben"}});
    // srcUserUid is the one who asked and localUserUid the one who accepts, so Ben's own uid
    // stands second.
    ben->im.command(8, Json{{"srcUserUid", qv::json::utf8(ann->record.uid)},
                            {"localUserUid", qv::json::utf8(ben->record.uid)}, {"localUserNickName", "ben"}});
    // Ann gets Ben's answer, then the server's notice in her chat with Ben.
    const auto annGot = [&](int typeu) {
        // Type 2 covers requests, answers and notices alike; typeu inside the packet tells them
        // apart.
        QList<Json> out;
        for (const Json &p : ann->im.keptOfType(2))
            if (qv::json::integer(p, {"typeu"}) == typeu)
                out.append(p);
        return out;
    };
    QTRY_COMPARE(annGot(3).size(), 1);
    // Compared without a retry: the answer is sent before the notice, and the notice has just been
    // seen.
    QCOMPARE(annGot(8).size(), 1);
    const Json notice = annGot(3).first();
    // The notice is the server's own, but it names Ben as sender and so lands in her chat with
    // him.
    QCOMPARE(qv::json::text(notice, {"from"}), ben->record.uid);
    // dataContent is JSON held as text inside the packet's JSON, so it needs a second parse.
    const std::optional<Json> body = qv::json::parseObject(qv::json::text(notice, {"dataContent"}));
    QVERIFY(body);
    QCOMPARE(qv::json::integer(*body, {"ty"}), 90);
    QCOMPARE(qv::json::text(*body, {"f"}), ben->record.uid);
    QCOMPARE(qv::json::text(*body, {"t"}), ann->record.uid);
    QCOMPARE(qv::json::text(*body, {"m"}), QStringLiteral("你们已经是好友了，现在可以好友模式聊天了。"));
    QVERIFY(hasFriend(*ann->rest, ben->record.uid));
    QVERIFY(hasFriend(*ben->rest, ann->record.uid));
    QVERIFY(wait(ben->api->queryFriendRequests(ben->record.uid)).isEmpty());
}

void TstDevserverRoster::declinedRequestMakesNoFriends()
{
    std::unique_ptr<User> ann = signUp(QStringLiteral("ann@example.org"));
    std::unique_ptr<User> ben = signUp(QStringLiteral("ben@example.org"));
    QVERIFY(ann && ben);
    ann->im.command(5, Json{{"localUserUid", qv::json::utf8(ann->record.uid)},
                            {"friendUserUid", qv::json::utf8(ben->record.uid)}, {"desc", "hi Ben"}});
    // QTRY_COMPARE evaluates its expression again on each try, so this sends a fresh REST query
    // until the request is listed.
    QTRY_COMPARE(wait(ben->api->queryFriendRequests(ben->record.uid)).size(), 1);
    QCOMPARE(wait(ben->api->queryFriendRequests(ben->record.uid)).first().message, QStringLiteral("hi Ben"));
    // Command 9 declines; its body has the same fields as the acceptance.
    ben->im.command(9, Json{{"srcUserUid", qv::json::utf8(ann->record.uid)},
                            {"localUserUid", qv::json::utf8(ben->record.uid)}, {"localUserNickName", "ben"}});
    // The request leaving the list shows that the command was handled; checked earlier, the
    // missing friendship below would prove nothing.
    QTRY_VERIFY(wait(ben->api->queryFriendRequests(ben->record.uid)).isEmpty());
    QVERIFY(!hasFriend(*ben->rest, ann->record.uid));
    // Already friends: a request is not even kept.
    ann->im.command(5, Json{{"localUserUid", qv::json::utf8(ann->record.uid)},
                            {"friendUserUid", qv::json::utf8(DevStore::kBobUid)}, {"desc", nullptr}});
    // The expected result is that nothing appears, so there is no change to poll for and a fixed
    // pause gives the server time to act.
    QTest::qWait(200);
    // Bob never signs up here, so he gets a REST client of his own without a link.
    RestClient bobRest;
    bobRest.token = m_server->store().issueToken(DevStore::kBobUid, QStringLiteral("access"),
                                                 QDateTime::currentMSecsSinceEpoch() + 600000);
    // The temporary RosterApi lives until the end of the full statement, which includes the wait,
    // so it is still there while the task runs.
    QVERIFY(wait(RosterApi(bobRest).queryFriendRequests(DevStore::kBobUid)).isEmpty());
}

void TstDevserverRoster::remarkProfileAndDelete()
{
    std::unique_ptr<User> ann = signUp(QStringLiteral("ann@example.org"));
    QVERIFY(ann);
    const QString me = ann->record.uid;
    // Bob is on a new user's roster from the start; the remark and the deletion below need no
    // request first.
    const QString bob = DevStore::kBobUid;
    // Only for oneself, only for a friend.
    QVERIFY(!*wait(ann->api->saveFriendRemark("x", "", "", bob, me)));
    // The last two arguments are the remark's owner and the friend; the refused call above has
    // them the other way round. The star reads the bool inside the result.
    QVERIFY(*wait(ann->api->saveFriendRemark("Bobby", "555", "met online", me, bob)));
    const RestResponse list = wait(ann->rest->post(1008, 2, 7, Json(qv::json::utf8(me))));
    const Json friends = *qv::json::parse(list.returnValueAsString().value_or(QString()));
    // Without this flag a list lacking Bob would skip the comparisons and the test would still
    // pass.
    bool seen = false;
    for (const Json &f : friends)
        if (qv::json::text(f, {"user_uid"}) == bob) {
            const FriendEntity entity = FriendEntity::fromJson(f);
            QCOMPARE(entity.remark, std::optional<QString>(QStringLiteral("Bobby")));
            QCOMPARE(entity.mobileNum, std::optional<QString>(QStringLiteral("555")));
            QCOMPARE(entity.moreDesc, std::optional<QString>(QStringLiteral("met online")));
            seen = true;
        }
    QVERIFY(seen);

    // Nickname and bio of one's own profile only.
    QCOMPARE(wait(ann->rest->post(1008, 1, 8, Json{{"nickName", "Annie"}, {"sex", "1"}, {"uid", qv::json::utf8(bob)}}))
                 .returnValueAsString(),
             std::optional<QString>(QStringLiteral("0")));
    // The spaces around the name are there to be trimmed: the search below expects "Annie". A
    // return value of "1" means saved and "0" refused.
    QCOMPARE(wait(ann->rest->post(1008, 1, 8, Json{{"nickName", " Annie "}, {"sex", "1"}, {"uid", qv::json::utf8(me)}}))
                 .returnValueAsString(),
             std::optional<QString>(QStringLiteral("1")));
    QCOMPARE(wait(ann->rest->post(1008, 1, 22, Json{{"uid", qv::json::utf8(me)}, {"whats_up", "Hello"}}))
                 .returnValueAsString(),
             std::optional<QString>(QStringLiteral("1")));
    // searchUser accepts a uid as well as an address, and reading the profile back shows that both
    // edits were stored.
    const std::optional<UserEntity> found = wait(ann->api->searchUser(me, me));
    QVERIFY(found);
    QCOMPARE(found->nickname, QStringLiteral("Annie"));
    QCOMPARE(found->whatsUp, std::optional<QString>(QStringLiteral("Hello")));

    // Deleting: both sides lose each other; a second delete is refused.
    QVERIFY(*wait(ann->api->deleteFriend(me, bob)));
    QVERIFY(!hasFriend(*ann->rest, bob));
    QVERIFY(!*wait(ann->api->deleteFriend(me, bob)));
}

QV_TEST_GUILESS_MAIN(TstDevserverRoster)

} // namespace tst_devserver_roster

#include "tst_devserver_roster.moc"
