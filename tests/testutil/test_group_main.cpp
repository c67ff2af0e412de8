// The entry point of a test folder's executable: `<executable> <ClassName>
// [QTest options]` runs one registered class under the application object it
// asked for; without a class name it lists them (status 2), and `--help` or
// `-h` lists them on standard output (status 0). Without a display the classes
// run on the offscreen platform, as under ctest.
#include "testutil/program_usage.h"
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

namespace {

void printUsage(std::FILE *to, char **argv)
{
    const char *name = qv::program::programName(argv);
    std::fprintf(to,
                 "usage: %s <test class> [QTest options] [test function[:data tag]]...\n"
                 "`%s <test class> -help` lists QTest's options. Without a display the classes run on\n"
                 "the offscreen platform.\ntest classes:\n",
                 name, name);
    for (const auto &[className, entry] : testClasses())
        std::fprintf(to, "  %s\n", className.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    if (qv::program::asksForHelp(argc, argv)) {
        printUsage(stdout, argv);
        return 0;
    }
    const auto &classes = testClasses();
    const auto found = argc >= 2 ? classes.find(argv[1]) : classes.end();
    if (found == classes.end()) {
        printUsage(stderr, argv);
        return 2;
    }
    qv::program::offscreenWithoutDisplay();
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
