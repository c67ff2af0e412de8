// The yardstick of bench_startup: the smallest Qt Widgets program that shows a window.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("minimal"));
    label.resize(320, 200);
    label.show();
    return QApplication::exec();
}
