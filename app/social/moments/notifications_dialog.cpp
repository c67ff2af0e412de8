/*
 * Shows the interactions with the user's moments as one of four stacked pages: skeleton, error,
 * empty or list. load() fetches a page through the controller and stores the outcome in the items,
 * cursor, loading flag and error; sync() then picks the stacked page from that state and rebuilds
 * the rows. Change the state first and call sync() after it, since nothing else brings the widgets
 * up to date. Rows take names and avatars from the controller when built, while post thumbnails
 * repaint by themselves once their picture arrives.
 */
#include "app/social/moments/notifications_dialog.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/moments/moment_images.h"
#include "app/social/moments/moment_time.h"
#include "app/social/moments/moments_controller.h"
#include "app/social/moments/moments_style.h"
#include "app/ui/app_button.h"
#include "app/ui/app_label.h"
#include "app/ui/empty_state.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/theme_fill.h"
#include "app/ui/user_avatar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr uint kNotificationsDialogMomentsIcon = 0xEF1E;

class NotificationSkeleton : public QWidget
{
public:
    // The bone colour is read at paint time, so a theme change needs no more than a repaint.
    NotificationSkeleton() { ThemeLook::follow(this, [this] { update(); }); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor bone = ThemeLook::color(&AppTheme::skeleton);
        // Row tops fall at 12, 80, 148 and 216: the row padding plus 68 for each row. The text
        // bars start at 16 + 36 + 12 = 64, where a real row's texts start.
        for (int i = 0; i < 4; ++i) {
            const int top = MomentsStyle::Notifications::kRowPadding.top() + i * MomentsStyle::Notifications::kSkeletonPitch;
            const int left = MomentsStyle::Notifications::kRowPadding.left();
            const int texts = left + MomentsStyle::Notifications::kAvatar + MomentsStyle::Notifications::kAvatarGap;
            QPainterPath path;
            path.addRoundedRect(QRectF(left, top, MomentsStyle::Notifications::kAvatar, MomentsStyle::Notifications::kAvatar), 6, 6);
            path.addRoundedRect(QRectF(texts, top + 2, MomentsStyle::Notifications::kSkeletonName, 12), 4, 4);
            // At a width of 440 this bar is 300 wide and ends at 364, leaving 16 before the
            // thumbnail's place at 380.
            path.addRoundedRect(QRectF(texts, top + 22, width() - 140, 12), 4, 4);
            path.addRoundedRect(QRectF(width() - MomentsStyle::Notifications::kRowPadding.right() - MomentsStyle::Notifications::kThumb, top, MomentsStyle::Notifications::kThumb, MomentsStyle::Notifications::kThumb),
                                MomentsStyle::Notifications::kThumbRadius, MomentsStyle::Notifications::kThumbRadius);
            p.fillPath(path, bone);
        }
    }
};

// A small picture of the post, painted from the dialog's images.
class PostThumb : public QWidget
{
public:
    // The images object announces every picture it finishes, so each thumbnail compares the URL
    // and repaints only for its own.
    PostThumb(MomentImages &images, QString url) : m_images(&images), m_url(std::move(url))
    {
        setFixedSize(MomentsStyle::Notifications::kThumb, MomentsStyle::Notifications::kThumb);
        connect(&images, &MomentImages::ready, this, [this](const QString &u) {
            if (u == m_url)
                update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), MomentsStyle::Notifications::kThumbRadius, MomentsStyle::Notifications::kThumbRadius);
        // The QPointer turns null if the images object goes first; the thumbnail then paints its
        // placeholder. The pixel ratio is passed so that the picture suits high-density screens.
        const QPixmap picture = m_images ? m_images->cover(m_url, size(), devicePixelRatioF()) : QPixmap();
        if (picture.isNull()) {
            p.fillPath(clip, ThemeLook::color(&AppTheme::placeholderBlue));
            return;
        }
        p.setClipPath(clip);
        p.drawPixmap(rect(), picture);
    }

private:
    QPointer<MomentImages> m_images;
    QString m_url;
};

} // namespace

