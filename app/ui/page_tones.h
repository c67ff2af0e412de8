#pragma once

// The colour tables of the pages that have a look of their own rather than the
// desktop palette or the mobile tones: the login page, the call window, the
// voice and video rooms and the DApp browser's chrome. One table per theme,
// read when painting, like MobileTones:
//
//   p.fillRect(rect(), QColor::fromRgba(LoginTone::pageBackground()));
//   auto *ring = new AppSpinner(16, 2, &LoginTone::onButton);
//
// The call window and the rooms are dark stages in both themes (video and the
// room's art sit on them), so their light and dark tables hold the same
// values; the login page and the browser chrome are light pages with a dark
// twin.

#include <QRgb>

struct LoginTones
{
    QRgb pageBackground; // the page behind the card (#F7F8FA)
    QRgb surface; // the card's right half
    QRgb raised; // the selected product tab
    QRgb fieldFill; // input fields, hovered send-code button
    QRgb segmentTrack; // the product switcher's track
    QRgb border; // field and card outlines
    QRgb hoverFill; // a hovered link or mode row
    QRgb button; // the submit button (#1C2024)
    QRgb dangerSoft; // the error banner
    QRgb brand; // the product mark (#07C160)
    QRgb onButton; // the submit button's label and ring
    QRgb onBrand; // "Qv" on the mark
    QRgb accent; // links, the Quorvex tab
    QRgb success; // a confirmed QR code
    QRgb textStrong; // titles and values
    QRgb textMuted; // captions, placeholders
    QRgb danger; // errors
    QRgb halventoSelected; // the selected Halvento tab

    static const LoginTones &light();
    static const LoginTones &dark();
    static const LoginTones &current();
};

struct CallTones
{
    QRgb page; // the stage
    QRgb red; // hang up, reject
    QRgb green; // accept
    QRgb neutral; // a control that is off
    QRgb active; // a control that is on
    QRgb onActive; // the icon on an active control
    QRgb onFill; // the icon on the other controls
    QRgb text; // names, timers
    QRgb textDim; // states, labels of disabled controls
    QRgb notice; // the notice above the controls
    QRgb badge; // the mode badge's pill
    QRgb videoScrim; // the band behind the controls over a video
    QRgb backdropVeil; // over the peer's blurred avatar
    QRgb videoVeil; // over the blurred copy behind a video
    QRgb topShade; // the top of the shade behind the timer over a video
    QRgb videoBg; // behind the local preview

    static const CallTones &light();
    static const CallTones &dark();
    static const CallTones &current();
};

struct RoomTones
{
    QRgb page; // the room's background (#0A0A0F)
    QRgb overlay; // over the page behind sheets
    QRgb panel; // side panels (#16161F)
    QRgb bar; // the top and bottom bars
    QRgb surface; // buttons and tiles (#1E1E2A)
    QRgb hairline; // outlines
    QRgb divider; // separators
    QRgb text; // main text (#F5F5FA)
    QRgb muted; // secondary text
    QRgb textSoft; // error lines
    QRgb subtitle; // the header's second line
    QRgb faint; // system lines in the chat
    QRgb onStage; // white marks and labels on art and shades (hover tints take it with an alpha)
    QRgb pressShade; // over a pressed control
    QRgb hoverTint; // behind a hovered icon button without a fill
    QRgb shadow; // a floating pill's shadow (drawn three times)
    QRgb hangup; // the meeting pill's hang-up button
    QRgb red; // leave, errors, the disconnected banner
    QRgb redSoft; // the LIVE badge
    QRgb redTint; // the hang-up button
    QRgb gold; // gifts, the host's badge
    QRgb pink; // the video room's accent, a video room card's cover
    QRgb cyan; // tags
    QRgb speakingMic; // a speaking seat's ring
    QRgb violet; // the voice room's accent, a voice room card's cover
    QRgb liveGreen; // the breathing live dot
    QRgb glow; // the video room's backdrop glow
    QRgb stage; // behind a video (#050508)
    QRgb stageVeil; // over a video's edges
    QRgb stageEdge; // a live tile's outline
    QRgb videoPlaceholder; // before the first frame
    QRgb glassPanel; // the floating chat panel
    QRgb glassEdge; // its outline
    QRgb pill; // the floating notice pill
    QRgb chatOwnBg; // own chat line's bubble
    QRgb chatOtherBg; // others' chat bubbles
    QRgb chatOwnName; // own name in the chat
    QRgb chatOtherName; // others' names in the chat
    QRgb chatHint; // the empty chat's hint
    QRgb chatGiftBg; // a gift line in the chat
    QRgb coverBadge; // the type badge on a room card's cover
    QRgb coverStatus; // the state badge on a cover
    QRgb coverDelete; // the delete mark on a cover
    QRgb effectScrim; // behind a full-window gift effect
    QRgb giftVideoScrim; // behind a gift video
    QRgb giftGlow; // the glow behind a gift (fading to giftGlowEnd)
    QRgb giftGlowEnd;
    QRgb giftSpark; // the sparks around a gift
    QRgb giftBannerStart; // the gift banner's gradient
    QRgb giftBannerEnd;
    QRgb giftBannerEdge; // its outline
    QRgb giftAvatar; // a sender without a picture
    QRgb giftSubtitle; // the banner's second line
    QRgb giftBannerIcon; // the banner's gift icon

