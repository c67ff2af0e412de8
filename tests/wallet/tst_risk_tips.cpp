// Address and DApp risk checks from the stored verdicts (tip dialog, check
// sheet, the "do not ask again" verdict of a confirmed sheet), risk labels
// and texts, and the DApp favourite flag.

#include "app/wallet/services/dialogs/scripted_dialogs.h"
#include "app/wallet/services/hive/risk_manager.h"
#include "app/wallet/services/risk/dapp_favorite.h"
#include "app/wallet/pages/risk/risk_tag.h"
#include "app/wallet/services/risk/risk_tips.h"
#include "app/wallet/storage/db/app_database.h"
#include "testutil/test_main.h"
#include "wallet_net_fixture.h"

#include <QTest>

namespace tst_risk_tips {

using namespace qv::wallet;
using qv::test::await;


namespace {

// Upper and lower case are mixed, so a lookup that only compares exact text misses a verdict
// stored in lower case.
const QString kAddr = QStringLiteral("0xAbC0000000000000000000000000000000000001");
// Has a path and a query, so its own verdict and that of its origin below are stored under
// different keys.
const QString kDappUrl = QStringLiteral("https://d.example/swap?x=1");
const QString kDappOrigin = QStringLiteral("https://d.example");

const QString kTokenForbid = QStringLiteral("该代币已被安全中心标记为【高风险】，为保护资产安全，已禁止交易。");
const QString kTokenPrompt = QStringLiteral("该代币存在【潜在风险】，交易可能造成资产损失。请确认是否继续？");
const QString kDappForbid = QStringLiteral("该Dapp已被安全中心标记为【高风险】，为保护资产安全，已禁止访问。");
const QString kDappPrompt =
    QStringLiteral("该Dapp已被安全中心标记为【潜在风险】，继续访问可能造成资产损失，请确认是否继续。");

// Builds a stored verdict from the parts the checks decide by: type, action and the no-prompt
// flag, which by default is false, so a check still asks.
CheckAddressInfo verdict(const QString &address, const QString &type, const QString &action,
                         std::optional<bool> noPrompt = false)
{
    CheckAddressInfo v;
    v.address = address;
    v.addressType = QStringLiteral("token");
    v.type = type;
    v.action = action;
    v.isNoPrompt = noPrompt;
    return v;
}

// Stands in for the tip dialog: it records what it was asked to show and returns the scripted
// answer without waiting for a user.
struct ScriptedTip : RiskTipDialog
{
    struct Shown
    {
        QString text, title;
        // Set only for the high-risk tip with its single button; an empty footer means the user
        // can accept or decline.
        std::optional<TipFooter> footer;
    };
    QList<Shown> shown;
    bool answer = false;

    QCoro::Task<bool> show(QString text, QString title, std::optional<TipFooter> footer) override
    {
        shown.append({text, title, footer});
        // The high-risk footer's only button closes with false.
        const bool result = footer ? false : answer;
        co_return result;
    }
};

// Stands in for the DApp sheet. It records each call, including one that then fails, and passes a
// confirmed choice to the risk manager, so a later check can find it.
struct ScriptedSheet : DappCheckSheet
{
    struct Shown
    {
        CheckAddressInfo verdict;
        std::optional<QString> tips;
        std::optional<DappInfoData> dapp;
    };
    QList<Shown> shown;
    // Not owned. While null, a confirmation is not stored.
    RiskManager *risks = nullptr;
    std::optional<bool> answer = true; // what it closes with
    bool tick = false;                 // the risk statement box
    QString failWith;

