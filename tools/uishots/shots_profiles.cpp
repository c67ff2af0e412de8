// Shots of the profile screens: the own profile, the text and remark editors,
// the avatar editor, a friend's profile (dialog and contacts pane), the
// friend requests and the add-friend dialog, over a fixture session.
#include "tools/uishots/uishot.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/rest/rest_client.h"
#include "app/social/moments/moments_api.h"
#include "app/social/profile/add_friend_dialog.h"
#include "app/social/profile/avatar_crop_dialog.h"
#include "app/social/profile/friend_profile_actions.h"
#include "app/social/profile/friend_profile_detail.h"
#include "app/social/profile/friend_profile_panel.h"
#include "app/social/profile/friend_remark_dialog.h"
#include "app/social/profile/friend_requests_panel.h"
#include "app/social/profile/my_profile_panel.h"
#include "app/social/profile/profile_port.h"
#include "app/social/profile/profile_text_dialog.h"
#include "app/social/profile/profile_widgets.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_fill.h"

#include <QBuffer>
#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>

namespace {

// Stages the profile panels and dialogs over a session object that answers from memory. A shot
// creates the session, lets shotWindow make the backdrop and take ownership of the session, then
// opens a panel or dialog on that window and returns it. Panels receive their fixture before they
// are opened, while the add-friend shots must open the dialog first and look it up inside the
// returned frame. The friend built here is also the session's only friend, so shots that use its
// uid meet an existing friendship.
FriendEntity friendFixture()
{
    FriendEntity f;
    f.userUid = QStringLiteral("400031");
    f.nickname = QStringLiteral("Bob Stone");
    f.remark = QStringLiteral("Bobby (design)");
    f.whatsUp = QStringLiteral("Out hiking until Monday");
    f.liveStatus = 1;
    f.mobileNum = QStringLiteral("+49 30 1234567");
    f.moreDesc = QStringLiteral("Met at the spring workshop; likes typography.");
    return f;
}

// A session of fixtures: nothing reaches a network (the moments client has no
// token, and the panels are given their data).
class ShotProfilePort : public ProfilePort
{
public:
    // The token callback yields an empty optional, so the moments client never has a login to
    // send. With signedIn false the constructor leaves both the user and the friend list empty,
    // which the loading and the request shots use.
    explicit ShotProfilePort(bool signedIn = true) : m_moments(m_rest, [] { return std::optional<QString>(); })
    {
        if (!signedIn)
            return;
        UserEntity u;
        u.userUid = QStringLiteral("400012");
        u.nickname = QStringLiteral("Ann Lee");
        u.whatsUp = QStringLiteral("Coffee first, then code.");
        m_user = u;
        m_friends = {friendFixture()};
    }
    std::optional<UserEntity> user() const override { return m_user; }
    QList<FriendEntity> friends() const override { return m_friends; }
    RestClient &restClient() override { return m_rest; }
    MomentsApi &momentsApi() override { return m_moments; }
    // Follows m_user, so a signed-out session has no mail either and the two can't contradict each
    // other.
    std::optional<QString> displayMail() const override
    {
        return m_user ? std::optional<QString>(QStringLiteral("ann@example.org")) : std::nullopt;
    }
    // Every conversation counts as muted, whatever its type or id, and the setter below changes
    // nothing, so a mute switch fed from here starts on.
    bool isConversationMuted(int, const QString &) const override { return true; }
    QCoro::Task<void> setConversationMuted(int, QString, bool) override { co_return; }
    QCoro::Task<void> refreshRosterAndOffline() override { co_return; }
    // The three profile updates finish at once with false and leave m_user as it was, so no shot
    // can alter the fixture for a later step.
    QCoro::Task<bool> updateNickname(QString) override { co_return false; }
    QCoro::Task<bool> updateWhatsUp(QString) override { co_return false; }
    QCoro::Task<bool> updateAvatarFromJpeg(QByteArray) override { co_return false; }
    QCoro::Task<void> logout() override { co_return; }
    // Nothing is remembered between markRead and this call: the answer stays 0 whatever was marked
    // before.
    qint64 readWatermark(const QString &) override { return 0; }
    void markRead(const QString &, qint64) override {}
    // The three friend request calls send nothing and return the constant -1.
    int sendAddFriendRequest(std::optional<QString>, QString, QString) override { return -1; }
    int agreeFriendRequest(QString, QString, QString) override { return -1; }
    int rejectFriendRequest(QString, QString, QString) override { return -1; }

private:
    std::optional<UserEntity> m_user;
    QList<FriendEntity> m_friends;
    // Must stay declared before m_moments, which is constructed with a reference to it. Members
    // are built in declaration order and destroyed in reverse, so the client exists for the whole
    // life of the API object.
    RestClient m_rest;
    MomentsApi m_moments;
};

// Makes the backdrop shared by the shots here and ties the session to it. The context parameter is
// unnamed because nothing in the body needs it.
QWidget *shotWindow(ShotContext &, QSize size, ShotProfilePort *session)
{
    auto *window = new ThemeFill(&AppTheme::pageGray);
    window->resize(size);
    // Has to be set before show(): the window then gets laid out and counts as visible without
    // appearing on the desktop.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    // The window becomes the owner, so callers create the session with new and never delete it. A
    // session on the stack would be deleted twice.
    session->setParent(window);
    return window;
}

// Draws a diagonal gradient from a to b with a white ellipse outline on top. All measures scale
// with the size: 1000 by 600 gives a pen of 25 and an ellipse 400 wide and 360 high at (300, 120),
// while 120 by 120 gives a pen of 3.
QImage shotsProfilesPicture(QSize size, QColor a, QColor b)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, a);
    gradient.setColorAt(1, b);
    // A QImage made from a size starts with undefined pixels, so this fill has to cover the whole
    // rectangle.
    p.fillRect(image.rect(), gradient);
    p.setPen(QPen(Qt::white, size.width() / 40.0));
    p.drawEllipse(QRectF(size.width() * 0.3, size.height() * 0.2, size.width() * 0.4, size.height() * 0.6));
    // Painting is ended explicitly so that no painter is active on the image when it is returned.
    p.end();
    return image;
}

