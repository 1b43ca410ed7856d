/*
 * Renders float-RGB preview canvases from decoded pictures held by name. A bilinear sampler feeds
 * `Canvas::Quad`, which fills a textured parallelogram under one of four blend modes; `Rect` and
 * `Piece` are axis-aligned and texel-rectangle shorthands built on it. `ComposeBoard` loads the
 * field layout from the skin file and draws the backdrop, the frame elements, the sand trough, the
 * tokens, one example of each bonus and the gem bar, in that order, so later draws cover earlier
 * ones. `ComposeSprites` and `ComposeScenes` lay pictures out in plain pixel coordinates. A
 * missing picture resolves to an empty image, which draws nothing.
 */
#include "FxPreview.h"

#include <algorithm>
#include <cmath>

#include "effects/QuestFieldLayout.h"
#include "engine/Constants.h"
#include "engine/IniHelpers.h"
#include "playfield/GemsBar.h"

namespace fxpreview {

namespace {

// An absent name yields a shared empty image rather than an error, so a missing picture leaves its
// part of the preview blank: `Quad` returns on zero width, and `Sample` returns transparent black.
const img::Image& Picture(const Pictures& pictures, const std::string& name) {
    static const img::Image empty;
    const auto it = pictures.find(name);
    return it == pictures.end() ? empty : it->second;
}

// Virtual units (origin at the screen centre, y up) to canvas pixels.
float Px(float x) { return x + 512.0f; }
// Virtual y grows upward while canvas rows grow downward, hence the flip: Py(100) = 284, and
// Py(-100) = 484 on the 1024 x 768 board canvas.
float Py(float y) { return 384.0f - y; }

// A tint that leaves texel colours unchanged at full opacity.
const float kWhite[4] = {1, 1, 1, 1};

// Unpacks a packed ARGB word into RGBA floats in 0..1, with alpha from the top byte: 0x80FF0000
// gives {1, 0, 0, about 0.502}. Callers that need an opaque colour OR in 0xFF000000 first.
void Tint(uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

}  // namespace

// Bilinear lookup at normalised u, v. Texel i's centre lies at (i + 0.5) / width, hence the -0.5:
// with width 64, u = 0.5 gives x = 31.5, so texels 31 and 32 are weighted half each. An empty
// texture gives all zeros.
void Sample(const img::Image& t, float u, float v, float out[4]) {
    if (t.width <= 0 || t.height <= 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    const float x = u * float(t.width) - 0.5f, y = v * float(t.height) - 0.5f;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    // Clamping repeats the edge texel for neighbours past the border and for u or v outside 0..1.
    // Nothing wraps here, so callers that tile, like the sand, reduce u to its fraction
    // themselves.
    const auto at = [&](int xi, int yi, int c) {
        xi = std::clamp(xi, 0, t.width - 1);
        yi = std::clamp(yi, 0, t.height - 1);
        return float(t.rgba[(size_t(yi) * size_t(t.width) + size_t(xi)) * 4 + size_t(c)]) / 255.0f;
    };
    for (int c = 0; c < 4; ++c) {
        const float top = at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx;
        const float bottom = at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx;
        out[c] = top * (1 - fy) + bottom * fy;
    }
}

// Stores three floats per pixel, row after row, each filled with the given colour.
Canvas::Canvas(int width, int height, float r, float g, float b)
    : width_(width), height_(height), rgb_(size_t(width) * size_t(height) * 3) {
    for (size_t i = 0; i < rgb_.size(); i += 3) {
        rgb_[i] = r;
        rgb_[i + 1] = g;
        rgb_[i + 2] = b;
    }
}

// Fills the parallelogram centred at (cx, cy) whose half-axes are a = (ax, ay) and b = (bx, by) in
// canvas pixels. Position along a maps to u0..u1 and along b to v0..v1. A near-zero determinant
// (collinear axes) or an empty texture draws nothing.
void Canvas::Quad(const img::Image& t, float u0, float v0, float u1, float v1, float cx, float cy, float ax, float ay,
                  float bx, float by, const float tint[4], Blend blend) {
    const float det = ax * by - ay * bx;
    if (std::fabs(det) < 1e-6f || t.width <= 0)
        return;
    // No corner lies farther from the centre than |ax| + |bx| horizontally or |ay| + |by|
    // vertically, so this box, clipped to the canvas, covers the whole shape.
    const float reachX = std::fabs(ax) + std::fabs(bx), reachY = std::fabs(ay) + std::fabs(by);
    const int x0 = std::max(int(std::floor(cx - reachX)), 0), x1 = std::min(int(std::ceil(cx + reachX)), width_);
    const int y0 = std::max(int(std::floor(cy - reachY)), 0), y1 = std::min(int(std::ceil(cy + reachY)), height_);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Pixels are tested and sampled at their centres.
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            // p = s * a + t * b with s, t in -1..1.
            const float s = (dx * by - dy * bx) / det, q = (ax * dy - ay * dx) / det;
            // s and q are the pixel's coordinates in the a, b basis, found by Cramer's rule.
            // Outside -1..1 on either axis, the pixel lies outside the parallelogram.
            if (s < -1 || s > 1 || q < -1 || q > 1)
                continue;
            float c[4];
            // s = -1 maps to u0 and s = 1 to u1, so s = 0 samples the midpoint. Passing u1 < u0
            // mirrors the picture.
            Sample(t, u0 + (u1 - u0) * (s + 1) * 0.5f, v0 + (v1 - v0) * (q + 1) * 0.5f, c);
            float* p = At(x, y);
            // The effective opacity is the texel's alpha times the tint's alpha.
            const float a = c[3] * tint[3];
            // Normal composites over the pixel and leaves it untouched below one 255th of opacity.
            // Add sums and saturates at 1. Multiply darkens the pixel by the source colour times
            // the tint alpha, so a white texel at full tint alpha turns it black and a black texel
            // leaves it. Screen lightens. Multiply and Screen weigh by the tint alpha only, not
            // the texel's.
            switch (blend) {
            case Blend::Normal:
                if (a < 1.0f / 255.0f)
                    break;
                for (int k = 0; k < 3; ++k)
                    p[k] = c[k] * tint[k] * a + p[k] * (1 - a);
                break;
            case Blend::Add:
                for (int k = 0; k < 3; ++k)
                    p[k] = std::min(p[k] + c[k] * tint[k] * a, 1.0f);
                break;
            case Blend::Multiply:
                for (int k = 0; k < 3; ++k)
                    p[k] *= 1 - c[k] * tint[k] * tint[3];
                break;
            case Blend::Screen:
                for (int k = 0; k < 3; ++k) {
                    const float src = c[k] * tint[k] * tint[3];
                    p[k] = src + p[k] * (1 - src);
                }
                break;
            }
        }
}

// w and h are full sizes, so they are halved into half-axes: a 78-wide token gets ax = 39.
void Canvas::Rect(const img::Image& t, float u0, float v0, float u1, float v1, float cx, float cy, float w, float h,
                  const float tint[4], Blend blend) {
    Quad(t, u0, v0, u1, v1, cx, cy, 0.5f * w, 0, 0, 0.5f * h, tint, blend);
}

// Box-filters `other` down by `shrink`, averaging each shrink x shrink block, and writes the
// result with its top-left at (x, y). Target pixels off this canvas are skipped, and trailing
// source rows or columns short of a full block are dropped. A 1024 x 1024 canvas at shrink 2 lands
// as 512 x 512.
void Canvas::Paste(const Canvas& other, int x, int y, int shrink) {
    shrink = std::max(shrink, 1);
    for (int ty = 0; ty < other.Height() / shrink; ++ty)
        for (int tx = 0; tx < other.Width() / shrink; ++tx) {
            if (x + tx >= width_ || y + ty >= height_ || x + tx < 0 || y + ty < 0)
                continue;
            float sum[3] = {0, 0, 0};
            for (int sy = 0; sy < shrink; ++sy)
                for (int sx = 0; sx < shrink; ++sx)
                    for (int k = 0; k < 3; ++k)
                        sum[k] += other.At(tx * shrink + sx, ty * shrink + sy)[k];
            for (int k = 0; k < 3; ++k)
                At(x + tx, y + ty)[k] = sum[k] / float(shrink * shrink);
        }
}

// Nearest-neighbour enlargement by an integer factor, with source coordinates clamped so an
// overhanging region repeats edge pixels. Crop(512, 384, 512, 384, 2) of the 1024 x 768 board
// gives a 1024 x 768 view of its lower-right quarter.
Canvas Canvas::Crop(int x, int y, int w, int h, int zoom) const {
    zoom = std::max(zoom, 1);
    Canvas out(w * zoom, h * zoom);
    for (int ty = 0; ty < out.Height(); ++ty)
        for (int tx = 0; tx < out.Width(); ++tx) {
            const int sx = std::clamp(x + tx / zoom, 0, width_ - 1), sy = std::clamp(y + ty / zoom, 0, height_ - 1);
            for (int k = 0; k < 3; ++k)
                out.At(tx, ty)[k] = At(sx, sy)[k];
        }
    return out;
}

// Clamps each channel to 0..1 and rounds it to a byte, keeping three bytes per pixel in row order,
// the layout the PNG writer is handed with 3 channels.
std::vector<uint8_t> Canvas::Bytes() const {
    std::vector<uint8_t> out(rgb_.size());
    for (size_t i = 0; i < rgb_.size(); ++i)
        out[i] = uint8_t(std::lround(std::clamp(rgb_[i], 0.0f, 1.0f) * 255.0f));
    return out;
}

// Averages the half-open rectangle [x0, x1) x [y0, y1) after clipping it to the canvas. n counts
// the visited pixels; an empty intersection leaves all zeros rather than dividing by zero.
void Canvas::Mean(int x0, int y0, int x1, int y1, float out[3]) const {
    out[0] = out[1] = out[2] = 0;
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x, ++n)
            for (int k = 0; k < 3; ++k)
                out[k] += At(x, y)[k];
    if (n)
        for (int k = 0; k < 3; ++k)
            out[k] /= float(n);
}

namespace {

// A board cell's centre in virtual units.
struct Board {
    // (ox, oy) is the board's top-left corner in virtual units. Cells sit on an 83-unit pitch with
    // centres 41.5 units in, and j runs downward, hence the subtraction: cx(3) = ox + 290.5.
    float ox, oy;
    float cx(int i) const { return ox + 83.0f * float(i) + 41.5f; }
    float cy(int j) const { return oy - 83.0f * float(j) - 41.5f; }
};

// Fills the 8 x 8 board with 78-unit tokens, a little under the cell pitch. Each token is one
// 128-texel row of column 0 in the caps atlas, with the normalised v assuming a 1024-texel height.
// Cells (3, 3) and (4, 3) stay empty. Otherwise the formula picks records 0..6, and two cells are
// forced to 7. Cell (2, 4) gives (6 + 20 + 8 % 3) % 7 = 28 % 7 = 0.
void DrawTokens(Canvas& c, const Pictures& pics, const Board& b) {
    const img::Image& caps = Picture(pics, "Data/Gfx/Caps.png");
    if (caps.width == 0)
        return;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            if ((i == 3 && j == 3) || (i == 4 && j == 3))
                continue;  // a gap, to show the tiles
            int record = (i * 3 + j * 5 + (i * j) % 3) % 7;
            if ((i == 7 && j == 7) || (i == 0 && j == 6))
                record = 7;
            const float v0 = float(record) * 128.0f / 1024.0f;
            c.Rect(caps, 0, v0, 128.0f / 1024.0f, v0 + 128.0f / 1024.0f, Px(b.cx(i)), Py(b.cy(j)), 78, 78, kWhite,
                   Blend::Normal);
        }
}

// A sprite of the bonus sheets: texel rectangle of a 256-texel sheet.
void Piece(Canvas& c, const img::Image& sheet, float x0, float y0, float x1, float y1, float cx, float cy, float w,
           float h, const float tint[4], Blend blend, float angle = 0) {
    // Texel rectangles are divided by the sheet's size into normalised UVs. The half-axes are
    // rotated by `angle` in radians, with positive angles turning clockwise on screen because
    // canvas y points down.
    const float sw = float(sheet.width), sh = float(sheet.height);
    const float ca = std::cos(angle), sa = std::sin(angle);
    c.Quad(sheet, x0 / sw, y0 / sh, x1 / sw, y1 / sh, cx, cy, 0.5f * w * ca, 0.5f * w * sa, -0.5f * h * sa,
           0.5f * h * ca, tint, blend);
}

// Draws one scripted example of each bonus on a fixed cell, cutting the same texel rectangles the
// data test checks as cells. Every size is enlarged by 39/38, and the gem effect sizes come from
// the gems file with the given defaults.
void DrawBonuses(Canvas& c, const Pictures& pics, const Board& b, const std::string& gemsFile) {
    const float scale = 39.0f / 38.0f;
    // Gem bonus (colour 2) on cell (2, 2): halo, two big flares, small flares.
    {
        const img::Image& lights = Picture(pics, "Data/Gfx/AllGemLights.jpg");
        const img::Image& alpha = Picture(pics, "Data/Gfx/AllGemLights_alpha.jpg");
        // The JPEG colour sheet has no alpha, so a copy takes its alpha from the companion's green
        // channel. The loop stops at the shorter of the two buffers.
        img::Image halo = lights;
        for (size_t i = 0; i + 3 < halo.rgba.size() && i < alpha.rgba.size(); i += 4)
            halo.rgba[i + 3] = alpha.rgba[i + 1];
        const float size = GetIniFloat(gemsFile, "Halo", "Size", "128") * scale;
        const float x = Px(b.cx(2)), y = Py(b.cy(2));
        const int colour = 2;
        // Halo cells are 4 columns of 0.25 by 2 rows of 0.5. Colour 2 gives u = 0.5, v = 0, the
        // 128-texel cell starting at x 256.
        const float u = 0.25f * float(colour % 4), v = 0.5f * float(colour / 4);
        const float haloTint[4] = {1, 1, 1, 0.85f};
        c.Rect(halo, u, v, u + 0.25f, v + 0.5f, x, y, size, size, haloTint, Blend::Add);
        const img::Image& flares = Picture(pics, "Data/Gfx/GemFlares.tga");
        const float big = GetIniFloat(gemsFile, "BigFlares", "Size", "64") * scale;
        // The big flares take the two top-half cells. The small flares use v 0.625..0.875, texel
        // rows 160..224 of 256, with one 0.25-wide cell each.
        c.Rect(flares, 0, 0, 0.5f, 0.5f, x - 9, y - 8, big * 0.8f, big * 0.8f, kWhite, Blend::Add);
        c.Rect(flares, 0.5f, 0, 1, 0.5f, x + 8, y + 10, big * 0.3f, big * 0.3f, kWhite, Blend::Add);
        const float small = GetIniFloat(gemsFile, "SmallFlares", "Size", "8") * scale;
        for (int k = 0; k < 4; ++k)
            c.Rect(flares, 0.25f * float(k), 0.625f, 0.25f * float(k + 1), 0.875f, x + 14.0f * std::cos(float(k) * 2.1f),
                   y + 12.0f * std::sin(float(k) * 2.1f), small * 2, small * 2, kWhite, Blend::Add);
    }
    // TNT tier 2 on (5, 1): fuse part, body, three wire sparks.
    {
        const img::Image& s = Picture(pics, "Data/Gfx/Bonus1.png");
        const float x = Px(b.cx(5)), y = Py(b.cy(1));
        Piece(c, s, 172, 0, 256, 92, x, y, 84 * scale, 92 * scale, kWhite, Blend::Normal);
        Piece(c, s, 0, 92, 86, 184, x, y, 86 * scale, 92 * scale, kWhite, Blend::Normal);
        const float rows[3] = {46, 68, 90};
        for (int i = 0; i < 3; ++i) {
            const float a = 2.6f + float(i) * 0.9f;
            // The 64s cancel: sx is 30 cos(a), and sy places each spark at its row relative to the
            // 64-texel centre.
            const float sx = 64.0f + 30.0f * std::cos(a) - 64.0f, sy = rows[i] - 64.0f + 5.0f * std::fabs(std::sin(a));
            // The sparks use cells x 0, 64 and 128 of the 32-texel strip at rows 188..220.
            Piece(c, s, 32.0f * float(i * 2), 188, 32.0f * float(i * 2 + 1), 220, x + sx, y + sy, 32, 32, kWhite, Blend::Add);
        }
    }
    // Flash variant 3 on (1, 5): halo, glow, core, sparks, picture.
    {
        const img::Image& s = Picture(pics, "Data/Gfx/Bonus2.tga");
        const float x = Px(b.cx(1)), y = Py(b.cy(5));
        const float half[4] = {1, 1, 1, 0.5f};
        // The halo darkens at half strength under the glow added over it.
        Piece(c, s, 178, 2, 254, 78, x, y, 76 * scale, 76 * scale, half, Blend::Multiply);
        Piece(c, s, 178, 82, 254, 158, x, y, 76 * scale, 76 * scale, half, Blend::Add);
        for (int k = 0; k < 3; ++k) {
            const float a = 0.7f + float(k) * 2.1f;
            const float len = 30.0f * 1.1228f * scale;
            // Each spark is a 16-wide, len-long quad turned by a. Its centre is pushed 0.39 len
            // out from the middle in the direction the turned quad points.
            Piece(c, s, 32.0f * float(k), 188, 32.0f * float(k + 1), 252, x + std::sin(a) * len * 0.39f,
                  y - std::cos(a) * len * 0.39f, 16 * scale, len, kWhite, Blend::Add, a);
        }
        Piece(c, s, 88, 92, 176, 184, x, y, 88 * scale, 92 * scale, kWhite, Blend::Normal);
        const float core[4] = {1, 1, 1, 0.5f};
        Piece(c, s, 224, 160, 248, 184, x, y, 16 * scale, 16 * scale, core, Blend::Add);
    }
    // Clock variant 2 on (6, 4).
    {
        const img::Image& s = Picture(pics, "Data/Gfx/Bonus3.tga");
        const float x = Px(b.cx(6)), y = Py(b.cy(4));
        Piece(c, s, 0, 0, 90, 90, x, y, 90 * scale, 90 * scale, kWhite, Blend::Multiply);
        Piece(c, s, 90, 0, 180, 90, x, y, 90 * scale, 90 * scale, kWhite, Blend::Add);
        Piece(c, s, 180, 76, 256, 152, x, y, 76 * scale, 76 * scale, kWhite, Blend::Add);
        // Hands at ten past two: pivot near their hub (shadows one texel lower right).
        const float shortA = -kPi / 2 + kPi / 3, longA = -kPi / 2 + kPi / 3 * 0.2f;
        // Pushes the hand's centre out from the dial centre along its angle by half its length
        // less the hub distance, so the hub texels sit at (x + off, y + off). With y down, -pi/2
        // points up: the short hand at -pi/6 leans toward two, and the long hand lies just right
        // of twelve.
        const auto hand = [&](float x0, float y0, float x1, float y1, float w, float hub, float angle, Blend bl, float off) {
            const float cxh = x + off + std::cos(angle) * (0.5f * w - hub), cyh = y + off + std::sin(angle) * (0.5f * w - hub);
            Piece(c, s, x0, y0, x1, y1, cxh, cyh, w * scale, 14 * scale, kWhite, bl, angle);
        };
        // The shadows are drawn first, darkening and offset 1.5 pixels down-right, then the lit
        // hands are added on top.
        hand(162, 228, 204, 242, 42, 6, shortA, Blend::Multiply, 1.5f);
        hand(204, 228, 256, 242, 52, 6, longA, Blend::Multiply, 1.5f);
        hand(162, 242, 204, 256, 42, 7, shortA, Blend::Add, 0);
        hand(204, 242, 256, 256, 52, 7, longA, Blend::Add, 0);
    }
    // Adviser variant 3 on (3, 6): frame shadow, glass, the two half pictures.
    {
        const img::Image& s = Picture(pics, "Data/Gfx/Bonus4.tga");
        const float x = Px(b.cx(3)), y = Py(b.cy(6));
        Piece(c, s, 140, 88, 232, 182, x, y, 92 * scale, 94 * scale, kWhite, Blend::Multiply);
        const float glass[4] = {1, 1, 1, 0.5f};
        Piece(c, s, 178, 2, 252, 76, x + 3, y + 6, 74 * scale, 74 * scale, glass, Blend::Add, 0.6f);
        // The two 44-texel halves are swapped on screen: texels 88..132 go on the left and 44..88
        // on the right, meeting at x - 1.
        Piece(c, s, 88, 88, 132, 176, x - 1 - 22 * scale, y + 1, 44 * scale, 88 * scale, kWhite, Blend::Normal);
        Piece(c, s, 44, 88, 88, 176, x - 1 + 22 * scale, y + 1, 44 * scale, 88 * scale, kWhite, Blend::Normal);
        // And the hint arrow bobbing over the cell to its right.
        Piece(c, s, 0, 180, 64, 212, Px(b.cx(4)), Py(b.cy(6)) - 30, 64, 32, kWhite, Blend::Normal);
    }
    // Score tier 2 on (6, 6): chest and seven coins on their ring.
    {
        const img::Image& s = Picture(pics, "Data/Gfx/Bonus3.tga");
        const float x = Px(b.cx(6)), y = Py(b.cy(6));
        Piece(c, s, 4, 166, 54, 202, x, y, 50 * scale, 36 * scale, kWhite, Blend::Normal);
        // Seven coins sit evenly on a 42-unit ring starting at the top. Coin i takes column i / 4
        // and row i % 4 of the 24-texel grid at (54, 94), so i = 5 uses (78, 118). Each coin is
        // turned by a + pi/2.
        for (int i = 0; i < 7; ++i) {
            const float a = -kPi / 2 + float(i) * 2 * kPi / 7;
            const int k = i % 8;
            const float left = 54.0f + 24.0f * float(k / 4), top = 94.0f + 24.0f * float(k % 4);
            Piece(c, s, left, top, left + 24, top + 24, x + 42 * scale * std::cos(a), y + 42 * scale * std::sin(a),
                  24 * scale, 24 * scale, kWhite, Blend::Normal, a + kPi / 2);
        }
    }
    // Solidarity variant 2 on (0, 0): two rings, four tails, the core.
    {
        const img::Image& s = Picture(pics, "Data/Gfx/Bonus5.tga");
        const float x = Px(b.cx(0)), y = Py(b.cy(0));
        const float ring1[4] = {1, 1, 1, 0.9f}, ring2[4] = {1, 1, 1, 0.4f};
        // Both rings are the same cell at two sizes and opacities. Screen weighs them by tint
        // alpha only.
        Piece(c, s, 0, 64, 64, 128, x, y, 40, 40, ring1, Blend::Screen);
        Piece(c, s, 0, 64, 64, 128, x, y, 70, 70, ring2, Blend::Screen);
        for (int k = 0; k < 4; ++k) {
            const float a = float(k) * kPi / 2 + 0.3f;
            // The tails are 64-texel windows at x 0, 40, 80 and 120 of the streak strip, so
            // neighbouring windows overlap.
            Piece(c, s, 40.0f * float(k), 0, 40.0f * float(k) + 64, 64, x + 16 * std::cos(a), y + 16 * std::sin(a), 32, 16,
                  kWhite, Blend::Screen, a);
        }
        Piece(c, s, 64, 64, 128, 128, x, y, 32, 32, kWhite, Blend::Add);
    }
    // A bolt of the match discharge along row 7, with glow quads.
    {
        const img::Image& bolt = Picture(pics, "Data/Gfx/Lightning.jpg");
        const img::Image& spark = Picture(pics, "Data/Gfx/Spark.bmp");
        const float blue[4] = {0.6f, 0.75f, 1.0f, 1.0f};
        const float y = Py(b.cy(7));
        // Five segments join the centres of cells 1 to 6 in row 7. Axis a = (0, 10) spans the
        // bolt's 64-texel width in u, and axis b spans half the gap, tilted by the wobble, so v
        // runs along the bolt.
        for (int i = 1; i < 6; ++i) {
            const float x0 = Px(b.cx(i)), x1 = Px(b.cx(i + 1));
            const float wob = (i % 2 ? 6.0f : -5.0f);
            // u runs across a segment, v along it.
            c.Quad(bolt, 0, 0, 1, 1, 0.5f * (x0 + x1), y + wob * 0.5f, 0, 10, 0.5f * (x1 - x0), wob * 0.5f, blue, Blend::Add);
        }
        const float glow[4] = {1.0f, 0.85f, 0.6f, 0.8f};
        // A glow at each of the six joints.
        for (int i = 1; i <= 6; ++i)
            c.Rect(spark, 0, 0, 1, 1, Px(b.cx(i)), y, 80, 80, glow, Blend::Add);
    }
}

// SandRect elements 0 and 1 give the trough's top-left and elements 3 and 4 its width and height.
// Each canvas column fills from the floor up to a height fraction h of 0.17..0.73. Texture u wraps
// 2.5 times across the width, and v falls from 0.5 at the floor. Pixels are written directly,
// without blending, and off-canvas ones are skipped.
void DrawSandbox(Canvas& c, const Pictures& pics, const CQuestFieldLayout& layout) {
    const float bx = layout.SandRect[0], by = layout.SandRect[1], bw = layout.SandRect[3], bh = layout.SandRect[4];
    const img::Image& sand = Picture(pics, "Data/Gfx/Sandbox.jpg");
    // A sand surface of dunes about half full.
    for (int px = int(Px(bx)); px < int(Px(bx + bw)); ++px) {
        const float t = (float(px) - Px(bx)) / bw;
        const float h = 0.45f + 0.18f * std::sin(t * 9.0f) + 0.1f * std::sin(t * 23.0f);
        const float u = t * 2.5f;
        // Rows start one pixel above the floor row and climb (decreasing py) to the column's
        // surface.
        for (int py = int(Py(by - bh)) - 1; py >= int(Py(by - bh * h)); --py) {
            const float f = (Py(by - bh) - float(py)) / bh;  // 0 at the floor
            float s[4];
            Sample(sand, u - std::floor(u), 0.5f - 0.5f * f, s);
            if (px >= 0 && px < c.Width() && py >= 0 && py < c.Height())
                for (int k = 0; k < 3; ++k)
                    c.At(px, py)[k] = s[k];
        }
    }
    // The front panel: glass tinted by the layout's colour, then the rim, in three strips each.
    const float ox = bx + layout.SandboxFrontShift[0], oy = by + layout.SandboxFrontShift[1];
    struct Strip {
        float x, w, u0, u1, v0, v1;
    };
    // The strips lie end to end at 0, 242 and 418 units. Each takes one 42-texel band of the
    // 128-texel panel textures (v 0..42, 42..84, 84..126) and a u span of texels 0..242, 40..216
    // and 16..256, matching the clear areas the data test checks.
    const Strip strips[3] = {{0, 242, 0, 0.9453125f, 0, 0.328125f},
                             {242, 176, 0.15625f, 0.84375f, 0.328125f, 0.65625f},
                             {418, 240, 0.0625f, 1.0f, 0.65625f, 0.984375f}};
    float glass[4];
    Tint(layout.SandboxGlassColour, glass);
    // Glass goes first, tinted by the layout colour, then the untinted rim over it. Each strip is
    // 42 units tall and centred 21 below the panel origin.
    for (const char* name : {"Data/Gfx/SandboxGlass.tga", "Data/Gfx/SandboxFront.png"}) {
        const img::Image& t = Picture(pics, name);
        const bool isGlass = std::string(name).find("Glass") != std::string::npos;
        for (const Strip& s : strips)
            c.Rect(t, s.u0, s.v0, s.u1, s.v1, Px(ox + s.x + 0.5f * s.w), Py(oy - 21.0f), s.w, 42, isGlass ? glass : kWhite,
                   Blend::Normal);
    }
    // Seven stars of the frenzy bar lit.
    const img::Image& star = Picture(pics, "Data/Gfx/ScoreFrenzyStar.png");
    float bar[4];
    // The top byte is forced so the stars always draw at full tint opacity.
    Tint(layout.FrenzyBarColour | 0xFF000000u, bar);
    // Star k is centred k + 0.5 element widths from the bar's start and half an element below its
    // top.
    for (int k = 0; k < 7; ++k)
        c.Rect(star, 0, 0, 1, 1, Px(bx + layout.FrenzyBarShift[0] + layout.FrenzyBarElementSize[0] * (float(k) + 0.5f)),
               Py(by + layout.FrenzyBarShift[1] - 0.5f * layout.FrenzyBarElementSize[1]), layout.FrenzyBarElementSize[0],
               layout.FrenzyBarElementSize[1], bar, Blend::Add);
}

}  // namespace

