#pragma once

// The entry of a fuzz target: `QV_FUZZ_TARGET(name) { ... }` with the input in
// `data` and `size`, where `name` is the target's name (fuzz_<name>.cpp).
//
// In the fuzzing build each target is a program of its own and its entry is
// libFuzzer's LLVMFuzzerTestOneInput. In the ordinary build every target is
// compiled into one regression program (QV_FUZZ_REGRESSION, several targets to
// a translation unit): there the entry is qv_fuzz_<name>, registered under
// `name` for regression_main.cpp to pick. Helpers of a target's own therefore
// live in a namespace named after it (fuzz_<name>), not in an anonymous one
// that the targets sharing a unit would share too.

#include <cstddef>
#include <cstdint>

#ifdef QV_FUZZ_REGRESSION

namespace qv::fuzz {

using Entry = int (*)(const uint8_t *data, size_t size);

struct Target
{
    const char *name;
    Entry entry;
    const Target *next;
};

// The registered targets, last registered first.
inline const Target *&registeredTargets()
{
    static const Target *first = nullptr;
    return first;
}

struct Registration : Target
{
    Registration(const char *targetName, Entry targetEntry) : Target{targetName, targetEntry, registeredTargets()}
    {
        registeredTargets() = this;
    }
};

} // namespace qv::fuzz

#define QV_FUZZ_TARGET(name)                                                                                      \
    int qv_fuzz_##name(const uint8_t *data, size_t size);                                                         \
    static const ::qv::fuzz::Registration qv_fuzz_registration_##name(#name, &qv_fuzz_##name);                    \
    int qv_fuzz_##name(const uint8_t *data, size_t size)

#else

#define QV_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)

#endif
