/*
 * Reads the built game files back into a Loaded bundle and either checks them or draws preview
 * sheets from them. LoadAll decodes the eight animation sets with their pictures and then loads
 * the glyph, digit, icon, glow, chip, title and end pictures; the first failure stops it.
 * CheckGameArt runs its tests over the bundle and collects every problem instead of stopping.
 * WritePreviews composes mock screens with Blit, BlitAdd, Text and Number, which follow the game's
 * drawing, and saves them enlarged.
 */
#include "preview.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "anim_set.h"
#include "glyphs.h"
#include "palette.h"
#include "png_io.h"

namespace art {

namespace {

constexpr int SetCount = 8;

bool ReadBytes(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Reads the whole file as raw bytes.
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string SetPath(int index) {
    // Example: index 0 gives "adt_t/anm001.dat"; only indexes 0 to 8 keep the three-digit form.
    return "adt_t/anm00" + std::to_string(index + 1) + ".dat";
}

// Copies src (or a part of it) scaled up, leaving key pixels out.
void Blit(tools::Picture* dst, const tools::Picture& src, int dx, int dy, int scale = 1, int sx = 0,
          int sy = 0, int w = -1, int h = -1) {
    // A negative w or h means the whole source picture.
    if (w < 0) w = src.width;
    if (h < 0) h = src.height;
    for (int y = 0; y < h * scale; ++y) {
        for (int x = 0; x < w * scale; ++x) {
            // Each destination pixel reads source pixel (sx + x / scale, sy + y / scale), a
            // nearest-neighbour enlargement; pixels are clipped against both pictures.
            int px = sx + x / scale, py = sy + y / scale, tx = dx + x, ty = dy + y;
            if (px >= src.width || py >= src.height || tx < 0 || ty < 0 || tx >= dst->width ||
                ty >= dst->height)
                continue;
            uint32_t c = src.at(px, py);
            // Key pixels and fully transparent pixels are skipped.
            if (c != KeyColour && (c >> 24) != 0) dst->at(tx, ty) = c;
        }
    }
}

// The game's additive draw: each channel gains the source times strength / 255.
void BlitAdd(tools::Picture* dst, const tools::Picture& src, int dx, int dy, int strength) {
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < src.width; ++x) {
            int tx = dx + x, ty = dy + y;
            if (tx < 0 || ty < 0 || tx >= dst->width || ty >= dst->height ||
                src.at(x, y) == KeyColour)
                continue;
            uint32_t out = 0xFF000000u;
            // Shifts 0, 8 and 16 cover the blue, green and red channels. Example: strength 60 adds
            // 200 * 60 / 255 = 47 to a channel, and the sum is capped at 255. The result is
            // opaque.
            for (int shift = 0; shift <= 16; shift += 8) {
                int v = static_cast<int>((dst->at(tx, ty) >> shift) & 255) +
                        static_cast<int>((src.at(x, y) >> shift) & 255) * strength / 255;
                out |= static_cast<uint32_t>(std::min(v, 255)) << shift;
            }
            dst->at(tx, ty) = out;
        }
    }
}

void DimBox(tools::Picture* p, int x1, int y1, int x2, int y2) {
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) {
            uint32_t c = p->at(x, y);
            // Halves every channel; the mask drops the bit that the shift carries in from the next
            // channel. There is no clipping, so the box must lie inside the picture.
            p->at(x, y) = 0xFF000000u | ((c >> 1) & 0x7F7F7Fu);
        }
    }
}

void Text(tools::Picture* p, const tools::Picture& sheet, const std::string& text, int x, int y,
          bool centre = false) {
    // Centres on a 320-pixel-wide screen with 8-pixel glyphs: "game start" has 10 characters, so x
    // is 160 - 40 = 120.
    if (centre) x = 160 - static_cast<int>(text.size()) * 4;
    for (size_t i = 0; i < text.size(); ++i) {
        int cell = TextCellForChar(static_cast<unsigned char>(text[i]));
        // Cells 0 and -1, which includes space, draw nothing but still advance the position.
        if (cell > 0) Blit(p, sheet, x + static_cast<int>(i) * 8, y, 1, cell * 8, 0, 8, 8);
    }
}

void Number(tools::Picture* p, const tools::Picture& digits, int value, int width, int x, int y) {
    // Writes from the rightmost slot leftward and stops once the value runs out, so there are no
    // leading zeros and 0 still draws one '0'. Example: 287 with width 3 at x 76 puts '7' at 92,
    // '8' at 84 and '2' at 76. Digits beyond width are dropped.
    for (int i = width - 1; i >= 0; --i) {
        Blit(p, digits, x + 8 * i, y, 1, (value % 10) * 8, 0, 8, 8);
        value /= 10;
        if (value == 0) break;
    }
}

