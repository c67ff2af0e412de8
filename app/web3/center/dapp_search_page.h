#pragma once

// The DApp search page, pushed on the DApp tab: a search field (submitting
// searches; typing alone does not), the category bar, the hint with hot
// categories before anything is searched, and the results (first page,
// 30 at most). An answer for a keyword or category that is no longer the
// page's is dropped.
//
// Main thread.

#include "app/web3/dapp/dapp_records.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class AppSearchField;
class DappCenterPort;
class QLineEdit;
class QVBoxLayout;
class QScrollArea;

class DappSearchPage : public QWidget
{
    Q_OBJECT
public:
    DappSearchPage(DappCenterPort &port, QList<DappCategory> categories, std::function<void(const DappInfo &)> onOpen,
                   QWidget *parent = nullptr);

    // The search of `q` (the field's submit action).
    QCoro::Task<void> search(QString q);
    void onCategoryTap(qint64 id);

    QLineEdit *field() const { return m_field; }
    const QList<DappInfo> &results() const { return m_results; }
    bool loading() const { return m_loading; }
    const QString &keyword() const { return m_keyword; }
    qint64 categoryId() const { return m_categoryId; }
    // "hint", "loading", "empty" or "results".
    QString bodyState() const;
    int requestCount() const { return m_requests; }

signals:
    void back();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuildCategoryBar();
    void rebuildBody();
    AppSearchField *buildField();
    QWidget *buildHint();
    QWidget *buildEmpty();
    QWidget *buildResults();

    DappCenterPort &m_port;
    QList<DappCategory> m_categories;
    std::function<void(const DappInfo &)> m_onOpen;
    QLineEdit *m_field;
    QWidget *m_categoryBar;
    QScrollArea *m_body;
    QList<DappInfo> m_results;
    bool m_loading = false;
    QString m_keyword;
    qint64 m_categoryId = 0;
    int m_requests = 0;
    bool m_focused = false;
};
