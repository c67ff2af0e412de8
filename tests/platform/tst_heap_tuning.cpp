#include "platform/heap_tuning.h"

#include "testutil/test_main.h"

#include <QList>
#include <QString>
#include <QTest>

#include <sys/resource.h>

namespace tst_heap_tuning {

namespace {

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A list read again and again, as the conversation list is: one buffer of
// about 1 MB and 40,000 short texts, all freed before the next read.
qsizetype readList()
{
    QList<QString> rows;
    rows.reserve(40'000);
    for (int i = 0; i < 40'000; ++i)
        rows.append(QStringLiteral("conversation title %1").arg(i));
    return rows.size();
}

} // namespace

class TestHeapTuning : public QObject
{
    Q_OBJECT

private slots:
    // With the program's settings the second read takes its memory from what
    // the first one freed; under the C library's adaptive limits that memory
    // went back to the system and the read faulted it in again (hundreds of
    // faults).
    void secondReadReusesFreedMemory()
    {
        if (!qv::tuneHeapForReuse())
            QSKIP("this C library has no heap settings");
        QCOMPARE(readList(), 40'000);
        const long before = minorFaults();
        QCOMPARE(readList(), 40'000);
        // Some slack for the test framework's own allocations.
        QCOMPARE_LT(minorFaults() - before, 32);
    }
};

QV_TEST_GUILESS_MAIN(TestHeapTuning)

} // namespace tst_heap_tuning

#include "tst_heap_tuning.moc"