// Encodes in memory, with no temporary file. The buffer writes straight into the byte array, and a
// null image would leave that array empty.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Puts two small pictures into the shared image cache and returns their relative paths. The cache
// keys are the full media URLs made by MomentsApi::mediaUrl, so a widget that builds its URL the
// same way finds the picture without a download. The bytes are PNG although the paths end in jpg.
QStringList seededThumbs()
{
    const QStringList paths{QStringLiteral("moments/t1.jpg"), QStringLiteral("moments/t2.jpg")};
    AppImageCache::manager().seed(MomentsApi::mediaUrl(paths[0]), png(shotsProfilesPicture({120, 120}, QColor(0x2E86DE), QColor(0x10AC84))));
    AppImageCache::manager().seed(MomentsApi::mediaUrl(paths[1]), png(shotsProfilesPicture({120, 120}, QColor(0xEE5253), QColor(0xFECA57))));
    return paths;
}

} // namespace

QV_UISHOT(profile_my, 900, 760)
{
    auto *session = new ShotProfilePort;
    QWidget *window = shotWindow(ctx, {900, 760}, session);
    auto *panel = new MyProfilePanel(*session);
    panel->setSettingsFixture(0, 30);
    ProfileWidgets::openPanel(window, panel, 400, 640);
    return window;
}

QV_UISHOT(profile_my_loading, 900, 760)
{
    // Signed out, so user() is empty and the panel has no profile to show.
    auto *session = new ShotProfilePort(false);
    QWidget *window = shotWindow(ctx, {900, 760}, session);
    auto *panel = new MyProfilePanel(*session);
    panel->setSettingsFixture(0, 0, true);
    ProfileWidgets::openPanel(window, panel, 400, 640);
    return window;
}

