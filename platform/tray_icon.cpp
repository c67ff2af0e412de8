/*
 * Draws the tray icon in code and connects a keyed menu, a badge and balloon messages to the
 * desktop's QSystemTrayIcon. Setters store the tooltip or badge and then call refresh(), which
 * derives both the picture and the shown tooltip from those two fields. Menu picks come back as
 * itemClicked with the item's key, whether made by the user or through trigger(). The current
 * instance and the availability override are process-wide statics.
 */
#include "platform/tray_icon.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {
// A QPointer, so instance() turns null by itself once the tray is destroyed.
QPointer<TrayIcon> &current()
{
    static QPointer<TrayIcon> tray;
    return tray;
}

constexpr int kIconSize = 64;

// The application's mark: a round badge with a "Q", drawn so no asset is needed.
QImage drawIcon(const QString &badge)
{
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the area around the badge must be cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x6b, 0xff));
    p.drawEllipse(QRectF(4, 4, kIconSize - 8, kIconSize - 8));
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(34);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Q"));
    if (!badge.isEmpty()) {
        // Labels of three or more characters get the smaller font: "3" is drawn at 22 pixels,
        // "99+" at 18.
        font.setPixelSize(badge.size() > 2 ? 18 : 22);
        p.setFont(font);
        // The pill is at least 28 wide, a full circle with its radius of 14, and grows with the
        // text plus 10 pixels of padding. It is anchored to the right edge: a width of 28 starts
        // at x = 36 of 64.
        const int w = qMax(28, QFontMetrics(font).horizontalAdvance(badge) + 10);
        const QRectF pill(kIconSize - w, 0, w, 28);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe5, 0x39, 0x35));
        p.drawRoundedRect(pill, 14, 14);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, badge);
    }
    return image;
}
} // namespace

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>()), m_icon(new QSystemTrayIcon(this))
{
    current() = this;
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as the right click that opens the context menu, are not passed on.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit activated();
    });
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::messageClicked);
    refresh();
}

TrayIcon::~TrayIcon() = default;

TrayIcon *TrayIcon::instance()
{
    return current();
}

namespace {
std::optional<bool> &availableOverride()
{
    static std::optional<bool> value;
    return value;
}
} // namespace

bool TrayIcon::isAvailable()
{
    if (availableOverride())
        return *availableOverride();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::overrideAvailable(std::optional<bool> available)
{
    availableOverride() = available;
}

void TrayIcon::setMenu(const QList<Item> &items)
{
    m_items = items;
    // Clearing also deletes the old actions the menu owns, and their connections go with them.
    m_menu->clear();
    for (const Item &item : items) {
        if (item.key.isEmpty()) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(item.label);
        // The object name is what trigger() searches by, so keys should be unique within one menu.
        action->setObjectName(item.key);
        const QString key = item.key;
        connect(action, &QAction::triggered, this, [this, key] { emit itemClicked(key); });
    }
}

QMenu *TrayIcon::menu() const
{
    return m_menu.get();
}

void TrayIcon::trigger(const QString &key)
{
    if (auto *action = m_menu->findChild<QAction *>(key))
        action->trigger();
}

void TrayIcon::setToolTip(const QString &text)
{
    m_toolTip = text;
    refresh();
}

QString TrayIcon::toolTip() const
{
    return m_icon->toolTip();
}

void TrayIcon::setBadgeLabel(const QString &label)
{
    if (m_badge == label)
        return;
    m_badge = label;
    refresh();
}

QImage TrayIcon::iconImage() const
{
    return drawIcon(m_badge);
}

void TrayIcon::show()
{
    m_icon->show();
}

void TrayIcon::showMessage(const QString &title, const QString &body, const QImage &picture)
{
    if (picture.isNull())
        m_icon->showMessage(title, body);
    else
        m_icon->showMessage(title, body, QIcon(QPixmap::fromImage(picture)));
    // Emitted whether or not the desktop displayed the balloon.
    emit messageShown(title, body);
}

void TrayIcon::refresh()
{
    m_icon->setIcon(QIcon(QPixmap::fromImage(drawIcon(m_badge))));
    // "Inbox" with badge "3" reads "Inbox (3)". Both values go into one arg() call, so a "%2"
    // inside the tooltip text is not taken for a placeholder.
    m_icon->setToolTip(m_badge.isEmpty() ? m_toolTip : QStringLiteral("%1 (%2)").arg(m_toolTip, m_badge));
}
