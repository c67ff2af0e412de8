#pragma once

// The rows of the conversation list: the port's conversations in its order,
// each with what its tile shows (title, draft, mention, mute, selection).
// Reloaded whenever the port changes.
//
// Main thread.

#include "app/chat/conversations/conversation_tile.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

#include <optional>

class ChatsPort;

class ConversationListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ConversationListModel(ChatsPort &port, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const ConversationTileData &tileAt(int row) const { return m_rows.at(row); }
    // The row of a conversation (alarm type and data id), -1 when absent.
    int rowOf(int alarmType, const QString &dataId) const;

    // The conversation shown as selected (none: no row).
    void setSelected(std::optional<Conversation> selected);
    const std::optional<Conversation> &selected() const { return m_selected; }

    void reload();

private:
    QPointer<ChatsPort> m_port;
    QList<ConversationTileData> m_rows;
    std::optional<Conversation> m_selected;
};
