#pragma once

// Whether an optional text (a saved address, a token) is there and not empty.

#include <QString>

#include <optional>

inline bool hasText(const std::optional<QString> &s)
{
    return s && !s->isEmpty();
}
