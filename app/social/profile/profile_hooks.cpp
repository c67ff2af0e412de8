/*
 * Keeps one shared set of hooks, created on first use and replaced whole.
 */
#include "app/social/profile/profile_hooks.h"

namespace {

ProfileHooks &hooks()
{
    static ProfileHooks h;
    return h;
}

} // namespace

const ProfileHooks &ProfileHooks::current()
{
    return hooks();
}

void ProfileHooks::set(ProfileHooks h)
{
    hooks() = std::move(h);
}
