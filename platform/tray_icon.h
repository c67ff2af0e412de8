#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

// The process's icon in the system tray (one per process, created by the
// host): a context menu of keyed items, a badge label drawn on the icon and
// repeated in the tooltip, and balloon messages. Where the desktop has no tray
// the object still works; nothing is shown.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    struct Item {
        QString key;   // empty: a separator
        QString label;
    };

    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;
    Q_DISABLE_COPY(TrayIcon)

    // The live tray of the process, or null.
    static TrayIcon *instance();

    // Whether the desktop shows a tray now (where it does not, the program
    // has no "Quit" entry there and closing its main window ends it).
    static bool isAvailable();
    // Test seam: makes isAvailable() answer `available` (none: the desktop's answer).
    static void overrideAvailable(std::optional<bool> available);

    void setMenu(const QList<Item> &items);
    QList<Item> menuItems() const { return m_items; }
    QMenu *menu() const;
    // Runs an item as if the user had picked it (a key not in the menu does nothing).
    void trigger(const QString &key);

    void setToolTip(const QString &text);
    // The tooltip as shown (with the badge label).
    QString toolTip() const;
    // A short label ("3", "99+") drawn on the icon and appended to the tooltip;
    // empty removes it.
    void setBadgeLabel(const QString &label);
    QString badgeLabel() const { return m_badge; }
    // The icon as drawn now (with its badge).
    QImage iconImage() const;

    void show();
    void showMessage(const QString &title, const QString &body, const QImage &picture = {});

signals:
    void itemClicked(const QString &key);
    void activated();       // a click on the icon itself
    void messageShown(const QString &title, const QString &body);
    void messageClicked();

private:
    void refresh();

    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon;
    QList<Item> m_items;
    QString m_toolTip;
    QString m_badge;
};
