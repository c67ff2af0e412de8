#pragma once

// Links handed to the program by the operating system ("dapp://..."): the one
// it was started with, and those of later starts, which the single-instance
// guard forwards to the running process. Process-wide; main thread.

#include <QObject>
#include <QString>

#include <optional>

class AppLinks : public QObject
{
    Q_OBJECT
public:
    static AppLinks &instance();

    // The first argument that is a link (has a scheme and is no file path), or none.
    static std::optional<QString> linkIn(const QStringList &arguments);

    std::optional<QString> initialLink() const { return m_initial; }
    void setInitialLink(const QString &link) { m_initial = link; }
    // A link of a later start: linkReceived().
    void deliver(const QString &link);

signals:
    void linkReceived(const QString &link);

private:
    AppLinks() = default;
    std::optional<QString> m_initial;
};