tools::Picture Scaled(const tools::Picture& p, int scale) {
    // A nearest-neighbour enlargement that copies every pixel, key pixels included.
    tools::Picture out(p.width * scale, p.height * scale);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) out.at(x, y) = p.at(x / scale, y / scale);
    }
    return out;
}

struct Loaded {
    // sets[i] and images[i] belong together; images[i] is the picture named by sets[i].imagePath.
    std::vector<AnimSetData> sets;
    std::vector<tools::Picture> images;
    tools::Picture text, textHigh, digits, icons, glow, chips, title, ending;
};

bool LoadAll(const std::string& gameDir, Loaded* all, std::string* error) {
    auto load = [&](const std::string& path, tools::Picture* p) {
        std::string problem;
        if (tools::ReadPng(gameDir + "/" + path, p, &problem)) return true;
        *error = gameDir + "/" + path + ": " + problem;
        return false;
    };
    for (int i = 0; i < SetCount; ++i) {
        std::vector<uint8_t> bytes;
        AnimSetData set;
        tools::Picture image;
        if (!ReadBytes(gameDir + "/" + SetPath(i), &bytes)) {
            *error = gameDir + "/" + SetPath(i) + ": cannot be read";
            return false;
        }
        // DecodeAnimSet's message is prefixed with the set's path so the report names the file.
        if (!DecodeAnimSet(bytes, &set, error)) {
            *error = SetPath(i) + ": " + *error;
            return false;
        }
        if (!load(set.imagePath, &image)) return false;
        all->sets.push_back(set);
        all->images.push_back(image);
    }
    // The && chain stops at the first picture that fails to load, leaving its message in error.
    return load("grp_t/str.png", &all->text) && load("grp_t/str_b.png", &all->textHigh) &&
           load("grp_t/int.png", &all->digits) && load("grp_t/icons.png", &all->icons) &&
           load("grp_t/j_effect.png", &all->glow) && load("grp_t/char.png", &all->chips) &&
           load("grp_t/title.png", &all->title) && load("grp_t/trialend.png", &all->ending);
}

void DrawFrame(tools::Picture* p, const Loaded& all, int set, int anim, int frame, int x, int y,
               int scale = 1) {
    const AnimSetData& s = all.sets[set];
    // Indexes are not checked here, so the set must hold the animation and the frame.
    const AnimCell& c = s.anims[anim].frames[frame];
    Blit(p, all.images[set], x, y, scale, c.column * s.cellWidth, c.row * s.cellHeight, s.cellWidth,
         s.cellHeight);
}

void DrawChip(tools::Picture* p, const Loaded& all, int value, int x, int y) {
    // The chip sheet holds 16 chips of 32 pixels per row: the low nibble picks the column and the
    // high nibble the row, so 0x42 is taken from (64, 128).
    Blit(p, all.chips, x, y, 1, (value & 15) * 32, (value >> 4) * 32, 32, 32);
}

bool Save(const std::string& path, const tools::Picture& p, std::string* error) {
    std::string problem;
    if (tools::WritePng(path, p, &problem)) return true;
    *error = path + ": " + problem;
    return false;
}

// One row per animation, its frames left to right at 3x, on the floor chip so the sprites are
// seen against what they will stand on.
tools::Picture SetSheet(const Loaded& all, int set) {
    // Each cell is 96 pixels of sprite plus a 4-pixel gap, and a 24-pixel column on the left holds
    // the animation number. The sheet is as wide as the longest animation.
    const int scale = 3, cell = 32 * scale + 4, label = 24;
    const AnimSetData& s = all.sets[set];
    size_t most = 1;
    for (const auto& a : s.anims) most = std::max(most, a.frames.size());
    tools::Picture sheet(label + static_cast<int>(most) * cell,
                         static_cast<int>(s.anims.size()) * cell, 0xFF101018u);
    for (size_t a = 0; a < s.anims.size(); ++a) {
        int y = static_cast<int>(a) * cell + 2;
        // y + 40 puts the 8-pixel label about halfway down the 96-pixel cell.
        Text(&sheet, all.text, std::to_string(a), 4, y + 40);
        for (size_t f = 0; f < s.anims[a].frames.size(); ++f) {
            int x = label + static_cast<int>(f) * cell + 2;
            // Draws the chip at column 3, row 0 (value 3, the value PlayMock gives every '.')
            // under each frame.
            Blit(&sheet, all.chips, x, y, scale, 3 * 32, 0, 32, 32);
            DrawFrame(&sheet, all, set, static_cast<int>(a), static_cast<int>(f), x, y, scale);
        }
    }
    return sheet;
}

