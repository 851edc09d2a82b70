/*
 * Maps characters to the cells of the game's text and digit sheets and draws letters from the
 * source's 8x8 ink bitmaps with an optional outline and shadow. DrawStyledText first paints into
 * an integer layer, then grows the outline and the shadow around the ink, and finally turns each
 * mark into a palette colour. BuildGlyphStrip calls it once per cell at scale 1 to lay out a sheet
 * in the order that TextCellOrder or DigitCellOrder gives.
 */
#include "glyphs.h"

#include <vector>

namespace art {

// The string has 59 characters, one per cell, so cell n of a text sheet holds order[n]; for
// example, cell 1 is '@' and cell 38 is '0'.
const std::string& TextCellOrder() {
    // Letters at 2..27, the punctuation run at 28..37, digits at 38..47, then 48..58.
    static const std::string order = std::string(" @") + "ABCDEFGHIJKLMNOPQRSTUVWXYZ" +
                                     "<>()^;+-*/" + "0123456789" + "!?&.|_#$\"':";
    return order;
}

int TextCellForChar(unsigned char c) {
    // singleCells[i] is the cell of singles[i], matching TextCellOrder: '?' is singles[11], which
    // gives cell 49, and the order holds '?' at 49.
    static const std::string singles = "<>()^;+-*/!?&.|_#$\"':";
    static const int singleCells[] = {28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 48,
                                      49, 50, 51, 52, 53, 54, 55, 56, 57, 58};
    size_t at = singles.find(static_cast<char>(c));
    if (c != 0 && at != std::string::npos) return singleCells[at];
    if (c >= 'A' && c <= 'Z') return c - 'A' + 2;
    // Lower case shares the upper-case cells, so 'a' and 'A' both give cell 2.
    if (c >= 'a' && c <= 'z') return c - 'a' + 2;
    if (c >= '0' && c <= '9') return c - '0' + 38;
    // Bytes from 64 to 96 that nothing above matched fall through to c - 63, which gives '@' cell
    // 1; bytes 123 to 127 get c - 95.
    if (c >= 64 && c <= 96) return c - 63;
    if (c >= 97 && c <= 127) return c - 95;
    return -1;
}

const std::string& DigitCellOrder() {
    static const std::string order = "0123456789- ";
    return order;
}

void DrawStyledText(tools::Picture* canvas, const ArtSource& source, const Palette& palette,
                    const GlyphStyle& style, const std::string& text, int x, int y, int scale) {
    const int width = static_cast<int>(text.size()) * 8 * scale;
    const int height = 8 * scale;
    // Example: scale 1 gives edge 1 and pad 2, and scale 4 gives edge 2 and pad 4, which leaves
    // room for the outline on every side and for the shadow below and to the right.
    const int edge = scale > 2 ? scale / 2 : 1;  // outline and shadow thickness
    const int pad = edge * 2;
    const int lw = width + 2 * pad, lh = height + 2 * pad;
    // 0 nothing, 1 shadow, 2 outline, 3 + row ink
    std::vector<int> layer(static_cast<size_t>(lw) * lh, 0);
    auto cell = [&](int lx, int ly) -> int& { return layer[static_cast<size_t>(ly) * lw + lx]; };
    for (size_t i = 0; i < text.size(); ++i) {
        auto found = source.glyphs.find(text[i]);
        if (text[i] == ' ' || found == source.glyphs.end()) continue;
        for (int gy = 0; gy < 8; ++gy) {
            for (int gx = 0; gx < 8; ++gx) {
                if (!found->second.ink[gy][gx]) continue;
                for (int sy = 0; sy < scale; ++sy) {
                    for (int sx = 0; sx < scale; ++sx) {
                        cell(pad + static_cast<int>(i) * 8 * scale + gx * scale + sx,
                             pad + gy * scale + sy) = 3 + gy;
                    }
                }
            }
        }
    }
    // Marks each empty cell that has a source cell at some offset (dx, dy) within the given
    // ranges; reading from a copy keeps new marks from feeding the same pass, so each growth is
    // exactly edge cells thick.
    auto grow = [&](int mark, int dx0, int dx1, int dy0, int dy1, auto isSource) {
        std::vector<int> copy = layer;
        for (int ly = 0; ly < lh; ++ly) {
            for (int lx = 0; lx < lw; ++lx) {
                if (copy[static_cast<size_t>(ly) * lw + lx] != 0) continue;
                bool hit = false;
                for (int dy = dy0; dy <= dy1 && !hit; ++dy) {
                    for (int dx = dx0; dx <= dx1 && !hit; ++dx) {
                        int sx = lx - dx, sy = ly - dy;
                        if (sx < 0 || sy < 0 || sx >= lw || sy >= lh) continue;
                        hit = isSource(copy[static_cast<size_t>(sy) * lw + sx]);
                    }
                }
                if (hit) cell(lx, ly) = mark;
            }
        }
    };
    // The outline is a square of radius edge around the ink. The shadow is then cast down and
    // right by edge from ink and outline alike. Both fill only empty cells, so the ink stays on
    // top.
    if (style.outline) grow(2, -edge, edge, -edge, edge, [](int v) { return v >= 3; });
    if (style.shadow) grow(1, edge, edge, edge, edge, [](int v) { return v >= 2; });
    for (int ly = 0; ly < lh; ++ly) {
        for (int lx = 0; lx < lw; ++lx) {
            int v = cell(lx, ly);
            int cx = x - pad + lx, cy = y - pad + ly;
            if (v == 0 || cx < 0 || cy < 0 || cx >= canvas->width || cy >= canvas->height) continue;
            // Glyph row gy was stored as 3 + gy, so each of the eight rows picks its own ink
            // character.
            char c = v == 1 ? style.shadow : v == 2 ? style.outline : style.ink[v - 3];
            uint32_t colour = PaletteColour(palette, c);
            // A mark whose character maps to the key colour leaves the canvas pixel as it was.
            if (colour != KeyColour) canvas->at(cx, cy) = colour;
        }
    }
}

bool BuildGlyphStrip(const ArtSource& source, const Palette& palette, const GlyphStyle& style,
                     const std::string& cells, const Where& from, tools::Picture* strip,
                     std::string* error) {
    *strip = tools::Picture(static_cast<int>(cells.size()) * 8, 8, KeyColour);
    for (size_t i = 0; i < cells.size(); ++i) {
        char c = cells[i];
        if (c == ' ') continue;  // cell 0 of a text sheet and the spare digit cell stay blank
        if (!source.glyphs.count(c)) {
            *error = At(from) + ": no glyph for '" + std::string(1, c) + "'";
            return false;
        }
        // Each letter is drawn on its own 8x8 cell so its outline and shadow stay inside it.
        tools::Picture cell(8, 8, KeyColour);
        // Outline and shadow pixels that fall outside the 8x8 cell are clipped by DrawStyledText's
        // canvas bounds check.
        DrawStyledText(&cell, source, palette, style, std::string(1, c), 0, 0, 1);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) strip->at(static_cast<int>(i) * 8 + x, y) = cell.at(x, y);
        }
    }
    return true;
}

}  // namespace art
