/*
 * Keeps the state behind a shown friend profile and carries out its actions, telling the views
 * about new state through changed(). The longer actions are coroutines that await the friend
 * service, the port or a dialog. The object can be destroyed with its owner widget during such a
 * wait, so each checks a QPointer to itself before touching a member again. Saving and deleting
 * raise a busy flag first and lower it at the end, with a changed() both times. A view connects to
 * changed() before it calls start(), or it could miss an answer.
 */
#include "app/social/profile/friend_profile_actions.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/profile/friend_remark_dialog.h"
#include "app/core/window_hooks.h"
#include "app/social/profile/friend_service.h"
#include "app/social/profile/profile_hooks.h"
#include "app/social/profile/profile_port.h"
#include "app/social/profile/profile_widgets.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_snack_bar.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

int friendMomentsThumbFitCount(double width)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0. n thumbnails
    // need 44n - 4 pixels, hence the added 4: a width of 128 gives 132 / 44 = 3, while 127 gives
    // 2.
    if (!(width >= 40))
        return 0;
    return std::clamp(int(std::floor((width + 4) / 44)), 0, 4);
}

FriendProfileActions::FriendProfileActions(ProfilePort &session, FriendEntity friendEntity, QWidget *owner)
    : QObject(owner)
    , m_session(&session)
    , m_friends(new FriendService(session, this))
    , m_owner(owner)
    , m_friend(std::move(friendEntity))
{
    // The "this->" is needed: the constructor's parameter has the same name as the method, and it
    // has already been moved from. The snapshot taken here is what the first change of the port is
    // compared with.
    m_shown = this->friendEntity();
    m_shownMuted = isMuted();
    // The session notifies for every message: only a change of this friend
    // (roster refresh) or of the mute rebuilds the views.
    connect(&session, &ProfilePort::changed, this, [this] {
        const FriendEntity now = this->friendEntity();
        const bool muted = isMuted();
        if (now == m_shown && muted == m_shownMuted)
            return;
        m_shown = now;
        m_shownMuted = muted;
        emit changed();
    });
}

FriendEntity FriendProfileActions::friendEntity() const
{
    // Once the port is gone, the copy given at construction still answers.
    return m_session ? m_session->freshest(m_friend) : m_friend;
}

bool FriendProfileActions::remarkIsSet(const FriendEntity &f)
{
    return f.remark && !f.remark->isEmpty() && *f.remark != f.nickname;
}

QString FriendProfileActions::token() const
{
    const std::optional<UserEntity> user = m_session ? m_session->user() : std::nullopt;
    return user ? user->token : QString();
}

void FriendProfileActions::start()
{
    // The returned tasks are dropped on purpose: a QCoro task starts at the call and runs on
    // without its handle, so the second read does not wait for the first.
    loadRelation();
    loadMomentThumbs();
}

QCoro::Task<void> FriendProfileActions::loadMomentThumbs()
{
    QPointer<FriendProfileActions> guard(this);
    const std::optional<QStringList> thumbs = co_await m_friends->momentThumbs(m_friend.userUid);
    // The fixture flag is tested after the wait, because setFixture may have been called while the
    // read was under way.
    if (!guard || m_fixture)
        co_return;
    if (thumbs)
        m_momentThumbs = *thumbs;
    // Set after a failed read too, so that the view leaves its placeholder and shows the empty
    // text.
    m_thumbsLoaded = true;
    emit changed();
}

QCoro::Task<void> FriendProfileActions::loadRelation()
{
    QPointer<FriendProfileActions> guard(this);
    const std::optional<FriendService::Relation> relation = co_await m_friends->relation(m_friend.userUid);
    // A failed read leaves the flags as they were and reports nothing; if they are still unset,
    // relationKnown() stays false and updateRelation reads them again before it saves.
    if (!guard || !relation || m_fixture)
        co_return;
    m_hideMyFromTarget = relation->hideMyFromTarget;
    m_hideTargetFromMe = relation->hideTargetFromMe;
    emit changed();
}

QCoro::Task<void> FriendProfileActions::updateRelation(bool mine, bool value)
{
    // A second change is dropped while one is being saved, since it would be built from flags that
    // are about to change.
    if (m_relationSaving)
        co_return;
    m_relationSaving = true;
    emit changed();
    QPointer<FriendProfileActions> guard(this);
    // Both flags travel together: while the other one's stored value is not
    // known (its read failed), "false" in its place would overwrite it. Read
    // it first, and change nothing when that fails again.
    if (!relationKnown()) {
        co_await loadRelation();
        if (!guard)
            co_return;
        // A fixture with an unset flag ends here as well, because loadRelation then discards the
        // service's answer.
        if (!relationKnown()) {
            if (m_owner)
                AppSnackBar::show(m_owner, AppStrings::f(QStringLiteral("moments.privacySaveFailed"),
                                                         {{QStringLiteral("error"), AppStrings::s(QStringLiteral("moments.loadError"))}}));
            m_relationSaving = false;
            emit changed();
            co_return;
        }
    }
    // Both flags are known by now, so the dereferences hold. With mine true and theirs false
    // stored, updateRelation(false, true) keeps the first and sends true, true.
    const bool newMine = mine ? value : *m_hideMyFromTarget;
    const bool newTheirs = mine ? *m_hideTargetFromMe : value;
    const FriendService::Relation relation{newMine, newTheirs};
    const MomentsResult<MomentsDone> done = co_await m_friends->setRelation(m_friend.userUid, relation);
    if (!guard)
        co_return;
    if (done.ok()) {
        m_hideMyFromTarget = newMine;
        m_hideTargetFromMe = newTheirs;
    } else if (m_owner) {
        AppSnackBar::show(m_owner, AppStrings::f(QStringLiteral("moments.privacySaveFailed"),
                                                 {{QStringLiteral("error"), done.error().message}}));
    }
    m_relationSaving = false;
    emit changed();
}