QV_UISHOT(profile_text_dialog, 720, 420)
{
    auto *session = new ShotProfilePort;
    QWidget *window = shotWindow(ctx, {720, 420}, session);
    // The dialog isn't given the session, so the current nickname is passed as text. Keep it equal
    // to the nickname in ShotProfilePort if the shots should agree.
    ProfileTextDialog::open(window, AppStrings::s(QStringLiteral("profile.editNickname")), QStringLiteral("Ann Lee"),
                            AppStrings::s(QStringLiteral("profile.nicknameHint")), 20);
    return window;
}

QV_UISHOT(profile_avatar_crop, 720, 620)
{
    auto *session = new ShotProfilePort;
    QWidget *window = shotWindow(ctx, {720, 620}, session);
    // The picture is wider than high, 1000 by 600, so it doesn't match a square crop and the view
    // has to deal with the surplus width.
    AvatarCropDialog *dialog = AvatarCropDialog::open(window, png(shotsProfilesPicture({1000, 600}, QColor(0x5F27CD), QColor(0x48DBFB))));
    // The view is reached through the opened dialog, so zooming can only come after open(). The
    // off-centre point keeps the shot from showing just the initial placement.
    dialog->view()->applyScale(1.4, QPointF(60, 10));
    return window;
}

QV_UISHOT(profile_avatar_crop_error, 720, 620)
{
    auto *session = new ShotProfilePort;
    QWidget *window = shotWindow(ctx, {720, 620}, session);
    // Goes through the same entry as the good picture, with bytes that no image decoder accepts,
    // so the error state comes from the dialog's own decoding.
    AvatarCropDialog::open(window, QByteArray("not an image"));
    return window;
}

QV_UISHOT(profile_remark, 720, 560)
{
    auto *session = new ShotProfilePort;
    QWidget *window = shotWindow(ctx, {720, 560}, session);
    FriendRemarkEditDialog::open(window, *session, friendFixture());
    return window;
}

QV_UISHOT(profile_friend, 900, 800)
{
    auto *session = new ShotProfilePort;
    QWidget *window = shotWindow(ctx, {900, 800}, session);
    auto *panel = new FriendProfilePanel(*session, friendFixture(), {});
    // seededThumbs() runs as an argument, so the cache holds both pictures before the panel is
    // opened and asks for them.
    panel->actions().setFixture(seededThumbs(), false, true);
    ProfileWidgets::openPanel(window, panel, 400, 640);
    return window;
}

QV_UISHOT(profile_friend_plain, 900, 800)
{
    auto *session = new ShotProfilePort;
    QWidget *window = shotWindow(ctx, {900, 800}, session);
    // Only the uid and nickname are set, and this uid isn't in the session's friend list. The shot
    // shows how the panel looks when the optional fields are empty.
    FriendEntity f;
    f.userUid = QStringLiteral("400077");
    f.nickname = QStringLiteral("Cleo");
    auto *panel = new FriendProfilePanel(*session, f, {});
    // The empty optionals mean that the two flags are unknown, which differs from the explicit
    // false and true in the shot above.
    panel->actions().setFixture({}, std::nullopt, std::nullopt);
    ProfileWidgets::openPanel(window, panel, 400, 640);
    return window;
}

QV_UISHOT(profile_friend_detail, 640, 820)
{
    auto *session = new ShotProfilePort;
    QWidget *window = shotWindow(ctx, {640, 820}, session);
    auto *detail = new FriendProfileDetail(*session, friendFixture(), {}, {}, window);
    detail->actions().setFixture(seededThumbs(), false, false);
    // The window has no layout, so the pane is stretched over it by hand.
    detail->setGeometry(window->rect());
    // A child added to a window that is already visible stays hidden until it is shown itself.
    detail->show();
    return window;
}

