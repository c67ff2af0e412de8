#pragma once

// The chat's full-window pages and their dialogs as data: the picture viewer,
// the avatar preview, the picture editor, the video player and the QR result.
// These pages are dark in both themes: their inks are white at an alpha.

#include "app/chat/chat_style.h"

namespace ChatStyle::Pages {

// White at the alphas the dark pages use, and their scrims.
inline QRgb white() { return 0xFFFFFFFF; }
inline QRgb whiteStrong() { return 0xE6FFFFFF; } // 90 %
inline QRgb whiteText() { return 0xB3FFFFFF; }   // 70 %
inline QRgb whiteMuted() { return 0x8AFFFFFF; }  // 54 %
inline QRgb whiteFaint() { return 0x50FFFFFF; }  // a tool that cannot be used
inline QRgb whiteRule() { return 0x3DFFFFFF; }   // rules, rings, a missing picture
inline QRgb scrim() { return 0x8A000000; }       // controls over the picture
inline QRgb stage() { return 0xFF050508; }       // behind the picture or the video
inline QRgb spinner() { return 0xFF06B6D4; }     // a picture or a video loading
inline QRgb toolStrip() { return 0xCC111111; }   // the editor's tools
inline QRgb cropDone() { return 0xFF23863C; }    // "Done" of the crop

// "Close" at the top right of the viewers: icon and label.
inline constexpr int kCloseIcon = 18;
inline constexpr qreal kCloseText = 13;

// The picture viewer: paging buttons, the toolbar, the counter and the
// failure text.
inline constexpr int kPagingIcon = 34;
inline constexpr int kPagingButton = 48;
inline constexpr int kToolIcon = 20;
inline constexpr int kToolButton = 36;
inline constexpr qreal kToolbarRadius = 8;
inline constexpr QMargins kToolbarMargins{8, 4, 8, 4};
inline constexpr QSize kToolbarDivider{16, 20};
inline constexpr TextLook kCounter = TypeScale::kBody.in(&whiteText);
inline constexpr QPointF kCounterAt{88, 14}; // the counter's top left
inline constexpr TextLook kViewerFailure = TypeScale::kCaption.in(&whiteMuted);

// The avatar preview: the name over the square.
inline constexpr TextLook kPreviewTitle{14, 400, &whiteText};

// The picture editor: the top bar, the pen colours, the crop bar and the
// tool strip (icon over label).
inline constexpr QMargins kEditTopMargins{8, 6, 8, 6};
inline constexpr int kEditTopSpacing = 8;
inline constexpr TextLook kEditTitle{16, 500, &white};
inline constexpr TextLook kEditFailure{14, 400, &whiteText};
inline constexpr QMargins kColourBarMargins{0, 0, 0, 8};
inline constexpr qreal kSwatchPillRadius = 20;
inline constexpr QMargins kSwatchPillMargins{16, 8, 16, 8};
inline constexpr int kSwatchSpacing = 12;
inline constexpr int kSwatch = 22;
// The pen's colours: red, yellow, white, green, blue.
inline constexpr QRgb kSwatches[]{0xFFFF382E, 0xFFFFD600, 0xFFFFFFFF, 0xFF1FC75C, 0xFF308CFF};
inline QRgb cropGrid() { return 0x99FFFFFF; } // the crop frame's thirds
inline constexpr QMargins kCropBarMargins{12, 0, 12, 8};
inline constexpr int kCropBarSpacing = 6;
inline constexpr TextLook kCropHint = TypeScale::kCaption.in(&whiteMuted);
inline constexpr int kCropButtonSpacing = 8;
inline constexpr QMargins kToolStripMargins{0, 6, 0, 6};
inline constexpr QSize kEditTool{64, 44};
inline constexpr QMargins kToolRowMargins{8, 0, 8, 0};
inline constexpr int kToolRowSpacing = 4;
inline constexpr int kEditToolIcon = 20;
inline constexpr int kEditToolIconTop = 4;
inline constexpr TextLook kEditToolLabel = TypeScale::kBody.sized(11);
inline constexpr int kEditToolLabelTop = 26;
inline constexpr int kEditToolLabelHeight = 16;
inline constexpr QMargins kCaptionMargins{24, 0, 24, 8};
inline constexpr int kCaptionLines = 3;
inline constexpr int kCaptionDialogWidth = 400;

// The QR result: the text (scrolled past a height) over its actions.
inline constexpr int kQrDialogWidth = 420;
inline constexpr QMargins kQrMargins{24, 0, 24, 8};
inline constexpr TextLook kQrText = TypeScale::kBody;
inline constexpr int kQrTextMaxHeight = 280;
inline constexpr int kQrTextSpare = 4; // under the wrapped text
inline constexpr QMargins kQrActionsMargins{0, 8, 0, 8};
inline constexpr int kQrActionsSpacing = 8;

// The video player: the top bar (room on the left for the window's own
// buttons), the seek bar over the controls, and the failure view.
inline constexpr QMargins kVideoTopMargins{80, 36, 8, 8};
inline constexpr int kVideoTopSpacing = 4;
inline constexpr TextLook kVideoTitle = TypeScale::kBody.sized(15);
inline constexpr int kVideoIcon = 24;
inline constexpr int kVideoIconPadding = 8; // around an icon button's icon
inline constexpr QMargins kVideoBottomMargins{12, 24, 12, 8};
inline QRgb sliderRest() { return 0x4DFFFFFF; }   // a slider's track past the thumb
inline QRgb barShade() { return 0xDD000000; }    // the bars' gradient at its dark end
inline constexpr int kSeekThumb = 6;
inline constexpr int kVolumeThumb = 5;
inline constexpr int kSliderPadding = 8; // added to the thumb's diameter
inline constexpr int kVolumeIcon = 20;
inline constexpr int kVolumeGap = 8;
inline constexpr int kVolumeWidth = 90;
inline constexpr TextLook kVideoTime = TypeScale::kCaption.in(&whiteText);
inline constexpr qreal kSpeedText = 13;
inline constexpr int kSpeedPadding = 8;
inline constexpr int kSpeedHeight = 30;
inline constexpr TextLook kSpeedItem = TypeScale::kBody;
inline constexpr TextLook kSpeedItemChosen = TypeScale::kTitle.sized(13);
inline constexpr int kFailureIcon = 48;
inline constexpr TextLook kFailureTitle{15, 400, &white};
inline constexpr TextLook kFailureText = TypeScale::kCaption.in(&whiteMuted);
inline constexpr int kFailureIconGap = 12;
inline constexpr int kFailureTitleGap = 6;
inline constexpr int kFailureRetryGap = 16;
inline constexpr int kFailureBackGap = 12;

} // namespace ChatStyle::Pages
