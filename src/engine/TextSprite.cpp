/*
 * Turns a string into glyph quads and keeps their places, colours and animation current for a text
 * layer to draw. SetText makes one CGlyphQuad per character that is not a line break. Layout then
 * gives each quad a pen position line by line, and ApplyColour gives it a vertex colour; Build and
 * Rebuild repeat those two steps after a scale or setting change. WrapText prepares a string for
 * SetText by inserting soft breaks, and Update advances motion, fades and pulse each frame and
 * reports expiry.
 */
#include "engine/TextSprite.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/BitmapFont.h"
#include "engine/Constants.h"
#include "engine/DrawHelpers.h"

namespace {

constexpr char kNewline = '\n';
// A soft break is the break WrapText inserts. Like a newline, it ends a line and gets no glyph
// record, but only lines that end in one are stretched by justification.
constexpr char kSoftBreak = '\v';

bool IsBreak(char c) {
    return c == kNewline || c == kSoftBreak;
}

// The texts that move or pulse, of every layer.
std::atomic<int32_t> animatedTexts{0};

} // namespace

CTextSprite::CTextSprite(CSharedPtr<CBitmapFont> font) : Font(font) {}

// Clearing both flags takes a still-animated text out of the shared count, so AnyAnimated does not
// stay true after it is gone.
CTextSprite::~CTextSprite() {
    SetMoving(false);
    SetPulsing(false);
}

// The shared count changes only when the text goes from neither moving nor pulsing to either one,
// or back. Turning on pulsing while already moving leaves the count as it was, so each animated
// text is counted once.
void CTextSprite::Animate(int32_t& flag, bool on) {
    const bool was = Moving || Pulsing;
    flag = on ? 1 : 0;
    const bool is = Moving || Pulsing;
    if (is != was)
        animatedTexts.fetch_add(is ? 1 : -1, std::memory_order_relaxed);
}

void CTextSprite::SetMoving(bool on) {
    Animate(Moving, on);
}

void CTextSprite::SetPulsing(bool on) {
    Animate(Pulsing, on);
}

bool CTextSprite::AnyAnimated() {
    return animatedTexts.load(std::memory_order_relaxed) > 0;
}

float CTextSprite::AdvanceOf(uint8_t code, float s) const {
    if (Font.IsNull())
        return 0.0f;
    if (FixedPitch)
        return Font->CellWidth * s;
    return (Font->Glyphs[code].Advance + LetterSpacing) * s;
}

float CTextSprite::OffsetOf(uint8_t code, float s) const {
    if (Font.IsNull())
        return 0.0f;
    const CFontGlyph& g = Font->Glyphs[code];
    // In a fixed-pitch font with cell 16 and glyph width 10 at scale 1, the glyph starts 3 units
    // into its cell.
    if (FixedPitch)
        return (Font->CellWidth - g.Width) * 0.5f * s;  // centred in its cell
    return g.Left * s;
}

void CTextSprite::SetText(std::string_view text) {
    ExtentLeft = ExtentTop = ExtentRight = ExtentBottom = 0.0f;
    // An empty string becomes one blank, so a text set to nothing still has a glyph record.
    Text = text.empty() ? std::string(" ") : std::string(text);

    Glyphs.clear();
    CGlyphQuad templ;
    templ.SetScale(ScaleX, ScaleY);
    templ.SetAxes(CVector3(Matrix[0][0], Matrix[0][1], Matrix[0][2]),
                  CVector3(Matrix[1][0], Matrix[1][1], Matrix[1][2]));
    // Break characters get no record, so Glyphs is shorter than Text whenever there are breaks;
    // Layout walks both in step to pair them up.
    size_t breaks = 0;
    for (char c : Text)
        breaks += IsBreak(c) ? 1 : 0;
    Glyphs.reserve(Text.size() - breaks);
    for (char c : Text) {
        if (IsBreak(c))
            continue;
        templ.Code = static_cast<uint8_t>(c);
        Glyphs.push_back(templ);
    }
    Layout();
    ApplyColour();
}

