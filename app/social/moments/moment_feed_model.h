#pragma once

// The rows of a moments list: an optional header (the feed's cover or the
// friend panel's small cover), one row per post, and a footer (spinner, empty
// state, retry, end mark). setPosts() turns a change of the post list into row
// insertions or removals where it can (paging, a new post, a deletion), so the
// list keeps its place; posts changed in place are repainted and re-measured
// through postsChanged().
//
// Main thread.

#include "app/social/moments/moment_records.h"

#include <QAbstractListModel>
#include <QList>

class MomentFeedModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Kind { Header, Post, Footer };
    enum Role { KindRole = Qt::UserRole + 1 };

    explicit MomentFeedModel(bool withHeader, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setPosts(const QList<MomentPostPtr> &posts);
    const QList<MomentPostPtr> &posts() const { return m_posts; }
    // The posts' contents changed: rows are measured and painted again.
    void postsChanged();
    // The header or footer's look changed.
    void headerChanged();
    void footerChanged();

    Kind kindAt(int row) const;
    MomentPostPtr postAt(int row) const;
    int rowOf(const MomentPost *post) const;
    int firstPostRow() const { return m_withHeader ? 1 : 0; }
    int footerRow() const { return rowCount() - 1; }

private:
    bool m_withHeader;
    QList<MomentPostPtr> m_posts;
};
