// PNG decoding and encoding, and images loaded by asset path: every colour type ends up as
// 0xAARRGGBB, broken data fails cleanly, and sheets are cut into the right cells.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "compositor/compositor.h"
#include "platform/platform.h"
#include "platform/png_codec.h"

namespace {

namespace fs = std::filesystem;
using plat::detail::Image;

// Reads the whole file. A missing file leaves the stream failed, so the iterator range is empty
// and the result is an empty vector.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Pixels encoded by the game's own encoder, written as a test fixture.
bool WritePng(const fs::path& path, const uint32_t* pixels, int width, int height) {
    // An encoding failure returns false before any file is opened.
    const base::Result<std::string> png = plat::detail::EncodePng(pixels, width, height);
    if (!png) return false;
    std::ofstream out(path, std::ios::binary);
    out << *png;
    // Success means the stream is still good after the flush; an open that failed, for example in
    // a missing folder, shows up here as false.
    return static_cast<bool>(out.flush());
}

// Writes raw bytes with no check, so truncated and empty files can be placed as well as whole
// fixtures.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Fixtures live under ZQ_TEST_DATA_DIR/png. A missing fixture reads as empty and is flagged here,
// not only by the decode that follows.
std::vector<uint8_t> TestPng(const std::string& name) {
    std::vector<uint8_t> bytes = ReadBytes(fs::path(ZQ_TEST_DATA_DIR) / "png" / name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// One fixture and what it must decode to: its size, whether alpha is reported, and its pixels row
// by row as 0xAARRGGBB.
struct DecodeCase {
    const char* file;
    int width, height;
    bool hasAlpha;
    std::vector<uint32_t> pixels;
};

TEST(PngDecode, EveryColourTypeBecomesArgb) {
    // For example, the second rgba pixel 0x8028323C is alpha 0x80 over RGB 28 32 3C. The 16-bit
    // picture comes out as 8-bit channels, and the interlaced one comes out in the same row-major
    // order as a plain picture.
    const DecodeCase cases[] = {
        {"rgb.png",
         3,
         2,
         false,
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF008080, 0xFFFFFFFF, 0xFF010203}},
        {"rgba.png", 2, 2, true, {0xFF0A141E, 0x8028323C, 0x0046505A, 0x40C86432}},
        {"grey.png", 4, 1, false, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
        {"grey_alpha.png", 2, 1, true, {0xFF646464, 0x32C8C8C8}},
        {"palette.png", 4, 1, true, {0xFF000000, 0xFF008080, 0x80FFFF00, 0x00FFFFFF}},
        {"rgb16.png", 2, 1, false, {0xFFFF0000, 0xFF0000FF}},
        {"interlaced.png",
         3,
         3,
         false,
         {0xFF000007, 0xFF640007, 0xFFC80007, 0xFF006407, 0xFF646407, 0xFFC86407, 0xFF00C807,
          0xFF64C807, 0xFFC8C807}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = TestPng(c.file);
        const base::Result<Image> image = plat::detail::DecodePng(bytes.data(), bytes.size());
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->hasAlpha, c.hasAlpha);
        // The decoder itself never marks a picture drawable.
        EXPECT_FALSE(image->drawable);
        EXPECT_EQ(image->pixels, c.pixels);
    }
}

// Rewrites the IHDR of a PNG with another size, with a correct checksum, so only the size is
// wrong with it.
std::vector<uint8_t> WithSize(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
    // In a PNG the 8-byte signature is followed by the IHDR length at offset 8, its type at 12,
    // then the big-endian width at 16 and height at 20.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    // The CRC covers the 4 type bytes plus the 13 data bytes, which is 17 bytes from offset 12,
    // and it is stored at 12 + 17 = 29.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &png[12], 17));  // type and data
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return png;
}

// A complete, valid 8-bit grey PNG of the given size, all black.
std::vector<uint8_t> BlackPng(uint32_t width, uint32_t height) {
    // The fixed 8-byte PNG signature.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends one chunk: a big-endian length, then the type and data, then a CRC over the type and
    // data (4 + size bytes, from where the type begins).
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        const uint32_t size = static_cast<uint32_t>(data.size());
        for (int i = 0; i < 4; ++i) png.push_back(static_cast<uint8_t>(size >> (24 - 8 * i)));
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        const uint32_t crc = static_cast<uint32_t>(crc32(0, &png[start], 4 + size));
        for (int i = 0; i < 4; ++i) png.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
    };
    // The 13 IHDR bytes are width, height, bit depth, colour type, compression, filter and
    // interlace. The zeros give grey, the standard methods and no interlacing.
    std::vector<uint8_t> header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        header[4 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    header[8] = 8;  // bit depth; colour type 0, grey
    chunk("IHDR", header);
    // Each row is a filter byte of 0 (none) followed by one byte per pixel, so 64x32 needs 65 * 32
    // = 2080 bytes of zeros.
    const std::vector<uint8_t> raw(static_cast<size_t>(width + 1) * height, 0);
    // compressBound gives the worst-case size. The buffer is shrunk to the real packed size after
    // compress.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    EXPECT_EQ(compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())),
              Z_OK);
    packed.resize(packedSize);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return png;
}

// The game's pictures are at most 512 pixels a side; far larger ones are refused before any
// pixel memory is taken.
TEST(PngDecode, SidesUpTo4096AreAccepted) {
    // 4096 on either side passes and 4097 fails. 8192x8192 would be over 67 million pixels.
    for (const auto& [w, h, ok] : {std::tuple{4096u, 1u, true},
                                   {1u, 4096u, true},
                                   {4097u, 1u, false},
                                   {1u, 4097u, false},
                                   {8192u, 8192u, false}}) {
        const std::vector<uint8_t> png = BlackPng(w, h);
        const base::Result<Image> image = plat::detail::DecodePng(png.data(), png.size());
        EXPECT_EQ(image.ok(), ok) << w << "x" << h;
        if (ok && image) {
            // Grey 0 comes out as opaque black, 0xFF000000, in every pixel.
            EXPECT_EQ(image->pixels, std::vector<uint32_t>(w * h, 0xFF000000u));
        }
    }
}

// The loader passes the pixels the images held may still grow by.
TEST(PngDecode, APictureOverThePixelsLeftIsRefused) {
    // The third argument is the pixel budget: 64 * 32 = 2048 pixels fits exactly, and 2047 refuses
    // the picture.
    const std::vector<uint8_t> png = BlackPng(64, 32);
    EXPECT_FALSE(plat::detail::DecodePng(png.data(), png.size(), 64 * 32 - 1));
    EXPECT_TRUE(plat::detail::DecodePng(png.data(), png.size(), 64 * 32));
}

TEST(PngDecode, BrokenOrOversizedDataFailsAndLeavesTheImageAlone) {
    // The 3x2 rgb fixture is the base for every broken copy.
    const std::vector<uint8_t> good = TestPng("rgb.png");
    std::vector<std::pair<std::string, std::vector<uint8_t>>> broken = {
        {"empty", {}},
        {"not a png", std::vector<uint8_t>(good.size(), 'x')},
        {"ihdr checksum", good},
        {"idat checksum", good},
        {"too wide", WithSize(good, 4097, 2)},
        {"zero width", WithSize(good, 0, 2)},
        {"larger than its data", WithSize(good, 300, 200)},
    };
    // Byte 30 lies inside the IHDR CRC (bytes 29 to 32), so only the checksum disagrees.
    broken[2].second[30] ^= 1;
    broken[3].second[good.size() - 20] ^= 0x40;  // inside the IDAT chunk
    // Every cut before the end chunk leaves the picture incomplete.
    for (size_t size = 0; size + 12 < good.size(); ++size) {
        broken.push_back({"cut at " + std::to_string(size),
                          std::vector<uint8_t>(good.begin(), good.begin() + size)});
    }
    for (const auto& [name, bytes] : broken) {
        // The image starts with marker values (width 7, pixels 1 2 3) so the checks can show a
        // failed decode changed nothing.
        Image image;
        image.width = 7;
        image.pixels = {1, 2, 3};
        // The caller takes the picture only from a decode that succeeded.
        base::Result<Image> decoded = plat::detail::DecodePng(bytes.data(), bytes.size());
        if (decoded) image = std::move(*decoded);
        ASSERT_FALSE(decoded) << name;
        EXPECT_FALSE(decoded.error().empty()) << name;
        // Each error is a single non-empty line.
        EXPECT_EQ(decoded.error().find('\n'), std::string::npos) << name << ": " << decoded.error();
        EXPECT_EQ(image.width, 7) << name;
        EXPECT_EQ(image.pixels, (std::vector<uint32_t>{1, 2, 3})) << name;
    }
    // A null pointer with a nonzero length must fail as well.
    EXPECT_FALSE(plat::detail::DecodePng(nullptr, 10));
}

// Each test runs in a fresh working directory, where asset paths are looked up.
class PngFilesTest : public ::testing::Test {
   protected:
    // Releases every loaded image so none carries over between tests. mkdtemp fills in the XXXXXX
    // in place, and grp_t is made because the asset paths used here sit under it.
    void SetUp() override {
        plat::detail::ImagesReleaseAll();
        oldDir = fs::current_path();
        char pattern[] = "/tmp/zq-png-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directory(dir / "grp_t");
        fs::current_path(dir);
    }
    // Goes back to the old directory before removing the temporary one, then releases the images
    // loaded from it.
    void TearDown() override {
        fs::current_path(oldDir);
        fs::remove_all(dir);
        plat::detail::ImagesReleaseAll();
    }
    // Drawable creation is turned on only while making the surface and off again, so it stays off
    // for the pictures the tests load.
    int Surface(int width, int height) {
        plat::SetDrawableImageCreation(1);
        const int surface = plat::MakeOffscreenSurface(width, height, 0);
        plat::SetDrawableImageCreation(0);
        return surface;
    }

    fs::path oldDir, dir;
};

TEST_F(PngFilesTest, PngAlphaIsHonouredWhenDrawnWithTransparency) {
    WriteBytes("grp_t/rgba.png", TestPng("rgba.png"));
    const int image = plat::LoadImage("grp_t/rgba.png", 0);
    ASSERT_GE(image, 0);
    const int surface = Surface(2, 2);
    ASSERT_EQ(plat::SetDrawTarget(surface), 0);
    // Fills the whole surface first so every blend has a known background.
    plat::DrawBox(0, 0, 2, 2, 0xFF204060, 1);
    plat::DrawImage(0, 0, image, 1);
    // Alpha 255 copies, 128 mixes half way (0x20 + (0x28 - 0x20) * 128 / 255 = 24.0 -> 0x24),
    // 0 is skipped, 64 mixes a quarter of the way.
    const uint32_t expected[] = {0xFF0A141E, 0xFF24394E, 0xFF204060, 0xFF4A4954};
    // For the last pixel, alpha 64, red works out as 0x20 + (0xC8 - 0x20) * 64 / 255 = 32 + 42.2,
    // which is 74 or 0x4A.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plat::ImagePixels(surface)[i], expected[i]) << i;
}

TEST_F(PngFilesTest, MissingOrTruncatedFilesGiveNoImageAndDrawNothing) {
    std::vector<uint8_t> cut = TestPng("rgb.png");
    cut.resize(cut.size() / 2);
    WriteBytes("grp_t/cut.png", cut);
    WriteBytes("grp_t/empty.png", {});
    const int surface = Surface(4, 4);
    ASSERT_EQ(plat::SetDrawTarget(surface), 0);
    // A truncated file, an empty file, a missing file, an empty path and a null path must each
    // give NoImage.
    const char* paths[] = {"grp_t/cut.png", "grp_t/empty.png", "grp_t/none.png", "", nullptr};
    for (const char* path : paths) {
        const int image = plat::LoadImage(path, 0);
        EXPECT_EQ(image, plat::NoImage) << (path ? path : "null");
        // Drawing NoImage must change nothing, so the surface stays the opaque black it started
        // as.
        plat::DrawImage(0, 0, image, 0);
    }
    EXPECT_EQ(std::vector<uint32_t>(plat::ImagePixels(surface), plat::ImagePixels(surface) + 16),
              std::vector<uint32_t>(16, 0xFF000000u));
}

TEST_F(PngFilesTest, CellsAreCutAcrossThenDown) {
    // A 10x9 sheet of 4x3 cells: 2 whole cells across (x 0-3, 4-7), the third would reach x 11;
    // the grid takes only the first two of the three rows.
    std::vector<uint32_t> sheet;
    for (int y = 0; y < 9; ++y) {
        // The green byte holds y and the blue byte holds x, so each cell's pixels show where in
        // the sheet they came from.
        for (int x = 0; x < 10; ++x) sheet.push_back(0xFF000000u | y << 8 | x);
    }
    ASSERT_TRUE(WritePng("grp_t/sheet.png", sheet.data(), 10, 9));

    int handles[9];
    std::fill(std::begin(handles), std::end(handles), 123);
    // The arguments are 8 handles, 3 cells across, 2 down, and cells of 4x3. The call still
    // returns 0 even though some cells stay empty.
    ASSERT_EQ(plat::LoadImageCells("grp_t/sheet.png", 8, 3, 2, 4, 3, handles, 0), 0);
    // Cells 2 and 5 reach past the picture; 6 and 7 lie below the grid's two rows.
    const int origins[8][2] = {{0, 0}, {4, 0},   {-1, -1}, {0, 3},
                               {4, 3}, {-1, -1}, {-1, -1}, {-1, -1}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        if (origins[i][0] < 0) {
            EXPECT_EQ(handles[i], plat::NoImage);
            continue;
        }
        int w = 0, h = 0;
        ASSERT_TRUE(plat::ImageSize(handles[i], &w, &h));
        ASSERT_EQ(w, 4);
        ASSERT_EQ(h, 3);
        const uint32_t* pixels = plat::ImagePixels(handles[i]);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Each cell pixel must equal the sheet pixel at the cell's origin plus the offset.
                EXPECT_EQ(pixels[y * 4 + x], sheet[(origins[i][1] + y) * 10 + origins[i][0] + x]);
            }
        }
    }
    EXPECT_EQ(handles[8], 123);  // past count: not written
}

