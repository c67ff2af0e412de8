/*
 * Asks the desktop portal for files over the session bus without blocking. choose() works out the
 * path of the request object from a token, has a PortalAnswer listen there, and only then sends
 * the call. The call's reply merely confirms the path; the chosen files arrive in the Response
 * signal. PortalAnswer holds both callbacks, runs at most one of them and then deletes itself.
 */
#include "app/ui/app_file_portal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kPortalRequest = QStringLiteral("org.freedesktop.portal.Request");

// One rule of a filter: 0 and a glob pattern.
struct PortalRule
{
    uint kind = 0;
    QString pattern;
};

struct PortalFilter
{
    QString name;
    QList<PortalRule> rules;
};

// Written as a structure of an unsigned number and a string; the reading operator must keep the
// same field order.
QDBusArgument &operator<<(QDBusArgument &arg, const PortalRule &rule)
{
    arg.beginStructure();
    arg << rule.kind << rule.pattern;
    arg.endStructure();
    return arg;
}

// Registering a type with QtDBus needs both directions, even though filters are only sent here.
const QDBusArgument &operator>>(const QDBusArgument &arg, PortalRule &rule)
{
    arg.beginStructure();
    arg >> rule.kind >> rule.pattern;
    arg.endStructure();
    return arg;
}

// The nested list is written with the rule operator above, giving a string followed by an array of
// structures.
QDBusArgument &operator<<(QDBusArgument &arg, const PortalFilter &filter)
{
    arg.beginStructure();
    arg << filter.name << filter.rules;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, PortalFilter &filter)
{
    arg.beginStructure();
    arg >> filter.name >> filter.rules;
    arg.endStructure();
    return arg;
}

} // namespace

// The macro specialises a Qt template, so it must stand at global scope; the unnamed namespace is
// closed and reopened around it.
Q_DECLARE_METATYPE(PortalRule)
Q_DECLARE_METATYPE(PortalFilter)

namespace {

void registerPortalTypes()
{
    // The static initialiser runs once, on the first call. Without the registration, QtDBus could
    // not write filters held in a QVariant.
    static const bool once = [] {
        qDBusRegisterMetaType<PortalRule>();
        qDBusRegisterMetaType<QList<PortalRule>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<QList<PortalFilter>>();
        return true;
    }();
    Q_UNUSED(once);
}

// A folder as the portal takes it: its bytes with a closing NUL.
QByteArray portalFolderBytes(const QString &path)
{
    // "/home" becomes six bytes, the last one zero. As a byte array it can carry names that are
    // not valid text.
    QByteArray bytes = QFile::encodeName(path);
    bytes.append('\0');
    return bytes;
}

QString portalParentWindow(QWidget *parent)
{
    // An empty string means no parent window. On X11 the window's number is written in
    // hexadecimal, so 255 gives "x11:ff".
    if (!parent || QGuiApplication::platformName() != QLatin1String("xcb"))
        return QString();
    return QStringLiteral("x11:%1").arg(parent->window()->winId(), 0, 16);
}

// Waits for the Response signal of one request, then goes away.
class PortalAnswer : public QObject
{
    Q_OBJECT
public:
    PortalAnswer(QString defaultSuffix, std::function<void(QStringList)> done, std::function<void()> failed)
        : m_suffix(std::move(defaultSuffix)), m_done(std::move(done)), m_failed(std::move(failed))
    {
    }

    // Subscribes to the Response signal at `path` and tells whether that worked. choose() calls it
    // first with the computed path and again with the one in the reply; when both agree, the
    // subscription stays as it is, otherwise it moves.
    bool listen(const QString &path)
    {
        if (path == m_path)
            return true;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!m_path.isEmpty())
            bus.disconnect(kPortalService, m_path, kPortalRequest, QStringLiteral("Response"), this,
                           SLOT(response(uint, QVariantMap)));
        m_path = path;
        return bus.connect(kPortalService, m_path, kPortalRequest, QStringLiteral("Response"), this,
                           SLOT(response(uint, QVariantMap)));
    }

