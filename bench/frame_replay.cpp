/*
 * Replays recorded drawing calls two ways and measures how far the results differ. ReplayOurs
 * sends a span of calls back through the platform drawing functions, first restoring each call's
 * target, blend, brightness and colour key. SdlReplay::Add turns the calls, once, into a flat list
 * of SDL fill and blit operations on cached surfaces, and marks a frame start at each clear of the
 * surface. RunFrame then plays one frame's slice onto SDL's own screen. CompareFrames cuts the
 * same calls into frames with FrameStarts, draws each frame both ways and keeps the worst figures,
 * so frame numbers line up only when Add was given that same list.
 */
#include "frame_replay.h"

#include <algorithm>
#include <cstdlib>

#include "compositor/blend.h"
#include "compositor/compositor.h"
#include "platform/platform.h"

namespace framebench {

namespace {

// The size of SDL's screen and of box colour surfaces; CompareFrames also reads our surface as
// rows of kWidth pixels.
constexpr int kWidth = 320, kHeight = 240;

SDL_Surface* NewSurface(int width, int height) {
    return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
}

// ADD takes precedence over everything; the alpha mode or per-pixel alpha gets BLEND; anything
// else copies. Strength is cut to 8 bits for the alpha modulation, so 300 becomes 44, and
// BlendNone always gets 255.
void SetBlend(SDL_Surface* s, int mode, uint32_t strength, bool perPixelAlpha) {
    if (mode == plat::BlendAdd) {
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_ADD);
    } else if (mode == plat::BlendAlpha || perPixelAlpha) {
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    } else {
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    }
    SDL_SetSurfaceAlphaMod(s, mode == plat::BlendNone ? 255 : static_cast<uint8_t>(strength));
}

}  // namespace

void ReplayOurs(const plat::DrawCall* begin, const plat::DrawCall* end) {
    // The state is set only where it changes, as the game sets it: the figure is the drawing's.
    for (const plat::DrawCall* c = begin; c != end; ++c) {
        // With no previous call, every piece of state is set for the first call of the span.
        const plat::DrawCall* before = c == begin ? nullptr : c - 1;
        if (!before || before->target != c->target) plat::SetDrawTarget(c->target);
        if (!before || before->blendMode != c->blendMode || before->strength != c->strength) {
            plat::SetBlendMode(c->blendMode, static_cast<int>(c->strength));
        }
        if (!before || before->brightRed != c->brightRed || before->brightGreen != c->brightGreen ||
            before->brightBlue != c->brightBlue) {
            plat::SetDrawBrightness(static_cast<int>(c->brightRed),
                                    static_cast<int>(c->brightGreen),
                                    static_cast<int>(c->brightBlue));
        }
        if (!before || before->colourKey != c->colourKey) {
            // The key is packed as 0xRRGGBB, so 0xFF8040 gives red 255, green 128 and blue 64.
            plat::SetTransparentColour(static_cast<int>(c->colourKey >> 16),
                                       static_cast<int>((c->colourKey >> 8) & 0xFF),
                                       static_cast<int>(c->colourKey & 0xFF));
        }
        switch (c->kind) {
            case plat::DrawKind::Clear:
                plat::ClearDrawTarget();
                break;
            case plat::DrawKind::Region:
                plat::DrawImageRegion(c->x, c->y, c->srcX, c->srcY, c->width, c->height, c->image,
                                      c->transparent, c->flipX, c->flipY);
                break;
            case plat::DrawKind::Stretched:
                plat::DrawImageStretched(c->x, c->y, c->x2, c->y2, c->image, c->transparent);
                break;
            case plat::DrawKind::Box:
                plat::DrawBox(c->x, c->y, c->x2, c->y2, c->colour, c->filled);
                break;
        }
    }
}

SdlReplay::SdlReplay(int surface) : surface_(surface), screen_(NewSurface(kWidth, kHeight)) {}

SdlReplay::~SdlReplay() {
    // The ops hold raw pointers to these cached surfaces, so no frame can be run after this.
    for (auto& [key, s] : surfaces_) SDL_FreeSurface(s);
    SDL_FreeSurface(screen_);
}

// frame must lie in [0, frames()). Its slice ends where the next frame begins, or at the end of
// ops_; ops added before the first clear belong to no frame and never run.
void SdlReplay::RunFrame(int frame) const {
    const size_t end = static_cast<size_t>(frame) + 1 < frameStarts_.size()
                           ? frameStarts_[static_cast<size_t>(frame) + 1]
                           : ops_.size();
    for (size_t i = frameStarts_[static_cast<size_t>(frame)]; i < end; ++i) {
        const Op& op = ops_[i];
        SDL_Rect to = op.to;  // SDL writes the clipped rectangle back
        if (op.kind == Op::Fill) {
            SDL_FillRect(screen_, &to, op.colour);
        } else if (op.kind == Op::Blit) {
            SDL_Rect from = op.from;
            SDL_BlitSurface(op.source, &from, screen_, &to);
        } else {
            SDL_BlitScaled(op.source, nullptr, screen_, &to);
        }
    }
}