TEST_F(PngFilesTest, FailedCuttingLeavesEveryHandleEmpty) {
    WriteBytes("grp_t/rgb.png", TestPng("rgb.png"));
    const struct {
        const char* path;
        int count, across, down, width, height;
    } cases[] = {
        {"grp_t/none.png", 4, 4, 1, 1, 1}, {"grp_t/rgb.png", 4, 0, 1, 1, 1},
        {"grp_t/rgb.png", 4, 4, 0, 1, 1},  {"grp_t/rgb.png", 4, 4, 1, 0, 1},
        {"grp_t/rgb.png", 4, 4, 1, 1, -1}, {nullptr, 4, 4, 1, 1, 1},
    };
    for (const auto& c : cases) {
        int handles[4] = {7, 7, 7, 7};
        // The cases are a missing file, 0 across, 0 down, 0 width, a negative height and a null
        // path. Each failure sets all count handles to NoImage, not just leaves the 7s.
        EXPECT_EQ(
            plat::LoadImageCells(c.path, c.count, c.across, c.down, c.width, c.height, handles, 0),
            -1);
        for (int h : handles) EXPECT_EQ(h, plat::NoImage);
    }
    int handle = 7;
    // A count of 0 fails and leaves the handle untouched, and a null handle array fails.
    EXPECT_EQ(plat::LoadImageCells("grp_t/rgb.png", 0, 1, 1, 1, 1, &handle, 0), -1);
    EXPECT_EQ(handle, 7);
    EXPECT_EQ(plat::LoadImageCells("grp_t/rgb.png", 1, 1, 1, 1, 1, nullptr, 0), -1);
    // A cell grid far beyond the picture, with products past INT_MAX, cuts nothing.
    int far[2] = {7, 7};
    // With INT_MAX cells and sizes the call still returns 0, and both handles come back NoImage
    // because no cell fits.
    EXPECT_EQ(plat::LoadImageCells("grp_t/rgb.png", 2, 1, INT_MAX, INT_MAX, INT_MAX, far, 0), 0);
    EXPECT_EQ(far[0], plat::NoImage);
    EXPECT_EQ(far[1], plat::NoImage);
}

