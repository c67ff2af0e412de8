#pragma once

// The wallet string table of the UI language in force (Chinese for "zh",
// English otherwise), for the wallet screens.

#include <QString>
#include <QStringView>

#include <memory>

namespace qv::wallet {

class AppLocalizations;

// The table of the current UI language (the tables are immutable and shared).
std::shared_ptr<const AppLocalizations> walletStrings();
// One text of it (the few common texts it lacks come from the desktop table).
QString wt(QStringView key);

} // namespace qv::wallet
