// Shots of the group screens: the information panel as the owner (embedded,
// with the "Message" action) and as a member (a dialog over a window), the
// friend picker, the text prompt, the admin list, the new-owner picker, the
// auto-clear choice and the shared materials (photos, files, an empty tab).
// Fixture data, no network.
#include "tools/uishots/uishot.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/rest/rest_client.h"
#include "app/social/groups/admin_switch_dialog.h"
#include "app/social/groups/group_dialogs.h"
#include "app/social/groups/group_info_panel.h"
#include "app/social/groups/group_port.h"
#include "app/social/groups/group_shared_media_page.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_fill.h"

#include <QTimer>

namespace {

// A signed-in user with friends and no server behind it.
class ShotGroupPort : public GroupPort
{
public:
    explicit ShotGroupPort(QObject *parent) : GroupPort(parent) {}
    // The uid ties the fixtures together: it is the owner id in fixturePanel() when owner is true
    // and the first row of fixtureMembers(), so the panel can recognise the signed-in user. Change
    // it in all three places or in none.
    std::optional<UserEntity> user() const override
    {
        UserEntity u;
        u.userUid = QStringLiteral("100001");
        u.nickname = QStringLiteral("Alice");
        return u;
    }
    // Uids are counted up from 100010 by position, so Bob is 100010 and Carol 100011.
    // group_invite_dialog looks up the row of 100011 by name, so a name inserted before Carol
    // would move the tick to someone else.
    QList<FriendEntity> friends() const override
    {
        QList<FriendEntity> out;
        const QStringList names{QStringLiteral("Bob"), QStringLiteral("Carol"), QStringLiteral("小明"),
                                QStringLiteral("Dmitri Ivanovich Mendeleev the Chemist")};
        for (int i = 0; i < names.size(); ++i) {
            FriendEntity f;
            f.userUid = QString::number(100010 + i);
            f.nickname = names[i];
            out.append(f);
        }
        return out;
    }
    // Hands out a reference to the port's own member, so whoever keeps it must not outlive the
    // port.
    RestClient &restClient() override { return m_rest; }
    bool isConversationMuted(int, const QString &) const override { return true; }
    // A body with a bare co_return is still a coroutine: an awaiting caller gets a finished task
    // and goes on, with no state changed here.
    QCoro::Task<void> setConversationMuted(int, QString, bool) override { co_return; }
    void rememberMyGroupAdmin(const QString &, bool) override {}
    QCoro::Task<void> refreshRosterAndOffline() override { co_return; }

private:
    RestClient m_rest;
};

// An empty alias leaves nicknameInGroup at its default instead of assigning an empty string to it.
GroupMemberInfo member(const QString &uid, const QString &nickname, bool admin = false, const QString &alias = {})
{
    GroupMemberInfo m;
    m.userUid = uid;
    m.nickname = nickname;
    m.isAdmin = admin;
    if (!alias.isEmpty())
        m.nicknameInGroup = alias;
    return m;
}

// Alice, the signed-in user, must stay first: the admin and new-owner shots drop her with mid(1).
// The other rows cover an admin (Bob), a group alias (100004), a long name and non-ASCII names.
QList<GroupMemberInfo> fixtureMembers()
{
    return {member(QStringLiteral("100001"), QStringLiteral("Alice")),
            member(QStringLiteral("100002"), QStringLiteral("Bob"), true),
            member(QStringLiteral("100003"), QStringLiteral("Echo")),
            member(QStringLiteral("100004"), QStringLiteral("小红"), false, QStringLiteral("红红")),
            member(QStringLiteral("100005"), QStringLiteral("Maximilian Longname")),
            member(QStringLiteral("100006"), QStringLiteral("Zoë")),
            member(QStringLiteral("100007"), QStringLiteral("李雷")),
            member(QStringLiteral("100008"), QStringLiteral("Hanna"))};
}

// The admin flag is the signed-in user's own, separate from the isAdmin of the rows in
// fixtureMembers(). The member count is a string here but a number in fixturePanel()'s
// applyMembers() call; both say 45 and should change together.
GroupInfo fixtureInfo(const QString &owner, bool admin)
{
    GroupInfo info;
    info.gName = QStringLiteral("Quorvex Dev");
    info.gNotice = QStringLiteral("Release on Friday. Please keep the build green and write your notes.");
    info.gOwnerUserUid = owner;
    info.gMemberCount = QStringLiteral("45");
    info.myIsAdmin = admin;
    info.muteAll = true;
    info.msgRetentionDays = 7;
    return info;
}

// Builds the panel from fixtures in place of its start-up load, then fills it in order: details,
// members, edit mode. The panel takes the port by reference, so the port is made on the heap and
// not as a local that would be gone on return.
GroupInfoPanel *fixturePanel(QWidget *parent, bool owner, bool dialog, bool editMode)
{
    GroupInfoPanel::Args args;
    args.gid = QStringLiteral("200001");
    args.groupName = QStringLiteral("Quorvex Dev");
    args.loadOnStart = false;
    args.presentedAsDialog = dialog;
    // Only the embedded panel gets a message handler. An empty lambda is still a set callback,
    // which is what tells the two forms apart.
    if (!dialog)
        args.onSendMessage = [] {};
    auto *panel = new GroupInfoPanel(*new ShotGroupPort(parent), args, parent);
    // With owner true the owner uid is the signed-in 100001 and the admin flag is off. With owner
    // false it is 100009, who is not among the fixture rows, and the user is an admin instead.
    panel->applyDetails(fixtureInfo(owner ? QStringLiteral("100001") : QStringLiteral("100009"), !owner));
    // The total of 45 is larger than the eight rows passed, as when only part of a big group has
    // been loaded.
    panel->applyMembers(0, {fixtureMembers(), 45});
    panel->setEditMode(editMode);
    return panel;
}

// Sized and shown before it is returned, so that a dialog opened over it finds a visible host with
// its final size.
QWidget *windowFill(int w, int h)
{
    QWidget *window = new ThemeFill(&AppTheme::pageGray);
    window->resize(w, h);
    window->show();
    return window;
}

} // namespace

