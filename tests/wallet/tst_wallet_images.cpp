// The wallet's asset catalogue and the built-in chain and token icons
// (package pictures and Material icons).

#include "app/wallet/pages/widgets/asset_image_view.h"
#include "app/wallet/services/assets/wallet_assets.h"
#include "app/wallet/storage/db/app_database.h"
#include "testutil/test_main.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace tst_wallet_images {

using namespace qv::wallet;

namespace {

// True at the first pixel that is not fully transparent. A null pixmap gives an image of 0 by 0,
// the loops do not run and the answer is false, so a picture that failed to load counts as having
// no ink. ARGB32 keeps the alpha of each pixel for qAlpha().
bool hasInk(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

} // namespace

class TestWalletImages : public QObject
{
    Q_OBJECT
private slots:
    // The three keys are compared as they stand, letter case included: the USDT address in lower
    // case and NATIVE in capitals find nothing, and a token of chain 56 is not found on chain 1.
    // An empty path in a row means no built-in icon.
    void tokenIcon_data()
    {
        QTest::addColumn<QString>("chainType");
        QTest::addColumn<QString>("chainId");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("path");
        const QString usdt = QStringLiteral("0x55d398326f99059fF775485246999027B3197955");
        const QString usdc = QStringLiteral("0x8AC76a51cc950d9822D68b83fE1Ad97B32Cd580d");
        QTest::newRow("bnb chain coin") << "evm" << "56" << "native" << "assets/icons/chain/bsc.png";
        QTest::newRow("ethereum coin") << "evm" << "1" << "native" << "assets/icons/chain/eth.png";
        QTest::newRow("testnet coin") << "evm" << "97" << "native" << "";
        QTest::newRow("other family") << "tron" << "56" << "native" << "";
        QTest::newRow("usdt on bnb chain") << "evm" << "56" << usdt << "assets/icons/chain/usdt.png";
        QTest::newRow("usdc on bnb chain") << "evm" << "56" << usdc << "assets/icons/chain/usdc.png";
        QTest::newRow("usdt in lower case") << "evm" << "56" << usdt.toLower() << "";
        QTest::newRow("usdt address on ethereum") << "evm" << "1" << usdt << "";
        QTest::newRow("native in upper case") << "evm" << "56" << "NATIVE" << "";
    }
    void tokenIcon()
    {
        QFETCH(QString, chainType);
        QFETCH(QString, chainId);
        QFETCH(QString, token);
        QFETCH(QString, path);
        const std::optional<QString> icon = getAssetTokenIcon(chainType, chainId, token);
        // No icon and an icon with an empty path look the same here. The next check tells them
        // apart, as the catalogue holds only paths ending in .png.
        QCOMPARE(icon.value_or(QString()), path);
        if (icon)
            QVERIFY(WalletAssets::paths().contains(*icon));
    }

    void catalogue()
    {
        const QStringList &paths = WalletAssets::paths();
        QCOMPARE(paths.size(), 74);
        // A set drops repeats, so the same count proves that no path is listed twice. Adding an
        // asset means raising both numbers.
        QCOMPARE(QSet<QString>(paths.cbegin(), paths.cend()).size(), 74);
        QVERIFY(paths.contains(QStringLiteral("assets/icons/eyse_off.png")));
        QVERIFY(paths.contains(QStringLiteral("assets/images/system/icon_warning.png")));
        const QStringList pictures{QStringLiteral("assets/images/home_background.png"),
                                   QStringLiteral("assets/images/home/top_main_banner.png")};
        for (const QString &path : paths) {
            QVERIFY2(path.endsWith(QLatin1String(".png")), qPrintable(path));
            // Each asset needs a Material icon name, save the two pictures listed above; a new
            // asset without one has to be added to that list to pass.
            QVERIFY2(!AssetGenImage{path}.materialIcon().isEmpty() || pictures.contains(path), qPrintable(path));
        }
        for (const QString &path : WalletAssets::bundledPaths())
            QVERIFY(paths.contains(path));
    }

    // Every Material name of the table is an icon of Debian's font: its
    // ligature draws one glyph about one em wide, where an unknown name
    // would be set as its letters.
    void materialNamesExist()
    {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        if (id < 0)
            QSKIP("Material icon font not installed");
        QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
        font.setPixelSize(48);
        // Without this Qt may take missing glyphs from another font, and the width would no longer
        // be that of the icon font alone.
        font.setStyleStrategy(QFont::NoFontMerging);
        const QFontMetricsF metrics(font);
        for (const QString &path : WalletAssets::paths()) {
            const QString name = AssetGenImage{path}.materialIcon();
            if (name.isEmpty())
                continue;
            // One em is 48 px here, so 60 px allows a glyph 1.25 em wide; a name set as separate
            // letters adds up their widths.
            QVERIFY2(metrics.horizontalAdvance(name) <= 60, qPrintable(path + u' ' + name));
            // A narrow width does not prove that something is drawn, so the pixmap is checked as
            // well.
            QVERIFY2(hasInk(AssetGenImage{path}.pixmap(24, Qt::black)), qPrintable(path));
        }
    }

