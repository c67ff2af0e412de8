/*
 * Reads, writes and removes text entries in the desktop's secret store through QtKeychain jobs.
 * Each public call builds one job of the matching kind for m_service and passes it to run(), which
 * starts it, suspends until it finishes and turns its outcome into a Result. Errors are sorted
 * first by code in statusOf(), then, where that gives only Failed, by message text in
 * looksUnavailable(). The calls share no state beyond the service name.
 */
#include "platform/secure_storage.h"

#include "platform/app_config.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

const QString kServiceKey = QStringLiteral("secure.service");

// Deletion is deferred because the coroutine can be resumed from inside the job's own finished
// signal; a plain delete there would destroy the sender while it is still emitting.
struct JobDeleter
{
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};
using JobPtr = std::unique_ptr<QKeychain::Job, JobDeleter>;

SecureStorage::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return SecureStorage::Status::Ok;
    case QKeychain::EntryNotFound:
        return SecureStorage::Status::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecureStorage::Status::Unavailable;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return SecureStorage::Status::Denied;
    // Codes with no status of their own end here, and run() then looks at their message before
    // settling on Failed.
    default:
        return SecureStorage::Status::Failed;
    }
}

// The D-Bus errors libsecret reports when nothing provides the Secret Service
// or no session bus exists: those mean "no secret store", not a failed entry.
bool looksUnavailable(const QString &message)
{
    static const char *const markers[] = {
        "org.freedesktop.secrets",     // "The name org.freedesktop.secrets was not provided by any .service files"
        "ServiceUnknown",
        "DBUS_SESSION_BUS_ADDRESS",    // "Cannot autolaunch D-Bus without X11 $DISPLAY" and the like
        "autolaunch",
        "Could not connect",
        "Failed to connect",
        "No such file or directory",   // bus socket missing
        "Connection refused",
    };
    for (const char *m : markers) {
        if (message.contains(QLatin1String(m), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Both parameters are taken by value so that they live in the coroutine frame across the
// suspension; the job is released when the frame goes.
QCoro::Task<SecureStorage::Result> run(JobPtr job, QString key)
{
    // QtKeychain jobs delete themselves after finishing by default. Here JobPtr owns the job,
    // because its error and text are read after the signal.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    QKeychain::Job *raw = job.get();
    job->start();
    auto finished = qCoro(raw, &QKeychain::Job::finished); // named: see engine.cpp on g++ 12 temporaries
    co_await finished;

    SecureStorage::Result result;
    result.status = statusOf(raw->error());
    // Only Failed is judged by its text, so NotFound and Denied keep their meaning. For example,
    // an unlisted error code with "Connection refused" in its message becomes Unavailable.
    if (result.status == SecureStorage::Status::Failed && looksUnavailable(raw->errorString()))
        result.status = SecureStorage::Status::Unavailable;
    if (result.status == SecureStorage::Status::Ok) {
        // Only a read job carries a text back; after a write or a removal the value stays empty.
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(raw))
            result.value = read->textData();
    } else {
        result.errorString = QStringLiteral("secure storage: %1: %2").arg(SecureStorage::statusText(result.status), raw->errorString());
    }
    co_return result;
}

} // namespace

QString SecureStorage::statusText(Status status)
{
    switch (status) {
    case SecureStorage::Status::Ok:
        return QStringLiteral("ok");
    case SecureStorage::Status::NotFound:
        return QStringLiteral("no such entry");
    case SecureStorage::Status::Unavailable:
        return QStringLiteral("no Secret Service available");
    case SecureStorage::Status::Denied:
        return QStringLiteral("access denied");
    case SecureStorage::Status::Failed:
        break;
    }
    return QStringLiteral("failed");
}

QString SecureStorage::configuredService()
{
    return AppConfig::instance().text(kServiceKey);
}

SecureStorage::SecureStorage(QObject *parent) : SecureStorage(configuredService(), parent) {}

SecureStorage::SecureStorage(QString service, QObject *parent) : QObject(parent), m_service(std::move(service)) {}

QCoro::Task<SecureStorage::Result> SecureStorage::read(QString key) const
{
    return run(JobPtr(new QKeychain::ReadPasswordJob(m_service)), std::move(key));
}

QCoro::Task<SecureStorage::Result> SecureStorage::write(QString key, QString value) const
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(value);
    return run(JobPtr(job), std::move(key));
}

QCoro::Task<SecureStorage::Result> SecureStorage::remove(QString key) const
{
    Result result = co_await run(JobPtr(new QKeychain::DeletePasswordJob(m_service)), std::move(key));
    // The whole Result is replaced, not just the status, so that the error text is cleared too and
    // Ok never comes with one.
    if (result.status == Status::NotFound)
        result = Result{Status::Ok, {}, {}};
    co_return result;
}
