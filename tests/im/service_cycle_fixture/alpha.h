#pragma once

// Half of a pair of services that need each other: the service graph check
// must fail on this folder.

class Beta;

class Alpha
{
public:
    explicit Alpha(Beta &beta);
};