    QCoro::Task<Result<std::optional<bool>>> show(CheckAddressInfo verdict, std::optional<QString> tips,
                                                  std::optional<DappInfoData> dapp) override
    {
        shown.append({verdict, tips, dapp});
        if (!failWith.isEmpty())
            co_return fail(failWith);
        // Only a confirmed sheet reaches the risk manager, and not for a forbidding verdict. The
        // verdict goes along with the tick, which decides whether later checks may pass without
        // asking.
        if (answer.value_or(false) && verdict.action != u"forbid" && risks)
            confirmDappCheck(*risks, verdict, tick);
        // A forbidding verdict overrides the scripted answer: the sheet closes with no result,
        // which the check must treat as a refusal.
        const std::optional<bool> closed = verdict.action == u"forbid" ? std::nullopt : answer;
        co_return closed;
    }
};

DappInfoData dappRow(const QString &url, const QString &category = {}, bool favorite = false)
{
    DappInfoData d;
    d.url = url;
    d.name = QStringLiteral("n ") + url;
    d.category = category;
    d.isFavorite = favorite;
    return d;
}

} // namespace

// Runs the checks on a fresh configuration and database for each test and data row. A test sets
// the scripted dialogs and m_roster first, then calls tips(), awaits a check and looks at what the
// dialogs recorded and what risks() now holds.
class TestRiskTips : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<qv::test::WalletNetFixture> m_net;
    std::unique_ptr<AppDatabase> m_db;
    ScriptedTip m_tip;
    ScriptedSheet m_sheet;
    ScriptedLoadingDialog m_loading;
    std::function<Result<std::optional<CheckAddressInfo>>(const QString &)> m_roster; // empty: the stored verdicts

    // Reads through the same configuration that tips() passes on, so a verdict added here is seen
    // by the checks and the other way round.
    RiskManager &risks() { return RiskManager::getInstance(*m_net->config->boxes()); }
    // Built anew on each call, so it sees the m_roster set just before. The result points at the
    // fixture, the database and the dialogs of this object and must not be used after cleanup().
    RiskTips tips()
    {
        RiskTipsDeps deps;
        deps.config = m_net->config.get();
        deps.db = m_db.get();
        deps.loading = &m_loading;
        deps.tip = &m_tip;
        deps.sheet = &m_sheet;
        deps.checkRoster = m_roster;
        return RiskTips(deps);
    }
    void addDapp(const DappInfoData &d, qint64 sort = 0)
    {
        DappInfoData row = d;
        row.sort = sort;
        QVERIFY(m_db->insertOne(DappInfoCompanion::fromRow(row)));
    }

private slots:
    void init()
    {
        m_net = std::make_unique<qv::test::WalletNetFixture>();
        QVERIFY(m_net->start());
        QVERIFY(m_net->config->boxes());
        m_db = AppDatabase::openPlain(m_net->dir.filePath(QStringLiteral("w.sqlite"))).value();
        m_tip = ScriptedTip();
        m_sheet = ScriptedSheet();
        // Must follow the reset of m_sheet, which clears the pointer, and the start of the
        // fixture, which the manager depends on.
        m_sheet.risks = &risks();
        m_loading = ScriptedLoadingDialog();
        m_roster = {};
    }
    void cleanup()
    {
        // The database file lies in the fixture's directory, so the database is closed first.
        m_db.reset();
        m_net.reset();
    }

