// Shots of the DApp center: the catalogue (loaded, loading, failed, empty),
// search, authorizations, the consent sheet and the payment PIN dialog.
#include "tools/uishots/uishot.h"

#include "app/ui/app_image_cache.h"
#include "app/web3/center/dapp_auth_page.h"
#include "app/web3/center/dapp_auth_sheet.h"
#include "app/web3/center/dapp_center_page.h"
#include "app/web3/center/dapp_center_port.h"
#include "app/web3/center/dapp_payment_sheet.h"
#include "app/web3/center/dapp_search_page.h"
#include "app/ui/dapp_theme.h"

#include <QBuffer>
#include <QCoroTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <chrono>

namespace {

// The .invalid top-level domain is reserved and never resolves, so a picture under this prefix
// can't come from the network. It has to be put into the image cache by seeded().
const QString kFixtures = QStringLiteral("https://fixtures.invalid/dapp/");

// Draws a small PNG in memory: a diagonal gradient from a (top left) to b (bottom right) with
// translucent white circles on it. The round flag picks the icon look, the other case the banner
// look.
QByteArray picture(QSize size, QColor a, QColor b, bool round)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(image.rect());
    p.setBrush(QColor(255, 255, 255, round ? 210 : 50));
    // An icon gets one circle in the centre: at 96 x 96 it sits at (48, 48) with radius 19.2. A
    // banner gets four fainter ones: at 700 x 300 their centres are at x = 140, 294, 448 and 602,
    // y = 135, with radius 66, so they don't touch.
    if (round)
        p.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), size.height() * 0.2, size.height() * 0.2);
    else
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QPointF(size.width() * (0.2 + 0.22 * i), size.height() * 0.45), size.height() * 0.22,
                          size.height() * 0.22);
    // The painter must let go of the image before it is encoded below.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Stores a generated picture in the shared image cache under its URL and returns that URL for use
// in fixture data. The name is the key, so callers that reuse a name should pass the same size and
// colours; icon-0.png is seeded both by catalogue() and by the consent sheet shot.
QString seeded(const QString &name, QSize size, QColor a, QColor b, bool round = true)
{
    const QString url = kFixtures + name;
    AppImageCache::manager().seed(url, picture(size, a, b, round));
    return url;
}

DappInfo dapp(const QString &id, const QString &name, qint64 category, bool featured, const QString &icon,
              const QString &description = {})
{
    DappInfo d;
    d.id = id;
    d.name = name;
    d.categoryId = category;
    d.isFeatured = featured;
    // An empty argument leaves the field as DappInfo constructs it instead of storing an empty
    // string.
    if (!icon.isEmpty())
        d.iconUrl = icon;
    if (!description.isEmpty())
        d.description = description;
    return d;
}

// Builds ten apps and seeds their icons on the way. Categories cycle through 1, 2 and 3, so
// category 2 holds entries 1, 4 and 7. The six colour pairs repeat from entry 6 on.
QList<DappInfo> catalogue()
{
    const QList<std::pair<QColor, QColor>> colors{{0x7C3AED, 0xFE2C55}, {0x0EA5E9, 0x22C55E}, {0xF59E0B, 0xEF4444},
                                                  {0x6366F1, 0x0EA5E9}, {0x07C160, 0x059669}, {0xEC4899, 0x8B5CF6}};
    const QStringList names{"Pro Notes", "Token Swap", "Star Game", "Daily News", "Pay Demo", "Photo Lab",
                            "Translator", "Weather", "Market", "Fitness"};
    QList<DappInfo> out;
    for (int i = 0; i < names.size(); ++i) {
        const auto [a, b] = colors[i % colors.size()];
        const QString icon = i == 5 ? QString() // no icon: the placeholder tile
                                    : seeded(QStringLiteral("icon-%1.png").arg(i), {96, 96}, a, b);
        // Entries 0 and 2 are featured, and the odd entries carry the long description.
        out.append(dapp(QString::number(i), names[i], i % 3 + 1, i == 0 || i == 2, icon,
                        i % 2 ? QStringLiteral("A mini app of the local open platform with a longer description "
                                               "that wraps onto a second line")
                              : QString()));
    }
    return out;
}

// One authorization with all the details and one with only a name, an icon and a creation time, to
// show how the page copes with a sparse entry. The icon URLs match the names catalogue() seeds for
// entries 0 and 2.
QList<DappAuthorization> authorizations()
{
    DappAuthorization a;
    a.id = QStringLiteral("1");
    a.dappId = QStringLiteral("0");
    a.dappName = QStringLiteral("Pro Notes");
    a.dappIcon = kFixtures + QStringLiteral("icon-0.png");
    a.homeUrl = QStringLiteral("https://notes.fixtures.invalid/");
    a.scopes = {QStringLiteral("profile"), QStringLiteral("payment.create")};
    a.createdAt = QDateTime::currentDateTime().addDays(-13);
    a.lastUsedAt = QDateTime::currentDateTime().addSecs(-3600);
    DappAuthorization b;
    b.id = QStringLiteral("2");
    b.dappName = QStringLiteral("Star Game");
    b.dappIcon = kFixtures + QStringLiteral("icon-2.png");
    b.createdAt = QDateTime::currentDateTime().addDays(-400);
    return {a, b};
}

