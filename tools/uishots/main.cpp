// uishots: every kit widget and page rendered offscreen into PNG files, with
// fixture data and no network.
//
//   uishots --out DIR [--theme light|dark] [--lang zh|en] [--scale F] [--only NAME[,NAME...]]
//   uishots --out DIR --all      (DIR/<theme>-<lang>/ for both themes and both languages)
//   uishots ... --check   (also measures every text; see legibility.h)
//   uishots --list
#include "tools/uishots/legibility.h"
#include "tools/uishots/uishot.h"

#include "app/core/theme/theme_controller.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/theme_look.h"
#include "platform/window_context.h"

#include <QApplication>
#include <QColor>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace ShotRegistry {

static std::vector<ShotEntry> &entries()
{
    static std::vector<ShotEntry> list;
    return list;
}

bool add(ShotEntry entry)
{
    entries().push_back(std::move(entry));
    return true;
}

const std::vector<ShotEntry> &all()
{
    std::sort(entries().begin(), entries().end(),
              [](const ShotEntry &a, const ShotEntry &b) { return a.name < b.name; });
    return entries();
}

} // namespace ShotRegistry

namespace {

// Chinese texts of the fixtures that an English page may show: contact,
// group and room names, gift names of the room catalogue, chat and moment
// texts written by users.
const QStringList kFixtureChinese = {
    QStringLiteral("项目组"), QStringLiteral("家人"),     QStringLiteral("发票"),     QStringLiteral("陈晓明"),
    QStringLiteral("新书到了"), QStringLiteral("李雷"),   QStringLiteral("红红"),     QStringLiteral("小明"),
    QStringLiteral("小红"),   QStringLiteral("周五分享会"), QStringLiteral("语音大厅"), QStringLiteral("玫瑰"),
    QStringLiteral("爱心"),   QStringLiteral("蛋糕"),     QStringLiteral("火箭"),     QStringLiteral("城堡"),
    QStringLiteral("大家好！"), QStringLiteral("大家好"),  QStringLiteral("经典"),     QStringLiteral("豪华"),
    QStringLiteral("超级无敌大棒棒糖"), QStringLiteral("好的，没问题"), QStringLiteral("工具"),
    QStringLiteral("金融"),   QStringLiteral("游戏"),     QStringLiteral("Mia 已上麦"), // a room's system line
    QStringLiteral("欢迎来到语音大厅"), QStringLiteral("Bob 的直播间"),
};

// Runs the event loop for `ms`, and for a few rounds at least: on a loaded
// machine one round can take the whole time, and what it posts (a queued
// re-layout, a sheet placed after its rows arrived) would miss the rendering.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < 8 || timer.elapsed() < ms; ++round)
        pumpShotEvents(20);
}

// Whether a visible widget named `name` is inside `root` or is a window of
// its own (a dialog opened over the page), with room on screen.
bool showsWidget(QWidget *root, const QString &name)
{
    const auto visible = [](const QWidget *w) { return w->isVisible() && !w->size().isEmpty(); };
    for (const QWidget *w : root->findChildren<QWidget *>(name))
        if (visible(w))
            return true;
    for (const QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name && visible(top))
            return true;
        for (const QWidget *w : top->findChildren<QWidget *>(name))
            if (visible(w))
                return true;
    }
    return false;
}

// Runs the event loop until every widget of `names` shows (a sheet opened
// after the page, rows its page loads), for `ms` at most. Returns those that
// never showed.
QStringList awaitShown(QWidget *root, const QStringList &names, int ms)
{
    QElapsedTimer timer;
    timer.start();
    QStringList missing = names;
    while (true) {
        missing.removeIf([root](const QString &name) { return showsWidget(root, name); });
        if (missing.isEmpty() || timer.elapsed() >= ms)
            return missing;
        settle(50);
    }
}

