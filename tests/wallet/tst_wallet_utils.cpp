/*
 * Checks the wallet's small helpers for throttling, debouncing, copying, toasts, log entries,
 * timestamps and shortened text. The copy and offline notices are built from a throttle and a
 * toast that each test creates for itself, so no throttled key carries over to the next test. A
 * recording toaster, a lambda in place of the clipboard and a log sink catch what would otherwise
 * reach the user. The sink is global, so each test that sets it must clear it again before its
 * local list of lines goes away. Timer tests use intervals of a few dozen milliseconds and need a
 * running event loop, which the QTRY macros provide.
 */
#include "app/wallet/pages/base/copy_handler.h"
#include "app/wallet/pages/base/do_toast.h"
#include "app/wallet/pages/base/network_util.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/utils/debouncer.h"
#include "app/wallet/services/utils/text_utils.h"
#include "app/wallet/services/utils/timestamp_converter.h"
#include "app/wallet/services/utils/throttle_util.h"
#include "platform/log.h"

#include "testutil/test_main.h"
#include "wallet/recording_toaster.h"

#include <QTest>

namespace tst_wallet_utils {

using namespace qv::wallet;

using namespace std::chrono_literals;

class TestWalletUtils : public QObject
{
    Q_OBJECT
private slots:
    // Set before any date is formatted, so the expected texts below hold in whatever time zone the
    // machine uses.
    void initTestCase() { qputenv("TZ", "UTC"); }

    void throttleDropsWithinInterval()
    {
        ThrottleUtil throttle;
        int runs = 0;
        // The increments tell the keys apart: one run on "k" adds 1 and one on "other" adds 10. A
        // total of 11 means one of each, while 12 would mean the second call on "k" got through.
        throttle.throttle([&] { ++runs; }, 40ms, QStringLiteral("k"));
        throttle.throttle([&] { ++runs; }, 40ms, QStringLiteral("k"));
        throttle.throttle([&] { runs += 10; }, 40ms, QStringLiteral("other"));
        QCOMPARE(runs, 11); // runs at once; the second call on "k" is dropped
        QVERIFY(throttle.isThrottled(QStringLiteral("k")));
        // The key is released by a timer, so the event loop must run; QTRY_VERIFY processes events
        // while it waits.
        QTRY_VERIFY(!throttle.isThrottled(QStringLiteral("k")));
        QTRY_COMPARE(throttle.activeKeys(), 0); // keys are kept only while a timer runs
        throttle.throttle([&] { ++runs; }, 40ms, QStringLiteral("k"));
        QCOMPARE(runs, 12);
    }

    // A new call under the same key replaces the waiting one and keys do not affect each other, so
    // "a" never runs. "x" comes before "b" although it was requested last, because it waits 10 ms
    // and not 30.
    void debounceRunsOnlyTheLast()
    {
        Debouncer debouncer;
        QStringList ran;
        debouncer.run([&] { ran << QStringLiteral("a"); }, 30ms, QStringLiteral("link"));
        debouncer.run([&] { ran << QStringLiteral("b"); }, 30ms, QStringLiteral("link"));
        debouncer.run([&] { ran << QStringLiteral("x"); }, 10ms, QStringLiteral("other"));
        // Unlike the throttle, the debouncer runs nothing during the call itself.
        QVERIFY(ran.isEmpty());
        QTRY_COMPARE(ran, (QStringList{QStringLiteral("x"), QStringLiteral("b")}));
        QVERIFY(!debouncer.isPending(QStringLiteral("link")));
        // Waits longer than the 30 ms delay, so that a replaced "a" still firing late would show
        // up in the count.
        QTest::qWait(40);
        QCOMPARE(ran.size(), 2);
    }

