#pragma once

// The audience panel's body: three tabs (online listeners, top senders, top
// receivers) over their lists. A row shows the user's avatar (round; the
// name's first letter while it is missing), the name with the "me" and "host"
// tags, and in the rankings the rank badge and the coins. The host may invite
// a listener to a seat: the panel closes first, then the invitation runs.
//
// Main thread.

#include "app/live/meeting/meeting_records.h"
#include "app/ui/theme_look.h"

#include <QAbstractButton>
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class LiveAvatar;
class QStackedWidget;

// 999 -> "999", 1000 -> "1.0k", 10000 -> "1.0w", 12345 -> "1.2w".
QString formatLiveRankCoins(qint64 coins);

// A small pill tag after a name ("me", "host").
class LiveAudienceTag : public QLabel
{
    Q_OBJECT
public:
    LiveAudienceTag(const QString &key, ColorRef color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorRef m_color;
};

// The rank number in a circle; 1, 2 and 3 in their medal colours.
class LiveRankBadge : public QWidget
{
    Q_OBJECT
public:
    LiveRankBadge(int rank, QWidget *parent = nullptr);
    int rank() const { return m_rank; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rank;
};

// A pill of coins: the icon and formatLiveRankCoins(amount) in `color`.
class LiveCoinChip : public QWidget
{
    Q_OBJECT
public:
    LiveCoinChip(qint64 amount, ColorRef color, const QString &iconName, QWidget *parent = nullptr);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    ColorRef m_color;
    QString m_icon;
};

// One user of a list.
class LiveAudienceRow : public QWidget
{
    Q_OBJECT
public:
    struct Data
    {
        int rank = 0;
        QString userId;
        QString nickname;
        QString avatar;
        bool isMe = false;
        bool isHost = false;
        bool showRank = false;
    };
    LiveAudienceRow(const Data &data, QWidget *trailing, QWidget *parent = nullptr);
    const Data &data() const { return m_data; }
    QString displayName() const { return m_data.nickname.isEmpty() ? m_data.userId : m_data.nickname; }
    LiveAvatar *avatar() const { return m_avatar; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Data m_data;
    LiveAvatar *m_avatar;
};

class LiveAudiencePanel : public QWidget
{
    Q_OBJECT
public:
    enum Tab { Online = 0, Sent = 1, Received = 2 };
    using Invite = std::function<void(const ListenerInfo &)>;

    // `onInvite` empty: no invitations (the video live room, or not the host).
    LiveAudiencePanel(const QString &selfUserId, const QList<GiftRanking> &received, const QList<GiftRanking> &sent,
                      const QList<ListenerInfo> &listeners, Invite onInvite, QWidget *parent = nullptr);

    int currentTab() const;
    void setCurrentTab(int tab);
    // The rows of a tab, in order.
    QList<LiveAudienceRow *> rows(Tab tab) const;

    // Closes the panel (set by whoever shows it).
    std::function<void()> close;

private:
    QWidget *buildList(Tab tab, const QString &emptyKey, const QList<LiveAudienceRow::Data> &rows,
                       const std::function<QWidget *(int index, QWidget *parent)> &trailing);

    QList<QAbstractButton *> m_tabs;
    QStackedWidget *m_pages;
    QList<QList<LiveAudienceRow *>> m_rows{{}, {}, {}};
};
