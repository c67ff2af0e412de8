/*
 * Checks the wallet's text tables: that the English and Chinese files match key by key, that
 * wording rules hold, and that locale names lead to the right table. Two loaders are compared with
 * different rules. WalletLocalizationsDelegate::load knows only Chinese and falls back to English,
 * while AppLocalizations::load offers more languages and returns an error for an unsupported one.
 * The last test fills in the parameterised entries, including the English singular.
 */
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/l10n/wallet_localizations_delegate.h"
#include "testutil/test_main.h"

#include <QRegularExpression>
#include <QTest>

namespace tst_wallet_strings {

using namespace qv::wallet;

class TestWalletStrings : public QObject
{
    Q_OBJECT
private slots:
    // English and Chinese files hold exactly the same 311 keys, none empty, and
    // the same placeholders per key.
    void englishAndChineseAreComplete()
    {
        // Reads the language files directly, without a loader, so that no fallback can hide a
        // missing key.
        const auto en = AppLocalizations::readLanguageFile(QStringLiteral("en"));
        const auto zh = AppLocalizations::readLanguageFile(QStringLiteral("zh"));
        // Equal sizes complete the loop below: if every English key is in the Chinese table and
        // both have 311, neither can hold an extra one.
        QCOMPARE(en.size(), 311);
        QCOMPARE(zh.size(), 311);
        // Matches lower-case letters in braces only. A placeholder with a digit, an underscore or
        // a capital would not be found, nor compared.
        static const QRegularExpression placeholder(QStringLiteral("\\{[a-z]+\\}"));
        int parameterised = 0;
        for (auto it = en.cbegin(); it != en.cend(); ++it) {
            QVERIFY2(zh.contains(it.key()), qPrintable(it.key()));
            QVERIFY2(!it.value().trimmed().isEmpty(), qPrintable(it.key()));
            QVERIFY2(!zh.value(it.key()).trimmed().isEmpty(), qPrintable(it.key()));
            // Collected in the order they appear, so a translation that swaps two placeholders
            // fails as well as one that drops or renames one.
            QStringList enArgs, zhArgs;
            for (const auto &m : placeholder.globalMatch(it.value()))
                enArgs << m.captured();
            for (const auto &m : placeholder.globalMatch(zh.value(it.key())))
                zhArgs << m.captured();
            QVERIFY2(enArgs == zhArgs, qPrintable(it.key()));
            // Counts keys, not placeholders: an entry with two of them still adds 1.
            parameterised += enArgs.isEmpty() ? 0 : 1;
        }
        QCOMPARE(parameterised, 11); // max_tabs_reached has its limit written in

        // The backup page puts its own marker before each "remember" line, so
        // the texts carry no numbering of their own ("· 1. The ...").
        for (int i = 1; i <= 4; ++i)
            for (const auto *table : {&en, &zh})
                QVERIFY2(!table->value(QStringLiteral("remember_%1").arg(i)).front().isDigit(), qPrintable(QString::number(i)));
        // Desktop words: a click, not a tap; this program, not an "App"; and
        // the success dialog's button reads "Done".
        static const QRegularExpression tap(QStringLiteral("\\bTap\\b"), QRegularExpression::CaseInsensitiveOption);
        // The lookbehind lets "DApp" pass, since a Latin letter stands before "App". A Chinese
        // character in front does not stop the match.
        static const QRegularExpression app(QStringLiteral("(?<![A-Za-z])(App|APP)\\b"));
        // Each rule is applied to one language: the tap rule to the English text, the App rule and
        // the Chinese word for tapping to the Chinese text.
        for (auto it = en.cbegin(); it != en.cend(); ++it) {
            QVERIFY2(!tap.match(it.value()).hasMatch(), qPrintable(it.key()));
            QVERIFY2(!app.match(zh.value(it.key())).hasMatch() && !zh.value(it.key()).contains(u"轻触"), qPrintable(it.key()));
        }
        QCOMPARE(en.value(QStringLiteral("complete")), QStringLiteral("Done"));
        // Texts are kept exactly, trailing spaces included.
        QCOMPARE(en.value(QStringLiteral("i_have_read_and_agree")), QStringLiteral("I have read and agree to "));
        QCOMPARE(zh.value(QStringLiteral("remember_1")), QStringLiteral("请勿将助记词透露给任何人"));
        QCOMPARE(en.value(QStringLiteral("waiting_network_fee")), QStringLiteral("Waiting for network fee..."));
        QCOMPARE(zh.value(QStringLiteral("waiting_network_fee")), QStringLiteral("等待获取网络费信息..."));
        // Where English uses one word, Chinese keeps the different meanings apart.
        QCOMPARE(zh.value(QStringLiteral("receive")), QStringLiteral("接收"));
        QCOMPARE(zh.value(QStringLiteral("receive_funds")), QStringLiteral("收款"));
        QCOMPARE(zh.value(QStringLiteral("transfer_in")), QStringLiteral("转入"));
        QCOMPARE(zh.value(QStringLiteral("node_already_exists")), QStringLiteral("该节点已存在"));
        // The limit is part of the text itself, so a change of the number of tabs has to be made
        // in the language files too.
        QVERIFY(zh.value(QStringLiteral("max_tabs_reached")).contains(u'6'));

        // The page before a new phrase: the English points are the English
        // table's own (what the Chinese ones say differs).
        const char *points[] = {
            "1. Always verify the correctness of the recipient address",
            "2. Do not believe any airdrop messages",
            "3. Only download apps from official channels",
            "4. Regularly update the app to get the latest security patches",
        };
        // The keys count from 1 and the array from 0. Here the leading numbers do belong to the
        // texts, unlike in the "remember" lines.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(en.value(QStringLiteral("security_guide_%1").arg(i + 1)), QString::fromLatin1(points[i]));
        QCOMPARE(zh.value(QStringLiteral("security_guide_4")), QStringLiteral("请勿对私钥、助记词做截图备份，避免被恶意软件截取！"));
        QCOMPARE(en.value(QStringLiteral("security_points_title")), QStringLiteral("Before you continue"));
    }

