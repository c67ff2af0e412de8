/*
 * Checks how display texts are found by language and key, how counts and named values are filled
 * into them, and how stored chat texts are shown in the current language. The table and the
 * language are shared by all callers, so init() puts both back before each test function and each
 * data row, and a test needing another language sets it before its lookup. Most tests are tables
 * of rows run through one lookup; others walk the whole built-in table to keep its two languages
 * in step.
 */
#include "app/core/l10n/app_strings.h"
#include "app/core/l10n/chat_text.h"
#include "testutil/test_main.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace tst_app_strings {

namespace {

// Collects the {name} marks of a text, letters only, so "{}" or "{a1}" is not counted. Sorting
// lets two languages put the marks in a different order, while repeats stay in the list: a text
// using {n} twice does not equal one using it once.
QStringList placeholdersOf(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("\\{[A-Za-z]+\\}"));
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    found.sort();
    return found;
}

// A small table in which some texts exist in one language only.
const QByteArray kFixture = R"({
  "zh": {"both": "两种", "zhOnly": "只有中文", "greet": "你好，{name}"},
  "en": {"both": "Both", "enOnly": "English only", "greet": "Hello, {name}"}
})";

} // namespace

class TestAppStrings : public QObject
{
    Q_OBJECT

private slots:
    // Undoes what an earlier row may have left: a table put in by fallbacks() or a language other
    // than zh. Tests that set no language rely on the zh chosen here.
    void init()
    {
        AppStrings::resetTable();
        AppStrings::setLanguage(QStringLiteral("zh"));
    }
    // Runs after the last test, so that neither a replaced table nor its language outlives this
    // class.
    void cleanupTestCase() { init(); }

    // The built-in table: both languages hold the same keys, every text is
    // there, and a text's placeholders are the same in both languages.
    void everyKeyHasBothTexts()
    {
        const QStringList zhKeys = AppStrings::keys(QStringLiteral("zh"));
        const QStringList enKeys = AppStrings::keys(QStringLiteral("en"));
        // Two empty tables would pass the comparisons and the loop below without checking
        // anything.
        QVERIFY(!zhKeys.isEmpty());
        const QSet<QString> zh(zhKeys.cbegin(), zhKeys.cend());
        const QSet<QString> en(enKeys.cbegin(), enKeys.cend());
        // The difference is taken both ways, so the failing line tells which language lacks a key.
        // Once both are empty, walking the zh keys alone covers en too.
        QCOMPARE(zh - en, QSet<QString>());
        QCOMPARE(en - zh, QSet<QString>());

        // A key starts with a small letter and has at least one dot with something after it:
        // "nav.chats" passes, while "nav", "nav." and "Nav.chats" do not.
        static const QRegularExpression keyShape(QStringLiteral("^[a-z][A-Za-z0-9]*(\\.[A-Za-z0-9]+)+$"));
        for (const QString &key : zhKeys) {
            // The key is given as the failure message, since the loop stops at the first failing
            // key and the line alone would not tell which one it was.
            QVERIFY2(keyShape.match(key).hasMatch(), qPrintable(key));
            const QString zhText = AppStrings::text(QStringLiteral("zh"), key);
            const QString enText = AppStrings::text(QStringLiteral("en"), key);
            QVERIFY2(!zhText.trimmed().isEmpty(), qPrintable(key));
            QVERIFY2(!enText.trimmed().isEmpty(), qPrintable(key));
            // A mark present in one language only would leave a value unshown there, or a bare
            // {name} on the screen.
            QVERIFY2(placeholdersOf(zhText) == placeholdersOf(enText),
                     qPrintable(key + QStringLiteral(": ") + zhText + QStringLiteral(" / ") + enText));
        }
    }

