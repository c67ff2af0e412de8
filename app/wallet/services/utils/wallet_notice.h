#pragma once

// What an operation has to tell the user. The wallet services show nothing:
// they hand a notice back with their result, and the page that asked shows it
// (noticeText gives its text).

#include <QString>

namespace qv::wallet {

class AppLocalizations;

struct Notice
{
    enum class Table {
        none,   // nothing to tell
        app,    // a key of the app's string table ("wallet.tx.cancelled")
        wallet, // a key of the wallet's own table ("send_transaction_failed")
    };

    Table table = Table::none;
    QString key;

    [[nodiscard]] static Notice app(QString key) { return Notice{Table::app, std::move(key)}; }
    [[nodiscard]] static Notice wallet(QString key) { return Notice{Table::wallet, std::move(key)}; }

    explicit operator bool() const { return table != Table::none; }
    bool operator==(const Notice &) const = default;
};

// What an operation the user asked for came to: done or not, and what the page
// tells the user (why it was refused, where that matters).
struct Outcome
{
    bool done = false;
    Notice notice;

    explicit operator bool() const { return done; }
};

// The text of `notice`: from the app's table, or from the wallet table `l10n`
// (the built-in table of the UI language when null); empty for none.
[[nodiscard]] QString noticeText(const Notice &notice, const AppLocalizations *l10n);

} // namespace qv::wallet
