#pragma once

// A row of a wallet page's list over child widgets laid out in it (a check to
// tick, a row that opens a page): the kit's holder on the surface, the fill
// of a pressed row under the pointer and while pressed, and the rule between
// rows across its top unless it is the first.
//
// Main thread.

#include "app/ui/app_tap_area.h"

#include <functional>

namespace qv::wallet {

// `ruleInset`: where the rule above starts from the left (the rows' text).
AppTapArea *walletListRow(std::function<void()> onTap, QWidget *parent, bool ruleAbove, qreal ruleInset);

} // namespace qv::wallet
