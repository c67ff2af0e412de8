#include "app/core/async/signal_wait.h"
#include "testutil/test_main.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(std::optional<int>)

namespace signal_wait_test {

// A dialog-like object: it answers once, then (depending on the case) goes
// away in the same call, later, or without answering at all.
class Answerer : public QObject
{
    Q_OBJECT
signals:
    void answered(int code);
    void closed();
};

struct Outcome
{
    bool resumed = false;
    std::optional<int> code;
};

QCoro::Task<void> awaitAnswer(Answerer *answerer, std::shared_ptr<Outcome> out)
{
    auto answered = qv::signalOrGone(answerer, &Answerer::answered);
    out->code = co_await answered;
    out->resumed = true;
}

class TstSignalWait : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resumesWhateverTheSenderDoes_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<std::optional<int>>("expected");
        // The sender deleting itself right after emitting dropped the resume of
        // a wait that was queued on the sender.
        QTest::newRow("answers, then deletes itself at once") << QStringLiteral("delete") << std::optional<int>(1);
        QTest::newRow("answers, then deleteLater") << QStringLiteral("deleteLater") << std::optional<int>(2);
        QTest::newRow("answers and stays") << QStringLiteral("stay") << std::optional<int>(3);
        QTest::newRow("deleted without answering") << QStringLiteral("silent") << std::optional<int>();
    }

    void resumesWhateverTheSenderDoes()
    {
        QFETCH(QString, ending);
        QFETCH(std::optional<int>, expected);
        auto *answerer = new Answerer;
        QPointer<Answerer> guard(answerer);
        auto out = std::make_shared<Outcome>();
        QCoro::Task<void> task = awaitAnswer(answerer, out);
        QVERIFY(!out->resumed);
        if (ending == u"delete") {
            QObject::connect(answerer, &Answerer::answered, answerer, [answerer] { delete answerer; });
            emit answerer->answered(1);
        } else if (ending == u"deleteLater") {
            QObject::connect(answerer, &Answerer::answered, answerer, &QObject::deleteLater);
            emit answerer->answered(2);
        } else if (ending == u"stay") {
            emit answerer->answered(3);
        } else {
            delete answerer;
        }
        // Never resumed inside the emission: the sender's own code runs to its end first.
        QVERIFY(!out->resumed);
        QTRY_VERIFY(out->resumed);
        QCOMPARE(out->code, expected);
        // A second answer does not resume the finished wait again.
        if (guard)
            emit guard->answered(9);
        QTest::qWait(10);
        QCOMPARE(out->code, expected);
        delete guard.data();
    }

    void senderGoneBeforeTheWaitResumesAtOnce()
    {
        QPointer<Answerer> gone;
        auto out = std::make_shared<Outcome>();
        QCoro::Task<void> task = awaitAnswer(gone.data(), out);
        QVERIFY(out->resumed);
        QCOMPARE(out->code, std::nullopt);
    }
};

QV_TEST_MAIN(TstSignalWait)

} // namespace signal_wait_test

#include "tst_signal_wait.moc"
