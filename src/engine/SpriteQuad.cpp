/*
 * Implements the sprite quad: the constructor sets the colour, unit X and Y axes and one frame
 * over the whole texture. Setters keep EdgeA and EdgeB, the axes rotated by Angle and scaled by
 * Width and Height, in step through UpdateEdges. Update moves life, spin, size and fade on by one
 * time step. WriteVertices then builds four corners from Position and the edges, takes their
 * texture coordinates from the current frame and writes six indices. Code that writes Angle,
 * Width, Height or the axes directly must call UpdateEdges itself, or the drawn quad keeps its old
 * shape.
 */
#include "engine/SpriteQuad.h"

#include <cmath>

#include "engine/Constants.h"
#include "engine/DrawHelpers.h"

namespace {

// Moves `value` towards `target` at `speed` per second and stops on it.
void Approach(float& value, float target, float speed, float dt) {
    // An equal target takes this branch and is clamped straight back, so the value stays put. For
    // example, value 10, target 4, speed 5 and dt 2 gives 0, which is clamped to 4.
    if (target <= value) {
        value -= speed * dt;
        if (value <= target)
            value = target;
    } else {
        value += speed * dt;
        if (value >= target)
            value = target;
    }
}

} // namespace

// The targets start equal to the size, so switching ScaleChangeOn on alone does not resize the
// sprite.
CSpriteQuad::CSpriteQuad(float x, float y, float z, float width, float height, uint32_t colour,
                         CSharedPtr<CTexture> texture, int32_t blended)
    : Texture(texture), Position(x, y, z), Width(width), Height(height), TargetWidth(width),
      TargetHeight(height), Blended(blended) {
    SetColour(colour);
    // At angle 0 this gives EdgeA = (Width, 0, 0) and EdgeB = (0, Height, 0).
    SetAxes(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, true);
    AddFrame(0.0f, 0.0f, 1.0f, 1.0f);
}

CSpriteQuad::~CSpriteQuad() = default;

void CSpriteQuad::SetColour(uint32_t argb) {
    PackedColour = argb;
    RgbColour = argb & 0x00FFFFFFu;
    // The colour is kept as 0..255 floats; Alpha is a separate 0..1 factor applied in
    // VertexColour.
    AlphaChannel = static_cast<float>(argb >> 24);
    Red = static_cast<float>((argb >> 16) & 0xFF);
    Green = static_cast<float>((argb >> 8) & 0xFF);
    Blue = static_cast<float>(argb & 0xFF);
}

void CSpriteQuad::SetBlend(int32_t blended, int32_t mode) {
    Blended = blended;
    // An unknown mode still stores `blended`, but the blend pair is left as it was.
    switch (mode) {
    case BlendNormal:
        SrcBlend = gpu::Blend::SrcAlpha;
        DestBlend = gpu::Blend::InvSrcAlpha;
        break;
    case BlendAdd:
        SrcBlend = gpu::Blend::SrcAlpha;
        DestBlend = gpu::Blend::One;
        break;
    case BlendMultiply:
        SrcBlend = gpu::Blend::Zero;
        DestBlend = gpu::Blend::InvSrcColor;
        break;
    case BlendScreen:
        SrcBlend = gpu::Blend::One;
        DestBlend = gpu::Blend::InvSrcColor;
        break;
    default:
        break;
    }
}

void CSpriteQuad::UpdateEdges() {
    // Both axes turn by Angle within their own plane. At a quarter turn, EdgeA = Axis2 * Width and
    // EdgeB = -Axis1 * Height.
    const float c = std::cos(Angle), s = std::sin(Angle);
    EdgeA = (Axis1 * c + Axis2 * s) * Width;
    EdgeB = (Axis2 * c - Axis1 * s) * Height;
}

void CSpriteQuad::SetScale(float width, float height) {
    Width = width;
    Height = height;
    UpdateEdges();
}

void CSpriteQuad::SetRotation(float angle) {
    Angle = angle;
    UpdateEdges();
}

void CSpriteQuad::SetAxes(float ax, float ay, float az, float bx, float by, float bz,
                          bool normalise) {
    Axis1 = CVector3(ax, ay, az);
    Axis2 = CVector3(bx, by, bz);
    if (normalise) {
        Axis1 = Axis1.NormalisedOrUp();
        Axis2 = Axis2.NormalisedOrUp();
    }
    UpdateEdges();
}

void CSpriteQuad::SetAlpha(float alpha) {
    // Setting the target as well stops a running fade from moving, though FadeOn is left as it is.
    Alpha = alpha;
    TargetAlpha = alpha;
}

void CSpriteQuad::FadeTo(float target) {
    FadeOn = 1;
    TargetAlpha = target;
}

void CSpriteQuad::ScaleTo(float width, float height) {
    ScaleChangeOn = 1;
    TargetWidth = width;
    TargetHeight = height;
}

