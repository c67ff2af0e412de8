#pragma once

// The other half (see alpha.h), reached through a holder as the session's set
// holds its services.

#include <memory>

class Alpha;

class Beta
{
public:
    Beta();

private:
    std::unique_ptr<Alpha> m_alpha;
};
