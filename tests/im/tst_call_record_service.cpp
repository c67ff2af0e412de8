// The records of calls the call controller hands to the session: the
// caller's record is sent to the peer and kept, a record seen only here is
// kept with the peer's name, and a second one of the same kind within 90
// seconds is dropped.
#include "im/session_harness.h"

#include "app/core/l10n/app_strings.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

namespace tst_call_record_service {

class TestCallRecordService : public SessionTestCase
{
    Q_OBJECT
private:
    CallRecordService &records() { return s().callRecords(); }

    QList<ChatMessage> storedWith(const QString &peer)
    {
        const auto page = h->wait(h->database->loadMessages(ChatType::Single, 30, peer));
        return page ? page.value() : QList<ChatMessage>();
    }
    std::optional<Conversation> conversationWith(const QString &peer)
    {
        for (const Conversation &c : s().conversations().list())
            if (c.alarmType == AlarmType::Single && c.dataId == peer)
                return c;
        return std::nullopt;
    }

private slots:
    void init()
    {
        QVERIFY(startSignedIn());
        FriendEntity ann;
        ann.userUid = QStringLiteral("u2");
        ann.nickname = QStringLiteral("Ann");
        s().roster().setRoster({ann}, {});
    }
    void cleanup() { h.reset(); }

    // The caller's record goes to the peer as a call-record message and is
    // kept as the user's own, without an unread mark.
    void sentRecordIsSentAndKept()
    {
        QSignalSpy stored(&records(), &CallRecordService::recordStored);
        const int revision = s().conversations().revision();
        h->im->clearReceived();
        h->wait(records().sendVoipRecordMessage(QStringLiteral("u2"), VoipRecordMeta{1, VoipRecordMeta::Ended, 42}));

        QTRY_COMPARE(h->im->keptCountOfType(2), 1);
        const Json sent = h->im->keptPacketsOfType(2).first();
        QCOMPARE(qv::json::text(sent, {"to"}), QStringLiteral("u2"));
        const auto body = qv::json::parseObject(qv::json::qstr(sent.value("dataContent", std::string())));
        QVERIFY(body);
        QCOMPARE(qv::json::integer(*body, {"ty"}), qint64(MessageType::VoipRecord));
        const VoipRecordMeta meta = VoipRecordMeta::tryParse(qv::json::text(*body, {"m"}));
        QCOMPARE(meta.duration, qint64(42));

        const QList<ChatMessage> kept = storedWith(QStringLiteral("u2"));
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.first().isOutgoing);
        QCOMPARE(kept.first().fromUid, QStringLiteral("u1"));
        QCOMPARE(kept.first().nickName, std::optional<QString>(QStringLiteral("Nick"))); // the name of the IM login
        const std::optional<Conversation> c = conversationWith(QStringLiteral("u2"));
        QVERIFY(c);
        QCOMPARE(c->unread, 0);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().first().toString(), QStringLiteral("u2"));
        QVERIFY(s().conversations().revision() > revision);
    }

    // A record seen only here (missed, rejected) is the peer's, named after
    // the roster, counts as unread and sends nothing; the same kind again
    // within 90 seconds is dropped, later it is kept.
    void localRecordsAndTheirRepeats()
    {
        QSignalSpy stored(&records(), &CallRecordService::recordStored);
        h->im->clearReceived();
        const VoipRecordMeta missed{0, VoipRecordMeta::Missed, 0};
        h->wait(records().recordVoipLocally(missed, QStringLiteral("u2")));
        QList<ChatMessage> kept = storedWith(QStringLiteral("u2"));
        QCOMPARE(kept.size(), 1);
        QVERIFY(!kept.first().isOutgoing);
        QCOMPARE(kept.first().fromUid, QStringLiteral("u2"));
        QCOMPARE(kept.first().nickName, std::optional<QString>(QStringLiteral("Ann")));
        QCOMPARE(conversationWith(QStringLiteral("u2"))->unread, 1);

        h->clockMs += 60'000;
        h->wait(records().recordVoipLocally(missed, QStringLiteral("u2")));
        QCOMPARE(storedWith(QStringLiteral("u2")).size(), 1);
        h->clockMs += 40'000;
        h->wait(records().recordVoipLocally(missed, QStringLiteral("u2")));
        QCOMPARE(storedWith(QStringLiteral("u2")).size(), 2);
        QCOMPARE(stored.size(), 2);
        QCOMPARE(h->im->countOfType(2), 0);
    }

    // The caller's record of a declined call is its own (outgoing, under the
    // user's name, not unread) and is not sent: the callee keeps its own.
    void ownRecordKeptWithoutSending()
    {
        h->im->clearReceived();
        const VoipRecordMeta declined{1, VoipRecordMeta::Rejected, 0};
        h->wait(records().recordOwnVoipLocally(declined, QStringLiteral("u2")));
        const QList<ChatMessage> kept = storedWith(QStringLiteral("u2"));
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.first().isOutgoing);
        QCOMPARE(kept.first().fromUid, QStringLiteral("u1"));
        QCOMPARE(kept.first().nickName, std::optional<QString>(QStringLiteral("Nick")));
        QCOMPARE(conversationWith(QStringLiteral("u2"))->unread, 0);
        QCOMPARE(h->im->countOfType(2), 0);
    }

    // Without a peer, or after sign-out, nothing is kept.
    void nothingWithoutPeerOrUser()
    {
        QSignalSpy stored(&records(), &CallRecordService::recordStored);
        const VoipRecordMeta rejected{0, VoipRecordMeta::Rejected, 0};
        h->wait(records().recordVoipLocally(rejected, QString()));
        h->wait(s().lifecycle().logout(false));
        h->wait(records().sendVoipRecordMessage(QStringLiteral("u2"), rejected));
        QCOMPARE(stored.size(), 0);
        QVERIFY(storedWith(QStringLiteral("u2")).isEmpty());
    }
};

QV_TEST_MAIN(TestCallRecordService)

} // namespace tst_call_record_service

#include "tst_call_record_service.moc"