    void addressChecks_data()
    {
        QTest::addColumn<QString>("storedUnder"); // "" : nothing stored
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("rosterFails");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("tipText"); // "" : no dialog
        QTest::addColumn<bool>("acknowledgeOnly");
        QTest::newRow("no verdict") << "" << "" << "" << false << false << true << "" << false;
        // The type counts as well as the action: a white entry does not warn, so its forbid passes
        // without a dialog.
        QTest::newRow("not blacklisted") << kAddr << "white" << "forbid" << false << false << true << "" << false;
        // The scripted answer is true, yet the check refuses: the high-risk tip offers no way to
        // accept.
        QTest::newRow("forbid") << kAddr << "black" << "forbid" << false << true << false << kTokenForbid << true;
        QTest::newRow("prompt, confirmed") << kAddr << "black" << "prompt" << false << true << true << kTokenPrompt
                                           << false;
        QTest::newRow("prompt, declined") << kAddr << "black" << "prompt" << false << false << false << kTokenPrompt
                                          << false;
        // The address is checked in mixed case and still finds the entry.
        QTest::newRow("stored in lower case only") << kAddr.toLower() << "black" << "forbid" << false << true << false
                                                   << kTokenForbid << true;
        // The stored entry forbids, but a check that fails warns with the milder text instead and
        // leaves the decision to the user.
        QTest::newRow("check fails, confirmed") << kAddr << "black" << "forbid" << true << true << true << kTokenPrompt
                                                << false;
    }
    void addressChecks()
    {
        QFETCH(QString, storedUnder);
        QFETCH(QString, type);
        QFETCH(QString, action);
        QFETCH(bool, rosterFails);
        QFETCH(bool, confirm);
        QFETCH(bool, expected);
        QFETCH(QString, tipText);
        QFETCH(bool, acknowledgeOnly);
        if (!storedUnder.isEmpty())
            risks().addHiveRisk(storedUnder, verdict(storedUnder, type, action));
        if (rosterFails)
            m_roster = [](const QString &) -> Result<std::optional<CheckAddressInfo>> { return fail("offline"); };
        m_tip.answer = confirm;

        QCOMPARE(await(tips().checkAddressRisk(kAddr)), expected);
        QCOMPARE(m_tip.shown.size(), tipText.isEmpty() ? 0 : 1);
        if (!tipText.isEmpty()) {
            QCOMPARE(m_tip.shown[0].text, tipText);
            QCOMPARE(m_tip.shown[0].title, QStringLiteral("风险提示"));
            QCOMPARE(m_tip.shown[0].footer.has_value(), acknowledgeOnly);
            if (acknowledgeOnly)
                QCOMPARE(m_tip.shown[0].footer->buttonText, QStringLiteral("已知晓"));
        }
        // Holds for all rows, also for the failing one: the loading dialog opens once per check
        // and is closed again by the time the result is there.
        QCOMPARE(m_loading.shown, 1);
        QCOMPARE(m_loading.visible, 0);
        QVERIFY(m_sheet.shown.isEmpty());
    }

    void addressVerdictFromTheCheckIsKept()
    {
        m_roster = [](const QString &a) -> Result<std::optional<CheckAddressInfo>> {
            return std::optional<CheckAddressInfo>(verdict(a, QStringLiteral("black"), QStringLiteral("prompt")));
        };
        m_tip.answer = true;
        QVERIFY(await(tips().checkAddress(kAddr)));
        // Nothing was stored before, so this entry can only come from the check itself.
        QCOMPARE(risks().getHiveRisk(kAddr)->action, QStringLiteral("prompt"));
    }

    // The steps build on each other: the sheet's record grows, and the confirmation with the tick
    // must come last, since from then on no sheet opens for this URL.
    void dappChecks()
    {
        // Nothing stored: the sheet without a warning; its answer decides.
        QVERIFY(await(tips().checkAddressRisk(kDappUrl)));
        QCOMPARE(m_sheet.shown.size(), 1);
        QCOMPARE(m_sheet.shown[0].verdict, RiskTips::getDefaultdInfo(kDappUrl));
        QVERIFY(!m_sheet.shown[0].tips);
        // A decline, a close without a result and a failure to open the sheet all count as a
        // refusal; with failWith set, the scripted true answer is not reached.
        m_sheet.answer = false;
        QVERIFY(!await(tips().checkDapp(kDappUrl)));
        m_sheet.answer = std::nullopt;
        QVERIFY(!await(tips().checkDapp(kDappUrl)));
        m_sheet.answer = true;
        m_sheet.failWith = QStringLiteral("no window");
        QVERIFY(!await(tips().checkDapp(kDappUrl)));
        m_sheet.failWith.clear();
        QVERIFY(m_tip.shown.isEmpty());
        QVERIFY(!risks().getHiveRisk(kDappUrl)); // confirmed without the tick: nothing stored

        // Confirmed with the risk statement ticked: later checks pass at once.
        m_sheet.tick = true;
        // Cleared so that a size of 1 at the end proves that the second check opened no sheet.
        m_sheet.shown.clear();
        QVERIFY(await(tips().checkDapp(kDappUrl)));
        const CheckAddressInfo kept = *risks().getHiveRisk(kDappUrl);
        QCOMPARE(kept.isNoPrompt, std::optional<bool>(true));
        QCOMPARE(kept.addressType, QStringLiteral("black"));
        QVERIFY(kept.type.isEmpty() && kept.action.isEmpty());
        QVERIFY(await(tips().checkDapp(kDappUrl)));
        QCOMPARE(m_sheet.shown.size(), 1);
    }

