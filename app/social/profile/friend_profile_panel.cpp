/*
 * Draws a friend's profile from the state that FriendProfileActions holds, and sends clicks back
 * to it. Widgets keep no copy of that state to edit: a click calls an action, its changed signal
 * runs FriendProfilePanel::rebuild, and the column is laid out again from the new values. The
 * moments strip listens to the same signal and also follows the width of its row, as the number of
 * tiles depends on both. The actions object is a child of the panel, and the click handlers hold a
 * plain pointer to it.
 */
#include "app/social/profile/friend_profile_panel.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/profile/friend_profile_actions.h"
#include "app/social/profile/friend_profile_parts.h"
#include "app/social/profile/friend_service.h"
#include "app/social/profile/profile_port.h"
#include "app/social/profile/profile_style.h"
#include "app/social/profile/profile_widgets.h"
#include "app/ui/app_label.h"
#include "app/ui/app_switch.h"
#include "app/ui/cached_net_image.h"
#include "app/ui/layout_util.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
} // namespace

namespace {

// Code points from Unicode's private use area, so they give the intended picture just with the
// icon font that defines them.
constexpr uint kIconChat = 0xE0B7;
constexpr uint kIconCall = 0xE0B0;
constexpr uint kIconVideo = 0xE04B;

QString friendProfilePanelText(const char *key)
{
    return AppStrings::s(QLatin1String(key));
}

// Reuses the full account sentence with an empty id to get the bare label; trimming removes the
// space left where the id stood. A text that reads "ID: " before the id becomes "ID:".
QString accountLabel()
{
    return AppStrings::f(QStringLiteral("profile.accountLabel"), {{QStringLiteral("id"), QString()}}).trimmed();
}

} // namespace

// --- FriendMomentsThumbStrip --------------------------------------------------------------

FriendMomentsThumbStrip::FriendMomentsThumbStrip(FriendProfileActions &actions, QWidget *parent)
    : QWidget(parent), m_actions(actions)
{
    setObjectName(QStringLiteral("friend-moments-strip"));
    setFixedHeight(ProfileStyle::Card::kThumb);
    new QHBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    static_cast<QHBoxLayout *>(layout())->setSpacing(ProfileStyle::Card::kThumbSpacing);
    // New pictures can arrive while both the state and the fitting count stay the same, for
    // instance four thumbs replaced by four others. Setting m_fit to -1 makes the comparison in
    // rebuild fail, so the tiles are made again instead of the call returning early.
    connect(&actions, &FriendProfileActions::changed, this, [this] {
        m_fit = -1;
        rebuild();
    });
}

// The strip watches its parent because its own width is fixed to its tiles and so says nothing
// about the room the row has gained or lost. The event is passed on to the base class, so the row
// still handles its resize.
bool FriendMomentsThumbStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        rebuild();
    return QWidget::eventFilter(watched, event);
}

// The constructor adds no content, since the strip is created before a row adopts it. Showing is
// the point where the parent is known and the first real measurement can be made.
void FriendMomentsThumbStrip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rebuild();
}

// Measures from the row and not from the strip, whose width is a result of this number. Outside a
// ProfileChromeRow there is nothing to subtract, so the strip's own width is used.
int FriendMomentsThumbStrip::availableWidth() const
{
    const auto *row = qobject_cast<const ProfileChromeRow *>(parentWidget());
    if (!row)
        return width();
    // The row's padding, the label and its gap, then the chevron's room.
    return row->width() - ProfileStyle::Card::kRowLeft - ProfileStyle::Card::kRowRight - row->labelText()->sizeHint().width()
           - ProfileStyle::Card::kRowLabelGap - ProfileStyle::Card::kRowChevronRoom;
}

