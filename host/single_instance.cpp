/*
 * Lets one process per socket path act as the primary and passes the arguments of later starts to
 * it. claim() first tries to connect: if a server answers, handOver() sends it one line of JSON
 * and this start is done; otherwise claim() clears the path and listens there itself. A file lock,
 * when it can be had, keeps two simultaneous starts from mixing these steps. The primary reads
 * requests in readHandOver() once its event loop runs, so main() can still connect
 * showMainRequested after claim().
 */
#include "host/single_instance.h"

#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr int kConnectMs = 1000;
constexpr int kWriteMs = 2000;
constexpr qint64 kMaxMessage = 64 * 1024;

// An exclusive lock on a file for as long as the object lives (released by the
// kernel when the process ends, whatever way it ends).
class FileLock
{
public:
    // Blocks until another holder lets go. O_CLOEXEC keeps the descriptor out of programs started
    // by exec, which would otherwise prolong the lock after this object closes it.
    explicit FileLock(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
} // namespace

QString SingleInstance::defaultSocketPath()
{
    // XDG_RUNTIME_DIR, or a folder Qt makes for this user with mode 0700: other
    // users can neither reach the socket nor put one in its place.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The user id keeps users apart, as in /tmp/quorvex-1000; claim() creates the folder and
    // checks its owner.
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/quorvex-") + QString::number(::getuid());
    return dir + QLatin1Char('/') + showMainName();
}

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), m_path(std::move(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    // Null unless claim() returned Primary, so a start that handed over leaves the running
    // program's socket alone.
    if (m_server)
        m_server->close(); // removes the socket file
}

SingleInstance::Outcome SingleInstance::claim(const QStringList &arguments)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        qv::log::line(qv::log::host(), u"[Host] ", QStringLiteral("single instance: no folder for the socket"));
        return Outcome::Failed;
    }
    // The folder must be this user's own: a folder someone else made could hold their socket.
    if (QFileInfo(folder).ownerId() != ::getuid()) {
        qv::log::line(qv::log::host(), u"[Host] ", QStringLiteral("single instance: the socket folder belongs to another user"));
        return Outcome::Failed;
    }
    // Narrows a folder that already existed with wider rights, before anything in it is opened.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Held until claim() returns, thus past listen(). Without it two starts could both find nobody
    // answering, and the later removeServer() would delete the socket the other had just opened.
    // Failing to get the lock is logged but does not end the claim.
    FileLock lock(m_path + QStringLiteral(".lock"));
    if (!lock.held())
        qv::log::line(qv::log::host(), u"[Host] ", QStringLiteral("single instance: lock file unavailable"));

    if (handOver(arguments))
        return Outcome::HandedOver;

    // Nobody answers: what is left there is stale.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        qv::log::line(qv::log::host(), u"[Host] ", QStringLiteral("single instance: listen failed: ") + m_server->errorString());
        delete m_server;
        // The destructor tests this pointer. main() carries on after Failed, as it leaves early
        // only on HandedOver.
        m_server = nullptr;
        return Outcome::Failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QLocalSocket::readyRead, this, &SingleInstance::readHandOver);
            connect(socket, &QLocalSocket::disconnected, this, &SingleInstance::readHandOver);
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return Outcome::Primary;
}

bool SingleInstance::handOver(const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    const QJsonObject message{{QStringLiteral("method"), QStringLiteral("showMain")},
                              {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)}};
    // Compact JSON holds no raw line break, even inside an argument, so the newline marks the end
    // of the message.
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWriteMs))
            break;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteMs);
    // True even if the write timed out: something listens at this path, and a false would make
    // claim() remove its socket.
    return true;
}

void SingleInstance::readHandOver()
{
    auto *socket = qobject_cast<QLocalSocket *>(sender());
    if (!socket)
        return;
    // Checked before looking for a newline, so a sender that never ends its line cannot grow the
    // buffer without limit.
    if (socket->bytesAvailable() > kMaxMessage) {
        socket->abort();
        return;
    }
    // The line may arrive in pieces; a later readyRead or the disconnect calls this again. Once
    // the line is read, that extra call ends here.
    if (!socket->canReadLine())
        return;
    const QByteArray line = socket->readLine(kMaxMessage);
    const QJsonObject message = QJsonDocument::fromJson(line).object();
    // Malformed JSON gives an empty object, whose method is an empty string, and so is ignored
    // here too.
    if (message.value(QStringLiteral("method")).toString() != QStringLiteral("showMain"))
        return;
    QStringList arguments;
    // An entry that is not a string becomes an empty one, which keeps the positions of the others.
    for (const QJsonValue &v : message.value(QStringLiteral("arguments")).toArray())
        arguments.append(v.toString());
    emit showMainRequested(arguments);
}
