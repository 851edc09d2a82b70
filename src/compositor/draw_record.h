// A list of the drawing calls the game makes, each with the draw state it ran under, so a tool
// can replay a frame elsewhere or count what it draws. The game never installs a recorder; the
// compositor's only cost without one is a test of a null pointer per call.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

enum class DrawKind : uint8_t { Clear, Region, Stretched, Box };

struct DrawCall {
    DrawKind kind = DrawKind::Clear;
    int target = 0;  // image handle, or BackBuffer
    int image = -1;  // Region and Stretched
    // Region: destination x, y and the source rectangle srcX, srcY, width, height.
    // Stretched and Box: the destination box from x, y to x2, y2 (exclusive).
    int x = 0, y = 0, srcX = 0, srcY = 0, width = 0, height = 0, x2 = 0, y2 = 0;
    bool transparent = false;
    bool flipX = false, flipY = false;
    bool filled = false;  // Box
    uint32_t colour = 0;  // Box, as passed
    // The state the call ran under.
    int blendMode = 0;
    uint32_t strength = 255;
    uint32_t brightRed = 255, brightGreen = 255, brightBlue = 255;
    uint32_t colourKey = 0;  // 0xRRGGBB
};

struct DrawRecorder {
    std::vector<DrawCall> calls;
};

// Every later drawing call is appended to the recorder, until this is called with nullptr.
void SetDrawRecorder(DrawRecorder* recorder);

namespace detail {
extern DrawRecorder* drawRecorder;
}

}  // namespace plat
