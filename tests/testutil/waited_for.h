#pragma once

// A wait inside a test's helper that gives a value (and so cannot QVERIFY):
// one waited in vain fails the test where it waited, saying what it waited
// for, and the helper hands its caller the false (or an empty value) to
// stop at once.
//
//     if (!qv::test::waitedFor(QTest::qWaitFor(opened, 30000), "the prompt to open"))
//         return false;

#include <QString>
#include <QTest>

#include <source_location>

namespace qv::test {

[[nodiscard]] inline bool waitedFor(bool met, const QString &what,
                                    const std::source_location at = std::source_location::current())
{
    if (!met)
        QTest::qFail(qPrintable(QStringLiteral("waited in vain for ") + what), at.file_name(), int(at.line()));
    return met;
}

} // namespace qv::test
