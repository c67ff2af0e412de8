#pragma once

// The nested wallet application of a window: its navigator (the home is the
// host's gate), the dialog, toast and loading layers over it, and, while it
// lives, those layers installed into the window's wallet core (the password
// prompt, the loading overlay, the toasts, the clipboard, the wallet string
// table of the UI language).
//
// In the Assets tab the phone stage is on: pages pushed above the home show
// in a WalletPhoneStage over the dimmed home.

#include <QPointer>
#include <QWidget>

#include <memory>

class AppNavigator;

namespace qv::wallet {

class WalletHost;
class WalletLoading;
class WalletNavPopObserver;
class WalletPasswordPromptUi;
class WalletToasts;

class WalletHostApp : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        bool phoneStage = true;       // the Assets tab
        bool desktopDashboard = true; // "/home_main" is the desktop dashboard
    };

    WalletHostApp(WalletHost *host, QWidget *home, Options options, QWidget *parent = nullptr);
    ~WalletHostApp() override;

    WalletHost *host() const { return m_host; }
    AppNavigator *navigator() const { return m_navigator; }
    WalletNavPopObserver *popObserver() const { return m_observer; }
    WalletToasts *toasts() const { return m_toast.get(); }
    WalletLoading *loading() const { return m_loading.get(); }
    const Options &options() const { return m_options; }

    // Pushes the wallet home, the "/home_main" route: the desktop dashboard,
    // or the phone-style assets page (which welcomes while no wallet exists).
    void pushHomeMain();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void install();
    void uninstall();

    QPointer<WalletHost> m_host;
    Options m_options;
    AppNavigator *m_navigator;
    WalletNavPopObserver *m_observer = nullptr;
    std::unique_ptr<WalletToasts> m_toast;
    std::unique_ptr<WalletLoading> m_loading;
    std::unique_ptr<WalletPasswordPromptUi> m_prompt;
    bool m_installed = false;
    QMetaObject::Connection m_offline; // the offline notice of the installed core
    QMetaObject::Connection m_optionsNotCleared;
};

} // namespace qv::wallet