// Works in two steps: find the fitting count and the state, then replace the content if either
// differs from what is shown. Resize events come in quick succession while a window is dragged,
// and most of that work ends at the comparison.
void FriendMomentsThumbStrip::rebuild()
{
    // Done here and not in the constructor, where the parent may still be null. m_watching keeps
    // the filter to one installation, on the first parent found.
    if (parentWidget() && !m_watching) {
        parentWidget()->installEventFilter(this);
        m_watching = true;
    }
    const int fit = friendMomentsThumbFitCount(availableWidth());
    // The loaded flag is tested before the list, because an empty list before loading means "not
    // known yet" and must not show as "no posts".
    const QString state = !m_actions.thumbsLoaded() ? QStringLiteral("skeleton")
                          : m_actions.momentThumbs().isEmpty() ? QStringLiteral("empty")
                                                               : QStringLiteral("thumbs");
    if (fit == m_fit && state == m_state)
        return;
    m_fit = fit;
    m_state = state;
    auto *row = static_cast<QHBoxLayout *>(layout());
    clearLayout(row);
    row->addStretch(1);
    m_tiles = 0;
    const int pitch = ProfileStyle::Card::kThumb + ProfileStyle::Card::kThumbSpacing;
    // Each tile brings one gap, and the last gap is taken off again. With 40 px tiles and a 6 px
    // gap, three tiles need 3 × 46 - 6 = 132 px. Zero tiles give 0, where the plain formula would
    // give a negative width.
    const auto tilesWidth = [pitch](int n) { return n > 0 ? n * pitch - ProfileStyle::Card::kThumbSpacing : 0; };
    if (state == QStringLiteral("skeleton")) {
        // At most three placeholders, fewer in a narrow row: a fit of 5 gives 3, a fit of 2 gives
        // 2.
        m_tiles = std::min(fit, 3);
        for (int i = 0; i < m_tiles; ++i)
            row->addWidget(new SkeletonBox(ProfileStyle::Card::kThumb, ProfileStyle::Card::kThumb, ProfileStyle::Card::kThumbRadius));
        setFixedWidth(tilesWidth(m_tiles));
    } else if (state == QStringLiteral("empty")) {
        auto *text = AppLabel::key(QStringLiteral("moments.emptyFriend"), ProfileStyle::Card::kMomentsEmpty);
        text->setObjectName(QStringLiteral("friend-moments-empty"));
        row->addWidget(text);
        // The other two states pin the width with setFixedWidth, which sets minimum and maximum
        // alike. Both limits are lifted here, or the text would be held to the width of the tiles
        // shown before it.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        const QStringList &thumbs = m_actions.momentThumbs();
        // Bounded by the room and by the list: nine thumbs with a fit of 5 show five, two thumbs
        // show two.
        m_tiles = std::min<int>(fit, int(thumbs.size()));
        for (int i = 0; i < m_tiles; ++i) {
            const QString url = FriendService::momentImageUrl(thumbs[i]);
            auto *image = new CachedNetImage(url, ProfileStyle::Card::kThumb, ProfileStyle::Card::kThumb, ImageFit::Cover,
                                             m_actions.friends().momentImageHeaders(url), ProfileStyle::Card::kThumbRadius);
            image->setFixedSize(ProfileStyle::Card::kThumb, ProfileStyle::Card::kThumb);
            row->addWidget(image);
        }
        setFixedWidth(tilesWidth(m_tiles));
    }
}

// --- FriendProfilePanel --------------------------------------------------------------------

FriendProfilePanel::FriendProfilePanel(ProfilePort &session, FriendEntity friendEntity,
                                       std::function<void(const FriendEntity &)> onOpenChat, QWidget *parent)
    : QWidget(parent)
    , m_actions(new FriendProfileActions(session, std::move(friendEntity), this))
    , m_onOpenChat(std::move(onOpenChat))
{
    setObjectName(QStringLiteral("friend-profile-panel"));
    m_body = new QWidget;
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ProfileChromeScaffold(m_body));
    // Connected before start(), so a change reported while starting already reaches rebuild. The
    // direct rebuild() call in between fills the panel with the friend passed in, without waiting
    // for a change.
    connect(m_actions, &FriendProfileActions::changed, this, &FriendProfilePanel::rebuild);
    rebuild();
    m_actions->start();
}

// Empties the column and adds the sections from top to bottom, since each builder appends to its
// end. Without the clearing, each change would add a second set of sections below the first. The
// final stretch takes spare height so the sections stay at the top.
void FriendProfilePanel::rebuild()
{
    clearLayout(m_column);
    // Held by value, so the builders of one pass all read the same friend.
    const FriendEntity f = m_actions->friendEntity();
    buildIdentity(f);
    buildActions(f);
    buildRows(f);
    buildSwitches();
    m_column->addStretch(1);
}

