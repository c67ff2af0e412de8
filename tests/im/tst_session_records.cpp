// What the session keeps of records from outside and of its own lists: times
// at the ends of 64 bits, an offline batch from many senders, roster replies
// that are empty lists, the order of a list holding an empty chat, and the
// conversation a voice message goes to.
#include "im/session_harness.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/models/epoch_clamp.h"
#include "app/core/sqlite/sqlite.h"
#include "app/im/lists/conversation_order.h"
#include "testutil/test_main.h"

#include <QTest>

#include <limits>

namespace tst_session_records {

class TestSessionRecords : public SessionTestCase
{
    Q_OBJECT
private:
    std::optional<ChatMessage> stored(const QString &fp)
    {
        const auto r = h->wait(h->database->messageByFingerprint(fp));
        return r ? r.value() : std::nullopt;
    }
    bool listIsOrdered() const
    {
        const QList<Conversation> &list = h->session->conversations().list();
        return std::is_sorted(list.cbegin(), list.cend(), [](const Conversation &a, const Conversation &b) {
            return compareConversations(a, b) < 0;
        });
    }
    static Json offline(const QString &fp, const QString &sender, const QString &time)
    {
        return Json{{"chat_type", "0"}, {"msg_type", "0"}, {"msg_content", "m"}, {"msg_content2", qv::json::utf8(fp)},
                    {"user_uid", qv::json::utf8(sender)}, {"friend_user_uid", "u1"},
                    {"history_time2", qv::json::utf8(time)}};
    }

private slots:
    void init() { QVERIFY(startSignedIn()); }
    void cleanup() { h.reset(); }

    // Times from offline and roamed records at the ends of 64 bits are kept
    // within years 1 to 9999, and read back from the database unchanged.
    void extremeTimesAreClamped_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<Json>("time");
        QTest::addColumn<qint64>("ms");
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        QTest::newRow("offline max") << "offline" << Json(std::to_string(max)) << kLatestEpochMs;
        QTest::newRow("offline min") << "offline" << Json(std::to_string(min)) << kEarliestEpochMs;
        QTest::newRow("roamed max") << "roamed" << Json(max) << kLatestEpochMs;
        QTest::newRow("roamed 1e300") << "roamed" << Json(1e300) << qint64(0); // unreadable: now
        QTest::newRow("roamed min") << "roamed" << Json(min) << kEarliestEpochMs;
    }

    void extremeTimesAreClamped()
    {
        QFETCH(QString, road);
        QFETCH(Json, time);
        QFETCH(qint64, ms);
        const QString fp = QStringLiteral("t-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        if (road == u"offline") {
            Json record = offline(fp, QStringLiteral("u2"), QString());
            record["history_time2"] = time;
            h->wait(s().receive().ingestOffline(record));
        } else {
            const Json record{{"chat_type", 0}, {"src_uid", "u2"}, {"dest_uid", "u1"}, {"fingerprint", qv::json::utf8(fp)},
                              {"msg_type", 0}, {"msg_content", "r"}, {"msg_time2", time}};
            QVERIFY(h->wait(s().companion().ingestRoamed(QStringLiteral("u1"), record)));
        }
        const std::optional<ChatMessage> m = stored(fp);
        QVERIFY(m);
        QCOMPARE(m->time.toMSecsSinceEpoch(), ms == 0 ? h->clockMs : ms);
        // The conversation list reads back as well (it sorts on these times).
        const auto list = h->wait(h->database->loadConversations());
        QVERIFY(list);
        QVERIFY(!list.value().isEmpty());
    }

    // A row stored with INT64_MAX by an older client reads back clamped.
    void storedExtremeTimeReadsBack()
    {
        ChatMessage m;
        m.fingerprint = QStringLiteral("old-row");
        m.fromUid = QStringLiteral("u2");
        m.toId = QStringLiteral("u1");
        m.content = QStringLiteral("x");
        m.time = QDateTime::fromMSecsSinceEpoch(h->clockMs);
        QVERIFY(h->wait(h->database->insertMessage(m)));
        {
            qv::sqlite::Database raw;
            QVERIFY(raw.open(*h->database->filePathFor(QStringLiteral("u1"))));
            QVERIFY(raw.exec("UPDATE messages SET time_ms = 9223372036854775807 WHERE fingerprint = 'old-row'"));
        }
        QCOMPARE(stored(QStringLiteral("old-row"))->time.toMSecsSinceEpoch(), kLatestEpochMs);
        const auto page = h->wait(h->database->loadMessages(ChatType::Single, 50, QStringLiteral("u2")));
        QVERIFY(page);
        QCOMPARE(page.value().size(), 1);
    }

