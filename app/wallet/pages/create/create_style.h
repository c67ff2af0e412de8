#pragma once

// The looks of the pages that create or import a wallet as data: the
// desktop onboarding, the create-or-import page and its statement, the
// backup flow, the phrase quiz, the import pages and the network picker
// (see wallet_style.h).

#include "app/wallet/pages/wallet_style.h"

namespace qv::wallet::WalletStyle::Create {

// The desktop onboarding (on the desktop's colours): the header, the title,
// the two choices and the terms line.
inline constexpr QMargins kOnboardingHeaderMargins{24, 36, 24, 8};
inline constexpr TextLook kOnboardingHeader = TypeScale::kTitle;
inline constexpr int kOnboardingMaxWidth = 720;
inline constexpr QMargins kOnboardingMargins{24, 24, 24, 24};
inline constexpr TextLook kOnboardingTitle = TypeScale::kTitle.sized(22);
inline constexpr int kOnboardingSubtitleGap = 8;
inline constexpr TextLook kOnboardingSubtitle = TypeScale::kCaption;
inline constexpr int kChoicesGap = 32;
inline constexpr int kChoicesSpacing = 16;
inline constexpr int kTermsGap = 24;
inline constexpr int kTermsSpacing = 4;
inline constexpr TextLook kTermsText = TypeScale::kCaption;
inline constexpr AppButton::Style kTermsLink{
    .foreground = &MobileTone::warning, .radius = 4, .textSize = 12, .weight = 400, .underline = true};
inline constexpr int kTermsLinkHeight = 20;
inline constexpr int kTermsLinkPadding = 2;
// A choice: its glyph, title and subtitle on a card that takes the violet
// border under the pointer.
inline QRgb choiceHoverBorder() { return 0xFF7C3AED; }
inline constexpr AppTapArea::Style kChoice{.fill = &AppTheme::cardBg,
                                  .hoverFill = &AppTheme::listRowHover,
                                  .border = &AppTheme::cardBorder,
                                  .hoverBorder = &choiceHoverBorder,
                                  .radius = 16};
inline constexpr int kChoiceWidth = 280;
inline constexpr int kChoiceMinWidth = 220;
inline constexpr int kChoiceMinHeight = 150;
inline constexpr int kChoicePadding = 24;
inline constexpr int kChoiceGlyph = 28;
inline constexpr int kChoiceTitleGap = 16;
inline constexpr int kChoiceTitleHeight = 22;
inline constexpr int kChoiceSubtitleGap = 8;
inline constexpr TextLook kChoiceTitle = TypeScale::kSubtitle;
inline constexpr TextLook kChoiceSubtitle = TypeScale::kCaption;

// A page's single action under its content.
inline constexpr QMargins kBottomMargins{20, 8, 20, 16};
inline constexpr SizedButton kPageAction = pill(&MobileTone::accent, &MobileTone::onAccent, 8, 48);

// The guide before a wallet is made: a tip, then the security points.
inline constexpr AppCard::Style kGuideTip{&MobileTone::accentSoft, 12, nullptr, {16, 16, 16, 16}};
inline constexpr int kGuideTipSpacing = 12;
inline constexpr int kGuideTipIcon = 52;
inline constexpr TextLook kGuideTipText = MobileTypeScale::kBody.sized(13);
inline constexpr int kPointsGap = 20;
inline constexpr TextLook kPointsTitle = MobileTypeScale::kTitle.sized(16);
inline constexpr int kPointsTitleGap = 12;
inline constexpr AppCard::Style kPoint = KitLooks::padded(KitLooks::kOutlinedCard, {12, 12, 12, 12});
inline constexpr int kPointSpacing = 12;
inline constexpr qreal kPointIconRadius = 8;
inline constexpr int kPointIconBox = 36;
inline constexpr int kPointIcon = 20;
inline constexpr TextLook kPointText = MobileTypeScale::kBody;
inline constexpr int kPointsSpacing = 10;

// The checks before the phrase shows: each a card to tick.
inline constexpr AppTapArea::Style kCheckCard{
    .fill = &MobileTone::surface, .pressedFill = &MobileTone::page, .border = &MobileTone::divider, .radius = 12};
inline constexpr TextLook kChecksGuide = MobileTypeScale::kSubtitle.sized(14);
inline constexpr int kChecksGap = 16;
inline constexpr QMargins kCheckPadding{14, 14, 14, 14};
inline constexpr int kCheckSpacing = 10;
inline constexpr int kCheckIcon = 20;
inline constexpr TextLook kCheckText = MobileTypeScale::kBody;
inline constexpr int kChecksSpacing = 10;

// The phrase: a warning, the grid of numbered words under a cover, copy and
// the points to remember.
inline constexpr qreal kWarningRadius = 10;
inline constexpr QMargins kWarningPadding{12, 10, 12, 10};
inline constexpr TextLook kWarningText = MobileTypeScale::kSecondary;
inline constexpr int kGridGap = 16;
inline constexpr int kGridColumns = 3;
inline constexpr int kCellHeight = 44;
inline constexpr int kCellSpacing = 8;
inline constexpr qreal kCellRadius = 6;
inline constexpr int kCellNumberLeft = 8;
inline constexpr int kCellNumberWidth = 18;
inline constexpr int kCellWordLeft = 26;
inline constexpr TextLook kCellNumber = MobileTypeScale::kCaption;
inline constexpr TextLook kCellWord = MobileTypeScale::kTitle.sized(14);
inline constexpr qreal kCoverRadius = 8;
inline constexpr int kCoverInset = 24;
inline constexpr int kCoverIcon = 28;
inline constexpr TextLook kCoverTitle = MobileTypeScale::kSubtitle.sized(14);
inline constexpr TextLook kCoverHint = MobileTypeScale::kCaption;
inline constexpr int kCopyGap = 8;
inline constexpr SizedButton kCopyPhrase = pill(nullptr, &MobileTone::accentText, 8, 40);
inline constexpr TextLook kRememberTitle = MobileTypeScale::kTitle;
inline constexpr int kRememberSpacing = 6;
inline constexpr TextLook kRememberLine = MobileTypeScale::kSecondary;

// The tip and success cards over the page.
inline constexpr QMargins kTipCardMargins{20, 24, 20, 16};
inline constexpr int kTipCardIcon = 72;
inline constexpr int kTipCardTitleGap = 12;
inline constexpr TextLook kTipCardTitle = MobileTypeScale::kTitle.sized(18);
inline constexpr int kTipCardTextGap = 8;
inline constexpr TextLook kTipCardText = MobileTypeScale::kBody.in(&MobileTone::textSecondary);
inline constexpr int kTipCardActionsGap = 20;
inline constexpr int kTipCardWidth = 320;
inline constexpr qreal kTipCardRadius = 16;
inline constexpr SizedButton kTipCardAction = pill(&MobileTone::accent, &MobileTone::onAccent, 8, 46);
inline constexpr SizedButton kTipCardSkip = pill(nullptr, &MobileTone::hint, 8, 44);
inline constexpr int kTipCardActionsSpacing = 4;

// The create-or-import page: a banner, the two ways as cards, the terms,
// the security notes and the version; the statement of the terms.
inline constexpr QMargins kWelcomeMargins{16, 16, 16, 16};
inline constexpr int kWelcomeSpacing = 12;
inline constexpr qreal kBannerRadius = 12;
inline constexpr int kBannerHeight = 120;
inline constexpr int kBannerIcon = 64;
inline constexpr AppTapArea::Style kWay{.fill = &MobileTone::page, .radius = 8};
inline constexpr QMargins kWayPadding{16, 16, 16, 16};
inline constexpr int kWaySpacing = 12;
inline constexpr int kWayIcon = 36;
inline constexpr int kWayTextsSpacing = 4;
inline constexpr TextLook kWayTitle = MobileTypeScale::kSubtitle;
inline constexpr TextLook kWayHint = MobileTypeScale::kCaption;
inline constexpr int kWayChevron = 20;
inline constexpr int kWelcomeTermsSpacing = 4;
inline constexpr int kTermsTickIcon = 16;
inline constexpr int kTermsTick = 18;
inline constexpr TextLook kWelcomeTerms = MobileTypeScale::kCaption.in(&MobileTone::textSecondary);
inline constexpr SizedButton kWelcomeTermsLink{
    {.foreground = &MobileTone::warning, .radius = 0, .textSize = 12, .weight = 400}, 20};
inline constexpr qreal kNotesRadius = 10;
inline constexpr QMargins kNotesPadding{12, 12, 12, 12};
inline constexpr TextLook kNote = MobileTypeScale::kCaption.in(&MobileTone::textSecondary);
inline constexpr TextLook kVersion = MobileTypeScale::kCaption;
inline constexpr QMargins kVersionPadding{0, 8, 0, 12};
inline constexpr QMargins kStatementMargins{20, 20, 20, 16};
inline constexpr TextLook kStatementTitle{17, 700, &MobileTone::text};
inline constexpr TextLook kStatementText = MobileTypeScale::kSecondary;
inline constexpr SizedButton kStatementAction = kTipCardAction;

// The import pages: the methods as cards, the form of the secret and the
// wallet's name, each field in a card with its label and a trailing note.
inline constexpr AppTapArea::Style kMethodCard = kCheckCard;
inline constexpr QMargins kMethodPadding{16, 16, 16, 16};
inline constexpr int kMethodSpacing = 12;
inline constexpr qreal kMethodIconRadius = 10;
inline constexpr int kMethodIconBox = 44;
inline constexpr int kMethodIcon = 22;
inline constexpr int kMethodTextsSpacing = 4;
inline constexpr TextLook kMethodTitle = MobileTypeScale::kTitle;
inline constexpr TextLook kMethodHint = MobileTypeScale::kCaption;
inline constexpr int kMethodsSpacing = 12;
inline constexpr TextLook kImportHint = MobileTypeScale::kCaption.sized(13);
inline constexpr int kImportHintGap = 12;
inline constexpr int kImportFieldsGap = 16;
inline constexpr int kImportFieldHeight = 36;
inline constexpr int kImportFieldPaddingV = 6;
inline constexpr QMargins kFieldCardPadding{16, 12, 16, 12};
inline constexpr int kFieldCardSpacing = 8;
inline constexpr qreal kFieldCardRadius = 16;
inline constexpr TextLook kFieldCardLabel = MobileTypeScale::kTitle.sized(14);
inline constexpr TextLook kFieldCardTrailing = MobileTypeScale::kCaption;
inline constexpr TextLook kFieldCardError = MobileTypeScale::kCaption.in(&MobileTone::danger);

// The network picker: its title and close mark, the search, the heading
// and a row per network.
inline constexpr QMargins kPickerBarMargins{20, 12, 8, 4};
inline constexpr TextLook kPickerTitle = MobileTypeScale::kTitle.sized(18);
inline constexpr int kPickerClose = 22;
inline constexpr QMargins kPickerSearchMargins{20, 8, 20, 8};
inline constexpr QMargins kPickerSearchPadding{12, 0, 4, 0};
inline constexpr int kPickerSearchIcon = 18;
inline constexpr int kPickerSearchHeight = 40;
inline constexpr int kPickerClearIcon = 18;
inline constexpr TextLook kPickerHeading{13, 500, &MobileTone::hint};
inline constexpr QMargins kPickerHeadingPadding{20, 8, 20, 4};
inline constexpr AppTapArea::Style kNetworkRow = KitLooks::kMobileListRow;
inline constexpr int kNetworkRowHeight = 64;
inline constexpr QMargins kNetworkRowPadding{20, 0, 16, 0};
inline constexpr int kNetworkRowSpacing = 12;
inline constexpr int kNetworkIcon = 32;
inline constexpr int kNetworkTextsSpacing = 2;
inline constexpr TextLook kNetworkName = MobileTypeScale::kSubtitle.weighted(700);
inline constexpr TextLook kNetworkSymbol = MobileTypeScale::kCaption;
inline constexpr int kNetworkChevron = 20;

// The phrase quiz: a question per number, its words offered in a row.
inline constexpr QMargins kQuizMargins{20, 20, 20, 24};
inline constexpr TextLook kQuizTitle = MobileTypeScale::kTitle.sized(20);
inline constexpr int kQuizTitleGap = 8;
inline constexpr TextLook kQuizHint = MobileTypeScale::kCaption.sized(13);
inline constexpr int kQuizQuestionsGap = 32;
inline constexpr QMargins kQuestionMargins{0, 0, 0, 16};
inline constexpr int kQuestionSpacing = 8;
inline constexpr TextLook kQuestion = MobileTypeScale::kTitle.sized(14);
inline constexpr int kOptionPadding = 4; // each side of a word, and the row's overhang
inline constexpr int kOptionHeight = 38;
inline constexpr AppButton::Style kOption{.fill = &MobileTone::surface,
                                     .foreground = &MobileTone::text,
                                     .border = &MobileTone::divider,
                                     .radius = 12,
                                     .weight = 600,
                                     .margins = {kOptionPadding, 0, kOptionPadding, 0}};
inline constexpr AppButton::Style kPickedOption{.fill = &MobileTone::accent,
                                           .foreground = &MobileTone::onAccent,
                                           .border = &MobileTone::accentText,
                                           .radius = 12,
                                           .weight = 600,
                                           .margins = {kOptionPadding, 0, kOptionPadding, 0}};

} // namespace qv::wallet::WalletStyle::Create