QV_UISHOT(profile_requests, 900, 700)
{
    auto *session = new ShotProfilePort(false);
    QWidget *window = shotWindow(ctx, {900, 700}, session);
    auto *panel = new FriendRequestsPanel(*session);
    // A fixed local time of 09:07 replaces the real clock, so the clock readings derived from it
    // don't change between runs.
    const qint64 now = QDateTime(QDate(2026, 3, 5), QTime(9, 7)).toMSecsSinceEpoch();
    // The entries cover a name with a message, neither of the two, and a name alone. Their times
    // are 09:07, 08:07 and three days earlier. The mark passed after the list is two hours back,
    // 07:07, so the first two entries are newer than it and the third is older.
    panel->setFixture({{QStringLiteral("400051"), QStringLiteral("Dana"), QStringLiteral("Hi, it's Dana from the meetup!"), now},
                       {QStringLiteral("400052"), QString(), QString(), now - 3'600'000},
                       {QStringLiteral("400053"), QStringLiteral("Evan Morales"), QString(), now - 86'400'000 * 3}},
                      now - 7'200'000);
    ProfileWidgets::openPanel(window, panel, 400, 520);
    return window;
}

QV_UISHOT(profile_requests_empty, 900, 700)
{
    auto *session = new ShotProfilePort(false);
    QWidget *window = shotWindow(ctx, {900, 700}, session);
    auto *panel = new FriendRequestsPanel(*session);
    panel->setFixture({}, 0);
    ProfileWidgets::openPanel(window, panel, 400, 520);
    return window;
}

QV_UISHOT(profile_requests_loading, 900, 700)
{
    auto *session = new ShotProfilePort(false);
    QWidget *window = shotWindow(ctx, {900, 700}, session);
    auto *panel = new FriendRequestsPanel(*session);
    // Differs from the empty shot only in the last argument, so an empty list that is still
    // loading can be told from a finished one.
    panel->setFixture({}, 0, true);
    ProfileWidgets::openPanel(window, panel, 400, 520);
    return window;
}

QV_UISHOT(profile_add_friend, 900, 620)
{
    auto *session = new ShotProfilePort;
    QWidget *window = shotWindow(ctx, {900, 620}, session);
    ProfileChromeDialogFrame *frame = showAddFriendDialog(window, *session);
    UserEntity found;
    found.userUid = QStringLiteral("400099");
    found.nickname = QStringLiteral("Nina Park");
    // The dialog sits inside the returned frame and is found by type. findChild gives null when
    // there is no such child, so the frame must already contain the dialog here.
    frame->findChild<AddFriendDialog *>()->setFixture(QStringLiteral("nina@example.org"), found);
    return window;
}

QV_UISHOT(profile_add_friend_states, 900, 620)
{
    auto *session = new ShotProfilePort;
    QWidget *window = shotWindow(ctx, {900, 620}, session);
    ProfileChromeDialogFrame *frame = showAddFriendDialog(window, *session);
    UserEntity found;
    // The same uid as in friendFixture(), so the search result is somebody already in the
    // session's friend list. The shot above uses a uid that isn't in it.
    found.userUid = QStringLiteral("400031");
    found.nickname = QStringLiteral("Bob Stone");
    frame->findChild<AddFriendDialog *>()->setFixture(QStringLiteral("400031"), found);
    return window;
}

QV_UISHOT(profile_add_friend_not_found, 900, 620)
{
    auto *session = new ShotProfilePort;
    QWidget *window = shotWindow(ctx, {900, 620}, session);
    ProfileChromeDialogFrame *frame = showAddFriendDialog(window, *session);
    // A query with an empty result stands for a finished search that matched nobody.
    frame->findChild<AddFriendDialog *>()->setFixture(QStringLiteral("nobody@example.org"), std::nullopt);
    return window;
}
