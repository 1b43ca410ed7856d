/*
 * Paints the procedural sprite cells for the bonus effects (dynamite, lightning amulet, clock with
 * chests and coins, seer medallions, a wavy streak and the token pictures) and packs them into
 * texture sheets. Each painter is a per-texel lambda handed to Cell, which stacks premultiplied
 * layers back to front with Over, usually starting from a drop shadow. The public Paint*Sheet
 * functions place cells at fixed texel offsets. Layers meant for a darkening blend are white
 * premultiplied by the darkness and stored with Store::Premultiplied; ordinary colour cells use
 * Store::Straight. Apart from constants the functions share no state; PaintGemPictures runs one
 * thread per token record and joins them all before reading.
 */
#include "FxBonus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include "CapsGems.h"
#include "CapsLayout.h"

namespace gen {

namespace {

// The round brilliant (white) among the token records.
constexpr int kAccuracyTokenRecord = 5;
// How the accuracy token's facets are toned for additive drawing, and how
// strong its glow is.
constexpr float kAccuracyGemGain = 0.85f, kAccuracyGemContrast = 1.8f, kAccuracyGlow = 0.55f;

// A cell of w x h texels drawn by shade(p) with p in texels from the cell's
// top-left corner.
template <class F>
FloatImage Cell(int w, int h, const F& shade) {
    // The lambda only repackages RenderParallel's float coordinates as a Vec2; kSuper is passed
    // straight through to RenderParallel.
    return RenderParallel(w, h, kSuper, [&](float x, float y) { return shade(Vec2{x, y}); });
}

// A soft drop shadow (down and to the right, away from the light) of a shape
// whose distance is `d` at the shifted point.
Rgba ShadowOf(float d, float softness, float strength) {
    // The shape is shifted by the caller, not here. Alpha is full `strength` for d <= -softness/2,
    // falls linearly and reaches zero at d = +softness/2. For example, softness 3 and strength 0.4
    // give alpha 0.2 right on the shape's edge.
    return {0, 0, 0, strength * Clamp01(0.5f - d / softness)};
}

// ---- Dynamite ---------------------------------------------------------------

constexpr float kStickTop = 9.0f, kStickBottom = 81.0f, kBundleHalf = 28.0f;
// Wire loops: cell rows of the loop lines (the 128-texel picture is centred on
// the 86 x 92 cell: picture = cell + (21, 18)).
constexpr float kLoopSag = 5.0f, kLoopHalf = 30.0f, kWireThickness = 1.6f;

// Converts a ring's picture row into a cell row with the 18-texel vertical offset above. Callers
// use i in 0..2, so kWireRings must hold at least three rings.
float LoopRow(int i) { return kWireRings[i].y0 - 18.0f; }

// The loops of wire (copper, shaded as a tube) round a bundle centred at
// `cx`; coverage in `out`.
Rgba WireLoops(Vec2 p, float cx) {
    Rgba out;
    const Rgb copper = Hex(0xd88a48), copperLight = Hex(0xffd2a0), copperDark = Hex(0x5a2a10);
    for (int i = 0; i < 3; ++i) {
        // t runs from -1 to 1 across the loop's half-width of 30 texels; points a little past the
        // ends are skipped.
        const float t = (p.x - cx) / kLoopHalf;
        if (std::fabs(t) > 1.05f)
            continue;
        // The loop sags as half an ellipse: at t = 0 it lies kLoopSag (5) rows below LoopRow(i),
        // and at t = ±1 it meets LoopRow(i).
        const float arc = LoopRow(i) + kLoopSag * std::sqrt(std::max(1.0f - t * t, 0.0f));
        const float across = (p.y - arc) / kWireThickness;
        // across is ±1 on the tube's edges, so d is the distance in texels outside the tube. With
        // thickness 1.6, a point 2.4 rows from the arc has across 1.5 and d 0.8.
        const float d = (std::fabs(across) - 1.0f) * kWireThickness;
        // The SmoothStep fades each loop out between |t| = 1 and 1.06, so the ends do not stop
        // with a hard cut.
        const float cover = Coverage(d * 2.0f) * SmoothStep(1.06f, 1.0f, std::fabs(t));
        if (cover <= 0)
            continue;
        // The normal tilts up or down by how far across the tube the point lies, which shades the
        // wire as a cylinder lying sideways.
        const Vec3 n = Normalize(Vec3{0, Clamp01(std::fabs(across)) * (across < 0 ? -1.0f : 1.0f), 1.0f});
        const Lit lit = LightNormal(n, 20.0f);
        const Rgb c = MixRgb(copperDark, copper, Clamp01(0.2f + lit.diffuse)) + copperLight * lit.specular;
        // Loop i is laid over the earlier loops, so where loops overlap the later one wins.
        out = Over(Premultiply(c, cover), out);
    }
    // The twisted ends of each loop on the right.
    for (int i = 0; i < 3; ++i) {
        const Vec2 knot{cx + kLoopHalf + 1.0f, LoopRow(i) + 0.5f};
        const float d = Length(p - knot) - 2.2f;
        // The test limits the work to the knot disc of radius 2.2 and a one-texel band around it.
        if (d < 1.0f) {
            const Vec3 n = Normalize(Vec3{(p.x - knot.x) / 2.2f, (p.y - knot.y) / 2.2f, 0.8f});
            const Lit lit = LightNormal(n, 20.0f);
            out = Over(Premultiply(copper * (0.35f + lit.diffuse) + copperLight * lit.specular, Coverage(d * 2.0f)),
                       out);
        }
    }
    return out;
}

// Per-tier look of the dynamite bundle: stick count, paper colour, optional gold end caps, gold
// bands, glowing runes and a gem stud colour.
struct DynamiteLook {
    int sticks;
    uint32_t paper;
    bool goldCaps, bands, runes;
    uint32_t stud;  // 0: none
};

// Indexed by tier 0..3. Only the last tier sets bands and runes, and the two upper tiers have gold
// caps and a stud.
const DynamiteLook kDynamite[4] = {{2, 0xe0742c, false, false, false, 0},
                                   {3, 0xcc3428, false, false, false, 0},
                                   {3, 0x961630, true, false, false, 0x2fd08a},
                                   {4, 0x3c1c52, true, true, true, 0xff2a50}};

// tier must lie in 0..3, since it indexes kDynamite without a check.
FloatImage PaintDynamiteTier(int tier) {
    const DynamiteLook& look = kDynamite[tier];
    const float cx = 43.0f;
    // The 56-texel bundle is split evenly: 2 sticks are 28 texels wide and 4 sticks are 14.
    const float width = 2 * kBundleHalf / float(look.sticks);
    const Rgb paper = Hex(look.paper), paperDark = paper * 0.35f, endPaper = Hex(0xe8d2a8);
    const Rgb rune = Hex(palette::kTurquoiseLight);
    return Cell(86, 92, [&](Vec2 p) {
        // Which stick the point lies on, and where across it (-1..1).
        const float left = cx - kBundleHalf;
        // The clamp maps points left or right of the bundle onto the outer sticks; the |u| < 1
        // test in onStick then rejects them.
        const int i = std::clamp(int((p.x - left) / width), 0, look.sticks - 1);
        // For 3 sticks, width is about 18.67 and left is 15, so stick 1 is centred at 15 + 28 =
        // 43, the cell's centre.
        const float sc = left + width * (float(i) + 0.5f);
        const float u = (p.x - sc) / (0.5f * width);
        // The stick ends are drawn as ellipses with this vertical radius, giving 5.04 texels on a
        // 28-wide stick.
        const float capRadius = 0.18f * width;
        const float curve = std::sqrt(std::max(1.0f - u * u, 0.0f));
        const float top = kStickTop + float(i % 2) * 2.0f;  // staggered tops
        // The bottom edge bulges downward by the cap ellipse, so the stick looks round from below.
        const float bottomEdge = kStickBottom + capRadius * curve;
        const bool onStick = std::fabs(u) < 1.0f && p.y > top - capRadius * curve && p.y < bottomEdge;

        Rgba out;
        // Shadow of the bundle on the token, down and right.
        {
            // The shadow box is the bundle's outline moved 2 texels right and 2.5 down.
            const Vec2 q = p - Vec2{cx + 2.0f, 0.5f * (kStickTop + kStickBottom) + 2.5f};
            const float d = SdBox(q, {kBundleHalf, 0.5f * (kStickBottom - kStickTop) + 1.0f}, 6.0f);
            out = ShadowOf(d, 3.0f, 0.4f);
        }
        if (onStick) {
            // (|u| - 1) times the half-width turns the horizontal test into texels before
            // Coverage, matching the bottom edge's texel distance.
            const float edgeCover = Coverage((std::fabs(u) - 1.0f) * 0.5f * width * 2.0f) *
                                    Coverage((p.y - bottomEdge) * 2.0f);
            Rgb c;
            // The band within capRadius of the top edge is the end face, seen from a little above.
            if (p.y < top + capRadius * curve) {
                // The end face, seen from a little above.
                const float e = Length(Vec2{u, (p.y - top) / std::max(capRadius, 0.5f)});
                const Vec3 n = Normalize(Vec3{u * 0.3f, -0.9f, 0.5f});
                const Lit lit = LightNormal(n, 10.0f);
                c = look.goldCaps ? GoldShade(Normalize(Vec3{u * 0.4f, -0.5f, 0.8f}))
                                  : endPaper * (0.55f + 0.6f * lit.diffuse);
                c = c * (1.0f - 0.55f * Glow(e / 0.35f, 1.0f));  // the hole the fuse went in
            } else {
                // The body normal follows the stick's round cross-section; the 0.05 keeps z
                // positive at the sides.
                const Vec3 n = Normalize(Vec3{u, 0.0f, curve + 0.05f});
                const Lit lit = LightNormal(n, 14.0f);
                // Sampling stretched 3x across and shrunk 0.4x along gives streaks running down
                // the stick, and the i * 50 shift gives each stick its own pattern.
                const float grain = Noise(1, p.x * 3.0f + float(i) * 50.0f, p.y * 0.4f, 1.0f);
                Rgb base = paper * (0.85f + 0.3f * grain);
                // A printed band near each end.
                const float fromTop = p.y - top, fromBottom = kStickBottom - p.y;
                // Rows 5 to 8 texels from either end are darkened into a printed band.
                if ((fromTop > 5 && fromTop < 8) || (fromBottom > 5 && fromBottom < 8))
                    base = base * 0.55f;
                // Only tiers with bands get gold in rows 8 to 12 from each end, just inside the
                // printed bands.
                if (look.bands && ((fromTop > 8 && fromTop < 12) || (fromBottom > 8 && fromBottom < 12))) {
                    c = GoldShade(n);
                } else {
                    c = MixRgb(paperDark, base, Clamp01(0.15f + 1.05f * lit.diffuse)) +
                        kWhite * (0.25f * lit.specular);
                }
                if (look.runes) {
                    // A small diamond rune between the middle loops.
                    const Vec2 q{p.x - sc, p.y - 0.5f * (LoopRow(1) + LoopRow(2)) - 3.0f};
                    // A diamond distance: wider than tall because x is weighted by 1.4.
                    const float d = std::fabs(q.x) * 1.4f + std::fabs(q.y) - 3.0f;
                    const float glow = Glow(std::max(d, 0.0f) / 1.5f, 1.0f);
                    // Scaling by curve fades the rune toward the stick's sides, as if it were
                    // printed on the cylinder.
                    c = c + rune * (0.9f * glow * Clamp01(curve * 1.5f));
                }
            }
            out = Over(Premultiply(c, edgeCover), out);
        }
        // The wire is drawn after the sticks so it binds over them.
        out = Over(WireLoops(p, cx), out);
        if (look.stud != 0) {
            // The stud sits at the lowest point of loop 1's sag (cx is the centre, where t = 0).
            const Vec2 at{cx, LoopRow(1) + kLoopSag + 0.5f};
            const float d = Length(p - at) - 3.4f;
            if (d < 1.0f) {
                const Vec3 n = Normalize(Vec3{(p.x - at.x) / 3.4f, (p.y - at.y) / 3.4f, 0.7f});
                const Lit lit = LightNormal(n, 40.0f);
                const Rgb gem = Hex(look.stud);
                out = Over(Premultiply(gem * (0.35f + 0.8f * lit.diffuse) + kWhite * lit.specular, Coverage(d * 2.0f)),
                           out);
            }
        }
        return out;
    });
}

// The fuse part: the cord rising from the bundle with a glowing tip, and the
// same wire loops as the body (so that it looks the same drawn over or under it).
FloatImage PaintDynamiteFuse() {
    // 42 is the centre of the 84-wide cell, as 43 is for the 86-wide body, so the loops land in
    // the same place relative to the centre of both cells.
    const float cx = 42.0f;
    const Rgb cord = Hex(0x6a4a2a), cordLight = Hex(0xc8a070);
    return Cell(84, 92, [&](Vec2 p) {
        Rgba out;
        // A quadratic curve from the top of the middle stick up and to the right.
        const Vec2 a{cx - 1.0f, kStickTop + 5.0f}, b{cx - 5.0f, 6.5f}, c{cx + 8.0f, 7.5f};
        float best = 1e9f, bestT = 0;
        // The distance to the curve is approximated by the nearest of 25 samples; bestT records
        // how far along the cord that sample lies.
        for (int s = 0; s <= 24; ++s) {
            const float t = float(s) / 24.0f;
            const Vec2 q = a * ((1 - t) * (1 - t)) + b * (2 * t * (1 - t)) + c * (t * t);
            const float d = Length(p - q);
            if (d < best) {
                best = d;
                bestT = t;
            }
        }
        // The cord tapers from radius 1.9 at the root to 1.3 at the tip.
        const float radius = 1.9f - 0.6f * bestT;
        const float d = best - radius;
        if (d < 1.0f) {
            // A diagonal sine stripe gives the cord a twisted look.
            const float twist = 0.5f + 0.5f * std::sin((p.x + p.y) * 2.2f);
            const float shade = Clamp01(1.0f - best / radius);
            const Rgb col = MixRgb(cord * 0.5f, MixRgb(cord, cordLight, twist), shade);
            out = Over(Premultiply(col, Coverage(d * 2.0f)), out);
        }
        // The glowing frayed tip.
        const float ember = Length(p - c);
        out = Over(Premultiply(MixRgb(Hex(palette::kEmber), Hex(0xfff0b0), Glow(ember / 1.5f, 1.0f)),
                               Clamp01(Glow(ember / 2.6f, 1.0f) * 1.2f)),
                   out);
        // The loops are drawn last, over the cord, using the same WireLoops as the body cell.
        return Over(WireLoops(p, cx), out);
    });
}

// A fizzing spark, frame k of 8: a hot core and short rays that change every frame.
FloatImage PaintFizz(int k, int w, int h, Vec2 root, float reach) {
    const Rgb hot = Hex(0xfff6d0), warm = Hex(0xffb040);
    return Cell(w, h, [&](Vec2 p) {
        const Vec2 q = p - root;
        const float r = Length(q);
        float v = 1.1f * Glow(r / 3.0f, 1.0f) + 0.35f * Glow(r / 7.0f, 1.0f);
        for (int i = 0; i < 7; ++i) {
            const float angle = HashUnit(k, i, 11) * 2 * kPi;
            const float length = reach * (0.35f + 0.65f * HashUnit(k, i, 12));
            const Vec2 dir{std::cos(angle), std::sin(angle)};
            // Rays extend only forward from the root; points behind the root or past the ray's end
            // add nothing.
            const float along = Dot(q, dir);
            if (along <= 0 || along > length)
                continue;
            const float across = std::fabs(Cross(dir, q));
            // Each ray is a thin line whose brightness falls linearly from the root to its end.
            v += 0.8f * Glow(across / 0.9f, 1.0f) * (1.0f - along / length);
        }
        // Fades everything within 2 texels of the cell's border, so the glow never meets the
        // cell's edge at full strength.
        const float edge = SmoothStep(0.0f, 2.0f, p.x) * SmoothStep(float(w), float(w) - 2.0f, p.x) *
                           SmoothStep(0.0f, 2.0f, p.y) * SmoothStep(float(h), float(h) - 2.0f, p.y);
        v = Clamp01(v) * edge;
        return Premultiply(MixRgb(warm, hot, Glow(r / 4.0f, 1.0f)), v);
    });
}

// ---- Lightning amulet -------------------------------------------------------

// Distance (texels) to a lightning glyph of arms in the directions `dirs`,
// centred at the origin, arms `length` long.
float BoltGlyph(Vec2 p, const std::vector<Vec2>& dirs, float length) {
    // A central disc of radius 3.2 joins the arms.
    float d = Length(p) - 3.2f;
    for (Vec2 dir : dirs) {
        const Vec2 side = Perp(dir);
        // Each arm is a zigzag through four points at 15%, 45%, 55% and 78% of its length, bent
        // first to one side and then to the other.
        const Vec2 pts[4] = {dir * (0.15f * length), dir * (0.45f * length) + side * 3.5f,
                             dir * (0.55f * length) - side * 3.0f, dir * (0.78f * length)};
        for (int i = 0; i < 3; ++i)
            d = Union(d, DistSegment(p, pts[i], pts[i + 1]) - 1.8f);
        // Arrow head.
        const std::vector<Vec2> head = {dir * (0.7f * length) + side * 5.5f, dir * length,
                                        dir * (0.7f * length) - side * 5.5f};
        // The triangular head runs from 70% of the length, 5.5 texels to each side, to the arm's
        // tip.
        d = Union(d, SdPolygon(head, p));
    }
    return d;
}

// Variants 0..3 give 1 to 4 arms (up; left and right; plus up; plus down). Any other value gives
// all four.
std::vector<Vec2> FlashDirections(int variant) {
    const Vec2 up{0, -1}, down{0, 1}, left{-1, 0}, right{1, 0};
    switch (variant) {
    case 0:
        return {up};
    case 1:
        return {left, right};
    case 2:
        return {left, right, up};
    default:
        return {left, right, up, down};
    }
}

// A gold bezel (ring from `inner` to `outer` texels) lit as a rounded band;
// the translucent window inside shows `window` with coverage `windowAlpha`.
Rgba Bezel(Vec2 q, float inner, float outer, int notches) {
    const float r = Length(q);
    const float mid = 0.5f * (inner + outer), half = 0.5f * (outer - inner);
    const float t = (r - mid) / half;
    if (std::fabs(t) > 1.3f)
        return {};
    const Vec2 dir = r > 0 ? q * (1.0f / r) : Vec2{0, 0};
    const float tc = std::clamp(t, -1.0f, 1.0f);
    // The normal tilts outward on the outer half and inward on the inner half. The 0.05 floor
    // keeps z positive where the band is clamped.
    Vec3 n = Normalize(Vec3{dir.x * tc, dir.y * tc, std::sqrt(std::max(1.0f - tc * tc, 0.05f))});
    float tone = 0.5f;
    if (notches > 0) {
        const float angle = std::atan2(q.y, q.x);
        // |sin(angle * n / 2)| is zero n times around the circle, so `notches` evenly spaced
        // notches appear: every 22.5 degrees for 16.
        const float notch = std::fabs(std::sin(angle * float(notches) * 0.5f));
        // Notches darken the band most at its middle and fade toward both edges.
        tone -= 0.45f * SmoothStep(0.12f, 0.0f, notch) * SmoothStep(0.9f, 0.2f, std::fabs(t));
    }
    const float cover = Coverage((std::fabs(t) - 1.0f) * half * 2.0f);
    return Premultiply(GoldShade(n, tone), cover);
}

// Layers, back to front: the shadow, the jade window, the gold bezel, the turquoise glow and the
// electrum glyph. variant picks the glyph's arms through FlashDirections.
FloatImage PaintAmulet(int variant) {
    const Vec2 centre{44.0f, 46.0f};
    const std::vector<Vec2> dirs = FlashDirections(variant);
    const Rgb jade = Hex(0x0e4a3a), jadeLight = Hex(0x3fa882), turquoise = Hex(palette::kTurquoiseLight);
    return Cell(88, 92, [&](Vec2 p) {
        const Vec2 q = p - centre;
        const float r = Length(q);
        // The shadow disc has radius 30 and is shifted 2.5 right and 3 down.
        Rgba out = ShadowOf(Length(q - Vec2{2.5f, 3.0f}) - 30.0f, 5.0f, 0.35f);
        if (r < 27.5f) {
            // A domed window of dark jade glass: the glow and core beneath shine through.
            const float vein = Noise(0, p.x * 2.0f + float(variant) * 90.0f, p.y * 2.0f, 1.0f);
            const Vec3 n = Normalize(Vec3{q.x / 60.0f, q.y / 60.0f, 1.0f});
            const Lit lit = LightNormal(n, 30.0f);
            const Rgb glass = MixRgb(jade, jadeLight, 0.3f * vein + 0.35f * lit.diffuse) + kWhite * (0.5f * lit.specular);
            // The window is only 72% opaque, so what lies beneath shows through.
            out = Over(Premultiply(glass, 0.72f * Coverage((r - 27.5f) * 2.0f)), out);
        }
        // The bezel (radius 26 to 31) overlaps the window's edge at 27.5 and hides it.
        out = Over(Bezel(q, 26.0f, 31.0f, 16), out);
        // The glyph: electrum with a turquoise glow.
        const auto glyph = [&](Vec2 v) { return BoltGlyph(v, dirs, 24.0f); };
        const float d = glyph(q);
        if (d < 6.0f) {
            // The glow is kept only outside the glyph (d > 0), so it reads as a halo rather than
            // tinting the metal.
            const float glow = Glow(std::max(d, 0.0f) / 3.0f, 1.0f) * (d > 0 ? 1.0f : 0.0f);
            out = Over(Premultiply(turquoise, 0.55f * glow), out);
            if (d < 1.0f) {
                // The bevel normal comes from the gradient of the same distance function, hence
                // the glyph lambda.
                const Vec3 n = BevelNormal(d, SdGradient(glyph, q), 1.8f, 1.6f);
                const Lit lit = LightNormal(n, 30.0f);
                const Rgb electrum = MixRgb(GoldShade(n, 0.8f), Hex(0xf4fff8) * (0.5f + 0.6f * lit.diffuse), 0.45f);
                out = Over(Premultiply(electrum, Coverage(d * 2.0f)), out);
            }
        }
        return out;
    });
}

// ---- Clock -------------------------------------------------------------------

// Distance to a clock hand from a hub at `hub` pointing right, `length` long.
float HandShape(Vec2 p, Vec2 hub, float length, float width) {
    // The blade is a five-sided polygon from 2 texels behind the hub to the tip at `length`,
    // widest at 70%; a disc of radius 0.85 * width forms the hub.
    const Vec2 q = p - hub;
    const std::vector<Vec2> blade = {{-2.0f, -width * 0.5f},        {length * 0.7f, -width * 0.75f},
                                     {length, 0.0f},                {length * 0.7f, width * 0.75f},
                                     {-2.0f, width * 0.5f}};
    return Union(SdPolygon(blade, q), Length(q) - width * 0.85f);
}

// The cell is always 14 rows tall; hub sets where the hand's axis runs.
FloatImage PaintHand(int w, Vec2 hub, float length, bool shadow) {
    const Rgb hot = Hex(0xfff0c8), gold = Hex(palette::kGoldLight);
    return Cell(w, 14, [&](Vec2 p) {
        const float d = HandShape(p, hub, length, 4.6f);
        // With shadow set the cell is only a soft darkness mask with a 1.6-texel falloff and up to
        // 75% darkness; its colour is white.
        if (shadow) {
            // Darkness for the darkening blend: colour times alpha.
            const float a = 0.75f * Clamp01(0.5f - d / 1.6f);
            return Premultiply(kWhite, a);
        }
        const float cover = Coverage(d * 2.0f);
        // The highlight ridge is brightest along the hub's row, the hand's centre line.
        const float ridge = Glow((p.y - hub.y) / 1.2f, 1.0f);
        return Premultiply(MixRgb(gold, hot, ridge), cover);
    });
}

// A darkness mask for the darkening blend: r is 1 at 41 texels from the centre. The disc out to r
// 0.9 is darkened, a ring near r 0.93 is darker still, and an offset shadow adds more below and to
// the right. Everything is cut off between r 1.02 and 1.08.
FloatImage PaintClockRim() {
    const Vec2 c{45, 45};
    return Cell(90, 90, [&](Vec2 p) {
        const float r = Length(p - c) / 41.0f;
        const float shadowR = Length(p - c - Vec2{1.5f, 2.0f}) / 41.0f;
        float dark = 0.55f * SmoothStep(1.0f, 0.9f, r) + 0.4f * Glow((r - 0.93f) / 0.05f, 1.0f);
        dark = std::max(dark, 0.5f * SmoothStep(1.06f, 0.96f, shadowR));
        return Premultiply(kWhite, Clamp01(dark) * SmoothStep(1.08f, 1.02f, r));
    });
}

FloatImage PaintClockFace() {
    const Vec2 c{45, 45};
    const Rgb gold = Hex(palette::kGoldLight), tick = Hex(0xfff4dc), fill = Hex(palette::kTurquoise),
              jade = Hex(palette::kJadeLight);
    return Cell(90, 90, [&](Vec2 p) {
        const Vec2 q = p - c;
        const float r = Length(q);
        const float angle = std::atan2(q.y, q.x);
        // A faint turquoise fill inside radius 30 to 37, plus a soft glow at the hub.
        Rgba out = Premultiply(fill, 0.16f * SmoothStep(37.0f, 30.0f, r) + 0.12f * Glow(r / 12.0f, 1.0f));
        // Outer ring.
        out = Over(Premultiply(gold, Coverage((std::fabs(r - 37.0f) - 1.4f) * 2.0f)), out);
        out = Over(Premultiply(gold, 0.35f * Glow((r - 37.0f) / 3.0f, 1.0f)), out);
        // Twelve ticks, the quarters longer.
        const float step = kPi / 6;
        // Rounds to the nearest of the twelve tick angles. gap is the arc-length distance in
        // texels from that tick's line.
        const float k = std::round(angle / step);
        const float gap = std::fabs(angle - k * step) * r;
        // atan2 gives -pi..pi, so k runs from -6 to 6. Multiples of 3 (0, ±3, ±6) are right, down,
        // up and left. The C++ remainder is 0 for negative multiples too, and -6 and 6 both land
        // on the left tick.
        const bool quarter = int(std::lround(k)) % 3 == 0;
        // Quarter ticks start at radius 26 and the others at 29.5; both end at 34 and are drawn
        // wider (1.3 against 0.8).
        const float inner = quarter ? 26.0f : 29.5f;
        if (r > inner && r < 34.0f)
            out = Over(Premultiply(tick, Coverage((gap - (quarter ? 1.3f : 0.8f)) * 2.0f)), out);
        // Jade dots between the quarters.
        for (int i = 0; i < 4; ++i) {
            // Dots at 45, 135, 225 and 315 degrees on radius 31, halfway between the quarter
            // ticks.
            const float a = kPi / 4 + float(i) * kPi / 2;
            const float d = Length(q - Vec2{31.0f * std::cos(a), 31.0f * std::sin(a)}) - 2.0f;
            out = Over(Premultiply(jade, Coverage(d * 2.0f)), out);
        }
        // The hub.
        out = Over(Premultiply(tick, Clamp01(Glow(r / 3.5f, 1.0f) * 1.3f)), out);
        return out;
    });
}

// Number plate v (1..3): a glowing ring and the roman numeral below the hub.
FloatImage PaintClockPlate(int v) {
    const Vec2 c{38, 38};
    const Rgb glow = Hex(palette::kTurquoiseLight), white = Hex(0xf0fffc);
    return Cell(76, 76, [&](Vec2 p) {
        const Vec2 q = p - c;
        const float r = Length(q);
        Rgba out = Premultiply(glow, 0.5f * Glow((r - 33.0f) / 2.0f, 1.0f) * SmoothStep(37.0f, 35.0f, r));
        // Numeral: v bars with serifs, centred under the hub.
        const float spacing = 5.0f, barHalf = 1.2f, top = 12.0f, bottom = 24.0f;
        // half is the offset of the outer bars. For v = 3 it is 5, placing bars at x = -5, 0 and
        // 5; for v = 1 it is 0.
        const float half = 0.5f * spacing * float(v - 1);
        float d = 1e9f;
        for (int i = 0; i < v; ++i) {
            const float x = -half + spacing * float(i);
            d = Union(d, SdBox(q - Vec2{x, 0.5f * (top + bottom)}, {barHalf, 0.5f * (bottom - top)}));
        }
        // The serif bars at the top and bottom reach 3 texels past the outer bars.
        d = Union(d, SdBox(q - Vec2{0, top}, {half + 3.0f, 0.9f}));
        d = Union(d, SdBox(q - Vec2{0, bottom}, {half + 3.0f, 0.9f}));
        out = Over(Premultiply(glow, 0.6f * Glow(std::max(d, 0.0f) / 2.0f, 1.0f)), out);
        out = Over(Premultiply(white, Coverage(d * 2.0f)), out);
        return out;
    });
}

// Per-tier look of the chest: body and band colours, whether the body is gold, and the lock gem's
// colour (0 for none).
struct ChestLook {
    uint32_t body, band;
    bool goldBody;
    uint32_t gem;
};
const ChestLook kChests[4] = {{0x7a4a22, 0x4a4e56, false, 0},
                              {0x84501f, 0xc08a3a, false, 0},
                              {0x4a2410, 0xd4a43a, false, 0x2fd08a},
                              {0xd4a43a, 0xf0cc60, true, 0xff2a50}};

// tier must lie in 0..3, since it indexes kChests without a check.
FloatImage PaintChest(int tier) {
    const ChestLook& look = kChests[tier];
    const Rgb wood = Hex(look.body), woodDark = wood * 0.35f;
    return Cell(50, 36, [&](Vec2 p) {
        // The shadow box is the body moved 2.5 right and 1.5 down, enlarged to cover the lid.
        Rgba out = ShadowOf(SdBox(p - Vec2{27.5f, 21.0f}, {19.0f, 12.0f}, 3.0f), 3.0f, 0.4f);
        // Body box and rounded lid (half a cylinder seen from the front).
        const Vec2 bodyCentre{25.0f, 22.5f};
        const float body = SdBox(p - bodyCentre, {19.0f, 9.5f}, 1.0f);
        const float lid = SdEllipse(p - Vec2{25.0f, 13.0f}, {19.0f, 9.0f});
        // Cutting the ellipse at row 13.5 keeps only its upper half, the lid.
        const float lidCut = Intersect(lid, p.y - 13.5f);
        const float shape = Union(body, lidCut);
        if (shape < 1.0f) {
            const bool onLid = p.y < 13.5f;
            Vec3 n{0, 0, 1};
            if (onLid) {
                // t is 0 at the rim and 1 at the lid's top, 9 rows higher, so the normal turns
                // upward as the lid curves away.
                const float t = Clamp01((13.5f - p.y) / 9.0f);
                n = Normalize(Vec3{0, -t * 1.2f, 1.0f - 0.4f * t});
            }
            // The gradient is taken from a copy of the shape above; a change to the body or lid
            // must be made in both places or the bevel will not match the outline.
            const Vec2 g = SdGradient([&](Vec2 v) {
                return Union(SdBox(v - bodyCentre, {19.0f, 9.5f}, 1.0f),
                             Intersect(SdEllipse(v - Vec2{25.0f, 13.0f}, {19.0f, 9.0f}), v.y - 13.5f));
            }, p);
            const Vec3 bevel = BevelNormal(shape, g, 1.6f, 1.4f);
            n = Normalize(Vec3{n.x + bevel.x, n.y + bevel.y, n.z});
            Rgb c;
            // Metal bands down the sides and the middle, and along the rim.
            const float bandX = std::min({std::fabs(p.x - 9.5f), std::fabs(p.x - 40.5f)});
            const bool band = bandX < 2.2f || std::fabs(p.y - 13.5f) < 1.3f;
            if (look.goldBody || band) {
                // On a wooden body the bands are matt metal in the band colour, boosted by 1.1. On
                // the gold body the whole chest is gold, with the bands lit brighter (tone 0.9
                // against 0.55).
                c = band && !look.goldBody ? MattShade(n, Hex(look.band), 0.8f) * 1.1f : GoldShade(n, band ? 0.9f : 0.55f);
                // A band colour equal to tier 0's gets a rougher matt shade without the boost.
                if (band && look.band == 0x4a4e56)
                    c = MattShade(n, Hex(look.band), 0.5f);
            } else {
                // A sine across the rows gives planks about 5.5 texels apart.
                const float plank = 0.5f + 0.5f * std::sin(p.y * 1.15f);
                const float grain = Noise(1, p.x * 0.6f + float(tier) * 40.0f, p.y * 3.0f, 1.0f);
                c = MattShade(n, MixRgb(woodDark, wood, 0.55f + 0.25f * plank + 0.3f * grain), 0.15f);
            }
            // The lock plate.
            const float plate = SdBox(p - Vec2{25.0f, 17.0f}, {3.6f, 4.2f}, 1.2f);
            // The lock plate replaces the colour only inside its outline, with no soft edge of its
            // own.
            if (plate < 0)
                c = GoldShade(BevelNormal(plate, SdGradient([&](Vec2 v) {
                                  return SdBox(v - Vec2{25.0f, 17.0f}, {3.6f, 4.2f}, 1.2f);
                              }, p), 1.2f, 1.3f), 0.7f);
            if (look.gem != 0) {
                // The gem is a disc of radius 1.8 centred on the plate, with a small highlight
                // above and to its left.
                const float gd = Length(p - Vec2{25.0f, 17.0f}) - 1.8f;
                if (gd < 0)
                    c = Hex(look.gem) * 1.2f + kWhite * (0.6f * Glow(Length(p - Vec2{24.4f, 16.4f}) / 0.8f, 1.0f));
            }
            out = Over(Premultiply(c, Coverage(shape * 2.0f)), out);
        }
        return out;
    });
}

// Coin frame k of 8: a gold coin turned k eighths of a half turn.
FloatImage PaintCoin(int k) {
    // k runs 0..7, so the turn goes from 0 to 7/8 of a half turn. squeeze is the face's width
    // factor: 1 at k = 0 and 0 at k = 4.
    const float turn = float(k) * kPi / 8.0f;
    const float squeeze = std::fabs(std::cos(turn));
    return Cell(24, 24, [&](Vec2 p) {
        const Vec2 q = p - Vec2{12, 12};
        // The 1.4 floor keeps a sliver visible when the coin is edge-on. thick is the rim's
        // sideways offset: 0 at k = 0 and 1.6 at k = 4. At k = 2, rx is about 6.22 and thick about
        // 1.13.
        const float rx = std::max(8.8f * squeeze, 1.4f), thick = 1.6f * std::sin(turn);
        // The rim seen edge-on: the face ellipse shifted by the thickness.
        const float face = SdEllipse(q - Vec2{-0.5f * thick, 0}, {rx, 8.8f});
        const float edge = SdEllipse(q - Vec2{0.5f * thick, 0}, {rx, 8.8f});
        // The box half as wide as the offset fills the gap between the face ellipse and the edge
        // ellipse.
        const float shape = Union(face, SdBox(q, {0.5f * std::fabs(thick), 8.8f}));
        Rgba out = ShadowOf(SdEllipse(q - Vec2{0.8f, 1.0f}, {rx + 0.5f * std::fabs(thick), 8.8f}), 1.2f, 0.3f);
        if (Union(shape, edge) < 1.0f) {
            Rgb c;
            if (face < 0) {
                const Vec2 local{(q.x + 0.5f * thick) / rx, q.y / 8.8f};
                const float rr = Length(local);
                // Raised rim and an embossed sun in the middle.
                Vec3 n{local.x * 0.25f * squeeze, local.y * 0.25f, 1.0f};
                // Past 78% of the radius the normal tilts more steeply, forming the raised rim.
                if (rr > 0.78f)
                    n = Vec3{local.x * 0.9f * squeeze, local.y * 0.9f, 0.6f};
                // The sun is a ring from 0.29 to 0.47 of the radius with reversed normals, so it
                // is lit opposite to the face around it.
                const float sun = std::fabs(rr - 0.38f) < 0.09f ? 1.0f : 0.0f;
                if (sun > 0)
                    n = Vec3{-local.x * 0.8f * squeeze, -local.y * 0.8f, 0.7f};
                c = GoldShade(Normalize(n), 0.6f);
            } else {
                // Outside the face the coin's edge is seen, with one fixed normal and a dark tone.
                c = GoldShade(Normalize(Vec3{0.7f, 0.0f, 0.7f}), 0.2f);
            }
            out = Over(Premultiply(c, Coverage(Union(shape, edge) * 2.0f)), out);
        }
        return out;
    });
}

// ---- Seer's medallion --------------------------------------------------------

// Distance to the symbol of adviser picture `kind` (0 eye, 1 star, 2 sun,
// 3 moon), centred at the origin.
float SeerSymbol(int kind, Vec2 q) {
    switch (kind) {
    case 0: {
        // An almond eye: the intersection of two circles.
        const float almond = Intersect(Length(q - Vec2{0, 14.0f}) - 21.0f, Length(q + Vec2{0, 14.0f}) - 21.0f);
        return almond;
    }
    case 1: {
        std::vector<Vec2> star;
        // Sixteen vertices starting at the top: every fourth reaches 22, the other even ones 13,
        // and the odd ones dip to 5.5. The result is four long points and four short ones.
        for (int i = 0; i < 16; ++i) {
            const float a = -kPi / 2 + float(i) * kPi / 8;
            const float r = i % 4 == 0 ? 22.0f : (i % 2 == 0 ? 13.0f : 5.5f);
            star.push_back({r * std::cos(a), r * std::sin(a)});
        }
        return SdPolygon(star, q);
    }
    case 2: {
        float d = Length(q) - 11.0f;
        const float angle = std::atan2(q.y, q.x);
        const float step = kPi / 6;
        // Only the nearest of the twelve rays is tested, which is enough since the rays do not
        // overlap. Each ray is a triangle from radius 12 to 23.
        const float k = std::round(angle / step);
        const Vec2 dir{std::cos(k * step), std::sin(k * step)};
        const std::vector<Vec2> ray = {dir * 12.0f + Perp(dir) * 3.2f, dir * 23.0f, dir * 12.0f - Perp(dir) * 3.2f};
        return Union(d, SdPolygon(ray, q));
    }
    default:
        // A crescent: the disc of radius 17 at (-4, 0) with the disc of radius 15 at (3, -3)
        // removed.
        return Subtract(Length(q - Vec2{-4.0f, 0}) - 17.0f, Length(q - Vec2{3.0f, -3.0f}) - 15.0f);
    }
}

FloatImage PaintSeer(int kind) {
    const Vec2 centre{44.0f, 44.0f};
    const Rgb night = Hex(0x16123a), nightLight = Hex(0x3a3478);
    const Rgb turquoise = Hex(palette::kTurquoise), silver = Hex(0xe8eef8);
    return Cell(88, 88, [&](Vec2 p) {
        const Vec2 q = p - centre;
        const float r = Length(q);
        Rgba out;
        // A night-sky disc of radius 33 at 62% opacity, with kind shifting the noise so each
        // medallion differs.
        if (r < 33.0f) {
            const float sky = Noise(0, p.x * 1.5f, p.y * 1.5f + float(kind) * 70.0f, 1.0f);
            out = Premultiply(MixRgb(night, nightLight, 0.3f + 0.5f * sky), 0.62f * Coverage((r - 33.0f) * 2.0f));
        }
        const auto symbol = [&](Vec2 v) { return SeerSymbol(kind, v); };
        const float d = symbol(q);
        // The symbol and its glow are clipped to the sky disc.
        if (d < 5.0f && r < 33.0f) {
            out = Over(Premultiply(kind == 3 ? silver : Hex(palette::kGoldLight), 0.35f * Glow(std::max(d, 0.0f) / 3.0f, 1.0f)),
                       out);
            if (d < 1.0f) {
                const Vec3 n = BevelNormal(d, SdGradient(symbol, q), 2.5f, 1.5f);
                Rgb c = kind == 3 ? MattShade(n, silver, 0.8f) : GoldShade(n, 0.75f);
                // On the eye, an iris of radius 8 and a pupil of radius 3.2 overwrite the almond's
                // shading; the rest of the almond stays matt.
                if (kind == 0) {
                    // Iris and pupil.
                    const float iris = Length(q) - 8.0f;
                    if (iris < 0) {
                        const Lit lit = LightNormal(Normalize(Vec3{q.x / 20.0f, q.y / 20.0f, 1.0f}), 40.0f);
                        c = MixRgb(turquoise * 0.5f, Hex(palette::kTurquoiseLight), Clamp01(-iris / 8.0f)) *
                                (0.6f + 0.5f * lit.diffuse) +
                            kWhite * (0.8f * Glow(Length(q - Vec2{-2.5f, -2.5f}) / 1.3f, 1.0f));
                        if (Length(q) < 3.2f)
                            c = Hex(0x050510);
                    } else {
                        c = MattShade(n, Hex(0xf2ead8), 0.6f);
                    }
                }
                out = Over(Premultiply(c, Coverage(d * 2.0f)), out);
            }
        }
        // The bezel from 32 to 40 overlaps the sky disc's edge at 33 and hides it.
        out = Over(Bezel(q, 32.0f, 40.0f, 24), out);
        return out;
    });
}

}  // namespace

FloatImage PaintDynamitePicture() {
    // The stand-alone picture is the tier-0 cell.
    return PaintDynamiteTier(0);
}

FloatImage PaintAmuletPicture() {
    // The stand-alone picture is the single-arm variant 0.
    return PaintAmulet(0);
}

Sheet PaintDynamite() {
    // Cells 0..3 the tiers, 4 the fuse part, 5..12 the fizzing spark.
    const std::vector<FloatImage> cells = PaintCells(13, [](int k) {
        // PaintCells gets the cell index k and routes it to the matching painter.
        if (k < 4)
            return PaintDynamiteTier(k);
        if (k == 4)
            return PaintDynamiteFuse();
        return PaintFizz(k - 5, 32, 32, {16, 16}, 13.0f);
    });
    Sheet sheet(256, 256);
    // The tiers form a 2 x 2 grid of 86 x 92 cells in the top-left 172 x 184 texels.
    for (int t = 0; t < 4; ++t)
        sheet.Put(cells[size_t(t)], 86 * (t % 2), 92 * (t / 2), Store::Straight);
    // The 84-wide fuse fills the rest of the top row, x 172 to 256.
    sheet.Put(cells[4], 172, 0, Store::Straight);
    for (int k = 0; k < 8; ++k)
        sheet.Put(cells[size_t(5 + k)], 32 * k, 188, Store::Straight);
    return sheet;
}

Sheet PaintFlashSheet() {
    Sheet sheet(256, 256);
    const std::vector<FloatImage> amulets = PaintCells(4, [](int v) { return PaintAmulet(v); });
    // The amulets form a 2 x 2 grid of 88 x 92 cells.
    for (int v = 0; v < 4; ++v)
        sheet.Put(amulets[size_t(v)], 88 * (v % 2), 92 * (v / 2), Store::Straight);
    // Dark halo (for the darkening blend) and the glow around the amulet.
    sheet.Put(Cell(76, 76, [](Vec2 p) {
                  // A darkness ring peaking at r 0.82, where r is 1 at 37 texels, faded out by r
                  // 1. It is white premultiplied, hence the premultiplied store.
                  const float r = Length(p - Vec2{38, 38}) / 37.0f;
                  return Premultiply(kWhite, 0.85f * Glow((r - 0.82f) / 0.14f, 1.0f) * SmoothStep(1.0f, 0.93f, r));
              }),
              178, 2, Store::Premultiplied);
    const Rgb glow = Hex(0xc8fff4);
    sheet.Put(Cell(76, 76, [&](Vec2 p) {
                  const float r = Length(p - Vec2{38, 38}) / 37.0f;
                  // A glow ring near r 0.8 plus a broad falloff from the centre, cut off at r 1.
                  return Premultiply(glow, Clamp01(0.9f * Glow((r - 0.8f) / 0.15f, 1.0f) + 0.3f * Glow(r, 3.0f)) *
                                               SmoothStep(1.0f, 0.9f, r));
              }),
              178, 82, Store::Premultiplied);
    sheet.Put(Cell(24, 24, [&](Vec2 p) {
                  const float r = Length(p - Vec2{12, 12}) / 11.0f;
                  // A small spark, white at its centre and tinted toward its edge.
                  return Premultiply(MixRgb(glow, kWhite, Glow(r, 8.0f)),
                                     Clamp01(Glow(r, 3.0f) * 1.2f) * SmoothStep(1.0f, 0.85f, r));
              }),
              224, 160, Store::Straight);
    // Crackle frames: a small bolt from the root near the bottom up to the top.
    for (int k = 0; k < 8; ++k) {
        // kink[0] stays 0, so each frame's bolt starts at x 18. The other five points are shifted
        // up to ±4.5 texels by per-frame hashes.
        std::array<float, 6> kink{};
        for (size_t i = 1; i < kink.size(); ++i)
            kink[i] = (HashUnit(k, int(i), 21) - 0.5f) * 9.0f;
        const Rgb core = Hex(0xf4fcff), halo = Hex(0x8ad8ff);
        sheet.Put(Cell(32, 64, [&](Vec2 p) {
                      const float rootY = 57.0f, tipY = 4.0f;
                      const float t = Clamp01((rootY - p.y) / (rootY - tipY));
                      // t runs 0 at the root to 1 at the tip, and s spreads it over the five
                      // segments between the six kink points.
                      const float s = t * float(kink.size() - 1);
                      // The min keeps i + 1 in range at the tip: t = 1 gives s = 5, clamped to
                      // segment 4.
                      const size_t i = std::min(size_t(s), kink.size() - 2);
                      const float x = 18.0f + Mix(kink[i], kink[i + 1], s - float(i));
                      const float d = std::fabs(p.x - x);
                      // The bolt narrows to 40% of its root width at the tip.
                      const float taper = 1.0f - 0.6f * t;
                      // Fades the bolt out below the root and above the tip, over about 3 and 4
                      // texels.
                      const float inside = SmoothStep(rootY + 3.0f, rootY, p.y) * SmoothStep(tipY - 2.0f, tipY + 2.0f, p.y);
                      const float v = (Glow(d / (1.1f * taper), 1.0f) + 0.45f * Glow(d / (4.0f * taper), 1.0f)) * inside;
                      return Premultiply(MixRgb(halo, core, Glow(d / 1.2f, 1.0f)), Clamp01(v));
                  }),
                  32 * k, 188, Store::Straight);
    }
    return sheet;
}

Sheet PaintClockSheet() {
    Sheet sheet(256, 256);
    // The rim is a darkness mask, so it is stored premultiplied.
    sheet.Put(PaintClockRim(), 0, 0, Store::Premultiplied);
    sheet.Put(PaintClockFace(), 90, 0, Store::Straight);
    // The three number plates are stacked at x 180, 76 texels apart.
    for (int v = 1; v <= 3; ++v)
        sheet.Put(PaintClockPlate(v), 180, 76 * (v - 1), Store::Straight);
    // Each hand has a shadow cell at row 228 and a colour cell at row 242. The shadow's hub is one
    // texel left of the colour cell's hub, and also higher for the short hand and lower for the
    // long one.
    sheet.Put(PaintHand(42, {6.0f, 7.0f}, 31.0f, true), 162, 228, Store::Premultiplied);
    sheet.Put(PaintHand(42, {7.0f, 8.0f}, 31.0f, false), 162, 242, Store::Straight);
    sheet.Put(PaintHand(52, {6.0f, 7.0f}, 42.0f, true), 204, 228, Store::Premultiplied);
    sheet.Put(PaintHand(52, {7.0f, 6.0f}, 42.0f, false), 204, 242, Store::Straight);
    // Chests are stacked 36 rows apart from row 94; coins fill two columns of four at x 54 and 78.
    for (int t = 0; t < 4; ++t)
        sheet.Put(PaintChest(t), 4, 94 + 36 * t, Store::Straight);
    for (int k = 0; k < 8; ++k)
        sheet.Put(PaintCoin(k), 54 + 24 * (k / 4), 94 + 24 * (k % 4), Store::Straight);
    return sheet;
}

Sheet PaintAdviserSheet() {
    Sheet sheet(256, 256);
    // The four medallions are painted in parallel through PaintCells, indexed by kind.
    const std::vector<FloatImage> seers = PaintCells(4, [](int k) { return PaintSeer(k); });
    sheet.Put(seers[0], 0, 0, Store::Straight);
    sheet.Put(seers[1], 88, 0, Store::Straight);
    sheet.Put(seers[2], 0, 88, Store::Straight);
    // Variant 3 joins the left half of the moon to the right half of the sun.
    const FloatImage& moon = seers[3];
    // Only the moon medallion's left 44 columns are copied, into the fourth slot.
    FloatImage left(44, 88);
    for (int y = 0; y < 88; ++y)
        for (int x = 0; x < 44; ++x)
            left.At(x, y) = moon.At(x, y);
    sheet.Put(left, 88, 88, Store::Straight);
    // The glass: a faint disc with a curved streak of light, so its turning shows.
    sheet.Put(Cell(74, 74, [](Vec2 p) {
                  // q is normalised so the disc's edge at 35 texels is at length 1.
                  const Vec2 q = (p - Vec2{37, 37}) * (1.0f / 35.0f);
                  const float r = Length(q);
                  // The streak is a thin arc of a circle centred down and to the right, faded out
                  // toward the upper left by the SmoothStep on q.x + q.y.
                  const float streak = Glow((Length(q - Vec2{0.35f, 0.35f}) - 0.75f) / 0.08f, 1.0f) *
                                       SmoothStep(0.2f, -0.4f, q.x + q.y);
                  const float a = Clamp01(0.12f + 0.7f * streak + 0.25f * Glow(Length(q - Vec2{-0.4f, -0.4f}) / 0.2f, 1.0f)) *
                                  SmoothStep(1.0f, 0.92f, r);
                  return Premultiply(Hex(0xe8f4ff), a);
              }),
              178, 2, Store::Straight);
    // The frame's shadow ring (darkening blend).
    sheet.Put(Cell(92, 94, [](Vec2 p) {
                  const float r = Length(p - Vec2{46.0f, 47.0f});
                  // A ring of darkness between radius about 26 and 44, strongest from 33 to 39.
                  const float a = 0.8f * SmoothStep(44.0f, 39.0f, r) * SmoothStep(26.0f, 33.0f, r);
                  return Premultiply(kWhite, a);
              }),
              140, 88, Store::Premultiplied);
    // The hint arrow: a gold chevron pointing down with a jade inlay.
    sheet.Put(Cell(64, 32, [](Vec2 p) {
                  const auto outer = [](Vec2 v) {
                      // A downward triangle rounded by 1.5 texels.
                      return SdPolygon({{8, 4}, {56, 4}, {32, 26}}, v) - 1.5f;
                  };
                  const float d = outer(p);
                  Rgba out = ShadowOf(outer(p - Vec2{1.0f, 1.5f}), 1.5f, 0.4f);
                  if (d < 1.0f) {
                      const Vec3 n = BevelNormal(d, SdGradient(outer, p), 3.5f, 1.3f);
                      Rgb c = GoldShade(n, 0.65f);
                      // The inlay is a smaller triangle inside the chevron, blended in over a soft
                      // edge.
                      const float inlay = SdPolygon({{21, 8.5f}, {43, 8.5f}, {32, 19}}, p);
                      if (inlay < 0.5f) {
                          const Lit lit = LightNormal(Vec3{0, 0, 1}, 10.0f);
                          c = MixRgb(c, Hex(palette::kJadeLight) * (0.6f + 0.4f * lit.diffuse), Coverage(inlay * 2.0f));
                      }
                      out = Over(Premultiply(c, Coverage(d * 2.0f)), out);
                  }
                  return out;
              }),
              0, 180, Store::Straight);
    return sheet;
}

Sheet PaintSolidaritySheet() {
    Sheet sheet(256, 128);
    const Rgb core = Hex(0xfffaf4), tint = Hex(0xffe0f0);
    // The streak repeats across the 256 texels: every wave has a whole number of periods.
    sheet.Put(Cell(256, 64, [&](Vec2 p) {
                  // u spans exactly one period across the 256 texels.
                  const float u = p.x / 256.0f * 2 * kPi;
                  // Whole multiples of u (2u, 5u, 3u) make both curves start and end at the same
                  // row, so the streak tiles horizontally.
                  const float y1 = 32.0f + 6.0f * std::sin(2 * u) + 3.0f * std::sin(5 * u + 1.3f);
                  const float y2 = 32.0f + 9.0f * std::sin(3 * u + 2.1f);
                  const float d1 = std::fabs(p.y - y1), d2 = std::fabs(p.y - y2);
                  const float flicker = 0.7f + 0.6f * SharedNoise(1).Sample(p.x, 7.0f);
                  // Three widths of glow around the main curve, plus a thinner flickering second
                  // curve.
                  float v = Glow(d1 / 1.8f, 1.0f) + 0.5f * Glow(d1 / 7.0f, 1.0f) + 0.2f * Glow(d1 / 15.0f, 1.0f) +
                            0.45f * flicker * Glow(d2 / 1.2f, 1.0f);
                  // Fades the streak within 5 rows of the top and bottom.
                  v *= SmoothStep(0.0f, 5.0f, p.y) * SmoothStep(64.0f, 59.0f, p.y);
                  return Premultiply(MixRgb(tint, core, Glow(d1 / 2.5f, 1.0f)), Clamp01(v));
              }),
              0, 0, Store::Premultiplied);
    sheet.Put(Cell(64, 64, [&](Vec2 p) {
                  const float r = Length(p - Vec2{32, 32}) / 30.0f;
                  // A sharp ring near r 0.8 plus a broader one slightly inside it, where r is 1 at
                  // 30 texels.
                  const float v = Glow((r - 0.8f) / 0.07f, 1.0f) + 0.35f * Glow((r - 0.75f) / 0.2f, 1.0f);
                  return Premultiply(tint, Clamp01(v) * SmoothStep(1.05f, 0.95f, r));
              }),
              0, 64, Store::Premultiplied);
    sheet.Put(Cell(64, 64, [&](Vec2 p) {
                  const Vec2 q = (p - Vec2{32, 32}) * (1.0f / 30.0f);
                  const float r = Length(q);
                  float v = Glow(r, 20.0f) + 0.5f * Glow(r, 4.0f);
                  for (int i = 0; i < 4; ++i) {
                      // Four lines through the centre at 0, 45, 90 and 135 degrees give eight
                      // rays, each fading linearly to zero at r 1.
                      const Vec2 dir{std::cos(float(i) * kPi / 4), std::sin(float(i) * kPi / 4)};
                      v += 0.6f * Glow(std::fabs(Cross(dir, q)) / 0.05f, 1.0f) * Clamp01(1.0f - std::fabs(Dot(dir, q)));
                  }
                  return Premultiply(MixRgb(tint, core, Glow(r, 10.0f)), Clamp01(v) * SmoothStep(1.0f, 0.85f, r));
              }),
              64, 64, Store::Straight);
    return sheet;
}

namespace {

// A token's own picture at rest (frame 0) at `size` x `size` texels.
FloatImage RestingToken(int record, int size) { return Resample(PaintToken(record).front().normal, size, size); }

}  // namespace

Sheet PaintGemPictures() {
    // The tokens' own pictures, painted side by side on threads.
    std::vector<FloatImage> gems(kTokenRecords);
    std::vector<std::thread> painters;
    // Each thread writes only its own element of gems, and all are joined before the sheet reads
    // them.
    for (int c = 0; c < kTokenRecords; ++c)
        painters.emplace_back([&gems, c] { gems[size_t(c)] = RestingToken(c, 48); });
    for (std::thread& t : painters)
        t.join();
    Sheet sheet(256, 128);
    for (int c = 0; c < kTokenRecords; ++c)
        sheet.Put(gems[size_t(c)], 48 * (c % 4), 48 * (c / 4), Store::Straight);
    return sheet;
}

Sheet PaintAccuracyToken() {
    // The round brilliant: the colourless stone takes the tint it is drawn
    // with. It is added to the scene, so its facets are darkened and pulled
    // apart: lit ones stay below white, dark ones let the board through.
    FloatImage gem = RestingToken(kAccuracyTokenRecord, kAccuracyGemSize);
    for (int y = 0; y < gem.Height(); ++y)
        for (int x = 0; x < gem.Width(); ++x) {
            Rgba& t = gem.At(x, y);
            // Transparent texels are skipped, which also keeps the division by t.a below away from
            // zero.
            if (t.a <= 0)
                continue;
            // Divides by alpha to get straight colour, raises it to the 1.8 contrast, scales by
            // the 0.85 gain and re-premultiplies. A fully opaque channel of 0.5 becomes about
            // 0.244, and 1.0 becomes 0.85.
            const auto facet = [&](float v) { return t.a * kAccuracyGemGain * std::pow(v / t.a, kAccuracyGemContrast); };
            t = {facet(t.r), facet(t.g), facet(t.b), t.a};
        }
    // Behind it a soft glow that fades out before the cell's gutter.
    FloatImage cell = Cell(kAccuracyCell, kAccuracyCell, [](Vec2 p) {
        // r is 1 at 2 texels inside the cell's edge, leaving a gutter that the glow never reaches.
        const float r = Length(p - Vec2{0.5f, 0.5f} * float(kAccuracyCell)) / (0.5f * float(kAccuracyCell) - 2.0f);
        // The glow holds full strength out to r 0.6, then fades to zero at r 1.
        const float glow = kAccuracyGlow * (1.0f - SmoothStep(0.6f, 1.0f, r));
        return Premultiply(kWhite, glow * SmoothStep(1.0f, 0.97f, r));
    });
    // Centres the gem in the cell; kAccuracyGemSize must not exceed kAccuracyCell.
    const int at = (kAccuracyCell - kAccuracyGemSize) / 2;
    cell.BlitOver(gem, at, at);
    Sheet sheet(4 * kAccuracyCell, 4 * kAccuracyCell);
    // The cell goes in the bottom-left slot of a 4 x 4 grid of cells.
    sheet.Put(cell, 0, 3 * kAccuracyCell, Store::Straight);
    return sheet;
}

}  // namespace gen
