// How a raced run's ghost looks, as the player chose it: G or the page's button shows and hides
// it, and its opacity is a percentage. Stored in settings.txt for later races.
#pragma once
#include <cstdint>

constexpr int32_t GhostOpacityMin = 10;  // percent; fainter than this the ghost is lost
constexpr int32_t GhostOpacityMax = 100;
constexpr int32_t GhostOpacityDefault = 60;

struct GhostLook {
    bool shown = true;
    int32_t opacityPercent = GhostOpacityDefault;
    bool operator==(const GhostLook&) const = default;
};
