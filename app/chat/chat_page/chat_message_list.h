#pragma once

// The scrolling message list of the chat page: one row per message (kept per
// fingerprint while the message stays in the list), a time separator before
// the rows that get one, the located row tinted, and the bubbles' taps passed
// on with their message.
//
// Main thread.

#include "app/chat/bubbles/message_bubble.h"
#include "app/core/models/chat_message.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QScrollArea>

#include <optional>

class QTimer;

class QVBoxLayout;

// One row: the time separator (when it has one) above the bubble.
class ChatMessageRow : public QWidget
{
    Q_OBJECT
public:
    ChatMessageRow(const ChatMessage &message, const QString &myUid, const std::optional<QString> &token,
                   QWidget *parent = nullptr);

    MessageBubble *bubble() const { return m_bubble; }
    const ChatMessage &message() const;
    void setMessage(const ChatMessage &message);
    // The separator's text ("" hides it).
    void setSeparator(const QString &text);
    QString separator() const { return m_separator; }
    void setHighlighted(bool highlighted);
    bool highlighted() const { return m_highlighted; }

    static constexpr int kLongPressMs = 500;

signals:
    // A long press on the bubble, at the global press point.
    void longPressed(QPoint globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MessageBubble *m_bubble;
    QWidget *m_capsule;
    QString m_separator;
    bool m_highlighted = false;
    QTimer *m_pressTimer;
    QPoint m_pressAt;
};

class ChatMessageList : public QScrollArea
{
    Q_OBJECT
public:
    explicit ChatMessageList(QWidget *parent = nullptr);

    // Shows `messages` (oldest first). Rows of fingerprints still present are
    // kept; `now` dates the separators.
    void setMessages(const QList<ChatMessage> &messages, const QString &myUid, const std::optional<QString> &token,
                     const QDateTime &now);
    const QList<ChatMessage> &messages() const { return m_messages; }

    ChatMessageRow *rowFor(const QString &fingerprint) const { return m_rows.value(fingerprint); }
    ChatMessageRow *rowAt(int index) const;
    void setHighlight(const std::optional<QString> &fingerprint);

    // While the view is at the end it stays there as rows come, go or change
    // height and as the view gets more or less room.
    // After the layout settles: to the end / the row at 35 % of the view.
    void jumpBottom();
    void scrollToRow(const QString &fingerprint);

signals:
    void avatarTapped(const ChatMessage &message);
    void avatarSecondaryTapped(const ChatMessage &message, QPoint globalPosition);
    void menuRequested(const ChatMessage &message, QPoint globalPosition);
    void openImage(const ChatMessage &message);
    void openAlbumImage(const ChatMessage &message, int index);
    void retryRequested(const ChatMessage &message);
    void quoteTapped(const ChatMessage &message);
    void openVideo(const VideoOpenRequest &request);

private:
    ChatMessageRow *makeRow(const ChatMessage &message, const QString &myUid, const std::optional<QString> &token);
    void placeRows(const QList<ChatMessageRow *> &order, const QSet<ChatMessageRow *> &made);

    QWidget *m_content;
    QVBoxLayout *m_layout;
    QList<ChatMessage> m_messages;
    QHash<QString, ChatMessageRow *> m_rows;
    std::optional<QString> m_highlight;
    bool m_atEnd = true; // the view shows the newest lines
};