// The avatar, the name, the account to copy, the nickname and signature.
void FriendProfilePanel::buildIdentity(const FriendEntity &f)
{
    FriendProfileActions *a = m_actions;
    const bool remarkSet = FriendProfileActions::remarkIsSet(f);
    auto *identity = new QWidget;
    auto *id = new QVBoxLayout(identity);
    id->setContentsMargins(ProfileStyle::Card::kIdentityPadding);
    id->setSpacing(0);
    // A missing live status counts as 0, so the dot appears for a stored 1 and for nothing else.
    id->addWidget(friendAvatar(f.userUid, f.displayName(), f.userAvatarFileName, a->token(), ProfileStyle::Card::kAvatar,
                               f.liveStatus.value_or(0) == 1, [a] { a->showAvatarPreview(); }),
                  0, Qt::AlignHCenter);
    id->addSpacing(ProfileStyle::Card::kNameGap);
    auto *name = new ChromeText(f.displayName(), ProfileStyle::Card::kName, Qt::AlignCenter);
    name->setObjectName(QStringLiteral("friend-profile-name"));
    id->addWidget(name);
    id->addSpacing(ProfileStyle::Card::kLineGap);
    // The row and the copy icon in it are given the same action, so whichever of them receives the
    // click copies the id.
    AppTapArea *uidRow = friendClickArea([a] { a->copyUid(); });
    uidRow->setToolTip(friendProfilePanelText("profile.copyNumber"));
    auto *uidLine = new QHBoxLayout(uidRow);
    uidLine->setContentsMargins(0, 0, 0, 0);
    uidLine->setSpacing(ProfileStyle::Card::kAccountSpacing);
    uidLine->addStretch(1);
    auto *uid = new ChromeText(f.userUid, ProfileStyle::Card::kAccount);
    uid->setObjectName(QStringLiteral("friend-profile-uid"));
    uidLine->addWidget(uid);
    uidLine->addWidget(new ProfileIcon(QStringLiteral("content_copy"), ProfileStyle::Card::kCopyIcon, [a] { a->copyUid(); }, 0.45));
    uidLine->addStretch(1);
    id->addWidget(uidRow);
    // The gap is added together with the line, so a friend without a remark gets no blank space
    // here. The signature below follows the same rule and treats an empty text like a missing one.
    if (remarkSet) {
        id->addSpacing(ProfileStyle::Card::kLineGap);
        auto *nick = new ChromeText(AppStrings::f(QStringLiteral("profile.nicknameValue"),
                                                  {{QStringLiteral("name"), f.nickname}}),
                                    ProfileStyle::Card::kSubtitle, Qt::AlignCenter);
        nick->setObjectName(QStringLiteral("friend-profile-nickname"));
        id->addWidget(nick);
    }
    if (f.whatsUp && !f.whatsUp->isEmpty()) {
        id->addSpacing(ProfileStyle::Card::kSignatureGap);
        auto *bio = new ChromeText(*f.whatsUp, ProfileStyle::Card::kSubtitle, Qt::AlignCenter);
        bio->setObjectName(QStringLiteral("friend-profile-signature"));
        id->addWidget(bio);
    }
    m_column->addWidget(identity);
}

// Message, voice and video call.
void FriendProfilePanel::buildActions(const FriendEntity &f)
{
    FriendProfileActions *a = m_actions;
    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(ProfileStyle::Card::kActionsPadding);
    QPointer<FriendProfilePanel> self(this);
    // The handler owns a copy of the friend and reaches the panel through a QPointer, which turns
    // null once the panel is destroyed.
    auto *message = new ProfileChromeCircleAction(kIconChat, friendProfilePanelText("profile.sendMessage"), [self, f] {
        if (!self)
            return;
        // Copied to a local first, because closing the frame may destroy the panel and its
        // m_onOpenChat with it. The chat opens after the dialog has been asked to close.
        const auto onOpenChat = self->m_onOpenChat;
        ProfileWidgets::closeFrameOf(self);
        if (onOpenChat)
            onOpenChat(f);
    }, true);
    message->setObjectName(QStringLiteral("friend-profile-message"));
    auto *voice = new ProfileChromeCircleAction(kIconCall, friendProfilePanelText("profile.voiceChat"), [a] { a->startCall(false); });
    voice->setObjectName(QStringLiteral("friend-profile-voice"));
    auto *video = new ProfileChromeCircleAction(kIconVideo, friendProfilePanelText("profile.videoChat"), [a] { a->startCall(true); });
    video->setObjectName(QStringLiteral("friend-profile-video"));
    // Four equal stretches around three buttons share the spare width, which spaces them evenly at
    // different dialog widths.
    actionRow->addStretch(1);
    actionRow->addWidget(message);
    actionRow->addStretch(1);
    actionRow->addWidget(voice);
    actionRow->addStretch(1);
    actionRow->addWidget(video);
    actionRow->addStretch(1);
    m_column->addWidget(actions);
    m_column->addSpacing(ProfileStyle::Card::kActionsGap);
}