QV_UISHOT(group_info_owner, 420, 1100)
{
    auto *host = new ThemeFill(&AppTheme::pageGray);
    // There is no layout on the host, so the panel is placed by hand. Its 420 x 1100 repeats the
    // size given to the shot and must follow it.
    fixturePanel(host, true, false, true)->setGeometry(0, 0, 420, 1100);
    return host;
}

QV_UISHOT(group_info_member_dialog, 720, 720)
{
    QWidget *window = windowFill(720, 720);
    auto *panel = fixturePanel(nullptr, false, true, true);
    ProfileChromeDialogFrame::open(window, QString(), panel, 420, 620);
    return window;
}

QV_UISHOT(group_invite_dialog, 640, 620)
{
    QWidget *window = windowFill(640, 620);
    // The port can be a local here because friends() returns a list by value; nothing passed to
    // the picker refers back to the port when the function ends.
    ShotGroupPort session(nullptr);
    pickFriendsToInvite(window, session.friends(), QString());
    // Runs on the next turn of the event loop, after the shot function has returned its window.
    // With the window as context, the call is dropped if the window goes first.
    QTimer::singleShot(0, window, [window] {
        // Ticks Carol (100010 + 1) so that the picker shows a chosen friend. The method is looked
        // up by name at run time, so renaming "toggle" or the row's object name would still
        // compile and just leave the row unticked.
        if (auto *row = window->findChild<QWidget *>(QStringLiteral("group-invite-check-100011")))
            QMetaObject::invokeMethod(row, "toggle");
    });
    return window;
}

QV_UISHOT(group_notice_prompt, 640, 480)
{
    QWidget *window = windowFill(640, 480);
    // The starting text holds a line break, so the prompt is shown with more than one line in it.
    promptGroupText(window, AppStrings::s(QStringLiteral("group.editNotice")),
                    AppStrings::s(QStringLiteral("group.noticeHint")),
                    QStringLiteral("Release on Friday.\nKeep the build green."), 500, 5);
    return window;
}

QV_UISHOT(group_admins_dialog, 640, 620)
{
    QWidget *window = windowFill(640, 620);
    // Without Alice seven rows are left, and Bob is the one already marked as admin.
    QList<GroupMemberInfo> members = fixtureMembers().mid(1);
    showAdminSwitchDialog(window, members, QString(), {}, {}, {}, 280);
    return window;
}

QV_UISHOT(group_pick_owner, 640, 600)
{
    QWidget *window = windowFill(640, 600);
    pickNewOwner(window, fixtureMembers().mid(1), QString(), {});
    return window;
}

