#pragma once

// What the wallet's services need of the wallet screens' dialogs: the password
// prompts (WalletPasswordPrompt, with the vault) and the loading overlays. The
// screens install their widgets; tests and tools use the scripted forms
// (scripted_dialogs.h).

#include "app/wallet/storage/vault/secure_storage_impl.h"

#include <QCoroTask>

#include <memory>
#include <utility>

namespace qv::wallet {

// The modal loading overlays of the wallet screens. Main thread.
class LoadingDialog
{
public:
    enum class Style {
        text,      // the overlay with the wallet string "loading"
        indicator, // the plain modal indicator
    };

    virtual ~LoadingDialog() = default;
    virtual void show(Style style) = 0;
    virtual void hide(Style style) = 0;

    // Expires with the dialog (its window may go while work that showed it
    // still runs): whoever keeps the pointer across a wait checks it first.
    std::weak_ptr<const bool> lifetime() const { return m_lifetime; }

private:
    std::shared_ptr<const bool> m_lifetime = std::make_shared<const bool>(true);
};

// The dialogs one window's wallet services use; null members show nothing
// (a null prompt answers like a closed one).
struct WalletDialogs
{
    WalletPasswordPrompt *prompt = nullptr;
    LoadingDialog *loading = nullptr;
};

// Shows `style` until `hide()` or destruction.
class LoadingScope
{
public:
    LoadingScope(LoadingDialog *dialog, LoadingDialog::Style style) : m_dialog(dialog), m_style(style)
    {
        if (m_dialog) {
            m_alive = m_dialog->lifetime();
            m_dialog->show(m_style);
        }
    }
    ~LoadingScope() { hide(); }
    Q_DISABLE_COPY(LoadingScope)

    void hide()
    {
        if (m_dialog && !m_alive.expired())
            m_dialog->hide(m_style);
        m_dialog = nullptr;
    }

private:
    LoadingDialog *m_dialog;
    std::weak_ptr<const bool> m_alive;
    LoadingDialog::Style m_style;
};

// Shows the "loading" overlay, starts the task `makeTask()` and awaits it, and
// hides the overlay on every exit.
template <class MakeTask>
auto runUnderLoading(LoadingDialog *dialog, MakeTask makeTask) -> decltype(makeTask())
{
    LoadingScope scope(dialog, LoadingDialog::Style::text);
    auto task = makeTask();
    auto result = co_await std::move(task);
    scope.hide();
    co_return result;
}

} // namespace qv::wallet