    static const RoomTones &light();
    static const RoomTones &dark();
    static const RoomTones &current();
};

// The room sheets (gift sheet, audience panel, seat dialog) follow the theme:
// their neutral colours are palette tokens; these are the accents the design
// names, one value per brightness so that their texts read on light and dark
// dialogs.
struct RoomSheetTones
{
    QRgb gold; // premium gifts, the receivers' ranking, the host tag
    QRgb danger; // danger entries (removing a speaker)
    QRgb rank1; // the fills of the rank badges 1, 2 and 3
    QRgb rank2;
    QRgb rank3;
    QRgb onRank; // the number on a rank badge
    QRgb onAccent; // a selected chip's label on the accent
    QRgb barrier; // behind a room sheet

    static const RoomSheetTones &light();
    static const RoomSheetTones &dark();
    static const RoomSheetTones &current();
};

struct BrowserTones
{
    QRgb page; // the page behind a web view, the tool bar
    QRgb toolbarLine; // its top line
    QRgb tileFill; // the menu sheet's tiles
    QRgb tileIcon;
    QRgb tileText;
    QRgb title; // the menu sheet's title
    QRgb muted; // its provider line
    QRgb placeholder; // a tab not loaded yet: its icon, text and address
    QRgb tabCount; // the tab count's text
    QRgb tabCountFrame;
    QRgb favicon; // a page without a favicon
    QRgb progressTrack; // the loading bar
    QRgb progress;
    QRgb capsule; // the close-and-hide capsule over the app bar
    QRgb capsuleLine;
    QRgb onCapsule; // its icons
    QRgb errorIcon; // the picture of a page that did not load
    QRgb scrim; // behind the menu sheet and the request sheets

    static const BrowserTones &light();
    static const BrowserTones &dark();
    static const BrowserTones &current();
};

// One accessor per role, reading the table in force (a ColorRef of the kit).
#define QV_PAGE_TONE(table, name) \
    inline QRgb name() { return table::current().name; }

namespace LoginTone {
QV_PAGE_TONE(LoginTones, pageBackground)
QV_PAGE_TONE(LoginTones, surface)
QV_PAGE_TONE(LoginTones, raised)
QV_PAGE_TONE(LoginTones, fieldFill)
QV_PAGE_TONE(LoginTones, segmentTrack)
QV_PAGE_TONE(LoginTones, border)
QV_PAGE_TONE(LoginTones, hoverFill)
QV_PAGE_TONE(LoginTones, button)
QV_PAGE_TONE(LoginTones, dangerSoft)
QV_PAGE_TONE(LoginTones, brand)
QV_PAGE_TONE(LoginTones, onButton)
QV_PAGE_TONE(LoginTones, onBrand)
QV_PAGE_TONE(LoginTones, accent)
QV_PAGE_TONE(LoginTones, success)
QV_PAGE_TONE(LoginTones, textStrong)
QV_PAGE_TONE(LoginTones, textMuted)
QV_PAGE_TONE(LoginTones, danger)
QV_PAGE_TONE(LoginTones, halventoSelected)
} // namespace LoginTone

namespace CallTone {
QV_PAGE_TONE(CallTones, page)
QV_PAGE_TONE(CallTones, red)
QV_PAGE_TONE(CallTones, green)
QV_PAGE_TONE(CallTones, neutral)
QV_PAGE_TONE(CallTones, active)
QV_PAGE_TONE(CallTones, onActive)
QV_PAGE_TONE(CallTones, onFill)
QV_PAGE_TONE(CallTones, text)
QV_PAGE_TONE(CallTones, textDim)
QV_PAGE_TONE(CallTones, notice)
QV_PAGE_TONE(CallTones, badge)
QV_PAGE_TONE(CallTones, videoScrim)
QV_PAGE_TONE(CallTones, backdropVeil)
QV_PAGE_TONE(CallTones, videoVeil)
QV_PAGE_TONE(CallTones, topShade)
QV_PAGE_TONE(CallTones, videoBg)
} // namespace CallTone

