#include "app/social/moments/moments_page.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_folders.h"
#include "app/social/moments/compose_moment_page.h"
#include "app/social/moments/moment_feed_view.h"
#include "app/social/moments/moment_file_dialog.h"
#include "app/social/moments/moment_video_player.h"
#include "app/social/moments/moments_controller.h"
#include "app/social/moments/moments_port.h"
#include "app/social/moments/moments_style.h"
#include "app/social/moments/notifications_dialog.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/empty_state.h"
#include "app/ui/theme_fill.h"
#include "app/ui/window_chrome.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr uint kMomentsPageMomentsIcon = 0xEF1E;

// The first-page placeholder: the cover and three posts, not scrollable.
class FeedSkeleton : public QWidget
{
public:
    FeedSkeleton()
    {
        setObjectName(QStringLiteral("moments-skeleton"));
        ThemeLook::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), ThemeLook::color(&AppTheme::momentBg));
        const QColor bone = ThemeLook::color(&AppTheme::skeleton);
        const int w = std::min(MomentFeedView::kMaxTileWidth, width());
        const int left = (width() - w) / 2;
        p.fillRect(QRect(left, 0, w, MomentsStyle::Feed::kCoverHeight), bone);
        const auto box = [&](int x, int y, int bw, int bh) {
            QPainterPath path;
            path.addRoundedRect(QRectF(x, y, bw, bh), 4, 4);
            p.fillPath(path, bone);
        };
        for (int i = 0; i < 3; ++i) {
            const int top = MomentsStyle::Feed::kHeaderHeight + i * MomentsStyle::Page::kSkeletonPostPitch;
            box(left + MomentsStyle::Feed::kTilePadding, top + MomentsStyle::Feed::kTileTop, MomentsStyle::Feed::kAvatar, MomentsStyle::Feed::kAvatar);
            box(left + 68, top + 14, 90, 12);
            box(left + 68, top + 36, w - 120, 12);
            box(left + 68, top + 56, (w - 120) * 2 / 3, 12);
            box(left + 68, top + 80, 110, 56);
        }
    }
};

AppButton *tonalButton(const QString &key)
{
    auto *b = new AppButton(AppButton::Kind::Filled, [key] { return AppStrings::s(key); });
    b->setBackground(&AppTheme::momentActionBg);
    b->setForeground(&AppTheme::textPrimary);
    return b;
}

} // namespace

QCoro::Task<std::optional<QString>> pickMomentImagePath(QWidget *parent)
{
    return chooseMomentFile(parent, AppFolders::imageFilter());
}

// --- MomentsBellButton -------------------------------------------------------------------------

MomentsBellButton::MomentsBellButton(QWidget *parent) : AppTapArea(parent)
{
    Style style;
    style.hoverFill = &AppTheme::momentActionBg;
    style.radius = -1;
    style.margins = MomentsStyle::Page::kBellPadding;
    setTapStyle(style);
    setObjectName(QStringLiteral("moments-notifications"));
    setFixedSize(MomentsStyle::Page::kBell, MomentsStyle::Page::kBell);
    setToolTip(AppStrings::s(QStringLiteral("moments.notifications")));
    ThemeLook::follow(this, [this] {
        setToolTip(AppStrings::s(QStringLiteral("moments.notifications")));
        update();
    });
}

void MomentsBellButton::setCount(qint64 count)
{
    if (count == m_count)
        return;
    m_count = count;
    setText(badge());
    update();
}

QString MomentsBellButton::badge() const
{
    return MomentsPage::badgeText(m_count);
}

void MomentsBellButton::paintContent(QPainter &p)
{
    const qreal inset = (MomentsStyle::Page::kBell - MomentsStyle::Page::kBellIcon) / 2.0;
    AppIcons::paintNamed(p, QRectF(inset, inset, MomentsStyle::Page::kBellIcon, MomentsStyle::Page::kBellIcon), QStringLiteral("notifications_none"),
                         ThemeLook::color(&AppTheme::textPrimary));
    const QString text = badge();
    if (text.isEmpty())
        return;
    const QFont font = MomentsStyle::Page::kBadge.font();
    const int h = MomentsStyle::Page::kBadgeHeight;
    const int w = std::max(h, QFontMetrics(font).horizontalAdvance(text) + MomentsStyle::Page::kBadgePadding);
    const QRectF box(width() - MomentsStyle::Page::kBadgeInset - w, MomentsStyle::Page::kBadgeInset, w, h);
    QPainterPath path;
    path.addRoundedRect(box, h / 2.0, h / 2.0);
    p.fillPath(path, QColor::fromRgba(MomentsStyle::Page::kBadgeRed));
    p.setFont(font);
    p.setPen(MomentsStyle::Page::kBadge.ink());
    p.drawText(box, Qt::AlignCenter, text);
}

