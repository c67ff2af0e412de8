/*
 * Checks the method calls that pass between application and host over named channels of an engine.
 * A call goes through the event loop to the handler registered for its channel, and the handler
 * answers through a reply object, at once or later. The tests cover each kind of answer, the
 * separate handlers of the two sides, and calls whose handler or engine has gone. Callers either
 * await the result with QCoro or pass a callback; both need a running event loop, which waitFor()
 * and the QTRY macros provide.
 */
#include "platform/engine.h"
#include "testutil/test_main.h"

#include <QTest>

#include <qcoro/qcorotask.h>

namespace tst_engine {

class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void repliesOfEveryKind()
    {
        Engine engine(QStringLiteral("main"));
        engine.setMethodCallHandler(QStringLiteral("demo"), [](const MethodCall &call, MethodReply reply) {
            if (call.method == u"echo")
                reply(MethodResult::success(call.arguments));
            else if (call.method == u"fail")
                reply(MethodResult::error(QStringLiteral("E1"), QStringLiteral("bad"), QVariantMap{{"k", 1}}));
            else
                reply(MethodResult::notImplemented());
        });

        // One value of each kind the channel carries, with nested ones among them. The byte array
        // states its length of 2 because it begins with a zero byte, where a plain C string would
        // end.
        const QVariantMap args{
            {"null", QVariant()}, {"b", true}, {"i", 42}, {"d", 1.5}, {"s", QStringLiteral("t")},
            {"bytes", QByteArray("\x00\x01", 2)}, {"list", QVariantList{1, "x"}}, {"map", QVariantMap{{"a", 2}}}};

        // QCoro::waitFor runs the event loop until the call is answered.
        auto call = [&](const char *channel, const char *method, QVariant a = {}) {
            return QCoro::waitFor(engine.invokeMethod(QString::fromLatin1(channel), QString::fromLatin1(method), a));
        };
        MethodResult r = call("demo", "echo", args);
        QCOMPARE(r.kind(), MethodResult::Kind::Success);
        QCOMPARE(r.value().toMap(), args);

        // An error brings all three parts across: code, message and structured details.
        r = call("demo", "fail");
        QCOMPARE(r.kind(), MethodResult::Kind::Error);
        QCOMPARE(r.errorCode(), QStringLiteral("E1"));
        QCOMPARE(r.errorMessage(), QStringLiteral("bad"));
        QCOMPARE(r.errorDetails().toMap().value("k").toInt(), 1);

        r = call("demo", "nope");
        QCOMPARE(r.kind(), MethodResult::Kind::NotImplemented);

        // A channel nobody listens on is told apart from an unknown method.
        r = call("absent", "echo");
        QCOMPARE(r.kind(), MethodResult::Kind::MissingChannel);
    }

    // The handler may keep the reply and use it after it has returned; the call stays open until
    // then.
    void handlerRunsLaterAndMayAnswerLater()
    {
        Engine engine(QStringLiteral("w"));
        MethodReply pending;
        bool handled = false;
        engine.setMethodCallHandler(QStringLiteral("slow"), [&](const MethodCall &, MethodReply reply) {
            handled = true;
            // Moved out of the handler, so that the test decides when the answer is given.
            pending = std::move(reply);
        });
        std::optional<MethodResult> got;
        engine.invokeMethod(QStringLiteral("slow"), QStringLiteral("m"), {}, [&](MethodResult r) { got = r; });
        QVERIFY(!handled); // never inside the invoke call
        QTRY_VERIFY(handled);
        // The handler has run and returned, but that alone does not finish the call.
        QVERIFY(!got);
        // The callback runs directly inside this call: got is checked below without going back to
        // the event loop. The first answer wins, so the value is 7 and not 8.
        pending(MethodResult::success(7));
        pending(MethodResult::success(8)); // a second answer is dropped
        QVERIFY(got);
        QCOMPARE(got->value().toInt(), 7);
    }

