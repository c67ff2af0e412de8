#pragma once

// Pieces the two friend profile views share.
//
// Main thread.

#include <QString>
#include <QWidget>

#include <functional>

// A Material icon by name, optionally clickable (hover raises its opacity
// from `idleOpacity` to 1).
class ProfileIcon : public QWidget
{
    Q_OBJECT
public:
    ProfileIcon(QString name, int size, std::function<void()> onClick = {}, qreal idleOpacity = 1.0,
                QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_name;
    std::function<void()> m_onClick;
    qreal m_idle;
    bool m_hovered = false;
};

// A widget that calls `onClick` when released over it (and shows the click cursor).
class ClickArea : public QWidget
{
    Q_OBJECT
public:
    explicit ClickArea(std::function<void()> onClick, QWidget *parent = nullptr);

protected:
    void childEvent(QChildEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onClick;
};

// The round avatar of `size` with the green live dot when `live`; a click calls onClick.
QWidget *friendAvatar(const QString &uid, const QString &name, const std::optional<QString> &avatarFileName,
                      const QString &token, int size, bool live, std::function<void()> onClick);
