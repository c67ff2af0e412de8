/*
 * Checks how a setting gets its value from several layers, when the configuration file is read
 * again, and which service addresses are accepted. The file tests write a temporary JSON file,
 * name it in QV_CONFIG_FILE, call reload() and read the keys back as text or integers. All tests
 * share one AppConfig instance and one process environment, so a variable or value left behind can
 * reach the next test.
 */
#include "platform/app_config.h"
#include "platform/secure_origin.h"
#include "testutil/test_main.h"

#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

namespace tst_app_config {

class TestAppConfig : public QObject
{
    Q_OBJECT
private slots:
    // Follows "im.port" up through the layers: 19903 from the file, 29903 from the environment,
    // 39903 from set(). Each step leaves the lower layers in place and only covers them.
    void layersOverrideInOrder()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("config.json"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"im.host": "127.0.0.1", "im.port": 19903, "custom": true})");
        // Closed before reload(), as the bytes may still be in the write buffer until then.
        f.close();
        qputenv("QV_CONFIG_FILE", file.toUtf8());
        // Variables from the shell that runs the test would beat the file and break the first
        // checks.
        qunsetenv("QV_IM_HOST");
        qunsetenv("QV_IM_PORT");

        AppConfig &config = AppConfig::instance();
        config.reload();
        QCOMPARE(config.text("im.host"), QStringLiteral("127.0.0.1"));   // file beats default
        QCOMPARE(config.integer("im.port"), 19903);
        QVERIFY(config.text("web.base").contains(".invalid"));           // compiled default
        QCOMPARE(config.text("custom"), QStringLiteral("true"));

        // No reload() follows: the environment is looked up when the value is read.
        qputenv("QV_IM_PORT", "29903");                                   // environment beats file
        QCOMPARE(config.integer("im.port"), 29903);
        config.set("im.port", 39903);                                     // explicit override beats all
        QCOMPARE(config.integer("im.port"), 39903);

        // A default registered late is the lowest layer. It supplies "late.key", which nothing
        // else defines, but cannot displace the "im.host" that came from the file.
        config.registerDefault("late.key", "x");
        config.registerDefault("im.host", "ignored");
        QCOMPARE(config.text("late.key"), QStringLiteral("x"));
        QCOMPARE(config.text("im.host"), QStringLiteral("127.0.0.1"));
        QCOMPARE(AppConfig::environmentName("wallet.api_base"), QStringLiteral("QV_WALLET_API_BASE"));
        QCOMPARE(config.integer("im.host", -5), -5);
        qunsetenv("QV_IM_PORT");
    }

    // The file read again only when it changed: a server that moved rewrites
    // it; what the program registered or set stays as it was.
    void fileReadAgainWhenItChanged()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("client.json"));
        // QSaveFile writes to a temporary file and renames it on commit(), so the old content is
        // replaced in one step. A failing QVERIFY in here returns from the lambda only, not from
        // the test.
        const auto write = [&](const QByteArray &text) {
            QSaveFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
            QVERIFY(f.commit());
        };
        write("{\"moved.port\": 41001, \"moved.base\": \"http://127.0.0.1:41000/x\"}");
        qputenv("QV_CONFIG_FILE", file.toUtf8());
        AppConfig &config = AppConfig::instance();
        config.reload();
        config.registerDefault(QStringLiteral("moved.registered"), QStringLiteral("kept"));
        config.set(QStringLiteral("moved.set"), QStringLiteral("mine"));
        // reload() has already taken note of the file's state, so there is nothing new to read.
        QVERIFY(!config.reloadFileIfChanged());
        QCOMPARE(config.integer("moved.port"), 41001);

        // Another size: no waiting for the clock to move on.
        write("{\"moved.port\": 52002, \"moved.base\": \"http://127.0.0.1:52000/x\", \"moved.set\": \"theirs\"}");
        // The new file also carries "moved.set" with "theirs". It is read, but the value given by
        // set() still covers it, so "mine" remains.
        QVERIFY(config.reloadFileIfChanged());
        QCOMPARE(config.integer("moved.port"), 52002);
        QCOMPARE(config.text("moved.base"), QStringLiteral("http://127.0.0.1:52000/x"));
        QCOMPARE(config.text("moved.registered"), QStringLiteral("kept"));
        QCOMPARE(config.text("moved.set"), QStringLiteral("mine"));
        QVERIFY(!config.reloadFileIfChanged());

        // A file that cannot be read leaves the values as they were.
        write("{\"moved.port\": ");
        // Cut off in the middle of the JSON. The file did change, yet the answer is false because
        // nothing was taken over, and the port stays at 52002.
        QVERIFY(!config.reloadFileIfChanged());
        QCOMPARE(config.integer("moved.port"), 52002);
        qunsetenv("QV_CONFIG_FILE");
    }

    // Service addresses: https anywhere, plain http only to this machine.
    void secureServiceBases_data()
    {
        // The refused rows matter most: "127.0.0.1.example.org" begins like a loopback address but
        // is an ordinary host name, so comparing prefixes would let it through. A loopback host
        // does not excuse another scheme either, as the ftp row shows.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("used");
        QTest::newRow("https") << "https://im.example.org/lumivorchat-pro" << true;
        QTest::newRow("loopback") << "http://127.0.0.1:8080/lumivorchat-pro" << true;
        QTest::newRow("loopback /8") << "http://127.1.2.3" << true;
        QTest::newRow("localhost") << "http://localhost:9" << true;
        QTest::newRow("ipv6 loopback") << "http://[::1]:8080" << true;
        QTest::newRow("plain http") << "http://im.example.org/lumivorchat-pro" << false;
        QTest::newRow("lan address") << "http://192.168.1.5" << false;
        QTest::newRow("127 as a name") << "http://127.0.0.1.example.org" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1" << false;
        QTest::newRow("empty") << "" << false;
    }

    void secureServiceBases()
    {
        QFETCH(QString, url);
        QFETCH(bool, used);
        // set() beats every other layer, so each row's address replaces the one before.
        AppConfig::instance().set(QStringLiteral("web.base"), url);
        QCOMPARE(qv::isSecureOrLocal(url), used);
        // A refused address comes back as an empty string, just like one that was never
        // configured, so callers have a single case to handle.
        QCOMPARE(qv::secureServiceBase(QStringLiteral("web.base")), used ? url : QString());
    }
};

QV_TEST_MAIN(TestAppConfig)

} // namespace tst_app_config

#include "tst_app_config.moc"
