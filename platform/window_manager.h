#pragma once

#include "platform/window_context.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

// The process's windows: one main window and any number of secondary windows,
// each with its own WindowContext (engine, widget, per-window objects).
//
// A new window is equipped in this order: the engine setups of its kind run
// (the host installs its channels there), then the window starter (the
// application's entry for that window). Secondary windows start hidden; the
// application shows them when it has sized them.
//
// All of it runs on the UI thread.
class WindowManager : public QObject
{
    Q_OBJECT
public:
    using Setup = std::function<void(WindowContext &)>;

    explicit WindowManager(QObject *parent = nullptr);
    ~WindowManager() override;
    Q_DISABLE_COPY(WindowManager)

    // The process's manager (the latest one created that still lives), or null.
    static WindowManager *instance();

    // Runs `setup` on the engine of every window of `kind` created from now on,
    // in the order the setups were added. This is where channels are placed per
    // window kind.
    void addEngineSetup(WindowKind kind, Setup setup);
    // The application's entry, run for every new window after its engine setups.
    void setWindowStarter(Setup starter);

    // The main window (id "0"). There is only ever one: a second request is
    // refused with a log line and gives null.
    WindowContext *createMainWindow();
    WindowContext *mainWindow() const { return m_main; }

    // A hidden secondary window started with {"multi_window", id, argumentsJson}.
    // Gives its id.
    QString createWindow(const QString &argumentsJson);
    // The ids of the secondary windows that exist, oldest first.
    QStringList windowIds() const;
    // Any window by id (the main window too), or null.
    WindowContext *window(const QString &id) const;

    // False when no window has that id. Closing the main window follows its
    // close rule (the host makes it hide).
    bool show(const QString &id);
    bool hide(const QString &id);
    bool close(const QString &id);

    // Shows, raises and focuses the main window; nothing when there is none.
    void frontMainWindow();

    // Closes every secondary window and destroys the main window (program end).
    void destroyAll();

signals:
    void windowCreated(const QString &id);
    // The set of windows changed: one was created or closed.
    void windowsChanged();

private:
    WindowContext *equip(WindowContext *context);
    void windowClosing(WindowContext *context);

    struct KindSetup {
        WindowKind kind;
        Setup setup;
    };
    std::vector<KindSetup> m_setups;
    Setup m_starter;
    QPointer<WindowContext> m_main;
    QMap<int, QPointer<WindowContext>> m_secondary; // by numeric id, so oldest first
    int m_nextId = 1;
};