void MomentsBellButton::mousePressEvent(QMouseEvent *event)
{
    AppTapArea::mousePressEvent(event);
    // The bell sits in the window's drag area: a press left to it would move
    // the window (and the window manager would take the release).
    event->accept();
}

// --- MomentsPage ---------------------------------------------------------------------------------

QString MomentsPage::badgeText(qint64 count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

MomentsPage::MomentsPage(MomentsController &controller, QWidget *parent)
    : QWidget(parent), m_controller(&controller)
{
    setObjectName(QStringLiteral("moments-page"));
    pickImagePath = [this] { return pickMomentImagePath(this); };
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget;
    root->addWidget(m_pages);

    m_feedPage = new ThemeFill(&AppTheme::momentBg);
    auto *column = new QVBoxLayout(m_feedPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildBar(*column);
    buildBody(*column);
    m_pages->addWidget(m_feedPage);
    wireFeed();
    connect(&controller, &MomentsController::changed, this, &MomentsPage::sync);
    sync();
}

// The top bar, its top left free for the window's buttons: the title, the
// bell and "Compose", a rule under it.
void MomentsPage::buildBar(QVBoxLayout &column)
{
    auto *bar = new QWidget;
    bar->setFixedHeight(MomentsStyle::Page::kBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(MomentsStyle::Page::kBarPadding);
    row->setSpacing(0);
    AppLabel *title = AppLabel::key(QStringLiteral("moments.title"), MomentsStyle::Page::kTitle);
    row->addWidget(title);
    row->addStretch(1);
    m_bell = new MomentsBellButton;
    row->addWidget(m_bell);
    row->addSpacing(MomentsStyle::Page::kBellGap);
    m_compose = tonalButton(QStringLiteral("moments.compose"));
    m_compose->setObjectName(QStringLiteral("moments-compose"));
    m_compose->setIcon(0xE21A, MomentsStyle::Page::kComposeIcon);
    row->addWidget(m_compose);
    column.addWidget(WindowChrome::dragArea(bar));
    auto *divider = new ThemeFill(&AppTheme::momentDivider);
    divider->setFixedHeight(1);
    column.addWidget(divider);
    connect(m_compose, &AppButton::clicked, this, &MomentsPage::openCompose);
    connect(m_bell, &MomentsBellButton::clicked, this, &MomentsPage::showNotifications);
}

// What the page shows: the sign-in note, the placeholder, the error with
// "Retry", or the feed.
void MomentsPage::buildBody(QVBoxLayout &column)
{
    m_body = new QStackedWidget;
    m_login = new EmptyState(kMomentsPageMomentsIcon, [] { return AppStrings::s(QStringLiteral("moments.signInToView")); });
    m_login->setObjectName(QStringLiteral("moments-login-required"));
    m_skeleton = new FeedSkeleton;
    AppButton *retry = tonalButton(QStringLiteral("common.retry"));
    retry->setObjectName(QStringLiteral("moments-retry"));
    EmptyState::Options errorOptions;
    errorOptions.hint = [this] { return m_errorText; };
    errorOptions.action = retry;
    m_error = new EmptyState(kMomentsPageMomentsIcon, [] { return AppStrings::s(QStringLiteral("moments.loadFailed")); },
                             errorOptions);
    m_error->setObjectName(QStringLiteral("moments-load-failed"));
    m_feed = new MomentFeedView(*m_controller, true);
    m_body->addWidget(m_login);
    m_body->addWidget(m_skeleton);
    m_body->addWidget(m_error);
    m_body->addWidget(m_feed);
    column.addWidget(m_body, 1);
    connect(retry, &AppButton::clicked, this, [this] {
        if (m_controller)
            m_controller->refresh();
    });
}

// The feed asks for the cover, the next page, a refresh and a video.
void MomentsPage::wireFeed()
{
    connect(m_feed, &MomentFeedView::coverClicked, this, [this] { changeCover(); });
    connect(m_feed, &MomentFeedView::retryRequested, this, [this] {
        if (m_controller)
            m_controller->loadMore();
    });
    connect(m_feed, &MomentFeedView::nearEndReached, this, [this] {
        if (m_controller)
            m_controller->loadMore();
    });
    connect(m_feed, &MomentFeedView::pullRefresh, this, [this]() -> QCoro::Task<void> {
        QPointer<MomentsController> c = m_controller;
        if (!c)
            co_return;
        co_await c->refresh();
        if (c)
            co_await c->loadMyHeader();
    });
    m_feed->actions().onOpenVideo = [this](const QString &url, const QString &ext, const QVariantMap &headers) {
        if (onOpenVideo)
            onOpenVideo(url, ext, headers);
        else
            MomentVideoPlayer::play(this, url, ext, headers);
    };
}

MomentsPage::~MomentsPage() = default;

QString MomentsPage::bodyState() const
{
    QWidget *shown = m_body->currentWidget();
    if (shown == m_login)
        return QStringLiteral("login");
    if (shown == m_skeleton)
        return QStringLiteral("skeleton");
    if (shown == m_error)
        return QStringLiteral("error");
    return QStringLiteral("feed");
}

void MomentsPage::sync()
{
    if (!m_controller)
        return;
    MomentsController &c = *m_controller;
    m_bell->setCount(c.unreadCount());
    const std::optional<UserEntity> user = c.session().user();
    if (!user || user->userUid.isEmpty()) {
        m_body->setCurrentWidget(m_login);
        return;
    }
    if (c.loading() && c.posts().isEmpty()) {
        m_body->setCurrentWidget(m_skeleton);
        return;
    }
    if (c.error() && c.posts().isEmpty()) {
        m_errorText = *c.error();
        if (auto *state = qobject_cast<EmptyState *>(m_error); state && state->hintLabel())
            state->hintLabel()->refresh();
        m_body->setCurrentWidget(m_error);
        return;
    }
    MomentFeedHeader header;
    header.kind = MomentFeedHeader::Kind::Cover;
    header.coverUrl = c.header() ? c.header()->coverUrl : QString();
    header.name = c.header() && !c.header()->nickname.isEmpty() ? c.header()->nickname : user->nickname;
    header.avatarUid = user->userUid;
    header.coverHovered = m_feed->header().coverHovered;
    m_feed->setHeader(header);
    MomentFeedFooter footer;
    footer.loadingMore = c.loadingMore();
    footer.hasMore = c.hasMore();
    footer.error = c.error().has_value();
    m_feed->setFooter(footer);
    m_feed->setPosts(c.posts());
    m_body->setCurrentWidget(m_feed);
}

QCoro::Task<void> MomentsPage::changeCover()
{
    if (!m_controller || !pickImagePath)
        co_return;
    QPointer<MomentsPage> guard(this);
    QCoro::Task<std::optional<QString>> picking = pickImagePath();
    const std::optional<QString> path = co_await picking;
    if (!path || !guard || !m_controller)
        co_return;
    const QString chosen = *path;
    QCoro::Task<MomentsResult<MomentsDone>> updating = m_controller->updateCover(chosen);
    const MomentsResult<MomentsDone> done = co_await updating;
    if (!guard || !isVisible())
        co_return;
    if (done)
        AppSnackBar::show(this, AppStrings::s(QStringLiteral("moments.coverUpdated")));
    else
        AppSnackBar::show(this, AppStrings::f(QStringLiteral("moments.coverFailed"),
                                              {{QStringLiteral("error"), done.error().message}}));
}

void MomentsPage::showNotifications()
{
    if (!m_controller)
        return;
    NotificationsDialog::open(this, *m_controller);
    m_controller->markNotificationsRead();
}

void MomentsPage::openCompose()
{
    if (!m_controller || m_composePage)
        return;
    m_composePage = new ComposeMomentPage(*m_controller);
    connect(m_composePage, &ComposeMomentPage::closed, this, &MomentsPage::closeCompose);
    m_pages->addWidget(m_composePage);
    m_pages->setCurrentWidget(m_composePage);
    m_composePage->focusEditor();
}

void MomentsPage::closeCompose()
{
    if (!m_composePage)
        return;
    m_pages->setCurrentWidget(m_feedPage);
    m_pages->removeWidget(m_composePage);
    m_composePage->deleteLater();
    m_composePage = nullptr;
}
