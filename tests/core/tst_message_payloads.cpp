/*
 * Checks the parsers that turn a chat message's content text into typed values, and the texts
 * shown for them. Most parsers return an object even for unreadable content, filled with defaults,
 * so the tests look at fields; ImageAlbum instead returns nothing when no usable item is found.
 * GroupShareItem sits on top: it reads a server record, takes the file name or card out of the
 * nested content, and can build a ChatMessage from it. Expected texts are English, which relies on
 * the language being set before the other slots run.
 */
#include "app/core/l10n/app_strings.h"
#include "app/core/models/contact_meta.h"
#include "app/core/models/file_meta.h"
#include "app/core/models/group_share_item.h"
#include "app/core/models/image_album.h"
#include "app/core/models/location_meta.h"
#include "app/core/models/meeting_card_meta.h"
#include "app/core/models/red_packet_meta.h"
#include "app/core/models/revoked_meta.h"
#include "app/core/models/voice_meta.h"
#include "app/core/models/voip_record_meta.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_message_payloads {

using OptText = std::optional<QString>;

class TstMessagePayloads : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, also when a single slot is picked on the
    // command line. The call suffixes and recall texts below are compared in English.
    void initTestCase() { AppStrings::setLanguage(QStringLiteral("en")); }

    void fileMeta_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<qint64>("length");
        QTest::addRow("empty") << "" << "" << "" << qint64(0);
        // Content that is not a JSON object is taken whole as the file name.
        QTest::addRow("plain name") << "report.pdf" << "report.pdf" << "" << qint64(0);
        QTest::addRow("json array is not a record") << "[1]" << "[1]" << "" << qint64(0);
        QTest::addRow("full") << R"({"fileName":"a.zip","fileMd5":"abc","fileLength":2048})" << "a.zip" << "abc"
                              << qint64(2048);
        // Lengths are read leniently: text digits count, 2048.9 is cut to 2048, and unreadable
        // text gives 0 without losing the name.
        QTest::addRow("length as text") << R"({"fileName":"a","fileLength":"2048"})" << "a" << "" << qint64(2048);
        QTest::addRow("length as float") << R"({"fileName":"a","fileLength":2048.9})" << "a" << "" << qint64(2048);
        QTest::addRow("length unreadable") << R"({"fileName":"a","fileLength":"big"})" << "a" << "" << qint64(0);
    }
    void fileMeta()
    {
        QFETCH(QString, content);
        const FileMeta m = FileMeta::tryParse(content);
        QTEST(m.fileName, "name");
        QTEST(m.fileMd5, "md5");
        QTEST(m.fileLength, "length");
        QVERIFY(!m.filePath);
    }

    void fileMetaWriterAndSize()
    {
        // The local path is set here but must not show up in the written JSON.
        FileMeta m{QStringLiteral("a.txt"), QStringLiteral("ff"), 1536, QStringLiteral("/tmp/a.txt")};
        QCOMPARE(m.toJson(), QStringLiteral(R"({"fileName":"a.txt","fileMd5":"ff","fileLength":1536})"));
        // Units step by 1024: 1536 / 1024 = 1.5.
        QCOMPARE(m.humanSize(), QStringLiteral("1.5 KB"));
        // Zero is also what an unreadable length becomes, so it yields no text instead of "0 B".
        m.fileLength = 0;
        QCOMPARE(m.humanSize(), QString());
        // The last value before the step to KB, shown as whole bytes without a decimal.
        m.fileLength = 1023;
        QCOMPARE(m.humanSize(), QStringLiteral("1023 B"));
        // Multiplying before dividing keeps the half: 3145728 / 2 = 1572864 bytes, which is 1.5
        // MB.
        m.fileLength = 1048576 * 3 / 2;
        QCOMPARE(m.humanSize(), QStringLiteral("1.5 MB"));
    }

    void voiceMeta_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("seconds");
        // The digits before the underscore are milliseconds, and the rest of a second is dropped:
        // 2500 gives 2, not 3.
        QTest::addRow("2500 ms") << "2500_abc.amr" << 2;
        // Any positive length shows at least 1 second; 0 is left for a zero or unreadable prefix.
        QTest::addRow("below a second rounds up") << "400_abc.amr" << 1;
        QTest::addRow("leading underscore") << "_2500.amr" << 0;
        QTest::addRow("non-numeric prefix") << "ab_c.amr" << 0;
        QTest::addRow("zero") << "0_c.amr" << 0;
        QTest::addRow("no underscore") << "2500.amr" << 0;
        // The prefix must be digits alone. Qt's own number conversion would accept a plus sign or
        // surrounding spaces, so these rows guard against relying on it by itself.
        QTest::addRow("plus sign") << "+2500_c.amr" << 0;
        QTest::addRow("leading space") << " 2500_c.amr" << 0;
        QTest::addRow("trailing space") << "2500 _c.amr" << 0;
        // Twenty digits do not fit a qint64; the overflow must end as 0, not as a wrapped number.
        QTest::addRow("beyond 64 bits") << "99999999999999999999_c.amr" << 0;
        QTest::addRow("empty") << "" << 0;
    }
    void voiceMeta()
    {
        QFETCH(QString, content);
        const VoiceMeta m = VoiceMeta::tryParse(content);
        QTEST(m.seconds, "seconds");
        // The file name is the whole content, prefix included, even when no duration can be read.
        QCOMPARE(m.fileName, content);
    }

    void locationAndContact()
    {
        // The spelling prewviewImgFileName is the key in the JSON as well as the field name;
        // changing it in the reader would stop matching this content.
        const auto loc = LocationMeta::tryParse(
            QStringLiteral(R"({"locationTitle":"Cafe","prewviewImgFileName":"p.jpg","longitude":1.5})"));
        QCOMPARE(loc.locationTitle, OptText(QStringLiteral("Cafe")));
        QCOMPARE(loc.locationContent, OptText());
        QCOMPARE(loc.prewviewImgFileName, OptText(QStringLiteral("p.jpg")));
        QVERIFY(!LocationMeta::tryParse(QStringLiteral("garbage")).locationTitle);

        // Type comes as text and uid as a number, the reverse of the fields they fill; both must
        // be converted.
        const auto card = ContactMeta::tryParse(QStringLiteral(R"({"type":"1","uid":42,"nickName":"G"})"));
        QVERIFY(card.isGroupCard());
        QCOMPARE(card.uid, QStringLiteral("42"));
        // Broken JSON gives type 0, an empty uid and unset optional fields, not an error.
        const auto bad = ContactMeta::tryParse(QStringLiteral("{"));
        QCOMPARE(bad.type, 0);
        QCOMPARE(bad.uid, QString());
        QVERIFY(!bad.desc);
    }

    void voipRecord_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("voipType");
        QTest::addColumn<QString>("suffix");
        // Unreadable content falls back to voipType 1 and the plain "Call ended" text.
        QTest::addRow("unreadable: video, ended") << "x" << 1 << "Call ended";
        QTest::addRow("cancelled") << R"({"voipType":0,"recordType":0})" << 0 << "Cancelled";
        QTest::addRow("rejected") << R"({"voipType":0,"recordType":1})" << 0 << "Declined";
        QTest::addRow("missed, text numbers") << R"({"voipType":"0","recordType":"2"})" << 0 << "Missed";
        // 75 seconds is 1 minute and 15 seconds, each padded to two digits.
        QTest::addRow("duration 75") << R"({"voipType":1,"recordType":3,"duration":75})" << 1 << "Duration 01:15";
        // Minutes are not carried into hours: 6000 / 60 = 100, so the minutes part grows to three
        // digits.
        QTest::addRow("duration 6000") << R"({"voipType":1,"recordType":3,"duration":6000})" << 1
                                       << "Duration 100:00";
        // A finished call without a duration must not read "Duration 00:00".
        QTest::addRow("ended no duration") << R"({"voipType":1,"recordType":3,"duration":0})" << 1 << "Call ended";
        // A readable record with an unknown recordType gives an empty suffix, unlike unreadable
        // content, which gives "Call ended".
        QTest::addRow("unknown kind") << R"({"voipType":1,"recordType":7})" << 1 << "";
    }
    void voipRecord()
    {
        QFETCH(QString, content);
        const auto m = VoipRecordMeta::tryParse(content);
        QTEST(m.voipType, "voipType");
        QTEST(m.previewSuffix(), "suffix");
    }

    void redPacket()
    {
        // Both spellings are present with different values; the snake_case one wins although it
        // comes second.
        const auto m = RedPacketMeta::tryParse(
            QStringLiteral(R"({"packetId":"p2","packet_id":"p1","message_kind":"TRANSFER","tradeNo":"t"})"));
        QCOMPARE(m.packetId, OptText(QStringLiteral("p1")));
        QCOMPARE(m.tradeNo, OptText(QStringLiteral("t")));
        QVERIFY(m.isTransfer());
        QVERIFY(!RedPacketMeta::tryParse(QString()).isTransfer());
    }

    void meetingCard_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<OptText>("id");
        QTest::addColumn<OptText>("title");
        QTest::addRow("key") << R"({"meetingId":"12345678","title":"T"})" << OptText("12345678") << OptText("T");
        QTest::addRow("snake key, number") << R"({"meeting_id":12345678,"name":"N"})" << OptText("12345678")
                                           << OptText("N");
        // "123" is not eight digits, so the reader drops it and takes the eight-digit run found
        // elsewhere in the content.
        QTest::addRow("short key, run elsewhere") << R"({"meetingId":"123","note":"join 87654321 now"})"
                                                  << OptText("87654321") << OptText();
        // A run must be exactly eight digits long. Taking the first eight of nine would give
        // 12345678, the id of some other meeting.
        QTest::addRow("nine digits do not match") << R"({"meetingId":"123456789"})" << OptText() << OptText();
        QTest::addRow("plain text") << "meeting 11223344" << OptText("11223344") << OptText();
        QTest::addRow("empty") << "" << OptText() << OptText();
    }
    void meetingCard()
    {
        QFETCH(QString, content);
        const auto m = MeetingCardMeta::tryParse(content);
        QTEST(m.meetingId, "id");
        QTEST(m.title, "title");
    }

    void revokeText_data()
    {
        QTest::addColumn<QString>("content");
        // The uid of the person reading the text, which decides where "You" and "you" replace a
        // name.
        QTest::addColumn<OptText>("self");
        QTest::addColumn<QString>("text");
        // uid is who recalled and beUid whose message it was; equal values mean someone took back
        // their own message, so no "from" part is shown.
        const QString own = R"({"uid":"u1","nickName":"Ann","beUid":"u1","fpForMessage":"f"})";
        QTest::addRow("stranger's own message") << own << OptText("me") << R"("Ann" recalled a message)";
        QTest::addRow("my own message") << own << OptText("u1") << "You recalled a message";
        // Without a known reader, nobody can be "You", so the text stays in the third person.
        QTest::addRow("no self") << own << OptText() << R"("Ann" recalled a message)";
        QTest::addRow("no names") << R"({"uid":"u1"})" << OptText("me") << R"("the other party" recalled a message)";
        // Differing uids add the "from" part, which names the author of the recalled message.
        const QString other = R"({"uid":"u1","nickName":"Ann","beUid":"u2","beNickName":"Bob"})";
        QTest::addRow("admin revokes someone") << other << OptText("me")
                                               << R"("Ann" recalled a message from "Bob")";
        QTest::addRow("I revoke someone") << other << OptText("u1") << R"(You recalled a message from "Bob")";
        // The reader is the author here, so "you" is used and "Bob" is not.
        QTest::addRow("someone revokes mine") << other << OptText("u2") << R"("Ann" recalled a message from you)";
        // Without the operator's uid the two sides cannot be compared, so the "from" part is
        // dropped even though beUid is the reader.
        QTest::addRow("target without uid of operator")
            << R"({"nickName":"Ann","beUid":"u2"})" << OptText("u2") << R"("Ann" recalled a message)";
        QTest::addRow("unreadable") << "x" << OptText("me") << R"("the other party" recalled a message)";
    }
    void revokeText()
    {
        QFETCH(QString, content);
        QFETCH(OptText, self);
        QTEST(RevokedMeta::displayText(content, self), "text");
    }

    void albumReader()
    {
        // 120 items exceed the cap of 99. Width as text and height as 480.7 check that sizes are
        // read leniently, giving 640 and 480.
        Json items = Json::array();
        for (int i = 0; i < 120; ++i)
            items.push_back({{"n", "f" + std::to_string(i)}, {"w", "640"}, {"h", 480.7}});
        const auto album = ImageAlbum::tryParse(qv::json::dumpText({{"v", 1}, {"items", items}}));
        QVERIFY(album);
        QCOMPARE(album->items.size(), 99);
        QCOMPARE(album->items.first(), (ImageAlbumItem{QStringLiteral("f0"), 640, 480}));

        // Bad elements are skipped; nothing usable gives none.
        const auto mixed = ImageAlbum::tryParse(QStringLiteral(R"({"items":[1,{"n":""},{"w":3},{"n":7}]})"));
        // Of the four elements, 1 is not an object, one name is empty and one is missing; only the
        // numeric name 7 survives, as text.
        QVERIFY(mixed);
        QCOMPARE(mixed->items.size(), 1);
        QCOMPARE(mixed->items.first().name, QStringLiteral("7"));
        QVERIFY(!ImageAlbum::tryParse(QStringLiteral(R"({"items":[{"n":""}]})")));
        QVERIFY(!ImageAlbum::tryParse(QStringLiteral(R"({"items":{}})")));
        QVERIFY(!ImageAlbum::tryParse(QStringLiteral("[]")));
        QVERIFY(!ImageAlbum::tryParse(QString()));
    }

    void albumWriter()
    {
        // The nameless item is left out entirely, and sizes of 0 are not written, so "b" keeps w
        // but has no h.
        QList<ImageAlbumItem> items{{QStringLiteral("a"), 0, 0}, {QString(), 5, 5}, {QStringLiteral("b"), 10, 0}};
        QCOMPARE(ImageAlbum::encode(items), QStringLiteral(R"({"v":1,"items":[{"n":"a"},{"n":"b","w":10}]})"));
        QList<ImageAlbumItem> many;
        for (int i = 0; i < 150; ++i)
            many.append({QString::number(i), 1, 1});
        // Names run from 0 to 149. After writing and reading back, the first 99 remain, so the
        // last one is "98".
        const auto back = ImageAlbum::tryParse(ImageAlbum::encode(many));
        QVERIFY(back);
        QCOMPARE(back->items.size(), 99);
        QCOMPARE(back->items.last().name, QStringLiteral("98"));
    }

    void albumLocalPaths_data()
    {
        QTest::addColumn<OptText>("localPath");
        QTest::addColumn<QStringList>("paths");
        QTest::addRow("none") << OptText() << QStringList();
        // A plain path is not a list, so the result is empty. An empty result therefore does not
        // mean that localPath is unset.
        QTest::addRow("single path") << OptText("/tmp/a.jpg") << QStringList();
        // Leading spaces before the bracket are tolerated. Empty entries are dropped, so "/b"
        // moves from index 2 to index 1.
        QTest::addRow("list") << OptText(R"(  ["/a", "", "/b"])") << QStringList{"/a", "/b"};
        // An unterminated array gives nothing at all, not the part that could be read.
        QTest::addRow("broken list") << OptText("[\"/a\"") << QStringList();
    }
    void albumLocalPaths()
    {
        QFETCH(OptText, localPath);
        QTEST(ImageAlbum::localPathsOf(localPath), "paths");
    }

    void groupShareItem()
    {
        // This object is later dumped into msg_content, so the reader has to parse JSON held as
        // text inside the outer record.
        const Json fileContent = {{"fileName", "a.pdf"}, {"fileMd5", "m"}, {"fileLength", "12"}};
        const auto file = GroupShareItem::fromJson({{"material_id", "17"}, {"src_uid", "u1"}, {"msg_type", "5"},
                                                    {"msg_time2", "1700000000000"}, {"fingerprint", " fp "},
                                                    {"parent_fp", ""}, {"nickname", "Ann"},
                                                    {"msg_content", qv::json::dump(fileContent)}});
        QCOMPARE(file.materialId, 17);
        QCOMPARE(file.fileName, QStringLiteral("a.pdf"));
        QCOMPARE(file.fileLength, 12);
        // The empty parent_fp is passed over and the item's own fingerprint is used, trimmed.
        QCOMPARE(file.locateFp(), QStringLiteral("fp"));
        const ChatMessage m = file.toChatMessage(QStringLiteral("g1"));
        // The message keeps the fingerprint with its spaces, unlike locateFp(), so the two must
        // not be compared directly.
        QCOMPARE(m.fingerprint, QStringLiteral(" fp "));
        QCOMPARE(m.toId, QStringLiteral("g1"));
        QCOMPARE(m.chatType, 2);
        QCOMPARE(m.msgType, 5);
        // msg_time2 is milliseconds since the epoch, given as text.
        QCOMPARE(m.time.toMSecsSinceEpoch(), 1700000000000);
        QVERIFY(!m.parentFp);

        // For an image the content is the bare file name, not JSON.
        const auto image = GroupShareItem::fromJson(
            Json::parse(R"({"msg_type":"1","msg_content":"pic.jpg","parent_fp":" p ","material_id":"x"})"));
        // A material_id that is not a number reads as 0.
        QCOMPARE(image.materialId, 0);
        QVERIFY(image.isImage());
        QCOMPARE(image.fileName, QStringLiteral("pic.jpg"));
        QCOMPARE(image.locateFp(), QStringLiteral("p"));
        // With no fingerprint of its own, the message takes the trimmed parent one.
        QCOMPARE(image.toChatMessage(QStringLiteral("g")).fingerprint, QStringLiteral("p"));

        const Json card = {{"kind", "quorvex_dapp_card_v1"}, {"id", "d1"}, {"name", "Swap"}};
        const auto dapp = GroupShareItem::fromJson({{"msg_type", "12"}, {"msg_content", qv::json::dump(card)}});
        // The card's "name" must not be mistaken for a file name.
        QVERIFY(dapp.fileName.isEmpty());
        QVERIFY(dapp.dappInfo());
        QCOMPARE(dapp.dappInfo()->id, QStringLiteral("d1"));
        const Json otherCard = {{"kind", "other"}, {"id", "d1"}};
        const auto otherKind = GroupShareItem::fromJson({{"msg_type", "12"}, {"msg_content", qv::json::dump(otherCard)}});
        // The kind is checked before the content counts as a card; having an id is not enough.
        QVERIFY(!otherKind.dappInfo());
        QVERIFY(!GroupShareItem::fromJson({{"msg_type", "12"}, {"msg_content", "{"}}).dappInfo());
        // A server-sent card nested absurdly deep is refused, not walked.
        const std::string deep = R"({"kind":"quorvex_dapp_card_v1","id":"d","scopes":[)" + std::string(100000, '[')
                                 + std::string(100000, ']') + "]}";
        // The outer record is shallow, since the nesting sits inside a text value. The depth limit
        // has to apply where msg_content itself is parsed.
        QVERIFY(!GroupShareItem::fromJson({{"msg_type", "12"}, {"msg_content", deep}}).dappInfo());
    }

    void groupShareRules()
    {
        // The parent's fingerprint comes first, and both are trimmed before use.
        QCOMPARE(groupShareFingerprint(QStringLiteral(" f "), QStringLiteral(" p ")), OptText("p"));
        // A parent of spaces alone counts as absent, so the message's own fingerprint is used.
        QCOMPARE(groupShareFingerprint(QStringLiteral(" f "), QStringLiteral("  ")), OptText("f"));
        QCOMPARE(groupShareFingerprint(QStringLiteral(" "), std::nullopt), OptText());
        const QString fp = QStringLiteral("f");
        // The two flags are group chat and then owner. Both are plain bools, so swapping them
        // would still compile.
        QVERIFY(canAddMessageToGroupShare(fp, true, true, 1, std::nullopt));
        // An empty fingerprint is acceptable as long as the parent supplies one.
        QVERIFY(canAddMessageToGroupShare(QString(), true, true, 12, QStringLiteral("p")));
        // Differs from the first accepted call only in the message type, so the type alone causes
        // the refusal.
        QVERIFY(!canAddMessageToGroupShare(fp, true, true, 0, std::nullopt)); // text
        QVERIFY(!canAddMessageToGroupShare(fp, true, false, 5, std::nullopt)); // admin, not owner
        QVERIFY(!canAddMessageToGroupShare(fp, false, true, 5, std::nullopt)); // one-to-one
        QVERIFY(!canAddMessageToGroupShare(QString(), true, true, 6, std::nullopt)); // no fingerprint
    }
};

QV_TEST_GUILESS_MAIN(TstMessagePayloads)

} // namespace tst_message_payloads

#include "tst_message_payloads.moc"
