/*
 * Keeps a snapshot of the port's conversations as tile data, one per row in the port's order. Each
 * changed() from the port builds a full new snapshot, and the selection is kept apart from the
 * rows so that it survives this.
 */
#include "app/chat/conversations/conversation_list_model.h"

#include "app/chat/conversations/chats_port.h"

ConversationListModel::ConversationListModel(ChatsPort &port, QObject *parent)
    : QAbstractListModel(parent)
    , m_port(&port)
{
    connect(&port, &ChatsPort::changed, this, &ConversationListModel::reload);
    reload();
}

// A flat list: a valid parent is itself a row and has no children.
int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ConversationTileData &tile = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return tile.title;
    case Qt::ToolTipRole:
        return {};
    default:
        return {};
    }
}

int ConversationListModel::rowOf(int alarmType, const QString &dataId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        const Conversation &c = m_rows.at(i).conversation;
        if (c.alarmType == alarmType && c.dataId == dataId)
            return i;
    }
    return -1;
}

// Signals only the rows whose mark changes: moving from row 2 to row 5 sends two dataChanged(). A
// selection that matches no row is still remembered and marks its row when a later reload brings
// it.
void ConversationListModel::setSelected(std::optional<Conversation> selected)
{
    m_selected = std::move(selected);
    for (int i = 0; i < m_rows.size(); ++i) {
        ConversationTileData &tile = m_rows[i];
        const bool now = m_selected && m_selected->alarmType == tile.conversation.alarmType
                         && m_selected->dataId == tile.conversation.dataId;
        if (tile.selected != now) {
            tile.selected = now;
            emit dataChanged(index(i), index(i));
        }
    }
}

void ConversationListModel::reload()
{
    if (!m_port)
        return;
    const QList<Conversation> conversations = m_port->conversations();
    QList<ConversationTileData> rows;
    rows.reserve(conversations.size());
    for (const Conversation &c : conversations) {
        ConversationTileData tile;
        tile.conversation = c;
        tile.title = m_port->displayTitleOf(c);
        tile.draft = m_port->draftFor(c.alarmType, c.dataId);
        tile.atMe = m_port->isAtMe(c.alarmType, c.dataId);
        tile.muted = m_port->isConversationMuted(c.alarmType, c.dataId);
        tile.selected = m_selected && m_selected->alarmType == c.alarmType && m_selected->dataId == c.dataId;
        rows.append(std::move(tile));
    }
    if (rows.size() == m_rows.size()) {
        // Same number of rows: repaint in place, the scroll position stays.
        m_rows = std::move(rows);
        // Order and content may both have changed, so the whole range is reported. With no rows
        // there is no valid index to report.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    // A different count needs a reset, as dataChanged() cannot announce added or removed rows. The
    // pane also listens to modelReset to switch between list and empty page.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}
