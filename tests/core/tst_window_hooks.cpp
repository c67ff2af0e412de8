#include "app/core/window_hooks.h"

#include "platform/host_window.h"
#include "testutil/test_main.h"

#include <QTest>

#include <functional>

namespace tst_window_hooks {

struct ProbeHooks
{
    std::function<QString()> name;
};

class TestWindowHooks : public QObject
{
    Q_OBJECT

private slots:
    // Each window answers with its own hooks, found from any widget inside
    // it; a widget outside every window and a window without hooks get the
    // unset ones.
    void eachWindowHasItsOwn()
    {
        WindowContext first(QStringLiteral("0"), WindowKind::Main, {});
        WindowContext second(QStringLiteral("1"), WindowKind::Secondary, {});
        WindowContext bare(QStringLiteral("2"), WindowKind::Secondary, {});
        setHooks(first, ProbeHooks{[] { return QStringLiteral("first"); }});
        setHooks(second, ProbeHooks{[] { return QStringLiteral("second"); }});
        auto *inFirst = new QWidget;
        auto *inner = new QWidget(inFirst);
        first.window()->setPage(inFirst);
        auto *inSecond = new QWidget;
        second.window()->setPage(inSecond);
        auto *inBare = new QWidget;
        bare.window()->setPage(inBare);
        QWidget outside;

        QCOMPARE(hooksOf<ProbeHooks>(inner).name(), QStringLiteral("first"));
        QCOMPARE(hooksOf<ProbeHooks>(inSecond).name(), QStringLiteral("second"));
        QCOMPARE(hooksOf<ProbeHooks>(second).name(), QStringLiteral("second"));
        QVERIFY(!hooksOf<ProbeHooks>(inBare).name);
        QVERIFY(!hooksOf<ProbeHooks>(&outside).name);
        QVERIFY(!hooksOf<ProbeHooks>(static_cast<QWidget *>(nullptr)).name);

        // Set again, they replace the earlier ones.
        setHooks(first, ProbeHooks{[] { return QStringLiteral("again"); }});
        QCOMPARE(hooksOf<ProbeHooks>(inner).name(), QStringLiteral("again"));
    }
};

QV_TEST_MAIN(TestWindowHooks)

} // namespace tst_window_hooks

#include "tst_window_hooks.moc"
