// Animation set files and the animator.
//
// A set file is a packed little-endian stream: the image path and its zero byte, cell width,
// cell height and animation count (16 bits each), then per animation its duration (16 bits),
// loop flag (8 bits), frame count F (16 bits) and F column/row pairs (16 bits each). Trailing
// bytes are ignored.
//
// Nothing in the file is trusted. What damage does to a set:
//  - The file is refused whole (result 0, the set stays empty, no image is loaded) when its
//    header is unusable: no zero byte ends the path, the path has 260 bytes or more, or fewer
//    than six bytes follow the path's zero byte. It is refused too when a frame's cell would lie
//    beyond 2^31 pixels: no image is that large, so the numbers are garbage, not a short file.
//  - A file cut short keeps the animations that are whole and loses the rest (result 1). The
//    kept ones keep their numbers, and the lost numbers are ignored by the switches like any
//    unknown animation, so a truncated set still shows what it has.
//  - An animation with no frames stays in the table, so the numbers after it hold; it draws
//    nothing and never advances.
//  - A file of more than plat::MaxAnimSetFileBytes is refused without reading: the game's sets
//    are a few kilobytes.
// The animator operations take state from plain memory (a task's work area), so every one of
// them checks the animation and frame it is about to use and does nothing when either does not
// exist.
#include "actors/anim_set.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "base/size_limits.h"
#include "platform/platform.h"
#include "platform/rules_only.h"
#include "state/game_state.h"
#include "world/camera.h"

namespace {

constexpr size_t HeaderSize = 6;  // after the path's zero byte: width, height, count
constexpr size_t RecordHeaderSize = 5;
constexpr size_t FrameEntrySize = 4;

uint32_t ReadU16(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8;
}

bool CellFits(uint32_t index, int32_t cellSize) {
    return static_cast<int64_t>(index) * cellSize <= std::numeric_limits<int32_t>::max();
}

void FreeTables(AnimSeq* anims, int32_t count) {
    if (anims == nullptr) return;
    for (int32_t i = 0; i < count; ++i) delete[] anims[i].frames;
    delete[] anims;
}

// Fills name, cells and tables of an empty set from the file's bytes; false when the file is
// refused, with nothing allocated.
bool ParseSet(const uint8_t* data, size_t size, AnimSet* set) {
    const void* zero = std::memchr(data, 0, size);
    if (zero == nullptr) return false;
    const size_t nameLength = static_cast<const uint8_t*>(zero) - data;
    if (nameLength >= AnimImageNameSize) return false;
    const size_t header = nameLength + 1;
    if (size - header < HeaderSize) return false;

    const int32_t cellWidth = static_cast<int32_t>(ReadU16(data + header));
    const int32_t cellHeight = static_cast<int32_t>(ReadU16(data + header + 2));
    const uint32_t declared = ReadU16(data + header + 4);

    // First walk: how many animations are whole, and whether every cell is addressable.
    const size_t first = header + HeaderSize;
    size_t at = first;
    int32_t whole = 0;
    for (uint32_t i = 0; i < declared; ++i) {
        if (size - at < RecordHeaderSize) break;
        const size_t frames = ReadU16(data + at + 3);
        if ((size - at - RecordHeaderSize) / FrameEntrySize < frames) break;
        const uint8_t* entry = data + at + RecordHeaderSize;
        for (size_t f = 0; f < frames; ++f, entry += FrameEntrySize) {
            if (!CellFits(ReadU16(entry), cellWidth) || !CellFits(ReadU16(entry + 2), cellHeight)) {
                return false;
            }
        }
        at += RecordHeaderSize + frames * FrameEntrySize;
        ++whole;
    }

    AnimSeq* anims = nullptr;
    if (whole > 0) {
        anims = new (std::nothrow) AnimSeq[whole]();
        if (anims == nullptr) return false;
    }
    at = first;
    for (int32_t i = 0; i < whole; ++i) {
        AnimSeq& seq = anims[i];
        seq.duration = static_cast<int32_t>(ReadU16(data + at));
        seq.loop = data[at + 2];
        seq.frameCount = static_cast<int32_t>(ReadU16(data + at + 3));
        if (seq.frameCount > 0) {
            seq.frames = new (std::nothrow) AnimFrame[seq.frameCount];
            if (seq.frames == nullptr) {
                FreeTables(anims, whole);
                return false;
            }
        }
        const uint8_t* entry = data + at + RecordHeaderSize;
        for (int32_t f = 0; f < seq.frameCount; ++f, entry += FrameEntrySize) {
            seq.frames[f].srcX = static_cast<int32_t>(ReadU16(entry)) * cellWidth;
            seq.frames[f].srcY = static_cast<int32_t>(ReadU16(entry + 2)) * cellHeight;
        }
        at += RecordHeaderSize + static_cast<size_t>(seq.frameCount) * FrameEntrySize;
    }

    std::memcpy(set->imageName, data, nameLength);
    set->imageName[nameLength] = '\0';
    set->cellWidth = cellWidth;
    set->cellHeight = cellHeight;
    set->animCount = whole;
    set->anims = anims;
    return true;
}

// The animation the state is on, or nullptr when the set has no such animation.
const AnimSeq* CurrentSeq(const AnimSet* set, const AnimState* state) {
    if (set == nullptr || state == nullptr || set->anims == nullptr) return nullptr;
    if (state->animIndex < 0 || state->animIndex >= set->animCount) return nullptr;
    return &set->anims[state->animIndex];
}

}  // namespace

