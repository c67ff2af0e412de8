/*
 * Paints the page shown while there is no wallet and starts the import or creation flow from it.
 * Both cards lead to go(), which asks for agreement to the terms if m_agreed is false and then
 * hands over to WalletFlows. setAgreed() keeps m_agreed and the check box in step, whether the
 * change comes from the box or from the dialog. ChoiceCard measures and paints its own text, so
 * its height calculation and its painting must use the same offsets and font.
 */
#include "app/wallet/pages/create/desktop_wallet_onboarding.h"

#include "app/wallet/pages/create/create_style.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/ui/window_chrome.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/create/wallet_flows.h"
#include "app/wallet/pages/widgets/wallet_text.h"

#include <algorithm>

#include <QCheckBox>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qv::wallet {

namespace {

// A hoverable choice: an amber glyph, the title and the subtitle.
class ChoiceCard : public AppTapArea
{
public:
    // Keeps the text keys rather than the texts: they are looked up at each measuring and
    // painting, so both follow the language in use at that time.
    ChoiceCard(QString glyph, QString titleKey, QString subtitleKey, QWidget *parent)
        : AppTapArea(WalletStyle::Create::kChoice, parent), m_glyph(std::move(glyph)), m_titleKey(std::move(titleKey)),
          m_subtitleKey(std::move(subtitleKey))
    {
        // Marks the height as dependent on the width, in agreement with hasHeightForWidth() below.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hovered() const { return isHovered(); }
    // Wide enough for the subtitle on a line or two: laid out centred, the
    // card would otherwise get a bare button's width and cut its subtitle off.
    QSize sizeHint() const override
    {
        return {WalletStyle::Create::kChoiceWidth, heightForWidth(WalletStyle::Create::kChoiceWidth)};
    }
    // The floor is 220 wide with the height that this width needs, so a squeezed card still has
    // room for its wrapped subtitle.
    QSize minimumSizeHint() const override
    {
        return {WalletStyle::Create::kChoiceMinWidth, heightForWidth(WalletStyle::Create::kChoiceMinWidth)};
    }
    bool hasHeightForWidth() const override { return true; }
    // Tall enough for the whole subtitle at this width: a long translation
    // wraps to a third line instead of being cut at the card's edge.
    int heightForWidth(int width) const override
    {
        // Keeps the measuring width positive: a card 40 wide would give 40 - 48 = -8, and gets 1
        // instead.
        const int textWidth = std::max(1, width - 2 * kPad);
        // The 10000 is just a height the text will not reach, so that wrapping is limited by the
        // width alone. The font has to be the one paintContent() uses, or the measured lines would
        // not match the drawn ones.
        const QRect subtitle = QFontMetrics(WalletStyle::Create::kChoiceSubtitle.font())
                                   .boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, wt(m_subtitleKey));
        // The subtitle starts at 24 + 28 + 16 + 22 + 8 = 98, and 24 of padding follows it. A
        // subtitle 20 high needs 142 and gets the minimum of 150; one 48 high makes the card 170.
        return std::max(WalletStyle::Create::kChoiceMinHeight, kSubtitleTop + subtitle.height() + kPad);
    }

protected:
    void paintContent(QPainter &p) override
    {
        const QRect inner = rect().adjusted(kPad, kPad, -kPad, -kPad);
        p.drawPixmap(inner.topLeft(), AppIcons::namedPixmap(m_glyph, WalletStyle::Create::kChoiceGlyph,
                                                            MobileTone::color(&MobileTone::warning)));
        p.setPen(WalletStyle::Create::kChoiceTitle.ink());
        p.setFont(WalletStyle::Create::kChoiceTitle.font());
        // With the values in use the title's line runs from 24 + 28 + 16 = 68 to 90, which leaves
        // the gap of 8 before the subtitle at 98.
        const QRect title(inner.left(), inner.top() + WalletStyle::Create::kChoiceGlyph + WalletStyle::Create::kChoiceTitleGap,
                          inner.width(), WalletStyle::Create::kChoiceTitleHeight);
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, wt(m_titleKey));
        p.setPen(WalletStyle::Create::kChoiceSubtitle.ink());
        p.setFont(WalletStyle::Create::kChoiceSubtitle.font());
        // This rectangle reaches down to the card's edge rather than to the inner padding;
        // heightForWidth() is what reserves the space under the text.
        p.drawText(QRect(inner.left(), kSubtitleTop, inner.width(), height() - kSubtitleTop),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, wt(m_subtitleKey));
    }

private:
    // The same padding is used on all four sides and in both the measuring and the painting.
    static constexpr int kPad = WalletStyle::Create::kChoicePadding;
    // Under the glyph, its gap, the title's line and the gap under it.
    static constexpr int kSubtitleTop = kPad + WalletStyle::Create::kChoiceGlyph + WalletStyle::Create::kChoiceTitleGap
                                        + WalletStyle::Create::kChoiceTitleHeight + WalletStyle::Create::kChoiceSubtitleGap;

