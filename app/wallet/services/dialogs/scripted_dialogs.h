#pragma once

// Scripted forms of the wallet dialogs, for tests and command-line tools: the
// answers are set in advance, and every request is counted.

#include "app/wallet/services/dialogs/wallet_dialogs.h"

#include <QStringList>

#include <optional>

namespace qv::wallet {

class ScriptedPasswordPrompt : public WalletPasswordPrompt
{
public:
    // Typed into the password prompt, tried in order until one is accepted;
    // then the prompt answers like a closed one.
    QStringList typed;
    // What the set-password dialog answers (none: cancelled).
    std::optional<QString> newPassword;
    int askedExisting = 0;
    int askedNew = 0;

    int asked() const { return askedExisting + askedNew; }

    QCoro::Task<std::optional<QString>>
    askExisting(std::function<QCoro::Task<std::optional<QString>>(QString)> verify) override
    {
        ++askedExisting;
        const QStringList attempts = typed;
        for (const QString &attempt : attempts) {
            const QString trimmed = attempt.trimmed();
            std::optional<QString> accepted = co_await verify(trimmed);
            if (accepted)
                co_return accepted;
        }
        co_return std::nullopt;
    }

    QCoro::Task<std::optional<QString>> askNew() override
    {
        ++askedNew;
        const std::optional<QString> answer = newPassword;
        co_return answer;
    }
};

class ScriptedLoadingDialog : public LoadingDialog
{
public:
    int shown = 0;
    int hidden = 0;
    int visible = 0; // shown and not yet hidden
    QList<Style> styles;

    void show(Style style) override
    {
        ++shown;
        ++visible;
        styles.append(style);
    }
    void hide(Style) override
    {
        ++hidden;
        --visible;
    }
};

} // namespace qv::wallet