// Measures the texts of a rendered shot, writes them next to its PNG
// (<name>.texts.json) and, with `check`, prints what is not legible. Returns
// the number of findings.
int checkShot(const QString &name, QWidget *widget, const QImage &image, const QString &jsonFile,
              const QString &look, bool english, bool check)
{
    std::vector<legibility::TextProbe> probes = legibility::probe(widget);
    legibility::measure(probes, image);
    QSaveFile json(jsonFile);
    if (json.open(QIODevice::WriteOnly)) {
        json.write(QJsonDocument(legibility::toJson(probes)).toJson(QJsonDocument::Indented));
        json.commit();
    }
    if (!check)
        return 0;
    int findings = 0;
    for (const legibility::Finding &f : legibility::judge(probes, english, kFixtureChinese)) {
        ++findings;
        const auto &p = f.probe;
        if (f.problem == u"overlap") {
            std::fprintf(stderr, "illegible: %s %s overlap: %s %s \"%s\" at %d,%d %dx%d under \"%s\"\n",
                         qPrintable(name), qPrintable(look), qPrintable(p.kind), qPrintable(p.objectName),
                         qPrintable(p.text.left(60)), p.rect.x(), p.rect.y(), p.rect.width(), p.rect.height(),
                         qPrintable(f.other.left(60)));
            continue;
        }
        std::fprintf(stderr,
                     "illegible: %s %s %s: %s %s \"%s\" at %d,%d %dx%d, %.0f px, contrast %.2f (%s on %s)\n",
                     qPrintable(name), qPrintable(look), qPrintable(f.problem), qPrintable(p.kind),
                     qPrintable(p.objectName), qPrintable(p.text.left(60)), p.rect.x(), p.rect.y(), p.rect.width(),
                     p.rect.height(), p.pixelSize, p.contrast, qPrintable(QColor(p.ink).name()),
                     qPrintable(QColor(p.background).name()));
    }
    return findings;
}

