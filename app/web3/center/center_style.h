#pragma once

// The DApp center's looks as data (see web3_style.h): the home page, the
// catalogue grid and its pieces, the search page, the authorizations page,
// the consent sheet and the payment sheet.

#include "app/web3/web3_style.h"

namespace Web3Style {

// The DApp center's home: a drag strip, the pull-to-refresh ring, the
// banner, the all-apps header with search, the grid, the featured row and
// the footer line.
namespace CenterHome {
inline constexpr int kDragStrip = 28;
inline constexpr int kRefreshRow = 36;
inline constexpr int kRefreshRing = 20;
inline constexpr qreal kRefreshRingWidth = 2.4;
inline constexpr QMargins kHeaderPadding{16, 22, 16, 12};
inline constexpr TextLook kHeaderTitle{16, 700, &DappTheme::textPrimary};
inline constexpr int kHeaderTitleGap = 3;
inline constexpr TextLook kMuted = TypeScale::kCaption.in(&DappTheme::textMuted);
inline constexpr int kHeaderSearchGap = 12;
inline constexpr int kSearchRowSpacing = 8;
inline constexpr QMargins kSkeletonPadding{12, 0, 12, 12};
inline constexpr QMargins kFeaturedPadding{16, 18, 16, 0};
inline constexpr int kFeaturedSpacing = 3;
inline constexpr TextLook kFeaturedTitle = TypeScale::kTitle.in(&DappTheme::textPrimary);
inline constexpr int kFeaturedRowGap = 10; // above the row, and between its cards
inline constexpr int kFeaturedRowHeight = 178;
inline constexpr QMargins kFooterPadding{0, 22, 0, 22};
} // namespace CenterHome

// The pieces the center's pages share: a DApp's icon, the bar of a pushed
// page, its round icon buttons and the pills.
namespace CenterKit {
inline constexpr qreal kIconRadius = 14;
inline constexpr int kBarHeight = 56;
inline constexpr QMargins kBarPadding{8, 10, 12, 10};
inline constexpr int kBarSpacing = 8;
inline constexpr int kBackGlyph = 22;
inline constexpr QSize kIconButton{36, 36};
// The primary button (retry, open, revoke): the gradient's colours as a fill.
inline constexpr AppButton::Style kPrimary{.fill = &DappTheme::buttonFill,
                                      .foreground = &DappTheme::onFill,
                                      .disabledFill = &DappTheme::buttonIdle,
                                      .hoverFill = &DappTheme::buttonHover,
                                      .pressedFill = &DappTheme::buttonPressed,
                                      .disabledOpacity = 0.5,
                                      .radius = 8,
                                      .textSize = 15,
                                      .weight = 600};
// The soft shadow under a card.
inline constexpr qreal kShadowBlur = 12;
inline constexpr qreal kShadowDrop = 4;
// A pill: fully rounded around its text.
inline constexpr TextLook kPill = TypeScale::kSubtitle.sized(11.5);
inline constexpr QSize kPillPadding{16, 8}; // both sides together
} // namespace CenterKit

// The catalogue grid: cells in columns by the window's width, each a DApp's
// icon (growing a little under the pointer) over its name.
namespace Grid {
inline constexpr AppTapArea::Style kCell{.pressedFill = &DappTheme::hoverBg, .radius = 10};
inline constexpr int kIcon = 52;
inline constexpr qreal kHoverScale = 1.06;
inline constexpr int kHoverMs = 140;
inline constexpr qreal kMinTop = 4; // above the icon when the cell is short
inline constexpr qreal kNameGap = 6;
inline constexpr qreal kNameHeight = 18;
inline constexpr qreal kNameInset = 4; // left and right of the name
inline constexpr TextLook kName{12, 500, &DappTheme::textPrimary};
inline constexpr int kSidePadding = 12;
inline constexpr int kBottomPadding = 12;
inline constexpr qreal kColumnGap = 6;
inline constexpr qreal kRowGap = 4;
inline constexpr qreal kCellAspect = 0.84; // width over height
// The columns follow the window's width, one per so many pixels, within bounds.
inline constexpr int kColumnPitch = 110;
inline constexpr int kMinColumns = 4;
inline constexpr int kMaxColumns = 12;
} // namespace Grid

// The skeleton while results load: two rows of cells in the grid's columns,
// each an icon's square over a long and a short bar.
namespace Skeleton {
inline constexpr int kRows = 2;
inline constexpr qreal kGap = 4; // between the cells, both ways
inline constexpr qreal kIcon = 52;
inline constexpr qreal kIconRadius = 14;
inline constexpr qreal kIconGap = 8;
inline constexpr QSizeF kBar{48, 10};
inline constexpr qreal kBarGap = 4;
inline constexpr QSizeF kShortBar{36, 8};
} // namespace Skeleton

// The failed and empty blocks: a tile with a glyph, a title, a hint and,
// when given, a retry button.
namespace StateBlock {
inline constexpr QMargins kPadding{24, 52, 24, 52};
inline constexpr int kTile = 72;
inline constexpr qreal kTileRadius = 20;
inline constexpr int kTileGlyph = 32;
inline constexpr int kTitleGap = 14;
inline constexpr TextLook kTitle{15, 800, &DappTheme::textPrimary};
inline constexpr int kHintGap = 6;
inline constexpr TextLook kHint = TypeScale::kCaption.in(&DappTheme::textMuted);
inline constexpr int kRetryGap = 16;
inline constexpr int kRetryHeight = 38;
inline constexpr int kRetryIcon = 18;
inline constexpr int kRetryExtraWidth = 8;
} // namespace StateBlock

// The home page's search entry and authorizations tile: the soft surface
// with a divider border, the hover fill under the pointer.
namespace Entry {
inline constexpr AppTapArea::Style kTap{.fill = &DappTheme::surfaceAlt,
                               .hoverFill = &DappTheme::hoverBg,
                               .border = &DappTheme::divider,
                               .radius = 12};
// The search entry: a glyph, the hint, a chevron at the end.
inline constexpr int kSearchHeight = 44;
inline constexpr int kSearchMinWidth = 240;
inline constexpr qreal kSearchGlyphLeft = 12;
inline constexpr qreal kSearchGlyph = 20;
inline constexpr qreal kSearchTextLeft = 40;
inline constexpr qreal kSearchTextRoom = 76; // the text's left and the chevron's room together
inline constexpr TextLook kSearchHint = MobileTypeScale::kBody.in(&DappTheme::textMuted);
inline constexpr qreal kChevron = 18;
inline constexpr qreal kChevronRight = 30; // the chevron's left, from the right edge
// The authorizations tile: a shield over its label, a count badge.
inline constexpr QSize kAuth{64, 44};
inline constexpr qreal kAuthIconTop = 5;
inline constexpr qreal kAuthIcon = 20;
inline constexpr qreal kAuthLabelTop = 26;
inline constexpr qreal kAuthLabelHeight = 14;
inline constexpr TextLook kAuthLabel{11, 400, &DappTheme::textSecondary};
inline constexpr TextLook kBadge{9, 700, &DappTheme::onFill};
inline constexpr qreal kBadgeHeight = 16;
inline constexpr qreal kBadgeMinWidth = 16;
inline constexpr qreal kBadgePadding = 8; // both sides together
inline constexpr qreal kBadgeTop = 1;
inline constexpr qreal kBadgeOverlap = 6; // over the shield's right edge
} // namespace Entry

// A featured card: icon, name, the developer's pick and an open button.
namespace Featured {
inline constexpr QSize kCard{154, 170};
inline constexpr qreal kRadius = 14;
inline constexpr QMargins kPadding{14, 14, 14, 12};
inline constexpr int kSpacing = 6;
inline constexpr int kIcon = 44;
inline constexpr TextLook kName{14, 600, &DappTheme::textPrimary};
inline constexpr TextLook kPick{11.5, 400, &DappTheme::textMuted};
inline constexpr int kOpenHeight = 30;
} // namespace Featured

// The search page: the field in the bar, the category chips, the hint, the
// results.
namespace Search {
inline constexpr int kFieldHeight = 40;
inline constexpr qreal kFieldRadius = 20;
inline constexpr int kFieldIconLeft = 12;
inline constexpr int kFieldTextLeft = 36;
inline constexpr int kFieldTextRight = 8 + 28; // the clear mark's gap and size
inline constexpr qreal kFieldText = 14;
inline constexpr int kClearGlyph = 16;
inline constexpr QSize kClear{28, 28};
inline constexpr int kClearGap = 8;
// The category chips, in a scrolling row under the bar.
inline constexpr qreal kChipRadius = 15;
inline constexpr qreal kChipText = 12.5;
inline constexpr int kChipWeight = 500;
inline constexpr int kChipPadding = 12;
inline constexpr int kChipHeight = 30;
inline constexpr int kChipBarHeight = 46;
inline constexpr QMargins kChipBarPadding{12, 8, 12, 8};
inline constexpr int kChipSpacing = 8;
// Before a search: a glyph, a title, a line and the hot categories.
inline constexpr QMargins kHintPadding{24, 40, 24, 24};
inline constexpr int kHintSpacing = 8;
inline constexpr int kHintGlyph = 56;
inline constexpr TextLook kHintTitle{16, 700, &DappTheme::textPrimary};
inline constexpr TextLook kHintText{12.5, 400, &DappTheme::textMuted};
inline constexpr int kHotGap = 18;
inline constexpr TextLook kHotTitle{13, 600, &DappTheme::textSecondary};
inline constexpr int kHotCount = 10;
// The results: rows of icon, name, description and a chevron.
inline constexpr QMargins kResultsPadding{12, 12, 12, 16};
inline constexpr int kResultsSpacing = 10;
inline constexpr QMargins kLoadingPadding{12, 16, 12, 0};
inline constexpr AppTapArea::Style kRow{.fill = &DappTheme::panel,
                              .hoverFill = &DappTheme::hoverBg,
                              .border = &DappTheme::divider,
                              .radius = 14};
inline constexpr int kRowHeight = 76;
inline constexpr int kRowIcon = 52;
inline constexpr int kRowPadding = 12; // around the icon, and between it and the texts
inline constexpr qreal kRowTextRoom = 40; // right of the texts, for the chevron
inline constexpr qreal kRowNameHeight = 20;
inline constexpr TextLook kRowName{14, 600, &DappTheme::textPrimary};
inline constexpr qreal kRowDescTop = 34;
inline constexpr qreal kRowDescHeight = 34;
inline constexpr TextLook kRowDesc = TypeScale::kCaption.in(&DappTheme::textMuted);
inline constexpr qreal kRowChevron = 20;
inline constexpr qreal kRowChevronRight = 32; // the chevron's left, from the right edge
} // namespace Search

// The authorizations page: a summary card, then a card per DApp with its
// scopes, the revoke button and the DApp's own subscription.
namespace AuthPage {
inline constexpr TextLook kTitle = TypeScale::kTitle.in(&DappTheme::textPrimary);
inline constexpr int kRefreshGlyph = 20;
inline constexpr QMargins kLoadingPadding{12, 16, 12, 0};
// No authorization yet.
inline constexpr QMargins kEmptyPadding{32, 60, 32, 24};
inline constexpr int kEmptySpacing = 10;
inline constexpr int kEmptyGlyph = 76;
inline constexpr TextLook kEmptyTitle = TypeScale::kTitle.in(&DappTheme::textPrimary);
inline constexpr TextLook kEmptyHint{13, 400, &DappTheme::textMuted, 1.45};
// The list and its cards (each with a soft shadow under it).
inline constexpr QMargins kListPadding{16, 12, 16, 24};
inline constexpr int kSummaryGap = 4;
inline constexpr int kCardGap = 2;
inline constexpr QMarginsF kCardInset{4, 0, 4, 8}; // the card inside its widget, the shadow around it
inline constexpr qreal kCardRadius = 14;
inline constexpr QMargins kCardPadding{20, 14, 20, 22};
inline constexpr int kSummarySpacing = 12;
inline constexpr int kSummaryGlyph = 42;
inline constexpr TextLook kSummaryTitle = MobileTypeScale::kTitle.in(&DappTheme::textPrimary);
inline constexpr TextLook kSummaryHint = TypeScale::kCaption.in(&DappTheme::textMuted);
inline constexpr int kCardSpacing = 10;
inline constexpr int kHeadSpacing = 12;
inline constexpr int kIcon = 50;
inline constexpr int kTextsSpacing = 4;
inline constexpr int kNameRowSpacing = 8;
inline constexpr TextLook kName = MobileTypeScale::kTitle.in(&DappTheme::textPrimary);
inline constexpr TextLook kTimes = TypeScale::kCaption.in(&DappTheme::textMuted);
inline constexpr int kScopeSpacing = 6;
inline constexpr int kDetailSpacing = 12;
inline constexpr TextLook kDetail = TypeScale::kCaption.in(&DappTheme::textSecondary);
inline constexpr int kDetailLines = 2;
inline constexpr int kDetailSlack = 2; // below the lines
inline constexpr int kRevokeHeight = 32;
// The DApp's subscription: a box tinted with the accent.
inline constexpr qreal kTintBorderAlpha = 0.25;
inline constexpr qreal kTintFillAlpha = 0.06;
inline constexpr qreal kTintRadius = 10;
inline constexpr QMargins kTintPadding{12, 10, 12, 10};
inline constexpr int kTintSpacing = 6;
inline constexpr int kTintTopSpacing = 8;
inline constexpr int kTintGlyph = 19;
inline constexpr TextLook kTintTitle{13, 600, &DappTheme::textPrimary};
inline constexpr TextLook kTintLine = TypeScale::kCaption.in(&DappTheme::textSecondary);
inline constexpr TextLook kTintCancelled = TypeScale::kCaption.in(&DappTheme::textMuted);
// "Cancel subscription": a glyph and a label in the accent, link-like.
inline constexpr AppButton::Style kCancelLink{.foreground = &DappTheme::accentInk,
                                         .radius = 6,
                                         .textSize = 12.5,
                                         .weight = 600,
                                         .iconGap = 4};
inline constexpr int kCancelGlyph = 16;
inline constexpr int kCancelPadding = 4;
inline constexpr int kCancelHeight = 28;
} // namespace AuthPage

// The consent sheet: the DApp's icon, name and host, the scopes it asks for
// as cards, a security note and the answers.
namespace AuthSheet {
inline constexpr int kWidth = 440;
inline constexpr QMargins kPadding{24, 4, 24, 8};
inline constexpr int kSpacing = 10;
inline constexpr int kHeaderSpacing = 14;
inline constexpr int kIcon = 60;
inline constexpr int kHeaderTextsSpacing = 4;
inline constexpr TextLook kName{17, 800, &DappTheme::textPrimary};
inline constexpr int kAskSpacing = 4;
inline constexpr int kAskGlyph = 14;
inline constexpr qreal kAskGlyphAlpha = 0.9;
inline constexpr TextLook kAsk = TypeScale::kCaption.in(&DappTheme::textSecondary);
inline constexpr int kScopesGap = 6;
inline constexpr int kScopesLabelSpacing = 8;
inline constexpr QSize kScopesMark{3, 12};
inline constexpr qreal kScopesMarkRadius = 1.5;
inline constexpr TextLook kScopesLabel{13, 500, &DappTheme::textPrimary};
// A scope's card: its glyph on a soft tile, its title and what it allows.
inline constexpr qreal kBoxBorder = 0.6;
inline constexpr qreal kScopeRadius = 12;
inline constexpr QMargins kScopePadding{12, 10, 12, 10};
inline constexpr int kScopeSpacing = 12;
inline constexpr int kScopeTile = 32;
inline constexpr qreal kScopeTileRadius = 9;
inline constexpr int kScopeGlyph = 18;
inline constexpr QMargins kScopeTilePadding{7, 7, 7, 7};
inline constexpr int kScopeTextsSpacing = 2;
inline constexpr TextLook kScopeTitle{13.5, 600, &DappTheme::textPrimary};
inline constexpr TextLook kScopeText{11.5, 400, &DappTheme::textSecondary};
// The note that an authorization can be revoked.
inline constexpr qreal kNoteRadius = 10;
inline constexpr QMargins kNotePadding{10, 8, 10, 8};
inline constexpr int kNoteSpacing = 6;
inline constexpr int kNoteGlyph = 14;
inline constexpr TextLook kNote{11, 400, &DappTheme::textSecondary};
inline constexpr QMargins kActionsPadding{24, 8, 24, 18};
inline constexpr int kActionsSpacing = 8;
// The sheet's height grows with its scopes up to a limit.
inline constexpr int kMinHeightBase = 300;
inline constexpr int kMinHeightPerScope = 66;
inline constexpr int kMinHeightLimit = 560;
} // namespace AuthSheet

// The payment sheet: the amount, the payee and item, the PIN slots, the
// privacy line and the number pad with the pay button.
namespace Payment {
inline constexpr int kWidth = 400;
inline constexpr QMargins kPadding{24, 18, 24, 0};
inline constexpr TextLook kAmountLabel = TypeScale::kBody.in(&DappTheme::textSecondary);
inline constexpr int kAmountGap = 4;
inline constexpr int kAmountSpacing = 6;
inline constexpr TextLook kAmount{34, 700, &DappTheme::textPrimary, 0, -0.8};
inline constexpr TextLook kCurrency = TypeScale::kSubtitle.in(&DappTheme::textSecondary);
inline constexpr int kInfoGap = 12;
inline constexpr qreal kInfoRadius = 10;
inline constexpr QMargins kInfoPadding{12, 8, 12, 8};
inline constexpr int kInfoSpacing = 8;
inline constexpr TextLook kInfoKey = TypeScale::kBody.in(&DappTheme::textMuted);
inline constexpr int kInfoKeyWidth = 64;
inline constexpr TextLook kInfoValue{13, 500, &DappTheme::textPrimary};
inline constexpr int kSlotsGap = 16;
// Six slots side by side; filled ones tinted green with a dot.
inline constexpr int kSlots = 6;
inline constexpr int kSlotHeight = 44;
inline constexpr qreal kSlotGap = 4;
inline constexpr qreal kSlotRadius = 8;
inline constexpr qreal kSlotPen = 1;
inline constexpr qreal kSlotActivePen = 1.4;
inline constexpr int kSlotFillAlpha = 6; // per cent of the green
inline constexpr qreal kSlotDot = 5;     // radius
// The error under the slots (the error red, paler on the dark sheet), or a gap as high.
inline constexpr TextLook kError{12, 500, &DappTheme::error};
inline constexpr QMargins kErrorPadding{0, 8, 0, 0};
inline constexpr int kErrorGap = 20;
inline constexpr int kNoticeGap = 14;
inline constexpr int kNoticeSpacing = 8;
inline constexpr int kShield = 18;
inline constexpr TextLook kPrivacy = TypeScale::kCaption.in(&DappTheme::textSecondary);
inline constexpr int kPadGap = 18;
// The number pad: keys on the panel fill, then the pay button.
inline constexpr QMargins kPadPadding{10, 10, 10, 12};
inline constexpr int kPadSpacing = 6;
inline constexpr AppButton::Style kKey{.fill = &DappTheme::panel,
                                  .foreground = &DappTheme::textPrimary,
                                  .hoverFill = &DappTheme::hoverBg,
                                  .pressedFill = &DappTheme::hoverBg,
                                  .radius = 8,
                                  .textSize = 18,
                                  .weight = 500,
                                  .iconGap = 0};
inline constexpr int kKeyHeight = 40;
inline constexpr int kKeyGlyph = 20;
// The pay button: green; disabled, a pale green with the label a little
// faded (the white label takes a deep green on a light sheet, where it could
// not be read).
inline constexpr qreal kPayRadius = 8;
inline constexpr qreal kPayText = 15;
inline constexpr int kPayWeight = 700;
inline constexpr int kPayHeight = 44;
inline constexpr QRgb kPayDisabledFill = (DappTheme::kPayGreen & 0x00FFFFFF) | 0x5F000000; // 32 % under the fade
inline constexpr qreal kPayDisabledOpacity = 219 / 255.0;
inline constexpr QRgb kPayDisabledInkOnLight = 0xFF0E6B3E;
} // namespace Payment

// The banner: the advertisements sliding in a rounded box (a placeholder
// while none is shown), the "Ad" tag and a dot per advertisement.
namespace Banner {
inline constexpr QMargins kBoxPadding{16, 12, 16, 6};
inline constexpr qreal kAspect = 3.0 / 7.0; // the box's height over its width
inline constexpr int kSlideMs = 350;
inline constexpr qreal kRadius = 18;
inline constexpr qreal kPlaceholderGlyph = 36;
inline constexpr qreal kPlaceholderGlyphLift = 30; // the glyph's top above the centre
inline constexpr qreal kPlaceholderTextGap = 8;
inline constexpr qreal kPlaceholderTextHeight = 20;
inline constexpr TextLook kPlaceholderText = TypeScale::kBody.in(&DappTheme::textMuted);
inline constexpr TextLook kTag{9, 400, &DappTheme::onFill};
inline constexpr qreal kTagInset = 11; // from the top-right corner
inline constexpr QSizeF kTagPadding{16, 8}; // both sides together
inline constexpr qreal kTagRadius = 9;
inline constexpr qreal kDot = 6;
inline constexpr qreal kCurrentDot = 18; // the shown advertisement's dot, a bar
inline constexpr qreal kDotHeight = 4;
inline constexpr qreal kDotGap = 5;
inline constexpr qreal kDotsBottom = 12; // above the box's bottom edge
} // namespace Banner

} // namespace Web3Style