// Frame elements are positioned relative to BaseOrigin. Texture index 0 is the frame picture and 1
// the tile back; any other index skips the element. Draw method 1 means Add, 2 Multiply, 3 Screen,
// and anything else Normal.
Canvas ComposeBoard(const Pictures& pics, const std::string& skinFile, const std::string& gemsFile) {
    Canvas c(1024, 768);
    const img::Image& backdrop = Picture(pics, "Data/Gfx/Backdrop1.jpg");
    c.Rect(backdrop, 0, 0, 1, 1, 512, 384, 1024, 768, kWhite, Blend::Normal);
    CQuestFieldLayout layout;
    layout.Load(skinFile);
    const img::Image* textures[2] = {&Picture(pics, "Data/Gfx/FieldFrame.png"), &Picture(pics, "Data/Gfx/FieldBack.jpg")};
    const Board board{layout.BaseOrigin[0], layout.BaseOrigin[1]};
    for (size_t e = 0; e < layout.FrameRects.size(); ++e) {
        const CFrameRect& r = layout.FrameRects[e];
        const int t = layout.FrameTextures[e];
        if (t < 0 || t > 1)
            continue;
        float tint[4];
        Tint(layout.FrameColours[e], tint);
        const Blend blend = layout.FrameMethods[e] == 1 ? Blend::Add
                            : layout.FrameMethods[e] == 2 ? Blend::Multiply
                            : layout.FrameMethods[e] == 3 ? Blend::Screen
                                                          : Blend::Normal;
        // Each element owns four UV corners, and corners 0 and 2 serve as opposite ones. X and Y
        // are the top-left in y-up units, so the centre is at X + W/2, Y - H/2.
        c.Rect(*textures[t], layout.FrameUVs[4 * e].U, layout.FrameUVs[4 * e].V, layout.FrameUVs[4 * e + 2].U,
               layout.FrameUVs[4 * e + 2].V, Px(board.ox + r.X + 0.5f * r.Width), Py(board.oy + r.Y - 0.5f * r.Height),
               r.Width, r.Height, tint, blend);
    }
    DrawSandbox(c, pics, layout);
    DrawTokens(c, pics, board);
    DrawBonuses(c, pics, board, gemsFile);
    // Gems in the gem bar: a few of each colour.
    CGemsBar bar;
    bar.LoadLayout(skinFile);
    // Each of the 7 colours gets 3 + colour % 4 gems, 3 to 6, at the bar's own target positions.
    // The AllGems cells are 0.1875 x 256 = 48 by 0.375 x 128 = 48 texels in 4 columns and 2 rows.
    bar.Place(layout.BaseOrigin[0], layout.BaseOrigin[1], layout.BaseOrigin[2]);
    const img::Image& gems = Picture(pics, "Data/Gfx/AllGems.png");
    for (int colour = 0; colour < 7; ++colour)
        for (int n = 1; n <= 3 + colour % 4; ++n) {
            float at[3];
            bar.GemTarget(at, colour, n);
            const float u = 0.1875f * float(colour % 4), v = 0.375f * float(colour / 4);
            c.Rect(gems, u, v, u + 0.1875f, v + 0.375f, Px(at[0]), Py(at[1]), bar.GemSize, bar.GemSize, kWhite, Blend::Normal);
        }
    return c;
}

