#include "im/session_harness.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/models/image_album.h"
#include "app/im/im_codes.h"
#include "testutil/png_bytes.h"
#include "testutil/test_main.h"

#include <QScopeGuard>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace tst_message_service {

namespace {

using qv::test::pngBytes;

} // namespace

class TestMessageService : public SessionTestCase
{
    Q_OBJECT
private:
    MessageService &ms() { return s().messages(); }

private slots:
    void init()
    {
        QVERIFY(startSignedIn());
        h->quickMessages();
    }
    void cleanup() { h.reset(); }

    // --- sending --------------------------------------------------------------------

    void textLimits_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("sent");
        QTest::newRow("2000") << 2000 << true;
        QTest::newRow("2001") << 2001 << false;
    }
    void textLimits()
    {
        QFETCH(int, length);
        QFETCH(bool, sent);
        s().conversations().setActiveConversation(QStringLiteral("u2"), ChatType::Single);
        const auto m = h->wait(ms().sendText(QString(length, QLatin1Char('a'))));
        QCOMPARE(m.has_value(), sent);
        if (sent)
            QVERIFY(h->stored(m->fingerprint));
        else
            QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("session.textTooLong")));
        QVERIFY(!h->wait(ms().sendText(QStringLiteral("   "))));
    }

    // A message the server takes is acknowledged and stays sent; one it
    // refuses (never acknowledged) is marked failed once the link gives it up.
    void unacknowledgedSendMarkedFailed_data()
    {
        QTest::addColumn<bool>("acknowledged");
        QTest::addColumn<int>("chatType");
        QTest::newRow("taken, friend") << true << int(ChatType::Single);
        QTest::newRow("refused, friend") << false << int(ChatType::Single);
        QTest::newRow("refused, group") << false << int(ChatType::Group);
    }
    void unacknowledgedSendMarkedFailed()
    {
        QFETCH(bool, acknowledged);
        QFETCH(int, chatType);
        h->im->acknowledgeData = acknowledged;
        s().conversations().setActiveConversation(chatType == ChatType::Group ? QStringLiteral("g1") : QStringLiteral("u2"), chatType);
        const auto m = h->wait(ms().sendText(QStringLiteral("hello")));
        QVERIFY(m);
        QVERIFY(!ms().uploadFailedOf(m->fingerprint));
        if (acknowledged) {
            QTest::qWait(QoS4SendDaemon::instance().checkPeriod * 4);
            QVERIFY(!ms().uploadFailedOf(m->fingerprint));
            return;
        }
        QTRY_VERIFY(ms().uploadFailedOf(m->fingerprint));
        QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("chat.sendNotDelivered")));
        QVERIFY(h->stored(m->fingerprint)); // kept, marked failed, not lost
        // The mark outlives the program: a new session on the same files
        // (a restart) shows the message failed, and a later message is not.
        h->session.reset();
        h->session.reset();
        ImClient::instance().logout();
        QVERIFY(h->restoreSignedInUser());
        QVERIFY(ms().uploadFailedOf(m->fingerprint));
        h->im->acknowledgeData = true;
        s().conversations().setActiveConversation(chatType == ChatType::Group ? QStringLiteral("g1") : QStringLiteral("u2"), chatType);
        const auto next = h->wait(ms().sendText(QStringLiteral("again")));
        QVERIFY(next);
        QTest::qWait(QoS4SendDaemon::instance().checkPeriod * 4);
        QVERIFY(!ms().uploadFailedOf(next->fingerprint));
        // Signing out forgets the marks with the user's chats.
        h->wait(s().lifecycle().logout(false));
        QVERIFY(!ms().uploadFailedOf(m->fingerprint));
    }

    // A message the server refuses with an error response is marked failed
    // with the server's reason as that answer comes, without waiting for the
    // resends to run out; one to a group the user is no longer in also turns
    // that group's chat read-only.
    void refusedSendMarkedFailedWithReason_data()
    {
        QTest::addColumn<int>("chatType");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("left");
        QTest::newRow("not a member") << int(ChatType::Group) << ImRefusal::NotAMember
                                      << AppStrings::s(QStringLiteral("chat.groupLeft")) << true;
        QTest::newRow("unknown receiver")
            << int(ChatType::Single) << ImRefusal::UnknownReceiver
            << AppStrings::f(QStringLiteral("chat.sendRefused"), {{QStringLiteral("reason"), QStringLiteral("unknown receiver")}})
            << false;
    }
    void refusedSendMarkedFailedWithReason()
    {
        QFETCH(int, chatType);
        QFETCH(int, code);
        QFETCH(QString, error);
        QFETCH(bool, left);
        h->im->acknowledgeData = false;
        // The link would give the message up only after many resends.
        QoS4SendDaemon &qos = QoS4SendDaemon::instance();
        const int resendLimit = std::exchange(qos.resendLimit, 1000);
        const auto restore = qScopeGuard([&] { qos.resendLimit = resendLimit; });
        connect(h->im.get(), &FakeImServer::packetReceived, this, [this, code](const Json &packet) {
            if (packet.value("type", -1) != 2)
                return;
            const Json body{{"errorCode", code}, {"errorMsg", "unknown receiver"}};
            h->im->sendPacket(FakeImServer::makePacket(52, qv::json::dumpText(body), QStringLiteral("0"), QStringLiteral("u1"),
                                                       qv::json::text(packet, {"fp"})));
        });
        const QString to = chatType == ChatType::Group ? QStringLiteral("g1") : QStringLiteral("u2");
        s().conversations().setActiveConversation(to, chatType);
        const auto m = h->wait(ms().sendText(QStringLiteral("hello")));
        QVERIFY(m);
        QTRY_VERIFY(ms().uploadFailedOf(m->fingerprint));
        QCOMPARE(s().signIn().lastError().value_or(QString()), error);
        QVERIFY(!qos.exist(m->fingerprint)); // not sent again
        QCOMPARE(s().roster().hasLeftGroup(to), left);
        QVERIFY(h->stored(m->fingerprint));
    }

    void offlineSendStoresNothing()
    {
        s().conversations().setActiveConversation(QStringLiteral("u2"), ChatType::Single);
        ImClient::instance().logout();
        QVERIFY(!h->wait(ms().sendText(QStringLiteral("hi"))));
        QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("session.imOffline")));
        const auto rows = h->wait(h->database->loadMessages(ChatType::Single, 10, QStringLiteral("u2")));
        QVERIFY(rows->isEmpty());
    }

    void fileSizeLimits()
    {
        s().conversations().setActiveConversation(QStringLiteral("u2"), ChatType::Single);
        QVERIFY(!h->wait(ms().sendImageOrFile(QByteArray(), QStringLiteral("f"), QString(), false)));
        QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("session.fileSizeInvalid")));
        QVERIFY(!h->wait(ms().sendImageOrFile(QByteArray(26'214'401, 'x'), QStringLiteral("f"), QString(), false)));
        const auto m = h->wait(ms().sendImageOrFile(QByteArray(26'214'400, 'x'), QStringLiteral("f"), QString(), false));
        QVERIFY(m);
        QVERIFY(!ms().uploadProgressOf(m->fingerprint));
    }

    void album120Progress()
    {
        s().conversations().setActiveConversation(QStringLiteral("u2"), ChatType::Single);
        QStringList paths;
        const QByteArray png = pngBytes(Qt::red);
        for (int i = 0; i < 120; ++i) {
            const QString path = h->dir.filePath(QStringLiteral("p%1.png").arg(i));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(png);
            paths.append(path);
        }
        QString fp;
        QList<int> seen;
        QSignalSpy listChanges(&h->session->conversations(), &ConversationService::conversationsChanged);
        connect(&ms(), &MessageService::uploadsChanged, this, [&] {
            if (fp.isEmpty())
                return;
            const auto p = ms().uploadProgressOf(fp);
            if (p && (seen.isEmpty() || seen.last() != *p))
                seen.append(*p);
        });
        const auto m = h->wait(ms().sendImageAlbum(paths, [&](const ChatMessage &created) { fp = created.fingerprint; }));
        QVERIFY(m);
        QCOMPARE(ImageAlbum::tryParse(m->content)->items.size(), 99);
        QCOMPARE(h->rest->uploads().size(), 99);
        QCOMPARE(seen.last(), 100);
        for (int i = 1; i < seen.size(); ++i) {
            QVERIFY(seen[i] > seen[i - 1]);
            QVERIFY(seen[i] == 100 || (seen[i] <= 99 && seen[i] - seen[i - 1] >= 2));
        }
        // The progress ticks reach the upload listeners only: the list moves
        // for the message itself, not for each tick.
        QVERIFY(seen.size() > 10);
        QVERIFY(listChanges.size() < 5);
        // The picked files stay as they were.
        QFile first(paths.first());
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), png);

        QVERIFY(!h->wait(ms().sendImageAlbum(paths.mid(0, 1))));
        QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("session.albumTooFew")));
    }

    void imageRetryWithLostFile()
    {
        s().conversations().setActiveConversation(QStringLiteral("u2"), ChatType::Single);
        const QString picked = h->dir.filePath(QStringLiteral("pick.png"));
        const QByteArray png = pngBytes(Qt::red);
        QFile f(picked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png);
        f.close();
        h->rest->onUpload(QStringLiteral("MsgImageUploader"), FakeRestServer::Reply{500, "down"});
        QVERIFY(!h->wait(ms().sendImageOrFile(png, QStringLiteral("pick.png"), picked, true)));
        QFile again(picked);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), png);
        const auto rows = h->wait(h->database->loadMessages(ChatType::Single, 10, QStringLiteral("u2")));
        QCOMPARE(rows->size(), 1);
        ChatMessage failed = rows->first();
        QVERIFY(ms().uploadFailedOf(failed.fingerprint));
        QVERIFY(failed.localPath && *failed.localPath != picked);
        QFile::remove(*failed.localPath);
        QVERIFY(!h->wait(ms().retryOutgoingSend(failed)));
        QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("session.fileLost")));
        QVERIFY(ms().uploadFailedOf(failed.fingerprint));
    }

    // The upload worked but the link would not take the message: it stays
    // stored and marked failed, ready for a retry.
    void mediaSendNotWrittenMarkedFailed()
    {
        s().conversations().setActiveConversation(QStringLiteral("u2"), ChatType::Single);
        ImClient::instance().logout();
        QVERIFY(!h->wait(ms().sendImageOrFile(QByteArray(10, 'x'), QStringLiteral("f.bin"), QString(), false)));
        QCOMPARE(h->rest->uploads().size(), 1);
        const auto rows = h->wait(h->database->loadMessages(ChatType::Single, 10, QStringLiteral("u2")));
        QCOMPARE(rows->size(), 1);
        QVERIFY(ms().uploadFailedOf(rows->first().fingerprint));
        QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("session.imOffline")));
    }

    void forwardRefusedByType_data()
    {
        QTest::addColumn<int>("msgType");
        for (int t : {2, 9, 10, 90, 91, 92})
            QTest::newRow(qPrintable(QString::number(t))) << t;
    }
    void forwardRefusedByType()
    {
        QFETCH(int, msgType);
        ChatMessage m;
        m.fingerprint = QStringLiteral("x");
        m.msgType = msgType;
        Conversation target;
        target.dataId = QStringLiteral("u3");
        QVERIFY(!h->wait(ms().forwardMessage(m, target)));
        QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("session.forwardUnsupported")));
        QCOMPARE(h->im->countOfType(2), 0);
    }

    // A file whose upload failed names a server file that is not there: it
    // is not forwarded (a retry sends it first).
    void forwardOfUnsentFileRefused()
    {
        s().conversations().setActiveConversation(QStringLiteral("u2"), ChatType::Single);
        h->rest->onUpload(QStringLiteral("BigFileUploader"), FakeRestServer::Reply{500, "down"});
        QVERIFY(!h->wait(ms().sendImageOrFile(QByteArray(10, 'x'), QStringLiteral("f.bin"), QString(), false)));
        const auto rows = h->wait(h->database->loadMessages(ChatType::Single, 10, QStringLiteral("u2")));
        QCOMPARE(rows->size(), 1);
        QVERIFY(ms().uploadFailedOf(rows->first().fingerprint));
        Conversation target;
        target.dataId = QStringLiteral("u3");
        QVERIFY(!h->wait(ms().forwardMessage(rows->first(), target)));
        QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("session.forwardNotSent")));
        QCOMPARE(h->im->countOfType(2), 0);
    }

    // A forwarded picture names the same server file: sent as it is, not uploaded again.
    void forwardImageWithoutUpload()
    {
        ChatMessage image = h->storedOutgoing(QStringLiteral("img"), 1000);
        image.msgType = MessageType::Image;
        image.content = QStringLiteral("abc.jpg");
        Conversation target;
        target.alarmType = AlarmType::Group;
        target.dataId = QStringLiteral("g7");
        target.title = QStringLiteral("Seven");
        const auto copy = h->wait(ms().forwardMessage(image, target));
        QVERIFY(copy);
        QCOMPARE(copy->chatType, int(ChatType::Group));
        QCOMPARE(copy->parentFp, std::optional<QString>(copy->fingerprint));
        QVERIFY(h->rest->uploads().isEmpty());
        QTRY_COMPARE(h->im->keptCountOfType(2), 1);
        const Json sent = h->im->keptPacketsOfType(2).first();
        const auto body = qv::json::parseObject(qv::json::qstr(sent.value("dataContent", std::string())));
        QCOMPARE(qv::json::text(*body, {"m"}), QStringLiteral("abc.jpg"));
        QCOMPARE(qv::json::integer(*body, {"ty"}), 1);
        QVERIFY(h->stored(copy->fingerprint));
        QCOMPARE(h->session->conversations().list().first().title, QStringLiteral("Seven"));
    }
};

QV_TEST_MAIN(TestMessageService)

} // namespace tst_message_service

#include "tst_message_service.moc"
