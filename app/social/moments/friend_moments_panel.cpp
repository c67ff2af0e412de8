/*
 * Lists one user's posts in a panel, with a helper that puts the panel in a modal overlay. The
 * constructor builds a stack of three pages (skeleton, failure, feed), then start() loads the
 * profile header and refresh() the first page; loadMore() appends further pages from the cursor.
 * These loads change the members first and then call sync(), which picks the page and hands the
 * feed its header, footer and posts. Each coroutine checks a QPointer to the panel after waiting,
 * since the dialog may be closed meanwhile.
 */
#include "app/social/moments/friend_moments_panel.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/moments/moment_feed_view.h"
#include "app/social/moments/moments_controller.h"
#include "app/social/moments/moments_style.h"
#include "app/ui/app_button.h"
#include "app/ui/app_overlay.h"
#include "app/ui/empty_state.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/theme_fill.h"

#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr uint kMomentsIcon = 0xEF1E;

// Placeholder bones: a cover band half as high as the panel is wide, then three rows 120 apart. At
// width 640 the band ends at 320 and the rows start at 368, 488 and 608.
class PanelSkeleton : public QWidget
{
public:
    PanelSkeleton() { ThemeLook::follow(this, [this] { update(); }); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor bone = ThemeLook::color(&AppTheme::skeleton);
        p.fillRect(QRect(0, 0, width(), width() / 2), bone);
        QPainterPath path;
        for (int i = 0; i < 3; ++i) {
            const int top = width() / 2 + 48 + i * 120;
            path.addRoundedRect(QRectF(16, top, 40, 40), 4, 4);
            path.addRoundedRect(QRectF(68, top + 2, 90, 12), 4, 4);
            path.addRoundedRect(QRectF(68, top + 24, width() - 120, 12), 4, 4);
            path.addRoundedRect(QRectF(68, top + 44, 110, 50), 4, 4);
        }
        p.fillPath(path, bone);
    }
};

// The dialog's rounded box (dialog background) of a fixed size.
class DialogBox : public QWidget
{
public:
    DialogBox(QWidget *child, QSize size) : m_size(size)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(child);
        ThemeLook::follow(this, [this] { update(); });
    }
    // Centres the box in its parent, shrinking it when the parent is too small for the full size
    // plus the margin. With 1000 of width and a box 640 wide, the left edge is at 180. The mask
    // depends on the size, so it is rebuilt here too; it clips the panel inside, which painting
    // rounded corners on the box alone would not do.
    void place()
    {
        if (QWidget *area = parentWidget()) {
            const QSize s(std::min(m_size.width(), area->width() - MomentsStyle::Friend::kDialogRoom),
                          std::min(m_size.height(), area->height() - MomentsStyle::Friend::kDialogRoom));
            setGeometry(QRect(QPoint((area->width() - s.width()) / 2, (area->height() - s.height()) / 2), s));
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(s)), MomentsStyle::Friend::kDialogRadius, MomentsStyle::Friend::kDialogRadius);
            setMask(QRegion(path.toFillPolygon().toPolygon()));
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ThemeLook::color(ProfileChromeDialogLook::background()));
    }

private:
    QSize m_size;
};

} // namespace

// The overlay owns the box, and the box's layout makes the panel its child, so deleting the
// overlay on dismissal or on the panel's close request deletes all three. The returned pointer is
// valid only until then. The box is placed once by hand after the overlay is shown, and again on
// each resize.
FriendMomentsPanel *showFriendMomentsDialog(QWidget *context, MomentsController &controller, const QString &name,
                                            const QString &uid)
{
    auto *overlay = new AppOverlay(context, 0x66000000);
    auto *panel = new FriendMomentsPanel(controller, uid, name);
    auto *box = new DialogBox(panel, MomentsStyle::Friend::kDialog);
    box->setParent(overlay);
    overlay->setContent(box);
    QObject::connect(overlay, &AppOverlay::dismissed, overlay, &QObject::deleteLater);
    QObject::connect(overlay, &AppOverlay::resized, box, [box] { box->place(); });
    QObject::connect(panel, &FriendMomentsPanel::closeRequested, overlay, &QObject::deleteLater);
    overlay->show();
    overlay->raise();
    box->place();
    box->show();
    return panel;
}