// Shows each picture twice, at the listed display size: on black on the left, over 16-pixel grey
// checks on the right. Coordinates here are canvas pixels, not virtual units. A pair that would
// cross the width less 16 starts a new row, moved down by the tallest item so far plus 12: a
// 128-wide item at x 1912 needs 1912 + 256 + 16 = 2184 > 2048, so it wraps.
Canvas ComposeSprites(const Pictures& pics) {
    struct Item {
        const char* name;
        int w, h;
    };
    const Item items[] = {{"Data/Gfx/Spark.bmp", 128, 128},        {"Data/Gfx/StarParticle.bmp", 128, 128},
                          {"Data/Gfx/SpellFuzzy.bmp", 128, 128},   {"Data/Gfx/Halo1.tga", 128, 128},
                          {"Data/Gfx/Ring.tga", 128, 128},         {"Data/Gfx/Twirl.tga", 256, 256},
                          {"Data/Gfx/Lightning.jpg", 64, 256},     {"Data/Gfx/Flare.jpg", 256, 256},
                          {"Data/Gfx/JungleFlash.tga", 256, 256},  {"Data/Gfx/PanelGlass.tga", 256, 256},
                          {"Data/Gfx/SmallSand.tga", 256, 256},    {"Data/Gfx/Cloud.jpg", 256, 256},
                          {"Data/Gfx/FireCloud.jpg", 256, 256},    {"Data/Gfx/GemFlares.tga", 256, 256},
                          {"Data/Gfx/AllGemLights.jpg", 512, 256}, {"Data/Gfx/AllGems.png", 512, 256},
                          {"Data/Gfx/Bonus1.png", 512, 512},       {"Data/Gfx/Bonus2.tga", 512, 512},
                          {"Data/Gfx/Bonus3.tga", 512, 512},       {"Data/Gfx/Bonus4.tga", 512, 512},
                          {"Data/Gfx/Bonus5.tga", 512, 256},       {"Data/Gfx/Sandbox.jpg", 256, 256},
                          {"Data/Gfx/SandboxGlass.tga", 512, 256}, {"Data/Gfx/SandboxFront.png", 512, 256},
                          {"Data/Gfx/ScoreFrenzyStar.png", 128, 128}};
    Canvas c(2048, 2800, 0, 0, 0);
    int x = 8, y = 8, rowHeight = 0;
    for (const Item& it : items) {
        if (x + it.w * 2 + 16 > c.Width()) {
            x = 8;
            y += rowHeight + 12;
            rowHeight = 0;
        }
        const img::Image& t = Picture(pics, it.name);
        // Grey check behind the right copy, black behind the left.
        for (int py = y; py < y + it.h && py < c.Height(); ++py)
            for (int px = x + it.w + 4; px < x + 2 * it.w + 4 && px < c.Width(); ++px) {
                const float g = ((px / 16 + py / 16) % 2) ? 0.45f : 0.3f;
                c.At(px, py)[0] = c.At(px, py)[1] = c.At(px, py)[2] = g;
            }
        // The gem lights take their alpha from the companion's green channel, as the board halo
        // does. The left copy is added on black, as in play; the right is composited over the
        // checks.
        if (std::string(it.name).find("AllGemLights") != std::string::npos) {
            img::Image withAlpha = t;
            const img::Image& alpha = Picture(pics, "Data/Gfx/AllGemLights_alpha.jpg");
            for (size_t i = 0; i + 3 < withAlpha.rgba.size() && i < alpha.rgba.size(); i += 4)
                withAlpha.rgba[i + 3] = alpha.rgba[i + 1];
            c.Rect(withAlpha, 0, 0, 1, 1, float(x) + 0.5f * float(it.w), float(y) + 0.5f * float(it.h), float(it.w), float(it.h),
                   kWhite, Blend::Add);
            c.Rect(withAlpha, 0, 0, 1, 1, float(x + it.w + 4) + 0.5f * float(it.w), float(y) + 0.5f * float(it.h), float(it.w),
                   float(it.h), kWhite, Blend::Normal);
        } else {
            c.Rect(t, 0, 0, 1, 1, float(x) + 0.5f * float(it.w), float(y) + 0.5f * float(it.h), float(it.w), float(it.h), kWhite,
                   Blend::Normal);
            c.Rect(t, 0, 0, 1, 1, float(x + it.w + 4) + 0.5f * float(it.w), float(y) + 0.5f * float(it.h), float(it.w),
                   float(it.h), kWhite, Blend::Normal);
        }
        x += 2 * it.w + 16;
        rowHeight = std::max(rowHeight, it.h);
    }
    return c;
}

