/*
 * Draws the icon of a chain or token from the best source at hand, chosen anew at each paint. The
 * first show event starts the fetches, each callback stores its image and asks for a repaint, and
 * paintEvent lets shown() pick the source. builtInIcon() steers both ends: where it has a picture,
 * the icon store isn't asked at all.
 */
#include "app/wallet/pages/widgets/network_icon_view.h"

#include "app/wallet/pages/widgets/widgets_style.h"

#include "app/ui/app_image_cache.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/services/assets/wallet_assets.h"
#include "platform/app_config.h"
#include "platform/log.h"

#include <QDebug>
#include <QPainter>

namespace qv::wallet {

NetworkIconView::NetworkIconView(QString chainId, QString chainType, QString tokenAddress, QString name, int size,
                                 QString imageUrl, QWidget *parent)
    : QWidget(parent)
    , m_chainId(std::move(chainId))
    , m_chainType(std::move(chainType))
    , m_tokenAddress(std::move(tokenAddress))
    , m_name(std::move(name))
    , m_size(size)
    , m_imageUrl(std::move(imageUrl))
{
    setFixedSize(size, size);
}

bool NetworkIconView::onlyChain() const
{
    return m_tokenAddress.isEmpty() || m_tokenAddress == QLatin1String("native");
}

std::optional<QString> NetworkIconView::builtInIcon() const
{
    // Only the chain id decides here, not the chain type: "1" gives eth.png whatever m_chainType
    // holds.
    if (onlyChain()) {
        if (m_chainId == QLatin1String("1"))
            return QStringLiteral("assets/icons/chain/eth.png");
        if (m_chainId == QLatin1String("56"))
            return QStringLiteral("assets/icons/chain/bsc.png");
        return std::nullopt;
    }
    // Both addresses share one picture. The comparison is case-sensitive, so an address has to
    // arrive in exactly this mixed-case spelling to match.
    if (m_tokenAddress == QLatin1String("0x55d398326f99059fF775485246999027B3197955")
        || m_tokenAddress == QLatin1String("0x8512E197AFBd5a8e81a2FE836a64f94f8a519611"))
        return QStringLiteral("assets/icons/chain/usdt.png");
    if (m_tokenAddress == QLatin1String("0x8AC76a51cc950d9822D68b83fE1Ad97B32Cd580d"))
        return QStringLiteral("assets/icons/chain/usdc.png");
    return std::nullopt;
}

QString NetworkIconView::iconStoreUrl() const
{
    AppConfig &config = AppConfig::instance();
    const QString key = QString::fromLatin1(kIconStoreSetting);
    config.registerDefault(key, QStringLiteral("https://icons.wallet.unconfigured.invalid"));
    const QString base = config.text(key);
    // For example, type "evm" with chain id "137" gives "evm_chain_137". The token form carries
    // the address and not the chain id.
    const QString name = onlyChain() ? m_chainType + QStringLiteral("_chain_") + m_chainId
                                     : m_chainType + QStringLiteral("_token_") + m_tokenAddress;
    return base + QStringLiteral("/images/app/") + name + QStringLiteral(".png");
}

NetworkIconView::Shown NetworkIconView::shown() const
{
    // The order of these checks is the precedence. A null image means not loaded yet or failed,
    // and both fall through to the next source, so a built-in icon shows until the picture from
    // m_imageUrl arrives and replaces it.
    if (!m_image.isNull())
        return Shown::Image;
    if (builtInIcon())
        return Shown::BuiltIn;
    if (!m_storeImage.isNull())
        return Shown::Store;
    return Shown::Default;
}

void NetworkIconView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Loading waits for the first show, so an icon that is never shown fetches nothing. The flag
    // is not reset, so hiding and showing again starts no second fetch, even after a failed one.
    if (!m_requested)
        load();
}

void NetworkIconView::load()
{
    m_requested = true;
    // The callbacks may run after the widget is gone; the QPointer is null by then and they do
    // nothing.
    QPointer<NetworkIconView> self(this);
    if (!m_imageUrl.isEmpty()) {
        AppImageCache::manager().fetchImage(m_imageUrl, {}, this, [self](QImage image) {
            if (self) {
                self->m_image = image;
                self->update();
            }
        });
    }
    // Starts alongside the fetch of m_imageUrl rather than after its failure, so the store's
    // picture can stand in while the other loads.
    if (!builtInIcon()) {
        const QString url = iconStoreUrl();
        AppImageCache::manager().fetchImage(url, {}, this, [self, url](QImage image) {
            if (!self)
                return;
            if (image.isNull())
                qv::log::debugLine(qv::log::wallet(), u"[NetworkIconView] ", QStringLiteral("icon store failed: ") + url);
            // A failed fetch stores its null image too, which leaves shown() at the default.
            self->m_storeImage = image;
            self->update();
        });
    }
}

void NetworkIconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect box = rect();
    switch (shown()) {
    case Shown::Image:
        p.drawImage(box, m_image);
        return;
    case Shown::BuiltIn:
        // The optional holds a value here: shown() returns BuiltIn only when builtInIcon() has
        // one, and both read the same unchanged members.
        p.drawPixmap(box, AssetGenImage{*builtInIcon()}.pixmap(m_size, MobileTone::color(&MobileTone::accentText), devicePixelRatioF()));
        return;
    case Shown::Store:
        p.drawImage(box, m_storeImage);
        return;
    case Shown::Default:
        break;
    }
    if (onlyChain()) {
        p.drawPixmap(box, AssetGenImage{QStringLiteral("assets/icons/chain/unknown_chain.png")}.pixmap(
                              m_size, QColor(0x9AA0A6), devicePixelRatioF()));
        return;
    }
    // A LetterAvatar of the token's name (a blank shows an empty circle).
    p.setPen(Qt::NoPen);
    p.setBrush(MobileTone::color(&MobileTone::accent));
    p.drawEllipse(box);
    // The space stands in for an empty name and is trimmed away again below, leaving a bare
    // circle; "usdt" gives "U".
    const QString name = m_name.isEmpty() ? QStringLiteral(" ") : m_name;
    p.setPen(WalletStyle::Widgets::kLetter.ink());
    p.setFont(WalletStyle::Widgets::kLetter.font());
    p.drawText(box, Qt::AlignCenter, name.left(1).toUpper().trimmed());
}

} // namespace qv::wallet