    // Two copies within the interval: one clipboard write, one toast.
    void copyIsThrottled()
    {
        QStringList clipboard;
        ThrottleUtil throttle;
        qv::test::RecordingToaster toaster;
        DoToast toast(&toaster);
        CopyHandler copier(throttle, toast, [&](const QString &t) { clipboard << t; });
        copier.setInterval(50ms);

        copier.copy(QStringLiteral("0xfirst"), QStringLiteral("Copied"));
        copier.copy(QStringLiteral("0xsecond"), QStringLiteral("Copied"));
        QCOMPARE(clipboard, QStringList{QStringLiteral("0xfirst")});
        QCOMPARE(toaster.messages, QStringList{QStringLiteral("Copied")});
        QCOMPARE(toaster.lastDuration, 2000ms);

        // The copier uses this one key whatever the text is. That is why "0xsecond" was dropped
        // above although it differs from "0xfirst".
        QTRY_VERIFY(!throttle.isThrottled(QStringLiteral("copy_data")));
        copier.copy(QStringLiteral("0xthird"), QStringLiteral("Copied"));
        QCOMPARE(clipboard.size(), 2);
    }

    // Nothing was copied without a clipboard: no "copied" toast, the failure is logged.
    void copyWithoutClipboard()
    {
        ThrottleUtil throttle;
        qv::test::RecordingToaster toaster;
        DoToast toast(&toaster);
        // An empty function stands for the missing clipboard.
        CopyHandler copier(throttle, toast, {});
        QStringList lines;
        qv::log::setSink([&](const QString &line) { lines << line; });
        copier.copy(QStringLiteral("0xfirst"), QStringLiteral("Copied"));
        // The sink captures the local list by reference, so it is removed as soon as the copy is
        // done.
        qv::log::setSink(nullptr);
        QVERIFY(toaster.messages.isEmpty());
        // Log lines reach the sink in debug builds only, so a release build has nothing to
        // compare.
        if (qv::log::debugBuild())
            QVERIFY(lines.join(u'\n').contains(QStringLiteral("copy failed")));
    }

    void offlineNoticeIsThrottled()
    {
        ThrottleUtil throttle;
        qv::test::RecordingToaster toaster;
        DoToast toast(&toaster);
        NetworkUtil network(throttle, toast);
        network.setInterval(50ms);
        network.networkMessage();
        network.networkMessage();
        QCOMPARE(toaster.messages, QStringList{QStringLiteral("网络已断开")});
    }

    // Toasts are skipped without a message, a toaster or a shown page; a failing
    // toaster is reported on the debug console and ignored.
    void toastSkipsQuietly()
    {
        // The toaster is optional at construction and can be set later, as is done below.
        DoToast toast;
        toast.baseToast(QStringLiteral("nobody to show it")); // no toaster: nothing happens
        qv::test::RecordingToaster toaster;
        toast.setToaster(&toaster);
        toast.baseToast(QString());
        toaster.shown = false;
        toast.baseToast(QStringLiteral("hidden page"));
        QVERIFY(toaster.messages.isEmpty());

        toaster.shown = true;
        // From here the page counts as shown and the text is not empty, so the toaster is really
        // called and its error is what keeps the message away.
        toaster.failWith = QStringLiteral("no messenger");
        QStringList lines;
        qv::log::setSink([&](const QString &l) { lines << l; });
        toast.baseToast(QStringLiteral("x"));
        qv::log::setSink({});
        QVERIFY(toaster.messages.isEmpty());
        if (qv::log::debugBuild())
            QCOMPARE(lines, QStringList{QStringLiteral("[DoToast] snackbar skipped: no messenger")});
    }

    // An entry is the level and title on one line, then the detail on a second line, indented by
    // four spaces behind a corner character. In a release build both entries are dropped, errors
    // included.
    void walletEntriesFormatAndStaySilentInRelease()
    {
        QCOMPARE(qv::log::entryText(qv::log::Level::Error, QStringLiteral("open failed"), QStringLiteral("disk full")),
                 QStringLiteral("ERROR open failed\n    \u2514 disk full"));
        QStringList lines;
        qv::log::setSink([&](const QString &l) { lines << l; });
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("boom"), QStringLiteral("why"));
        qv::log::entry(qv::log::wallet(), qv::log::Level::Info, u"[Wallet] ", QStringLiteral("info"));
        qv::log::setSink({});
        QCOMPARE(lines.size(), qv::log::debugBuild() ? 2 : 0);
    }

