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

// What ends the wait for the server's acknowledgement of a sent message.
enum Ending { Taken, LinkGivesUp, ProgramEnds, ProgramEndsUploading, KickOut, SignOut };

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

    // A message the server takes is acknowledged and stays sent. One it never
    // acknowledges is marked failed (a file with its Retry), never left shown
    // as sent, whatever ends its wait: the link giving it up after its
    // resends, the program ending (a restart over the same files), a
    // kick-out, or a sign-out (seen at the next sign-in); so is a file whose
    // upload had not finished when the program ended. A message the server
    // took before stays as it was; a retried file goes under its own
    // fingerprint, so the peer keeps it once.
    void unacknowledgedSendMarkedFailed_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<int>("chatType");
        QTest::newRow("taken, friend") << int(Taken) << int(ChatType::Single);
        QTest::newRow("refused, friend") << int(LinkGivesUp) << int(ChatType::Single);
        QTest::newRow("refused, group") << int(LinkGivesUp) << int(ChatType::Group);
        QTest::newRow("program ends, friend") << int(ProgramEnds) << int(ChatType::Single);
        QTest::newRow("program ends, group") << int(ProgramEnds) << int(ChatType::Group);
        QTest::newRow("program ends while uploading, friend") << int(ProgramEndsUploading) << int(ChatType::Single);
        QTest::newRow("kick-out, friend") << int(KickOut) << int(ChatType::Single);
        QTest::newRow("kick-out, group") << int(KickOut) << int(ChatType::Group);
        QTest::newRow("sign-out and in, friend") << int(SignOut) << int(ChatType::Single);
        QTest::newRow("sign-out and in, group") << int(SignOut) << int(ChatType::Group);
    }
    void unacknowledgedSendMarkedFailed()
    {
        QFETCH(int, ending);
        QFETCH(int, chatType);
        const QString to = chatType == ChatType::Group ? QStringLiteral("g1") : QStringLiteral("u2");
        const auto openChat = [&] { s().conversations().setActiveConversation(to, chatType); };
        const auto unacknowledged = [&] { return h->wait(h->database->unacknowledgedSends()).value(); };
        const auto packetsOf = [&](const QString &fp) {
            int n = 0;
            for (const Json &p : h->im->packetsOfType(2))
                n += qv::json::text(p, {"fp"}) == fp ? 1 : 0;
            return n;
        };
        openChat();
        const auto taken = h->wait(ms().sendText(QStringLiteral("taken")));
        QVERIFY(taken);
        QTRY_VERIFY(!ImClient::instance().awaitsAcknowledgement(taken->fingerprint));
        QVERIFY(!unacknowledged().contains(taken->fingerprint));

        // Only the link's own giving up ends the wait by resends.
        h->im->acknowledgeData = ending == Taken;
        QoS4SendDaemon &qos = QoS4SendDaemon::instance();
        const int resendLimit = qos.resendLimit;
        if (ending != LinkGivesUp)
            qos.resendLimit = 1000;
        const auto restore = qScopeGuard([&] { qos.resendLimit = resendLimit; });
        const auto text = h->wait(ms().sendText(QStringLiteral("hello")));
        QVERIFY(text);
        const QString picked = h->dir.filePath(QStringLiteral("doc.txt"));
        const QByteArray bytes(64, 'd');
        QFile pickedFile(picked);
        QVERIFY(pickedFile.open(QIODevice::WriteOnly) && pickedFile.write(bytes) == bytes.size());
        pickedFile.close();
        QString fileFp;
        const auto created = [&](const ChatMessage &m) { fileFp = m.fingerprint; };
        if (ending == ProgramEndsUploading) {
            h->rest->onUpload(QStringLiteral("BigFileUploader"), FakeRestServer::Reply{200, "ok", 600000, "text/plain"});
            ms().sendImageOrFile(bytes, QStringLiteral("doc.txt"), picked, false, created);
            QTRY_VERIFY(!fileFp.isEmpty() && h->rest->uploads().size() == 1);
        } else {
            QVERIFY(h->wait(ms().sendImageOrFile(bytes, QStringLiteral("doc.txt"), picked, false, created)));
        }
        QVERIFY(!ms().uploadFailedOf(text->fingerprint));
        QVERIFY(!ms().uploadFailedOf(fileFp));
        if (ending == Taken) {
            QTRY_VERIFY(unacknowledged().isEmpty());
            // Out of the resend queue: nothing is left that could give them up.
            QVERIFY(!ImClient::instance().awaitsAcknowledgement(text->fingerprint));
            QVERIFY(!ImClient::instance().awaitsAcknowledgement(fileFp));
            QVERIFY(!ms().uploadFailedOf(text->fingerprint));
            QVERIFY(!ms().uploadFailedOf(fileFp));
            return;
        }
        // Marked in the store while the server has not taken them.
        QCOMPARE(unacknowledged(), (QSet<QString>{text->fingerprint, fileFp}));

        const auto restart = [&] {
            h->session.reset();
            ImClient::instance().logout();
            h->rest->onUpload(QStringLiteral("BigFileUploader"), FakeRestServer::Reply{200, "ok", 0, "text/plain"});
            const bool online = h->restoreSignedInUser();
            h->quickMessages();
            openChat();
            return online;
        };
        switch (ending) {
        case LinkGivesUp:
            QTRY_VERIFY(ms().uploadFailedOf(text->fingerprint) && ms().uploadFailedOf(fileFp));
            QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("chat.sendNotDelivered")));
            QVERIFY(restart());
            break;
        case ProgramEnds:
        case ProgramEndsUploading:
            QVERIFY(restart());
            break;
        case KickOut:
            h->im->sendPacket(FakeImServer::makePacket(54, QStringLiteral(R"({"code":2,"reason":"other device"})"),
                                                       QStringLiteral("0"), QStringLiteral("u1")));
            QTRY_VERIFY(!s().imOnline());
            QVERIFY(ms().uploadFailedOf(text->fingerprint));
            QVERIFY(ms().uploadFailedOf(fileFp));
            // The kick-out's notice is the one shown.
            QCOMPARE(s().signIn().lastError().value_or(QString()),
                     AppStrings::f(QStringLiteral("session.kickedOut"),
                                   {{QStringLiteral("reason"), QStringLiteral("{code: 2, reason: other device}")}}));
            QVERIFY(restart());
            break;
        case SignOut:
            h->wait(s().lifecycle().logout(false));
            // The chats went with the user, and so did their error line.
            QVERIFY(!ms().uploadFailedOf(text->fingerprint));
            QVERIFY(!s().signIn().lastError());
            QVERIFY(h->restoreSignedInUser());
            h->quickMessages();
            openChat();
            break;
        default:
            QFAIL("unknown ending");
        }
        QVERIFY(ms().uploadFailedOf(text->fingerprint));
        QVERIFY(ms().uploadFailedOf(fileFp));
        QVERIFY(!ms().uploadFailedOf(taken->fingerprint));
        QVERIFY(unacknowledged().isEmpty());
        QVERIFY(h->stored(text->fingerprint)); // kept, marked failed, not lost
        const std::optional<ChatMessage> file = h->stored(fileFp);
        QVERIFY(file);

        // Not sent: a copy would name a server file that may not be there.
        Conversation target;
        target.dataId = QStringLiteral("u3");
        QVERIFY(!h->wait(ms().forwardMessage(*file, target)));
        QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("session.forwardNotSent")));

        // The file's Retry sends it; the server may have had it before, the
        // peer keeps one.
        h->im->acknowledgeData = true;
        QVERIFY(h->wait(ms().retryOutgoingSend(*file)));
        QTRY_VERIFY(unacknowledged().isEmpty());
        QVERIFY(!ms().uploadFailedOf(fileFp));
        QVERIFY(packetsOf(fileFp) >= (ending == ProgramEndsUploading ? 1 : 2));
        QCOMPARE(h->im->keptCountOfType(2), 3);
        QVERIFY(ms().uploadFailedOf(text->fingerprint)); // no Retry for a text

        // A later message is not failed.
        const auto next = h->wait(ms().sendText(QStringLiteral("again")));
        QVERIFY(next);
        QTRY_VERIFY(unacknowledged().isEmpty());
        QVERIFY(!ms().uploadFailedOf(next->fingerprint));
        // Signing out forgets the marks with the user's chats.
        h->wait(s().lifecycle().logout(false));
        QVERIFY(!ms().uploadFailedOf(text->fingerprint));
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
