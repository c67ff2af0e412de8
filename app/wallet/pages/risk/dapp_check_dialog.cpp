#include "app/wallet/pages/risk/dapp_check_dialog.h"

#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/app_navigator.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/create/wallet_create_import_page.h"
#include "app/wallet/pages/widgets/manage_util.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/hive/risk_manager.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/risk/risk_dialogs.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

const QColor kForbid(0xF0, 0x49, 0x3E);
const QColor kPrompt(0xF9, 0x7D, 0x03);

// The DApp logo: the network picture, else the placeholder.
class DappLogo : public QWidget
{
public:
    DappLogo(const QString &url, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(44, 44);
        if (url.isEmpty())
            return;
        QPointer<DappLogo> self(this);
        AppImageCache::manager().fetchImage(url, {}, this, [self](QImage image) {
            if (self && !image.isNull()) {
                self->m_image = image;
                self->update();
            }
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        p.setClipPath(clip);
        if (!m_image.isNull()) {
            p.drawImage(rect(), m_image);
            return;
        }
        p.fillRect(rect(), MobileTone::color(&MobileTone::fillMuted));
        p.drawPixmap(10, 10, AppIcons::namedPixmap(QStringLiteral("apps"), 24, MobileTone::color(&MobileTone::hint)));
    }

private:
    QImage m_image;
};

QString hostOf(const QString &address)
{
    const QUrl url(address.trimmed());
    if (url.isValid() && !url.host().isEmpty())
        return url.host();
    // A bare host without a scheme.
    const QUrl withScheme(QStringLiteral("https://") + address.trimmed());
    return withScheme.isValid() ? withScheme.host() : QString();
}

} // namespace

DappCheckDialog::DappCheckDialog(std::optional<DappInfoData> dapp, CheckAddressInfo checkInfo,
                                 std::optional<QString> tips, Stores stores, QWidget *parent)
    : QWidget(parent), m_dapp(std::move(dapp)), m_info(std::move(checkInfo)), m_tips(std::move(tips)),
      m_stores(stores)
{
    setObjectName(QStringLiteral("dapp-check-dialog"));
    m_favorite = m_dapp ? m_dapp->isFavorite.value_or(false) : false;

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(15, 15, 15, 15);
    box->setSpacing(0);

    // Header.
    auto *header = new AppCard(MobileTone::color(&MobileTone::page), 12, QColor(), this);
    auto *hr = new QHBoxLayout(header);
    hr->setContentsMargins(12, 12, 12, 12);
    hr->setSpacing(12);
    hr->addWidget(new DappLogo(m_dapp ? m_dapp->logo.value_or(QString()) : QString(), header));
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    auto *name = plainLabel(shownName(), 15, 600, MobileTone::color(&MobileTone::text), header, false);
    name->setObjectName(QStringLiteral("dapp-check-name"));
    names->addWidget(name);
    auto *by = plainLabel(walletStrings()->serviceProvidedBy(provider()), 12, 400, MobileTone::color(&MobileTone::muted), header);
    by->setObjectName(QStringLiteral("dapp-check-provider"));
    names->addWidget(by);
    hr->addLayout(names, 1);
    auto *fav = AppTapArea::holder([this] { toggleFavorite(); }, header);
    fav->setObjectName(QStringLiteral("dapp-check-favorite"));
    fav->setFixedSize(28, 28);
    m_favoriteIcon = new AppIconView(QString(), 20, QColor(), fav);
    m_favoriteIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_favoriteIcon->move(4, 4);
    hr->addWidget(fav, 0, Qt::AlignVCenter);
    box->addWidget(header);
    box->addSpacing(15);

    // The roster's warning.
    if (m_tips) {
        const QColor warn = isForbidden() ? kForbid : kPrompt;
        QColor tint = warn;
        tint.setAlpha(26);
        auto *banner = new AppCard(tint, 12, QColor(), this);
        banner->setObjectName(QStringLiteral("dapp-check-banner"));
        auto *br = new QHBoxLayout(banner);
        br->setContentsMargins(15, 10, 15, 10);
        br->setSpacing(10);
        br->addWidget(new AppIconView(isForbidden() ? QStringLiteral("block") : QStringLiteral("error"), 28, warn,
                                         banner),
                      0, Qt::AlignVCenter);
        // The text in the theme's readable tone of the warning (the tint shows the colour).
        auto *text = plainLabel(m_tips->isEmpty() ? QStringLiteral("--") : *m_tips, 12, 400,
                                 MobileTone::color(isForbidden() ? &MobileTone::danger : &MobileTone::warning), banner);
        text->setObjectName(QStringLiteral("dapp-check-tips"));
        br->addWidget(text, 1);
        box->addWidget(banner);
        box->addSpacing(15);
    }

    // The statement line; only "Risk statement" reacts.
    auto *statement = new QHBoxLayout;
    statement->setSpacing(6);
    statement->addWidget(new AppIconView(QStringLiteral("check_circle"), 16, MobileTone::color(&MobileTone::accentText), this));
    statement->addWidget(plainLabel(wt(u"i_have_read_and_agree"), 12, 400, MobileTone::color(&MobileTone::textSecondary), this, false));
    auto *link = AppTapArea::holder([this] { onInstructions(); }, this);
    link->setObjectName(QStringLiteral("dapp-check-statement"));
    auto *lr = new QHBoxLayout(link);
    lr->setContentsMargins(0, 0, 0, 0);
    auto *linkText = plainLabel(wt(u"risk_statement"), 12, 400, MobileTone::color(&MobileTone::accentText), link, false);
    linkText->setAttribute(Qt::WA_TransparentForMouseEvents);
    lr->addWidget(linkText);
    statement->addWidget(link);
    statement->addStretch(1);
    box->addLayout(statement);

    // "Don't show again", never for a forbidden address.
    if (!isForbidden()) {
        box->addSpacing(20);
        auto *row = AppTapArea::holder([this] { onSelected(); }, this);
        row->setObjectName(QStringLiteral("dapp-check-dont-show"));
        auto *rr = new QHBoxLayout(row);
        rr->setContentsMargins(0, 0, 0, 0);
        rr->setSpacing(8);
        m_selectedIcon = new AppIconView(QString(), 16, QColor(), row);
        rr->addWidget(m_selectedIcon);
        auto *label = plainLabel(wt(u"dont_show_again"), 12, 400, MobileTone::color(&MobileTone::textSecondary), row, false);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        rr->addWidget(label);
        rr->addStretch(1);
        box->addWidget(row);
    }
    box->addSpacing(12);

    if (isForbidden()) {
        auto *ok = walletPillButton(mt("acknowledged"), &MobileTone::accentDeep, &MobileTone::onAccent, 42, 44, this);
        ok->setObjectName(QStringLiteral("dapp-check-acknowledged"));
        ok->setTextSize(15);
        ok->setTextWeight(500);
        ok->setMinimumWidth(ok->fontMetrics().horizontalAdvance(ok->labelText()) + 88);
        connect(ok, &QAbstractButton::clicked, this, [this] { cancel(); });
        box->addWidget(ok, 0, Qt::AlignHCenter);
    } else {
        auto *buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(0);
        auto *cancelButton = deleteBottomButton(mt("cancel"), &MobileTone::text, [this] { cancel(); }, this);
        cancelButton->setObjectName(QStringLiteral("dapp-check-cancel"));
        auto *enter = nextBottomButton(wt(u"confirm_enter"), [this] { confirm(); }, this);
        enter->setObjectName(QStringLiteral("dapp-check-enter"));
        buttons->addWidget(cancelButton, 1);
        buttons->addWidget(enter, 1);
        box->addLayout(buttons);
    }
    syncMarks();
}

QString DappCheckDialog::getMiddleText(const QString &url)
{
    if (url.isEmpty())
        return QString();
    QString rest = url;
    rest.remove(QStringLiteral("http://"));
    rest.remove(QStringLiteral("https://"));
    const QStringList pieces = rest.split(u'.');
    if (pieces.size() < 2)
        return QString();
    return pieces.at(pieces.size() - 2);
}

QString DappCheckDialog::shownName() const
{
    if (m_dapp && !m_dapp->name.isEmpty())
        return m_dapp->name;
    return getMiddleText(m_info.address);
}

QString DappCheckDialog::provider() const
{
    if (!m_info.address.isEmpty()) {
        const QString host = hostOf(m_info.address);
        if (!host.isEmpty())
            return host;
    }
    return wt(u"other_third_party");
}

bool DappCheckDialog::isForbidden() const
{
    return m_info.action == u"forbid";
}

void DappCheckDialog::confirm()
{
    if (m_stores.risks)
        confirmDappCheck(*m_stores.risks, m_info, m_selected);
    closeWalletRoute(this, true);
}

void DappCheckDialog::cancel()
{
    closeWalletRoute(this, false);
}

void DappCheckDialog::onSelected()
{
    m_selected = !m_selected;
    syncMarks();
}

void DappCheckDialog::toggleFavorite()
{
    const bool old = m_favorite;
    m_favorite = !old;
    syncMarks();
    const QString url = m_dapp ? m_dapp->url : QString();
    const bool stored = m_stores.data && DappBook(*m_stores.data).setFavorite(m_favorite, m_dapp, url).ok();
    if (!stored) {
        m_favorite = old;
        syncMarks();
    }
}

void DappCheckDialog::onInstructions()
{
    auto *statement = new StatementDialog;
    const QWidget *nav = walletNavigatorFor(this);
    WalletSheetOptions options;
    options.background = MobileTone::surface();
    options.maxHeight = nav ? int(nav->height() * 0.75) : 600;
    statement->setMinimumHeight(options.maxHeight);
    showWalletBottomSheet(this, statement, options);
}

void DappCheckDialog::syncMarks()
{
    m_favoriteIcon->setIcon(m_favorite ? QStringLiteral("favorite") : QStringLiteral("favorite_border"),
                            m_favorite ? QColor(0xFE2C55) : QColor(0x8A93A6));
    if (m_selectedIcon) {
        m_selectedIcon->setIcon(m_selected ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                                MobileTone::color(m_selected ? &MobileTone::accentText : &MobileTone::muted));
    }
}

void DappCheckDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), MobileTone::color(&MobileTone::surface));
}

} // namespace qv::wallet
