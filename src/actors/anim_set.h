// Animation sets: one image cut into equal cells, and a list of animations, each a sequence of
// cells with one frame duration and a loop flag. The eight sets are loaded once at boot into
// game.animSets and live until the program ends.
//
// An animator state (animIndex, frame, frameTimer) belongs to whoever animates: every actor
// record keeps the three fields in a row, and the set keeps one more triple of its own for the
// player, its only user. The operations take the triple as an AnimState pointer; AnimStateOf
// finds it inside any record that names the three fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

// The top-left pixel of one frame's cell in the set's image, worked out at load time.
struct AnimFrame {
    int32_t srcX;
    int32_t srcY;
};

struct AnimSeq {
    int32_t duration;    // every frame shows for duration + 1 advances
    int32_t loop;        // 0: stay on the last frame; otherwise start again at frame 0
    int32_t frameCount;  // may be 0 in a damaged file: such an animation draws nothing
    AnimFrame* frames;   // owned, frameCount entries
};

constexpr int AnimImageNameSize = 260;

struct AnimSet {
    char imageName[AnimImageNameSize];  // zero-terminated, at most 259 characters
    int32_t cellWidth;
    int32_t cellHeight;
    int32_t file;       // the open file while loading; 0 = none
    int32_t animCount;  // entries of anims
    AnimSeq* anims;     // owned; nullptr when animCount is 0
    int32_t image;      // -1 = no image
    // The set's own animator state, used only by the player.
    int32_t animIndex;
    int32_t frame;
    int32_t frameTimer;
};

struct AnimState {
    int32_t animIndex;
    int32_t frame;
    int32_t frameTimer;
};

static_assert(std::is_standard_layout_v<AnimSet> && std::is_trivially_copyable_v<AnimSet>);
static_assert(sizeof(AnimState) == 3 * sizeof(int32_t));

// The animator state that a record (an actor's, or the set itself) keeps as its three fields
// animIndex, frame, frameTimer. The checks refuse a record whose three fields are not in a row.
template <typename Owner>
AnimState* AnimStateOf(Owner* owner) {
    static_assert(std::is_standard_layout_v<Owner>);
    static_assert(offsetof(Owner, frame) == offsetof(Owner, animIndex) + sizeof(int32_t));
    static_assert(offsetof(Owner, frameTimer) == offsetof(Owner, frame) + sizeof(int32_t));
    return std::launder(reinterpret_cast<AnimState*>(&owner->animIndex));
}

// Makes the set empty: no name, no tables, no image, no file, state 0. It must not hold tables.
void AnimSetInit(AnimSet* set);

// Reads a set file through the platform's file operations. 1 = loaded, 0 = failed (the set is
// then empty). The set must be empty (AnimSetInit, or zeroed) or loaded before: a loaded set's
// tables are released first, and its old image stays loaded.
int AnimSetLoad(AnimSet* set, const char* path);

// Releases the frame lists and the table, leaving no animations. The image is the platform's
// until it ends.
void AnimSetDestroy(AnimSet* set);

// One step of the animator; the owner calls it once per update.
void AnimAdvance(const AnimSet* set, AnimState* state);
// Switches to animation index and restarts it, even when it is the one running.
void AnimSetSequence(const AnimSet* set, AnimState* state, int32_t index);
// Jumps to frame n of the current animation.
void AnimSetFrame(const AnimSet* set, AnimState* state, int32_t n);
// Draws the current frame with its top-left corner at the map position x, y (tenths of a pixel),
// shifted by the camera.
void AnimDraw(const AnimSet* set, const AnimState* state, int32_t x, int32_t y);

// The eight sets of the game, "adt_t/anm001.dat" to "adt_t/anm008.dat", into game.animSets.
void AnimSetsLoadAll();
// Releases the eight sets and the array (program end).
void AnimSetsFreeAll();
