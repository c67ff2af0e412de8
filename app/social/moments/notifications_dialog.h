#pragma once

// The moments notifications in the profile dialog frame (440 x 560): loads
// its first page on open; rows of actor, action and time, the comment, the
// post's text and its first picture; "Load more" while there is a further
// page. A first page that fails shows the error with a retry; a further page
// that fails leaves the list as it is.
//
// Main thread.

#include "app/social/moments/moment_records.h"
#include "app/ui/profile_chrome_dialog_frame.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class MomentImages;
class MomentsController;

class QStackedWidget;
class QVBoxLayout;

class NotificationsDialog : public QWidget
{
    Q_OBJECT
public:
    // Opens the dialog over the window of `context`.
    static NotificationsDialog *open(QWidget *context, MomentsController &controller);
    explicit NotificationsDialog(MomentsController &controller, QWidget *parent = nullptr);

    // The action text of a notification type (1 like, 2 comment, 3 reply, else generic).
    static QString actionText(qint64 type);

    const QList<MomentNotification> &items() const { return m_items; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const QString &cursor() const { return m_cursor; }
    // "skeleton", "error", "empty" or "list".
    QString state() const;
    ProfileChromeDialogFrame *frame() const { return m_frame; }

    QCoro::Task<void> load();
    // Tools and tests: `items` as the loaded list, `cursor` as the next page.
    void setFixture(QList<MomentNotification> items, QString cursor);
    MomentImages &images() { return *m_images; }

private:
    void sync();
    QWidget *rowFor(const MomentNotification &n);

    QPointer<MomentsController> m_controller;
    MomentImages *m_images;
    QPointer<ProfileChromeDialogFrame> m_frame;
    QList<MomentNotification> m_items;
    QString m_cursor;
    bool m_loading = true;
    std::optional<QString> m_error;
    QStackedWidget *m_stack;
    QWidget *m_skeleton;
    QWidget *m_failed;
    QWidget *m_empty;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    int m_shownItems = -1;
};
