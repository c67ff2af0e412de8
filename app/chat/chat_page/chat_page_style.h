#pragma once

// The open chat's looks as data: its header, the message list, the composer
// with its mention panel and voice bar, the forward picker, the quote reader
// and the small dialogs the page opens (see chat_style.h for the page itself).

#include "app/chat/chat_style.h"

namespace ChatStyle::Page {

// The header: the peer's avatar, name and kind.
inline constexpr QMargins kHeaderMargins{12, 28, 12, 0};
inline constexpr int kPeerSpacing = 10;
inline constexpr int kHeaderAvatar = 36;
inline constexpr TextLook kHeaderTitle{14, 400, &AppTheme::textPrimary, 1.25};
inline constexpr int kHeaderTitleMaxWidth = 360;
inline constexpr TextLook kHeaderKind{11, 400, &AppTheme::textSecondary, 0, 0.2};
inline constexpr int kHeaderIcon = 20; // the actions at the end

// The message list and its time separators (a centred pill).
inline constexpr QMargins kListMargins{12, 12, 12, 8};
inline constexpr QMargins kCapsuleMargins{0, 8, 0, 8};
inline constexpr TextLook kCapsuleText = TypeScale::kCaption.in(&AppTheme::sysTipText);
inline constexpr QMargins kCapsulePadding{12, 4, 12, 4};

// The composer: the field in a frame over a row of tools, the hint and Send.
inline constexpr QMargins kComposerMargins{12, 9, 12, 12};
inline constexpr TextLook kFieldText = TypeScale::kBody.sized(14);
inline constexpr QMargins kFieldPadding{12, 10, 12, 4};
inline constexpr int kFieldFrame = 2; // the frame's lines above and below
inline constexpr QMargins kToolsMargins{4, 0, 8, 4};
inline constexpr int kToolIcon = 22;
inline constexpr int kIconButtonPadding = 10; // added to an icon's side for its button
inline constexpr TextLook kNewlineHint = TypeScale::kCaption.sized(11);
inline constexpr int kHintGap = 8;
inline constexpr TextLook kSendLabel = TypeScale::kTitle.sized(13);
inline constexpr QSize kSendMinimum{64, 32};
inline constexpr int kSendPadding = 16;

// The mention panel: a header, a status while loading or empty, the members.
inline constexpr TextLook kMentionHeader = TypeScale::kCaption;
inline constexpr QMargins kMentionHeaderPadding{14, 10, 14, 4};
inline constexpr int kMentionStatusHeight = 72;
inline constexpr TextLook kMentionStatus = TypeScale::kCaption.sized(13);
inline constexpr QMargins kMentionListMargins{6, 0, 6, 8};
inline constexpr QMargins kMentionRowMargins{8, 1, 8, 1};
inline constexpr int kMentionRowSpacing = 10;
inline constexpr int kMentionAvatar = 28;
inline constexpr TextLook kMentionName = TypeScale::kBody;

// The voice bar while recording: the mark, the time, the level bars, then
// Cancel and Send.
inline constexpr QMargins kRecordMargins{16, 13, 16, 12};
inline constexpr int kRecordMark = 20;
inline constexpr int kRecordMarkGap = 8;
inline constexpr TextLook kRecordTime = TypeScale::kBody;
inline constexpr int kRecordBarsGap = 12;
inline constexpr int kRecordActionsGap = 8;
inline constexpr int kLevelBars = 5;
inline constexpr int kLevelBarStep = 8;
inline constexpr int kLevelBarsHeight = 20;

// The forward picker: the search over sections of dense rows.
inline constexpr QMargins kForwardMargins{20, 0, 20, 8};
inline constexpr int kForwardSpacing = 8;
inline constexpr int kForwardSearchHeight = 36;
inline constexpr TextLook kForwardNote = TypeScale::kCaption; // sections, empty
inline constexpr QMargins kForwardSectionPadding{8, 8, 8, 4};
inline constexpr int kForwardEmptyHeight = 120;
inline constexpr int kForwardRowHeight = 52;
inline constexpr qreal kForwardRowRadius = 6;
inline constexpr QMargins kForwardRowPadding{8, 8, 8, 8};
inline constexpr int kForwardRowSpacing = 12;
inline constexpr int kForwardAvatar = 36;
inline constexpr int kForwardTextSpacing = 2;
inline constexpr TextLook kForwardName = TypeScale::kBody.sized(14);

// The page's small dialogs: merging pictures, deleting a message, sending a
// favorite, forwarding; the page dims under them.
inline QRgb dialogScrim() { return 0x8A000000; }
inline constexpr QMargins kDialogMargins{24, 0, 24, 8};
inline constexpr TextLook kDialogHint = TypeScale::kCaption.sized(13);
inline constexpr TextLook kMergeCheck = TypeScale::kBody.sized(14);
inline constexpr int kMergeDialogWidth = 360;
inline constexpr int kDeleteDialogWidth = 400;
inline constexpr QMargins kFavoritesMargins{8, 0, 8, 0};
inline constexpr TextLook kFavoriteRow = TypeScale::kBody;
inline constexpr QSize kFavoritesDialog{420, 480};
inline constexpr QSize kForwardDialog{400, 520};

// The quote reader: the quoted text large, centred over the chat, and a pill
// that shows the quoted message.
inline QRgb quotePage() { return AppTheme::isDark() ? 0xFF1C1C1E : 0xFFF7F7F7; }
inline QRgb quotePill() { return AppTheme::isDark() ? 0xFF2C2C2E : 0xFFFFFFFF; }
inline constexpr QMargins kQuoteMargins{40, 56, 40, 96};
inline constexpr TextLook kQuoteText = TypeScale::kBody.sized(20);
inline constexpr AppButton::Style kQuoteLocate{.fill = &quotePill,
                                          .foreground = &AppTheme::textPrimary,
                                          .radius = 18,
                                          .textSize = 13,
                                          .weight = 400,
                                          .iconGap = 6};
inline constexpr int kQuoteLocateIcon = 14;
inline constexpr int kQuoteLocatePadding = 12;
inline constexpr int kQuoteLocateHeight = 36;

} // namespace ChatStyle::Page
