#include "host/desktop_notify_channel.h"

#include "host/dock_badge.h"
#include "platform/log.h"
#include "platform/tray_icon.h"
#include "platform/window_context.h"
#include "platform/window_manager.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QStandardPaths>
#include <QUuid>

namespace {
QPointer<DesktopNotifyChannel> &current()
{
    static QPointer<DesktopNotifyChannel> channel;
    return channel;
}

void systemLog(const QString &text)
{
    qv::log::line(qv::log::host(), u"desktop notify", text);
}
} // namespace

DesktopNotifyChannel::DesktopNotifyChannel(WindowContext &mainWindow, WindowManager &windows, TrayIcon *tray,
                                           QDBusConnection bus, QObject *parent)
    : QObject(parent), m_main(&mainWindow), m_windows(windows), m_tray(tray), m_service(std::move(bus))
{
    current() = this;

    // Pictures of an earlier run whose notifications are gone with it.
    QDir folder(pictureFolder());
    for (const QString &name : folder.entryList({QStringLiteral("quorvex-notify-*.png")}, QDir::Files))
        folder.remove(name);

    connect(&m_service, &FreedesktopNotifications::actionInvoked, this, [this](uint id, const QString &key) {
        if (m_pictures.contains(id) && key == u"default")
            clicked();
    });
    connect(&m_service, &FreedesktopNotifications::notificationClosed, this,
            [this](uint id, uint) { removePicture(id); });
    if (m_tray)
        connect(m_tray, &TrayIcon::messageClicked, this, &DesktopNotifyChannel::clicked);

    mainWindow.engine()->setMethodCallHandler(channelName(), [this](const MethodCall &call, MethodReply reply) {
        if (call.method == u"show") {
            reply(MethodResult::success()); // answered before the notification goes out
            show(call.arguments);
        } else if (call.method == u"setBadge") {
            const QVariantMap args = call.arguments.toMap();
            applyBadge(DockBadge::intArgument(args.value(QStringLiteral("count"))));
            reply(MethodResult::success());
        } else {
            reply(MethodResult::notImplemented());
        }
    });
}

DesktopNotifyChannel::~DesktopNotifyChannel()
{
    if (m_main && m_main->engine())
        m_main->engine()->setMethodCallHandler(channelName(), nullptr);
}

DesktopNotifyChannel *DesktopNotifyChannel::instance()
{
    return current();
}

QString DesktopNotifyChannel::pictureFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/notify");
}

void DesktopNotifyChannel::applyBadge(qint64 n)
{
    n = std::max<qint64>(n, 0);
    m_lastBadge = n;
    if (m_tray)
        m_tray->setBadgeLabel(DockBadge::badgeLabel(n));
    DockBadge::sendLauncherCount(n);
    systemLog(QStringLiteral(": dock badge=") + QString::number(n));
}

void DesktopNotifyChannel::show(const QVariant &arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap args = arguments.toMap();
    const QVariant titleValue = args.value(QStringLiteral("title"));
    const QVariant bodyValue = args.value(QStringLiteral("body"));
    const QString title = titleValue.typeId() == QMetaType::QString ? titleValue.toString() : defaultTitle();
    const QString body = bodyValue.typeId() == QMetaType::QString ? bodyValue.toString() : QString();
    if (args.contains(QStringLiteral("badge")))
        applyBadge(DockBadge::intArgument(args.value(QStringLiteral("badge"))));

    const QVariant iconValue = args.value(QStringLiteral("iconPath"));
    const QString picture =
        iconValue.typeId() == QMetaType::QString && !iconValue.toString().isEmpty() ? storePicture(iconValue.toString())
                                                                                    : QString();

    QPointer<DesktopNotifyChannel> guard(this);
    m_service.notify(defaultTitle(), title, body, picture, [guard, title, body, picture](FreedesktopNotifications::Posted r) {
        if (!guard) {
            if (!picture.isEmpty())
                QFile::remove(picture);
            return;
        }
        if (r.ok) {
            guard->m_pictures.insert(r.id, picture);
            emit guard->posted(r.id, picture);
            return;
        }
        // No notification service: the tray shows the message.
        systemLog(QStringLiteral(" UN add failed: ") + r.error);
        if (guard->m_tray)
            guard->m_tray->showMessage(title, body, picture.isEmpty() ? QImage() : QImage(picture));
        if (!picture.isEmpty())
            QFile::remove(picture);
        emit guard->posted(0, QString());
    });
}

QString DesktopNotifyChannel::storePicture(const QString &iconPath)
{
    QImageReader reader(iconPath);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    const QString folder = pictureFolder();
    if (!QDir().mkpath(folder))
        return {};
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = folder + QStringLiteral("/quorvex-notify-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return {};
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!image.save(&file, "PNG")) {
        file.remove();
        return {};
    }
    return path;
}

void DesktopNotifyChannel::removePicture(uint id)
{
    const auto it = m_pictures.find(id);
    if (it == m_pictures.end())
        return;
    if (!it.value().isEmpty())
        QFile::remove(it.value());
    // The id stays known as ours until it closes; a later click is not ours.
    m_pictures.erase(it);
}

void DesktopNotifyChannel::clicked()
{
    m_windows.frontMainWindow();
    if (m_main && m_main->engine())
        m_main->engine()->invokeApplicationMethod(channelName(), QStringLiteral("onClick"));
}
