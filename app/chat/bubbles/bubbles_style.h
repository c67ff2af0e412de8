#pragma once

// The message bubbles' looks as data: the row around a bubble, the bubble's
// padding, and the text looks of its bodies (text, files, videos, cards,
// quotes, albums, upload states). Painted bodies keep their arithmetic; their
// fonts and sizes come from here.

#include "app/chat/chat_style.h"

namespace ChatStyle::Bubbles {

// A message's row: the avatar beside the bubble, the sender's name over it.
inline constexpr QMargins kRowMargins{4, 8, 4, 8};
inline constexpr QMargins kNoticeMargins{4, 12, 4, 12};
inline constexpr int kAvatar = 40;
inline constexpr int kAvatarGap = 8;
inline constexpr int kSideStatusGap = 6;
inline constexpr int kSideFailed = 18;
inline constexpr int kSideSpinner = 16;
inline constexpr TextLook kNick = TypeScale::kCaption;
inline constexpr QMargins kNickPadding{2, 0, 0, 3};
inline constexpr TextLook kNotice = TypeScale::kCaption.in(&AppTheme::sysTipText);

// The bubble: text and cards inside a padding; videos, locations and red
// packets nearly to the edge; pictures and albums without one.
inline constexpr QMargins kBubblePadding{12, 9, 12, 9};
inline constexpr int kEdgePadding = 3;

// The text of a message (and what stands for a body that cannot show).
inline constexpr TextLook kBody{14, 400, &AppTheme::textPrimary, 1.35};

// A file: the name over its size, the upload's state under them.
inline QRgb fileFailed() { return AppTheme::isDark() ? 0xFFFFD6D2 : 0xFF9F1D1D; } // on the own bubble's green
inline constexpr TextLook kFileName = TypeScale::kTitle.sized(13);
inline constexpr TextLook kFileSize = TypeScale::kCaption;
inline constexpr TextLook kFileFailed = TypeScale::kCaption.in(&fileFailed);
inline constexpr TextLook kFileProgress = TypeScale::kBody.sized(12);

// A file's mark: on the own bubble a faint white, else the blue faint.
inline QRgb fileMarkOnOwn() { return 0x14FFFFFF; }

// A short video: the poster (on a dark stage until it loads), its name and
// size over shades.
inline QRgb videoStage() { return 0xFF1C1C1E; }
inline QRgb videoMark() { return 0x8CFFFFFF; }  // the camera without a poster
inline QRgb videoShade() { return 0x72000000; } // under the play mark and the size
inline QRgb videoName() { return 0xB2FFFFFF; }
inline constexpr QSize kShortVideo{200, 140};
inline constexpr TextLook kVideoName = TypeScale::kBody.sized(11);
inline constexpr TextLook kVideoSize = TypeScale::kBody.sized(10);

// The cards: contact, location, call record, red packet, meeting.
inline constexpr TextLook kCardLabel = TypeScale::kBody.sized(12);
inline constexpr TextLook kCardTitle = TypeScale::kTitle.sized(14);
inline constexpr TextLook kLocationTitle = TypeScale::kTitle.sized(13);
inline constexpr TextLook kCallText = TypeScale::kBody.sized(14);
inline constexpr TextLook kRedPacketTitle{14, 700};
inline constexpr TextLook kRedPacketAmount = TypeScale::kBody.sized(18);
inline QRgb transferFill() { return 0xFF07C160; }
inline QRgb redPacketFill() { return 0xFFFA9D3B; }
inline QRgb redPacketNote() { return 0xE5FFFFFF; }
inline QRgb meetingMark() { return 0xFFEC4899; }

// A quoted message above the body.
inline constexpr TextLook kQuote = TypeScale::kBody.sized(12);
inline constexpr int kQuoteMaxWidth = 300;

// A link in a peer's text (on the own bubble: the text's ink).
inline QRgb peerLink() { return 0xFF8EA4D2; }

// A voice message's label, a picture that failed to load (and the shade of
// one still uploading).
inline QRgb uploadShade() { return 0x99000000; }
inline constexpr TextLook kVoiceLabel = TypeScale::kBody.sized(14);
inline constexpr TextLook kPictureFailed = TypeScale::kBody.sized(12);

// An upload's state over a picture: the progress, or the failure and Retry.
inline constexpr TextLook kUploadProgress = TypeScale::kTitle.sized(13);
inline constexpr TextLook kUploadFailed = TypeScale::kTitle.sized(12);

// An album: the stack's badge, the grid with its upload state and the chip
// that folds it.
inline constexpr TextLook kAlbumBadge = TypeScale::kSubtitle.sized(11);
inline QRgb albumBadgeFill() { return 0x8C000000; }
inline QRgb albumUploadShade() { return 0x66000000; }
inline QRgb albumChipFill() { return 0x11000000; }
inline QRgb albumChipText() { return 0xFF576B95; }
inline constexpr TextLook kAlbumChip = TypeScale::kCaption.in(&albumChipText);
inline constexpr int kAlbumUploadGap = 4;
inline constexpr QMargins kAlbumUploadPadding{6, 6, 6, 6};
inline constexpr int kAlbumChipGap = 6;

} // namespace ChatStyle::Bubbles
