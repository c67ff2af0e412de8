/*
 * Keeps the registry of windows and takes each one from creation to deletion. Both create methods
 * list the new context first and then pass it to equip(), which ties the widget's closing signal
 * to windowClosing(). Entries are taken out of the registry only there; destroyAll() calls it
 * directly for a context whose widget is gone.
 */
#include "platform/window_manager.h"

#include "platform/host_window.h"
#include "platform/log.h"

namespace {
QPointer<WindowManager> &windowManagerCurrent()
{
    static QPointer<WindowManager> manager;
    return manager;
}
} // namespace

WindowManager::WindowManager(QObject *parent)
    : QObject(parent)
{
    // The newest manager takes over the shared pointer. QPointer empties itself when that manager
    // is deleted, so nothing has to reset it.
    windowManagerCurrent() = this;
}

WindowManager::~WindowManager()
{
    // Must run here, while the connections to this object still stand; in the QObject base
    // destructor a closing widget could no longer reach windowClosing().
    destroyAll();
}

WindowManager *WindowManager::instance()
{
    return windowManagerCurrent();
}

void WindowManager::addEngineSetup(WindowKind kind, Setup setup)
{
    m_setups.push_back(KindSetup{kind, std::move(setup)});
}

void WindowManager::setWindowStarter(Setup starter)
{
    m_starter = std::move(starter);
}

WindowContext *WindowManager::createMainWindow()
{
    if (m_main) {
        qv::log::line(qv::log::platform(), u"desktop notify: ", QStringLiteral("丢掉重复主窗"));
        return nullptr;
    }
    auto *context = new WindowContext(QStringLiteral("0"), WindowKind::Main, {}, this);
    // Set before equip(), so a setup that asks for window "0" finds it. Secondary ids count from 1
    // and cannot clash.
    m_main = context;
    return equip(context);
}

QString WindowManager::createWindow(const QString &argumentsJson)
{
    const int number = m_nextId++;
    const QString id = QString::number(number);
    auto *context = new WindowContext(id, WindowKind::Secondary, {QStringLiteral("multi_window"), id, argumentsJson}, this);
    // Listed before anything runs in it: its own start-up may look itself up.
    m_secondary.insert(number, context);
    // Goes out before equip(): listeners already find the id in windowIds(), though no setup has
    // run for the window yet.
    emit windowsChanged();
    equip(context);
    return id;
}

WindowContext *WindowManager::equip(WindowContext *context)
{
    QPointer<WindowContext> guard(context);
    // Connected before the setups run, so a close from inside one is already handled.
    connect(context->window(), &HostWindow::closing, this, [this, guard] {
        if (guard)
            windowClosing(guard);
    });
    for (const KindSetup &s : m_setups) {
        if (s.kind == context->kind() && guard)
            s.setup(*context);
    }
    if (guard)
        emit windowCreated(context->id());
    if (m_starter && guard)
        m_starter(*context);
    // Null when something that ran above deleted the context.
    return guard;
}

QStringList WindowManager::windowIds() const
{
    QStringList ids;
    for (auto it = m_secondary.cbegin(); it != m_secondary.cend(); ++it) {
        if (it.value())
            ids.append(QString::number(it.key()));
    }
    return ids;
}

WindowContext *WindowManager::window(const QString &id) const
{
    if (m_main && m_main->id() == id)
        return m_main;
    bool ok = false;
    const int number = id.toInt(&ok);
    // A number that is not listed yields a null QPointer, so unknown ids and non-numeric text both
    // give null.
    return ok ? m_secondary.value(number).data() : nullptr;
}

bool WindowManager::show(const QString &id)
{
    WindowContext *context = window(id);
    if (!context || !context->window())
        return false;
    context->window()->showAndFocus();
    return true;
}

bool WindowManager::hide(const QString &id)
{
    WindowContext *context = window(id);
    if (!context || !context->window())
        return false;
    context->window()->hide();
    return true;
}

bool WindowManager::close(const QString &id)
{
    WindowContext *context = window(id);
    if (!context || !context->window())
        return false;
    // True means the request was passed on, not that the window has gone.
    context->window()->close();
    return true;
}

void WindowManager::frontMainWindow()
{
    if (m_main && m_main->window())
        m_main->window()->showAndFocus();
}

void WindowManager::windowClosing(WindowContext *context)
{
    // Sent while the context is still listed, so handlers can look it up by id.
    emit context->aboutToClose();
    if (context->window())
        context->window()->hide();
    if (context == m_main) {
        m_main = nullptr;
    } else {
        bool ok = false;
        m_secondary.remove(context->id().toInt(&ok));
    }
    // Later: the close may have started inside one of the window's own handlers.
    context->deleteLater();
    emit windowsChanged();
}

void WindowManager::destroyAll()
{
    // A copy, because windowClosing() removes entries from m_secondary during the loop. The main
    // window goes last.
    QList<WindowContext *> all;
    for (const auto &context : std::as_const(m_secondary)) {
        if (context)
            all.append(context);
    }
    if (m_main)
        all.append(m_main);
    for (WindowContext *context : all) {
        if (HostWindow *w = context->window()) {
            // Lifted first, so the window's close rule does not hold it back.
            w->setPreventClose(false);
            w->close();
        } else {
            windowClosing(context); // its widget is already gone
        }
    }
}