bool FriendProfileActions::isMuted() const
{
    return m_session && m_session->isConversationMuted(kAlarmTypeFriend, m_friend.userUid);
}

QCoro::Task<void> FriendProfileActions::setMuted(bool muted)
{
    if (!m_session)
        co_return;
    QPointer<FriendProfileActions> guard(this);
    co_await m_session->setConversationMuted(kAlarmTypeFriend, m_friend.userUid, muted);
    // Sent whatever came of the request: the views read isMuted() again, so a switch goes back if
    // the port kept the old value.
    if (guard)
        emit changed();
}

QCoro::Task<void> FriendProfileActions::deleteFriend(std::function<void()> onDeleted)
{
    if (!m_session || !m_owner)
        co_return;
    const QString myUid = m_session->myUid();
    if (myUid.isEmpty() || m_deleting)
        co_return;
    // Read before the deletion, so that the question and the later notice carry the same name.
    const QString name = friendEntity().displayName();
    QPointer<FriendProfileActions> guard(this);
    AppConfirmOptions options;
    options.confirmLabel = AppStrings::s(QStringLiteral("common.delete"));
    options.confirmKey = QStringLiteral("friend-delete-confirm");
    options.tone = AppConfirmTone::Danger;
    const QString title = AppStrings::s(QStringLiteral("profile.deleteFriend"));
    const QString message = AppStrings::f(QStringLiteral("profile.deleteFriendConfirm"), {{QStringLiteral("name"), name}});
    const std::optional<bool> confirmed = co_await showAppConfirmDialog(m_owner, title, message, options);
    // Everything is tested again because the dialog may have been open for long. m_deleting is
    // raised only after a confirmation, so a second dialog confirmed during a running deletion
    // stops here.
    if (!guard || !confirmed || !*confirmed || !m_session || !m_owner || m_deleting)
        co_return;
    m_deleting = true;
    emit changed();
    const bool deleted = co_await m_friends->deleteFriend(m_friend.userUid);
    if (!guard)
        co_return;
    if (deleted) {
        // The notice comes before the frame is closed, since it needs the widget. Closing can
        // destroy this object, so from here on the code uses the local pointer and not m_owner.
        QPointer<QWidget> owner = m_owner;
        if (owner) {
            AppSnackBar::show(owner, AppStrings::f(QStringLiteral("profile.deletedFriend"),
                                                   {{QStringLiteral("name"), name}}));
            ProfileWidgets::closeFrameOf(owner);
        }
        // The callback is a parameter kept in the coroutine's own frame, so it can still be called
        // when this object is gone; only the lines after it need the guard.
        if (onDeleted)
            onDeleted();
        if (!guard)
            co_return;
    } else if (m_owner) {
        AppSnackBar::show(m_owner, AppStrings::s(QStringLiteral("profile.deleteFailed")));
    }
    m_deleting = false;
    emit changed();
}

QCoro::Task<void> FriendProfileActions::editRemark()
{
    if (!m_session || !m_owner)
        co_return;
    QPointer<FriendProfileActions> guard(this);
    const FriendEntity friendNow = friendEntity();
    auto editing = showFriendRemarkEditDialog(m_owner, *m_session, friendNow);
    const std::optional<bool> saved = co_await editing;
    // Cancelling and a false result both skip the reload. No changed() is sent here: the handler
    // in the constructor sends it once the port reports a friend that differs from the one shown.
    if (guard && saved && *saved) {
        auto refreshing = m_friends->refreshRoster();
        co_await refreshing;
    }
}

void FriendProfileActions::setFixture(QStringList thumbs, std::optional<bool> hideMyFromTarget,
                                      std::optional<bool> hideTargetFromMe)
{
    // Never lowered again; both loads test it after their wait, so an answer already on its way
    // cannot replace these values.
    m_fixture = true;
    m_momentThumbs = std::move(thumbs);
    m_thumbsLoaded = true;
    m_hideMyFromTarget = hideMyFromTarget;
    m_hideTargetFromMe = hideTargetFromMe;
    emit changed();
}

void FriendProfileActions::copyUid()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_friend.userUid);
    if (m_owner)
        AppSnackBar::show(m_owner, AppStrings::s(QStringLiteral("profile.copiedNumber")));
}

void FriendProfileActions::openMoments()
{
    // The hooks are looked up at each click, and one that is not set makes the click do nothing.
    const ProfileHooks &hooks = hooksOf<ProfileHooks>(m_owner);
    if (hooks.showUserMoments && m_owner)
        hooks.showUserMoments(m_owner, friendEntity().displayName(), m_friend.userUid);
}

void FriendProfileActions::startCall(bool video)
{
    const ProfileHooks &hooks = hooksOf<ProfileHooks>(m_owner);
    if (hooks.startCall && m_owner)
        hooks.startCall(m_owner, friendEntity().displayName(), m_friend.userUid, video);
}

void FriendProfileActions::showAvatarPreview()
{
    const ProfileHooks &hooks = hooksOf<ProfileHooks>(m_owner);
    const FriendEntity f = friendEntity();
    if (!m_owner)
        return;
    // A missing file name and an empty one are treated alike: a notice instead of a preview.
    const QString file = f.userAvatarFileName.value_or(QString());
    if (file.isEmpty()) {
        AppSnackBar::show(m_owner, AppStrings::s(QStringLiteral("avatar.notSet")));
        return;
    }
    if (hooks.showAvatarPreview)
        hooks.showAvatarPreview(m_owner, token(), file, f.displayName(), f.userUid);
}
