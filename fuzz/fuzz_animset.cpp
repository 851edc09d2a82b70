// Animation set files on arbitrary bytes: a set is refused and left empty, or loaded with tables
// that agree with their counts; then it is advanced, switched and drawn a little, also from a
// state made of the input's own bytes, all without a read or write outside a table.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "actors/anim_set.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace {

constexpr const char* SetPath = "adt_t/f.dat";
int target = plat::NoImage;

void Check(bool ok) {
    if (!ok) std::abort();
}

char folder[] = "/tmp/zq-fuzz-animset-XXXXXX";

void RemoveFolder() {
    std::filesystem::remove_all(folder);
}

// A folder with a small cell sheet, so inputs that name "grp_t/s.png" draw real pixels. Asset
// paths are relative, so the fuzzer works inside it; a crash leaves the folder, and the input
// that caused it, in place.
bool SetUpOnce() {
    Check(mkdtemp(folder) != nullptr && chdir(folder) == 0);
    std::fprintf(stderr, "animation set fuzzer: working in %s\n", folder);
    std::atexit(RemoveFolder);
    Check(std::system("mkdir -p adt_t grp_t") == 0);
    plat::SelectBackend(plat::Backend::Headless);
    Check(plat::InitPlatform() == 0);
    plat::SetDrawableImageCreation(1);
    const int sheet = plat::MakeOffscreenSurface(16, 8, 0);
    Check(plat::SetDrawTarget(sheet) == 0);
    plat::DrawBox(0, 0, 8, 8, plat::MakeColour(200, 10, 10), 1);
    plat::DrawBox(8, 0, 16, 8, plat::MakeColour(0, 128, 128), 1);
    Check(plat::SaveImagePng(sheet, "grp_t/s.png").ok());
    plat::FreeImage(sheet);
    target = plat::MakeOffscreenSurface(64, 64, 0);
    Check(plat::SetDrawTarget(target) == 0);
    return true;
}

void CheckEmpty(const AnimSet& set) {
    Check(set.imageName[0] == '\0' && set.animCount == 0 && set.anims == nullptr &&
          set.image == plat::NoImage && set.file == 0);
}

void CheckTables(const AnimSet& set) {
    Check(std::memchr(set.imageName, 0, AnimImageNameSize) != nullptr);
    Check(set.file == 0 && set.cellWidth >= 0 && set.cellWidth <= 0xFFFF);
    Check(set.cellHeight >= 0 && set.cellHeight <= 0xFFFF);
    Check(set.animCount >= 0 && set.animCount <= 0xFFFF);
    Check((set.animCount == 0) == (set.anims == nullptr));
    for (int32_t a = 0; a < set.animCount; ++a) {
        const AnimSeq& seq = set.anims[a];
        Check(seq.duration >= 0 && seq.duration <= 0xFFFF && seq.loop >= 0 && seq.loop <= 0xFF);
        Check(seq.frameCount >= 0 && (seq.frameCount == 0) == (seq.frames == nullptr));
        for (int32_t f = 0; f < seq.frameCount; ++f) {
            const AnimFrame& cell = seq.frames[f];
            Check(cell.srcX >= 0 && cell.srcY >= 0);
            Check(set.cellWidth == 0 ? cell.srcX == 0 : cell.srcX % set.cellWidth == 0);
            Check(set.cellHeight == 0 ? cell.srcY == 0 : cell.srcY % set.cellHeight == 0);
        }
    }
}

// Every animation from its start: the state stays on a frame that exists.
void Play(const AnimSet& set, int32_t seed) {
    AnimState state{};
    for (int32_t a = -1; a <= set.animCount && a < 16; ++a) {
        AnimSetSequence(&set, &state, a);
        const AnimSeq* seq = a >= 0 && a < set.animCount ? &set.anims[a] : nullptr;
        for (int i = 0; i < 24; ++i) {
            AnimAdvance(&set, &state);
            if (i == 5) AnimSetFrame(&set, &state, seed % 4 - 1);
            if (seq != nullptr && seq->frameCount > 0) {
                Check(state.frame >= 0 && state.frame < seq->frameCount);
                Check(state.frameTimer >= 0 && state.frameTimer <= seq->duration);
            }
            AnimDraw(&set, &state, seed % 700 - 100 + 10 * i, 10 * i - 50);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SetUpOnce();
    (void)ready;
    FILE* f = std::fopen(SetPath, "wb");
    Check(f != nullptr);
    Check(size == 0 || std::fwrite(data, 1, size, f) == size);
    Check(std::fclose(f) == 0);

    AnimSet set;
    AnimSetInit(&set);
    if (AnimSetLoad(&set, SetPath) == 0) {
        CheckEmpty(set);
    } else {
        CheckTables(set);
    }
    int32_t seed = 0;
    if (size >= 4) std::memcpy(&seed, data + size - 4, 4);
    Play(set, seed & 0x7FFFFFFF);

    // A state as plain memory holds anything, the set's own included.
    AnimState raw{};
    std::memcpy(&raw, data, size < sizeof raw ? size : sizeof raw);
    std::memcpy(AnimStateOf(&set), &raw, sizeof raw);
    for (int i = 0; i < 4; ++i) {
        AnimAdvance(&set, &raw);
        AnimDraw(&set, &raw, 0, 0);
        AnimAdvance(&set, AnimStateOf(&set));
        AnimDraw(&set, AnimStateOf(&set), 0, 0);
    }
    AnimSetFrame(&set, &raw, raw.frame);

    // Loading again over a loaded set releases the old tables first.
    if (size % 2 == 0) {
        const int image = set.image;
        AnimSetLoad(&set, SetPath);
        if (image != set.image) plat::FreeImage(image);
    }
    plat::FreeImage(set.image);
    AnimSetDestroy(&set);
    return 0;
}