    // Runs the fallback unless a Response came first, since response() empties m_failed. Dropping
    // m_done keeps a late Response from reporting a second result, and deletion is deferred
    // because the caller may be a handler of a watcher this object owns.
    void fail()
    {
        if (auto failed = std::exchange(m_failed, {}))
            failed();
        m_done = {};
        deleteLater();
    }

public slots:
    void response(uint code, const QVariantMap &results)
    {
        QStringList paths;
        // Any code but 0 leaves the list empty, so `done` still runs and reports no choice.
        if (code == 0) {
            for (const QString &uri : results.value(QStringLiteral("uris")).toStringList()) {
                const QUrl url(uri);
                // Callers get file paths, so addresses that do not name a local file are left out.
                if (!url.isLocalFile())
                    continue;
                QString path = url.toLocalFile();
                // With the suffix "txt", "report" becomes "report.txt" while "report.pdf" is kept.
                // The suffix is empty unless saving.
                if (!m_suffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
                    path += QLatin1Char('.') + m_suffix;
                paths.append(path);
            }
        }
        // Cleared before `done` runs, so an error reply arriving afterwards cannot open a second
        // dialog.
        m_failed = {};
        if (auto done = std::exchange(m_done, {}))
            done(paths);
        QDBusConnection::sessionBus().disconnect(kPortalService, m_path, kPortalRequest, QStringLiteral("Response"), this,
                                                 SLOT(response(uint, QVariantMap)));
        deleteLater();
    }

private:
    QString m_suffix;
    std::function<void(QStringList)> m_done;
    std::function<void()> m_failed;
    QString m_path;
};

} // namespace

namespace AppFilePortal {

bool runs()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // The reply's value is false when the query itself fails, which counts as no portal.
    return bus.interface()->isServiceRegistered(kPortalService).value();
}

QList<QPair<QString, QStringList>> portalFilters(const QStringList &filters)
{
    // Only the last bracketed group is taken as patterns: "Photos (raw) (*.dng)" gives the name
    // "Photos (raw)" and the pattern "*.dng".
    static const QRegularExpression shape(QStringLiteral("^(.*?)\\s*\\(([^()]*)\\)\\s*$"));
    QList<QPair<QString, QStringList>> out;
    for (const QString &filter : filters) {
        const QRegularExpressionMatch m = shape.match(filter);
        // Text without brackets serves as both name and patterns, so "*.txt" works alone. "(*.png
        // *.jpg)" has no name and is shown by its patterns, and a filter with empty brackets is
        // dropped.
        const QString name = m.hasMatch() ? m.captured(1) : filter;
        const QStringList patterns =
            (m.hasMatch() ? m.captured(2) : filter).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!patterns.isEmpty())
            out.append({name.isEmpty() ? patterns.join(QLatin1Char(' ')) : name, patterns});
    }
    return out;
}

void choose(QWidget *parent, const AppFileDialog::Request &request, std::function<void(QStringList)> done,
            std::function<void()> failed)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        failed();
        return;
    }
    registerPortalTypes();
    const bool save = request.mode == AppFileDialog::Mode::Save;
    // The random token keeps requests apart. With the bus name ":1.42" the sender part becomes
    // "1_42", and the request path ends in "/request/1_42/" plus the token.
    const QString token = QStringLiteral("qv%1").arg(QRandomGenerator::global()->generate());
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    // It has no parent; it lives until response() or fail() schedules its deletion.
    auto *answer = new PortalAnswer(save ? request.defaultSuffix : QString(), std::move(done), std::move(failed));
    // Listen before asking: the answer may come before the call returns.
    if (!answer->listen(kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token)) {
        answer->fail();
        return;
    }

    // The token sent must be the one in the path listened on, or the first subscription would wait
    // at the wrong object.
    QVariantMap options{{QStringLiteral("handle_token"), token}, {QStringLiteral("modal"), true}};
    if (request.mode == AppFileDialog::Mode::OpenFiles)
        options.insert(QStringLiteral("multiple"), true);
    QList<PortalFilter> filters;
    for (const auto &[name, patterns] : portalFilters(request.filters)) {
        PortalFilter filter{name, {}};
        for (const QString &pattern : patterns)
            filter.rules.append({0, pattern});
        filters.append(filter);
    }
    if (!filters.isEmpty()) {
        options.insert(QStringLiteral("filters"), QVariant::fromValue(filters));
        // The first filter is the one selected at the start.
        options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filters.first()));
    }
    QString folder = request.folder;
    if (save && !request.suggestedName.isEmpty()) {
        // An absolute suggestion overrides the folder: "/data/a.txt" opens "/data" with the name
        // "a.txt", while plain "a.txt" keeps the request's folder.
        const QFileInfo suggested(request.suggestedName);
        if (suggested.isAbsolute())
            folder = suggested.absolutePath();
        options.insert(QStringLiteral("current_name"), suggested.fileName());
    }
    if (!folder.isEmpty())
        options.insert(QStringLiteral("current_folder"), portalFolderBytes(folder));

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalChooser,
                                                       save ? QStringLiteral("SaveFile") : QStringLiteral("OpenFile"));
    call << portalParentWindow(parent) << request.title << options;
    // The watcher belongs to the answer object, so if a Response arrives first and that object is
    // deleted, the watcher and this handler go with it.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), answer);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, answer, [answer, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            answer->fail();
            return;
        }
        // An older portal names its request object itself.
        if (!answer->listen(reply.value().path()))
            answer->fail();
    });
}

} // namespace AppFilePortal

#include "app_file_portal.moc"