// A made-up corner of a stage with one of everything, the HUD on the bottom row, as the game
// would compose a frame.
tools::Picture PlayMock(const Loaded& all) {
    // Each character picks a chip value in the chain below, and any other character gives 3; '1'
    // and '2' give chips 1 and 2.
    static const char* rows[] = {"1111111111", "1.a..B..#1", "1.1.11.1.1", "1..g.s...1",
                                 "1.1.1..1.1", "1.L..c.^.1", "1111111111", "2222222222"};
    // The map rows span 256 pixels, so only the top 16 pixels of the last row fit on this
    // 240-pixel canvas, where the HUD is then drawn at y 232.
    tools::Picture p(320, 240, 0xFF000000u);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 10; ++c) {
            char t = rows[r][c];
            int v = t == '1'   ? 1
                    : t == '2' ? 2
                    : t == 'B' ? 0x42
                    : t == '^' ? 6
                    : t == 'L' ? 7
                    : t == '#' ? 0x0A
                    : t == 'a' ? 0x0B
                    : t == 'c' ? 0x0C
                    : t == 'g' ? 0x0D
                    : t == 's' ? 0x08
                               : 3;
            DrawChip(&p, all, v, c * 32, r * 32);
        }
    }
    // Sprites are drawn after all the chips so they stand on top of them.
    DrawFrame(&p, all, 3, 0, 0, 256, 96);  // goal closed
    DrawFrame(&p, all, 4, 0, 0, 32, 32);   // pickaxe
    DrawFrame(&p, all, 4, 1, 0, 64, 96);   // treasure
    DrawFrame(&p, all, 4, 2, 0, 256, 32);  // treasure
    DrawFrame(&p, all, 2, 0, 0, 160, 32);  // collectible with its glow at the strongest
    // The glow is added after the sprite it belongs to, which brightens the sprite as well.
    BlitAdd(&p, all.glow, 160, 32, 60);
    DrawFrame(&p, all, 2, 0, 1, 96, 160);
    BlitAdd(&p, all.glow, 96, 160, 30);
    DrawFrame(&p, all, 1, 1, 0, 192, 96);   // kind 1
    DrawFrame(&p, all, 6, 3, 0, 224, 160);  // kind 2
    DrawFrame(&p, all, 7, 2, 0, 32, 128);   // kind 7
    DrawFrame(&p, all, 5, 0, 0, 288, 64);   // bounce kinds
    DrawFrame(&p, all, 5, 1, 1, 128, 96);
    DrawFrame(&p, all, 5, 2, 2, 160, 128);
    DrawFrame(&p, all, 5, 3, 1, 96, 192);
    DrawFrame(&p, all, 0, 3, 1, 112, 64);  // the player walking right
    // Each HUD item is an icon from the icon sheet followed by a right-aligned number.
    Blit(&p, all.icons, 20, 232, 1, 56, 0, 24, 8);
    Number(&p, all.digits, 3, 2, 44, 232);
    Blit(&p, all.icons, 68, 232, 1, 8, 0, 8, 8);
    Number(&p, all.digits, 287, 3, 76, 232);
    Blit(&p, all.icons, 108, 232, 1, 0, 0, 8, 8);
    Number(&p, all.digits, 12, 2, 116, 232);
    Blit(&p, all.icons, 140, 232, 1, 24, 0, 8, 8);
    Number(&p, all.digits, 1, 1, 148, 232);
    Blit(&p, all.icons, 172, 232, 1, 32, 0, 24, 8);
    Number(&p, all.digits, 12400, 8, 196, 232);
    Blit(&p, all.icons, 268, 232, 1, 16, 0, 8, 8);
    Number(&p, all.digits, 3, 2, 276, 232);
    return p;
}

}  // namespace

