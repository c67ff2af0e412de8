#pragma once

// The forward dialog: a search field and the conversations, friends and
// groups a message can be forwarded to (the shown conversation left out),
// each section under its header. A tap on a row ends it with that
// conversation.

#include "app/core/models/conversation.h"
#include "app/im/lists/forward_targets.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class QVBoxLayout;
class SessionServices;

class ForwardTargetList : public QWidget
{
    Q_OBJECT
public:
    ForwardTargetList(SessionServices &session, Conversation current, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    const QList<ForwardTargetItem> &items() const { return m_items; }
    // The row widget of item `index` (objectName "fwd-row-<index>").
    QWidget *row(int index) const;

signals:
    void picked(int index);

private:
    void rebuild();

    QPointer<SessionServices> m_session;
    Conversation m_current;
    QLineEdit *m_search;
    QWidget *m_listHost;
    QVBoxLayout *m_list;
    QList<ForwardTargetItem> m_items;
};

// Opens the dialog over the window of `context`; none when cancelled.
QCoro::Task<std::optional<Conversation>> showForwardTargetPicker(QWidget *context, Conversation current,
                                                                  SessionServices *session);