namespace RoomTone {
QV_PAGE_TONE(RoomTones, page)
QV_PAGE_TONE(RoomTones, overlay)
QV_PAGE_TONE(RoomTones, panel)
QV_PAGE_TONE(RoomTones, bar)
QV_PAGE_TONE(RoomTones, surface)
QV_PAGE_TONE(RoomTones, hairline)
QV_PAGE_TONE(RoomTones, divider)
QV_PAGE_TONE(RoomTones, text)
QV_PAGE_TONE(RoomTones, muted)
QV_PAGE_TONE(RoomTones, textSoft)
QV_PAGE_TONE(RoomTones, subtitle)
QV_PAGE_TONE(RoomTones, faint)
QV_PAGE_TONE(RoomTones, onStage)
QV_PAGE_TONE(RoomTones, pressShade)
QV_PAGE_TONE(RoomTones, hoverTint)
QV_PAGE_TONE(RoomTones, shadow)
QV_PAGE_TONE(RoomTones, hangup)
QV_PAGE_TONE(RoomTones, red)
QV_PAGE_TONE(RoomTones, redSoft)
QV_PAGE_TONE(RoomTones, redTint)
QV_PAGE_TONE(RoomTones, gold)
QV_PAGE_TONE(RoomTones, pink)
QV_PAGE_TONE(RoomTones, cyan)
QV_PAGE_TONE(RoomTones, speakingMic)
QV_PAGE_TONE(RoomTones, violet)
QV_PAGE_TONE(RoomTones, liveGreen)
QV_PAGE_TONE(RoomTones, glow)
QV_PAGE_TONE(RoomTones, stage)
QV_PAGE_TONE(RoomTones, stageVeil)
QV_PAGE_TONE(RoomTones, stageEdge)
QV_PAGE_TONE(RoomTones, videoPlaceholder)
QV_PAGE_TONE(RoomTones, glassPanel)
QV_PAGE_TONE(RoomTones, glassEdge)
QV_PAGE_TONE(RoomTones, pill)
QV_PAGE_TONE(RoomTones, chatOwnBg)
QV_PAGE_TONE(RoomTones, chatOtherBg)
QV_PAGE_TONE(RoomTones, chatOwnName)
QV_PAGE_TONE(RoomTones, chatOtherName)
QV_PAGE_TONE(RoomTones, chatHint)
QV_PAGE_TONE(RoomTones, chatGiftBg)
QV_PAGE_TONE(RoomTones, coverBadge)
QV_PAGE_TONE(RoomTones, coverStatus)
QV_PAGE_TONE(RoomTones, coverDelete)
QV_PAGE_TONE(RoomTones, effectScrim)
QV_PAGE_TONE(RoomTones, giftVideoScrim)
QV_PAGE_TONE(RoomTones, giftGlow)
QV_PAGE_TONE(RoomTones, giftGlowEnd)
QV_PAGE_TONE(RoomTones, giftSpark)
QV_PAGE_TONE(RoomTones, giftBannerStart)
QV_PAGE_TONE(RoomTones, giftBannerEnd)
QV_PAGE_TONE(RoomTones, giftBannerEdge)
QV_PAGE_TONE(RoomTones, giftAvatar)
QV_PAGE_TONE(RoomTones, giftSubtitle)
QV_PAGE_TONE(RoomTones, giftBannerIcon)
} // namespace RoomTone

namespace RoomSheetTone {
QV_PAGE_TONE(RoomSheetTones, gold)
QV_PAGE_TONE(RoomSheetTones, danger)
QV_PAGE_TONE(RoomSheetTones, rank1)
QV_PAGE_TONE(RoomSheetTones, rank2)
QV_PAGE_TONE(RoomSheetTones, rank3)
QV_PAGE_TONE(RoomSheetTones, onRank)
QV_PAGE_TONE(RoomSheetTones, onAccent)
QV_PAGE_TONE(RoomSheetTones, barrier)
} // namespace RoomSheetTone

namespace BrowserTone {
QV_PAGE_TONE(BrowserTones, page)
QV_PAGE_TONE(BrowserTones, toolbarLine)
QV_PAGE_TONE(BrowserTones, tileFill)
QV_PAGE_TONE(BrowserTones, tileIcon)
QV_PAGE_TONE(BrowserTones, tileText)
QV_PAGE_TONE(BrowserTones, title)
QV_PAGE_TONE(BrowserTones, muted)
QV_PAGE_TONE(BrowserTones, placeholder)
QV_PAGE_TONE(BrowserTones, tabCount)
QV_PAGE_TONE(BrowserTones, tabCountFrame)
QV_PAGE_TONE(BrowserTones, favicon)
QV_PAGE_TONE(BrowserTones, progressTrack)
QV_PAGE_TONE(BrowserTones, progress)
QV_PAGE_TONE(BrowserTones, capsule)
QV_PAGE_TONE(BrowserTones, capsuleLine)
QV_PAGE_TONE(BrowserTones, onCapsule)
QV_PAGE_TONE(BrowserTones, errorIcon)
QV_PAGE_TONE(BrowserTones, scrim)
} // namespace BrowserTone

#undef QV_PAGE_TONE
