#pragma once

// Paints the rows of a MomentFeedView: the cover header, the tiles (from
// their MomentTileLayout, in theme colours) and the footer. Pictures come from
// the view's MomentImages; a picture still loading is a placeholder box.
//
// Main thread.

#include <QStyledItemDelegate>

class MomentFeedView;
struct MomentPost;
struct MomentTileLayout;

class MomentFeedDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit MomentFeedDelegate(MomentFeedView &view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The retry button of an error footer in `row`.
    static QRect retryRect(const QRect &row);
    // A tile at `origin` (its top left corner).
    void paintTile(QPainter &p, QPoint origin, const MomentPost &post, const MomentTileLayout &layout) const;

private:
    void paintHeader(QPainter &p, const QRect &row) const;
    void paintFooter(QPainter &p, const QRect &row) const;
    void paintAvatar(QPainter &p, const QRect &box, const QString &uid, const QString &name, bool circle) const;
    void paintPicture(QPainter &p, const QRect &box, const QString &url, qreal radius) const;

    MomentFeedView &m_view;
};
