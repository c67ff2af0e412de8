#pragma once

#include "app/ui/theme_look.h"

#include <functional>

// Runs `apply` now and again after every change of the look (theme, font
// scale, language).
inline void followLook(QObject *receiver, std::function<void()> apply)
{
    apply();
    ThemeLook::follow(receiver, std::move(apply));
}