void CTextSprite::Build(float scaleX, float scaleY) {
    ScaleX = scaleX;
    ScaleY = scaleY;
    ExtentLeft = ExtentTop = ExtentRight = ExtentBottom = 0.0f;
    if (Glyphs.empty())
        return;
    for (CGlyphQuad& g : Glyphs)
        g.SetScale(scaleX, scaleY);
    Layout();
    ApplyColour();
}

void CTextSprite::Rebuild() {
    ExtentLeft = ExtentTop = ExtentRight = ExtentBottom = 0.0f;
    if (Glyphs.empty())
        return;
    Layout();
    ApplyColour();
}

void CTextSprite::SetSnapGrid(float gridX, float gridY) {
    Snapping = 1;
    GridX = gridX;
    GridY = gridY;
    // A zero grid leaves the inverse at 1 instead of dividing by zero.
    InvGridX = gridX != 0.0f ? 1.0f / gridX : 1.0f;
    InvGridY = gridY != 0.0f ? 1.0f / gridY : 1.0f;
}

void CTextSprite::Layout() {
    const CVector3 u(Matrix[0][0], Matrix[0][1], Matrix[0][2]);
    const CVector3 v(Matrix[1][0], Matrix[1][1], Matrix[1][2]);
    CVector3 lineStart;
    float carryY = 0.0f;
    size_t g = 0;  // first glyph record of the line
    size_t i = 0;  // first character of the line
    const size_t n = Text.size();
    for (;;) {
        size_t j = i;
        while (j < n && !IsBreak(Text[j]))
            ++j;
        // The line's character count is clamped to the records left, so the walk cannot run past
        // Glyphs.
        const size_t count = std::min(j - i, Glyphs.size() - std::min(g, Glyphs.size()));
        const bool endsSoft = j < n && Text[j] == kSoftBreak;

        float w = 0.0f;
        for (size_t k = 0; k < count; ++k)
            w += AdvanceOf(static_cast<uint8_t>(Glyphs[g + k].Code), Glyphs[g + k].ScaleX);

        if (Alignment == AlignJustify) {
            float wNonBlank = 0.0f;
            size_t blanks = 0;
            for (size_t k = 0; k < count; ++k) {
                const CGlyphQuad& q = Glyphs[g + k];
                if (q.Code == ' ')
                    ++blanks;
                else
                    wNonBlank += AdvanceOf(static_cast<uint8_t>(q.Code), q.ScaleX);
            }
            const float target = BoxWidth * ScaleX;
            float blankAdvance;
            // Blanks are stretched only when the line ends in a soft break and its other glyphs
            // fit. With BoxWidth 100 at scale 1, 70 units of non-blank width and 3 blanks, each
            // blank advances 10. A last line, or one ending in a newline, keeps the font's normal
            // blank width.
            if (blanks > 0 && wNonBlank <= target && endsSoft)
                blankAdvance = (target - wNonBlank) / static_cast<float>(blanks);
            else if (Font.IsNull())
                blankAdvance = 0.0f;
            else if (FixedPitch)
                blankAdvance = Font->CellWidth * (count > 0 ? Glyphs[g].ScaleX : ScaleX);
            else
                blankAdvance = Font->SpaceAdvance * ScaleX;

            float offset = 0.0f, carryX = 0.0f;
            for (size_t k = 0; k < count; ++k) {
                CGlyphQuad& q = Glyphs[g + k];
                if (q.Code == ' ') {
                    // Blanks only move the pen; park their record there too.
                    q.Pen = lineStart + u * offset;
                    // With snapping, each blank moves the pen by whole grid steps and carries the
                    // remainder. With grid 1 and blanks of 2.4, the steps are 2, 2 and 3, leaving
                    // 0.2 carried.
                    if (Snapping) {
                        carryX += blankAdvance;
                        const float step = std::floor(carryX * InvGridX) * GridX;
                        carryX -= step;
                        offset += step;
                    } else {
                        offset += blankAdvance;
                    }
                    continue;
                }
                const uint8_t code = static_cast<uint8_t>(q.Code);
                q.Pen = lineStart + u * (offset + OffsetOf(code, q.ScaleX));
                offset += AdvanceOf(code, q.ScaleX);
            }
            ExtentRight = std::max({ExtentRight, target, wNonBlank});
        } else {
            float start = 0.0f;
            if (Alignment == AlignRight) {
                start = -w;
            } else if (Alignment == AlignCentre) {
                // Snapped centring rounds the half width down to the grid: w 25 with grid 2 starts
                // the line at -12 instead of -12.5.
                start = Snapping ? -std::floor(w * 0.5f * InvGridX) * GridX : -w * 0.5f;
            }
            float offset = start;
            for (size_t k = 0; k < count; ++k) {
                CGlyphQuad& q = Glyphs[g + k];
                const uint8_t code = static_cast<uint8_t>(q.Code);
                q.Pen = lineStart + u * (offset + OffsetOf(code, q.ScaleX));
                offset += AdvanceOf(code, q.ScaleX);
            }
            // Extents grow from 0 towards the side the text extends: left for right-aligned text,
            // both sides equally for centred text, and right otherwise. ExtentTop stays 0.
            if (Alignment == AlignRight) {
                ExtentLeft = std::min(ExtentLeft, -w);
            } else if (Alignment == AlignCentre) {
                if (start < ExtentLeft) {
                    ExtentLeft = start;
                    ExtentRight = -start;
                }
            } else {
                ExtentRight = std::max(ExtentRight, w);
            }
        }

        // Every line, the last included, lowers the pen by LineSpacing times ScaleY, snapped with
        // the same carry as blanks. ExtentBottom therefore ends at minus the sum of all line
        // steps.
        float step = LineSpacing * ScaleY;
        if (Snapping) {
            carryY += step;
            step = std::floor(carryY * InvGridY) * GridY;
            carryY -= step;
        }
        lineStart = lineStart - v * step;
        ExtentBottom -= step;

        g += count;
        // Text that ends in a break gets one more, empty line, which adds one more step to
        // ExtentBottom.
        if (j >= n)
            break;
        i = j + 1;  // past the break
    }
}

