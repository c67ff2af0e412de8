/*
 * Keeps a local EVM node's chain from one server run to the next, and deals with a node that an
 * earlier run left behind. The node writes only the dump; takeDump() checks it and puts it in
 * place of the state that nodeArguments() hands to the next node. Whether a process runs, and
 * whether it belongs to this state, is read from /proc. endLeftOverNode() has to come before a new
 * start, since a node still running goes on writing the dump.
 */
#include "tools/devserver/dev_node_state.h"

#include "app/core/json/json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <csignal>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool wholeJsonObject(const QByteArray &bytes)
{
    const std::optional<Json> value = qv::json::parse(bytes);
    return value && value->is_object();
}

// Whether a thread's /proc stat line shows it running (not ended, awaiting its reaping).
bool threadRuns(const QByteArray &stat)
{
    // The command name in parentheses may itself hold spaces and parentheses, so the state letter
    // is found from the last ')': in "12 (a) b) S 1" it is the S two places on.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return false;
    const char state = stat.at(close + 2);
    return state != 'Z' && state != 'X';
}

// Whether process `pid` still runs: one ended and not yet reaped counts as
// ended. Every thread counts: the first one of an ending process may show as
// ended while another still holds its files (the node's port).
bool processRuns(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (threadRuns(readAll(tasks + u'/' + task + QStringLiteral("/stat"))))
            return true;
    return false;
}

bool waitForEnd(qint64 pid, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The process is looked at before the clock, so even a wait of 0 ms reports one that has
    // already ended.
    while (processRuns(pid)) {
        if (timer.elapsed() >= ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

// The absolute path gives the dump one name however the state's path was written;
// isNodeOfThisState() compares that name byte for byte with a node's command line.
DevNodeState::DevNodeState(QString stateFile)
    : m_stateFile(QFileInfo(stateFile).absoluteFilePath()),
      m_dumpFile(m_stateFile + QStringLiteral(".dump")),
      m_pidFile(m_stateFile + QStringLiteral(".pid"))
{
}

QStringList DevNodeState::nodeArguments(int intervalSeconds) const
{
    QStringList args;
    if (QFileInfo::exists(m_stateFile))
        args << QStringLiteral("--load-state") << m_stateFile;
    args << QStringLiteral("--dump-state") << m_dumpFile << QStringLiteral("--state-interval")
         << QString::number(intervalSeconds);
    return args;
}

bool DevNodeState::takeDump()
{
    const QByteArray dump = readAll(m_dumpFile);
    if (dump.isEmpty())
        return false;
    const QByteArray hash = QCryptographicHash::hash(dump, QCryptographicHash::Sha256);
    // An unchanged dump is dismissed by its hash, before the costlier parse.
    if (hash == m_takenHash || !wholeJsonObject(dump))
        return false;
    QSaveFile state(m_stateFile);
    if (!state.open(QIODevice::WriteOnly) || state.write(dump) != dump.size() || !state.commit())
        return false;
    // Remembered only after the commit, so a write that failed is tried again at the next call.
    m_takenHash = hash;
    return true;
}

QString DevNodeState::setAsideDamagedState()
{
    if (!QFileInfo::exists(m_stateFile) || wholeJsonObject(readAll(m_stateFile)))
        return {};
    const QString aside = m_stateFile + QStringLiteral(".damaged");
    // QFile::rename() does not overwrite, so an earlier damaged copy has to go first.
    QFile::remove(aside);
    if (!QFile::rename(m_stateFile, aside))
        return QStringLiteral("the local EVM node's state %1 is not whole and cannot be set aside").arg(m_stateFile);
    return QStringLiteral("the local EVM node's state %1 was not whole (kept as %2): the local chain starts anew")
        .arg(m_stateFile, aside);
}

QString DevNodeState::discard()
{
    // With the old hash kept, a new dump equal to the last one taken would be passed over and no
    // state written.
    m_takenHash.clear();
    for (const QString &path : {m_stateFile, m_dumpFile, m_stateFile + QStringLiteral(".damaged")}) {
        QFile file(path);
        if (file.exists() && !file.remove())
            return QStringLiteral("cannot remove %1: %2").arg(path, file.errorString());
    }
    return {};
}

bool DevNodeState::isNodeOfThisState(qint64 pid) const
{
    const QList<QByteArray> args = readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
    const QByteArray dump = QFile::encodeName(m_dumpFile);
    for (qsizetype i = 0; i + 1 < args.size(); ++i)
        if (args.at(i) == "--dump-state" && args.at(i + 1) == dump)
            return true;
    return false;
}

QString DevNodeState::endLeftOverNode()
{
    bool ok = false;
    const qint64 pid = readAll(m_pidFile).trimmed().toLongLong(&ok);
    // Ids of 1 and below are refused: kill() takes 0 and negative numbers as groups of processes,
    // and 1 is the init process.
    if (!ok || pid <= 1 || !processRuns(pid) || !isNodeOfThisState(pid)) {
        forgetNode();
        return {};
    }
    QString how = QStringLiteral("it ended");
    // With the default waits this blocks for at most about 2000 + 10000 + 5000 ms, 17 seconds.
    if (!waitForEnd(pid, ownEndWaitMs)) {
        ::kill(pid_t(pid), SIGTERM);
        how = QStringLiteral("ended it");
        if (!waitForEnd(pid, termWaitMs)) {
            ::kill(pid_t(pid), SIGKILL);
            how = QStringLiteral("killed it (it did not end when asked)");
            waitForEnd(pid, 5000);
        }
    }
    forgetNode();
    return QStringLiteral("the local EVM node of an earlier server was still running on this state (pid %1): %2")
        .arg(pid)
        .arg(how);
}

void DevNodeState::recordNode(qint64 pid) const
{
    QSaveFile file(m_pidFile);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::number(pid) + '\n');
    file.commit();
}

void DevNodeState::forgetNode() const
{
    QFile::remove(m_pidFile);
}