    // One offline batch from 500 senders, some already in the list: each
    // sender has one conversation and the list ends in order.
    void offlineBatchFromManySenders()
    {
        h->wait(s().receive().ingestOffline(offline(QStringLiteral("first"), QStringLiteral("s7"), QStringLiteral("1700000000000"))));
        Json list = Json::array();
        for (int i = 0; i < 500; ++i)
            list.push_back(offline(QStringLiteral("b%1").arg(i), QStringLiteral("s%1").arg(i % 250),
                                   QString::number(1700000000000LL + (i * 7919) % 1000)));
        h->wait(s().receive().ingestOfflineBatch(list));
        QCOMPARE(s().conversations().list().size(), 250);
        QVERIFY(listIsOrdered());
        int unread = 0;
        for (const Conversation &c : s().conversations().list())
            unread += c.unread;
        QCOMPARE(unread, 501);
    }

    // An empty chat opened from the contacts sits at the top of the list
    // until the next update sorts it where its date puts it.
    void emptyChatFromContactsIsSortedByTheNextUpdate()
    {
        h->wait(s().receive().ingestOffline(offline(QStringLiteral("a"), QStringLiteral("u2"), QStringLiteral("1700000000000"))));
        FriendEntity f;
        f.userUid = QStringLiteral("u3");
        f.nickname = QStringLiteral("Carol");
        h->wait(s().conversations().ensureFriendConversation(f));
        QCOMPARE(s().conversations().list().first().dataId, QStringLiteral("u3"));
        h->wait(s().receive().ingestOffline(offline(QStringLiteral("b"), QStringLiteral("u4"), QStringLiteral("1700000001000"))));
        QVERIFY(listIsOrdered());
        QCOMPARE(s().conversations().list().last().dataId, QStringLiteral("u3"));
    }

    // A successful empty list replaces the roster; a failure or an empty
    // return value keeps it.
    void emptyRosterReplyReplacesTheLists()
    {
        h->rest->onEnvelope(1008, 2, 7, FakeRestServer::envelopeReply(true, Json::array({Json{{"user_uid", "u2"}}})));
        h->rest->onEnvelope(1016, 25, 7, FakeRestServer::envelopeReply(true, Json::array({Json{{"g_id", "g1"}}})));
        h->clockMs += 60'000;
        h->wait(s().roster().refreshProfiles());
        QCOMPARE(s().roster().friends().size(), 1);
        QCOMPARE(s().roster().groups().size(), 1);

        h->rest->onEnvelope(1008, 2, 7, FakeRestServer::envelopeReply(true, ""));
        h->rest->onEnvelope(1016, 25, 7, FakeRestServer::envelopeReply(false, "busy"));
        h->clockMs += 60'000;
        h->wait(s().roster().refreshProfiles());
        QCOMPARE(s().roster().friends().size(), 1);
        QCOMPARE(s().roster().groups().size(), 1);

        h->rest->onEnvelope(1008, 2, 7, FakeRestServer::envelopeReply(true, "[]"));
        h->rest->onEnvelope(1016, 25, 7, FakeRestServer::envelopeReply(true, Json::array()));
        h->clockMs += 60'000;
        h->wait(s().roster().refreshProfiles());
        QVERIFY(s().roster().friends().isEmpty());
        QVERIFY(s().roster().groups().isEmpty());
    }

    // The voice message goes to the chat that was open when it was sent, also
    // when another one is open by the time its upload ends.
    void voiceGoesToTheChatItWasSentFrom()
    {
        FakeRestServer::Reply slow{200, "ok", 300, "text/plain"};
        h->rest->onUpload(QStringLiteral("MsgVoiceUploader"), slow);
        const QString path = h->dir.filePath(QStringLiteral("2000_v.amr"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!AMR\n");
        file.close();
        s().conversations().setActiveConversation(QStringLiteral("u2"), ChatType::Single);
        std::optional<ChatMessage> sent;
        auto send = [&]() -> QCoro::Task<void> { sent = co_await s().messages().sendVoice(QStringLiteral("2000_v.amr"), path); };
        auto running = send();
        QTRY_COMPARE(h->rest->uploads().size(), 1);
        s().conversations().setActiveConversation(QStringLiteral("g1"), ChatType::Group);
        QTRY_VERIFY_WITH_TIMEOUT(sent.has_value(), 10'000);
        QCOMPARE(sent->toId, QStringLiteral("u2"));
        QCOMPARE(sent->chatType, ChatType::Single);
        QCOMPARE(stored(sent->fingerprint)->toId, QStringLiteral("u2"));
    }
};

QV_TEST_GUILESS_MAIN(TestSessionRecords)

} // namespace tst_session_records

#include "tst_session_records.moc"