// The account, the remark and the friend's moments.
void FriendProfilePanel::buildRows(const FriendEntity &f)
{
    FriendProfileActions *a = m_actions;
    const bool remarkSet = FriendProfileActions::remarkIsSet(f);
    auto *account = new ProfileChromeRow(accountLabel(), f.userUid, [a] { a->copyUid(); });
    account->setObjectName(QStringLiteral("friend-profile-account"));
    // f.remark is dereferenced just when remarkIsSet answered true; otherwise the row shows the
    // "not set" text.
    auto *remark = new ProfileChromeRow(friendProfilePanelText("profile.remark"), remarkSet ? *f.remark : friendProfilePanelText("common.notSet"),
                                        [a] { a->editRemark(); }, new ProfileIcon(QStringLiteral("chevron_right"), ProfileStyle::Card::kChevron));
    remark->setObjectName(QStringLiteral("friend-profile-remark"));
    // Each rebuild makes a fresh strip with m_fit at -1 and no parent. The row receives it here,
    // and the strip looks for that parent when it is shown.
    auto *moments = new ProfileChromeRow(friendProfilePanelText("moments.title"), QString(), [a] { a->openMoments(); },
                                         new ProfileIcon(QStringLiteral("chevron_right"), ProfileStyle::Card::kChevron),
                                         new FriendMomentsThumbStrip(*a));
    moments->setObjectName(QStringLiteral("friend-profile-moments"));
    m_column->addWidget(new ProfileChromeCard({account, remark, moments}));
    m_column->addSpacing(ProfileStyle::Card::kRowsGap);
}

// Muting, who sees whose moments, and deleting the friend.
void FriendProfilePanel::buildSwitches()
{
    FriendProfileActions *a = m_actions;
    QList<QWidget *> switches;
    auto *mute = new ProfileChromeRow(friendProfilePanelText("profile.mute"), QString(), {}, nullptr,
                                      new AppSwitch(a->isMuted(), [a](bool v) { a->setMuted(v); }));
    mute->setObjectName(QStringLiteral("friend-profile-mute"));
    switches.append(mute);
    // The two hide values are dereferenced inside this branch, so it must stay behind
    // relationKnown(). Until then the card holds the mute row alone, and the rebuild after a
    // change adds the other two.
    if (a->relationKnown()) {
        auto *hideMine = new ProfileChromeRow(
            friendProfilePanelText("moments.hideFromThem"), QString(), {}, nullptr,
            new AppSwitch(*a->hideMyFromTarget(), [a](bool v) { a->updateRelation(true, v); }));
        hideMine->setObjectName(QStringLiteral("friend-profile-hide-mine"));
        auto *hideTheirs = new ProfileChromeRow(
            friendProfilePanelText("moments.hideTheirsShort"), QString(), {}, nullptr,
            new AppSwitch(*a->hideTargetFromMe(), [a](bool v) { a->updateRelation(false, v); }));
        hideTheirs->setObjectName(QStringLiteral("friend-profile-hide-theirs"));
        switches.append(hideMine);
        switches.append(hideTheirs);
    }
    m_column->addWidget(new ProfileChromeCard(switches));

    // While a deletion runs, the button gets the progress text and an empty handler, so another
    // click starts no second deletion. The changed signal has to follow for the button to switch
    // over.
    auto *remove = new ProfileChromeDangerButton(a->deleting() ? friendProfilePanelText("profile.deleting") : friendProfilePanelText("profile.deleteFriend"),
                                                 a->deleting() ? std::function<void()>()
                                                               : std::function<void()>([a] { a->deleteFriend(); }));
    remove->setObjectName(QStringLiteral("friend-profile-delete"));
    m_column->addWidget(remove);
}

ProfileChromeDialogFrame *showFriendProfileDialog(QWidget *context, ProfilePort &session,
                                                  const FriendEntity &friendEntity,
                                                  std::function<void(const FriendEntity &)> onOpenChat)
{
    QWidget *window = context ? context->window() : nullptr;
    // A window 800 high gives 592. One of 900 gives 666, cut to 640, and the 700 assumed without a
    // context gives about 518, raised to 520.
    const int height = std::clamp(int((window ? window->height() : 700) * 0.74), 520, 640);
    return ProfileWidgets::openPanel(context, new FriendProfilePanel(session, friendEntity, std::move(onOpenChat)),
                                     400, height);
}