    void dappStoredVerdicts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("noPrompt");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QString>("tipsText");
        QTest::newRow("no prompt, prompt") << "prompt" << true << false << "";
        // The no-prompt flag does not reach this far: a forbidding verdict still opens the sheet
        // and refuses, although the user once asked not to be warned.
        QTest::newRow("no prompt, forbid") << "forbid" << true << true << kDappForbid;
        QTest::newRow("ask, prompt") << "prompt" << false << true << kDappPrompt;
    }
    void dappStoredVerdicts()
    {
        QFETCH(QString, action);
        QFETCH(bool, noPrompt);
        QFETCH(bool, sheet);
        QFETCH(QString, tipsText);
        risks().addHiveRisk(kDappUrl, verdict(kDappUrl, QStringLiteral("black"), action, noPrompt));
        const bool passed = await(tips().checkDapp(kDappUrl));
        QCOMPARE(m_sheet.shown.size(), sheet ? 1 : 0);
        if (sheet) {
            QCOMPARE(m_sheet.shown[0].tips.value_or(QString()), tipsText);
            QCOMPARE(passed, action != u"forbid"); // a forbidding sheet closes without a result
        } else {
            QVERIFY(passed);
        }
    }

    // The origin's verdict is copied under the full URL with the stored flag.
    void dappOriginVerdict()
    {
        // The origin is stored with the flag true, yet the sheet opens for the full URL. After a
        // confirmation without the tick, the copy under that URL still names the origin as its
        // address and has the flag false.
        risks().addHiveRisk(kDappOrigin, verdict(kDappOrigin, QStringLiteral("black"), QStringLiteral("prompt"), true));
        QVERIFY(await(tips().checkDapp(kDappUrl)));
        QCOMPARE(m_sheet.shown.size(), 1);
        QCOMPARE(m_sheet.shown[0].tips.value_or(QString()), kDappPrompt);
        const CheckAddressInfo copied = *risks().getHiveRisk(kDappUrl);
        QCOMPARE(copied.address, kDappOrigin);
        QCOMPARE(copied.isNoPrompt, std::optional<bool>(false));
    }

    void dappRowShownWithItsFavourite()
    {
        // Three rows share the host. The row with a category wins over the exact URL and over a
        // lower sort, 3 against 2, while the other host's row is passed over despite the lowest
        // sort, 1.
        addDapp(dappRow(QStringLiteral("https://d.example/a")), 2);
        addDapp(dappRow(QStringLiteral("https://d.example/b"), QStringLiteral("defi")), 3);
        addDapp(dappRow(QStringLiteral("https://d.example/swap?x=1"), {}, true), 4);
        addDapp(dappRow(QStringLiteral("https://other.example/")), 1);
        QVERIFY(await(tips().checkDapp(kDappUrl)));
        // value(0) gives an empty entry if no sheet was shown, so the next line fails the test
        // instead of an index running out of range.
        const auto shown = m_sheet.shown.value(0).dapp;
        QVERIFY(shown);
        QCOMPARE(shown->url, QStringLiteral("https://d.example/b")); // the row with a category
        QCOMPARE(shown->isFavorite, std::optional<bool>(true));       // the exact URL's favourite

        RiskTips t = tips();
        QCOMPARE(t.getDappInfo(QStringLiteral("https://other.example/x"))->url, QStringLiteral("https://other.example/"));
        QVERIFY(!t.getDappInfo(QStringLiteral("https://none.example/")));
        QVERIFY(!t.getDappInfo(QStringLiteral("not a url")));
    }

    void texts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("address");
        QTest::addColumn<bool>("url");
        QTest::newRow("address") << kAddr << true << false;
        // The check goes by length, 2 + 40 = 42 characters, and does not ask for hex digits.
        QTest::newRow("not hex but 42 long") << (QStringLiteral("0x") + QString(40, u'z')) << true << false;
        // Blanks at both ends are ignored: the text is 45 long, the address in it 42.
        QTest::newRow("address with spaces") << (QStringLiteral("  ") + kAddr + QStringLiteral(" ")) << true << false;
        QTest::newRow("41 long") << kAddr.left(41) << false << false;
        QTest::newRow("https url") << kDappUrl << false << true;
        QTest::newRow("scheme and path") << QStringLiteral("about:blank") << false << true;
        QTest::newRow("no scheme") << QStringLiteral("d.example/x") << false << false;
        QTest::newRow("empty") << QString() << false << false;
    }
    void texts()
    {
        QFETCH(QString, input);
        QFETCH(bool, address);
        QFETCH(bool, url);
        QCOMPARE(RiskTips::isWalletAddress(input), address);
        QCOMPARE(RiskTips::isUrl(input), url);
        // Whatever is not a URL gets the token wording, even an empty text.
        QCOMPARE(RiskTips::getTipsText(input, QStringLiteral("forbid")), url ? kDappForbid : kTokenForbid);
        QCOMPARE(RiskTips::getTipsText(input, QStringLiteral("prompt")), url ? kDappPrompt : kTokenPrompt);
    }

    void riskLabels()
    {
        // Two entries for 0xaa come before the one that counts: white is no risk, and the action
        // watch has no label. The search must go past them to the prompt entry, whose address
        // matches in any case.
        const QList<CheckAddressInfo> all{
            verdict(QStringLiteral("0xaa"), QStringLiteral("white"), QStringLiteral("forbid")),
            verdict(QStringLiteral("0xaa"), QStringLiteral("black"), QStringLiteral("watch")),
            verdict(QStringLiteral("0xAA"), QStringLiteral("black"), QStringLiteral("prompt")),
            verdict(QStringLiteral("0xbb"), QStringLiteral("black"), QStringLiteral("forbid")),
        };
        const auto prompt = RiskTips::getRiskTextInfo(all, {QStringLiteral("0xcc"), QStringLiteral("0xaA")});
        QVERIFY(prompt);
        QCOMPARE(prompt->text, QStringLiteral("潜在风险"));
        QCOMPARE(prompt->textColor, QColor(0xF9, 0x7D, 0x03));
        QCOMPARE(prompt->color, QColor(0xF9, 0x7D, 0x03, 0x1A));
        const auto forbid = RiskTips::getRiskTextInfo(all, {QStringLiteral("0xBB")});
        QCOMPARE(forbid->text, QStringLiteral("高风险"));
        // Colours are written as decimal ARGB numbers: 4293937470 is 0xFFF0493E and 451955006 is
        // 0x1AF0493E, the same red once opaque and once with alpha 0x1A.
        QCOMPARE(qv::json::dump(forbid->toJson()),
                 std::string("{\"text\":\"高风险\",\"textColor\":4293937470,\"color\":451955006}"));
        QVERIFY(!RiskTips::getRiskTextInfo(all, {QStringLiteral("0xcc")}));

        risks().addHiveRisk(QStringLiteral("0xbb"), all[3]);
        QCOMPARE(tips().riskLabel({QStringLiteral("0xBB")}), forbid);

        // The tag: none without a label; else the label's colours and text.
        QVERIFY(!riskTextWidget(tips(), {QStringLiteral("0xcc")}));
        std::unique_ptr<RiskTag> tag(riskTextWidget(tips(), {QStringLiteral("0xBB")}));
        QVERIFY(tag);
        QCOMPARE(tag->info(), *forbid);
        tag->resize(tag->sizeHint());
        const QImage image = tag->grab().toImage();
        bool inked = false; // the icon and text in the label's red
        for (int y = 0; y < image.height() && !inked; ++y) {
            for (int x = 0; x < image.width() && !inked; ++x) {
                const QColor c = image.pixelColor(x, y);
                // The label's red is 240, 73, 62. The limits leave room for smoothed edges, but
                // the faint background mixes in too little red to pass on a light ground.
                inked = c.red() > 200 && c.green() < 110 && c.blue() < 100;
            }
        }
        QVERIFY(inked);
        // Padding, icon and gap add up to a tag without text, so a wider hint means the text was
        // measured too.
        QVERIFY(tag->sizeHint().width() > RiskTag::kPadH * 2 + RiskTag::kIconSize + RiskTag::kGap);
    }

    void pickStored_data()
    {
        QTest::addColumn<QList<DappInfoData>>("rows");
        QTest::addColumn<QString>("picked"); // "" : none
        const QString url = QStringLiteral("https://d.example/x");
        const DappInfoData exact = dappRow(url);
        const DappInfoData exactFav = dappRow(url, {}, true);
        const DappInfoData sibling = dappRow(QStringLiteral("https://d.example/y"));
        // The host is written with a capital, so it matches only if case is ignored.
        const DappInfoData siblingFav = dappRow(QStringLiteral("https://D.example/z"), {}, true);
        const DappInfoData foreignFav = dappRow(QStringLiteral("https://e.example/x"), {}, true);
        // The better row stands second, so rank and not position decides; the next three rows do
        // the same.
        QTest::newRow("exact favourite first") << QList{siblingFav, exactFav} << url;
        QTest::newRow("then a same-host favourite") << QList{exact, siblingFav} << siblingFav.url;
        QTest::newRow("then the exact row") << QList{sibling, exact, foreignFav} << url;
        QTest::newRow("then the first same-host row") << QList{foreignFav, sibling} << sibling.url;
        QTest::newRow("no row of the host") << QList{foreignFav} << QString();
    }
    void pickStored()
    {
        QFETCH(QList<DappInfoData>, rows);
        QFETCH(QString, picked);
        const auto row = DappFavorite::pickStored(rows, QStringLiteral("https://d.example/x"));
        QCOMPARE(row ? row->url : QString(), picked);
        QVERIFY(!DappFavorite::pickStored(rows, QStringLiteral("no host")));
    }

    // The steps share one database: the favourite set on d.example and the e.example row added
    // here are what the merges at the end find.
    void persistFavourites()
    {
        addDapp(dappRow(QStringLiteral("https://d.example/a")));
        // A row of the host: its flag is set, nothing inserted.
        QVERIFY(DappFavorite::persist(m_db.get(), true, std::nullopt, QStringLiteral(" https://d.example/new ")));
        QList<DappInfoData> rows = m_db->dapps().findAllDapps().value();
        // The given URL is trimmed and has no row of its own; the row /a is taken because the host
        // is the same.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].isFavorite, std::optional<bool>(true));

        // Unfavouriting a URL without rows changes nothing.
        QVERIFY(DappFavorite::persist(m_db.get(), false, std::nullopt, QStringLiteral("https://e.example/")));
        QCOMPARE(m_db->dapps().findAllDapps().value().size(), 1);

        // Favouriting one: a new row named after the DApp, else its host.
        DappInfoData shown = dappRow(QStringLiteral("https://e.example/"), QStringLiteral("games"));
        // Only blanks, so the name counts as missing and the host takes its place.
        shown.name = QStringLiteral("  ");
        shown.logo = QStringLiteral("https://e.example/logo.png");
        QVERIFY(DappFavorite::persist(m_db.get(), true, shown, QStringLiteral("https://e.example/")));
        const auto added = m_db->dapps().findDappByUrl(QStringLiteral("https://e.example/")).value();
        QVERIFY(added);
        QCOMPARE(added->name, QStringLiteral("e.example"));
        QCOMPARE(added->category.value(), QStringLiteral("games"));
        QCOMPARE(added->logo.value(), QStringLiteral("https://e.example/logo.png"));
        QCOMPARE(added->isFavorite, std::optional<bool>(true));

        QCOMPARE(DappFavorite::persist(m_db.get(), true, shown, QStringLiteral("  ")).error(),
                 QStringLiteral("empty dapp url"));
        QCOMPARE(DappFavorite::persist(nullptr, true, shown, QStringLiteral("https://e.example/")).error(),
                 QStringLiteral("AppDatabase not registered"));

        // The prompt shows the DApp with the stored flag; without a database, unchanged.
        const DappInfoData plain = dappRow(QStringLiteral("https://d.example/zz"));
        // plain has the flag false and no row of its own; the true comes from the host's row /a.
        QCOMPARE(DappFavorite::mergeForPrompt(m_db.get(), plain, plain.url)->isFavorite, std::optional<bool>(true));
        QCOMPARE(DappFavorite::mergeForPrompt(nullptr, plain, plain.url)->isFavorite, std::optional<bool>(false));
        QCOMPARE(DappFavorite::mergeForPrompt(m_db.get(), std::nullopt, QStringLiteral("https://e.example/q"))->url,
                 QStringLiteral("https://e.example/"));
    }

    // The browser's "Favorite" of a page: its origin's row becomes a
    // favourite, or, where no row has the origin (none at all, or only the
    // page's own visit row), a new favourite row is stored; the check sheet
    // shows the star the next time the page is opened.
    void browserFavouriteShownByTheCheckSheet_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("no rows") << QStringList() << 1;
        QTest::newRow("the origin's row") << QStringList{kDappOrigin} << 1;
        // Unlike persist, this does not reuse a row that only shares the host, so the visit row
        // stays and a second one is added.
        QTest::newRow("the page's visit row only") << QStringList{kDappUrl} << 2;
        QTest::newRow("another site's row") << QStringList{QStringLiteral("https://other.example")} << 2;
    }
    void browserFavouriteShownByTheCheckSheet()
    {
        QFETCH(QStringList, stored);
        QFETCH(int, rowsAfter);
        for (const QString &url : stored)
            addDapp(dappRow(url));
        DappInfoData page;
        page.url = kDappOrigin;
        page.name = QStringLiteral(" Swap ");
        QVERIFY(DappFavorite::favoriteOrigin(m_db.get(), kDappOrigin, page));
        const QList<DappInfoData> rows = m_db->dapps().findAllDapps().value();
        QCOMPARE(rows.size(), rowsAfter);
        const auto origin = m_db->dapps().findDappByUrl(kDappOrigin).value();
        QVERIFY(origin);
        QCOMPARE(origin->isFavorite, std::optional<bool>(true));
        // Checked only for a new row, whose name comes from the page with its blanks trimmed.
        if (!stored.contains(kDappOrigin))
            QCOMPARE(origin->name, QStringLiteral("Swap"));
        for (const DappInfoData &row : rows)
            if (row.url != kDappOrigin)
                QCOMPARE(row.isFavorite.value_or(false), false);

        QVERIFY(await(tips().checkDapp(kDappUrl)));
        QCOMPARE(m_sheet.shown.size(), 1);
        QVERIFY(m_sheet.shown[0].dapp);
        // The page itself has no favourite row; the star comes from the origin's row on the same
        // host.
        QCOMPARE(m_sheet.shown[0].dapp->isFavorite, std::optional<bool>(true));
    }

    // A favourite that cannot be stored is reported, never as stored.
    void browserFavouriteFailures()
    {
        QCOMPARE(DappFavorite::favoriteOrigin(nullptr, kDappOrigin, std::nullopt).error(),
                 QStringLiteral("AppDatabase not registered"));
        QCOMPARE(DappFavorite::favoriteOrigin(m_db.get(), QStringLiteral(" "), std::nullopt).error(),
                 QStringLiteral("empty dapp url"));
        // The table gone: the write fails and says so.
        QVERIFY(m_db->connection().exec("DROP TABLE dapp_info"));
        // Later tests still find the table, since init() opens a new database for each of them.
        QVERIFY(!DappFavorite::favoriteOrigin(m_db.get(), kDappOrigin, std::nullopt));
    }
};

QV_TEST_MAIN(TestRiskTips)

} // namespace tst_risk_tips

#include "tst_risk_tips.moc"
