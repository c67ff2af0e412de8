#pragma once

// The root page of the moments window: a top bar (title, the notifications
// bell with its unread badge, the compose button) over the feed of the
// window's MomentsController: the cover header, the posts as tiles, paging 400
// pixels before the end, and the footer. Without a user it asks to sign in;
// while the first page loads it shows a skeleton; a first page that failed
// shows the error with a retry. The compose button pushes ComposeMomentPage
// inside the page; the bell opens NotificationsDialog and marks everything
// read at once.
//
// The page starts no request of its own: the controller already loads.
//
// Main thread.

#include "app/ui/app_tap_area.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class AppButton;
class ComposeMomentPage;
class QVBoxLayout;
class MomentFeedView;
class MomentsBellButton;
class MomentsController;
class QStackedWidget;

class MomentsPage : public QWidget
{
    Q_OBJECT
public:
    explicit MomentsPage(MomentsController &controller, QWidget *parent = nullptr);
    ~MomentsPage() override;

    // The bell's badge: "" for 0, the number, "99+" above 99.
    static QString badgeText(qint64 count);

    // Hooks: a video to play (address, "mov"/"mp4", headers), and the file
    // pickers (tests and shots replace them; none: cancelled).
    std::function<void(const QString &url, const QString &ext, const QVariantMap &headers)> onOpenVideo;
    std::function<QCoro::Task<std::optional<QString>>()> pickImagePath;

    MomentFeedView *feed() const { return m_feed; }
    MomentsBellButton *bell() const { return m_bell; }
    AppButton *composeButton() const { return m_compose; }
    ComposeMomentPage *composePage() const { return m_composePage; }
    // "login", "skeleton", "error" or "feed".
    QString bodyState() const;

    QCoro::Task<void> changeCover();
    void showNotifications();
    void openCompose();

private:
    void buildBar(QVBoxLayout &column);
    void buildBody(QVBoxLayout &column);
    void wireFeed();
    void sync();
    void closeCompose();

    QPointer<MomentsController> m_controller;
    QStackedWidget *m_pages;
    QWidget *m_feedPage;
    QStackedWidget *m_body;
    QWidget *m_login;
    QWidget *m_skeleton;
    QWidget *m_error;
    MomentFeedView *m_feed;
    MomentsBellButton *m_bell;
    AppButton *m_compose;
    ComposeMomentPage *m_composePage = nullptr;
    QString m_errorText;
};

// The 22 px bell of the top bar with the red count badge at its top right.
class MomentsBellButton : public AppTapArea
{
    Q_OBJECT
    // The badge as shown (assistive tools and the flow tests read it).
    Q_PROPERTY(QString text READ badge)
public:
    explicit MomentsBellButton(QWidget *parent = nullptr);
    void setCount(qint64 count);
    QString badge() const;
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintContent(QPainter &p) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    qint64 m_count = 0;
};

// A picture file chosen by the user (system picker), none when cancelled.
QCoro::Task<std::optional<QString>> pickMomentImagePath(QWidget *parent);
