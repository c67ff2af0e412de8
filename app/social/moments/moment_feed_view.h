#pragma once

// A moments list as a virtual list: MomentFeedModel rows painted by one
// delegate from MomentTileLayout, so thousands of posts scroll smoothly. The
// view hit-tests every press on its rows, selects a post's text, places the
// comment input (one at a time) over its tile and reports the header's cover
// click and the footer's retry; what a press on a tile does (like, comment and
// reply, deleting, opening pictures and videos) is its MomentFeedActions',
// which act through the window's MomentsController.
//
// Main thread.

#include "app/social/moments/moment_comment_box.h"
#include "app/social/moments/moment_feed_actions.h"
#include "app/social/moments/moment_feed_model.h"
#include "app/social/moments/moment_layout_cache.h"
#include "app/social/moments/moment_text_selection.h"
#include "app/social/moments/moment_tile_layout.h"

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

// The tile point under the mouse: its post and comment row (-1: none).
struct MomentFeedHover
{
    const MomentPost *post = nullptr;
    int comment = -1;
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

    // What a press on a tile does (its hooks: a post deleted, a video to play).
    MomentFeedActions &actions() const { return *m_actions; }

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
    const MomentFeedHover &hover() const { return m_hover; }

    // --- intents (clicks route here; tests call them directly) ------------------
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
    void placeInput();
    void overlayScrollBar();
    void updateHover(QPoint viewportPoint);
    void checkNearEnd();
    // The post under a viewport point and the point in its tile's coordinates.
    MomentPostPtr postAt(QPoint viewportPoint, QPoint *local) const;

    QPointer<MomentsController> m_controller;
    MomentFeedModel *m_model;
    MomentImages *m_images;
    MomentFeedHeader m_header;
    MomentFeedFooter m_footer;
    MomentLayoutCache m_layouts;
    MomentCommentBox *m_comments;
    MomentFeedActions *m_actions;
    MomentFeedHover m_hover;
    QPoint m_pressPoint;
    int m_pullDelta = 0;
    bool m_nearEndHeld = false;
    MomentTextSelection m_selection;
};
