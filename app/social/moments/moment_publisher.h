#pragma once

// Publishes a new post of the window's moments: creates the draft, uploads
// its video or its pictures one after the other, publishes it and puts the
// post at the top of the feed. Each step is announced (progress) with the
// text the compose page shows; the first failure ends it.
//
// Main thread.

#include "app/social/moments/moment_video_probe.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class MomentsController;

// What the user wrote and chose.
struct MomentDraftInput
{
    QString content;
    int visibility = 0;
    // The chosen friends of visibilities 2 and 3.
    QStringList audience;
    QStringList images;
    std::optional<MomentLocalVideo> video;
};

class MomentPublisher : public QObject
{
    Q_OBJECT
public:
    explicit MomentPublisher(MomentsController &controller, QObject *parent = nullptr);

    // The failure's text, none once the post is published (and listed).
    // Also none when this publisher or its controller went away meanwhile:
    // the caller checks its own guard.
    QCoro::Task<std::optional<QString>> publish(MomentDraftInput input);

signals:
    void progress(const QString &text);

private:
    QPointer<MomentsController> m_controller;
};