    // No key is written twice across the table's files: the later text would
    // be dropped without a word.
    void noKeyWrittenTwice()
    {
        // Static because a message handler is a plain function pointer: the lambda cannot capture,
        // and reaches the list only if it is not a local on the stack. Being static, it has to be
        // emptied at the start.
        static QStringList duplicates;
        duplicates.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
                // Depends on the wording of the loader's warning, so a change of that wording has
                // to be made here as well. Other messages are swallowed while this handler is
                // installed.
                if (message.contains(QStringLiteral("duplicate key")))
                    duplicates.append(message);
            });
        // Reset and read while the handler is in place, so that a warning is caught whether the
        // table is loaded by the reset or by the first read.
        AppStrings::resetTable();
        const QStringList keys = AppStrings::keys(QStringLiteral("zh"));
        // Put back before the checks, because a failing check returns from the function at once
        // and would leave the handler installed for later tests.
        qInstallMessageHandler(previous);
        // Without this, a table that failed to load would count as one free of duplicates.
        QVERIFY(!keys.isEmpty());
        QCOMPARE(duplicates, QStringList());
    }

    void builtInTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en splash") << "en" << "splash.starting" << u"Starting…"_qs;
        QTest::newRow("en preview") << "en" << "chat.preview.image" << "[Image]";
        QTest::newRow("zh friend added") << "zh" << "chat.system.friendAdded"
                                         << u"你们已经是好友了，现在可以好友模式聊天了。"_qs;
        QTest::newRow("zh language name") << "zh" << "settings.languageZh" << u"中文"_qs;
        // The zh table holds the name "English" in English, so an expected text in Latin letters
        // still comes from zh here.
        QTest::newRow("other language reads zh") << "fr" << "settings.languageEn" << "English";
        QTest::newRow("fr falls back to zh") << "fr" << "nav.chats" << u"聊天"_qs;
        // A key found nowhere is returned as the text itself, which leaves something visible on
        // the screen.
        QTest::newRow("unknown key") << "en" << "no.such.key" << "no.such.key";
    }
    void builtInTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        AppStrings::setLanguage(language);
        QCOMPARE(AppStrings::s(key), expected);
    }

    // The rows follow the order of lookup in the fixture: the current language, then zh, then the
    // key itself. For "ja" and "enOnly" there is no ja table and zh lacks the key, so the key
    // comes back although en has a text. English is never a fallback for another language.
    void fallbacks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en has it") << "en" << "both" << "Both";
        QTest::newRow("missing in en -> zh") << "en" << "zhOnly" << u"只有中文"_qs;
        QTest::newRow("missing in both -> key") << "en" << "nowhere" << "nowhere";
        QTest::newRow("zh ignores en") << "zh" << "enOnly" << "enOnly";
        QTest::newRow("other language -> zh") << "ja" << "both" << u"两种"_qs;
        QTest::newRow("other language, zh missing -> key") << "ja" << "enOnly" << "enOnly";
    }
    void fallbacks()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // Has to come before the lookup; init() brings the built-in table back before the next
        // row.
        QVERIFY(AppStrings::replaceTableForTesting(kFixture));
        AppStrings::setLanguage(language);
        QCOMPARE(AppStrings::s(key), expected);
    }

    // Counts: a count of one takes the language's "<key>One" entry where it
    // has one, other counts (and a language without one) the plural entry.
    void counts_data()
    {
        // The counts are written as qint64(...) because a row's value must have exactly the type
        // of its column.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en one hit") << "en" << "chat.searchFound" << qint64(1) << "1 matching message";
        QTest::newRow("en two hits") << "en" << "chat.searchFound" << qint64(2) << "2 matching messages";
        // Zero takes the plural entry, as English does: "0 matching messages".
        QTest::newRow("en no hits") << "en" << "chat.searchCount" << qint64(0) << "0 matching messages";
        QTest::newRow("en one hit in a chat") << "en" << "chat.searchCount" << qint64(1) << "1 matching message";
        QTest::newRow("en one week") << "en" << "dapp.weeksAgo" << qint64(1) << "1 week ago";
        QTest::newRow("en three weeks") << "en" << "dapp.weeksAgo" << qint64(3) << "3 weeks ago";
        QTest::newRow("en one service") << "en" << "dapp.toolsCount" << qint64(1) << "1 service";
        QTest::newRow("zh one hit") << "zh" << "chat.searchFound" << qint64(1) << u"1 条相关消息"_qs;
        QTest::newRow("zh two weeks") << "zh" << "dapp.weeksAgo" << qint64(2) << u"2 周前"_qs;
        // There is no singular entry for this key, so a count of one is filled into the common
        // text and still gives "1 min".
        QTest::newRow("no singular entry") << "en" << "live.minutes" << qint64(1) << "1 min";
    }
    void counts()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        AppStrings::setLanguage(language);
        QCOMPARE(AppStrings::count(key, n), expected);
    }

    // Further placeholders are filled beside the count, in the singular too.
    void countsWithValues_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one member") << qint64(1) << "Group ID: 42 · 1 member";
        QTest::newRow("five members") << qint64(5) << "Group ID: 42 · 5 members";
    }
    void countsWithValues()
    {
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        AppStrings::setLanguage(QStringLiteral("en"));
        // Only the id is passed as a value; {n} is filled by count() from the number itself.
        QCOMPARE(AppStrings::count(QStringLiteral("group.idCount"), n, {{QStringLiteral("id"), QStringLiteral("42")}}),
                 expected);
        // The text behind this key uses {days}, not {n}, so the count merely picks the entry and
        // the number has to be passed once more under its own name. With n = 1 the singular reads
        // "9.9 USDT / day" and the days value goes unused; with n = 5 it reads "9.9 USDT / 5
        // days".
        const AppStrings::Values subscription{{QStringLiteral("price"), QStringLiteral("9.9")},
                                              {QStringLiteral("currency"), QStringLiteral("USDT")},
                                              {QStringLiteral("days"), QString::number(n)}};
        QCOMPARE(AppStrings::count(QStringLiteral("dapp.perDays"), n, subscription),
                 n == 1 ? QStringLiteral("9.9 USDT / day") : QStringLiteral("9.9 USDT / 5 days"));
    }

    // A replacement is refused both when it is valid JSON of the wrong kind, here an array, and
    // when it is no JSON at all. The lookup afterwards shows that the refusal left the built-in
    // table in use, in the zh set by init().
    void malformedReplacementKeepsTable()
    {
        QVERIFY(!AppStrings::replaceTableForTesting("[1, 2]"));
        QVERIFY(!AppStrings::replaceTableForTesting("{nope"));
        QCOMPARE(AppStrings::s(QStringLiteral("nav.chats")), u"聊天"_qs);
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<AppStrings::Values>("values");
        QTest::addColumn<QString>("expected");
        QTest::newRow("route filled") << "sub.unknownRoute" << AppStrings::Values{{"route", "moments"}}
                                      << "Unknown window route: moments";
        // Compare with the next row: a name that was not passed leaves its mark standing, while a
        // name passed with an empty or null value is filled with nothing.
        QTest::newRow("no values keep the placeholder") << "sub.unknownRoute" << AppStrings::Values{}
                                                        << "Unknown window route: {route}";
        QTest::newRow("absent value is empty") << "sub.unknownRoute" << AppStrings::Values{{"route", QString()}}
                                               << "Unknown window route: ";
        QTest::newRow("unused value ignored") << "voip.duration" << AppStrings::Values{{"name", "x"}, {"time", "01:05"}}
                                              << "Duration 01:05";
        QTest::newRow("two placeholders") << "revoke.opRevokedTarget"
                                          << AppStrings::Values{{"op", "Ann"}, {"target", "Bo"}}
                                          << "Ann recalled a message from Bo";
        QTest::newRow("every occurrence") << "dapp.ymd" << AppStrings::Values{{"y", "2024"}, {"m", "5"}, {"d", "7"}}
                                          << "2024/5/7";
        // With no entry for the key, the key becomes the text and is filled like one, so
        // "no.such.{n}" turns into "no.such.3".
        QTest::newRow("missing key") << "no.such.{n}" << AppStrings::Values{{"n", "3"}} << "no.such.3";
    }
    void placeholders()
    {
        QFETCH(QString, key);
        QFETCH(AppStrings::Values, values);
        QFETCH(QString, expected);
        AppStrings::setLanguage(QStringLiteral("en"));
        QCOMPARE(AppStrings::f(key, values), expected);
    }

    // Filling is one pass over the text: values are copied, never read again.
    void fillOnePass_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<AppStrings::Values>("values");
        QTest::addColumn<QString>("expected");
        // The value put in for {op} looks like a mark itself. Replacing name by name would turn it
        // into "Bo" in a second round; one pass goes on behind the inserted value and keeps
        // "{target}" as it is.
        QTest::newRow("value holding a later placeholder")
            << "{op} recalled a message from {target}" << AppStrings::Values{{"op", "{target}"}, {"target", "Bo"}}
            << "{target} recalled a message from Bo";
        QTest::newRow("value holding an earlier placeholder")
            << "{op} recalled a message from {target}" << AppStrings::Values{{"op", "Ann"}, {"target", "{op}"}}
            << "Ann recalled a message from {op}";
        // Repeated replacing might never end here; one pass fills both marks with "{n}" and stops.
        QTest::newRow("value holding its own placeholder") << "{n}{n}" << AppStrings::Values{{"n", "{n}"}} << "{n}{n}";
        // Only {a} is a mark here. The brace and space before it, the closing brace after it and
        // the last open brace are copied as plain characters.
        QTest::newRow("stray braces") << "{ {a}} {" << AppStrings::Values{{"a", "1"}} << "{ 1} {";
        QTest::newRow("unknown placeholder kept") << "{b}{a}" << AppStrings::Values{{"a", "1"}} << "{b}1";
        // When a name is given twice, the first value counts, so the result is 1 and not 2.
        QTest::newRow("first of a repeated name") << "{a}" << AppStrings::Values{{"a", "1"}, {"a", "2"}} << "1";
        // An empty name is allowed and matches "{}", although placeholdersOf() would not list such
        // a mark.
        QTest::newRow("empty name") << "{}" << AppStrings::Values{{"", "x"}} << "x";
    }

    void fillOnePass()
    {
        QFETCH(QString, text);
        QFETCH(AppStrings::Values, values);
        // fill() works on the text it is given, so neither the table nor the language plays a
        // part. QTEST takes the expected value from the row by its column name.
        QTEST(AppStrings::fill(text, values), "expected");
    }

    void placeholdersInChinese()
    {
        // Runs in the zh left by init(). Chinese adds a measure word to the number, while the
        // English text is the bare number, so the two checks also show that the language switch
        // takes effect.
        QCOMPARE(AppStrings::f(QStringLiteral("chat.imageAlbumCount"), {{QStringLiteral("n"), QStringLiteral("4")}}),
                 u"4张"_qs);
        AppStrings::setLanguage(QStringLiteral("en"));
        QCOMPARE(AppStrings::f(QStringLiteral("chat.imageAlbumCount"), {{QStringLiteral("n"), QStringLiteral("4")}}),
                 u"4"_qs);
    }

    // The placeholders of texts filled by the moments, profile, group, wallet,
    // DApp, Web3, call and live screens are the names their filling code uses,
    // in both languages; texts shown as they are hold none.
    void placeholderNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("expected");
        // The key doubles as the row's name, so a failure names the text at fault. The names must
        // be listed in sorted order, because placeholdersOf() sorts what it finds: {d}, {m}, {y}
        // for a date shown as year, month and day.
        const auto row = [](const char *key, QStringList names) {
            QTest::newRow(key) << QString::fromLatin1(key) << names;
        };
        row("group.opFailed", {"{code}"});
        row("group.moreMembers", {"{shown}", "{total}"});
        row("group.idCount", {"{id}", "{n}"});
        row("group.invited", {"{n}"});
        row("group.transferConfirm", {"{name}"});
        row("group.removed", {"{name}"});
        row("req.failed", {"{code}"});
        row("addFriend.sendFailed", {"{code}"});
        row("addFriend.hello", {"{name}"});
        row("remark.title", {"{name}"});
        row("profile.deletedFriend", {"{name}"});
        row("moments.minutesAgo", {"{n}"});
        row("moments.yesterday", {"{time}"});
        row("moments.uploading", {"{i}", "{n}"});
        row("moments.coverFailed", {"{error}"});
        row("moments.settingsSaveFailed", {"{error}"});
        // An empty list is a check too: this text must hold no mark, since nothing would fill it.
        row("moments.videoTooBig", {});
        row("moments.newInteraction", {});
        row("share.titleNamed", {"{name}"});
        row("web3.opening", {"{name}"});
        row("assets.nodeFast", {"{ms}"});
        row("dapp.authAt", {"{created}", "{used}"});
        row("dapp.cancelledAt", {"{time}"});
        row("dapp.today", {"{time}"});
        row("dapp.revoked", {"{name}"});
        row("dapp.cancelSubHint", {"{name}"});
        row("dapp.nativeOnly", {"{name}"});
        row("dapp.typeUnsupported", {"{type}"});
        row("dapp.pinPrivacy", {"{name}"});
        row("dapp.perDays", {"{currency}", "{days}", "{price}"});
        row("dapp.ymd", {"{d}", "{m}", "{y}"});
        row("dapp.unknownScope", {});
        row("dapp.authAsk", {});
        row("call.acceptFailed", {"{code}"});
        row("live.host", {"{name}"});
        row("live.startTime", {"{date}", "{time}"});
        row("live.minutes", {"{n}"});
        row("live.hoursMinutes", {"{h}", "{m}"});
        row("live.giftFlow", {"{n}"});
        row("live.giftSent", {"{name}"});
    }
    void placeholderNames()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, expected);
        for (const QString &language : {QStringLiteral("zh"), QStringLiteral("en")}) {
            const QString text = AppStrings::text(language, key);
            // Checked first because an empty text holds no marks and would pass the rows that
            // expect none.
            QVERIFY2(!text.isEmpty(), qPrintable(language + QLatin1Char(' ') + key));
            QVERIFY2(placeholdersOf(text) == expected, qPrintable(language + QStringLiteral(": ") + text));
        }
    }

    // Whole sentences with their values in place, to catch wrong wording or a value in the wrong
    // spot, which the comparison of names in placeholderNames() cannot see.
    void laterFamilyTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<AppStrings::Values>("values");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en authorized") << "en" << "dapp.authAt"
                                       << AppStrings::Values{{"created", "2024/5/7"}, {"used", "Today 10:00"}}
                                       << u"Authorized 2024/5/7 · Last used Today 10:00"_qs;
        QTest::newRow("zh authorized") << "zh" << "dapp.authAt"
                                       << AppStrings::Values{{"created", "5月7日"}, {"used", "昨天 09:30"}}
                                       << u"授权于 5月7日 · 最近使用 昨天 09:30"_qs;
        QTest::newRow("en more members") << "en" << "group.moreMembers"
                                         << AppStrings::Values{{"shown", "20"}, {"total", "57"}}
                                         << u"See more members (20/57)"_qs;
        QTest::newRow("zh transferred") << "zh" << "group.transferred" << AppStrings::Values{{"name", "Ann"}}
                                        << u"群主已转让给「Ann」"_qs;
        QTest::newRow("en live duration") << "en" << "live.hoursMinutes"
                                          << AppStrings::Values{{"h", "1"}, {"m", "30"}} << u"1 h 30 min"_qs;
        QTest::newRow("zh call answer failed") << "zh" << "call.acceptFailed" << AppStrings::Values{{"code", "7"}}
                                               << u"接听失败（LumivorAV：7）"_qs;
        // The line break is part of the table's text and has to come through lookup and filling
        // unchanged.
        QTest::newRow("en subscription hint, two lines") << "en" << "dapp.cancelSubHint"
                                                         << AppStrings::Values{{"name", "Pay"}}
                                                         << u"Cancel the subscription to Pay?\nThe current period stays active until it ends."_qs;
    }
    void laterFamilyTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(AppStrings::Values, values);
        QFETCH(QString, expected);
        AppStrings::setLanguage(language);
        QCOMPARE(AppStrings::f(key, values), expected);
    }

    // The friends notice is recognised in either language and shown in the current one. Small
    // differences in its ending or in the space around it are accepted; whatever does not match
    // comes back exactly as it was.
    void systemDisplay_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString zhNotice = u"你们已经是好友了，现在可以好友模式聊天了。"_qs;
        const QString enNotice = u"You are already friends, now you can chat in friend mode."_qs;
        QTest::newRow("zh notice in en") << "en" << zhNotice << enNotice;
        // The stored notice may lack its full stop or, in the next row, its last two characters;
        // either way the complete English sentence is shown.
        QTest::newRow("zh without 。") << "en" << u"你们已经是好友了，现在可以好友模式聊天了"_qs << enNotice;
        QTest::newRow("zh without 了。") << "en" << u"你们已经是好友了，现在可以好友模式聊天"_qs << enNotice;
        QTest::newRow("en notice in zh") << "zh" << enNotice << zhNotice;
        // Space around the notice is ignored for the match and is gone from the result, since the
        // table's own text is shown.
        QTest::newRow("en without period, spaces") << "zh" << u"  You are already friends, now you can chat in friend mode \n"_qs
                                                   << zhNotice;
        // Without a match nothing is trimmed, so the spaces a user typed stay.
        QTest::newRow("other text unchanged") << "en" << u"  hello  "_qs << u"  hello  "_qs;
        QTest::newRow("blank unchanged") << "en" << u"   "_qs << u"   "_qs;
        // The right beginning is not enough; the whole sentence has to match.
        QTest::newRow("near miss unchanged") << "en" << u"You are already friends."_qs << u"You are already friends."_qs;
        // Any other notice of the server (a group's among them) shows as the
        // server wrote it, in either language.
        for (const char *language : {"en", "zh"}) {
            const QString at = QString::fromLatin1(language);
            // The language goes into the row's name, since the loop adds each notice once for en
            // and once for zh and equal names could not be told apart.
            QTest::addRow("group notice in %s", language) << at << u"Alice 邀请 Bob、Echo 加入了群聊"_qs
                                                          << u"Alice 邀请 Bob、Echo 加入了群聊"_qs;
            QTest::addRow("English group notice in %s", language) << at << u"ann removed ben from the group"_qs
                                                                  << u"ann removed ben from the group"_qs;
        }
    }
    void systemDisplay()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // systemDisplay() is given the text alone and takes the language from AppStrings, so this
        // has to come before the call.
        AppStrings::setLanguage(language);
        QCOMPARE(ChatText::systemDisplay(text), expected);
    }

    // A stored preview of a system kind follows the current language, its own
    // parts kept; user text that only resembles one stays as written.
    void previewDisplay_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("image zh->en") << "en" << u"[图片]"_qs << u"[Image]"_qs;
        QTest::newRow("group notice unchanged in en") << "en" << u"ann 邀请 ben 加入了群聊"_qs << u"ann 邀请 ben 加入了群聊"_qs;
        QTest::newRow("group notice unchanged in zh") << "zh" << u"ann invited ben to the group"_qs
                                                      << u"ann invited ben to the group"_qs;
        QTest::newRow("image en->zh") << "zh" << u"[Image]"_qs << u"[图片]"_qs;
        QTest::newRow("already current") << "en" << u"[Voice]"_qs << u"[Voice]"_qs;
        // This label contains the word for gift; it has to be matched as a whole, or the preview
        // would show as a plain gift.
        QTest::newRow("gift request, not gift") << "en" << u"[索要礼物]"_qs << u"[Gift request]"_qs;
        // Only the label is translated. The file name after it is the user's own and stays
        // Chinese.
        QTest::newRow("file keeps its name") << "en" << u"[文件] 报告 v2.pdf"_qs << u"[File] 报告 v2.pdf"_qs;
        QTest::newRow("location without title") << "zh" << u"[Location]"_qs << u"[位置]"_qs;
        // The count behind the label is kept as "x4". The later row with "xx" has no number there,
        // so it is taken for user text and its label stays untranslated as well.
        QTest::newRow("album count") << "en" << u"[图片]x4"_qs << u"[Image]x4"_qs;
        // Both parts are translated here, the kind of call and its outcome. In the next row the
        // word for the duration changes and the time 01:05 is kept.
        QTest::newRow("call missed") << "en" << u"[语音通话]未接听"_qs << u"[Voice call]Missed"_qs;
        QTest::newRow("call duration") << "zh" << u"[Video call]Duration 01:05"_qs << u"[视频通话]通话时长 01:05"_qs;
        QTest::newRow("call bare") << "en" << u"[视频通话]"_qs << u"[Video call]"_qs;
        QTest::newRow("red packet") << "en" << u"[红包]"_qs << u"[Red packet]"_qs;
        QTest::newRow("recall by me") << "en" << u"你撤回了一条消息"_qs << u"You recalled a message"_qs;
        // The quotation marks are what tells a recall notice from a typed sentence: the name
        // between them is kept, and the same words with an unquoted name, further down, stay as
        // written.
        QTest::newRow("recall by a name") << "en" << u"\"小明\"撤回了一条消息"_qs << u"\"小明\" recalled a message"_qs;
        QTest::newRow("recall of mine") << "zh" << u"\"Bob\" recalled a message from you"_qs << u"\"Bob\"撤回了你的一条消息"_qs;
        // The first quoted part is the stock phrase for the other side and is translated, while
        // the second is a real name, kept with the space inside it.
        QTest::newRow("recall by the other party") << "en" << u"\"对方\"撤回了\"阿 强\"的一条消息"_qs
                                                   << u"\"the other party\" recalled a message from \"阿 强\""_qs;
        QTest::newRow("friends notice") << "en" << u"你们已经是好友了，现在可以好友模式聊天了。"_qs
                                        << u"You are already friends, now you can chat in friend mode."_qs;
        // A label counts only at the start of the text; behind other words it is something the
        // user wrote.
        QTest::newRow("text around a label") << "en" << u"看 [图片]"_qs << u"看 [图片]"_qs;
        QTest::newRow("album with no number") << "en" << u"[图片]xx"_qs << u"[图片]xx"_qs;
        QTest::newRow("recall of an unquoted name") << "en" << u"小明撤回了一条消息"_qs << u"小明撤回了一条消息"_qs;
        QTest::newRow("plain text") << "en" << u"hello"_qs << u"hello"_qs;
    }
    void previewDisplay()
    {
        QFETCH(QString, language);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        AppStrings::setLanguage(language);
        QCOMPARE(ChatText::previewDisplay(stored), expected);
    }
};

QV_TEST_GUILESS_MAIN(TestAppStrings)

} // namespace tst_app_strings

#include "tst_app_strings.moc"
