// Loading images by asset path and saving them: the bytes come from the file layer, so an image
// inside an archive loads exactly like a plain one.
//
// A rules-only game (a canvas that keeps no pixels) is given the same handles, sizes and failures
// as a player's, but its images hold no pixels: what decoding a picture gives (whether it decodes,
// its width and height) is kept for the whole process under the asset's location, so each picture
// is decoded at most once however many rules-only games load it, on whatever threads.
#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/size_limits.h"
#include "compositor/compositor.h"
#include "outside/output_file.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/png_codec.h"

namespace plat {
namespace {

// The pixels that may still be loaded before the images held reach their ceiling.
int64_t PixelsLeft() {
    return std::max<int64_t>(0, MaxHeldImagePixels - detail::ImagePixelsHeld());
}

// What a picture decodes to, without its pixels.
struct PictureOutcome {
    bool decodes = false;
    int width = 0, height = 0;
};

struct PictureOutcomes {
    std::mutex lock;
    std::unordered_map<std::string, PictureOutcome> byLocation;
};

PictureOutcomes& KeptOutcomes() {
    static PictureOutcomes outcomes;
    return outcomes;
}

// The outcome of decoding the bytes under no ceiling but the decoder's own: the pixels left are
// applied after, as DecodePng applies them before the first pixel.
PictureOutcome Decode(const std::vector<uint8_t>& bytes) {
    const base::Result<detail::Image> decoded = detail::DecodePng(bytes.data(), bytes.size());
    if (!decoded) return {};
    return {true, decoded->width, decoded->height};
}

bool FindOutcome(const std::string& location, PictureOutcome* outcome) {
    if (location.empty()) return false;
    PictureOutcomes& kept = KeptOutcomes();
    const std::lock_guard<std::mutex> guard(kept.lock);
    const auto found = kept.byLocation.find(location);
    if (found == kept.byLocation.end()) return false;
    *outcome = found->second;
    return true;
}

PictureOutcome OutcomeOf(const std::string& location, const std::vector<uint8_t>& bytes) {
    PictureOutcome outcome;
    if (FindOutcome(location, &outcome)) return outcome;
    // Decoded outside the lock: two threads may both decode a picture new to them, and agree.
    outcome = Decode(bytes);
    if (location.empty()) return outcome;
    PictureOutcomes& kept = KeptOutcomes();
    const std::lock_guard<std::mutex> guard(kept.lock);
    if (static_cast<int64_t>(kept.byLocation.size()) < MaxKeptPictureOutcomes) {
        kept.byLocation.emplace(location, outcome);
    }
    return outcome;
}

// A picture for a canvas that keeps no pixels: its size, as loading it would give. A picture
// whose outcome is kept is not read again: the outcome was kept only after its bytes were read
// whole under the same ceiling, from the same place.
bool LoadPictureSize(const char* path, detail::Image* image) {
    PictureOutcome outcome;
    if (!FindOutcome(detail::AssetLocation(path), &outcome)) {
        std::string location;
        const base::Result<std::vector<uint8_t>> bytes =
            detail::ReadAssetBytes(path, MaxImageFileBytes, detail::KeepBytes::Yes, &location);
        if (!bytes) return false;
        outcome = OutcomeOf(location, *bytes);
    }
    if (!outcome.decodes || int64_t{outcome.width} * outcome.height > PixelsLeft()) return false;
    image->width = outcome.width;
    image->height = outcome.height;
    return true;
}

// A picture over the file ceiling, or with more pixels than may still be held, is refused like a
// damaged one: nothing is drawn for it.
bool LoadPicture(const char* path, detail::Image* image) {
    if (!path) return false;
    if (detail::KeepsNoPixels()) return LoadPictureSize(path, image);
    const base::Result<std::vector<uint8_t>> bytes =
        detail::ReadAssetBytes(path, MaxImageFileBytes);
    if (!bytes) return false;
    base::Result<detail::Image> decoded =
        detail::DecodePng(bytes->data(), bytes->size(), PixelsLeft());
    if (!decoded) return false;
    *image = std::move(*decoded);
    return true;
}

// A cell that lies wholly inside the sheet, as an image of its own (only its size when the sheet
// has no pixels).
detail::Image CutCell(const detail::Image& sheet, int left, int top, int width, int height) {
    detail::Image cell;
    cell.width = width;
    cell.height = height;
    if (sheet.pixels.empty()) return cell;
    cell.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint32_t* from = &sheet.pixels[static_cast<size_t>(top + y) * sheet.width + left];
        std::copy(from, from + width, &cell.pixels[static_cast<size_t>(y) * width]);
    }
    cell.hasAlpha = std::any_of(cell.pixels.begin(), cell.pixels.end(),
                                [](uint32_t p) { return (p >> 24) != 0xFF; });
    return cell;
}

}  // namespace

int LoadImage(const char* path, int /*flags*/) {
    detail::Image image;
    if (!LoadPicture(path, &image)) return NoImage;
    return detail::ImageAdd(std::move(image));
}

int LoadImageCells(const char* path, int count, int across, int down, int cellWidth, int cellHeight,
                   int* handles, int /*flags*/) {
    if (count <= 0 || !handles) return -1;
    std::fill(handles, handles + count, NoImage);
    detail::Image sheet;
    if (across <= 0 || down <= 0 || cellWidth <= 0 || cellHeight <= 0 ||
        !LoadPicture(path, &sheet)) {
        return -1;
    }
    // The sheet itself is let go once cut, but its cells are held: together they must fit.
    int64_t cellPixels = 0;
    for (int i = 0; i < count; ++i) {
        const int64_t column = i % across, row = i / across;
        if (row < down && (column + 1) * cellWidth <= sheet.width &&
            (row + 1) * cellHeight <= sheet.height) {
            cellPixels += int64_t{cellWidth} * cellHeight;
        }
    }
    if (cellPixels > PixelsLeft()) return -1;
    // Cells past the grid, or reaching past the picture's edge, have no pixels to show.
    for (int i = 0; i < count; ++i) {
        const int64_t column = i % across, row = i / across;
        const int64_t left = column * cellWidth, top = row * cellHeight;
        if (row >= down || left + cellWidth > sheet.width || top + cellHeight > sheet.height) {
            continue;
        }
        handles[i] = detail::ImageAdd(
            CutCell(sheet, static_cast<int>(left), static_cast<int>(top), cellWidth, cellHeight));
    }
    return 0;
}

base::Result<void> SaveImagePng(int image, const std::string& path) {
    const detail::Image* found = detail::ImageGet(image);
    if (!found) return base::Fail("has no picture to write");
    base::Result<std::string> png =
        detail::EncodePng(found->pixels.data(), found->width, found->height);
    if (!png) return png.failure();
    return outside::WriteOutputFile(path, png->data(), png->size());
}

}  // namespace plat
