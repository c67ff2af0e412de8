#pragma once

// Links handed to the program by the operating system ("dapp://..."): the one
// it was started with, and those of later starts, which the single-instance
// guard forwards to the running process. Process-wide; main thread.

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

class AppLinks : public QObject
{
    Q_OBJECT
public:
    static AppLinks &instance();

    // The first argument that is a link (has a scheme and is no file path), or none.
    static std::optional<QString> linkIn(const QStringList &arguments);

    std::optional<QString> initialLink() const { return m_initial; }
    void setInitialLink(const QString &link) { m_initial = link; }
    // The start link for its one consumer: taken once, then none.
    std::optional<QString> takeInitialLink() { return std::exchange(m_initial, std::nullopt); }
    // A link of a later start: linkReceived().
    void deliver(const QString &link);

    // Every window may listen, but each link opens once: the first object
    // that claims the links while no other holds them is their consumer until
    // it releases them or is destroyed. True when `consumer` is it.
    bool claim(QObject *consumer);
    void release(QObject *consumer);

signals:
    void linkReceived(const QString &link);

private:
    AppLinks() = default;
    std::optional<QString> m_initial;
    QPointer<QObject> m_consumer;
};