bool CheckGameArt(const std::string& gameDir, std::string* problems) {
    Loaded all;
    std::string error;
    // If anything fails to load, that one message is the whole report, since nothing else can be
    // checked.
    if (!LoadAll(gameDir, &all, &error)) {
        *problems = error + "\n";
        return false;
    }
    std::string out;
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok) out += what + "\n";
    };
    // The number of animations each set must have, by set index. Set 2 needs at least this many,
    // and every other set needs exactly this many.
    const size_t wanted[SetCount] = {10, 4, 1, 2, 3, 4, 4, 4};
    for (int i = 0; i < SetCount; ++i) {
        const AnimSetData& s = all.sets[i];
        bool exact = i != 2;
        expect(exact ? s.anims.size() == wanted[i] : s.anims.size() >= wanted[i],
               SetPath(i) + ": has " + std::to_string(s.anims.size()) +
                   " animations, its users select " + std::to_string(wanted[i]));
        for (size_t a = 0; a < s.anims.size(); ++a) {
            expect(!s.anims[a].frames.empty(),
                   SetPath(i) + ": animation " + std::to_string(a) + " has no frames");
            for (const AnimCell& c : s.anims[a].frames) {
                // Every frame's cell must lie wholly inside the set's picture. Example: column 3
                // with cellWidth 32 needs a picture at least 128 pixels wide.
                expect((c.column + 1) * s.cellWidth <= all.images[i].width &&
                           (c.row + 1) * s.cellHeight <= all.images[i].height,
                       SetPath(i) + ": animation " + std::to_string(a) + " names a cell outside " +
                           s.imagePath);
            }
        }
    }
    // Checks animations 1, 3, 5 and 7 of the player's set.
    for (int walk = 1; walk <= 7; walk += 2) {
        expect(all.sets[0].anims.size() > static_cast<size_t>(walk) &&
                   all.sets[0].anims[walk].frames.size() >= 4,
               "the player's walking animation " + std::to_string(walk) +
                   " has fewer than four frames");
    }
    auto size = [&](const tools::Picture& p, int w, int h, const std::string& name) {
        expect(p.width == w && p.height == h, name + " is " + std::to_string(p.width) + "x" +
                                                  std::to_string(p.height) + ", wanted " +
                                                  std::to_string(w) + "x" + std::to_string(h));
    };
    // 472 = 59 cells x 8 pixels and 96 = 12 cells x 8, matching TextSheetCells and
    // DigitSheetCells.
    size(all.text, 472, 8, "grp_t/str.png");
    size(all.textHigh, 472, 8, "grp_t/str_b.png");
    size(all.digits, 96, 8, "grp_t/int.png");
    size(all.chips, 512, 512, "grp_t/char.png");
    size(all.title, 320, 240, "grp_t/title.png");
    size(all.ending, 320, 240, "grp_t/trialend.png");
    size(all.glow, 32, 32, "grp_t/j_effect.png");
    expect(all.icons.width >= 80 && all.icons.height >= 8, "grp_t/icons.png is smaller than 80x8");
    for (const tools::Picture* p : {&all.title, &all.ending}) {
        // A pixel counts against opacity if it has the key colour or an alpha below 255.
        expect(std::none_of(p->pixels.begin(), p->pixels.end(),
                            [](uint32_t c) { return c == KeyColour || (c >> 24) != 255; }),
               "the title and end pictures must be opaque");
    }
    if (!out.empty()) {
        *problems = out;
        return false;
    }
    *problems = "art files OK\n";
    return true;
}

bool WritePreviews(const std::string& gameDir, const std::string& outDir, std::string* error) {
    Loaded all;
    if (!LoadAll(gameDir, &all, error)) return false;
    // The overload without an error_code throws std::filesystem::filesystem_error if the folders
    // cannot be made.
    std::filesystem::create_directories(outDir);
    const std::string dir = outDir + "/";
    // Sheets are saved at their own size, since SetSheet already draws at 3x.
    for (int i = 0; i < SetCount; ++i) {
        if (!Save(dir + "anm00" + std::to_string(i + 1) + ".png", SetSheet(all, i), error))
            return false;
    }
    tools::Picture title = all.title;
    Text(&title, all.textHigh, "Trial Version", 4, 102);
    DimBox(&title, 80, 140, 240, 194);
    Text(&title, all.text, "hiscore    12400", 0, 144, true);
    Text(&title, all.text, "game start", 0, 164, true);
    Text(&title, all.text, "game end", 0, 184, true);
    tools::Picture ending = all.ending;
    DimBox(&ending, 80, 204, 240, 228);
    Text(&ending, all.text, "your score", 0, 208, true);
    Text(&ending, all.text, "   98250", 0, 218, true);
    Text(&ending, all.text, "press button1", 216, 232);
    tools::Picture glyphs(480, 48, 0xFF202030u);
    Blit(&glyphs, all.text, 4, 4);
    Blit(&glyphs, all.textHigh, 4, 16);
    Blit(&glyphs, all.digits, 4, 28);
    Blit(&glyphs, all.icons, 110, 28);
    Text(&glyphs, all.text, "stage 1 clear  TimeBonus 1230", 4, 38);
    // Each sheet is saved enlarged by the given factor; the first failed save stops the rest.
    return Save(dir + "title.png", Scaled(title, 2), error) &&
           Save(dir + "trialend.png", Scaled(ending, 2), error) &&
           Save(dir + "char.png", Scaled(all.chips, 2), error) &&
           Save(dir + "glyphs.png", Scaled(glyphs, 3), error) &&
           Save(dir + "play.png", Scaled(PlayMock(all), 2), error) &&
           Save(dir + "glow.png", Scaled(all.glow, 8), error);
}

}  // namespace art