int render(const QString &outDir, const QString &theme, const QString &lang, double scale,
           const QStringList &only, bool check)
{
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "uishots: cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    const ThemeMode mode = theme == u"light" ? ThemeMode::Light : ThemeMode::Dark;
    ThemeLook::instance().setPlatformDark(mode == ThemeMode::Dark);
    ThemeLook::instance().apply(mode, ThemeController::clampFontScale(scale), lang);

    QTemporaryDir fixtures;
    WindowContext window(QStringLiteral("0"), WindowKind::Main, {});
    ShotContext ctx;
    ctx.theme = theme;
    ctx.language = lang;
    ctx.fontScale = scale;
    ctx.fixturesDir = fixtures.path();
    ctx.m_window = &window;
    window.set<PreferenceStore>(std::make_unique<PreferenceStore>(fixtures.filePath(QStringLiteral("preferences.json"))));

    int written = 0;
    int illegible = 0;
    int failed = 0;
    int unshown = 0;
    const QString look = theme + u'-' + lang;
    for (const ShotEntry &entry : ShotRegistry::all()) {
        if (!only.isEmpty() && !only.contains(entry.name))
            continue;
        ctx.mustShow.clear();
        ctx.ready = nullptr;
        QWidget *widget = entry.build(ctx);
        if (!widget) {
            std::fprintf(stderr, "uishots: %s built nothing\n", qPrintable(entry.name));
            ++failed;
            continue;
        }
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->resize(entry.size);
        widget->show();
        settle(150);
        if (!ctx.mustShow.isEmpty()) {
            const QStringList missing = awaitShown(widget, ctx.mustShow, 8000);
            if (!missing.isEmpty()) {
                std::fprintf(stderr, "uishots: %s %s shows no %s\n", qPrintable(entry.name), qPrintable(look),
                             qPrintable(missing.join(QStringLiteral(", "))));
                ++unshown;
            }
            settle(100); // the sheet's own layout and paint
        }
        if (ctx.ready) {
            QElapsedTimer clock;
            clock.start();
            while (!ctx.ready() && clock.elapsed() < 8000)
                settle(50);
            if (!ctx.ready()) {
                std::fprintf(stderr, "uishots: %s %s never came to show what it waits for\n", qPrintable(entry.name),
                             qPrintable(look));
                ++unshown;
            }
            settle(50);
        }
        const QString file = QDir(outDir).filePath(entry.name + QStringLiteral(".png"));
        const QImage image = widget->grab().toImage();
        illegible += checkShot(entry.name, widget, image,
                               QDir(outDir).filePath(entry.name + QStringLiteral(".texts.json")), look,
                               lang == u"en", check);
        if (!image.save(file)) {
            std::fprintf(stderr, "uishots: cannot write %s\n", qPrintable(file));
            delete widget;
            return 1;
        }
        delete widget;
        settle(10);
        ++written;
        std::printf("%s\n", qPrintable(file));
    }
    if (failed > 0) {
        std::fprintf(stderr, "uishots: %d shots could not be built\n", failed);
        return 1;
    }
    if (unshown > 0) {
        std::fprintf(stderr, "uishots: %d shots lack what they show in %s\n", unshown, qPrintable(look));
        return 3;
    }
    if (illegible > 0) {
        std::fprintf(stderr, "uishots: %d texts are not legible in %s\n", illegible, qPrintable(look));
        return 3;
    }
    return written > 0 || only.isEmpty() ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Caches and preferences of the shots stay in a folder of their own.
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // web view shots
    QApplication app(argc, argv);
    QApplication::setCursorFlashTime(0); // no blinking caret in a shot
    ThemeLook::setAnimationsEnabled(false);
    AppImageCache::manager().setOffline(true); // pictures come from fixtures only

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the kit widgets and pages into PNG files."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Output folder."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("theme"), QStringLiteral("light or dark (default light)."), QStringLiteral("THEME"),
                      QStringLiteral("light")});
    parser.addOption({QStringLiteral("lang"), QStringLiteral("zh or en (default zh)."), QStringLiteral("LANG"),
                      QStringLiteral("zh")});
    parser.addOption({QStringLiteral("scale"), QStringLiteral("Font scale (default 1.0)."), QStringLiteral("F"),
                      QStringLiteral("1.0")});
    parser.addOption({QStringLiteral("only"), QStringLiteral("Only these shots (comma-separated)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("all"), QStringLiteral("Both themes and both languages, in DIR/<theme>-<lang>/.")});
    parser.addOption({QStringLiteral("list"), QStringLiteral("Lists the shots.")});
    parser.addOption({QStringLiteral("check"),
                      QStringLiteral("Fails on texts that are not legible (contrast, cut, Chinese on an English page).")});
    // Help and errors return from here (rather than QCommandLineParser's
    // exit), so that the temporary folder above is removed.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "uishots: %s\n", qPrintable(parser.errorText()));
        return 1;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }

    if (parser.isSet(QStringLiteral("list"))) {
        for (const ShotEntry &entry : ShotRegistry::all())
            std::printf("%s %dx%d\n", qPrintable(entry.name), entry.size.width(), entry.size.height());
        return 0;
    }
    const QString out = parser.value(QStringLiteral("out"));
    if (out.isEmpty()) {
        std::fprintf(stderr, "uishots: --out DIR is required\n");
        return 1;
    }
    const QString theme = parser.value(QStringLiteral("theme"));
    const QString lang = parser.value(QStringLiteral("lang"));
    bool scaleOk = false;
    const double scale = parser.value(QStringLiteral("scale")).toDouble(&scaleOk);
    if ((theme != u"light" && theme != u"dark") || (lang != u"zh" && lang != u"en") || !scaleOk) {
        std::fprintf(stderr, "uishots: --theme light|dark, --lang zh|en, --scale F\n");
        return 1;
    }
    QStringList only;
    if (parser.isSet(QStringLiteral("only")))
        only = parser.value(QStringLiteral("only")).split(u',', Qt::SkipEmptyParts);

    const bool check = parser.isSet(QStringLiteral("check"));

    if (parser.isSet(QStringLiteral("all"))) {
        int worst = 0;
        for (const QString &t : {QStringLiteral("light"), QStringLiteral("dark")})
            for (const QString &l : {QStringLiteral("zh"), QStringLiteral("en")}) {
                const int rc = render(QDir(out).filePath(t + u'-' + l), t, l, scale, only, check);
                if (rc == 1)
                    return rc;
                worst = std::max(worst, rc);
            }
        return worst;
    }
    return render(out, theme, lang, scale, only, check);
}
