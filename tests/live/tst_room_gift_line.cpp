/*
 * Checks that a Chinese gift notice is split into sender, gift, count and receiver, and that the
 * display text is rebuilt from those parts in the current language. A table of notices drives the
 * parser, including ones it must refuse; the display check then covers English, Chinese and a
 * notice that cannot be split. The language is application-wide state, so it is put back to
 * Chinese after each test.
 */
#include "app/core/l10n/app_strings.h"
#include "app/live/room/room_gift_line.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_room_gift_line {

// The service's Chinese gift notice, taken apart and shown again in the
// user's language.
class TestRoomGiftLine : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after a failed test too, so a comparison that stops display() while
    // English is set cannot affect later tests.
    void cleanup() { AppStrings::setLanguage(QStringLiteral("zh")); }

    void parse_data()
    {
        // For rows with parsed false the remaining columns are only fillers, as parse() returns
        // before reading them.
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("gift");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("receiver");
        QTest::newRow("sender gift receiver") << QStringLiteral("Echo 送出 火箭 给 Alice") << true << QStringLiteral("Echo")
                                              << QStringLiteral("火箭") << 1 << QStringLiteral("Alice");
        // Without a number in the notice the count is 1, and a missing receiver is an empty text,
        // not a failure.
        QTest::newRow("no receiver") << QStringLiteral("Echo 送出 玫瑰") << true << QStringLiteral("Echo")
                                     << QStringLiteral("玫瑰") << 1 << QString();
        QTest::newRow("count with x") << QStringLiteral("Echo 送出 玫瑰 x3 给 Bob") << true << QStringLiteral("Echo")
                                      << QStringLiteral("玫瑰") << 3 << QStringLiteral("Bob");
        // The sign × needs no space before it, unlike the letter x, which could be the end of a
        // gift's name.
        QTest::newRow("count with ×") << QStringLiteral("Echo 送出 玫瑰×12") << true << QStringLiteral("Echo")
                                      << QStringLiteral("玫瑰") << 12 << QString();
        QTest::newRow("names with spaces") << QStringLiteral("Big Echo 送出 Love Heart 给 Mary Ann") << true
                                           << QStringLiteral("Big Echo") << QStringLiteral("Love Heart") << 1
                                           << QStringLiteral("Mary Ann");
        QTest::newRow("x without space is the name") << QStringLiteral("A 送出 Box3") << true << QStringLiteral("A")
                                                     << QStringLiteral("Box3") << 1 << QString();
        // Zero is no valid count, so "x0" stays part of the gift's name and the count is 1.
        QTest::newRow("x0 is the name") << QStringLiteral("A 送出 玫瑰 x0") << true << QStringLiteral("A")
                                        << QStringLiteral("玫瑰 x0") << 1 << QString();
        // The first 给 ends the gift; everything after it belongs to the receiver.
        QTest::newRow("receiver with 给 in it") << QStringLiteral("A 送出 玫瑰 给 B 给 C") << true << QStringLiteral("A")
                                               << QStringLiteral("玫瑰") << 1 << QStringLiteral("B 给 C");
        QTest::newRow("no sender") << QStringLiteral("送出 玫瑰 给 B") << false << QString() << QString() << 1 << QString();
        // Nothing stands between the two separators, so the whole notice is refused.
        QTest::newRow("no gift") << QStringLiteral("A 送出  给 B") << false << QString() << QString() << 1 << QString();
        // A separator with nobody after it is refused too, not read as a gift without receiver.
        QTest::newRow("empty receiver") << QStringLiteral("A 送出 玫瑰 给 ") << false << QString() << QString() << 1
                                        << QString();
        // The word counts as a separator only with a sender and spaces around it.
        QTest::newRow("送出 inside a word") << QStringLiteral("礼物已送出") << false << QString() << QString() << 1
                                          << QString();
    }
    void parse()
    {
        QFETCH(QString, content);
        QFETCH(bool, parsed);
        const std::optional<RoomGiftLine> line = RoomGiftLine::parse(content);
        QCOMPARE(line.has_value(), parsed);
        // A refused notice has no parts to compare, and reading them from the empty optional would
        // be undefined.
        if (!line)
            return;
        QTEST(line->sender, "sender");
        QTEST(line->gift, "gift");
        QTEST(line->count, "count");
        QTEST(line->receiver, "receiver");
    }

    // The line follows the current language; what cannot be read stays as sent.
    void display()
    {
        // Only the sentence around the names changes with the language; the gift's name stays as
        // sent.
        AppStrings::setLanguage(QStringLiteral("en"));
        QCOMPARE(roomGiftLineDisplay(QStringLiteral("Echo 送出 火箭 给 Alice")), QStringLiteral("Echo sent 火箭 to Alice"));
        QCOMPARE(roomGiftLineDisplay(QStringLiteral("Echo 送出 玫瑰 x3")), QStringLiteral("Echo sent 玫瑰 x3"));
        QCOMPARE(roomGiftLineDisplay(QStringLiteral("礼物已送出")), QStringLiteral("礼物已送出"));
        // A name that looks like a placeholder is not filled in.
        QCOMPARE(roomGiftLineDisplay(QStringLiteral("{gift} 送出 玫瑰 给 {sender}")),
                 QStringLiteral("{gift} sent 玫瑰 to {sender}"));
        // In Chinese, splitting and rebuilding must give back the same text, spaces and count
        // included.
        AppStrings::setLanguage(QStringLiteral("zh"));
        QCOMPARE(roomGiftLineDisplay(QStringLiteral("Echo 送出 玫瑰 x3 给 Alice")),
                 QStringLiteral("Echo 送出 玫瑰 x3 给 Alice"));
    }
};

QV_TEST_MAIN(TestRoomGiftLine)

} // namespace tst_room_gift_line

#include "tst_room_gift_line.moc"
