// The art tools: palette and source parsing with their error positions, the animation-set byte
// layout, and the order of cells in the glyph sheets.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "anim_set.h"
#include "art_source.h"
#include "generate.h"
#include "glyphs.h"
#include "palette.h"
#include "render.h"

namespace {

const char* kPalette =
    "# test palette\n"
    ". key\n"
    "a 102030\n"
    "b ffffff\n"
    "c 800000\n";

// Parses kPalette with EXPECT_TRUE rather than ASSERT_TRUE, so a parse failure is reported in the
// calling test while the partly filled palette is still returned.
art::Palette TestPalette() {
    art::Palette palette;
    std::string error;
    EXPECT_TRUE(art::ParsePalette(kPalette, "pal.txt", &palette, &error)) << error;
    return palette;
}

// Palette colours gain an opaque top byte: 'a 102030' reads back as 0xFF102030, while the key
// character maps to KeyColour rather than to a listed colour.
TEST(Palette, ReadsColoursAndKey) {
    art::Palette palette = TestPalette();
    EXPECT_EQ(palette.key, '.');
    EXPECT_EQ(art::PaletteColour(palette, '.'), art::KeyColour);
    EXPECT_EQ(art::PaletteColour(palette, 'a'), 0xFF102030u);
    EXPECT_FALSE(art::PaletteHas(palette, 'z'));
}

TEST(Palette, RejectsMalformedLinesWithTheirPosition) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {". key\na 12345\n", "pal.txt:2: colour '12345' is not six hexadecimal digits"},
        {". key\na 1234zz\n", "pal.txt:2:"},
        {". key\n\na 102030\na 203040\n", "pal.txt:4: 'a' is defined twice"},
        {". key\n, key\n", "pal.txt:2: a second colour key"},
        {"ab 102030\n", "pal.txt:1: expected"},
        {". key\nq 008080\n", "pal.txt:2: colour 008080 is the colour key"},
        {"a 102030\n", "pal.txt: the palette names no colour key"},
    };
    for (const Case& c : cases) {
        art::Palette palette;
        std::string error;
        EXPECT_FALSE(art::ParsePalette(c.text, "pal.txt", &palette, &error)) << c.text;
        // rfind with position 0 returns 0 only when the error begins with the expected text, so
        // each message is checked as a prefix and anything after it is free.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
    }
}