    // The rows fix two rules: everything but digits is dropped first, and then the number of
    // digits left, not the size of the value, picks the unit. 10 digits are seconds, 13 and 15 are
    // milliseconds, 16 are microseconds.
    void smartConvert_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // One instant as seconds, milliseconds and microseconds.
        QTest::newRow("seconds") << "1700000000" << "2023-11-14 22:13:20";
        QTest::newRow("millis") << "1700000000000" << "2023-11-14 22:13:20";
        QTest::newRow("micros") << "1700000000000000" << "2023-11-14 22:13:20";
        QTest::newRow("spaces and separators") << " 1700-000-000 " << "2023-11-14 22:13:20";
        // Dropping the colon leaves 1700, and 1700 seconds are 28 minutes and 20 seconds after the
        // epoch.
        QTest::newRow("time-like text is seconds") << "17:00" << "1970-01-01 00:28:20";
        // The two leading zeros count as digits. Read as microseconds, the same number would land
        // in January 1970.
        QTest::newRow("15 digits are millis") << "001700000000000" << "2023-11-14 22:13:20";
        QTest::newRow("no digits") << "abc" << "Invalid timestamp";
        QTest::newRow("empty") << "" << "Invalid timestamp";
        // 23 digits do not fit a 64-bit integer, so the conversion to a number already fails. The
        // next row does fit and fails later, as a date.
        QTest::newRow("too many digits") << "12345678901234567890123" << "Conversion failed: ";
        QTest::newRow("beyond the date range") << "99999999999999999" << "Conversion failed: ";
    }

    void smartConvert()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const auto en = AppLocalizations::load(QStringLiteral("en")).value();
        QVERIFY(en);
        const QString out = TimestampConverter::smartConvert(input, en.get());
        // Only the start is compared, because the failure rows give just the fixed head of the
        // message.
        QVERIFY2(out.startsWith(expected), qPrintable(out));
        if (expected.endsWith(u": "))
            QVERIFY(out.size() > expected.size()); // the reason follows
    }

    void smartConvertWithoutTableAndWithFormat()
    {
        // The table supplies only the error texts. Without it bad input gives an empty string,
        // while a valid timestamp still converts.
        QCOMPARE(TimestampConverter::smartConvert(QStringLiteral("abc"), nullptr), QString());
        QCOMPARE(TimestampConverter::smartConvert(QStringLiteral("1700000000"), nullptr, u"yyyy/MM/dd"),
                 QStringLiteral("2023/11/14"));
    }

    // The suffix gets what is left of maxLength after the prefix and the three dots. For 13 and 6
    // that is 13 - 3 - 6 = 4 characters, "9EE7"; for 20 and 9 it is 8, "E4169EE7".
    void middleEllipsis_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("prefix");
        QTest::addColumn<QString>("expected");
        const QString addr = QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7");
        QTest::newRow("address 13,6") << addr << 13 << 6 << QStringLiteral("0x5290...9EE7");
        QTest::newRow("address 20,9") << addr << 20 << 9 << QStringLiteral("0x5290840...E4169EE7");
        // 8 - 3 - 6 is -1, which is raised to 1. The result has 10 characters and so exceeds
        // maxLength: the prefix and one last character win over the limit.
        QTest::newRow("suffix at least 1") << QStringLiteral("abcdefghij") << 8 << 6 << QStringLiteral("abcdef...j");
        QTest::newRow("short text unchanged") << QStringLiteral("0x1234") << 13 << 6 << QStringLiteral("0x1234");
        QTest::newRow("exactly max") << QStringLiteral("abcdefgh") << 8 << 6 << QStringLiteral("abcdefgh");
        // Seven characters exceed the maximum of 5, but the prefix of 6 and the suffix of 1
        // already cover them all, so there is nothing to cut out.
        QTest::newRow("not longer than prefix+suffix") << QStringLiteral("abcdefg") << 5 << 6 << QStringLiteral("abcdefg");
        QTest::newRow("empty") << QString() << 8 << 6 << QString();
    }

    void middleEllipsis()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(int, prefix);
        QFETCH(QString, expected);
        // The full name is needed because this slot has the same name and would hide the function.
        QCOMPARE(qv::wallet::middleEllipsis(text, maxLength, prefix), expected);
    }
};

QV_TEST_GUILESS_MAIN(TestWalletUtils)

} // namespace tst_wallet_utils

#include "tst_wallet_utils.moc"