int32_t CSpriteQuad::AddFrame(float u0, float v0, float u1, float v1) {
    const CTexCoord corners[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    return AddFrameCorners(corners);
}

int32_t CSpriteQuad::AddFrameCorners(const CTexCoord corners[4]) {
    // The index counts whole frames. After the constructor's frame the list holds 4 corners, so
    // the next AddFrame returns 1.
    int32_t index = static_cast<int32_t>(Frames.size() / 4);
    Frames.insert(Frames.end(), corners, corners + 4);
    return index;
}

void CSpriteQuad::SetFrameRect(int32_t frame, float u0, float v0, float u1, float v1) {
    const CTexCoord corners[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    SetFrameCorners(frame, corners);
}

void CSpriteQuad::SetFrameCorners(int32_t frame, const CTexCoord corners[4]) {
    // An index with no four stored corners is ignored.
    if (frame < 0 || static_cast<size_t>(frame) * 4 + 4 > Frames.size())
        return;
    for (int i = 0; i < 4; ++i)
        Frames[static_cast<size_t>(frame) * 4 + i] = corners[i];
}

void CSpriteQuad::SetCorners(const CTexCoord corners[4]) {
    Corners.assign(corners, corners + 4);
}

void CSpriteQuad::Update(float dt) {
    if (LifeOn)
        RemainingLife -= dt;
    if (SpinOn) {
        Angle += SpinSpeed * dt;
        // One wrap per update keeps Angle within 0..2 pi only while SpinSpeed * dt stays under 2
        // pi.
        if (Angle > kTwoPi)
            Angle -= kTwoPi;
        if (Angle < 0.0f)
            Angle += kTwoPi;
    }
    if (ScaleChangeOn) {
        Approach(Width, TargetWidth, WidthSpeed, dt);
        Approach(Height, TargetHeight, HeightSpeed, dt);
    }
    // Edges are rebuilt only when spin or scaling may have changed them.
    if (SpinOn || ScaleChangeOn)
        UpdateEdges();
    if (FadeOn) {
        // An alpha already on its target takes neither branch, and FadeOn stays set.
        if (Alpha > TargetAlpha) {
            Alpha -= FadeSpeed * dt;
            if (Alpha <= TargetAlpha) {
                FadeOn = 0;
                Alpha = TargetAlpha;
            }
        } else if (Alpha < TargetAlpha) {
            Alpha += FadeSpeed * dt;
            if (Alpha >= TargetAlpha) {
                FadeOn = 0;
                Alpha = TargetAlpha;
            }
        }
    }
    // Over the last LifeFadeTime seconds, alpha follows the remaining life and overrides any fade.
    // With 0.25 s and 0.1 s left, alpha is 0.4.
    if (LifeOn && LifeFadeOn && RemainingLife < LifeFadeTime) {
        FadeOn = 0;
        Alpha = LifeFadeTime > 0.0f ? RemainingLife / LifeFadeTime : 0.0f;
        TargetAlpha = Alpha;
    }
}

uint32_t CSpriteQuad::VertexColour() const {
    const uint32_t a = ChannelByte(Alpha * AlphaChannel);
    // Both multiply and screen modes use an inverse source colour.
    if (DestBlend == gpu::Blend::InvSrcColor) {
        // Premultiplied: the colour fades together with the alpha.
        const float k = Alpha * AlphaChannel / 255.0f;
        // With Alpha 0.5 and AlphaChannel 255, k is 0.5, so a red of 200 is written as 100.
        return a << 24 | ChannelByte(Red * k) << 16 | ChannelByte(Green * k) << 8 |
               ChannelByte(Blue * k);
    }
    return a << 24 | RgbColour;
}

void CSpriteQuad::WriteVertices(gpu::Vertex* vertices, uint16_t* indices, uint32_t first) const {
    const uint32_t colour = VertexColour();
    CVector3 p[4];
    if (Corners.size() == 4) {
        for (int i = 0; i < 4; ++i)
            p[i] = Position + EdgeA * Corners[i].U + EdgeB * Corners[i].V;
    } else {
        // With no explicit corners the quad is walked clockwise from the top left, matching the
        // frame corner order. A pivot of (0.5, 0.5) puts Position on the top-right corner p[1].
        p[0] = Position + EdgeA * (-0.5f - PivotX) + EdgeB * (0.5f - PivotY);
        p[1] = p[0] + EdgeA;
        p[2] = p[1] - EdgeB;
        p[3] = p[2] - EdgeA;
    }
    // A frame index out of range draws the first frame rather than reading past the list.
    size_t frame = CurrentFrame >= 0 ? static_cast<size_t>(CurrentFrame) : 0;
    if (frame * 4 + 4 > Frames.size())
        frame = 0;
    for (int i = 0; i < 4; ++i) {
        // With no frames at all, every corner gets texture coordinate (0, 0).
        CTexCoord uv = Frames.size() >= 4 ? Frames[frame * 4 + i] : CTexCoord{};
        vertices[i] = gpu::Vertex{p[i].X, p[i].Y, p[i].Z, colour, uv.U, uv.V, 0.0f, 0.0f};
    }
    WriteQuadIndices(indices, first);
}
