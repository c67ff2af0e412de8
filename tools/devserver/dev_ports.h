#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// The ports a development server listened on, kept in its data folder
// (ports.json) so that a restart listens where the running clients look:
// each listener asks for the port it had last time, and takes a free one only
// when that port is taken, which it reports (`changes`) so the server can say
// so (running clients read the new ports from the settings file it writes). A port given on the command
// line is used as it stands. Every listener binds its port itself: a port is
// never tried first and listened on later, when another program may have it.
class DevPorts
{
public:
    // Reads `file` (missing or unreadable: nothing remembered).
    explicit DevPorts(QString file);

    // The port remembered for `name`, or 0.
    quint16 remembered(const QString &name) const { return m_ports.value(name, 0); }

    // Listens for `name`: `listen(port)` is tried on `explicitPort` when that
    // is not 0 (no other port then), else on the remembered port, and on 0
    // (any free port) when that fails or none is remembered. `listen` returns
    // the port it got, or 0 when it could not listen. Gives the port (0: failed)
    // and remembers it.
    quint16 take(const QString &name, quint16 explicitPort, const std::function<quint16(quint16)> &listen);

    // Writes the remembered ports back; false when the file cannot be written.
    bool save() const;

    // One line per listener that had to move: "<name> <old> -> <new> (<who
    // follows>)": what a client that is running does about it.
    const QStringList &changes() const { return m_changes; }
    // What a running client does about listener `name` having moved.
    static QString followNote(const QString &name);

private:
    QString m_file;
    QMap<QString, quint16> m_ports;
    QStringList m_changes;
};

// Listens for `name` through `ports` when there is one (see DevPorts::take()),
// else `listen(port)` as it stands (0: any free port).
quint16 devListen(DevPorts *ports, const QString &name, quint16 port, const std::function<quint16(quint16)> &listen);

// devListen() for a server with `bool listen(quint16)` and `quint16 port()`.
template <typename Server>
quint16 devListenOn(DevPorts *ports, const QString &name, quint16 port, Server &server)
{
    return devListen(ports, name, port, [&server](quint16 p) -> quint16 { return server.listen(p) ? server.port() : 0; });
}
