#include "im_test_fixture.h"
#include "testutil/test_main.h"

#include <QElapsedTimer>
#include <QTest>

namespace tst_im_default_timing {

// Keep-alive, lost link and re-login with the real default intervals (about 20 s).
class TstImDefaultTiming : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keepAliveLossAndRelogin();

private:
    ImTestFixture f;
};

void TstImDefaultTiming::keepAliveLossAndRelogin()
{
    QVERIFY(f.start(1));
    QCOMPARE(f.login(), 0);
    QElapsedTimer clock;
    clock.start();

    // First heartbeat one interval (5 s) after the login, answered.
    QTRY_COMPARE_WITH_TIMEOUT(f.server->countOfType(1), 1, 30000);
    QVERIFY2(clock.elapsed() >= 4500, qPrintable(QString::number(clock.elapsed())));
    f.server->answerKeepAlive = false;
    const qint64 lastAnswer = clock.elapsed();

    // 8 s of silence count as a lost link; the check runs every 2 s.
    QTRY_COMPARE_WITH_TIMEOUT(f.linkCloses, QList<int>{-1}, 15000);
    const qint64 lost = clock.elapsed();
    QVERIFY2(lost - lastAnswer >= 7500, qPrintable(QString::number(lost - lastAnswer)));
    QVERIFY(!ImClient::instance().canSend());
    f.server->answerKeepAlive = true;

    // The first re-login goes out 3 s after the loss and is accepted.
    QTRY_COMPARE_WITH_TIMEOUT(f.server->countOfType(0), 2, 30000);
    QVERIFY2(clock.elapsed() - lost >= 2700, qPrintable(QString::number(clock.elapsed() - lost)));
    QTRY_VERIFY_WITH_TIMEOUT(ImClient::instance().canSend(), 30000);
    QCOMPARE(f.server->connectionCount(), 2);
    f.stop();
}

QV_TEST_GUILESS_MAIN(TstImDefaultTiming)

} // namespace tst_im_default_timing

#include "tst_im_default_timing.moc"
