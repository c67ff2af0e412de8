#pragma once

// The chat page's header: the peer (avatar, title, "Group" / "Friend"), which
// opens its profile, and the conversation's actions on the right.

#include "app/core/models/conversation.h"

#include <QWidget>

class AppLabel;
class QAbstractButton;
class QHBoxLayout;
class UserAvatar;

class ChatHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 88;

    explicit ChatHeader(QWidget *parent = nullptr);

    void setPeer(const Conversation &conversation, const QString &title, const QString &token);
    QString title() const;
    QAbstractButton *button(const QString &objectName) const;
    // Whether the peer (avatar and title) opens something: a pointing hand
    // and a tooltip only then.
    void setPeerClickable(bool clickable);

signals:
    void peerClicked();
    void searchClicked();
    void groupShareClicked();
    void groupInfoClicked();
    void profileClicked();
    void voiceCallClicked();
    void videoCallClicked();
    void refreshClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildPeer();
    void addActions(QHBoxLayout *row);
    QAbstractButton *m_peer;
    UserAvatar *m_avatar;
    AppLabel *m_title;
    AppLabel *m_kind;
    QString m_titleText;
    bool m_group = false;
    bool m_peerClickable = true;
};