// The box spans each non-blank glyph from its cell start across its advance, and from its pen
// height down by its vertical scale. With no such glyph, or no font, the default Box is returned.
CTextSprite::Box CTextSprite::LayoutBox() const {
    Box box;
    bool any = false;
    for (const CGlyphQuad& q : Glyphs) {
        const uint8_t code = static_cast<uint8_t>(q.Code);
        if (code == ' ' || Font.IsNull())
            continue;
        // Axis-aligned text (the forms' texts are): the pen line runs along x.
        const float x0 = Position.X + q.Pen.X - OffsetOf(code, q.ScaleX);
        const float x1 = x0 + AdvanceOf(code, q.ScaleX);
        const float top = Position.Y + q.Pen.Y, bottom = top - q.ScaleY;
        if (!any)
            box = Box{x0, bottom, x1, top};
        box = Box{std::min(box.Left, x0), std::min(box.Bottom, bottom), std::max(box.Right, x1),
                  std::max(box.Top, top)};
        any = true;
    }
    return box;
}

void CTextSprite::WrapText(std::string_view source, std::string& out) const {
    out.clear();
    if (source.empty())
        return;
    // Widths are measured at scale 1 against the unscaled BoxWidth, so wrapping does not depend on
    // ScaleX.
    const float box = BoxWidth;
    float line = 0.0f;
    size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        if (c == kNewline) {
            out += kNewline;
            ++i;
            line = 0.0f;
            continue;
        }
        // A word runs to a blank or a line's end; a path may break after
        // any of its slashes, never inside a folder's name.
        size_t end = i + 1;
        // A blank is a piece of its own. A word ends before a blank or newline, or just after a
        // slash, so "saves/slot/a" gives "saves/", "slot/" and "a".
        if (c != ' ')
            while (end < source.size() && source[end] != ' ' && source[end] != kNewline &&
                   source[end - 1] != '/')
                ++end;
        const std::string_view piece = source.substr(i, end - i);
        i = end;
        float width = 0.0f;
        for (char p : piece)
            width += AdvanceOf(static_cast<uint8_t>(p), 1.0f);

        // A piece fits only while the line stays strictly narrower than the box.
        if (line + width < box) {
            out += piece;
            line += width;
            continue;
        }
        if (line > 0.0f) {
            if (!out.empty() && out.back() == ' ')
                out.pop_back();
            out += kSoftBreak;
        }
        line = 0.0f;
        if (c == ' ')
            continue;  // a blank at a break is dropped
        if (width <= box) {
            out += piece;
            line = width;
            continue;
        }
        // A word wider than the box is broken between characters.
        for (char p : piece) {
            // Characters are added until the next one would reach the box width, and then a soft
            // break starts a new line. A character at least as wide as the box sits alone, with a
            // soft break after it.
            const float a = AdvanceOf(static_cast<uint8_t>(p), 1.0f);
            if (line + a >= box) {
                if (line > 0.0f) {
                    out += kSoftBreak;
                    line = 0.0f;
                }
                out += p;
                if (a >= box) {
                    out += kSoftBreak;
                    line = 0.0f;
                } else {
                    line = a;
                }
            } else {
                out += p;
                line += a;
            }
        }
    }
}

