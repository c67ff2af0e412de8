/*
 * Shows a friend's profile as one scrolling column, with a menu and a permissions dialog beside
 * it. The state lives in FriendProfileActions: its changed() signal runs rebuild(), which empties
 * the column and builds the sections again from the current values. Clicks go the other way, to an
 * action that changes the state and signals in turn. A widget in the column thus lasts only until
 * the next change, so nothing should keep a pointer to one. The constructor connects the signal,
 * builds once and only then starts the loads. The menu and the dialog can be open while the page
 * goes away, and so hold guarded pointers.
 */
#include "app/social/profile/friend_profile_detail.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/profile/friend_service.h"
#include "app/social/profile/friend_profile_actions.h"
#include "app/social/profile/friend_profile_parts.h"
#include "app/social/profile/profile_port.h"
#include "app/social/profile/profile_style.h"
#include "app/social/profile/profile_widgets.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_switch.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/cached_net_image.h"
#include "app/ui/layout_util.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/window_chrome.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
} // namespace

namespace {

QString friendProfileDetailText(const char *key)
{
    // The result is a finished string, so whatever is made from it keeps this wording until it is
    // built again.
    return AppStrings::s(QLatin1String(key));
}

// The separator line above a section title. The colour is looked up at each paint, so a theme
// change needs no more than a repaint.
class FriendProfileDetailHairline : public QWidget
{
public:
    FriendProfileDetailHairline()
    {
        setFixedHeight(1);
        ThemeLook::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ThemeLook::color(&AppTheme::listRowSep));
    }
};

// A label column and the value beside it.
QWidget *fieldRow(const QString &label, const QString &value, const QString &name, std::function<void()> onClick)
{
    // An empty onClick gives a plain widget, so rows such as the signature do not act as click
    // targets. The test comes before the move, which would leave the function unusable for it.
    QWidget *row = onClick ? friendClickArea(std::move(onClick)) : new QWidget;
    row->setObjectName(name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(ProfileStyle::Detail::kFieldPadding);
    line->setSpacing(ProfileStyle::Detail::kFieldSpacing);
    auto *l = AppLabel::plain(label, ProfileStyle::Detail::kFieldLabel);
    l->setMinimumWidth(ProfileStyle::Detail::kFieldLabelWidth);
    // Aligned to the top so that the label stays beside the first line when a long value wraps.
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->addWidget(l);
    auto *v = AppLabel::plain(value, ProfileStyle::Detail::kFieldValue);
    v->setObjectName(name + QStringLiteral("-value"));
    v->setWordWrap(true);
    // The stretch of 1 gives the value the width left over by the label, and that width decides
    // where it wraps.
    line->addWidget(v, 1);
    return row;
}

// A quick action tile: an icon that takes the accent colour on hover, the
// label under it.
class QuickAction : public AppTapArea
{
public:
    QuickAction(QString icon, QString label, std::function<void()> onClick)
        : m_icon(std::move(icon)), m_label(std::move(label))
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The tile paints its icon and label itself and has no child widgets to size it, so the
        // height is summed here from the same three constants that paintContent uses. Change them
        // together, or the label is cut off.
        setFixedSize(ProfileStyle::Detail::kQuickWidth, ProfileStyle::Detail::kQuickIcon + ProfileStyle::Detail::kQuickLabelGap + ProfileStyle::Detail::kQuickLabelHeight);
        setAccessibleName(m_label); // painted: say what it is
        connect(this, &QAbstractButton::clicked, this, [onClick = std::move(onClick)] {
            // Calling an empty std::function throws, so a tile without an action has to be caught
            // here.
            if (onClick)
                onClick();
        });
    }

protected:
    void paintContent(QPainter &p) override
    {
        // The icon turns green under the pointer or the keyboard's focus.
        const bool lit = hoverLevel() > 0.5;
        // The colour switches in one step when the hover level passes the middle; it is not
        // blended along with it.
        const QColor colour = ThemeLook::color(lit ? ColorRef(&AppTheme::accentGreen) : &AppTheme::textPrimary);
        const int icon = ProfileStyle::Detail::kQuickIcon;
        AppIcons::paintNamed(p, QRectF((width() - icon) / 2.0, 0, icon, icon), m_icon, colour);
        p.setFont(ProfileStyle::Detail::kQuickLabel.font());
        p.setPen(ProfileStyle::Detail::kQuickLabel.ink());
        p.drawText(QRectF(0, icon + ProfileStyle::Detail::kQuickLabelGap, width(), ProfileStyle::Detail::kQuickLabelHeight),
                   Qt::AlignHCenter | Qt::AlignTop, m_label);
    }

private:
    QString m_icon;
    QString m_label;
};