QV_UISHOT(group_auto_clear, 520, 420)
{
    QWidget *window = windowFill(520, 420);
    pickAutoClearPeriod(window);
    return window;
}

namespace {

// Goes through fromJson() rather than setting fields, so the shots use the same parsing as real
// items. Ids, types and times are written as strings, and text is turned from QString into the
// UTF-8 that the JSON type holds.
GroupShareItem shareItem(qint64 id, int type, const QString &content, const QString &nick, qint64 ms)
{
    return GroupShareItem::fromJson(Json{{"material_id", std::to_string(id)}, {"msg_type", std::to_string(type)},
                                         {"msg_content", qv::json::utf8(content)}, {"nickname", qv::json::utf8(nick)},
                                         {"msg_time2", std::to_string(ms)}, {"fingerprint", "fp"}});
}

// The result is JSON text that shareItem() puts inside another JSON value as a plain string, so it
// is encoded twice. Here the length stays a number, unlike the numbers in the outer item.
QString fileContent(const QString &name, qint64 size)
{
    return qv::json::dumpText(Json{{"fileName", qv::json::utf8(name)}, {"fileMd5", "0123456789abcdef0123456789abcdef"},
                                   {"fileLength", size}});
}

// The window becomes the port's parent, so the port lives as long as the window that the page is
// shown over. An empty notice is not assigned, which leaves the request's notice at its default.
GroupSharedMediaPage *sharePage(QWidget *window, bool owner, const QString &notice)
{
    GroupShareRequest request;
    request.gid = QStringLiteral("200001");
    request.groupName = QStringLiteral("Quorvex Dev");
    request.isOwner = owner;
    if (!notice.isEmpty())
        request.notice = notice;
    auto *page = new GroupSharedMediaPage(*new ShotGroupPort(window), request, {});
    const QString title = AppStrings::f(QStringLiteral("share.titleNamed"), {{QStringLiteral("name"), request.groupName}});
    ProfileChromeDialogFrame::open(window, title, page, 640, 620);
    return page;
}

} // namespace

QV_UISHOT(group_share_photos, 760, 700)
{
    QWidget *window = windowFill(760, 700);
    auto *page = sharePage(window, true,
                           QStringLiteral("Release on Friday. Please keep the build green, write your notes and check the "
                                          "shared files before the review meeting 🚀"));
    QList<GroupShareItem> photos;
    // Ids run down from 100 to 91 while the names run up from p0.jpg to p9.jpg. All ten share one
    // time, so they cannot be split by date.
    for (int i = 0; i < 10; ++i)
        photos.append(shareItem(100 - i, 1, QStringLiteral("p%1.jpg").arg(i), QStringLiteral("Bob"), 1700000000000));
    // Tab 0 is filled but not selected, unlike in the two shots below, so this shot relies on the
    // page opening on it.
    page->setTabForShots(0, photos);
    return window;
}

QV_UISHOT(group_share_files, 760, 700)
{
    QWidget *window = windowFill(760, 700);
    auto *page = sharePage(window, false, {});
    // The sizes are picked to need different units: 1536000 bytes are 1500 KiB, 900 bytes stay
    // below 1 KiB and 52428800 bytes are 50 MiB. The last item also has a time of 0 and a name too
    // long for its line.
    page->setTabForShots(2, {shareItem(3, 5, fileContent(QStringLiteral("Quarterly report.pdf"), 1536000),
                                       QStringLiteral("Alice"), 1700000000000),
                             shareItem(2, 5, fileContent(QStringLiteral("notes.txt"), 900), QStringLiteral("小红"),
                                       1700000500000),
                             shareItem(1, 5, fileContent(QStringLiteral("a-very-long-file-name-that-does-not-fit-on-one-"
                                                                        "line-of-the-list-at-all.zip"),
                                                         52428800),
                                       QStringLiteral("Bob"), 0)});
    page->selectTab(2);
    return window;
}

QV_UISHOT(group_share_empty, 760, 700)
{
    QWidget *window = windowFill(760, 700);
    auto *page = sharePage(window, false, QStringLiteral("Short notice."));
    // An explicit empty list stands for a tab that has loaded and holds nothing.
    page->setTabForShots(3, {});
    page->selectTab(3);
    return window;
}
