/*
 * Lays out the welcome page and puts agreement to the terms between its cards and the wallet
 * flows. The constructor builds the widgets from top to bottom, then joins both cards to
 * handleClick, which asks for agreement while m_selected is false and only then calls WalletFlows.
 * The tick, the text beside it and an accepted tip change that state through setSelected, so flag,
 * colour and icon move together. Because a dialog can outlive the page, the coroutines hold the
 * page by QPointer. StatementDialog stands apart: numbered strings in a scrolling column above one
 * closing button.
 */
#include "app/wallet/pages/create/wallet_create_import_page.h"

#include "app/wallet/pages/create/create_style.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_card.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/create/wallet_flows.h"
#include "app/wallet/pages/widgets/dialog/common_tip_dialog.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/network/config_service.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// A way to start: icon, title over a wrapping hint, chevron, on the page
// colour; the card grows with the hint's lines (its layout's height for a width).
AppTapArea *wayCard(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
{
    AppTapArea *card = AppTapArea::holder({}, parent, WalletStyle::Create::kWay);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(WalletStyle::Create::kWayPadding);
    row->setSpacing(WalletStyle::Create::kWaySpacing);
    row->addWidget(new AppIconView(icon, WalletStyle::Create::kWayIcon, MobileTone::color(&MobileTone::accentText), card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(WalletStyle::Create::kWayTextsSpacing);
    texts->addWidget(plainLabel(title, WalletStyle::Create::kWayTitle, card));
    texts->addWidget(plainLabel(subtitle, WalletStyle::Create::kWayHint, card));
    // The stretch gives the texts all spare width, which pushes the chevron to the right edge and
    // sets the width the hint wraps at.
    row->addLayout(texts, 1);
    row->addWidget(new AppIconView(QStringLiteral("chevron_right"), WalletStyle::Create::kWayChevron,
                                   MobileTone::color(&MobileTone::icon), card));
    card->letChildrenClickThrough();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    card->setSizePolicy(policy);
    return card;
}

} // namespace

WalletCreateImportPage::WalletCreateImportPage(WalletHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("wallet-create-import"));
    setAutoFillBackground(true);
    // One palette serves both the page and the scrolled content, since each fills its own
    // background; changing only one would show two colours.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, MobileTone::color(&MobileTone::fillMuted));
    setPalette(pal);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Made without a parent: setWidget below hands it to the scroll area, which then owns it. The
    // cards without a parent are adopted in the same way when the box layout adds them.
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    content->setPalette(pal);
    auto *box = new QVBoxLayout(content);
    box->setContentsMargins(WalletStyle::Create::kWelcomeMargins);
    box->setSpacing(WalletStyle::Create::kWelcomeSpacing);
    auto *banner = new AppCard({&MobileTone::accent, WalletStyle::Create::kBannerRadius});
    banner->setFixedHeight(WalletStyle::Create::kBannerHeight);
    auto *bannerRow = new QHBoxLayout(banner);
    // Equal stretches on both sides keep the icon centred at any width.
    bannerRow->addStretch(1);
    bannerRow->addWidget(new AppIconView(QStringLiteral("account_balance_wallet"), WalletStyle::Create::kBannerIcon,
                                         MobileTone::color(&MobileTone::onAccent), banner));
    bannerRow->addStretch(1);
    box->addWidget(banner);
    AppTapArea *import = wayCard(QStringLiteral("download"), wt(u"import_wallet"), wt(u"import_wallet_subtitle"), content);
    import->setObjectName(QStringLiteral("welcome-import"));
    AppTapArea *create = wayCard(QStringLiteral("add_circle_outline"), wt(u"create_wallet"), wt(u"create_wallet_subtitle"),
                                 content);
    create->setObjectName(QStringLiteral("welcome-create"));
    m_import = import;
    m_create = create;
    box->addWidget(import);
    box->addWidget(create);
    auto *line = new QFrame(content);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QString());
    box->addWidget(line);
    // buildTerms also sets m_box and m_agree. m_box has no initial value in the class, so this
    // must run before the connect below and before any setSelected call.
    box->addLayout(buildTerms(content));
    auto *tips = new AppCard({&MobileTone::page, WalletStyle::Create::kNotesRadius});
    auto *tipsBox = new QVBoxLayout(tips);
    tipsBox->setContentsMargins(WalletStyle::Create::kNotesPadding);
    for (const char16_t *key : {u"security_notice_1", u"security_notice_2", u"security_notice_3"})
        tipsBox->addWidget(plainLabel(wt(key), WalletStyle::Create::kNote, tips));
    box->addWidget(tips);
    box->addStretch(1);
    // The content gets its layout before it is handed over, as QScrollArea requires; a layout
    // added afterwards would leave the content unseen.
    scroll->setWidget(content);
    page->addWidget(scroll, 1);
    // The version sits in the outer layout, not in the scrolled content, so it stays at the bottom
    // edge however far the notices scroll.
    auto *footer = plainLabel(versionText(), WalletStyle::Create::kVersion, this, false);
    footer->setObjectName(QStringLiteral("welcome-version"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setContentsMargins(WalletStyle::Create::kVersionPadding);
    page->addWidget(footer);

    connect(m_box, &QAbstractButton::clicked, this, [this] { setSelected(!m_selected); });
    // The coroutine lambda captures nothing and takes the page as a parameter, because parameters
    // are copied into the coroutine's frame. Captures would live in the temporary lambda object,
    // which is gone once this statement ends, while the coroutine may still be waiting on a
    // dialog.
    connect(import, &QAbstractButton::clicked, this, [this] {
        [](QPointer<WalletCreateImportPage> self) -> QCoro::Task<void> {
            if (self)
                co_await self->handleClick(QStringLiteral("import"));
        }(this);
    });
    // Same path as the import card; only the word differs, and startOnNetwork later compares it
    // with "create" to pick the page.
    connect(create, &QAbstractButton::clicked, this, [this] {
        [](QPointer<WalletCreateImportPage> self) -> QCoro::Task<void> {
            if (self)
                co_await self->handleClick(QStringLiteral("create"));
        }(this);
    });
}

// The round tick of the terms (hollow, or ticked in the accent), the
// agreement and the link to the terms.
QHBoxLayout *WalletCreateImportPage::buildTerms(QWidget *content)
{
    // The layout has no parent until the caller adds it to the content's box. The widgets are
    // children of `content` from the start.
    auto *terms = new QHBoxLayout;
    terms->setSpacing(WalletStyle::Create::kWelcomeTermsSpacing);
    auto *tick = new AppIconButton(QStringLiteral("radio_button_unchecked"), WalletStyle::Create::kTermsTickIcon,
                                   QSize(WalletStyle::Create::kTermsTick, WalletStyle::Create::kTermsTick), content);
    tick->setObjectName(QStringLiteral("welcome-terms-box"));
    tick->setColor(&MobileTone::hint);
    tick->setActiveColor(&MobileTone::accentText);
    m_box = tick;
    terms->addWidget(m_box);
    auto *agree = plainLabel(AppStrings::s(QStringLiteral("walletPages.termsAgree")), WalletStyle::Create::kWelcomeTerms, content,
                             false);
    agree->setObjectName(QStringLiteral("welcome-terms-text"));
    agree->setCursor(Qt::PointingHandCursor);
    // A label has no clicked signal, so eventFilter watches its mouse releases instead.
    agree->installEventFilter(this);
    m_agree = agree;
    terms->addWidget(agree);
    auto *link = walletPillButton(wt(u"terms_of_service"), WalletStyle::Create::kWelcomeTermsLink, content);
    // Fixed in both directions, the link keeps its own size and the stretch after it takes the
    // rest of the row.
    link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    link->setObjectName(QStringLiteral("welcome-terms-link"));
    connect(link, &QAbstractButton::clicked, this, &WalletCreateImportPage::goToTerms);
    terms->addWidget(link);
    terms->addStretch(1);
    return terms;
}

bool WalletCreateImportPage::eventFilter(QObject *watched, QEvent *event)
{
    // The text beside the box flips it too.
    if (watched == m_agree && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Returning true ends the handling here, so the label does not see the release. Other
        // events and other buttons go on to the base class.
        setSelected(!m_selected);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString WalletCreateImportPage::versionText() const
{
    QString version;
    QString build;
    if (m_host && m_host->config()) {
        version = m_host->config()->packageInfo().version;
        build = m_host->config()->packageInfo().buildNumber;
    }
    return wt(u"version") + QStringLiteral(" v") + version + u'.' + build;
}

// Defined here because the header only forward-declares AppIconButton; turning it into a
// QAbstractButton pointer needs the full class.
QAbstractButton *WalletCreateImportPage::termsBox() const
{
    return m_box;
}

// The one writer of m_selected after construction. It does not check for a change, so setting the
// same value again just repeats the same look. The active colour it switches on is the one
// buildTerms gave the tick.
void WalletCreateImportPage::setSelected(bool selected)
{
    m_selected = selected;
    m_box->setActive(selected);
    m_box->setIcon(selected ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"));
}

// The type is taken by value, since the coroutine goes on after the caller's string is gone.
QCoro::Task<void> WalletCreateImportPage::handleClick(QString type)
{
    QPointer<WalletCreateImportPage> self(this);
    if (!m_selected) {
        const bool agreed = co_await CommonTipDialog::show(this, AppStrings::s(QStringLiteral("walletPages.termsTip")));
        // A refusal leaves the box unticked, so the next card click asks again. The page check
        // must come before setSelected, which touches members.
        if (!agreed || !self)
            co_return;
        // The agreement stays ticked even if the network choice is cancelled afterwards, so a
        // second card click goes straight to the networks.
        setSelected(true);
    }
    // No member is used after this wait, so the page may go away during it; chooseNetworkAndStart
    // guards its own use of the context.
    co_await WalletFlows::chooseNetworkAndStart(this, type);
}

void WalletCreateImportPage::goToTerms()
{
    WalletFlows::openTerms(this);
}

StatementDialog::StatementDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statement-dialog"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, MobileTone::color(&MobileTone::surface));
    setPalette(pal);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::Create::kStatementMargins);
    box->addWidget(plainLabel(AppStrings::s(QStringLiteral("walletPages.statementTitle")), WalletStyle::Create::kStatementTitle, this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *text = new QWidget;
    auto *column = new QVBoxLayout(text);
    for (const QString &p : paragraphs())
        column->addWidget(plainLabel(p, WalletStyle::Create::kStatementText, text));
    scroll->setWidget(text);
    // The scroll area takes the spare height, so the button below stays in view however long the
    // statement is.
    box->addWidget(scroll, 1);
    auto *ok = walletPillButton(AppStrings::s(QStringLiteral("walletPages.acknowledged")), WalletStyle::Create::kStatementAction, this);
    connect(ok, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this, false); });
    box->addWidget(ok);
}

// Reads the keys walletPages.statement1 to walletPages.statement5 in that order. The count is
// fixed by the loop, so a sixth paragraph needs a new bound as well as a new string.
QStringList StatementDialog::paragraphs()
{
    QStringList out;
    for (int i = 1; i <= 5; ++i)
        out.append(AppStrings::s(QStringLiteral("walletPages.statement%1").arg(i)));
    return out;
}

} // namespace qv::wallet