// One surface for each distinct combination of image, flips and draw state, built on first use and
// reused afterwards.
SDL_Surface* SdlReplay::ImageSurface(const plat::DrawCall& c) {
    const Key key{c.image,    c.flipX,     c.flipY,       c.transparent, c.blendMode,
                  c.strength, c.brightRed, c.brightGreen, c.brightBlue,  c.colourKey};
    if (auto found = surfaces_.find(key); found != surfaces_.end()) return found->second;
    const plat::detail::Image* image = plat::detail::ImageGet(c.image);
    SDL_Surface* s = NewSurface(image->width, image->height);
    for (int y = 0; y < image->height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        // Mirroring is copied into the pixels: with flipX and a width of 16, destination x 0 reads
        // source x 15.
        const size_t from = static_cast<size_t>(c.flipY ? image->height - 1 - y : y) * image->width;
        for (int x = 0; x < image->width; ++x) {
            row[x] = image->pixels[from + static_cast<size_t>(c.flipX ? image->width - 1 - x : x)];
        }
    }
    // SDL compares the key against the whole ARGB8888 pixel, so opaque alpha is added to the
    // 0xRRGGBB key.
    if (c.transparent) SDL_SetColorKey(s, SDL_TRUE, 0xFF000000u | c.colourKey);
    // Without transparency our compositor ignores an image's alpha, as SDL's NONE does.
    SetBlend(s, c.blendMode, c.strength, c.transparent && image->hasAlpha);
    // Colour modulation is set only when some channel is below full brightness.
    if (c.brightRed != 255 || c.brightGreen != 255 || c.brightBlue != 255) {
        SDL_SetSurfaceColorMod(s, static_cast<uint8_t>(c.brightRed),
                               static_cast<uint8_t>(c.brightGreen),
                               static_cast<uint8_t>(c.brightBlue));
    }
    surfaces_[key] = s;
    return s;
}

SDL_Surface* SdlReplay::BoxSurface(const plat::DrawCall& c, uint32_t colour) {
    // Brightness is already folded into the colour, so the key uses -1 for the image, neutral
    // brightness, and the colour in place of a colour key.
    const Key key{-1, false, false, false, c.blendMode, c.strength, 255, 255, 255, colour};
    if (auto found = surfaces_.find(key); found != surfaces_.end()) return found->second;
    // The surface is screen-sized, so any clipped part of a box can blit from its origin without
    // running past the edge.
    SDL_Surface* s = NewSurface(kWidth, kHeight);
    SDL_FillRect(s, nullptr, colour);
    SetBlend(s, c.blendMode, c.strength, false);
    surfaces_[key] = s;
    return s;
}

// A box is a fill, or a blit from a surface of its colour when it blends; an outline is four.
void SdlReplay::AddBox(const plat::DrawCall& c) {
    // The box's right and bottom edges are exclusive, so an empty or inverted box adds nothing.
    if (c.x2 <= c.x || c.y2 <= c.y) return;
    plat::detail::PixelOp bright;
    bright.brightRed = c.brightRed;
    bright.brightGreen = c.brightGreen;
    bright.brightBlue = c.brightBlue;
    const uint32_t colour = 0xFF000000u | plat::detail::Brighten(c.colour, bright);
    // Each part of the box on the screen, so that a blit never runs past its colour surface.
    auto onScreen = [](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        const int64_t left = std::max<int64_t>(x1, 0), top = std::max<int64_t>(y1, 0);
        const int64_t right = std::min<int64_t>(x2, kWidth),
                      bottom = std::min<int64_t>(y2, kHeight);
        return SDL_Rect{static_cast<int>(left), static_cast<int>(top),
                        static_cast<int>(std::max<int64_t>(right - left, 0)),
                        static_cast<int>(std::max<int64_t>(bottom - top, 0))};
    };
    const int64_t x1 = c.x, y1 = c.y, x2 = c.x2, y2 = c.y2;
    std::vector<SDL_Rect> rects;
    // A filled box, or one no more than two pixels across, is a single rectangle. Otherwise, for
    // 10..20 by 10..20, the parts are the top row y 10, the bottom row y 19, and side columns x 10
    // and x 19 spanning y 11..19, so no corner is drawn twice under blending.
    if (c.filled || x2 - x1 <= 2 || y2 - y1 <= 2) {
        rects.push_back(onScreen(x1, y1, x2, y2));
    } else {
        rects = {onScreen(x1, y1, x2, y1 + 1), onScreen(x1, y2 - 1, x2, y2),
                 onScreen(x1, y1 + 1, x1 + 1, y2 - 1), onScreen(x2 - 1, y1 + 1, x2, y2 - 1)};
    }
    for (const SDL_Rect& r : rects) {
        if (r.w <= 0 || r.h <= 0) continue;
        // With no blending a plain fill is enough; any other mode blits from the colour surface so
        // that SDL applies the blend mode and alpha modulation.
        if (c.blendMode == plat::BlendNone) {
            ops_.push_back({Op::Fill, nullptr, {}, r, colour});
        } else {
            ops_.push_back({Op::Blit, BoxSurface(c, colour), {0, 0, r.w, r.h}, r, 0});
        }
    }
}

