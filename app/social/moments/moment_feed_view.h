#pragma once

// A moments list as a virtual list: MomentFeedModel rows painted by one
// delegate from MomentTileLayout, so thousands of posts scroll smoothly. The
// view carries every interaction of a tile: like, comment and reply (one
// comment input at a time, placed over its tile), deleting one's own comments
// and posts, opening pictures and videos; and of the header (cover click) and
// footer (retry). Mutations go through the window's MomentsController.
//
// Main thread.

#include "app/social/moments/moment_comment_box.h"
#include "app/social/moments/moment_feed_model.h"
#include "app/social/moments/moment_text_selection.h"
#include "app/social/moments/moment_tile_layout.h"

#include <QHash>
#include <QListView>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

class MomentImages;
class MomentsController;

struct MomentFeedHeader
{
    enum class Kind { Cover, MiniCover };
    Kind kind = Kind::Cover;
    QString coverUrl; // as the service names it (not resolved)
    QString name;
    QString avatarUid;
    bool coverHovered = false;
};

struct MomentFeedFooter
{
    bool loadingMore = false;
    bool hasMore = false;
    bool error = false;       // a further page failed (shown in the feed's footer only)
    bool friendPanel = false; // the panel's empty text and block height
};

class MomentFeedView : public QListView
{
    Q_OBJECT
public:
    static constexpr int kMaxTileWidth = 620;
    static constexpr int kLoadMoreThreshold = 400;
    // Whether a scroll position asks for the next page.
    static bool nearEnd(int value, int maximum) { return value > maximum - kLoadMoreThreshold; }

    MomentFeedView(MomentsController &controller, bool withHeader, QWidget *parent = nullptr);
    ~MomentFeedView() override;

    MomentFeedModel &feedModel() { return *m_model; }
    MomentImages &images() { return *m_images; }
    MomentsController *controller() const;

    void setPosts(const QList<MomentPostPtr> &posts);
    void setHeader(const MomentFeedHeader &header);
    // A footer with `error` set (a further page failed) holds nearEndReached()
    // back until the user scrolls again: staying near the end does not ask
    // for the failed page over and over.
    void setFooter(const MomentFeedFooter &footer);
    bool nearEndHeld() const { return m_nearEndHeld; }
    const MomentFeedHeader &header() const { return m_header; }
    const MomentFeedFooter &footer() const { return m_footer; }

    // Hooks: after the user deleted a post (friend panel); a video to play
    // (absolute address, "mov" or "mp4", the headers to fetch it with).
    std::function<void(const MomentPostPtr &post)> onPostDeleted;
    std::function<void(const QString &url, const QString &ext, const QVariantMap &headers)> onOpenVideo;

    // --- layout and state (the delegate, tests) ---------------------------------------
    // The tile of `post` at the view's current width.
    const MomentTileLayout &layoutOf(const MomentPostPtr &post);
    int tileWidth() const;
    // Where the row's tile starts inside the row (centred, at most 620 wide).
    int tileLeft() const;
    int headerHeight() const;
    int footerHeight() const;
    // The comment input (one at a time, placed over its post's tile).
    MomentCommentBox &commentBox() const { return *m_comments; }
    // The tile point under the mouse (hover actions).
    const MomentPost *hoveredPost() const { return m_hoverPost; }
    int hoveredComment() const { return m_hoverComment; }

    // --- intents (clicks route here; tests call them directly) ------------------
    QCoro::Task<void> confirmDeletePost(MomentPostPtr post);
    void openMedia(const MomentPostPtr &post, int index);
    // A click at a viewport point, as a mouse release there would do.
    void clickAt(QPoint viewportPoint);

    // What a person can read and press on the painted rows, for assistive
    // tools and the flow tests, which use it to find where to press: one map
    // per area, {"name", "text" (what it shows, or its tooltip), "item" (the
    // post's text, or its id when it has none), "rect" (QRect in the view's
    // coordinates; rows scrolled away lie outside the viewport)}. Names:
    // moment-cover, moment-cover-name, moment-author, moment-more, moment-text,
    // moment-media, moment-time, moment-like, moment-comment, moment-likes,
    // moment-comment-row, moment-reply, moment-delete-comment, moment-retry,
    // moment-end.
    Q_INVOKABLE QVariantList hitAreas() const;

    // The selected part of a post's text (plain text, copied with the copy key or menu).
    const MomentTextSelection &textSelection() const { return m_selection; }

signals:
    void coverClicked();
    void retryRequested();
    void nearEndReached();
    // Scrolling up past the top (the desktop's pull to refresh).
    void pullRefresh();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class MomentFeedDelegate;
    struct Cached
    {
        QString signature;
        int width = 0;
        bool composing = false;
        MomentTileLayout layout;
    };
    void placeInput();
    void overlayScrollBar();
    void updateHover(QPoint viewportPoint);
    void checkNearEnd();
    // The post under a viewport point and the point in its tile's coordinates.
    MomentPostPtr postAt(QPoint viewportPoint, QPoint *local) const;
    void clearSelection();
    QString myUid() const;
    static QString signatureOf(const MomentPost &post);

    QPointer<MomentsController> m_controller;
    MomentFeedModel *m_model;
    MomentImages *m_images;
    MomentFeedHeader m_header;
    MomentFeedFooter m_footer;
    QHash<const MomentPost *, Cached> m_layouts;
    MomentCommentBox *m_comments;
    const MomentPost *m_hoverPost = nullptr;
    int m_hoverComment = -1;
    QPoint m_pressPoint;
    int m_pullDelta = 0;
    bool m_nearEndHeld = false;
    MomentTextSelection m_selection;
};
