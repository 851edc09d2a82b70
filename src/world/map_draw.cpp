#include "world/map_draw.h"

#include "platform/platform.h"
#include "platform/rules_only.h"
#include "state/game_state.h"
#include "world/stage_map.h"

uint8_t ThemedChip(uint8_t tile, int32_t theme) {
    static constexpr uint8_t themed[3][3] = {
        {0x01, 0x02, 0x03},  // theme 0: walls 1, 2 and floor 3 as they are
        {0xA0, 0xA1, 0x04},
        {0xA2, 0xA3, 0x05},
    };
    if (tile < 1 || tile > 3 || theme < 0 || theme > 2) return tile;
    return themed[theme][tile - 1];
}

void MapDraw(int32_t cameraX, int32_t cameraY) {
    const StageMap* map = Game().map;
    if (map == nullptr || map->tiles == nullptr || plat::RulesOnly()) return;
    const int32_t cw = map->header.chipWidth, ch = map->header.chipHeight;
    // Truncating division with the remainder's sign following the dividend, so that
    // startColumn * cw + offsetX == cameraX always.
    const int32_t startColumn = cameraX / cw, offsetX = cameraX % cw;
    const int32_t startRow = cameraY / ch, offsetY = cameraY % ch;
    for (int32_t i = 0; i < map->viewRows + 2; ++i) {
        const int32_t row = startRow + i, y = i * ch - offsetY;
        for (int32_t j = 0; j < map->viewColumns + 2; ++j) {
            const int32_t column = startColumn + j, x = j * cw - offsetX;
            const uint8_t v = ThemedChip(TileAt(*map, column, row), map->theme);
            // A tile outside the map is 0, whose chip 0x00 is the same in every theme.
            plat::DrawImageRegion(x, y, (v & 0x0F) * cw, (v >> 4) * ch, cw, ch, map->chipImage,
                                  plat::DrawTransparent, plat::NoFlip, plat::NoFlip);
        }
    }
}