// Six pictures fill slots on a 3-column grid with 512 x 520 spacing, slot i at ((i % 3) x 512, (i
// / 3) x 520), so Loading.jpg lands at (512, 520). Each is drawn at native size into a black 1024
// x 1024 canvas and halved by `Paste`, so a 1024 x 768 backdrop shows as 512 x 384.
Canvas ComposeScenes(const Pictures& pics) {
    Canvas c(1536, 3 * 520, 0.05f, 0.05f, 0.05f);
    const char* names[] = {"Data/Gfx/Backdrop1.jpg", "Data/Gfx/Backdrop5.jpg", "fsdata/splash1.jpg",
                           "fsdata/splash2.jpg",     "Data/Gfx/Loading.jpg",   "Data/Gfx/FieldBack.jpg"};
    int i = 0;
    for (const char* name : names) {
        const img::Image& t = Picture(pics, name);
        Canvas full(1024, 1024, 0, 0, 0);
        // Centring at half the picture's size puts its top-left at the canvas origin, one texel
        // per pixel.
        full.Rect(t, 0, 0, 1, 1, 0.5f * float(t.width), 0.5f * float(t.height), float(t.width), float(t.height), kWhite,
                  Blend::Normal);
        c.Paste(full, (i % 3) * 512, (i / 3) * 520, 2);
        ++i;
    }
    return c;
}

}  // namespace fxpreview
