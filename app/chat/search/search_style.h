#pragma once

// The chat search's looks as data: the query field, the recent terms and the
// hits grouped by conversation.

#include "app/chat/chat_style.h"

namespace ChatStyle::Search {

// The panel (the search dialog's card): the query field over the recent
// terms or the hits.
inline constexpr qreal kCardRadius = 12;
inline constexpr QMargins kHeaderMargins{12, 8, 8, 8};
inline constexpr int kFieldHeight = 38;
inline constexpr int kFieldTextRight = 30; // room for the clear button
inline constexpr int kClearIcon = 18;       // clearing the field, or the recent terms
inline constexpr QSize kClearButton{26, 26};
inline constexpr TextLook kNote = TypeScale::kCaption; // indexing, "Recent", the count
inline constexpr QMargins kIndexingMargins{16, 8, 16, 0};
inline constexpr QMargins kRecentMargins{16, 16, 16, 16};
inline constexpr int kRecentSpacing = 4;
inline constexpr QMargins kResultsMargins{0, 0, 0, 16};
inline constexpr QMargins kCountMargins{16, 12, 16, 4};

// A recent term: history icon and the term, a close mark while hovered.
inline constexpr int kRecentRowHeight = 36;
inline constexpr qreal kRecentRowRadius = 6;
inline constexpr TextLook kRecentText = TypeScale::kBody;

// The hits: a header per conversation, then avatar, title, time and the
// message with the query's words marked.
inline constexpr QRgb kHighlight = 0xFF34C759;
inline constexpr TextLook kGroupHeader = TypeScale::kCaption.weighted(600);
inline constexpr int kHeaderPadding = 8;
inline constexpr int kHitPadding = 12;
inline constexpr int kSide = 16;
inline constexpr int kAvatar = 40;
inline constexpr int kAvatarGap = 12;
inline constexpr TextLook kTitle = TypeScale::kSubtitle;
inline constexpr qreal kTitleLine = 1.2; // of the title's size
inline constexpr int kTitleGap = 8;      // between the title and the time
inline constexpr TextLook kTime = TypeScale::kCaption;
inline constexpr int kContentGap = 4;    // under the title
inline constexpr TextLook kContent = TypeScale::kCaption.sized(14);
inline constexpr qreal kContentLine = 1.35; // of the content's size
inline constexpr int kFoundWeight = 600;

} // namespace ChatStyle::Search