// Unknown types get a general text, so a kind this client does not know still makes a readable
// row.
QString NotificationsDialog::actionText(qint64 type)
{
    switch (type) {
    case 1: return AppStrings::s(QStringLiteral("moments.likedYourPost"));
    case 2: return AppStrings::s(QStringLiteral("moments.commentedYourPost"));
    case 3: return AppStrings::s(QStringLiteral("moments.repliedYourComment"));
    default: return AppStrings::s(QStringLiteral("moments.newInteraction"));
    }
}

// The constructor has already started the first load by the time the frame is opened around the
// dialog.
NotificationsDialog *NotificationsDialog::open(QWidget *context, MomentsController &controller)
{
    auto *dialog = new NotificationsDialog(controller);
    dialog->m_frame = ProfileChromeDialogFrame::open(context, AppStrings::s(QStringLiteral("moments.notifications")),
                                                     dialog, MomentsStyle::Notifications::kDialog.width(), MomentsStyle::Notifications::kDialog.height());
    return dialog;
}

NotificationsDialog::NotificationsDialog(MomentsController &controller, QWidget *parent)
    : QWidget(parent), m_controller(&controller)
{
    setObjectName(QStringLiteral("moments-notifications-dialog"));
    // The lambda runs later, whenever a picture needs headers, so it checks the controller again
    // and answers with none if it is gone.
    m_images = new MomentImages([this](const QString &url) {
        return m_controller ? m_controller->api().headersFor(url) : QVariantMap();
    }, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget;
    column->addWidget(m_stack);
    m_skeleton = new NotificationSkeleton;

    auto *retry = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.retry")); });
    retry->setObjectName(QStringLiteral("notifications-retry"));
    connect(retry, &AppButton::clicked, this, [this] {
        // The flag must be set before sync(): the old error is still stored, and only the loading
        // test ahead of it brings the skeleton back.
        m_loading = true;
        sync();
        load();
    });
    EmptyState::Options failedOptions;
    // Read when the label asks for its text, not now; sync() refreshes the label once a new error
    // is stored.
    failedOptions.hint = [this] { return m_error.value_or(QString()); };
    failedOptions.action = retry;
    failedOptions.compact = true;
    m_failed = new EmptyState(kNotificationsDialogMomentsIcon, [] { return AppStrings::s(QStringLiteral("moments.notificationsFailed")); },
                              failedOptions);
    EmptyState::Options emptyOptions;
    emptyOptions.compact = true;
    m_empty = new EmptyState(kNotificationsDialogMomentsIcon, [] { return AppStrings::s(QStringLiteral("moments.notificationsEmpty")); },
                             emptyOptions);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // This stretch stays the last item for good and keeps a short list at the top. sync() inserts
    // before it and leaves it when clearing.
    m_rows->addStretch(1);
    scroll->setWidget(m_list);
    // The order matters: sync() selects the list by index 3, so a page added before the scroll
    // area would shift it.
    m_stack->addWidget(m_skeleton);
    m_stack->addWidget(m_failed);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(scroll);
    // Puts the right page up before the request goes out; load() calls sync() again when it has an
    // answer.
    sync();
    load();
}

// Names the page now shown, not the stored state, so it follows the last sync().
QString NotificationsDialog::state() const
{
    QWidget *w = m_stack->currentWidget();
    return w == m_skeleton ? QStringLiteral("skeleton")
           : w == m_failed ? QStringLiteral("error")
           : w == m_empty  ? QStringLiteral("empty")
                           : QStringLiteral("list");
}

// Fetches the page at m_cursor and appends it. A failure keeps the items and the cursor, so the
// next try asks for the same page again.
QCoro::Task<void> NotificationsDialog::load()
{
    if (!m_controller)
        co_return;
    // The dialog can be closed during the wait. The guard is a local of the coroutine, so it can
    // be tested before any member is touched.
    QPointer<NotificationsDialog> guard(this);
    const MomentsResult<MomentsApi::NotificationPage> page = co_await m_controller->loadNotifications(m_cursor);
    if (!guard)
        co_return;
    if (page) {
        m_items.append(page->items);
        m_cursor = page->nextCursor;
        m_loading = false;
        m_error.reset();
    } else {
        m_loading = false;
        m_error = page.error().message;
    }
    sync();
}

// Replaces the items instead of appending as load() does. A cursor that is not empty also brings
// up the "load more" button.
void NotificationsDialog::setFixture(QList<MomentNotification> items, QString cursor)
{
    m_items = std::move(items);
    m_cursor = std::move(cursor);
    m_loading = false;
    m_error.reset();
    sync();
}

// Builds one row: avatar, texts, then the thumbnail if there is one. Empty comment or post texts
// add no widget, so they leave no gap.
QWidget *NotificationsDialog::rowFor(const MomentNotification &n)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("moments-notification"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(MomentsStyle::Notifications::kRowPadding);
    line->setSpacing(0);
    // Without a controller the row falls back to the nickname that came with the notification.
    const QString actor = m_controller ? m_controller->shownName(n.actorUid, n.actorNickname) : n.actorNickname;
    UserAvatarInfo info;
    info.id = n.actorUid;
    info.name = actor;
    info.size = MomentsStyle::Notifications::kAvatar;
    if (m_controller)
        info.authToken = m_controller->api().token();
    line->addWidget(new UserAvatar(info), 0, Qt::AlignTop);
    line->addSpacing(MomentsStyle::Notifications::kAvatarGap);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(MomentsStyle::Notifications::kTextSpacing);
    texts->addWidget(new ChromeText(actor, MomentsStyle::Notifications::kActor));
    auto *action = new ChromeText(actionText(n.type) + QStringLiteral("  ·  ") + formatMomentTime(n.createdTime),
                                  MomentsStyle::Notifications::kAction);
    action->setObjectName(QStringLiteral("moments-notification-action"));
    texts->addWidget(action);
    if (!n.commentContent.isEmpty()) {
        AppLabel *comment = AppLabel::plain(n.commentContent, MomentsStyle::Notifications::kComment);
        comment->setWordWrap(true);
        texts->addWidget(comment);
    }
    if (!n.postContent.isEmpty())
        texts->addWidget(new ChromeText(n.postContent, MomentsStyle::Notifications::kPost));
    // The texts take all the spare width, which pushes the thumbnail to the right edge.
    line->addLayout(texts, 1);
    if (!n.postThumbUrl.isEmpty()) {
        line->addSpacing(MomentsStyle::Notifications::kThumbGap);
        line->addWidget(new PostThumb(*m_images, MomentsApi::mediaUrl(n.postThumbUrl)), 0, Qt::AlignTop);
    }
    return row;
}

// Loading, error and empty count only while there are no items. Once rows exist, a further load or
// its failure leaves the list in view.
void NotificationsDialog::sync()
{
    if (m_loading && m_items.isEmpty()) {
        m_stack->setCurrentWidget(m_skeleton);
        return;
    }
    if (m_error && m_items.isEmpty()) {
        // The cast relies on the constructor having put an EmptyState here. Its hint reads
        // m_error, so the label must be refreshed before the page is shown.
        if (auto *state = static_cast<EmptyState *>(m_failed); state->hintLabel())
            state->hintLabel()->refresh();
        m_stack->setCurrentWidget(m_failed);
        return;
    }
    if (m_items.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // Rebuild the rows (a dialog holds a few pages at most).
    while (m_rows->count() > 1) {
        // takeAt() hands over only the layout item; the widget would stay a child of the list, so
        // both are deleted.
        QLayoutItem *item = m_rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    // `at` counts inserted widgets, not notifications: three items with a cursor give row,
    // divider, row, divider, row, button at 0 to 5, with the stretch after them.
    int at = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (i > 0) {
            auto *divider = new ThemeFill(&AppTheme::momentDivider);
            divider->setFixedHeight(1);
            m_rows->insertWidget(at++, divider);
        }
        m_rows->insertWidget(at++, rowFor(m_items[i]));
    }
    // An empty cursor means there is no further page, so no button is added.
    if (!m_cursor.isEmpty()) {
        auto *more = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("moments.loadMore")); });
        more->setObjectName(QStringLiteral("notifications-load-more"));
        connect(more, &AppButton::clicked, this, [this] {
            // No sync() here, unlike retry: with rows present it would only rebuild the same list.
            m_loading = true;
            load();
        });
        auto *holder = new QWidget;
        auto *h = new QHBoxLayout(holder);
        h->addStretch(1);
        h->addWidget(more);
        h->addStretch(1);
        m_rows->insertWidget(at++, holder);
    }
    // Index 3 is the scroll area, the fourth page added in the constructor.
    m_stack->setCurrentIndex(3);
}