void AnimSetInit(AnimSet* set) {
    std::memset(static_cast<void*>(set), 0, sizeof *set);
    set->image = plat::NoImage;
}

int AnimSetLoad(AnimSet* set, const char* path) {
    if (set == nullptr) return 0;
    AnimSetDestroy(set);
    AnimSetInit(set);
    if (path == nullptr) return 0;

    set->file = plat::OpenFile(path, 0);
    if (set->file == 0) return 0;
    const int64_t size = plat::OpenFileSize(set->file);
    if (size <= 0 || size > plat::MaxAnimSetFileBytes) {
        plat::CloseFile(set->file);
        set->file = 0;
        return 0;
    }
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    int64_t length = 0;
    if (buffer) length = plat::ReadFile(buffer.get(), size, set->file);
    const int closed = plat::CloseFile(set->file);
    set->file = 0;
    if (!buffer || closed == -1) return 0;

    // A short read is parsed as a file of the bytes that arrived.
    if (length < 0) length = 0;
    if (length > size) length = size;
    if (!ParseSet(buffer.get(), static_cast<size_t>(length), set)) {
        AnimSetInit(set);
        return 0;
    }
    set->image = plat::LoadImage(set->imageName, 0);
    return 1;
}

void AnimSetDestroy(AnimSet* set) {
    if (set == nullptr) return;
    FreeTables(set->anims, set->animCount);
    set->anims = nullptr;
    set->animCount = 0;
}

void AnimAdvance(const AnimSet* set, AnimState* state) {
    const AnimSeq* seq = CurrentSeq(set, state);
    if (seq == nullptr || seq->frameCount <= 0) return;
    // Widened so that a state of any value steps without overflow.
    const int64_t timer = static_cast<int64_t>(state->frameTimer) + 1;
    if (timer <= seq->duration) {
        state->frameTimer = static_cast<int32_t>(timer);
        return;
    }
    state->frameTimer = 0;
    int64_t frame = static_cast<int64_t>(state->frame) + 1;
    // A frame outside the animation (the goal switches animations under a running frame) is
    // brought back by the same rule as the end of the animation.
    if (frame >= seq->frameCount || frame < 0) frame = seq->loop != 0 ? 0 : seq->frameCount - 1;
    state->frame = static_cast<int32_t>(frame);
}

void AnimSetSequence(const AnimSet* set, AnimState* state, int32_t index) {
    if (set == nullptr || state == nullptr || set->anims == nullptr) return;
    if (index < 0 || index >= set->animCount) return;
    state->animIndex = index;
    state->frame = 0;
    state->frameTimer = 0;
}

void AnimSetFrame(const AnimSet* set, AnimState* state, int32_t n) {
    const AnimSeq* seq = CurrentSeq(set, state);
    if (seq == nullptr || n < 0 || n >= seq->frameCount) return;
    state->frame = n;
    state->frameTimer = 0;
}

void AnimDraw(const AnimSet* set, const AnimState* state, int32_t x, int32_t y) {
    if (plat::RulesOnly()) return;
    const AnimSeq* seq = CurrentSeq(set, state);
    if (seq == nullptr || seq->frames == nullptr) return;
    if (state->frame < 0 || state->frame >= seq->frameCount) return;
    const AnimFrame& cell = seq->frames[state->frame];
    int destX = 0, destY = 0;
    if (!MapToScreen(x, y, &destX, &destY)) return;
    plat::DrawImageRegion(destX, destY, cell.srcX, cell.srcY, set->cellWidth, set->cellHeight,
                          set->image, plat::DrawTransparent, plat::NoFlip, plat::NoFlip);
}

void AnimSetsLoadAll() {
    AnimSetsFreeAll();
    Game().animSets = new AnimSet[AnimSetCount];
    for (int i = 0; i < AnimSetCount; ++i) {
        AnimSetInit(&Game().animSets[i]);
        char path[32];
        std::snprintf(path, sizeof path, "adt_t/anm%03d.dat", i + 1);
        // A set that fails stays empty: its users draw nothing and the other sets still load.
        AnimSetLoad(&Game().animSets[i], path);
    }
}

void AnimSetsFreeAll() {
    if (Game().animSets == nullptr) return;
    for (int i = 0; i < AnimSetCount; ++i) AnimSetDestroy(&Game().animSets[i]);
    delete[] Game().animSets;
    Game().animSets = nullptr;
}
