/*
 * Turns a named grid or picture of the art source into pixels. Render checks the Renderer's done
 * cache first, converts grids by palette lookup, and builds pictures from their background colour
 * by running each op through Draw in order. The stamp and tile ops call Render again for other
 * names, and the busy set catches a picture that reaches itself. Results are cached by name only
 * when they succeed.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "glyphs.h"

namespace art {

namespace {

int Int(const std::string& word) {
    int value = 0;
    // A word that fails to parse gives 0.
    ParseInt(word, &value);  // checked when the source was parsed
    return value;
}

void Put(tools::Picture* p, int x, int y, uint32_t colour) {
    // Drawing outside the picture is silently clipped.
    if (x >= 0 && y >= 0 && x < p->width && y < p->height) p->at(x, y) = colour;
}

// The 4x4 ordered-dither threshold, 0..15, for smooth steps between palette colours.
int Bayer(int x, int y) {
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // Example: a threshold of 8 selects the next colour at half of the 16 positions in each 4x4
    // block.
    return m[y & 3][x & 3];
}

tools::Picture Transform(const tools::Picture& in, const std::vector<std::string>& options,
                         const Palette& palette) {
    tools::Picture p = in;
    // Options apply in the order given; an option this function does not recognise leaves the
    // picture unchanged.
    for (const std::string& option : options) {
        if (option == "flipx" || option == "flipy") {
            tools::Picture q(p.width, p.height);
            for (int y = 0; y < p.height; ++y) {
                for (int x = 0; x < p.width; ++x) {
                    q.at(x, y) =
                        option == "flipx" ? p.at(p.width - 1 - x, y) : p.at(x, p.height - 1 - y);
                }
            }
            p = q;
        } else if (option.rfind("rot", 0) == 0) {
            // "rot90" gives one turn and "rot180" two; any other option starting with "rot" gives
            // three.
            int turns = option == "rot90" ? 1 : option == "rot180" ? 2 : 3;
            for (int t = 0; t < turns; ++t) {  // a quarter turn clockwise each
                tools::Picture q(p.height, p.width);
                for (int y = 0; y < p.height; ++y) {
                    // Source (x, y) lands at (height - 1 - y, x), a clockwise quarter turn; a 2x1
                    // picture becomes 1x2 with its left pixel on top.
                    for (int x = 0; x < p.width; ++x) q.at(p.height - 1 - y, x) = p.at(x, y);
                }
                p = q;
            }
        } else if (option.rfind("scale=", 0) == 0) {
            int s = Int(option.substr(6));
            tools::Picture q(p.width * s, p.height * s);
            for (int y = 0; y < q.height; ++y) {
                for (int x = 0; x < q.width; ++x) q.at(x, y) = p.at(x / s, y / s);
            }
            p = q;
        } else if (option.rfind("swap=", 0) == 0) {
            std::string pairs = option.substr(5);
            std::map<uint32_t, uint32_t> swaps;
            // Pairs sit three characters apart with the middle separator ignored, so "ab,cd" maps
            // a to b and c to d. Every pixel is looked up once in the map, so "ab,ba" swaps the
            // two colours both ways.
            for (size_t i = 0; i + 1 < pairs.size(); i += 3) {
                swaps[PaletteColour(palette, pairs[i])] = PaletteColour(palette, pairs[i + 1]);
            }
            for (uint32_t& px : p.pixels) {
                auto found = swaps.find(px);
                if (found != swaps.end()) px = found->second;
            }
        }
    }
    return p;
}

void Blit(tools::Picture* canvas, const tools::Picture& p, int x0, int y0) {
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (p.at(x, y) != KeyColour) Put(canvas, x0 + x, y0 + y, p.at(x, y));
        }
    }
}

bool Draw(Renderer* r, const Op& op, tools::Picture* canvas, std::string* error) {
    const auto& a = op.args;
    const Palette& pal = *r->palette;
    // A colour argument is read from the first character of the word at index i.
    auto colour = [&](size_t i) { return PaletteColour(pal, a[i][0]); };
    if (op.name == "fill") {
        std::fill(canvas->pixels.begin(), canvas->pixels.end(), colour(0));
    } else if (op.name == "rect" || op.name == "box" || op.name == "dither") {
        // For rect, box and dither, argument 0 is the colour and arguments 1 to 4 are x, y, width
        // and height; box draws only the border and dither only the cells where x + y is even.
        int x0 = Int(a[1]), y0 = Int(a[2]), w = Int(a[3]), h = Int(a[4]);
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                bool edge = x == x0 || y == y0 || x == x0 + w - 1 || y == y0 + h - 1;
                if (op.name == "rect" || (op.name == "box" && edge) ||
                    (op.name == "dither" && (x + y) % 2 == 0)) {
                    Put(canvas, x, y, colour(0));
                }
            }
        }
    } else if (op.name == "line") {
        int x0 = Int(a[1]), y0 = Int(a[2]), x1 = Int(a[3]), y1 = Int(a[4]);
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1,
            sy = y0 < y1 ? 1 : -1;
        // A Bresenham line: err tracks the distance from the true line and decides whether to step
        // in x, in y or in both. Both end points are drawn.
        for (int err = dx + dy;;) {
            Put(canvas, x0, y0, colour(0));
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    } else if (op.name == "vgradient") {
        // Unlike rect, the arguments here start with x, y, width and height, and the colours
        // follow from index 4.
        int x0 = Int(a[0]), y0 = Int(a[1]), w = Int(a[2]), h = Int(a[3]);
        int n = static_cast<int>(a.size()) - 4;
        for (int y = 0; y < h; ++y) {
            // Position along the colour list in sixteenths, so a band blends into the next.
            int t = h > 1 ? y * (n - 1) * 16 / (h - 1) : 0;
            for (int x = 0; x < w; ++x) {
                int band = std::min(t / 16, n - 1);
                if (band < n - 1 && t % 16 > Bayer(x0 + x, y0 + y)) ++band;
                Put(canvas, x0 + x, y0 + y, colour(4 + band));
            }
        }
    } else if (op.name == "stamp" || op.name == "tile") {
        tools::Picture src;
        // Renders the named source through the shared cache, so a repeated stamp is built only
        // once.
        if (!Render(r, a[0], op.where, &src, error)) return false;
        if (op.name == "stamp") {
            Blit(canvas, Transform(src, std::vector<std::string>(a.begin() + 3, a.end()), pal),
                 Int(a[1]), Int(a[2]));
        } else {
            int x0 = Int(a[1]), y0 = Int(a[2]), w = Int(a[3]), h = Int(a[4]);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // Tile repeats the source from its top-left corner by wrapping the
                    // coordinates, skips key pixels and applies no options.
                    uint32_t px = src.at(x % src.width, y % src.height);
                    if (px != KeyColour) Put(canvas, x0 + x, y0 + y, px);
                }
            }
        }
    } else if (op.name == "text") {
        auto style = r->source->styles.find(a[3]);
        if (style == r->source->styles.end()) {
            *error = At(op.where) + ": unknown glyph style '" + a[3] + "'";
            return false;
        }
        // Every character is checked before anything is drawn, so a failed op leaves the canvas
        // untouched.
        for (char c : a[4]) {
            if (c != ' ' && !r->source->glyphs.count(c)) {
                *error = At(op.where) + ": no glyph for '" + std::string(1, c) + "'";
                return false;
            }
        }
        int scale = Int(a[2]);
        int width = static_cast<int>(a[4].size()) * 8 * scale;
        // Example: "center" with canvas width 320, 2 letters and scale 2 gives width 32 and x =
        // 144.
        int x = a[0] == "center" ? (canvas->width - width) / 2 : Int(a[0]);
        DrawStyledText(canvas, *r->source, pal, style->second, a[4], x, Int(a[1]), scale);
    } else if (op.name == "outline" || op.name == "shadow") {
        int dx = op.name == "shadow" ? Int(a[1]) : 0, dy = op.name == "shadow" ? Int(a[2]) : 0;
        // Both tests read the picture as it was before this op, so new pixels do not spread
        // further within the same op; only key pixels are treated as empty.
        tools::Picture before = *canvas;
        auto solid = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < before.width && y < before.height &&
                   before.at(x, y) != KeyColour;
        };
        for (int y = 0; y < canvas->height; ++y) {
            for (int x = 0; x < canvas->width; ++x) {
                if (solid(x, y)) continue;
                // A shadow pixel goes where a solid pixel lies dx, dy back; an outline pixel goes
                // beside any of its four neighbours that is solid.
                bool hit = op.name == "shadow" ? solid(x - dx, y - dy)
                                               : solid(x - 1, y) || solid(x + 1, y) ||
                                                     solid(x, y - 1) || solid(x, y + 1);
                if (hit) canvas->at(x, y) = colour(0);
            }
        }
    } else if (op.name == "replace") {
        uint32_t from = colour(0), to = colour(1);
        for (uint32_t& px : canvas->pixels) {
            // Only pixels that match the first colour exactly change.
            if (px == from) px = to;
        }
    } else if (op.name == "scatter") {
        int x0 = Int(a[1]), y0 = Int(a[2]), w = Int(a[3]), h = Int(a[4]), count = Int(a[5]);
        // Arguments are colour, x, y, width, height, count and seed. The same seed always places
        // the same points, and points may land on each other.
        uint32_t state = static_cast<uint32_t>(Int(a[6])) * 2654435761u + 1;
        auto next = [&](int range) {
            state = state * 1664525u + 1013904223u;
            // The low eight bits of the linear congruential state are discarded; max(range, 1)
            // keeps a zero width or height from dividing by zero.
            return static_cast<int>((state >> 8) % static_cast<uint32_t>(std::max(range, 1)));
        };
        for (int i = 0; i < count; ++i) {
            int x = x0 + next(w), y = y0 + next(h);
            Put(canvas, x, y, colour(0));
        }
    } else if (op.name == "radial") {
        // A soft light added onto what is there: the glow and the sky's haze.
        int cx = Int(a[0]), cy = Int(a[1]), radius = std::max(Int(a[2]), 1);
        // The colour is a six-digit hex value, not a palette character.
        uint32_t rgb = static_cast<uint32_t>(std::strtoul(a[3].c_str(), nullptr, 16));
        for (int y = 0; y < canvas->height; ++y) {
            for (int x = 0; x < canvas->width; ++x) {
                double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
                if (d >= 1.0) continue;
                // The falloff is quadratic, so at half the radius k is 0.25 and a channel of ff
                // gains round(63.75) = 64.
                double k = (1.0 - d) * (1.0 - d);
                uint32_t px = canvas->at(x, y), out = 0xFF000000u;
                for (int shift = 0; shift <= 16; shift += 8) {
                    int add = static_cast<int>(std::lround(((rgb >> shift) & 255) * k));
                    int value = std::min(255, static_cast<int>((px >> shift) & 255) + add);
                    out |= static_cast<uint32_t>(value) << shift;
                }
                if (out == KeyColour) out += 1;  // never produce the key by accident
                canvas->at(x, y) = out;
            }
        }
    }
    return true;
}

}  // namespace

bool Render(Renderer* r, const std::string& name, const Where& from, tools::Picture* out,
            std::string* error) {
    auto cached = r->done.find(name);
    if (cached != r->done.end()) {
        *out = cached->second;
        return true;
    }
    auto grid = r->source->grids.find(name);
    if (grid != r->source->grids.end()) {
        tools::Picture p(grid->second.width, grid->second.height);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x)
                p.at(x, y) = PaletteColour(*r->palette, grid->second.rows[y][x]);
        }
        r->done[name] = p;
        *out = p;
        return true;
    }
    auto def = r->source->pictures.find(name);
    if (def == r->source->pictures.end()) {
        *error = At(from) + ": no grid or picture named '" + name + "'";
        return false;
    }
    // A name already in busy is still being built further up the recursion, so reaching it again
    // means a cycle.
    if (r->busy.count(name)) {
        *error = At(from) + ": picture '" + name + "' contains itself";
        return false;
    }
    r->busy.insert(name);
    tools::Picture p(def->second.width, def->second.height,
                     PaletteColour(*r->palette, def->second.background));
    for (const Op& op : def->second.ops) {
        if (!Draw(r, op, &p, error)) {
            // Removing the name on failure keeps a later request from being reported as a cycle.
            r->busy.erase(name);
            return false;
        }
    }
    r->busy.erase(name);
    r->done[name] = p;
    *out = p;
    return true;
}

}  // namespace art
