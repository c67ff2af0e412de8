#pragma once

// The middle column of the chats tab: a header with the search entry, "New
// group" and refresh, a banner while messaging is offline, and the
// conversation list (virtual: a list view over ConversationListModel painted
// by ConversationTile). A click opens a conversation (openConversation()), a
// right click offers pin and delete.
//
//   auto *pane = new ChatsPane(window, parent);   // or ChatsPane(port, parent)
//   connect(pane, &ChatsPane::openConversation, shell, &Shell::select);
//   connect(pane, &ChatsPane::openSearch, shell, &Shell::showSearch);
//   pane->setSelected(conversation);   // after each selection change
//
// Main thread.

#include "app/core/models/conversation.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class ChatsPort;
class ConversationListModel;
class QListView;
class QStackedLayout;
class WindowContext;

class ChatsPane : public QWidget
{
    Q_OBJECT
public:
    explicit ChatsPane(ChatsPort &port, QWidget *parent = nullptr);
    // Over the window's port (ChatsPort::of).
    explicit ChatsPane(WindowContext &window, QWidget *parent = nullptr);

    // The conversation shown as selected (none: no row).
    void setSelected(std::optional<Conversation> selected);

    ConversationListModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    QWidget *banner() const { return m_banner; }

    // The row menu (pin / unpin, delete with confirmation) at `globalPos`.
    QCoro::Task<void> showTileMenu(Conversation conversation, QPoint globalPos);
    // "New group": the friend picker, then the group; opens it when made.
    QCoro::Task<void> createGroup();
    // The banner's retry: reconnects, and tells when that failed.
    QCoro::Task<void> reconnect();

signals:
    void openConversation(const Conversation &conversation);
    void openSearch();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildList();
    void refreshState();
    void failed(const QString &fallbackKey);

    QPointer<ChatsPort> m_port;
    ConversationListModel *m_model;
    QListView *m_list;
    QWidget *m_banner;
    QWidget *m_empty;
    QStackedLayout *m_body;
    QObject *m_hover = nullptr; // the rows' hover fade
    bool m_creating = false;
};
