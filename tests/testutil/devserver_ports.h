#pragma once

// The ports of a development server (qv_devserver) that a test starts, so
// that it finds them free again when the test starts it again on the same
// folder, however busy the machine.
//
// The server takes, for each listener, the port that the folder's ports.json
// names (the ports it had last time). A port the kernel chose for it (any
// free port) lies in the kernel's ephemeral range
// (/proc/sys/net/ipv4/ip_local_port_range), from which the kernel hands ports
// to every other program too, for its outgoing connections and its own "any
// free port": one may have it by the time the server starts again. So a
// folder without ports.json gets one here that gives each listener a port of
// a block outside that range, which the kernel hands to nobody
// (tests/testutil/port_block.h). Each server of a test gets a block of its
// own, held for as long as the DevserverPorts lives; the block's ports after
// its first, free when it is taken, are the server's.
//
// A listener whose port a program took all the same (one that asked for that
// very port) moves to a free one and the server says so ("port taken, moved:
// NAME OLD -> NEW"); a running client follows it by reading the new settings.
// check() holds each start to that: a listener whose port changed without
// the server saying so fails it.
//
//   qv::test::DevserverPorts ports;                    // one per server a test runs
//   if (!ports.prepare(dataDir, &error)) ...           // before each start
//   ... start the server, wait for "ready" ...
//   error = ports.check(dataDir, whatThisRunPrinted);  // after it: empty, or why it fails

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include "testutil/port_block.h"

namespace qv::test {

class DevserverPorts
{
public:
    // Before a start on `dataDir`: a folder without ports.json gets one from
    // this object's block (taken at the first such call). False, with
    // `error`, when the file cannot be written. When no block can be had the
    // server chooses its ports itself (said on standard error).
    bool prepare(const QString &dataDir, QString *error)
    {
        const QString file = portsFile(dataDir);
        m_gave = !QFile::exists(file);
        if (m_gave) {
            if (!m_block.reserve()) {
                qWarning("no block of ports outside the ephemeral range is free: the development server chooses its "
                         "own, and a restart may find one taken (it moves then, and says so)");
                m_gave = false;
            }
            if (m_gave) {
                QJsonObject ports;
                for (const auto &[name, offset] : listeners())
                    ports.insert(name, int(m_block.first()) + offset);
                QSaveFile out(file);
                if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(ports).toJson()) < 0 || !out.commit()) {
                    *error = QStringLiteral("cannot write ") + file;
                    return false;
                }
            }
        }
        m_before = read(file);
        return true;
    }

    // After a start on `dataDir` that got ready, having printed `output`:
    // empty, or why its ports fail the test: a listener that moved without the
    // server saying so, or one that took a port of the kernel's because the
    // ports given here name no port for it. The listeners `given` a port on
    // the command line are left out.
    QString check(const QString &dataDir, const QByteArray &output, const QStringList &given = {}) const
    {
        const QMap<QString, quint16> after = read(portsFile(dataDir));
        QStringList wrong;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const QString &name = it.key();
            if (given.contains(name))
                continue;
            if (!m_before.contains(name)) {
                if (m_gave)
                    wrong << QStringLiteral("listener %1 has no port of the tests' (tests/testutil/devserver_ports.h "
                                            "names each listener)")
                                 .arg(name);
                continue;
            }
            const quint16 before = m_before.value(name);
            if (it.value() != before && !said(output, name, before, it.value()))
                wrong << QStringLiteral("listener %1 moved from %2 to %3 without saying so")
                             .arg(name)
                             .arg(before)
                             .arg(it.value());
        }
        return wrong.join(QStringLiteral("; "));
    }

    // The moves a start printed: each old port and the one that replaced it.
    static QMap<quint16, quint16> saidMoves(const QByteArray &output)
    {
        QMap<quint16, quint16> moves;
        auto it = moveLine().globalMatch(QString::fromUtf8(output));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            moves.insert(quint16(m.captured(2).toUInt()), quint16(m.captured(3).toUInt()));
        }
        return moves;
    }

private:
    // Each listener of the server and its place in a block (the first port is
    // the one this process holds). The call media server's relays use the two
    // ports after its own; DApp origins are counted generously.
    static QList<std::pair<QString, int>> listeners()
    {
        QList<std::pair<QString, int>> all = {{QStringLiteral("web"), 1},        {QStringLiteral("im"), 2},
                                              {QStringLiteral("meeting"), 3},    {QStringLiteral("wallet.api"), 4},
                                              {QStringLiteral("chain_data"), 5}, {QStringLiteral("node"), 6},
                                              {QStringLiteral("media"), 7}};
        for (int i = 0; i < 16; ++i)
            all.append({QStringLiteral("dapp.%1").arg(i), 10 + i});
        return all;
    }

    static QString portsFile(const QString &dataDir) { return dataDir + QStringLiteral("/ports.json"); }

    static QMap<QString, quint16> read(const QString &file)
    {
        QMap<QString, quint16> ports;
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return ports;
        const QJsonObject doc = QJsonDocument::fromJson(in.readAll()).object();
        for (auto it = doc.begin(); it != doc.end(); ++it)
            ports.insert(it.key(), quint16(it.value().toInt()));
        return ports;
    }

    static const QRegularExpression &moveLine()
    {
        static const QRegularExpression re(QStringLiteral(R"(port taken, moved: (\S+) (\d+) -> (\d+))"));
        return re;
    }

    static bool said(const QByteArray &output, const QString &name, quint16 from, quint16 to)
    {
        auto it = moveLine().globalMatch(QString::fromUtf8(output));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1) == name && m.captured(2).toUInt() == from && m.captured(3).toUInt() == to)
                return true;
        }
        return false;
    }

    PortBlock m_block;
    // The ports the folder named before the start, and whether they are this
    // block's.
    QMap<QString, quint16> m_before;
    bool m_gave = false;
};

} // namespace qv::test
