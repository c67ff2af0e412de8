#pragma once

// The DApp tab of the main window: a navigation stack whose first page is the
// catalogue home (banners, the all-apps header with the search entry and the
// authorizations button, the grid with endless paging, featured DApps and the
// footer). The search and authorization pages are pushed on this stack, so
// they replace the tab's content and leave the shell around it. Opening an
// entry hands the DappInfo to the port's launcher; the DApp never runs here.
//
// Main thread.

#include "app/web3/center/dapp_center_home.h"
#include "app/web3/dapp/dapp_records.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class DappAuthSideButton;
class DappBannerHero;
class DappCenterPort;
class DappGrid;
class DappResultsSkeleton;
class DappStateBlock;
class AppLabel;
class QScrollArea;
class QStackedLayout;
class QHBoxLayout;
class QVBoxLayout;

class DappCenterHomePage : public QWidget
{
    Q_OBJECT
public:
    explicit DappCenterHomePage(DappCenterHome &home, QWidget *parent = nullptr);

    DappCenterHome &home() const { return *m_home; }
    QScrollArea *scrollArea() const { return m_scroll; }
    DappGrid *grid() const { return m_grid; }
    DappBannerHero *hero() const { return m_hero; }
    DappAuthSideButton *authButton() const { return m_auth; }

    // Opens an entry; after a window opened, the authorizations reload 600 ms later.
    QCoro::Task<bool> openDapp(DappInfo dapp);
    QCoro::Task<void> openAdvertisement(DiscoverAdvertisement ad);
    // Pull-to-refresh: the four loads together.
    void pullToRefresh();
    bool refreshing() const { return m_refreshing; }

signals:
    void openSearchRequested();
    void openAuthorizationsRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The constructor's steps, each adding its part to the page's column.
    void buildHero(QVBoxLayout &col, QWidget *content);
    void buildHeader(QVBoxLayout &col, QWidget *content);
    void buildGridStates(QVBoxLayout &col, QWidget *content);
    void buildFeatured(QVBoxLayout &col, QWidget *content);
    void sync();
    void onScroll(int value);

    QPointer<DappCenterHome> m_home;
    QScrollArea *m_scroll;
    QWidget *m_refreshRow;
    DappBannerHero *m_hero;
    AppLabel *m_subtitle;
    DappAuthSideButton *m_auth;
    DappResultsSkeleton *m_skeleton;
    DappStateBlock *m_failed;
    DappStateBlock *m_empty;
    DappGrid *m_grid;
    QWidget *m_featured;
    QHBoxLayout *m_featuredRow;
    QList<DappInfo> m_featuredShown;
    AppLabel *m_footer;
    int m_pull = 0;
    bool m_refreshing = false;
};

class DappCenterPage : public QWidget
{
    Q_OBJECT
public:
    // `port` must outlive the page.
    explicit DappCenterPage(DappCenterPort &port, QWidget *parent = nullptr);
    ~DappCenterPage() override;

    DappCenterHome &home() const { return *m_home; }
    DappCenterHomePage *homePage() const { return m_homePage; }
    // The page on top of the stack.
    QWidget *currentPage() const;
    int depth() const;

    void openSearchPage();
    void openAuthorizationManagement();

private:
    void push(QWidget *page);
    void pop();

    DappCenterPort &m_port;
    DappCenterHome *m_home;
    DappCenterHomePage *m_homePage;
    QStackedLayout *m_stack;
};
