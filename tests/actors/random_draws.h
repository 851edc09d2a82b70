// For the enemy tests: how far the game's random generator has moved since it was seeded.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace testsupport {

// How many direction draws (RandomInteger(7)) a fresh generator seeded `seed` has made to stand
// where the live one stands; -1 when no count up to 64 fits. The live generator is lost on the way.
inline int DirectionDrawsSince(uint32_t seed) {
    std::vector<int> live;
    for (int i = 0; i < 4; ++i) live.push_back(plat::RandomInteger(1000000));
    for (int draws = 0; draws <= 64; ++draws) {
        plat::SeedRandom(seed);
        for (int i = 0; i < draws; ++i) plat::RandomInteger(7);
        std::vector<int> fresh;
        for (int i = 0; i < 4; ++i) fresh.push_back(plat::RandomInteger(1000000));
        if (fresh == live) return draws;
    }
    return -1;
}

}  // namespace testsupport