    // Each row maps a locale to one of two languages: any form of Chinese, with underscore or
    // hyphen, gives zh, and the rest gives en. Japanese falls back to English here even though
    // tableLoader_data() shows a table for it.
    void desktopLoader_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("zh") << "zh" << "zh";
        QTest::newRow("zh_CN") << "zh_CN" << "zh";
        QTest::newRow("zh_TW") << "zh_TW" << "zh";
        QTest::newRow("zh-Hant-TW") << "zh-Hant-TW" << "zh";
        QTest::newRow("en_GB") << "en_GB" << "en";
        QTest::newRow("fr") << "fr" << "en";
        QTest::newRow("ja") << "ja" << "en";
        QTest::newRow("unknown language") << "xx_YY" << "en";
        QTest::newRow("C locale") << "C" << "en";
    }

    void desktopLoader()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        const auto table = WalletLocalizationsDelegate::load(locale);
        QVERIFY(table);
        QCOMPARE(table->localeName(), language);
        // Compares a text as well as the name, so a table that is labelled zh but filled with
        // English would be noticed.
        QCOMPARE(table->text(u"invalid_timestamp"),
                 language == u"zh" ? QStringLiteral("无效的时间戳") : QStringLiteral("Invalid timestamp"));
    }

    // Here the region is dropped but no other language is put in its place: pt_BR gives pt, and
    // nl_NL gives an error. The old code "in" is mapped to "id", so the table's name differs from
    // the locale asked for.
    void tableLoader_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language"); // empty: unsupported
        QTest::newRow("pt_BR") << "pt_BR" << "pt";
        QTest::newRow("fil") << "fil" << "fil";
        QTest::newRow("obsolete in") << "in_ID" << "id";
        QTest::newRow("ja") << "ja" << "ja";
        QTest::newRow("zh_TW") << "zh_TW" << "zh";
        QTest::newRow("unsupported") << "nl_NL" << "";
    }

    void tableLoader()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        const auto loaded = AppLocalizations::load(locale);
        // isSupported() and load() must agree, so a caller may ask the first to know whether the
        // second will succeed.
        QCOMPARE(AppLocalizations::isSupported(locale), !language.isEmpty());
        if (language.isEmpty()) {
            QVERIFY(!loaded);
            QVERIFY(loaded.error().contains(locale)); // the error names the locale
            // There is no table to look at for an unsupported locale, and the checks below would
            // read a value that does not exist.
            return;
        }
        QVERIFY(loaded);
        const auto table = loaded.value();
        QCOMPARE(table->localeName(), language);
        // Every table answers every key.
        for (const QString &key : AppLocalizations::readLanguageFile(QStringLiteral("en")).keys())
            QVERIFY2(table->contains(key), qPrintable(key));
    }

    void parameterisedEntries()
    {
        const auto en = AppLocalizations::load(QStringLiteral("en")).value();
        const auto zh = AppLocalizations::load(QStringLiteral("zh")).value();
        // The same call is made on both tables, because the number or name may stand at a
        // different place in each language.
        QCOMPARE(en->characterCountTemplate(12), QStringLiteral("12 characters"));
        QCOMPARE(zh->characterCountTemplate(12), QStringLiteral("12个字符"));
        QCOMPARE(en->updateAfterSecondsTemplate(30), QStringLiteral("Update in 30 seconds"));
        QCOMPARE(zh->updateAfterSecondsTemplate(30), QStringLiteral("30秒后更新"));
        QCOMPARE(en->wordCountTemplate(24), QStringLiteral("24 words"));
        // One is singular in English ("1 words" read wrong while typing the first word).
        QCOMPARE(en->wordCountTemplate(1), QStringLiteral("1 word"));
        QCOMPARE(en->characterCountTemplate(1), QStringLiteral("1 character"));
        QCOMPARE(zh->wordCountTemplate(1), QStringLiteral("1个单词"));
        // Only 1 takes the singular in English; zero uses the plural form like 24 does.
        QCOMPARE(en->wordCountTemplate(0), QStringLiteral("0 words"));
        QCOMPARE(zh->blockHeightValue(QStringLiteral("1024")), QStringLiteral("区块高度 1024"));
        QCOMPARE(zh->serviceProvidedBy(QStringLiteral("Acme")), QStringLiteral("此服务由 Acme 提供"));
        QCOMPARE(en->requestTokenApprove(QStringLiteral("USDT")), QStringLiteral("Request USDT transfer approval"));
        QCOMPARE(zh->txEstimateFailed(QStringLiteral("revert")), QStringLiteral("该交易预估会执行失败(revert)"));
        QCOMPARE(en->webpageLoadFailedHost(QStringLiteral("a.example")),
                 QStringLiteral("Unable to load the page at a.example"));
        // Goes through all supported languages: the number of a phrase word must come out as the
        // bare digit, with no dot or other sign added by a translation.
        for (const QString &code : AppLocalizations::supportedLanguageCodes())
            QCOMPARE(AppLocalizations::load(code).value()->mnemonicNumber(7), QStringLiteral("7"));
    }
};

QV_TEST_GUILESS_MAIN(TestWalletStrings)

} // namespace tst_wallet_strings

#include "tst_wallet_strings.moc"
