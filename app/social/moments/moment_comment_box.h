#pragma once

// The comment input of a moments list: one at a time, for the post it
// comments on (or the comment it replies to), with its send control. The list
// places it over the post's tile (place()) and repaints on changed().
//
// Main thread.

#include "app/social/moments/moment_records.h"
#include "app/ui/app_text_field.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

#include <qcoro/qcorotask.h>

class AppIconButton;
class MomentsController;
class QWidget;

class MomentCommentBox : public QObject
{
    Q_OBJECT
public:
    // The input and its send control live on `host` (the list's viewport);
    // errors show over `context`.
    MomentCommentBox(MomentsController *controller, QWidget *host, QWidget *context);

    // Opens the input for `post`, or closes it when it is open for `post`.
    void toggle(const MomentPostPtr &post);
    // Opens the input for a reply to `comment` of `post`.
    void startReply(const MomentPostPtr &post, const MomentComment &comment);
    // Sends the typed comment; the input closes when it was added.
    QCoro::Task<void> send();
    void close();
    // Shows the input in `box` (viewport coordinates), or hides it.
    void place(std::optional<QRect> box);
    // The theme or language changed.
    void restyle();

    const MomentPostPtr &post() const { return m_post; }
    const std::optional<MomentComment> &replyTo() const { return m_replyTo; }
    AppTextField *input() const { return m_input; }
    bool sending() const { return m_sending; }

signals:
    // The post being commented on or the reply target changed: tiles change height.
    void changed();

private:
    void open();
    void setBusy(bool busy);

    QPointer<MomentsController> m_controller;
    QWidget *m_context;
    AppTextField *m_input;
    AppIconButton *m_send;
    MomentPostPtr m_post;
    std::optional<MomentComment> m_replyTo;
    bool m_sending = false;
};