TEST(ArtSource, RejectsMalformedSourcesWithTheirPosition) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"grid g 3 2\nabc\nab\n", "s.art:3: row is 2 wide, grid 'g' is 3"},
        {"# c\ngrid g 2 2\nab\naz\n", "s.art:4: unknown palette character 'z'"},
        {"grid g 2 3\nab\nab\n", "s.art:3: grid 'g' ends after 2 of 3 rows"},
        {"grid g 1 1\na\ngrid g 1 1\na\n", "s.art:3: 'g' is already defined"},
        {"picture p 4 4\n fill a\n blur 3\nend\n", "s.art:3: unknown operation 'blur'"},
        {"picture p 4 4\n rect a 0 0 2\nend\n", "s.art:2: 'rect' takes 5 arguments, got 4"},
        {"picture p 4 4\n rect z 0 0 2 2\nend\n", "s.art:2: 'z' is not a palette character"},
        {"picture p 4 4\n stamp q 0 0 rot45\nend\n", "s.art:2: unknown stamp option 'rot45'"},
        {"picture p 4 4\n fill a\n", "s.art:1: picture 'p' has no 'end'"},
        {"glyph A\n.#.\n", "s.art:2: glyph row is 3 wide, glyphs are 8"},
        {"animset a.dat a.png 32 32\n anim 5 forever f\nend\n",
         "s.art:2: 'forever' is neither 'loop' nor 'once'"},
        {"animset a.dat a.png 32 32\n anim 70000 loop f\nend\n",
         "s.art:2: 70000 is out of range 0..65535"},
        {"animset a.dat a.png 32 32\nend\n", "s.art:1: animset 'a.dat' has no animations"},
        {"chipsheet c.png 16 16 32 32\n chip 256 g\nend\n", "s.art:2: 256 is out of range 0..255"},
        {"\n\nsprite x\n", "s.art:3: unknown statement 'sprite'"},
        {"text \"open\n", "s.art:1: unterminated quoted text"},
    };
    art::Palette palette = TestPalette();
    for (const Case& c : cases) {
        art::ArtSource source;
        std::string error;
        EXPECT_FALSE(art::ParseArtFile(c.text, "s.art", palette, &source, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
    }
}

// Parsing accepts a stamp of an undefined name and a picture stamping itself; both are caught only
// by Render, and each is reported at the stamp's own source line rather than at the 'from'
// position passed in.
TEST(ArtSource, ReportsBadReferencesAtTheReferringLine) {
    art::Palette palette = TestPalette();
    art::ArtSource source;
    std::string error;
    const char* text =
        "picture p 4 4\n"
        " fill a\n"
        " stamp missing 0 0\n"
        "end\n"
        "picture loop 2 2\n"
        " stamp loop 0 0\n"
        "end\n";
    ASSERT_TRUE(art::ParseArtFile(text, "r.art", palette, &source, &error)) << error;
    art::Renderer renderer;
    renderer.source = &source;
    renderer.palette = &palette;
    tools::Picture out;
    // The name 'p' itself exists, so the "x":1 position never appears in the error; only the inner
    // stamp's position does.
    EXPECT_FALSE(art::Render(&renderer, "p", art::Where{"x", 1}, &out, &error));
    EXPECT_EQ(error, "r.art:3: no grid or picture named 'missing'");
    EXPECT_FALSE(art::Render(&renderer, "loop", art::Where{"x", 1}, &out, &error));
    EXPECT_EQ(error, "r.art:6: picture 'loop' contains itself");
}

// Grid g is 3x2 and becomes 2x3 after the quarter turn. Its top row a,b,. lands in column 1 at
// rows 0, 1 and 2. Both (1,0) and (1,1) read white, so the a drawn by swap=ab comes out as b.
TEST(Render, StampsWithTransformsAndSkipsTheKey) {
    art::Palette palette = TestPalette();
    art::ArtSource source;
    std::string error;
    const char* text =
        "grid g 3 2\n"
        "ab.\n"
        "...\n"
        "picture p 3 3 c\n"
        " stamp g 0 0 rot90 swap=ab\n"
        "end\n";
    ASSERT_TRUE(art::ParseArtFile(text, "t.art", palette, &source, &error)) << error;
    // Aggregate order is source, palette, done, busy; the cache and the in-progress set start
    // empty.
    art::Renderer renderer{&source, &palette, {}, {}};
    tools::Picture out;
    ASSERT_TRUE(art::Render(&renderer, "p", art::Where{}, &out, &error)) << error;
    // A quarter turn clockwise puts the top row into the right column; swap turns a into b.
    EXPECT_EQ(out.at(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(out.at(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(out.at(0, 0), 0xFF800000u);  // key pixels of the grid leave the background
    // The key cell at the end of the grid's top row ends up at the bottom of the right column.
    EXPECT_EQ(out.at(1, 2), 0xFF800000u);
}

// The layout traced from the expected bytes is as follows: the path with a terminating 0, then
// 16-bit little-endian width, height and animation count. Each animation has a 16-bit duration,
// one loop byte, a 16-bit frame count, then a 16-bit column and row per frame. So 300 is 44,1 and
// row 257 is 1,1.
TEST(AnimSet, WritesTheExactByteLayoutAndReadsItBack) {
    art::AnimSetData set;
    set.imagePath = "grp_t/a.png";
    set.cellWidth = 32;
    set.cellHeight = 16;
    set.anims.push_back({4, 1, {{0, 0}, {1, 0}}});
    set.anims.push_back({300, 0, {{2, 257}}});
    std::vector<uint8_t> bytes = art::EncodeAnimSet(set);
    std::vector<uint8_t> expected = {
        'g', 'r', 'p', '_', 't', '/', 'a', '.', 'p', 'n', 'g', 0,  32, 0, 16, 0, 2, 0, 4, 0,
        1,   2,   0,   0,   0,   0,   0,   1,   0,   0,   0,   44, 1,  0, 1,  0, 2, 0, 1, 1};
    EXPECT_EQ(bytes, expected);
    art::AnimSetData back;
    std::string error;
    ASSERT_TRUE(art::DecodeAnimSet(bytes, &back, &error)) << error;
    EXPECT_EQ(back.imagePath, set.imagePath);
    ASSERT_EQ(back.anims.size(), 2u);
    EXPECT_EQ(back.anims[1].duration, 300);
    EXPECT_EQ(back.anims[1].loop, 0);
    EXPECT_EQ(back.anims[1].frames[0].row, 257);
    // Dropping the last byte cuts the final row value short, and decoding must refuse it rather
    // than read past the end.
    bytes.pop_back();
    EXPECT_FALSE(art::DecodeAnimSet(bytes, &back, &error));
}

// With columns=2, the distinct frames f0 and f1 fill the first row of cells, and f2 wraps to the
// second. That gives 2x2 cells of 2x2 pixels, a 4x4 image. The repeated f0 reuses its cell instead
// of taking a new one.
TEST(AnimSet, SharesCellsBetweenAnimationsAndWrapsRows) {
    art::Palette palette = TestPalette();
    art::ArtSource source;
    std::string error;
    const char* text =
        "grid f0 2 2\naa\naa\n"
        "grid f1 2 2\nbb\nbb\n"
        "grid f2 2 2\ncc\ncc\n"
        "grid big 3 2\naaa\naaa\n"
        "animset x.dat x.png 2 2 columns=2\n"
        " anim 3 loop f0 f1 f0\n"
        " anim 0 once f2 f1\n"
        "end\n"
        "animset y.dat y.png 2 2\n"
        " anim 0 loop big\n"
        "end\n";
    ASSERT_TRUE(art::ParseArtFile(text, "a.art", palette, &source, &error)) << error;
    art::Renderer renderer{&source, &palette, {}, {}};
    art::AnimSetData set;
    tools::Picture image;
    ASSERT_TRUE(art::BuildAnimSet(&renderer, source.animSets[0], &set, &image, &error)) << error;
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 4);
    ASSERT_EQ(set.anims[0].frames.size(), 3u);
    EXPECT_EQ(set.anims[0].frames[2].column, 0);  // f0 again, the same cell
    EXPECT_EQ(set.anims[1].frames[0].column, 0);  // f2 opens the second row
    EXPECT_EQ(set.anims[1].frames[0].row, 1);
    // Pixel (0,2) is the top-left of f2's cell, drawn in colour c (800000).
    EXPECT_EQ(image.at(0, 2), 0xFF800000u);
    EXPECT_EQ(set.anims[1].loop, 0);
    EXPECT_FALSE(art::BuildAnimSet(&renderer, source.animSets[1], &set, &image, &error));
    EXPECT_EQ(error, "a.art:18: frame 'big' is 3x2, the cells are 2x2");
}

// Cell 0 is skipped because no character is checked to map to it. Several characters share a cell,
// for example '[' and '{' both give 28. Characters outside the mapping, such as space, '%' or 200,
// give -1.
TEST(Glyphs, CellOrderFollowsTheCharacterMapping) {
    const std::string& order = art::TextCellOrder();
    ASSERT_EQ(order.size(), 59u);
    for (int cell = 1; cell < 59; ++cell) {
        EXPECT_EQ(art::TextCellForChar(static_cast<unsigned char>(order[cell])), cell)
            << order[cell];
    }
    struct Case {
        int c;
        int cell;
    } cases[] = {{'A', 2},  {'z', 27},  {'0', 38}, {'9', 47}, {':', 58}, {'@', 1},
                 {'[', 28}, {'\\', 29}, {'{', 28}, {'~', 31}, {127, 32}, {'`', 33},
                 {'"', 56}, {'%', -1},  {' ', -1}, {200, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(art::TextCellForChar(static_cast<unsigned char>(c.c)), c.cell) << c.c;
}

TEST(Glyphs, SheetPutsEachGlyphInItsCell) {
    // Every glyph gets a distinct pattern: its cell number in binary along the top row.
    art::Palette palette = TestPalette();
    art::ArtSource source;
    std::string text;
    const std::string& order = art::TextCellOrder();
    for (int cell = 1; cell < 59; ++cell) {
        text += std::string("glyph ") + order[cell] + "\n";
        std::string top;
        // Bit 0 is the leftmost pixel, so cell 5 gets the top row "#.#.....".
        for (int bit = 0; bit < 8; ++bit) top += (cell >> bit) & 1 ? '#' : '.';
        text += top + "\n";
        for (int y = 1; y < 8; ++y) text += "........\n";
    }
    text += "glyphstyle plain bbbbbbbb\n";
    std::string error;
    ASSERT_TRUE(art::ParseArtFile(text, "g.art", palette, &source, &error)) << error;
    tools::Picture strip;
    ASSERT_TRUE(art::BuildGlyphStrip(source, palette, source.styles["plain"], order, art::Where{},
                                     &strip, &error))
        << error;
    // There are 59 cells of 8 pixels side by side, giving 472 by 8.
    EXPECT_EQ(strip.width, 472);
    EXPECT_EQ(strip.height, 8);
    // Cell 0 is read back too; no glyph is written for it, so its top row must stay entirely
    // key-coloured and decode as 0.
    for (int cell = 0; cell < 59; ++cell) {
        int pattern = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (strip.at(cell * 8 + bit, 0) != art::KeyColour) pattern |= 1 << bit;
        }
        EXPECT_EQ(pattern, cell) << "cell " << cell;
    }
    // With '?' gone, the strip cannot be built. The error carries the Where handed to
    // BuildGlyphStrip, since no source line defines the glyph.
    source.glyphs.erase('?');
    art::Where at{"g.art", 77};
    EXPECT_FALSE(
        art::BuildGlyphStrip(source, palette, source.styles["plain"], order, at, &strip, &error));
    EXPECT_EQ(error, "g.art:77: no glyph for '?'");
}

TEST(LoadArt, NamesTheFileAndLineOfTheFirstMistake) {
    auto dir = std::filesystem::temp_directory_path() / "zq_art_load_test";
    std::filesystem::create_directories(dir);
    const std::string palette = (dir / "palette.txt").string();
    const std::string good = (dir / "a.art").string();
    const std::string bad = (dir / "b.art").string();
    // Each temporary ofstream is flushed and closed at the end of its statement, so the files are
    // complete before LoadArt reads them.
    std::ofstream(palette) << kPalette;
    std::ofstream(good) << "grid g 2 1\nab\n";
    std::ofstream(bad) << "# broken\ngrid h 2 2\nab\nabc\n";
    art::Palette pal;
    art::ArtSource source;
    std::string error;
    EXPECT_FALSE(art::LoadArt(palette, {good, bad}, &pal, &source, &error));
    EXPECT_EQ(error, bad + ":4: row is 3 wide, grid 'h' is 2");
    EXPECT_FALSE(art::LoadArt(palette, {(dir / "missing.art").string()}, &pal, &source, &error));
    EXPECT_EQ(error, (dir / "missing.art").string() + ": cannot be read");
    // Nothing above uses ASSERT, so this cleanup is reached even when expectations fail.
    std::filesystem::remove_all(dir);
}

}  // namespace
