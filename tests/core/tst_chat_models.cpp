/*
 * Tests the chat models: the one-line preview of a message, the map form of messages and
 * conversations, quotes, the detection of repeated call records, and the step from a search hit to
 * a conversation. Most tests take a message from a shared helper, change a few fields and compare
 * what the model derives from them. The data-driven tests pair a function ending in _data, which
 * lists the cases, with one that runs once per row. Previews are compared as English text, so the
 * language is set before the first test.
 */
#include "app/core/l10n/app_strings.h"
#include "app/core/models/chat_message.h"
#include "app/core/models/chat_search_hit.h"
#include "app/core/models/conversation.h"
#include "app/core/models/voip_record_meta.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_chat_models {

namespace {

// The sender is u1 and not the "me" that the preview tests pass as the user's own uid, so a
// message counts as received unless a test changes that. Fields that aren't set here keep their
// model defaults.
ChatMessage message(int type, const QString &content)
{
    ChatMessage m;
    m.fingerprint = QStringLiteral("fp");
    m.fromUid = QStringLiteral("u1");
    m.toId = QStringLiteral("u2");
    m.msgType = type;
    m.content = content;
    m.time = dateTimeFromMs(1000);
    return m;
}

} // namespace

class TstChatModels : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once ahead of the other test functions. The expected labels below are
    // English, so they would fail under another language.
    void initTestCase() { AppStrings::setLanguage(QStringLiteral("en")); }

    // Each row gives a message type, its content and the expected preview. Types with a fixed
    // label ignore the content, as the image and voice rows show, while others take a name, a
    // count or a state from it.
    void preview_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("preview");
        QTest::addRow("image") << 1 << "a.jpg" << "[Image]";
        QTest::addRow("voice") << 2 << "2500_a.amr" << "[Voice]";
        QTest::addRow("gift") << 3 << "" << "[Gift]";
        QTest::addRow("gift request") << 4 << "" << "[Gift request]";
        QTest::addRow("file") << 5 << R"({"fileName":"a.pdf","fileMd5":"m"})" << "[File] a.pdf";
        QTest::addRow("file without name") << 5 << R"({"fileMd5":"m"})" << "[File]";
        // Content that isn't JSON is shown as it stands after the label, whereas JSON without a
        // name gives the bare label.
        QTest::addRow("file not json") << 5 << "raw text" << "[File] raw text";
        QTest::addRow("short video") << 6 << "{}" << "[Short video]";
        QTest::addRow("contact") << 7 << R"({"type":0})" << "[Contact card]";
        QTest::addRow("group card") << 7 << R"({"type":1})" << "[Group card]";
        QTest::addRow("location titled") << 8 << R"({"locationTitle":"Cafe"})" << "[Location] Cafe";
        QTest::addRow("location untitled") << 8 << R"({"locationTitle":""})" << "[Location]";
        // Call previews put the state straight after the bracket, with no space between. In the
        // next row a duration of 75 seconds is shown as 01:15.
        QTest::addRow("voice call missed") << 9 << R"({"voipType":0,"recordType":2})" << "[Voice call]Missed";
        QTest::addRow("video call lasted") << 9 << R"({"voipType":1,"recordType":3,"duration":75})"
                                          << "[Video call]Duration 01:15";
        // A record that can't be read still gets a preview, and it falls back to a video call that
        // has ended.
        QTest::addRow("call record unreadable") << 9 << "" << "[Video call]Call ended";
        QTest::addRow("red packet") << 10 << R"({"message_kind":"packet"})" << "[Red packet]";
        // The kind is recognised here in spite of its capital letter.
        QTest::addRow("transfer") << 10 << R"({"message_kind":"Transfer"})" << "[Transfer]";
        QTest::addRow("meeting") << 11 << "{}" << "[Meeting]";
        QTest::addRow("dapp") << 12 << "{}" << "[App]";
        // The number after the label is the count of entries in items, so content that can't be
        // read gives x0 and not an empty preview.
        QTest::addRow("album") << 13 << R"({"v":1,"items":[{"n":"a"},{"n":"b"}]})" << "[Image]x2";
        QTest::addRow("album unreadable") << 13 << "x" << "[Image]x0";
        // This one sentence is trimmed and gets a closing full stop. Other notices, as in the next
        // row, keep even their outer spaces.
        QTest::addRow("system notice") << 90 << "  You are already friends, now you can chat in friend mode  "
                                       << "You are already friends, now you can chat in friend mode.";
        QTest::addRow("other system notice") << 90 << " hello " << " hello ";
        QTest::addRow("revoke notice") << 91 << R"({"uid":"u9","nickName":"Ann"})" << R"("Ann" recalled a message)";
        QTest::addRow("revoke command") << 92 << "{}" << "";
        QTest::addRow("text") << 0 << "hello" << "hello";
        // Type 0 doesn't settle the preview. The content is examined too, so JSON that looks like
        // an album, a revoke notice or a file gets the label of that kind. The next row shows that
        // leading spaces don't prevent this.
        QTest::addRow("text holding album") << 0 << R"({"items":[{"n":"a"},{"n":"b"},{"n":"c"}]})" << "[Image]x3";
        QTest::addRow("text holding revoke") << 0 << R"(  {"fpForMessage":"f","nickName":"Bo"})"
                                             << R"("Bo" recalled a message)";
        // The capital .MOV extension makes the file a video. A file is recognised by fileName
        // together with fileMd5: the row with only fileName below stays plain text.
        QTest::addRow("text holding MOV file") << 0 << R"({"fileName":"CLIP.MOV","fileMd5":"m"})" << "[Short video]";
        QTest::addRow("text holding file") << 0 << R"({"fileName":"a.doc","fileMd5":"m"})" << "[File] a.doc";
        QTest::addRow("text with only fileName") << 0 << R"({"fileName":"a.doc"})" << R"({"fileName":"a.doc"})";
        QTest::addRow("unknown type") << 50 << "plain" << "plain";
        // A negative type has its content examined just as type 0 does. Types 50 and 93, which
        // have no label of their own, show their plain content.
        QTest::addRow("negative type holding album") << -1 << R"({"items":[{"n":"a"}]})" << "[Image]x1";
        QTest::addRow("type above revoke") << 93 << "x" << "x";
    }
    void preview()
    {
        QFETCH(int, type);
        QFETCH(QString, content);
        QTEST(ChatMessage::previewFor(message(type, content), QStringLiteral("me")), "preview");
    }

    // A declined call reads "Declined" on both sides: the caller's own
    // outgoing record, a copy from the user's other device and the record
    // the one called received.
    void declinedCallReadsAlikeOnBothSides()
    {
        ChatMessage caller = message(9, QStringLiteral(R"({"voipType":0,"recordType":1})"));
        caller.fromUid = QStringLiteral("me");
        caller.isOutgoing = true;
        // This copy has the user's own uid as sender but isn't marked outgoing, so the two signs
        // of who sent it disagree. The preview has to be the same either way.
        ChatMessage otherDevice = caller;
        otherDevice.isOutgoing = false;
        const ChatMessage called = message(9, QStringLiteral(R"({"voipType":0,"recordType":1})"));
        for (const ChatMessage &m : {caller, otherDevice, called})
            QCOMPARE(ChatMessage::previewFor(m, QStringLiteral("me")), QStringLiteral("[Voice call]Declined"));
    }

    void previewOfRevokeDependsOnSelf()
    {
        // The uid in the content names who recalled the message. When it equals the user's own uid
        // the text says "You". Without an own uid to compare with, the notice falls back to "the
        // other party", as the content holds no nickName either.
        const ChatMessage m = message(91, QStringLiteral(R"({"uid":"me","beUid":"me"})"));
        QCOMPARE(ChatMessage::previewFor(m, QStringLiteral("me")), QStringLiteral("You recalled a message"));
        QCOMPARE(ChatMessage::previewFor(m, std::nullopt), QStringLiteral(R"("the other party" recalled a message)"));
    }

    // Fields are set to values other than their defaults, so that one lost on the way through the
    // map breaks the final comparison.
    void mapRoundTrip()
    {
        ChatMessage m = message(0, QStringLiteral("hi"));
        m.chatType = 2;
        m.nickName = QStringLiteral("Ann");
        m.isOutgoing = true;
        m.quoteFp = QStringLiteral("q");
        m.quoteStatus = 1;
        m.quoteType = 13;
        const Json map = m.toMap();
        // The keys are gathered in iteration order because their order is part of the check.
        // Sorted by name, chat_type would come before fingerprint.
        std::vector<std::string> keys;
        for (const auto &[key, value] : map.items())
            keys.push_back(key);
        QCOMPARE(keys.size(), size_t(17));
        QCOMPARE(keys.front(), std::string("fingerprint"));
        QCOMPARE(keys.back(), std::string("quote_type"));
        // An optional value that isn't set keeps its key and is written as null. Booleans are
        // written as 0 or 1.
        QVERIFY(map["parent_fp"].is_null());
        QCOMPARE(map["is_outgoing"], Json(1));
        QCOMPARE(map["time_ms"], Json(1000));
        QCOMPARE(ChatMessage::fromMap(map), std::optional<ChatMessage>(m));
    }

    // Each row names the one key that is set to null and says whether the map is still accepted.
    // The ids, the chat type and the message type are required, while the other four have
    // defaults.
    void fromMapDefaultsAndRejects_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("content") << "content" << true;
        QTest::addRow("time_ms") << "time_ms" << true;
        QTest::addRow("is_outgoing") << "is_outgoing" << true;
        QTest::addRow("quote_status") << "quote_status" << true;
        QTest::addRow("fingerprint") << "fingerprint" << false;
        QTest::addRow("from_uid") << "from_uid" << false;
        QTest::addRow("to_id") << "to_id" << false;
        QTest::addRow("chat_type") << "chat_type" << false;
        QTest::addRow("msg_type") << "msg_type" << false;
    }
    void fromMapDefaultsAndRejects()
    {
        QFETCH(QString, missing);
        ChatMessage full = message(0, QStringLiteral("x"));
        // These values differ from the fallbacks, so a default that steps in can be told from a
        // value that was read.
        full.isOutgoing = true;
        full.quoteStatus = 1;
        full.quoteType = 5;
        Json row = full.toMap();
        row[missing.toStdString()] = nullptr;
        const auto m = ChatMessage::fromMap(row);
        QTEST(m.has_value(), "accepted");
        // A rejected map gives no message, so there is nothing left to compare.
        if (!m)
            return;
        QCOMPARE(m->content, missing == QLatin1String("content") ? QString() : QStringLiteral("x"));
        // A null time becomes the epoch itself, 0 ms, while in the other accepted rows the 1000 ms
        // from the helper must come through untouched.
        QCOMPARE(m->time.toMSecsSinceEpoch(), missing == QLatin1String("time_ms") ? 0 : 1000);
        QCOMPARE(m->isOutgoing, missing != QLatin1String("is_outgoing"));
        QCOMPARE(m->quoteStatus, missing == QLatin1String("quote_status") ? 0 : 1);
    }

    // Values of another JSON type are converted and not rejected: the number 12 becomes the text
    // "12", the text "2" the number 2, and the text "1" a true flag. The type 0.0 is accepted as
    // well.
    void fromMapIsLenient()
    {
        const Json row = {{"fingerprint", "f"}, {"from_uid", 12}, {"to_id", "g"}, {"chat_type", "2"},
                          {"msg_type", 0.0},    {"time_ms", "5"}, {"is_outgoing", "1"}};
        const auto m = ChatMessage::fromMap(row);
        QVERIFY(m);
        QCOMPARE(m->fromUid, QStringLiteral("12"));
        QCOMPARE(m->chatType, 2);
        QCOMPARE(m->time.toMSecsSinceEpoch(), 5);
        QVERIFY(m->isOutgoing);
    }

    // One message is changed step by step, so each block starts from the state the block before it
    // left behind.
    void quotes()
    {
        ChatMessage m = message(0, QStringLiteral("reply"));
        QVERIFY(!m.hasQuote());
        // No quote type has been stored yet, so it is worked out from the content. The two items
        // make it an album, type 13, and give the x2 in the label.
        m.quoteContent = QStringLiteral(R"({"items":[{"n":"a"},{"n":"b"}]})");
        QVERIFY(m.hasQuote());
        QCOMPARE(m.resolvedQuoteType(), 13);
        QVERIFY(m.quotedAlbum());
        QCOMPARE(m.quotePreviewLabel(), QStringLiteral("[Image]x2"));

        m.quoteType = 1; // a stored type wins over the content
        QCOMPARE(m.resolvedQuoteType(), 1);
        QVERIFY(!m.quotedAlbum());
        QCOMPARE(m.quotePreviewLabel(), QStringLiteral("[Image]"));

        m.quoteStatus = 1; // revoked: whatever the type
        // The content still holds the album, and with type 0 it would resolve to 13 as in the
        // first block. The revoked status stops that, so the type stays 0 and no album is
        // returned.
        m.quoteType = 0;
        QCOMPARE(m.resolvedQuoteType(), 0);
        QVERIFY(!m.quotedAlbum());
        QCOMPARE(m.quotePreviewLabel(), QStringLiteral("Quoted message was revoked"));

        m.quoteStatus = 0;
        m.quoteContent = QStringLiteral("plain words");
        QCOMPARE(m.resolvedQuoteType(), 0);
        QCOMPARE(m.quotePreviewLabel(), QStringLiteral("plain words"));
    }

    // Each row describes the stored record, while the incoming one is always a missed voice call.
    // To count as a repeat, the stored message must be a call record of the same call type and
    // outcome, at most 90 seconds away. The limit itself still counts, in both directions.
    void voipDuplicate_data()
    {
        QTest::addColumn<int>("storedType");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("gapMs");
        QTest::addColumn<bool>("dup");
        const QString missedVoice = R"({"voipType":0,"recordType":2})";
        QTest::addRow("90 s apart") << 9 << missedVoice << qint64(90000) << true;
        QTest::addRow("90 s the other way") << 9 << missedVoice << qint64(-90000) << true;
        QTest::addRow("91 s apart") << 9 << missedVoice << qint64(91000) << false;
        QTest::addRow("other kind") << 9 << R"({"voipType":0,"recordType":3})" << qint64(0) << false;
        QTest::addRow("video instead of voice") << 9 << R"({"voipType":1,"recordType":2})" << qint64(0) << false;
        // The content is the same and the gap is zero, so the message type alone makes the
        // difference here.
        QTest::addRow("stored text message") << 0 << missedVoice << qint64(0) << false;
    }
    void voipDuplicate()
    {
        QFETCH(int, storedType);
        QFETCH(QString, stored);
        QFETCH(qint64, gapMs);
        const auto incoming = VoipRecordMeta::tryParse(QStringLiteral(R"({"voipType":0,"recordType":2})"));
        const QDateTime t = dateTimeFromMs(1'700'000'000'000);
        // The gap is added to the incoming time, so a negative one means that the incoming record
        // is the earlier of the two.
        QTEST(isRecentVoipRecordDup(stored, storedType, t, incoming, t.addMSecs(gapMs)), "dup");
    }

    void conversation()
    {
        Conversation c;
        c.alarmType = 9;
        c.dataId = QStringLiteral("g1");
        c.title = QStringLiteral("Team");
        c.updatedAt = dateTimeFromMs(42);
        c.unread = 3;
        c.alwaysTop = true;
        const Json map = c.toMap();
        QCOMPARE(map["always_top"], Json(1));
        QCOMPARE(Conversation::fromMap(map), std::optional<Conversation>(c));
        // With alarm type 9 there is no uid to take an avatar from. With type 4 the dataId serves
        // as that uid.
        QVERIFY(!c.avatarUid());
        c.alarmType = 4;
        QCOMPARE(c.avatarUid(), std::optional<QString>(QStringLiteral("g1")));

        // Two keys are enough for a conversation, and the rest fall back to an empty title, time 0
        // and not pinned. Without data_id the map is rejected.
        const auto sparse = Conversation::fromMap({{"alarm_type", 4}, {"data_id", "u"}});
        QVERIFY(sparse);
        QCOMPARE(sparse->title, QString());
        QCOMPARE(sparse->updatedAt.toMSecsSinceEpoch(), 0);
        QVERIFY(!sparse->alwaysTop);
        QVERIFY(!Conversation::fromMap({{"alarm_type", 4}}));

        QCOMPARE(Conversation::alarmTypeForChatType(0), 4);
        QCOMPARE(Conversation::alarmTypeForChatType(2), 9);
    }

    // The conversation takes its time from the message that was found. The message text isn't
    // copied into lastContent, and the unread count and pin stay at their defaults.
    void searchHitConversation()
    {
        ChatSearchHit hit;
        hit.message = message(0, QStringLiteral("x"));
        hit.alarmType = 9;
        hit.dataId = QStringLiteral("g");
        hit.title = QStringLiteral("T");
        const Conversation c = hit.toConversation();
        QCOMPARE(c.alarmType, 9);
        QCOMPARE(c.dataId, QStringLiteral("g"));
        QCOMPARE(c.title, QStringLiteral("T"));
        QCOMPARE(c.updatedAt, hit.message.time);
        QCOMPARE(c.lastContent, QString());
        QCOMPARE(c.unread, 0);
        QVERIFY(!c.alwaysTop);
    }
};

QV_TEST_GUILESS_MAIN(TstChatModels)

} // namespace tst_chat_models

#include "tst_chat_models.moc"
