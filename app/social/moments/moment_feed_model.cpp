/*
 * Maps row numbers to header, posts and footer, and tells the view what changed. The footer is
 * counted in each case, so a list without posts still has a row for its empty state. kindAt() and
 * postAt() translate a row on the way out, and setPosts() adds firstPostRow() on the way in; both
 * must agree on the header's offset.
 */
#include "app/social/moments/moment_feed_model.h"

MomentFeedModel::MomentFeedModel(bool withHeader, QObject *parent)
    : QAbstractListModel(parent), m_withHeader(withHeader)
{
}

int MomentFeedModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children.
    if (parent.isValid())
        return 0;
    return int(m_posts.size()) + (m_withHeader ? 1 : 0) + 1;
}

MomentFeedModel::Kind MomentFeedModel::kindAt(int row) const
{
    if (m_withHeader && row == 0)
        return Kind::Header;
    if (row == rowCount() - 1)
        return Kind::Footer;
    return Kind::Post;
}

MomentPostPtr MomentFeedModel::postAt(int row) const
{
    const int i = row - firstPostRow();
    // kindAt() does not check the range and calls an out-of-range row a post, so the index is
    // checked here.
    return kindAt(row) == Kind::Post && i >= 0 && i < m_posts.size() ? m_posts[i] : nullptr;
}

int MomentFeedModel::rowOf(const MomentPost *post) const
{
    for (qsizetype i = 0; i < m_posts.size(); ++i)
        if (m_posts[i].get() == post)
            return int(i) + firstPostRow();
    return -1;
}

QVariant MomentFeedModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == KindRole)
        return int(kindAt(index.row()));
    if (role == Qt::DisplayRole) {
        if (const MomentPostPtr p = postAt(index.row()))
            return p->content;
    }
    return {};
}

void MomentFeedModel::setPosts(const QList<MomentPostPtr> &posts)
{
    // The same posts in the same order may still have new contents, so the rows are measured
    // again.
    if (posts == m_posts) {
        postsChanged();
        return;
    }
    const qsizetype oldSize = m_posts.size();
    const qsizetype newSize = posts.size();
    // Common prefix and suffix: what is left between them was inserted or removed.
    qsizetype prefix = 0;
    while (prefix < oldSize && prefix < newSize && m_posts[prefix] == posts[prefix])
        ++prefix;
    // The suffix may not reach into the prefix. Going from [A] to [A, A] the prefix is 1 and the
    // suffix stays 0, so row 1 is inserted; counting A twice would look like a removal.
    qsizetype suffix = 0;
    while (suffix < oldSize - prefix && suffix < newSize - prefix
           && m_posts[oldSize - 1 - suffix] == posts[newSize - 1 - suffix])
        ++suffix;
    const int base = firstPostRow();
    // From [A, B, C] to [A, C] the prefix and suffix are 1 each, which equals the new size, so one
    // row at base + 1 is removed. When neither size matches, only a reset describes the change.
    if (prefix + suffix == oldSize) {
        beginInsertRows({}, base + int(prefix), base + int(newSize - suffix - 1));
        m_posts = posts;
        endInsertRows();
    } else if (prefix + suffix == newSize) {
        beginRemoveRows({}, base + int(prefix), base + int(oldSize - suffix - 1));
        m_posts = posts;
        endRemoveRows();
    } else {
        beginResetModel();
        m_posts = posts;
        endResetModel();
    }
    // The footer's look depends on whether there are posts.
    footerChanged();
}

// Rows keep their order; the layout signals only make the view ask for sizes again, which
// dataChanged() is not relied on to do.
void MomentFeedModel::postsChanged()
{
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

void MomentFeedModel::headerChanged()
{
    if (m_withHeader)
        emit dataChanged(index(0), index(0));
}

void MomentFeedModel::footerChanged()
{
    emit dataChanged(index(footerRow()), index(footerRow()));
}
