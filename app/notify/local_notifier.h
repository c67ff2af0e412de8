#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>

// The local notification fallback of the desktop notifications service: a
// desktop notification with a title, a body and a click callback, posted by
// the application itself when the host's channel is missing.
class LocalNotifier
{
public:
    virtual ~LocalNotifier() = default;
    // Empty when ready, else the error.
    virtual QString setup(const QString &appName) = 0;
    // Empty when posted, else the error.
    virtual QString show(const QString &title, const QString &body, std::function<void()> onClick) = 0;
};

// The fallback over the tray's messages (the tray the host put up).
class TrayLocalNotifier : public LocalNotifier
{
public:
    TrayLocalNotifier() = default;
    ~TrayLocalNotifier() override;
    QString setup(const QString &appName) override;
    QString show(const QString &title, const QString &body, std::function<void()> onClick) override;

private:
    QMetaObject::Connection m_click; // only the latest message's click counts
};