bool SdlReplay::Add(const std::vector<plat::DrawCall>& calls, std::string* error) {
    for (const plat::DrawCall& c : calls) {
        // The start is recorded before the clear's own op is added, so each frame opens with its
        // black fill.
        if (c.kind == plat::DrawKind::Clear && c.target == surface_) {
            frameStarts_.push_back(ops_.size());
        }
        if (!AddOne(c, error)) return false;
    }
    return true;
}

bool SdlReplay::AddOne(const plat::DrawCall& c, std::string* error) {
    // Calls to the back buffer add nothing, and Add goes on.
    if (c.target == plat::BackBuffer) return true;
    if (c.target != surface_) {
        *error = "a frame draws into an image other than the surface";
        return false;
    }
    switch (c.kind) {
        case plat::DrawKind::Clear:
            // A clear becomes an opaque black fill of the whole screen.
            ops_.push_back({Op::Fill, nullptr, {}, {0, 0, kWidth, kHeight}, 0xFF000000u});
            return true;
        case plat::DrawKind::Region: {
            // An image with no pixels, or an empty region, adds no op but still succeeds.
            if (!plat::ImagePixels(c.image) || c.width <= 0 || c.height <= 0) return true;
            SDL_Surface* s = ImageSurface(c);
            // In the mirrored copy the same pixels sit at the mirrored source rectangle.
            const int sx = c.flipX ? s->w - c.srcX - c.width : c.srcX;
            const int sy = c.flipY ? s->h - c.srcY - c.height : c.srcY;
            ops_.push_back(
                {Op::Blit, s, {sx, sy, c.width, c.height}, {c.x, c.y, c.width, c.height}, 0});
            return true;
        }
        case plat::DrawKind::Stretched:
            if (!plat::ImagePixels(c.image) || c.x2 <= c.x || c.y2 <= c.y) return true;
            ops_.push_back(
                {Op::Scaled, ImageSurface(c), {}, {c.x, c.y, c.x2 - c.x, c.y2 - c.y}, 0});
            return true;
        case plat::DrawKind::Box:
            AddBox(c);
            return true;
    }
    return true;
}

std::vector<size_t> FrameStarts(const std::vector<plat::DrawCall>& calls, int surface) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind == plat::DrawKind::Clear && calls[i].target == surface) {
            starts.push_back(i);
        }
    }
    return starts;
}

Agreement CompareFrames(const std::vector<plat::DrawCall>& calls, const SdlReplay& sdl,
                        int surface) {
    const std::vector<size_t> starts = FrameStarts(calls, surface);
    Agreement worst;
    // Only as many frames as both sides hold are compared; with none at all, the default Agreement
    // of 1, 1 and 0 is returned.
    for (size_t f = 0; f < starts.size() && static_cast<int>(f) < sdl.frames(); ++f) {
        const size_t end = f + 1 < starts.size() ? starts[f + 1] : calls.size();
        ReplayOurs(calls.data() + starts[f], calls.data() + end);
        sdl.RunFrame(static_cast<int>(f));
        const uint32_t* ours = plat::ImagePixels(surface);
        const SDL_Surface* screen = sdl.screen();
        int equal = 0, within2 = 0;
        for (int y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(screen->pixels) + y * screen->pitch);
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t a = ours[y * kWidth + x], b = row[x];
                int diff = 0;
                // Shifts 0, 8 and 16 cover the three colour channels; bits 24 to 31, the alpha,
                // are not compared.
                for (int shift = 0; shift < 24; shift += 8) {
                    diff = std::max(diff, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                                   static_cast<int>((b >> shift) & 0xFF)));
                }
                equal += diff == 0;
                within2 += diff <= 2;
                worst.largest = std::max(worst.largest, diff);
            }
        }
        const double total = kWidth * kHeight;
        // The shares are the minimum over frames, while largest is the maximum difference over
        // every frame.
        worst.equal = std::min(worst.equal, equal / total);
        worst.within2 = std::min(worst.within2, within2 / total);
    }
    return worst;
}

}  // namespace framebench