void CTextSprite::ApplyColour() {
    const float alphaByte = static_cast<float>(Colour >> 24);
    const float m = AlphaMultiplier;
    const float f = FadeAlpha;
    const bool premultiply = DestBlend == gpu::Blend::InvSrcColor;
    const float r = static_cast<float>((Colour >> 16) & 0xFF);
    const float gr = static_cast<float>((Colour >> 8) & 0xFF);
    const float b = static_cast<float>(Colour & 0xFF);

    // Without pulsing, RGB is kept and alpha becomes Colour's alpha times AlphaMultiplier, times
    // FadeAlpha while moving. InvSrcColor blending premultiplies RGB as well: alpha 255 with
    // multiplier 0.5 gives 127.5, and a red of 200 becomes 100.
    if (!Pulsing) {
        // A moving text carries its fade in the alpha.
        const float k = Moving ? f * alphaByte * m : m * alphaByte;
        uint32_t colour;
        if (premultiply)
            colour = ChannelByte(k) << 24 | ChannelByte(r * k / 255.0f) << 16 |
                     ChannelByte(gr * k / 255.0f) << 8 | ChannelByte(b * k / 255.0f);
        else
            colour = ChannelByte(k) << 24 | (Colour & 0x00FFFFFFu);
        for (CGlyphQuad& g : Glyphs)
            g.Colour = colour;
        return;
    }
    const float k = Moving ? f * alphaByte * m : alphaByte * m;
    for (size_t i = 0; i < Glyphs.size(); ++i) {
        // Each glyph blends PulseA into PulseB with a cosine weight from 0 to 1, so a wave runs
        // across the text as PulsePhase grows. At phase 0 the first glyph takes PulseA, and at
        // phase pi it takes PulseB. Only Colour's alpha is used here.
        const float w = (1.0f - std::cos(static_cast<float>(i) * PulseStep - PulsePhase)) * 0.5f;
        float c[4];
        for (int ch = 0; ch < 4; ++ch)
            c[ch] = PulseA[ch] * (1.0f - w) + PulseB[ch] * w;
        uint32_t colour;
        if (premultiply)
            colour = ChannelByte(c[3] * k) << 24 | ChannelByte(c[0] * k) << 16 |
                     ChannelByte(c[1] * k) << 8 | ChannelByte(c[2] * k);
        else
            colour = ChannelByte(c[3] * k) << 24 | ChannelByte(c[0] * 255.0f) << 16 |
                     ChannelByte(c[1] * 255.0f) << 8 | ChannelByte(c[2] * 255.0f);
        Glyphs[i].Colour = colour;
    }
}