// A relation switch row of the permissions dialog: the title and the switch.
QWidget *relationRow(const QString &title, bool value, std::function<void(bool)> onChanged, const QString &name)
{
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(ProfileStyle::Detail::kRelationPadding);
    line->addWidget(AppLabel::plain(title, ProfileStyle::Detail::kRelation), 1);
    // The row shows the value it was built with and has no way to take a new one.
    // showPrivacyDialog therefore replaces both rows whenever the state changes.
    auto *toggle = new AppSwitch(value, std::move(onChanged));
    toggle->setObjectName(name + QStringLiteral("-switch"));
    line->addWidget(toggle);
    return row;
}

} // namespace

FriendProfileDetail::FriendProfileDetail(ProfilePort &session, FriendEntity friendEntity,
                                         std::function<void(const FriendEntity &)> onMessage,
                                         std::function<void()> onDeleted, QWidget *parent)
    : QWidget(parent)
    , m_actions(new FriendProfileActions(session, std::move(friendEntity), this))
    , m_onMessage(std::move(onMessage))
    , m_onDeleted(std::move(onDeleted))
{
    setObjectName(QStringLiteral("friend-profile-detail"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The drag strip is added to the outer layout and not to the scrolled body, so it stays at the
    // top while the sections move under it.
    auto *drag = WindowChrome::dragArea();
    drag->setFixedHeight(ProfileStyle::Detail::kDragHeight);
    outer->addWidget(drag);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, which makes the long values wrap. This matters because
    // the horizontal scroll bar is switched off and could not reveal text running past the edge.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(ProfileStyle::Detail::kPadding);
    m_column->setSpacing(0);
    scroll->setWidget(body);
    // Has to come after setWidget, which turns the background fill on for the widget it is given.
    // With the fill off here and on the viewport, the surface colour from paintEvent shows
    // through.
    body->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    // The order counts: the signal is connected before the loads start, so no answer can be
    // missed, and the first rebuild() puts up the page with a placeholder for the pictures while
    // the loads are still running.
    connect(m_actions, &FriendProfileActions::changed, this, &FriendProfileDetail::rebuild);
    ThemeLook::follow(this, [this] { update(); });
    rebuild();
    m_actions->start();
}

void FriendProfileDetail::paintEvent(QPaintEvent *)
{
    // This fill is the background of the whole page, since the scroll area above it paints none of
    // its own.
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(&AppTheme::surface));
}

// A rule, then a section's title under it.
void FriendProfileDetail::sectionTitle(const QString &key, int gap)
{
    // The gap above the rule is the caller's choice, because the first section sits at a different
    // distance from the header than the later ones.
    m_column->addSpacing(gap);
    m_column->addWidget(new FriendProfileDetailHairline);
    m_column->addSpacing(ProfileStyle::Detail::kSectionTitleGap);
    m_column->addWidget(AppLabel::key(key, ProfileStyle::Detail::kSectionTitle));
}

void FriendProfileDetail::rebuild()
{
    clearLayout(m_column);
    // One copy of the friend serves all the sections that show its fields, so they cannot disagree
    // within a rebuild. buildMoments takes none, as its pictures come from the actions.
    const FriendEntity f = m_actions->friendEntity();
    buildHeader(f);
    buildFriendInfo(f);
    buildMoments();
    buildMoreInfo(f);
    buildQuickActions(f);
    // Takes up the spare height, so that the sections stay together at the top of a tall window.
    // clearLayout empties the column before each build, so stretches do not pile up.
    m_column->addStretch(1);
}

// The avatar, the names and the account, "more" at the right.
void FriendProfileDetail::buildHeader(const FriendEntity &f)
{
    // The click handlers capture this plain pointer. The actions object is a child of the page and
    // is made once, in the constructor, so it outlasts each set of widgets that rebuild()
    // replaces.
    FriendProfileActions *a = m_actions;
    const bool remarkSet = FriendProfileActions::remarkIsSet(f);
    auto *header = new QHBoxLayout;
    header->setSpacing(ProfileStyle::Detail::kHeaderSpacing);
    // A missing live status counts as 0, and the flag passed on is true only for a status of
    // exactly 1.
    header->addWidget(friendAvatar(f.userUid, f.displayName(), f.userAvatarFileName, a->token(), ProfileStyle::Detail::kAvatar,
                                   f.liveStatus.value_or(0) == 1, [a] { a->showAvatarPreview(); }),
                      0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    auto *name = new ChromeText(f.displayName(), ProfileStyle::Detail::kName);
    name->setObjectName(QStringLiteral("friend-profile-name"));
    names->addWidget(name);
    // The gap is added together with the nickname, so without a remark the account line moves up
    // and leaves no hole.
    if (remarkSet) {
        names->addSpacing(ProfileStyle::Detail::kNicknameGap);
        auto *nick = new ChromeText(AppStrings::f(QStringLiteral("profile.nicknameValue"),
                                                  {{QStringLiteral("name"), f.nickname}}),
                                    ProfileStyle::Detail::kSubtitle);
        nick->setObjectName(QStringLiteral("friend-profile-nickname"));
        names->addWidget(nick);
    }
    names->addSpacing(ProfileStyle::Detail::kAccountGap);
    auto *uid = new ChromeText(AppStrings::f(QStringLiteral("profile.accountLabel"), {{QStringLiteral("id"), f.userUid}}),
                               ProfileStyle::Detail::kSubtitle);
    uid->setObjectName(QStringLiteral("friend-profile-uid"));
    names->addWidget(uid);
    names->addStretch(1);
    header->addLayout(names, 1);
    // The menu is opened through a guarded pointer, so a click handled after the page is gone does
    // nothing.
    QPointer<FriendProfileDetail> self(this);
    auto *more = new ProfileIcon(QStringLiteral("more_horiz"), ProfileStyle::Detail::kMoreIcon, [self] {
        if (self)
            self->showMoreMenu();
    });
    more->setObjectName(QStringLiteral("friend-profile-more"));
    more->setToolTip(friendProfileDetailText("common.more"));
    header->addWidget(more, 0, Qt::AlignTop);
    m_column->addLayout(header);
}

// The remark and the phone, both edited in the remark dialog.
void FriendProfileDetail::buildFriendInfo(const FriendEntity &f)
{
    FriendProfileActions *a = m_actions;
    const bool remarkSet = FriendProfileActions::remarkIsSet(f);
    const QString notSet = friendProfileDetailText("common.notSet");
    sectionTitle(QStringLiteral("profile.friendInfo"), ProfileStyle::Detail::kFirstSectionGap);
    m_column->addSpacing(ProfileStyle::Detail::kSectionBodyGap);
    // The task returned by editRemark() is dropped; the coroutine runs on by itself, and a saved
    // remark comes back to this page through changed().
    const auto edit = [a] { a->editRemark(); };
    // The remark is dereferenced only when remarkIsSet has found it present. One equal to the
    // nickname shows as not set, just like an empty one.
    m_column->addWidget(fieldRow(friendProfileDetailText("profile.remark"), remarkSet ? *f.remark : notSet,
                                 QStringLiteral("friend-profile-remark"), edit));
    const QString phone = f.mobileNum.value_or(QString());
    m_column->addWidget(fieldRow(friendProfileDetailText("profile.phone"), phone.isEmpty() ? notSet : phone,
                                 QStringLiteral("friend-profile-phone"), edit));
}

// The friend's latest pictures; a click opens the friend's moments.
void FriendProfileDetail::buildMoments()
{
    FriendProfileActions *a = m_actions;
    sectionTitle(QStringLiteral("moments.title"), ProfileStyle::Detail::kSectionGap);
    m_column->addSpacing(ProfileStyle::Detail::kMomentsGap);
    AppTapArea *strip = friendClickArea([a] { a->openMoments(); });
    strip->setObjectName(QStringLiteral("friend-detail-moments"));
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(ProfileStyle::Detail::kThumbSpacing);
    // Three cases: still loading shows one placeholder box; loaded but empty, which includes a
    // failed read, shows the text; otherwise the pictures follow.
    if (!a->thumbsLoaded()) {
        stripRow->addWidget(new SkeletonBox(ProfileStyle::Detail::kThumb, ProfileStyle::Detail::kThumb, ProfileStyle::Detail::kThumbRadius));
    } else if (a->momentThumbs().isEmpty()) {
        auto *empty = AppLabel::key(QStringLiteral("moments.emptyFriend"), ProfileStyle::Detail::kMomentsEmpty);
        empty->setObjectName(QStringLiteral("friend-moments-empty"));
        stripRow->addWidget(empty);
    } else {
        // At most four pictures: of six names the first four are taken, and of two names both,
        // since mid() stops at the end of the list.
        const QStringList thumbs = a->momentThumbs().mid(0, 4);
        for (const QString &thumb : thumbs) {
            const QString url = FriendService::momentImageUrl(thumb);
            auto *image = new CachedNetImage(url, ProfileStyle::Detail::kThumb, ProfileStyle::Detail::kThumb, ImageFit::Cover,
                                             a->friends().momentImageHeaders(url), ProfileStyle::Detail::kThumbRadius);
            image->setFixedSize(ProfileStyle::Detail::kThumb, ProfileStyle::Detail::kThumb);
            // The pictures let the mouse through, so a click on one reaches the strip below and
            // opens the moments like a click beside it.
            image->setAttribute(Qt::WA_TransparentForMouseEvents);
            stripRow->addWidget(image);
        }
    }
    stripRow->addStretch(1);
    m_column->addWidget(strip);
}

// The signature, the description and muting the friend.
void FriendProfileDetail::buildMoreInfo(const FriendEntity &f)
{
    FriendProfileActions *a = m_actions;
    const QString notSet = friendProfileDetailText("common.notSet");
    sectionTitle(QStringLiteral("profile.moreInfo"), ProfileStyle::Detail::kSectionGap);
    m_column->addSpacing(ProfileStyle::Detail::kSectionBodyGap);
    const QString bio = f.whatsUp.value_or(QString());
    m_column->addWidget(fieldRow(friendProfileDetailText("profile.signature"), bio.isEmpty() ? notSet : bio,
                                 QStringLiteral("friend-profile-signature"), {}));
    // Unlike the signature, a missing description gets no row at all instead of a "not set" value.
    if (f.moreDesc && !f.moreDesc->isEmpty())
        m_column->addWidget(fieldRow(friendProfileDetailText("remark.desc"), *f.moreDesc, QStringLiteral("friend-profile-desc"), {}));
    auto *muteRow = new QHBoxLayout;
    muteRow->setContentsMargins(ProfileStyle::Detail::kMutePadding);
    muteRow->addWidget(AppLabel::key(QStringLiteral("profile.mute"), ProfileStyle::Detail::kMute), 1);
    // A flip only passes the wish to setMuted(). When that reports changed(), this row is rebuilt
    // from isMuted(), so the switch ends up showing what the port says and not merely what was
    // clicked.
    auto *mute = new AppSwitch(a->isMuted(), [a](bool v) { a->setMuted(v); });
    mute->setObjectName(QStringLiteral("friend-profile-mute"));
    muteRow->addWidget(mute);
    m_column->addLayout(muteRow);
}

// Message, voice and video call.
void FriendProfileDetail::buildQuickActions(const FriendEntity &f)
{
    FriendProfileActions *a = m_actions;
    QPointer<FriendProfileDetail> self(this);
    m_column->addSpacing(ProfileStyle::Detail::kQuickGap);
    auto *quick = new QHBoxLayout;
    quick->setSpacing(0);
    // The lambda keeps its own copy of the friend as shown. A changed friend triggers a rebuild
    // and with it a new tile, so the copy handed to m_onMessage keeps up.
    auto *message = new QuickAction(QStringLiteral("chat"), friendProfileDetailText("profile.sendMessage"), [self, f] {
        if (self && self->m_onMessage)
            self->m_onMessage(f);
    });
    message->setObjectName(QStringLiteral("friend-profile-message"));
    quick->addWidget(message);
    // The two call tiles differ only in the argument: false asks for a voice call, true for one
    // with video.
    quick->addWidget(new QuickAction(QStringLiteral("call"), friendProfileDetailText("profile.voiceChat"), [a] { a->startCall(false); }));
    quick->addWidget(new QuickAction(QStringLiteral("videocam"), friendProfileDetailText("profile.videoChat"), [a] { a->startCall(true); }));
    quick->addStretch(1);
    m_column->addLayout(quick);
}

QCoro::Task<void> FriendProfileDetail::showMoreMenu()
{
    QPointer<FriendProfileDetail> guard(this);
    QWidget *top = window();
    // Under the header, its left edge a fixed way in from the overlay's right edge.
    const QPoint topRight = mapTo(top, QPoint(width(), 0));
    // The horizontal position is measured back from this page's right edge, but the vertical one
    // from the top of the window, so the menu's height on screen does not depend on where the page
    // sits.
    const QPoint at = top->mapToGlobal(QPoint(topRight.x() - ProfileStyle::Detail::kMenuLeft, ProfileStyle::Detail::kMenuTop));
    // The first string of each item is the id that the menu returns; it has to match the
    // comparisons below, or the choice does nothing.
    QList<AppPopupItem> items{{QStringLiteral("remark"), friendProfileDetailText("profile.setRemark")},
                              {QStringLiteral("privacy"), friendProfileDetailText("moments.permission")},
                              {QStringLiteral("delete"), friendProfileDetailText("profile.deleteFriend"), 0, true}};
    const std::optional<QString> chosen = co_await showAppPopupMenu(this, at, items);
    // The page may have been destroyed while the menu was open, and closing the menu without a
    // choice gives no value.
    if (!guard || !chosen)
        co_return;
    // Nothing after these awaits touches the page, so no second guard is needed. deleteFriend
    // takes m_onDeleted by value, so the callback outlives a page that is closed by the deletion.
    if (*chosen == QStringLiteral("remark"))
        co_await m_actions->editRemark();
    else if (*chosen == QStringLiteral("privacy"))
        co_await showPrivacyDialog();
    else if (*chosen == QStringLiteral("delete"))
        co_await m_actions->deleteFriend(m_onDeleted);
}

QCoro::Task<void> FriendProfileDetail::showPrivacyDialog()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("friend-privacy-dialog"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ProfileStyle::Detail::kPrivacyPadding);
    column->setSpacing(0);
    // The dialog's rows use guarded pointers because they sit outside the column and are not
    // replaced by rebuild(), so they can still be there when the page and its actions are gone.
    QPointer<FriendProfileActions> a(m_actions);
    QPointer<QWidget> contentGuard(content);
    // Builds both rows from the stored flags. updateRelation also reports when it begins, so a
    // flipped switch first returns to the old value and moves for good only after the service
    // accepted the change. contentGuard covers the column too, as the layout belongs to the
    // content widget.
    const std::function<void()> fill = [a, contentGuard, column] {
        if (!a || !contentGuard)
            return;
        clearLayout(column);
        // A flag not read yet is shown as off. That is display only: updateRelation reads the
        // stored pair before it changes either one.
        column->addWidget(relationRow(friendProfileDetailText("moments.hideMineTitle"), a->hideMyFromTarget().value_or(false),
                                      [a](bool v) {
                                          if (a)
                                              a->updateRelation(true, v);
                                      },
                                      QStringLiteral("privacy-hide-mine")));
        column->addWidget(relationRow(friendProfileDetailText("moments.hideTheirsTitle"), a->hideTargetFromMe().value_or(false),
                                      [a](bool v) {
                                          if (a)
                                              a->updateRelation(false, v);
                                      },
                                      QStringLiteral("privacy-hide-theirs")));
    };
    // The first fill gives the dialog its rows before it opens; later ones come from the
    // connection below, which has the content as its context and so ends with it.
    fill();
    // The switches show what the service stored once a change completes.
    connect(m_actions, &FriendProfileActions::changed, content, fill);
    // Made before the frame, which takes the button as an argument; the click can be connected
    // only afterwards, when there is a frame to close.
    auto *done = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.done")); });
    done->setObjectName(QStringLiteral("privacy-done"));
    ProfileChromeDialogFrame *frame =
        ProfileChromeDialogFrame::open(this, friendProfileDetailText("moments.permission"), content, 400, 0, {done});
    connect(done, &QAbstractButton::clicked, frame, &ProfileChromeDialogFrame::closeDialog);
    // With no await in the body, this statement is what makes the function a coroutine. The task
    // is complete as soon as the dialog is open, so awaiting it does not wait for the dialog to
    // close.
    co_return;
}
