#pragma once

// How the shared materials open what they show. The pictures viewer, the video
// player and the DApp windows belong to other parts of the window, so the
// shell fills those in; the download and the desktop's opener default to the
// media cache and the desktop services. Tests give fakes.
//
// Main thread.

#include "app/core/models/chat_message.h"
#include "app/core/models/dapp_info.h"
#include "app/media/media_cache.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

struct GroupShareOpener
{
    // The image viewer over `images`, starting at `index`.
    std::function<void(QWidget *context, QList<ChatMessage> images, int index)> openImages;
    // The video player (cache kind "videos").
    std::function<void(QWidget *context, QString url, QString title, QString extension)> openVideo;
    // The DApp in its own window; false when it could not be opened.
    std::function<bool(QWidget *context, DappInfo dapp)> openDapp;
    // A file downloaded once into the media cache (kind "files").
    std::function<QCoro::Task<MediaFileResult>(QString url, QString extension, QString kind)> download;
    // Hands a local file, a folder or a web address to the desktop.
    std::function<bool(QUrl url)> openWithDesktop;

    // The media cache and the desktop services; no viewer, player or DApp window.
    static GroupShareOpener desktop();
};
