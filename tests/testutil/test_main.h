#pragma once

// The test classes of one test folder are linked into one executable
// (tests/testutil/test_group_main.cpp); each class registers itself here in
// place of QTEST_MAIN and runs as `<executable> <ClassName> [QTest options]`,
// so ctest still runs one process per class.

// QCOMPARE on two JSON values weighs QTest's qfloat16 overload too, and the
// JSON type's conversion to it needs qfloat16 complete.
#include <QFloat16>
#include <QStringList>
#include <QTest>

// QTRY_VERIFY, QTRY_VERIFY2 and QTRY_COMPARE wait up to 30 s instead of 5 s:
// the bound only ends a test whose state never comes (they return as soon as
// it holds), and a machine running twice as many tests as it has cores beside
// a build took longer than 5 s for states that did come.
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 30000)
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, 30000)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, 30000)

namespace qv::test {

// The application object a class runs under: the widest the executable links
// (as QTEST_MAIN chooses it) or a QCoreApplication (as QTEST_GUILESS_MAIN).
enum class TestApp { Gui, Core };

using TestRunner = int (*)(int argc, char **argv);

bool registerTestClass(const char *name, TestApp app, TestRunner run);

// The arguments that start this executable again on the running class, with
// `arguments` after them (a test that runs one of its own functions in a child).
QStringList childArguments(const QStringList &arguments);

} // namespace qv::test

#define QV_TEST_MAIN_IMPL(TestObject, app)                                                                    \
    [[maybe_unused]] static const bool qvTestRegistered_##TestObject = ::qv::test::registerTestClass(        \
        #TestObject, app, [](int argc, char **argv) {                                                        \
            TestObject tc;                                                                                   \
            return QTest::qExec(&tc, argc, argv);                                                            \
        });

#define QV_TEST_MAIN(TestObject) QV_TEST_MAIN_IMPL(TestObject, ::qv::test::TestApp::Gui)
#define QV_TEST_GUILESS_MAIN(TestObject) QV_TEST_MAIN_IMPL(TestObject, ::qv::test::TestApp::Core)
