#pragma once

// The posts of one user (a friend's or one's own) in a dialog: a small cover
// with the user's avatar, then the posts as tiles with paging. The panel keeps
// its own list and cursor and uses the window's MomentsController only for
// its api and the tiles' mutations; it repaints whenever the controller
// changes. A refusal of the service (the user hides their moments) shows
// "Cannot view" with a retry; the reason itself is not shown.
//
// Main thread.

#include "app/social/moments/moment_records.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class MomentFeedView;
class MomentsController;
class ProfileChromeTitleBar;
class QStackedWidget;

class FriendMomentsPanel : public QWidget
{
    Q_OBJECT
public:
    FriendMomentsPanel(MomentsController &controller, QString uid, QString name, QWidget *parent = nullptr);

    const QList<MomentPostPtr> &posts() const { return m_posts; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    const std::optional<QString> &error() const { return m_error; }
    const QString &cursor() const { return m_cursor; }
    // "skeleton", "error" or "list".
    QString state() const;
    MomentFeedView *feed() const { return m_feed; }
    ProfileChromeTitleBar *titleBar() const { return m_title; }

    QCoro::Task<void> refresh();
    QCoro::Task<void> loadMore();
    // Tools and tests: `posts` as the loaded first page.
    void setFixture(QList<MomentPostPtr> posts, std::optional<MomentProfileHeader> header, QString cursor);

signals:
    void closeRequested();

private:
    QCoro::Task<void> start();
    void sync();

    QPointer<MomentsController> m_controller;
    QString m_uid;
    QString m_name;
    QList<MomentPostPtr> m_posts;
    std::optional<MomentProfileHeader> m_header;
    QString m_cursor;
    bool m_loading = true;
    bool m_loadingMore = false;
    std::optional<QString> m_error;
    ProfileChromeTitleBar *m_title;
    QStackedWidget *m_stack;
    QWidget *m_skeleton;
    QWidget *m_failed;
    MomentFeedView *m_feed;
};

// Shows the panel for `uid` in a 640 x 720 dialog over the window of `context`.
FriendMomentsPanel *showFriendMomentsDialog(QWidget *context, MomentsController &controller, const QString &name,
                                            const QString &uid);
