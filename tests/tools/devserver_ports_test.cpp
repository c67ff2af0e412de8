#include "testutil/devserver_ports.h"
#include "testutil/test_main.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace devserver_ports_test {

// The ports a test gives its development server: outside the kernel's
// ephemeral range, a block per server that no other test's block shares, and
// a start held to them (a listener that moved must have said so).
class TstDevserverPorts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void blocksLieOutsideTheEphemeralRangeApart();
    void aStartIsHeldToItsPorts_data();
    void aStartIsHeldToItsPorts();
};

static QJsonObject readPorts(const QString &dataDir)
{
    QFile file(dataDir + QStringLiteral("/ports.json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

static void writePorts(const QString &dataDir, const QJsonObject &ports)
{
    QFile file(dataDir + QStringLiteral("/ports.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(ports).toJson());
}

// Two servers of this process get ports of their own, none of them in the
// ephemeral range and each free; a folder that has its ports keeps them.
void TstDevserverPorts::blocksLieOutsideTheEphemeralRangeApart()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    QVERIFY(range.open(QIODevice::ReadOnly));
    const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
    const int low = bounds.value(0).toInt();
    const int high = bounds.value(1).toInt();

    QTemporaryDir first;
    QTemporaryDir second;
    qv::test::DevserverPorts firstPorts;
    qv::test::DevserverPorts secondPorts;
    QString error;
    QVERIFY2(firstPorts.prepare(first.path(), &error), qPrintable(error));
    QVERIFY2(secondPorts.prepare(second.path(), &error), qPrintable(error));
    QSet<int> seen;
    for (const QJsonObject &ports : {readPorts(first.path()), readPorts(second.path())}) {
        for (const QString &name : {QStringLiteral("web"), QStringLiteral("im"), QStringLiteral("node"),
                                    QStringLiteral("dapp.5")})
            QVERIFY2(ports.contains(name), qPrintable(name));
        for (auto it = ports.begin(); it != ports.end(); ++it) {
            const int port = it.value().toInt();
            QVERIFY2(port > 1024 && port <= 65535 && (port < low || port > high), qPrintable(it.key()));
            QVERIFY2(!seen.contains(port), qPrintable(it.key()));
            seen.insert(port);
            QTcpServer probe;
            QVERIFY2(probe.listen(QHostAddress::LocalHost, quint16(port)), qPrintable(it.key()));
        }
    }

    const QJsonObject given = readPorts(first.path());
    QVERIFY2(firstPorts.prepare(first.path(), &error), qPrintable(error));
    QCOMPARE(readPorts(first.path()), given);
}

// What the server's ports.json and output are after a start on ports given
// by the test.
void TstDevserverPorts::aStartIsHeldToItsPorts_data()
{
    QTest::addColumn<QString>("name"); // the listener whose port the start changes, or adds
    QTest::addColumn<int>("port");     // its port after the start (0: the one it had)
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<QString>("wrong"); // empty: the start holds

    QTest::newRow("same ports") << QStringLiteral("im") << 0 << QByteArray("ready\n") << QString();
    QTest::newRow("moved, said")
        << QStringLiteral("im") << 41234
        << QByteArray("qv_devserver: port taken, moved: im %1 -> 41234 (running clients follow as they reconnect)\n")
        << QString();
    QTest::newRow("moved, not said") << QStringLiteral("im") << 41234 << QByteArray("ready\n")
                                     << QStringLiteral("listener im moved from %1 to 41234 without saying so");
    QTest::newRow("moved, another said")
        << QStringLiteral("im") << 41234
        << QByteArray("qv_devserver: port taken, moved: web %1 -> 41234 (running clients follow as they reconnect)\n")
        << QStringLiteral("listener im moved from %1 to 41234 without saying so");
    QTest::newRow("a listener the tests do not name") << QStringLiteral("radio") << 41234 << QByteArray("ready\n")
                                                      << QStringLiteral("listener radio has no port of the tests'");
}

void TstDevserverPorts::aStartIsHeldToItsPorts()
{
    QFETCH(QString, name);
    QFETCH(int, port);
    QFETCH(QByteArray, said);
    QFETCH(QString, wrong);

    QTemporaryDir data;
    qv::test::DevserverPorts ports;
    QString error;
    QVERIFY2(ports.prepare(data.path(), &error), qPrintable(error));
    QJsonObject after = readPorts(data.path());
    const int before = after.value(name).toInt();
    if (port != 0)
        after.insert(name, port);
    writePorts(data.path(), after);
    const QString found = ports.check(data.path(), said.replace("%1", QByteArray::number(before)));
    if (wrong.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.startsWith(wrong.replace(QStringLiteral("%1"), QString::number(before))), qPrintable(found));
}

// The ports of a server that a test in another language starts
// (devserver_by_hand_test.sh): `<executable> DevserverPortsHolder DIR` gives
// DIR its ports.json, says "ready", and holds the block until it is ended.
[[maybe_unused]] static const bool kHolderRegistered =
    qv::test::registerTestClass("DevserverPortsHolder", qv::test::TestApp::Core, [](int argc, char **argv) {
        if (argc < 2) {
            std::fprintf(stderr, "usage: %s DevserverPortsHolder DIR\n", argv[0]);
            return 2;
        }
        qv::test::DevserverPorts ports;
        QString error;
        if (!ports.prepare(QString::fromLocal8Bit(argv[1]), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("ready\n");
        std::fflush(stdout);
        return QCoreApplication::exec();
    });

QV_TEST_GUILESS_MAIN(TstDevserverPorts)

} // namespace devserver_ports_test

#include "devserver_ports_test.moc"
