#pragma once

#include "platform/engine.h"
#include "platform/preference_store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

class HostWindow;
class QWidget;

enum class WindowKind {
    Main,      // the one main window (home shell)
    Secondary, // moments, DApp and call windows
};

// Everything one window owns: its top-level widget, its engine, the argument
// list it was started with, and the objects the application keeps per window
// (session services, theme controller, wallet services, notification
// service...). Nothing per window is a process static: code that needs "the"
// instance of such an object asks the window's context.
//
// Per-window objects are destroyed with the context, newest first, before the
// engine and the widget.
class WindowContext : public QObject
{
    Q_OBJECT
public:
    WindowContext(QString id, WindowKind kind, QStringList arguments, QObject *parent = nullptr);
    ~WindowContext() override;
    Q_DISABLE_COPY(WindowContext)

    const QString &id() const { return m_id; }
    WindowKind kind() const { return m_kind; }
    bool isMain() const { return m_kind == WindowKind::Main; }
    // Empty for the main window; {"multi_window", id, JSON text} for a secondary one.
    const QStringList &arguments() const { return m_arguments; }

    Engine *engine() const { return m_engine.get(); }
    HostWindow *window() const;

    // This window's view of the user's preferences (one backend per file in the process).
    PreferenceStore &preferences()
    {
        return ensure<PreferenceStore>([] { return std::make_unique<PreferenceStore>(); });
    }

    // The context of the window that holds `widget`, or null.
    static WindowContext *of(const QWidget *widget);

    template<class T>
    T *find() const
    {
        for (const Slot &slot : m_objects)
            if (slot.type == std::type_index(typeid(T)))
                return static_cast<T *>(slot.object.get());
        return nullptr;
    }

    // Keeps `object` as this window's T; an earlier T is replaced.
    template<class T>
    T &set(std::unique_ptr<T> object)
    {
        T *raw = object.get();
        remove<T>();
        m_objects.push_back(Slot{std::type_index(typeid(T)), std::shared_ptr<void>(std::move(object))});
        return *raw;
    }

    // This window's T, made by `make()` (returning std::unique_ptr<T>) on first use.
    template<class T, class Make>
    T &ensure(Make make)
    {
        if (T *existing = find<T>())
            return *existing;
        return set<T>(make());
    }

    template<class T>
    void remove()
    {
        for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
            if (it->type == std::type_index(typeid(T))) {
                auto keep = std::move(it->object);
                m_objects.erase(it);
                return; // `keep` deletes the object after it left the list
            }
        }
    }

signals:
    // The window is closing: the last moment to stop what it runs (web views, media).
    void aboutToClose();

private:
    struct Slot {
        std::type_index type;
        std::shared_ptr<void> object;
    };

    QString m_id;
    WindowKind m_kind;
    QStringList m_arguments;
    std::unique_ptr<Engine> m_engine;
    QPointer<HostWindow> m_window;
    std::vector<Slot> m_objects;
};
