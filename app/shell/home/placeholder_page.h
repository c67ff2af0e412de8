#pragma once

// A page of a subsystem that is not built yet, or a plain message page: the
// route's name (or a message) centred on the page background. Object name
// "placeholder-<route>".

#include <QString>
#include <QWidget>

class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    // A page for `route`, titled with `title` (shown as given).
    PlaceholderPage(const QString &route, const QString &title, QWidget *parent = nullptr);
    // A page that only shows `message` centred.
    static PlaceholderPage *message(const QString &route, const QString &message, QWidget *parent = nullptr);

    const QString &route() const { return m_route; }
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_route;
    class AppLabel *m_label = nullptr;
};