FriendMomentsPanel::FriendMomentsPanel(MomentsController &controller, QString uid, QString name, QWidget *parent)
    : QWidget(parent), m_controller(&controller), m_uid(std::move(uid)), m_name(std::move(name))
{
    setObjectName(QStringLiteral("friend-moments-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *page = new ThemeFill(&AppTheme::pageGray);
    column->addWidget(page);
    auto *inner = new QVBoxLayout(page);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    m_title = new ProfileChromeTitleBar(AppStrings::f(QStringLiteral("moments.named"), {{QStringLiteral("name"), m_name}}),
                                        [this] { emit closeRequested(); });
    inner->addWidget(m_title);

    m_stack = new QStackedWidget;
    m_skeleton = new PanelSkeleton;
    auto *retry = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.retry")); });
    retry->setObjectName(QStringLiteral("friend-moments-retry"));
    connect(retry, &AppButton::clicked, this, [this] { refresh(); });
    EmptyState::Options options;
    options.hint = [] { return AppStrings::s(QStringLiteral("moments.cannotView")); };
    options.action = retry;
    m_failed = new EmptyState(kMomentsIcon, [] { return AppStrings::s(QStringLiteral("moments.loadError")); }, options);
    m_failed->setObjectName(QStringLiteral("friend-moments-failed"));
    m_feed = new MomentFeedView(controller, true);
    // The panel keeps its own list, so a deleted post has to be taken out here. The match is by
    // shared pointer, not by post id.
    m_feed->actions().onPostDeleted = [this](const MomentPostPtr &post) {
        m_posts.removeAll(post);
        sync();
    };
    m_stack->addWidget(m_skeleton);
    m_stack->addWidget(m_failed);
    m_stack->addWidget(m_feed);
    inner->addWidget(m_stack, 1);

    connect(m_feed, &MomentFeedView::nearEndReached, this, [this] { loadMore(); });
    connect(m_feed, &MomentFeedView::pullRefresh, this, [this] { refresh(); });
    connect(&controller, &MomentsController::changed, this, &FriendMomentsPanel::sync);
    // m_loading starts out true, so this first sync() shows the skeleton before any request is
    // made.
    sync();
    start();
}

// Reads the visible page rather than the flags: after a failed refresh over posts already listed,
// this is still "list" although error() is set.
QString FriendMomentsPanel::state() const
{
    QWidget *w = m_stack->currentWidget();
    return w == m_skeleton ? QStringLiteral("skeleton") : w == m_failed ? QStringLiteral("error") : QStringLiteral("list");
}

QCoro::Task<void> FriendMomentsPanel::start()
{
    QPointer<FriendMomentsPanel> guard(this);
    if (!m_controller)
        co_return;
    const MomentsResult<MomentProfileHeader> header = co_await m_controller->profileHeaderOf(m_uid);
    if (!guard)
        co_return;
    // A failed header is not treated as an error: the feed then gets an empty cover address and
    // the posts are loaded all the same.
    if (header)
        m_header = *header;
    co_await refresh();
}

QCoro::Task<void> FriendMomentsPanel::refresh()
{
    if (!m_controller)
        co_return;
    // Clearing the error and setting the flag before sync() makes a retry on an empty panel switch
    // from the failure page to the skeleton. Posts already listed stay visible during the request
    // and are replaced only when it succeeds.
    m_loading = true;
    m_error.reset();
    sync();
    QPointer<FriendMomentsPanel> guard(this);
    const MomentsResult<MomentPage<MomentPost>> page = co_await m_controller->postsOf(m_uid, QString());
    if (!guard)
        co_return;
    if (page) {
        m_posts.clear();
        for (const MomentPost &p : page->items)
            m_posts.append(std::make_shared<MomentPost>(p));
        m_cursor = page->nextCursor;
    } else {
        m_error = page.error().message;
    }
    m_loading = false;
    sync();
}

// Clears both loading flags and the error, so sync() shows the feed even when the given list is
// empty.
void FriendMomentsPanel::setFixture(QList<MomentPostPtr> posts, std::optional<MomentProfileHeader> header,
                                    QString cursor)
{
    m_posts = std::move(posts);
    m_header = std::move(header);
    m_cursor = std::move(cursor);
    m_loading = false;
    m_loadingMore = false;
    m_error.reset();
    sync();
}

QCoro::Task<void> FriendMomentsPanel::loadMore()
{
    // The near-end signal may come again while a page is on its way; the flag, set before the
    // wait, turns such calls into no-ops. An empty cursor means there are no further pages.
    if (m_loadingMore || m_cursor.isEmpty() || !m_controller)
        co_return;
    m_loadingMore = true;
    sync();
    QPointer<FriendMomentsPanel> guard(this);
    const MomentsResult<MomentPage<MomentPost>> page = co_await m_controller->postsOf(m_uid, m_cursor);
    if (!guard)
        co_return;
    if (page) {
        // Pages can overlap when the service's list shifts between requests. If a, b, c are listed
        // and the next page holds c, d, only d is appended.
        QSet<QString> listed;
        for (const MomentPostPtr &p : m_posts)
            listed.insert(p->postId);
        for (const MomentPost &p : page->items)
            if (!listed.contains(p.postId))
                m_posts.append(std::make_shared<MomentPost>(p));
        m_cursor = page->nextCursor;
        m_error.reset();
    } else {
        // The cursor is left as it was, so the next call asks for the same page again.
        m_error = page.error().message;
    }
    m_loadingMore = false;
    sync();
}

// Loading is tested before the error, and both take over the panel only while there are no posts.
// With posts listed, the same states go to the feed's footer instead. An empty list without an
// error also ends at the feed.
void FriendMomentsPanel::sync()
{
    if (m_loading && m_posts.isEmpty()) {
        m_stack->setCurrentWidget(m_skeleton);
        return;
    }
    if (m_error && m_posts.isEmpty()) {
        m_stack->setCurrentWidget(m_failed);
        return;
    }
    MomentFeedHeader header;
    header.kind = MomentFeedHeader::Kind::MiniCover;
    header.coverUrl = m_header ? m_header->coverUrl : QString();
    header.name = m_name;
    header.avatarUid = m_uid;
    m_feed->setHeader(header);
    MomentFeedFooter footer;
    footer.friendPanel = true;
    footer.loadingMore = m_loadingMore;
    footer.hasMore = !m_cursor.isEmpty();
    footer.error = m_error.has_value();
    m_feed->setFooter(footer);
    m_feed->setPosts(m_posts);
    m_stack->setCurrentWidget(m_feed);
}
