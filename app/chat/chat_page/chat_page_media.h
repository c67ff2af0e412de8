#pragma once

// How the chat page opens media by default: the image viewer, the video
// player, the image editor, the QR scan and "Save as", all over the window
// of the page, through one process-wide ChatMediaFiles on the media cache.
//
// Main thread.

#include "app/core/models/chat_message.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

struct VideoOpenRequest;

namespace ChatPageMedia {

void openImages(QWidget *context, const QList<ChatMessage> &images, int index, const QString &uid,
                const QString &token);
void openVideo(QWidget *context, const VideoOpenRequest &request);
QCoro::Task<std::optional<QByteArray>> editImage(QPointer<QWidget> context, QByteArray bytes);
void scanQr(QWidget *context, const QString &token, const QString &uid, const ChatMessage &message);
// Its snack bars sit just above `anchor` (the composer; null: at the bottom).
void saveAs(QWidget *context, QWidget *anchor, const QString &token, const QString &uid, const ChatMessage &message);

} // namespace ChatPageMedia
