#pragma once

// The authorization management page, pushed on the DApp tab with the
// authorizations the home page holds: a summary, one card per authorization
// (icon, name, friendly times, scopes, revoke) with the DApp's own
// subscription when it has one (cancel), and the empty state. Leaving the
// page (back button, Escape) reports whether something was revoked.
//
// Main thread.

#include "app/web3/dapp/dapp_records.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class DappCenterPort;
class AppIconButton;
class QScrollArea;

namespace DappTimeText {

// "dapp.none"; today / yesterday with the time; days and weeks ago; the
// month and day within a year; else the full date.
QString friendly(const std::optional<QDateTime> &time, const QDateTime &now = QDateTime::currentDateTime());
// "dapp.none" or "yyyy-MM-dd HH:mm" in local time.
QString absolute(const std::optional<QDateTime> &time);

} // namespace DappTimeText

class DappAuthPage : public QWidget
{
    Q_OBJECT
public:
    DappAuthPage(DappCenterPort &port, QList<DappAuthorization> initial, QWidget *parent = nullptr);

    const QList<DappAuthorization> &authorizations() const { return m_list; }
    bool loading() const { return m_loading; }
    bool changed() const { return m_changed; }
    // "skeleton", "empty" or "list".
    QString bodyState() const;

    QCoro::Task<void> reload();
    QCoro::Task<void> revoke(DappAuthorization a);
    QCoro::Task<void> cancelExternalSubscription(DappAuthorization a);
    // The home URL of `a`, from the detail of its DApp when it has none.
    QCoro::Task<QString> homeOf(DappAuthorization a);
    // Pops the page with the changed flag.
    void close();

signals:
    void closed(bool changed);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    QWidget *buildEmpty();
    QWidget *buildList();
    QWidget *buildCard(const DappAuthorization &a);

    DappCenterPort &m_port;
    QList<DappAuthorization> m_list;
    bool m_loading = false;
    bool m_changed = false;
    bool m_closed = false;
    int m_generation = 0;
    AppIconButton *m_refresh;
    QScrollArea *m_body;
};