// Fixture data, answered at once (or never, for the loading shot).
class FixturePort : public DappCenterPort
{
public:
    // The mode mainly steers listDapps(). Ads are returned in Loaded alone, authorizations are
    // withheld in Empty alone, and the categories are the same in every mode.
    enum class Mode { Loaded, Loading, Failed, Empty };
    explicit FixturePort(Mode mode) : m_mode(mode) {}

    QCoro::Task<DappApiOutcome<DappListPage>> listDapps(qint64 categoryId, QString keyword, int) override
    {
        // Suspends for an hour, far longer than a shot needs, so the page keeps waiting. The event
        // loop stays free meanwhile, because this is a coroutine sleep and not a blocking one.
        if (m_mode == Mode::Loading)
            co_await QCoro::sleepFor(std::chrono::hours(1));
        if (m_mode == Mode::Failed)
            co_return DappApiOutcome<DappListPage>::failed(QStringLiteral("network_error"));
        DappApiOutcome<DappListPage> out;
        // An empty result is a default outcome with no items, as opposed to the failed() outcome
        // above.
        if (m_mode == Mode::Empty)
            co_return out;
        for (const DappInfo &d : catalogue()) {
            // Category 0 stands for all categories, and an empty keyword is contained in every
            // name. Category 2 without a keyword gives Token Swap, Pay Demo and Weather.
            if ((categoryId == 0 || d.categoryId == categoryId) && d.name.contains(keyword, Qt::CaseInsensitive))
                out.value.items.append(d);
        }
        // The total is fixed and larger than the ten entries, whatever the filter leaves. The page
        // number is ignored, so each request gets the same items.
        out.value.total = 42;
        co_return out;
    }
    QCoro::Task<QList<DappCategory>> listCategories() override
    {
        // The ids must stay 1 to 3, since catalogue() assigns its categories as i % 3 + 1.
        co_return QList<DappCategory>{{1, QStringLiteral("工具 Tools")}, {2, QStringLiteral("金融 Finance")},
                                      {3, QStringLiteral("游戏 Games")}};
    }
    QCoro::Task<QList<DiscoverAdvertisement>> fetchActiveAds() override
    {
        if (m_mode != Mode::Loaded)
            co_return {};
        DiscoverAdvertisement a;
        a.imageUrl = seeded(QStringLiteral("banner-1.png"), {700, 300}, 0x7C3AED, 0xFE2C55, false);
        a.targetType = QStringLiteral("dapp");
        a.targetValue = QStringLiteral("0");
        // The copy keeps the target, so both banners point to the app with id 0 and differ only in
        // their picture.
        DiscoverAdvertisement b = a;
        b.imageUrl = seeded(QStringLiteral("banner-2.png"), {700, 300}, 0x0EA5E9, 0x22C55E, false);
        co_return QList<DiscoverAdvertisement>{a, b};
    }
    QCoro::Task<QList<DappAuthorization>> listMyAuthorizations() override
    {
        co_return m_mode == Mode::Empty ? QList<DappAuthorization>() : authorizations();
    }
    QCoro::Task<std::optional<DappInfo>> getDetail(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> revokeAuthorization(QString) override { co_return true; }
    QCoro::Task<std::optional<DappExternalSubscription>> fetchExternalSubscription(QString home) override
    {
        // The home URL of the first authorization contains "notes", so that one gets a
        // subscription; the second has no home URL and gets none.
        if (!home.contains(QLatin1String("notes")))
            co_return std::nullopt;
        DappExternalSubscription s;
        s.active = true;
        s.price = QStringLiteral("4.99");
        s.periodDays = 30;
        // A fixed date, unlike the relative times in authorizations(), so the printed expiry
        // doesn't change from run to run.
        s.expiresAt = QDateTime(QDate(2026, 1, 14), QTime(9, 30));
        co_return s;
    }
    QCoro::Task<std::optional<DappExternalSubscription>> cancelExternalSubscription(QString, QString) override
    {
        co_return std::nullopt;
    }
    bool walletFeaturesEnabled() const override { return true; }
    QCoro::Task<bool> openDapp(QWidget *, DappInfo) override { co_return false; }
    void openUntrustedWeb(QWidget *, const QString &, const QString &) override {}

private:
    Mode m_mode;
};

// A window-sized backdrop for the dialogs.
QWidget *backdrop()
{
    auto *w = new QWidget;
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, DappTheme::color(DappTheme::bg()));
    w->setPalette(pal);
    return w;
}

} // namespace

