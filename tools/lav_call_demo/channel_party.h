#pragma once

#include "demo_common.h"

namespace demo {

// One party that drives its engine only through the call window's method channel,
// as the application does: "configure", "login", then "request" (caller) or
// "accept" once the call comes in (callee), "startAudio", "startVideo", and at
// the end "close" (caller) and "shutdown". The core's events arrive as the
// channel's "onEvent" calls. Returns 0, or the number of the step that failed.
int runChannelParty(const Args &a);

} // namespace demo
