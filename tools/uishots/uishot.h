#pragma once

// The screenshot registry of uishots. A page or widget joins with one entry in
// a shots_<feature>.cpp file of this folder:
//
//   QV_UISHOT(settings_page, 720, 900)
//   {
//       auto *page = new SettingsPage(ctx.window());   // fixture data, no network
//       return page;
//   }
//
// The function builds the widget (top level, no parent) from fixtures; uishots
// gives it the entry's size, shows it offscreen with animations off, lets the
// event loop settle and writes <name>.png. The look (theme, language, font
// scale) is already applied when the function runs. A shot of a dialog or
// popup returns a window-sized widget and opens the dialog over it, and names
// what must be on screen in `ctx.mustShow` (object names): uishots waits for
// them before it takes the picture and fails the shot when one never shows
// (or sets `ctx.ready` where nothing named shows what it waits for).

#include <QCoreApplication>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWidget>

#include <functional>
#include <vector>

class WindowContext;

class ShotContext
{
public:
    // A main-window context for pages that ask their window for per-window
    // objects (theme controller, preferences in a temporary folder...).
    WindowContext &window() const { return *m_window; }
    QString theme;    // "light" or "dark"
    QString language; // "zh" or "en"
    double fontScale = 1.0;
    QString fixturesDir; // a temporary folder for fixture files
    // Object names of widgets the picture must show (the sheet or dialog a shot
    // opens over its page, a row its page loads). Filled by the shot's function.
    QStringList mustShow;
    // What must hold before the picture is taken where no widget shows it (a
    // picture decoded off the UI thread); uishots waits for it as for
    // `mustShow` and fails the shot when it never holds.
    std::function<bool()> ready;

    WindowContext *m_window = nullptr;
};

struct ShotEntry
{
    QString name;
    QSize size;
    std::function<QWidget *(ShotContext &)> build;
};

// One round of the event loop for a shot that waits for something (a page
// loading, a video playing): what is pending runs, then the thread sleeps a
// little rather than asking again at once, which kept a processor busy for
// the whole wait.
inline void pumpShotEvents(int ms = 50)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    QThread::msleep(5);
}

namespace ShotRegistry {
bool add(ShotEntry entry);
const std::vector<ShotEntry> &all();
} // namespace ShotRegistry

#define QV_UISHOT(name, width, height)                                                                     \
    static QWidget *uishot_##name(ShotContext &ctx);                                                       \
    [[maybe_unused]] static const bool uishot_registered_##name =                                          \
        ShotRegistry::add({QStringLiteral(#name), QSize(width, height), &uishot_##name});                  \
    static QWidget *uishot_##name([[maybe_unused]] ShotContext &ctx)