    void rejectsValuesTheCodecCannotCarry()
    {
        Engine engine(QStringLiteral("w"));
        bool reached = false;
        engine.setMethodCallHandler(QStringLiteral("c"), [&](const MethodCall &, MethodReply reply) {
            reached = true;
            reply(MethodResult::success());
        });
        std::optional<MethodResult> got;
        // QPoint is a valid QVariant but not a type the channel can carry. It sits inside a map,
        // so the check has to look into containers. The caller gets an error answer and the
        // handler is never entered.
        engine.invokeMethod(QStringLiteral("c"), QStringLiteral("m"), QVariantMap{{"p", QPoint(1, 2)}},
                            [&](MethodResult r) { got = r; });
        QTRY_VERIFY(got.has_value());
        QCOMPARE(got->kind(), MethodResult::Kind::Error);
        QCOMPARE(got->errorCode(), QStringLiteral("invalid-argument"));
        QVERIFY(!reached);
    }

    // The two sides of a channel are apart: the host answers the application's
    // calls, the application answers the host's calls ("onClick").
    void bothSidesOfAChannel()
    {
        Engine engine(QStringLiteral("w"));
        engine.setMethodCallHandler(QStringLiteral("c"), [](const MethodCall &, MethodReply r) {
            r(MethodResult::success(QStringLiteral("host")));
        });
        // The engine's handler above is the host side; the one set through this object is the
        // application side. Both use the name "c" and neither replaces the other.
        MethodChannel channel(&engine, QStringLiteral("c"));
        QStringList appCalls;
        channel.setMethodCallHandler([&](const MethodCall &call, MethodReply r) {
            appCalls.append(call.method);
            r(MethodResult::success(QStringLiteral("app")));
        });
        QVERIFY(engine.hasApplicationHandler(QStringLiteral("c")));

        // A call made through the channel goes to the host, so the answer is "host" and the
        // application's own handler sees nothing.
        QCOMPARE(QCoro::waitFor(channel.invokeMethod(QStringLiteral("m"))).value().toString(), QStringLiteral("host"));
        QVERIFY(appCalls.isEmpty());

        std::optional<MethodResult> got;
        engine.invokeApplicationMethod(QStringLiteral("c"), QStringLiteral("onClick"), {},
                                       [&](MethodResult r) { got = r; });
        QTRY_VERIFY(got.has_value());
        QCOMPARE(got->value().toString(), QStringLiteral("app"));
        QCOMPARE(appCalls, QStringList{QStringLiteral("onClick")});

        // Not awaited, and a channel the application does not listen on.
        engine.invokeApplicationMethod(QStringLiteral("c"), QStringLiteral("onClick"));
        QTRY_COMPARE(appCalls.size(), 2);
        // Emptied so that the wait below cannot be satisfied by the earlier answer.
        got.reset();
        engine.invokeApplicationMethod(QStringLiteral("other"), QStringLiteral("x"), {},
                                       [&](MethodResult r) { got = r; });
        QTRY_VERIFY(got.has_value());
        QCOMPARE(got->kind(), MethodResult::Kind::MissingChannel);
    }

    void removedHandlerAndDeadEngineStillAnswer()
    {
        // Made with new because the test deletes it by hand while a call is still under way.
        auto *engine = new Engine(QStringLiteral("w"));
        engine->setMethodCallHandler(QStringLiteral("c"), [](const MethodCall &, MethodReply r) { r(MethodResult::success()); });
        // A null handler removes the registration, and the channel then answers like one that
        // never had a listener.
        engine->setMethodCallHandler(QStringLiteral("c"), nullptr);
        QVERIFY(!engine->hasHandler(QStringLiteral("c")));
        std::optional<MethodResult> first, second;
        engine->invokeMethod(QStringLiteral("c"), QStringLiteral("m"), {}, [&](MethodResult r) { first = r; });
        QTRY_VERIFY(first.has_value());
        QCOMPARE(first->kind(), MethodResult::Kind::MissingChannel);

        // The handler is back, so a delivered call would give Success. The engine is deleted
        // before the event loop can deliver it, and the caller gets MissingChannel instead.
        // Without any answer, a coroutine awaiting the call would never resume.
        engine->setMethodCallHandler(QStringLiteral("c"), [](const MethodCall &, MethodReply r) { r(MethodResult::success()); });
        engine->invokeMethod(QStringLiteral("c"), QStringLiteral("m"), {}, [&](MethodResult r) { second = r; });
        delete engine;
        QTRY_VERIFY(second.has_value());
        QCOMPARE(second->kind(), MethodResult::Kind::MissingChannel);
    }
};

QV_TEST_MAIN(TestEngine)

} // namespace tst_engine

#include "tst_engine.moc"