TEST_F(PngFilesTest, SavedImagesReadBackExactly) {
    const std::vector<uint32_t> pixels = {0xFF102030, 0x80405060, 0x00000000,
                                          0xFFFFFFFF, 0x01020304, 0xFE008080};
    // Alphas 0x80, 0x01 and 0xFE must survive the round trip, so all four channels are kept
    // exactly.
    ASSERT_TRUE(WritePng("alpha.png", pixels.data(), 3, 2));
    const std::vector<uint8_t> bytes = ReadBytes("alpha.png");
    base::Result<Image> image = plat::detail::DecodePng(bytes.data(), bytes.size());
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->pixels, pixels);

    // A drawn surface, saved through its handle.
    const int surface = Surface(2, 1);
    ASSERT_EQ(plat::SetDrawTarget(surface), 0);
    // DrawBox's end coordinates are exclusive, so this fills only x 1 and pixel 0 stays black.
    plat::DrawBox(1, 0, 2, 1, plat::MakeColour(1, 2, 3), 1);
    ASSERT_TRUE(plat::SaveImagePng(surface, "surface.png"));
    const std::vector<uint8_t> saved = ReadBytes("surface.png");
    image = plat::detail::DecodePng(saved.data(), saved.size());
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0xFF000000, 0xFF010203}));

    // The next handle holds no image here, so the save fails and writes no file, as the last check
    // shows.
    EXPECT_FALSE(plat::SaveImagePng(surface + 1, "other.png"));
    EXPECT_FALSE(plat::SaveImagePng(surface, "no/such/folder/x.png"));
    // Null pixels or a zero width give no encoding.
    EXPECT_FALSE(plat::detail::EncodePng(nullptr, 1, 1));
    EXPECT_FALSE(plat::detail::EncodePng(pixels.data(), 0, 1));
    EXPECT_FALSE(fs::exists("other.png"));
}

}  // namespace