// Returns 0 once the text has expired, which makes the layer drop it, and 1 otherwise. A text
// neither moving nor pulsing is left unchanged.
int32_t CTextSprite::Update(float dt) {
    if (!Moving && !Pulsing)
        return 1;
    if (Moving) {
        Elapsed += dt;
        // Because the comparison is negated, a NaN elapsed time or lifetime also expires the text.
        if (!(Lifetime > Elapsed))
            return 0;
        Position += Velocity * dt;
        // A non-negative FadeRate fades out: full alpha until FadeStart, then down by FadeRate per
        // second, and expiry once alpha drops below 0. FadeStart 1 and rate 0.5 give 0.25 at 2.5
        // seconds and expiry just after 3.
        if (FadeRate >= 0.0f) {
            if (Elapsed < FadeStart) {
                FadeAlpha = 1.0f;
            } else {
                FadeAlpha = 1.0f - (Elapsed - FadeStart) * FadeRate;
                if (FadeAlpha < 0.0f) {
                    FadeAlpha = 0.0f;
                    return 0;
                }
            }
        } else {
            // A negative FadeRate fades in and back out. Alpha is 0 until FadeStart, rises at the
            // rate, and falls over the last 1/rate seconds of the lifetime. With rate 2, FadeStart
            // 0 and lifetime 3, alpha is 0.5 at 0.25 seconds, 1 from 0.5 on, and 0.5 again at
            // 2.75.
            const float rate = -FadeRate;
            if (Elapsed < FadeStart) {
                FadeAlpha = 0.0f;
            } else {
                const float left = Lifetime - Elapsed;
                if (left >= 1.0f / rate)
                    FadeAlpha = (Elapsed - FadeStart) * rate;
                else
                    FadeAlpha = std::max(0.0f, left * rate);
            }
            FadeAlpha = std::min(FadeAlpha, 1.0f);
        }
    }
    if (Pulsing) {
        PulsePhase += dt * PulseSpeed;
        if (PulsePhase > kTwoPi)
            PulsePhase = std::fmod(PulsePhase, kTwoPi);
    }
    ApplyColour();
    return 1;
}

void CTextSprite::WriteVertices(gpu::Vertex* vertices, uint16_t* indices, uint32_t first) const {
    for (size_t i = 0; i < Glyphs.size(); ++i) {
        const CGlyphQuad& q = Glyphs[i];
        const CFontGlyph glyph = Font.IsNull() ? CFontGlyph{} : Font->Glyphs[q.Code & 0xFF];
        const CVector3 p = q.Pen + Position;
        CVector3 c[4];
        // The corners run from the pen down by the glyph's Top to the top-left, then right by
        // Width, down by Height and back left. The texture corners below follow the same order.
        c[0] = p - q.ScaledV * glyph.Top;
        c[1] = c[0] + q.ScaledU * glyph.Width;
        c[2] = c[1] - q.ScaledV * glyph.Height;
        c[3] = c[2] - q.ScaledU * glyph.Width;
        const float uv[4][2] = {{glyph.ULeft, glyph.VTop},
                                {glyph.URight, glyph.VTop},
                                {glyph.URight, glyph.VBottom},
                                {glyph.ULeft, glyph.VBottom}};
        gpu::Vertex* v = vertices + 4 * i;
        for (int k = 0; k < 4; ++k)
            v[k] = gpu::Vertex{c[k].X, c[k].Y, c[k].Z, q.Colour, uv[k][0], uv[k][1], 0.0f, 0.0f};
        // Each glyph's six indices point at its own four vertices, counted from `first`, the
        // buffer position of the text's first vertex.
        WriteQuadIndices(indices + 6 * i, first + 4 * static_cast<uint32_t>(i));
    }
}
