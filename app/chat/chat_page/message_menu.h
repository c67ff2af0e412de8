#pragma once

// The message menu of the chat page: the entries a message offers (see
// MessageMenuRules) at the pointer, and what each does: copy, recall, delete
// (for me or for everyone), forward, favorite, mark as group shared,
// recognize a QR code and save as. Feedback is a snack bar over the page; none
// once the page is gone.
//
// Main thread.

#include "app/core/models/chat_message.h"
#include "app/core/models/conversation.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class SessionServices;

class MessageMenu : public QObject
{
    Q_OBJECT
public:
    // `page`: the chat page (the menu's context and the snack bars' window).
    MessageMenu(SessionServices &session, QWidget *page);

    // The conversation shown and its title (favorites keep the title).
    void setConversation(const Conversation &conversation, const QString &title);

    // The menu's entry keys for `message` now.
    QStringList entryKeys(const ChatMessage &message) const;

    // Shows the menu at `globalPosition` and runs the chosen entry.
    QCoro::Task<void> show(ChatMessage message, QPoint globalPosition);
    // Runs entry `key` for `message`.
    QCoro::Task<void> run(QString key, ChatMessage message);

    // Recognizing a QR code and "Save as" are the media pages' flows; the page
    // hands them in (unset: the entry does nothing).
    std::function<void(const ChatMessage &)> scanQr;
    std::function<void(const ChatMessage &)> saveAs;
    // The snack bars sit just above this control (the composer), leaving its
    // buttons in sight; unset or hidden: at the bottom of the window.
    void setSnackBarAnchor(QWidget *anchor) { m_anchor = anchor; }

private:
    QCoro::Task<void> confirmDelete(ChatMessage message);
    QCoro::Task<void> forward(ChatMessage message);
    QCoro::Task<void> addToGroupShare(ChatMessage message);
    void say(const QString &text) const;
    QString lastErrorOr(const QString &key) const;
    QString myUid() const;
    qint64 nowMs() const;

    QPointer<SessionServices> m_session;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_anchor;
    Conversation m_conversation;
    QString m_title;
};
