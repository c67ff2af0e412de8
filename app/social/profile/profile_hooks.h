#pragma once

// What the profile screens open of other features: a user's moments, calls,
// the large avatar preview and the system's image picker. The application's
// shell sets them on each window (setHooks); the screens find their window's
// with hooksOf<ProfileHooks>(widget). An unset hook does nothing (the picker
// picks nothing).
//
// Main thread.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

struct PickedImage
{
    QByteArray bytes; // may be empty: then the file at `path` is read
    QString path;
};

struct ProfileHooks
{
    std::function<void(QWidget *context, QString name, QString uid)> showUserMoments;
    std::function<void(QWidget *context, QString name, QString uid, bool video)> startCall;
    std::function<void(QWidget *context, QString token, QString avatarFileName, QString name, QString uid)>
        showAvatarPreview;
    std::function<QCoro::Task<std::optional<PickedImage>>(QWidget *context)> pickImage;
};
