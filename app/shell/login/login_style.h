#pragma once

// The login pages' looks as data: the splash, the identity pane and the
// narrow header, the QR card, the email form and their pieces (sizes,
// margins, text looks; the colours are the kit's login tones).

#include "app/ui/page_tones.h"
#include "app/ui/style_entries.h"

namespace ShellStyle::Login {

// The page: the identity pane | the main column (QR card, status or form,
// then the mode link), or, narrow, one column under the mark.
inline constexpr int kModeLinkGap = 20; // above "Log in with ..." under the column
inline constexpr QMargins kWidePadding{40, 40, 40, 40};
inline constexpr QMargins kNarrowPadding{28, 40, 28, 40};
inline constexpr int kColumnMinWidth = 240;
inline constexpr int kColumnMaxWidth = 420;
// The identity pane: the mark, the product's name, its pitch, the copyright.
inline constexpr QMargins kIdentityPadding{64, 72, 48, 40};
inline constexpr int kIdentityMark = 56;
inline constexpr int kIdentityNameGap = 28;
inline constexpr TextLook kIdentityName{40, 600, &LoginTone::textStrong, 0, -0.8};
inline constexpr int kIdentityPitchGap = 14;
inline constexpr TextLook kIdentityPitch{15, 400, &LoginTone::textMuted, 1.5};
inline constexpr TextLook kCopyright = TypeScale::kCaption.in(&LoginTone::textMuted);
// The narrow header: the mark, the name and the tag line, centred.
inline constexpr QMargins kNarrowHeaderPadding{0, 0, 0, 28};
inline constexpr int kNarrowMark = 48;
inline constexpr int kNarrowNameGap = 16;
inline constexpr TextLook kNarrowName{26, 700, &LoginTone::textStrong, 0, -0.4};
inline constexpr int kNarrowTaglineGap = 6;
inline constexpr TextLook kNarrowTagline{13, 400, &LoginTone::textMuted, 1.4};
// The login entries' status: a ring or a failure icon, its text, "Retry".
inline constexpr int kConfigMaxWidth = 400;
inline constexpr int kConfigTextGap = 16;
inline constexpr TextLook kConfigText{14, 400, &LoginTone::textStrong, 1.5};
inline constexpr QMargins kConfigRetryPadding{0, 12, 0, 0};
inline constexpr TextLook kTextButton = TypeScale::kTitle.sized(14);

// The mode link under the column ("Log in with a code" / "with email").
inline constexpr TextLook kModeLink{13, 600, nullptr, 0, 0.4};

// The mark: a rounded square with "Qv" at a part of its side.
inline constexpr qreal kMarkTextRatio = 0.34;
inline constexpr int kMarkTextWeight = 600;

// The email form.
inline constexpr int kFormMinWidth = 320;
inline constexpr int kFormMaxWidth = 400;
inline constexpr QMargins kFormPadding{8, 8, 8, 0};
inline constexpr TextLook kWelcome{12, 500, &LoginTone::textMuted, 0, 0.2};
inline constexpr int kProviderTitleGap = 6;
inline constexpr TextLook kProviderTitle{20, 600, &LoginTone::textStrong, 1.3, -0.2};
inline constexpr QMargins kSwitcherPadding{0, 16, 0, 0};
inline constexpr int kFieldsGap = 28;    // above the first field's label
inline constexpr int kLabelGap = 8;      // a label and its field
inline constexpr int kFieldGap = 18;     // one field and the next label
inline constexpr TextLook kFieldLabel{13, 600, &LoginTone::textStrong};
inline constexpr int kCodeRowSpacing = 10;
inline constexpr int kInviteGap = 8;
inline constexpr QMargins kBannerPadding{0, 12, 0, 0};
inline constexpr int kSubmitGap = 20;
inline constexpr int kFooterGap = 14;
inline constexpr int kFooterSpacing = 6;
inline constexpr TextLook kFooterText{12, 400, &LoginTone::textMuted, 1.4};
// The invite section: its toggle, the field and the check's status line.
inline constexpr TextLook kInviteToggle = TypeScale::kSubtitle.sized(13);
inline constexpr QMargins kInviteBodyPadding{0, 4, 0, 4};
inline constexpr QMargins kInviteStatusPadding{0, 8, 0, 0};
inline constexpr TextLook kInviteStatus = TypeScale::kBody.sized(12);
// The form's buttons and the error banner.
inline constexpr QSize kSendCode{120, 42};
inline constexpr TextLook kSendCodeText = TypeScale::kSubtitle.sized(13);
inline constexpr int kSubmitHeight = 42;
inline constexpr TextLook kSubmitText = TypeScale::kTitle.sized(14);
inline constexpr TextLook kBannerText = TypeScale::kBody.sized(12);

// The provider switcher: two options side by side, a name over a caption.
inline constexpr int kSwitcherHeight = 84;
inline constexpr TextLook kSwitcherLabel{16, 600, nullptr, 0, -0.2};
inline constexpr TextLook kSwitcherCaption = TypeScale::kBody.sized(12);

// The QR card: the code, its title, the status and the three steps.
inline constexpr int kQrMaxWidth = 420;
inline constexpr TextLook kQrRetry = TypeScale::kTitle.sized(14);
inline constexpr int kQrTitleGap = 28;
inline constexpr TextLook kQrTitle{22, 600, &LoginTone::textStrong, 1.25, -0.3};
inline constexpr int kQrStatusGap = 16;
inline constexpr TextLook kQrStatus{13, 400, &LoginTone::textMuted, 1.5};
inline constexpr int kQrStepsGap = 12;
inline constexpr TextLook kQrStep{13, 400, &LoginTone::textMuted, 1.45};
inline constexpr int kQrStepGap = 6;

// The splash: the mark, the name, the tag line, the progress and the status,
// the footer at the bottom.
inline constexpr TextLook kSplashMark = TypeScale::kSubtitle.sized(18);
inline constexpr TextLook kSplashName{18, 400, nullptr, 1.2};
inline constexpr TextLook kSplashTagline{13, 400, nullptr, 1.4};
inline constexpr TextLook kSplashStatus{12, 400, nullptr, 1.35};
inline constexpr TextLook kSplashFooter = TypeScale::kBody.sized(12);

} // namespace ShellStyle::Login
