#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

// Secrets (tokens, passwords, keys) of the signed-in user, kept by the
// desktop's secret store: the freedesktop Secret Service (gnome-keyring,
// KeePassXC, ...) through QtKeychain. Every entry is a text under a key, inside
// one service name (the configuration's "secure.service").
//
// Every call is asynchronous and never blocks the event loop. When no secret
// store answers, calls fail with status Unavailable and an error text; there is
// no fallback to a plain file.
//
// Main thread only. A running call holds no reference to its SecureStorage, so
// the object may be destroyed while calls are pending.
class SecureStorage : public QObject
{
    Q_OBJECT
public:
    enum class Status {
        Ok,
        NotFound,    // read: no entry under this key
        Unavailable, // no secret store answered (no D-Bus session, no Secret Service)
        Denied,      // the store is locked or the user refused access
        Failed,      // any other failure; see errorString
    };
    Q_ENUM(Status)

    struct Result
    {
        Status status = Status::Failed;
        QString value;       // read: the stored text when status is Ok
        QString errorString; // empty when status is Ok; never holds the secret
        bool ok() const { return status == Status::Ok; }
    };

    // Service name from the configuration ("secure.service").
    explicit SecureStorage(QObject *parent = nullptr);
    // An explicit service name (tests, tools).
    explicit SecureStorage(QString service, QObject *parent = nullptr);

    const QString &service() const { return m_service; }

    static QString configuredService();
    static QString statusText(Status status);

    QCoro::Task<Result> read(QString key) const;
    QCoro::Task<Result> write(QString key, QString value) const;
    // Removing a key that holds nothing succeeds.
    QCoro::Task<Result> remove(QString key) const;

private:
    QString m_service;
};
