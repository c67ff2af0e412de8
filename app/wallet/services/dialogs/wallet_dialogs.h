#pragma once

// What the wallet's services need of the wallet screens' dialogs: the password
// prompts (WalletPasswordPrompt, with the vault) and the loading overlays. The
// screens install their widgets; tests and tools use the scripted forms
// (scripted_dialogs.h).

#include "app/wallet/storage/vault/secure_storage_impl.h"

#include <QCoroTask>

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
        if (m_dialog)
            m_dialog->show(m_style);
    }
    ~LoadingScope() { hide(); }
    Q_DISABLE_COPY(LoadingScope)

    void hide()
    {
        if (m_dialog)
            m_dialog->hide(m_style);
        m_dialog = nullptr;
    }

private:
    LoadingDialog *m_dialog;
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