    // The lookup reads a real plain database, and the factory records each request instead of
    // loading a logo. The icon that is built in must not reach the factory; the other two must.
    void balanceTokenIcon()
    {
        QTemporaryDir dir;
        // Declared after the folder, so the database closes before the folder is removed.
        auto db = AppDatabase::openPlain(dir.filePath(QStringLiteral("w.sqlite"))).value();
        TokenData token;
        token.address = QStringLiteral("0xToken");
        token.chainid = QStringLiteral("56");
        token.chainType = QStringLiteral("evm");
        token.name = token.symbol = QStringLiteral("TKN");
        token.decimals = 18;
        token.coinLogo = QStringLiteral("https://logo.example/t.png");
        QVERIFY(db->insertOne(TokenCompanion::fromRow(token)));

        QList<NetworkIconRequest> asked;
        const NetworkIconViewFactory factory = [&asked](const NetworkIconRequest &r, QWidget *parent) {
            asked.append(r);
            return new QWidget(parent);
        };
        // The stored logo, read as the pages read it.
        const TokenLogoLookup logoOf = [&db](const QString &type, const QString &chain, const QString &address) {
            // Two things may be absent: the query can fail, or it can succeed without a row. Both
            // give an empty logo.
            const auto row = db->tokens().oneTokenByChainAddress(type, chain, address);
            return row && row.value() ? row.value()->coinLogo : QString();
        };
        QWidget parent;
        auto *builtIn = qobject_cast<AssetImageView *>(buildAddressBalanceTokenIcon(
            logoOf, factory, QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("native"), {}, 24, &parent));
        QVERIFY(builtIn);
        QCOMPARE(builtIn->asset().path, QStringLiteral("assets/icons/chain/bsc.png"));
        QCOMPARE(builtIn->size(), QSize(24, 24));
        QVERIFY(asked.isEmpty());

        QVERIFY(buildAddressBalanceTokenIcon(logoOf, factory, QStringLiteral("evm"), QStringLiteral("56"),
                                             QStringLiteral("0xToken"), QStringLiteral("fb"), 32, &parent));
        // Chain 97 has no built-in coin icon, as tokenIcon_data() shows, so even the native coin
        // goes to the factory here.
        QVERIFY(buildAddressBalanceTokenIcon(logoOf, factory, QStringLiteral("evm"), QStringLiteral("97"),
                                             QStringLiteral("native"), {}, 32, &parent));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].logoUrl, QStringLiteral("https://logo.example/t.png"));
        QCOMPARE(asked[0].size, 32);
        QCOMPARE(asked[0].tokenAddress, QStringLiteral("0xToken"));
        QCOMPARE(asked[0].fallback.toString(), QStringLiteral("fb"));
        QVERIFY(asked[1].logoUrl.isEmpty()); // not stored: the view falls back to the network logo
        QCOMPARE(asked[1].chainId, QStringLiteral("97"));
    }

    void bundledPictures()
    {
        // One chain icon stands for the whole package: without it the test is skipped, with it
        // every bundled path must be there.
        if (!QFile::exists(QStringLiteral(":/wallet/assets/icons/chain/bsc.png")))
            QSKIP("the icon package was not set up; chain assets draw Material icons");
        for (const QString &path : WalletAssets::bundledPaths()) {
            const AssetGenImage asset{path};
            QCOMPARE(asset.bundledResource(), QStringLiteral(":/wallet/") + path);
            const QPixmap p = asset.pixmap(32, Qt::black, 2.0);
            // 32 logical pixels at a ratio of 2.0 make 64 real ones; the ratio is stored in the
            // pixmap, so it still draws 32 wide.
            QCOMPARE(p.size(), QSize(64, 64));
            QCOMPARE(p.devicePixelRatio(), 2.0);
            QVERIFY(hasInk(p));
        }
        QVERIFY(AssetGenImage{QStringLiteral("assets/icons/close.png")}.bundledResource().isEmpty());
    }
};

QV_TEST_MAIN(TestWalletImages)

} // namespace tst_wallet_images

#include "tst_wallet_images.moc"