    QString m_glyph;
    QString m_titleKey;
    QString m_subtitleKey;
};

// The terms row's link: the orange, underlined "terms_of_service".
AppButton *termsLink(QWidget *parent)
{
    auto *link = new AppButton(WalletStyle::Create::kTermsLink, [] { return wt(u"terms_of_service"); }, parent);
    link->setObjectName(QStringLiteral("onboarding-terms-link"));
    link->setMinimumExtent(QSize(0, WalletStyle::Create::kTermsLinkHeight));
    link->setHorizontalPadding(WalletStyle::Create::kTermsLinkPadding);
    return link;
}

} // namespace

// Builds the page from top to bottom: a header that also serves as the window's drag area, then
// the centred block with the titles, the cards and the terms row. The signals are connected last,
// once the widgets they need exist.
DesktopWalletOnboarding::DesktopWalletOnboarding(WalletHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("desktop-wallet-onboarding"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(WalletStyle::Create::kOnboardingHeaderMargins);
    headerRow->addWidget(AppLabel::key(QStringLiteral("assets.title"), WalletStyle::Create::kOnboardingHeader));
    headerRow->addStretch(1);
    page->addWidget(WindowChrome::dragArea(header));
    page->addStretch(1);

    auto *center = new QWidget(this);
    // Limits the block's width on large windows. The cards ask for 280 + 16 + 280 = 576, and with
    // margins of 24 on each side for 624, which fits within 720.
    center->setMaximumWidth(WalletStyle::Create::kOnboardingMaxWidth);
    auto *box = new QVBoxLayout(center);
    box->setContentsMargins(WalletStyle::Create::kOnboardingMargins);
    box->setSpacing(0);
    auto *title = AppLabel::key(QStringLiteral("assets.emptyTitle"), WalletStyle::Create::kOnboardingTitle);
    title->setAlignment(Qt::AlignCenter);
    box->addWidget(title);
    box->addSpacing(WalletStyle::Create::kOnboardingSubtitleGap);
    auto *subtitle = AppLabel::key(QStringLiteral("assets.emptySubtitle"), WalletStyle::Create::kOnboardingSubtitle);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    box->addWidget(subtitle);
    box->addSpacing(WalletStyle::Create::kChoicesGap);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(WalletStyle::Create::kChoicesSpacing);
    auto *importCard = new ChoiceCard(QStringLiteral("download"), QStringLiteral("import_wallet"),
                                      QStringLiteral("import_wallet_subtitle"), center);
    importCard->setObjectName(QStringLiteral("onboarding-import"));
    auto *createCard = new ChoiceCard(QStringLiteral("add_circle_outline"), QStringLiteral("create_wallet"),
                                      QStringLiteral("create_wallet_subtitle"), center);
    createCard->setObjectName(QStringLiteral("onboarding-create"));
    // Stored as plain QWidget pointers because ChoiceCard is known only inside this source file.
    m_importCard = importCard;
    m_createCard = createCard;
    // Equal stretch makes both cards share the row's width evenly, whatever the length of their
    // texts.
    cards->addWidget(importCard, 1);
    cards->addWidget(createCard, 1);
    box->addLayout(cards);
    box->addSpacing(WalletStyle::Create::kTermsGap);
    auto *terms = new QHBoxLayout;
    terms->setSpacing(WalletStyle::Create::kTermsSpacing);
    terms->addStretch(1);
    // The kit's check box (its marks in the theme's colours), no text of its own.
    m_termsBox = new QCheckBox(center);
    m_termsBox->setObjectName(QStringLiteral("onboarding-terms-box"));
    m_termsBox->setCursor(Qt::PointingHandCursor);
    terms->addWidget(m_termsBox);
    terms->addWidget(AppLabel::key(QStringLiteral("assets.agreePrefix"), WalletStyle::Create::kTermsText));
    auto *link = termsLink(center);
    terms->addWidget(link);
    terms->addStretch(1);
    box->addLayout(terms);
    page->addWidget(center, 0, Qt::AlignHCenter);
    // Stretch 2 here against 1 above places the block higher than the middle: of 300 spare pixels,
    // 100 go above it and 200 below.
    page->addStretch(2);

    // A click on the box arrives in setAgreed(), which sets the box to the state it already has;
    // that emits nothing, so there is no loop.
    connect(m_termsBox, &QAbstractButton::toggled, this, &DesktopWalletOnboarding::setAgreed);
    connect(link, &QAbstractButton::clicked, this, &DesktopWalletOnboarding::openTerms);
    connect(importCard, &QAbstractButton::clicked, this, [this] {
        // The page is passed as a guarded parameter instead of being captured, since the
        // coroutine's frame keeps its parameters but not the captures of a temporary lambda.
        [](QPointer<DesktopWalletOnboarding> self) -> QCoro::Task<void> {
            if (self)
                co_await self->go(QStringLiteral("import"));
        }(this);
    });
    connect(createCard, &QAbstractButton::clicked, this, [this] {
        [](QPointer<DesktopWalletOnboarding> self) -> QCoro::Task<void> {
            if (self)
                co_await self->go(QStringLiteral("create"));
        }(this);
    });
}

// Called with a new value from code, setChecked() emits toggled and this method runs a second time
// with the same value; the box is then unchanged and the calls end.
void DesktopWalletOnboarding::setAgreed(bool agreed)
{
    m_agreed = agreed;
    m_termsBox->setChecked(agreed);
}

// The type is taken by value because it is used after the dialog's wait, when a reference to the
// caller's string could be dangling.
QCoro::Task<void> DesktopWalletOnboarding::go(QString type)
{
    QPointer<DesktopWalletOnboarding> self(this);
    if (!m_agreed) {
        AppConfirmOptions options;
        options.cancelLabel = AppStrings::s(QStringLiteral("common.cancel"));
        options.confirmLabel = AppStrings::s(QStringLiteral("common.confirm"));
        options.dialogKey = QStringLiteral("onboarding-terms-dialog");
        // The row's sentence whole: its beginning alone would end on "to the".
        const QString gap = AppStrings::language() == u"en" ? QStringLiteral(" ") : QString();
        // English needs a space between the two parts; for other languages they are joined
        // directly.
        const QString sentence = AppStrings::s(QStringLiteral("assets.agreePrefix")) + gap + wt(u"terms_of_service");
        const std::optional<bool> answer = co_await showAppConfirmDialog(
            this, AppStrings::s(QStringLiteral("assets.agreeTermsPrompt")), sentence, options);
        // The page may be gone when the dialog ends, so self is tested first. A missing answer
        // counts as a refusal, just like false, and neither changes the box.
        if (!self || !answer || !*answer)
            co_return;
        // Also ticks the box, so that the next click on a card goes on without asking again.
        setAgreed(true);
    }
    // Reached with the terms agreed to, either before the click or in the dialog just now.
    co_await WalletFlows::chooseNetworkAndStart(this, type);
}

void DesktopWalletOnboarding::openTerms()
{
    WalletFlows::openTermsPage(this);
}

// The colour is looked up at each paint, so a repaint is enough to follow a change of theme.
void DesktopWalletOnboarding::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(AppTheme::chatBg()));
}

} // namespace qv::wallet
