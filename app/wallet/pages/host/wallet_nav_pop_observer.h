#pragma once

// Counts the page routes of a navigator (dialogs, sheets and popups are not
// pages): canPop is true while at least one page lies above the home.

#include <QObject>

class AppNavigator;

namespace qv::wallet {

class WalletNavPopObserver : public QObject
{
    Q_OBJECT
public:
    explicit WalletNavPopObserver(AppNavigator *navigator, QObject *parent = nullptr);

    void didPush(bool isPage);
    void didPop(bool isPage);
    void didReplace(bool oldIsPage, bool newIsPage);

    bool canPop() const { return m_canPop; }
    int depth() const { return m_depth; }

signals:
    void canPopChanged(bool canPop);

private:
    void sync();

    int m_depth = 0;
    bool m_canPop = false;
};

} // namespace qv::wallet
