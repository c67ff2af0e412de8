#include "tools/devserver/dev_ports.h"

#include "app/core/json/json.h"

#include <QFile>
#include <QSaveFile>

DevPorts::DevPorts(QString file)
    : m_file(std::move(file))
{
    QFile in(m_file);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const std::optional<Json> doc = qv::json::parse(in.readAll());
    if (!doc || !doc->is_object())
        return;
    for (const auto &[key, value] : doc->items()) {
        const qint64 port = qv::json::integer(*doc, {key.c_str()}, 0);
        if (value.is_number_integer() && port > 0 && port <= 65535)
            m_ports.insert(QString::fromStdString(key), quint16(port));
    }
}

quint16 DevPorts::take(const QString &name, quint16 explicitPort, const std::function<quint16(quint16)> &listen)
{
    if (explicitPort != 0) {
        const quint16 got = listen(explicitPort);
        if (got != 0)
            m_ports.insert(name, got);
        return got;
    }
    const quint16 before = remembered(name);
    quint16 got = before != 0 ? listen(before) : 0;
    if (got == 0)
        got = listen(0);
    if (got == 0)
        return 0;
    if (before != 0 && got != before)
        m_changes << QStringLiteral("%1 %2 -> %3 (%4)").arg(name).arg(before).arg(got).arg(followNote(name));
    m_ports.insert(name, got);
    return got;
}

QString DevPorts::followNote(const QString &name)
{
    // The wallet keeps its networks' node addresses in its own database, and
    // DApp pages read and send through them: a restart does not change them.
    // Nor does freeing the old port alone: the next start asks for the port
    // remembered here, which is now the new one.
    if (name == QLatin1String("node"))
        return QStringLiteral("wallet networks keep the old node address: set the new one in \"Node Management\" "
                              "(\"节点管理\", the wallet dashboard's node chip) or with walletcli node-set, or stop the "
                              "server, free the old port, set \"node\" in ports.json back to it and start the server "
                              "again");
    // A DApp window loaded its page from the origin it was opened on.
    if (name.startsWith(QLatin1String("dapp.")))
        return QStringLiteral("the DApp list names the new address; a DApp window already open keeps the old one");
    // The client reads the settings file again each time its IM link reconnects.
    return QStringLiteral("running clients follow as they reconnect");
}

quint16 devListen(DevPorts *ports, const QString &name, quint16 port, const std::function<quint16(quint16)> &listen)
{
    return ports ? ports->take(name, port, listen) : listen(port);
}

bool DevPorts::save() const
{
    Json doc = Json::object();
    for (auto it = m_ports.cbegin(); it != m_ports.cend(); ++it)
        doc[it.key().toStdString()] = it.value();
    QSaveFile out(m_file);
    return out.open(QIODevice::WriteOnly) && out.write(QByteArray::fromStdString(doc.dump(2)) + '\n') >= 0
           && out.commit();
}
