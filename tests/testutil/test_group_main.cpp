// The entry point of a test folder's executable: `<executable> <ClassName>
// [QTest options]` runs one registered class under the application object it
// asked for; without a class name it lists them.
#include "testutil/test_main.h"

#include <QCoreApplication>
#if defined(QT_WIDGETS_LIB)
#include <QApplication>
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
#endif

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TestClassEntry
{
    qv::test::TestApp app;
    qv::test::TestRunner run;
};

std::map<std::string, TestClassEntry> &testClasses()
{
    static std::map<std::string, TestClassEntry> entries;
    return entries;
}

QString runningTestClass;

} // namespace

namespace qv::test {

bool registerTestClass(const char *name, TestApp app, TestRunner run)
{
    testClasses().emplace(name, TestClassEntry{app, run});
    return true;
}

QStringList childArguments(const QStringList &arguments)
{
    return QStringList{runningTestClass} + arguments;
}

} // namespace qv::test

int main(int argc, char **argv)
{
    const auto &classes = testClasses();
    const auto found = argc >= 2 ? classes.find(argv[1]) : classes.end();
    if (found == classes.end()) {
        std::fprintf(stderr, "usage: %s <test class> [QTest options]\ntest classes:\n", argv[0]);
        for (const auto &[name, entry] : classes)
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    runningTestClass = QString::fromLatin1(argv[1]);

    // QTest sees the program name and the options, as under QTEST_MAIN.
    std::vector<char *> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    int count = argc - 1;

    std::unique_ptr<QCoreApplication> app;
    if (found->second.app == qv::test::TestApp::Gui) {
#if defined(QT_WIDGETS_LIB)
        app = std::make_unique<QApplication>(count, args.data());
#elif defined(QT_GUI_LIB)
        app = std::make_unique<QGuiApplication>(count, args.data());
#endif
    }
    if (!app)
        app = std::make_unique<QCoreApplication>(count, args.data());
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    const int status = found->second.run(count, args.data());
    app.reset();
    return status;
}
