#pragma once

// The result list of the chat search, virtual: the hits grouped by
// conversation, each group led by its header row, painted by a delegate
// (avatar, title and time, the text with the found words highlighted).
//
// Main thread.

#include "app/chat/search/chat_search_text.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

class ListAvatarPainter;
class QAbstractItemView;
class QPainter;

class ChatSearchResultsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Row
    {
        bool header = false;
        QString text;    // header: the line shown
        ChatSearchHit hit; // hit rows
    };

    using QAbstractListModel::QAbstractListModel;

    void setHits(const QList<ChatSearchHit> &hits, const QString &query);
    const QString &query() const { return m_query; }
    const Row &rowAt(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Row> m_rows;
    QString m_query;
};

class ChatSearchResultsDelegate : public QStyledItemDelegate
{
public:
    // `view`: the list the rows are laid out in (their height follows its width).
    ChatSearchResultsDelegate(ChatSearchResultsModel *model, ListAvatarPainter *avatars, QAbstractItemView *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Paints `content` in the hits' content look into `box`, the ranges in
    // green and bold, at most `maxLines` lines with an ellipsis; returns the
    // number of lines (also without a painter: measuring only).
    static int paintHighlighted(QPainter *painter, const QRectF &box, const QString &content,
                                const QList<std::pair<int, int>> &ranges, int maxLines = 2);

private:
    ChatSearchResultsModel *m_model;
    ListAvatarPainter *m_avatars;
    QAbstractItemView *m_view;
};
