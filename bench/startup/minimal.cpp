// The yardstick of bench_startup: the smallest Qt Widgets program that shows a window.
#include <QApplication>
#include <QLabel>

#include "testutil/program_usage.h"

const char *const kUsage =
    "usage: bench_startup_minimal\n"
    "The yardstick of bench_startup: the smallest Qt Widgets program that shows a window (it runs\n"
    "until closed, offscreen without a display).\n";

int main(int argc, char *argv[])
{
    qv::program::answerHelp(argc, argv, kUsage);
    qv::program::offscreenWithoutDisplay();
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("minimal"));
    label.resize(320, 200);
    label.show();
    return QApplication::exec();
}
