/*
 * Builds the sheet a user answers before a DApp address opens, and turns the answer into a closed
 * route. The constructor lays out header, warning, statement and actions once from the DApp, the
 * verdict and the tips; afterwards the tick and the favourite flag are the state that changes.
 * Their handlers flip a flag and call syncMarks(), which sets both icons from the flags. confirm()
 * and cancel() close the route with true or false, which is what the code awaiting the sheet
 * receives.
 */
#include "app/wallet/pages/risk/dapp_check_dialog.h"

#include "app/wallet/pages/risk/risk_style.h"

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

// The DApp logo: the network picture, else the placeholder.
class DappLogo : public QWidget
{
public:
    // An empty address leaves m_image null, so paintEvent() draws the placeholder. Otherwise the
    // picture arrives through the callback, which checks the QPointer before it touches a member,
    // in case the widget is gone by then. A null image is dropped and the placeholder stays.
    DappLogo(const QString &url, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(WalletStyle::DappCheck::kLogo, WalletStyle::DappCheck::kLogo);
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
        clip.addRoundedRect(QRectF(rect()), WalletStyle::DappCheck::kLogoRadius, WalletStyle::DappCheck::kLogoRadius);
        // Set before either picture is drawn, so the logo and the placeholder get the same rounded
        // corners.
        p.setClipPath(clip);
        if (!m_image.isNull()) {
            p.drawImage(rect(), m_image);
            return;
        }
        p.fillRect(rect(), MobileTone::color(&MobileTone::fillMuted));
        const int inset = (WalletStyle::DappCheck::kLogo - WalletStyle::DappCheck::kLogoPlaceholderIcon) / 2;
        p.drawPixmap(inset, inset, AppIcons::namedPixmap(QStringLiteral("apps"), WalletStyle::DappCheck::kLogoPlaceholderIcon,
                                                         MobileTone::color(&MobileTone::hint)));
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

// The parameters are moved from, so the body reads the members. The order matters: isForbidden()
// needs m_info, and syncMarks() uses m_favoriteIcon without a check, so it has to come after
// buildHeader().
DappCheckDialog::DappCheckDialog(std::optional<DappInfoData> dapp, CheckAddressInfo checkInfo,
                                 std::optional<QString> tips, Stores stores, QWidget *parent)
    : QWidget(parent), m_dapp(std::move(dapp)), m_info(std::move(checkInfo)), m_tips(std::move(tips)),
      m_stores(stores)
{
    setObjectName(QStringLiteral("dapp-check-dialog"));
    m_favorite = m_dapp ? m_dapp->isFavorite.value_or(false) : false;

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::DappCheck::kMargins);
    box->setSpacing(0);
    box->addWidget(buildHeader());
    box->addSpacing(WalletStyle::DappCheck::kSectionGap);
    // Tests for a value, not for text: without tips there is no banner, while empty tips still get
    // one that reads "--".
    if (m_tips) {
        box->addWidget(buildWarning());
        box->addSpacing(WalletStyle::DappCheck::kSectionGap);
    }
    buildStatement(box);
    box->addSpacing(WalletStyle::DappCheck::kActionsGap);
    buildActions(box);
    syncMarks();
}

// The DApp's logo, name and provider, and the favourite mark.
QWidget *DappCheckDialog::buildHeader()
{
    auto *header = new AppCard(WalletStyle::DappCheck::kHeader, this);
    auto *hr = new QHBoxLayout(header);
    hr->setContentsMargins(WalletStyle::DappCheck::kHeader.padding);
    hr->setSpacing(WalletStyle::DappCheck::kHeaderSpacing);
    hr->addWidget(new DappLogo(m_dapp ? m_dapp->logo.value_or(QString()) : QString(), header));
    auto *names = new QVBoxLayout;
    names->setSpacing(WalletStyle::DappCheck::kNamesSpacing);
    auto *name = plainLabel(shownName(), WalletStyle::DappCheck::kName, header, false);
    name->setObjectName(QStringLiteral("dapp-check-name"));
    names->addWidget(name);
    auto *by = plainLabel(walletStrings()->serviceProvidedBy(provider()), WalletStyle::DappCheck::kProvider, header);
    by->setObjectName(QStringLiteral("dapp-check-provider"));
    names->addWidget(by);
    hr->addLayout(names, 1);
    auto *fav = AppTapArea::holder([this] { toggleFavorite(); }, header);
    fav->setObjectName(QStringLiteral("dapp-check-favorite"));
    fav->setFixedSize(WalletStyle::DappCheck::kFavorite, WalletStyle::DappCheck::kFavorite);
    // Made without a name or colour; syncMarks() supplies both at the end of the constructor.
    m_favoriteIcon = new AppIconView(QString(), WalletStyle::DappCheck::kFavoriteIcon, QColor(), fav);
    // Lets a press on the icon reach the tap area under it, which holds the handler.
    m_favoriteIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    const int inset = (WalletStyle::DappCheck::kFavorite - WalletStyle::DappCheck::kFavoriteIcon) / 2;
    m_favoriteIcon->move(inset, inset);
    hr->addWidget(fav, 0, Qt::AlignVCenter);
    return header;
}

// The roster's warning on a tint of its colour; the text in the theme's
// readable tone of the warning.
QWidget *DappCheckDialog::buildWarning()
{
    const QColor warn(isForbidden() ? WalletStyle::DappCheck::forbidColor() : WalletStyle::DappCheck::promptColor());
    QColor tint = warn;
    // Alpha 26 of 255 is about 10 %: a faint wash of the colour that the icon shows in full.
    tint.setAlpha(WalletStyle::DappCheck::kBannerTintAlpha);
    auto *banner = new AppCard(tint, WalletStyle::DappCheck::kBannerRadius, QColor(), this);
    banner->setObjectName(QStringLiteral("dapp-check-banner"));
    auto *br = new QHBoxLayout(banner);
    br->setContentsMargins(WalletStyle::DappCheck::kBannerPadding);
    br->setSpacing(WalletStyle::DappCheck::kBannerSpacing);
    br->addWidget(new AppIconView(isForbidden() ? QStringLiteral("block") : QStringLiteral("error"), WalletStyle::DappCheck::kBannerIcon,
                                  warn, banner),
                  0, Qt::AlignVCenter);
    const TextLook look{WalletStyle::DappCheck::kBannerText, 400, isForbidden() ? &MobileTone::danger : &MobileTone::warning};
    auto *text = plainLabel(m_tips->isEmpty() ? QStringLiteral("--") : *m_tips, look, banner);
    text->setObjectName(QStringLiteral("dapp-check-tips"));
    br->addWidget(text, 1);
    return banner;
}

// The statement line, where only "Risk statement" reacts, and "Don't show
// again", never for a forbidden address.
void DappCheckDialog::buildStatement(QVBoxLayout *box)
{
    auto *statement = new QHBoxLayout;
    statement->setSpacing(WalletStyle::DappCheck::kStatementSpacing);
    statement->addWidget(new AppIconView(QStringLiteral("check_circle"), WalletStyle::DappCheck::kMarkIcon,
                                         MobileTone::color(&MobileTone::accentText), this));
    statement->addWidget(plainLabel(wt(u"i_have_read_and_agree"), WalletStyle::DappCheck::kStatement, this, false));
    auto *link = AppTapArea::holder([this] { onInstructions(); }, this);
    link->setObjectName(QStringLiteral("dapp-check-statement"));
    auto *lr = new QHBoxLayout(link);
    lr->setContentsMargins(0, 0, 0, 0);
    auto *linkText = plainLabel(wt(u"risk_statement"), WalletStyle::DappCheck::kStatementLink, link, false);
    linkText->setAttribute(Qt::WA_TransparentForMouseEvents);
    lr->addWidget(linkText);
    statement->addWidget(link);
    statement->addStretch(1);
    box->addLayout(statement);

    // Leaving here keeps m_selectedIcon null for a forbidden address, and syncMarks() tests for
    // that.
    if (isForbidden())
        return;
    box->addSpacing(WalletStyle::DappCheck::kDontShowGap);
    auto *row = AppTapArea::holder([this] { onSelected(); }, this);
    row->setObjectName(QStringLiteral("dapp-check-dont-show"));
    auto *rr = new QHBoxLayout(row);
    rr->setContentsMargins(0, 0, 0, 0);
    rr->setSpacing(WalletStyle::DappCheck::kDontShowSpacing);
    m_selectedIcon = new AppIconView(QString(), WalletStyle::DappCheck::kMarkIcon, QColor(), row);
    rr->addWidget(m_selectedIcon);
    auto *label = plainLabel(wt(u"dont_show_again"), WalletStyle::DappCheck::kStatement, row, false);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    rr->addWidget(label);
    rr->addStretch(1);
    box->addWidget(row);
}

// A forbidden address only acknowledges; otherwise cancel or enter.
void DappCheckDialog::buildActions(QVBoxLayout *box)
{
    if (isForbidden()) {
        auto *ok = walletPillButton(mt("acknowledged"), WalletStyle::DappCheck::kAcknowledge, this);
        ok->setObjectName(QStringLiteral("dapp-check-acknowledged"));
        // The width follows the translated label: a text 60 wide gives at least 60 + 88 = 148,
        // which is 44 of room on each side when centred.
        ok->setMinimumWidth(ok->fontMetrics().horizontalAdvance(ok->labelText()) + WalletStyle::DappCheck::kAcknowledgePadding);
        connect(ok, &QAbstractButton::clicked, this, [this] { cancel(); });
        box->addWidget(ok, 0, Qt::AlignHCenter);
        return;
    }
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

// An empty name counts as no name, so a DApp record without one falls back to the address too.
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

// The test that shapes the sheet: it picks the warning's colour and icon, drops "Don't show again"
// and leaves a single button. The match is exact, so any other action gets the form with cancel
// and enter.
bool DappCheckDialog::isForbidden() const
{
    return m_info.action == u"forbid";
}

// The tick is handed on before the route closes. Without a risk store the sheet still answers
// true.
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

// Shows the new mark at once, then tries to store it. Without a data store the && stops before
// DappBook is built, and a failed write gives a result that is not ok(). Both cases put the old
// value back and redraw, so the mark does not go on showing a change that was not stored.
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
    // Three quarters of the navigator's height, so 800 gives 600; 600 is also the fallback without
    // a navigator. The same number becomes the statement's minimum height, so a short text does
    // not shrink the sheet.
    options.maxHeight = nav ? int(nav->height() * 0.75) : 600;
    statement->setMinimumHeight(options.maxHeight);
    showWalletBottomSheet(this, statement, options);
}

// Both icons are derived from the flags here, so code that changes m_favorite or m_selected must
// call this afterwards or the sheet shows the old state.
void DappCheckDialog::syncMarks()
{
    m_favoriteIcon->setIcon(m_favorite ? QStringLiteral("favorite") : QStringLiteral("favorite_border"),
                            QColor(m_favorite ? WalletStyle::DappCheck::favoriteOn() : WalletStyle::DappCheck::favoriteOff()));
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
