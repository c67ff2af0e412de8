#pragma once

// The web3 pages' looks as data: sizes, margins, text looks and colour roles
// (every colour a DApp palette role, dapp_theme.h), one namespace per page
// or piece under Web3Style, one header per folder (center/center_style.h,
// ...) that includes this one.

#include "app/ui/dapp_theme.h"
#include "app/ui/style_entries.h"