QV_UISHOT(dapp_center_loaded, 1000, 760)
{
    // The page takes the port by reference, so the port is created first and handed to the page as
    // a child afterwards. The other page shots below follow the same order.
    auto *port = new FixturePort(FixturePort::Mode::Loaded);
    auto *page = new DappCenterPage(*port);
    port->setParent(page);
    return page;
}

QV_UISHOT(dapp_center_loading, 1000, 760)
{
    auto *port = new FixturePort(FixturePort::Mode::Loading);
    auto *page = new DappCenterPage(*port);
    port->setParent(page);
    return page;
}

QV_UISHOT(dapp_center_failed, 1000, 760)
{
    auto *port = new FixturePort(FixturePort::Mode::Failed);
    auto *page = new DappCenterPage(*port);
    port->setParent(page);
    return page;
}

QV_UISHOT(dapp_center_empty, 1000, 760)
{
    auto *port = new FixturePort(FixturePort::Mode::Empty);
    auto *page = new DappCenterPage(*port);
    port->setParent(page);
    return page;
}

QV_UISHOT(dapp_search_hint, 900, 700)
{
    auto *port = new FixturePort(FixturePort::Mode::Loaded);
    // waitFor() turns the coroutine into a plain call. listCategories() never suspends, so the
    // result is there at once.
    auto *page = new DappSearchPage(*port, QCoro::waitFor(port->listCategories()), {});
    port->setParent(page);
    return page;
}

QV_UISHOT(dapp_search_results, 900, 700)
{
    auto *port = new FixturePort(FixturePort::Mode::Loaded);
    auto *page = new DappSearchPage(*port, QCoro::waitFor(port->listCategories()), {});
    port->setParent(page);
    // Taps the category with id 2, for which the port holds three apps.
    page->onCategoryTap(2);
    return page;
}

QV_UISHOT(dapp_auth_page, 900, 760)
{
    auto *port = new FixturePort(FixturePort::Mode::Loaded);
    auto *page = new DappAuthPage(*port, authorizations());
    port->setParent(page);
    return page;
}

QV_UISHOT(dapp_auth_page_empty, 900, 600)
{
    // Empty mode matches the empty list passed to the page: asking the port for the authorizations
    // again would also give none.
    auto *port = new FixturePort(FixturePort::Mode::Empty);
    auto *page = new DappAuthPage(*port, {});
    port->setParent(page);
    return page;
}

QV_UISHOT(dapp_auth_sheet, 900, 760)
{
    QWidget *w = backdrop();
    // The returned widget is just the backdrop, so the shot names the sheet that has to appear on
    // it.
    ctx.mustShow << QStringLiteral("dappAuthSheet");
    // The icon is seeded here because this shot never runs catalogue().
    DappInfo d = dapp(QStringLiteral("0"), QStringLiteral("Pro Notes"), 1, true,
                      seeded(QStringLiteral("icon-0.png"), {96, 96}, 0x7C3AED, 0xFE2C55));
    d.homeUrl = QStringLiteral("https://notes.example.com/app");
    // A zero timer runs once control is back in the event loop, after this function has returned
    // the backdrop. Having w as context drops the call if the widget is gone by then, and d is
    // captured by copy because the local no longer exists.
    QTimer::singleShot(0, w, [w, d] {
        DappAuthSheet::open(w, d, {QStringLiteral("profile"), QStringLiteral("payment.create"), QStringLiteral("custom.scope")});
    });
    return w;
}

QV_UISHOT(dapp_payment_sheet, 900, 820)
{
    QWidget *w = backdrop();
    ctx.mustShow << QStringLiteral("dappPaymentSheet");
    QTimer::singleShot(0, w, [w] {
        DappPaymentSheet *sheet = DappPaymentSheet::open(w, QStringLiteral("4.99"), QStringLiteral("USDT"),
                                                         QStringLiteral("Pro Notes"), QStringLiteral("Monthly plan"));
        // Three digits are typed and nothing is confirmed, so the PIN stays partly entered.
        sheet->appendDigit(1);
        sheet->appendDigit(2);
        sheet->appendDigit(3);
    });
    return w;
}

QV_UISHOT(dapp_payment_sheet_hint, 900, 820)
{
    QWidget *w = backdrop();
    ctx.mustShow << QStringLiteral("dappPaymentSheet");
    QTimer::singleShot(0, w, [w] {
        DappPaymentSheet *sheet = DappPaymentSheet::open(w, {}, {}, {}, {});
        sheet->appendDigit(4);
        // Confirms after a single digit, with amount, currency and texts left empty.
        sheet->confirm();
    });
    return w;
}
