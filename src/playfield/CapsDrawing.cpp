/*
 * Draws the caps manager's draw list in three passes, each counting the quads it needs, locking
 * that many vertices and indices in the shared buffers, writing squares cut to the clip rectangle,
 * unlocking, then setting stage and render states and drawing. The sprite and light passes group
 * consecutive quads of one texture into batches_, which both reuse, so RenderCaps draws the sprite
 * batches before the light pass rebuilds the list. The chain pass draws every chain in one call
 * with the chain and chain-alpha textures. The light and chain passes end with stage 0 modulating
 * and stage 1 disabled.
 */
#include "playfield/CapsDrawing.h"

#include <algorithm>

#include "engine/Constants.h"
#include "engine/DrawHelpers.h"
#include "engine/IndexBuffer.h"
#include "engine/RenderDevice.h"
#include "engine/Texture.h"
#include "engine/VertexBuffer.h"
#include "playfield/CapsManager.h"

namespace {

// 16-bit indices reach this many vertices of the shared buffer.
constexpr uint32_t kIndexableVertices = 0x10000;

// The square of a centre and half size, corners top-left, top-right,
// bottom-right, bottom-left, with set-0 coordinates from the frame.
void WriteSquare(gpu::Vertex* v, float x, float y, float z, float h, float u0, float v0, float u1,
                 float v1) {
    // Y grows upward, so the top edge is y + h; the frame's Left and Right go to the left and
    // right corners, Top and Bottom to the top and bottom ones.
    const float xs[4] = {x - h, x + h, x + h, x - h};
    const float ys[4] = {y + h, y + h, y - h, y - h};
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].z = z;
        v[i].diffuse = kWhite;
        v[i].u0 = us[i];
        v[i].v0 = vs[i];
        // The second coordinate set starts at zero; the light and chain passes overwrite it.
        v[i].u1 = 0.0f;
        v[i].v1 = 0.0f;
    }
}

// Builds the batches of one pass: consecutive quads with the same texture share
// a draw call.
class BatchBuilder {
public:
    // Counting starts from the buffer positions LockQuads returned, so each batch records its
    // absolute first vertex and index.
    BatchBuilder(std::vector<CCapBatch>& batches, uint32_t firstVertex, uint32_t firstIndex)
        : batches_(batches), vertex_(firstVertex), index_(firstIndex) {
        current_.FirstVertex = static_cast<int32_t>(firstVertex);
        current_.FirstIndex = static_cast<int32_t>(firstIndex);
    }

    // Counts one more quad of `sprite` drawn with `texture`.
    void Add(CCapSprite* sprite, const CSharedPtr<CTexture>& texture) {
        // A new batch opens when none has a sprite yet or when SameTexture finds the texture
        // differs from the batch's; texture_ keeps the address of the opening sprite's texture
        // handle for later comparisons.
        if (!current_.FirstSprite || !SameTexture(*texture_, texture)) {
            // For the first quad nothing is pushed and the constructor's start stays; e.g. three
            // quads from vertex 100 and index 150 make a batch of 12 vertices and 6 triangles, and
            // the next batch starts at vertex 112, index 168.
            if (current_.TriangleCount > 0) {
                batches_.push_back(current_);
                current_ = CCapBatch{};
                current_.FirstVertex = static_cast<int32_t>(vertex_);
                current_.FirstIndex = static_cast<int32_t>(index_);
            }
            current_.FirstSprite = sprite;
            texture_ = &texture;
        }
        current_.VertexCount += 4;
        current_.TriangleCount += 2;
        vertex_ += 4;
        index_ += 6;
    }
    // Without this call the last open batch would never reach batches_.
    void Finish() {
        if (current_.TriangleCount > 0)
            batches_.push_back(current_);
    }

private:
    std::vector<CCapBatch>& batches_;
    CCapBatch current_;
    const CSharedPtr<CTexture>* texture_ = nullptr;
    uint32_t vertex_;
    uint32_t index_;
};

void SetModulateStage0(CRenderDevice& d) {
    d.SetTextureStageState(0, gpu::Tss::ColorOp, gpu::Top::Modulate);
    d.SetTextureStageState(0, gpu::Tss::ColorArg1, gpu::Ta::Texture);
    d.SetTextureStageState(0, gpu::Tss::ColorArg2, gpu::Ta::Diffuse);
    d.SetTextureStageState(0, gpu::Tss::AlphaOp, gpu::Top::Modulate);
    d.SetTextureStageState(0, gpu::Tss::AlphaArg1, gpu::Ta::Texture);
    d.SetTextureStageState(0, gpu::Tss::AlphaArg2, gpu::Ta::Diffuse);
}

void DisableStage1(CRenderDevice& d) {
    d.SetTextureStageState(1, gpu::Tss::ColorOp, gpu::Top::Disable);
    d.SetTextureStageState(1, gpu::Tss::AlphaOp, gpu::Top::Disable);
}

// Only texels with alpha above 1 pass, so fully transparent parts write neither colour nor depth;
// culling is off, so winding does not matter.
void SetAlphaTest(CRenderDevice& d) {
    d.SetRenderState(gpu::Rs::CullMode, gpu::Cull::None);
    d.SetRenderState(gpu::Rs::AlphaTestEnable, 1);
    d.SetRenderState(gpu::Rs::AlphaRef, 1);
    d.SetRenderState(gpu::Rs::AlphaFunc, gpu::Cmp::Greater);
}

// Each batch is drawn with its first sprite's texture, which stands for all its quads because the
// builder split batches wherever the texture changed; the sum of triangles drawn is returned.
int DrawBatches(CRenderDevice& d, const std::vector<CCapBatch>& batches, bool light) {
    int triangles = 0;
    for (const CCapBatch& b : batches) {
        d.SetTexture(0, light ? b.FirstSprite->LightTexture : b.FirstSprite->SpriteTexture);
        d.DrawIndexedPrimitive(gpu::Prim::TriangleList, static_cast<uint32_t>(b.FirstVertex),
                               static_cast<uint32_t>(b.VertexCount),
                               static_cast<uint32_t>(b.FirstIndex),
                               static_cast<uint32_t>(b.TriangleCount));
        triangles += b.TriangleCount;
    }
    return triangles;
}

} // namespace

void CCapsManager::SetClip(float left, float top, float right, float bottom) {
    clipped_ = true;
    clip_[0] = left;
    clip_[1] = top;
    clip_[2] = right;
    clip_[3] = bottom;
}

bool CCapsManager::Shows(float x, float y, float halfSize) const {
    // Y is up, so top lies above bottom; the strict tests leave out a square that only touches a
    // clip edge, e.g. clip right 100 with x - halfSize = 100.
    return !clipped_ || (x - halfSize < clip_[2] && x + halfSize > clip_[0] &&
                         y - halfSize < clip_[1] && y + halfSize > clip_[3]);
}

void CCapsManager::ClipSquare(gpu::Vertex* v) const {
    if (!clipped_)
        return;
    // Corners top-left, top-right, bottom-right, bottom-left: every texture
    // coordinate u runs along x and every v along y, so a cut edge takes the
    // coordinates met at its place and the part left shows what the whole
    // square showed there.
    const float x0 = v[0].x, x1 = v[1].x, y0 = v[0].y, y1 = v[3].y;
    // The kept part: each edge of the square pulled in to the clip wherever the clip is tighter.
    const float left = std::max(x0, clip_[0]), right = std::min(x1, clip_[2]);
    const float top = std::min(y0, clip_[1]), bottom = std::max(y1, clip_[3]);
    // Nothing to do for a degenerate square or one wholly inside; every pass calls Shows before
    // this, so a square wholly outside does not reach here.
    if (!(x1 > x0) || !(y0 > y1) || (left == x0 && right == x1 && top == y0 && bottom == y1))
        return;
    // Fractions of width and height kept, used to interpolate both coordinate sets: e.g. x0 = 0,
    // x1 = 10 and clip left 2 give tl = 0.2, and with u0 running 0.1 to 0.3 the new left edge
    // takes u0 = 0.14.
    const float tl = (left - x0) / (x1 - x0), tr = (right - x0) / (x1 - x0);
    const float tt = (y0 - top) / (y0 - y1), tb = (y0 - bottom) / (y0 - y1);
    const auto at = [](float a, float b, float t) { return a + (b - a) * t; };
    const float u0[2] = {at(v[0].u0, v[1].u0, tl), at(v[0].u0, v[1].u0, tr)};
    const float u1[2] = {at(v[0].u1, v[1].u1, tl), at(v[0].u1, v[1].u1, tr)};
    const float v0[2] = {at(v[0].v0, v[3].v0, tt), at(v[0].v0, v[3].v0, tb)};
    const float v1[2] = {at(v[0].v1, v[3].v1, tt), at(v[0].v1, v[3].v1, tb)};
    // Per corner, whether it lies on the right edge and on the bottom edge, in the same corner
    // order.
    constexpr int kRight[4] = {0, 1, 1, 0}, kBottom[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        const int r = kRight[i], b = kBottom[i];
        v[i].x = r ? right : left;
        v[i].y = b ? bottom : top;
        v[i].u0 = u0[r];
        v[i].u1 = u1[r];
        v[i].v0 = v0[b];
        v[i].v1 = v1[b];
    }
}

bool CCapsManager::LockQuads(uint32_t n, gpu::Vertex** vertices, uint16_t** indices,
                             uint32_t* firstVertex, uint32_t* firstIndex) {
    // Fails before touching the buffers when the device or either buffer is missing;
    // RenderCapChains relies on this before using device_.
    if (device_.IsNull() || vertexBuffer_.IsNull() || indexBuffer_.IsNull())
        return false;
    if (gpu::Failed(vertexBuffer_->Lock(n * 4, vertices)))
        return false;
    if (gpu::Failed(indexBuffer_->Lock(n * 6, indices))) {
        // The vertex lock already succeeded, so it is undone to leave nothing locked.
        vertexBuffer_->Unlock();
        return false;
    }
    *firstVertex = vertexBuffer_->GetLastStart();
    *firstIndex = indexBuffer_->GetLastStart();
    // Indices are 16 bits wide: vertices beyond their reach cannot be drawn.
    if (*firstVertex + n * 4 > kIndexableVertices) {
        // E.g. two quads from vertex 65530 would reach 65538, past 65536, so both buffers are
        // unlocked and the pass draws nothing.
        UnlockQuads();
        return false;
    }
    return true;
}

void CCapsManager::UnlockQuads() {
    indexBuffer_->Unlock();
    vertexBuffer_->Unlock();
}

// ---- Sprite pass ----

const CCapFrame* CCapsManager::SpritePassFrame(const CCapSprite& sprite) const {
    // CountSpriteQuads and BuildSpriteBatches both ask this, so the count used for the lock equals
    // the quads written.
    if (!sprite.Visible || sprite.NoSpritePass || !Shows(sprite.X, sprite.Y, sprite.HalfSize))
        return nullptr;
    return FrameOf(sprite);
}

uint32_t CCapsManager::CountSpriteQuads() const {
    uint32_t n = 0;
    for (const auto& handle : drawList_)
        if (!handle.IsNull() && SpritePassFrame(*handle))
            ++n;
    return n;
}

int CCapsManager::BuildSpriteBatches() {
    // Cleared first, so a return of 0 or -1 leaves no stale batches for DrawSpriteBatches.
    batches_.clear();
    const uint32_t n = CountSpriteQuads();
    if (n == 0)
        return 0;
    gpu::Vertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t firstVertex = 0, firstIndex = 0;
    if (!LockQuads(n, &vertices, &indices, &firstVertex, &firstIndex))
        return -1;

    BatchBuilder builder(batches_, firstVertex, firstIndex);
    uint32_t written = 0;
    for (const auto& handle : drawList_) {
        if (handle.IsNull())
            continue;
        CCapSprite& s = *handle;
        const CCapFrame* f = SpritePassFrame(s);
        if (!f)
            continue;
        builder.Add(&s, s.SpriteTexture);
        WriteSquare(vertices + 4 * written, s.X, s.Y, s.Z, s.HalfSize, f->Left, f->Top, f->Right,
                    f->Bottom);
        ClipSquare(vertices + 4 * written);
        // Indices name absolute buffer positions: firstVertex plus four per quad already written.
        WriteQuadIndices(indices + 6 * written, firstVertex + 4 * written);
        ++written;
    }
    builder.Finish();
    UnlockQuads();
    return static_cast<int>(batches_.size());
}

int CCapsManager::DrawSpriteBatches() {
    if (batches_.empty() || device_.IsNull())
        return 0;
    CRenderDevice& d = *device_;
    SetModulateStage0(d);
    DisableStage1(d);
    SetAlphaTest(d);
    d.SetRenderState(gpu::Rs::AlphaBlendEnable, 1);
    d.SetRenderState(gpu::Rs::SrcBlend, gpu::Blend::SrcAlpha);
    d.SetRenderState(gpu::Rs::DestBlend, gpu::Blend::InvSrcAlpha);
    d.SetRenderState(gpu::Rs::ZWriteEnable, 1);
    return DrawBatches(d, batches_, false);
}

// ---- Light pass ----

uint32_t CCapsManager::CountLitSprites(float lightX, float lightY) {
    // Not const: marks each visible light-enabled sprite Lit or not and stores its offset from the
    // light for BuildLightBatches; the count keeps only lit sprites with a frame that Shows
    // accepts, the same set the build writes.
    uint32_t n = 0;
    for (const auto& handle : drawList_) {
        if (handle.IsNull())
            continue;
        CCapSprite& s = *handle;
        // Invisible or light-disabled sprites keep their old Lit value; the build skips them by
        // these same flags.
        if (!s.Visible || !s.LightEnabled)
            continue;
        const float dx = s.X - lightX;
        const float dy = s.Y - lightY;
        const float reach = caps::kLightReach * s.HalfSize;
        if (dx * dx + dy * dy < reach * reach) {
            s.LightOffsetX = dx;
            s.LightOffsetY = dy;
            s.Lit = 1;
            if (FrameOf(s) && Shows(s.X, s.Y, s.HalfSize))
                ++n;
        } else {
            s.Lit = 0;
        }
    }
    return n;
}

int CCapsManager::BuildLightBatches(float lightX, float lightY) {
    batches_.clear();
    const uint32_t n = CountLitSprites(lightX, lightY);
    if (n == 0)
        return 0;
    gpu::Vertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t firstVertex = 0, firstIndex = 0;
    if (!LockQuads(n, &vertices, &indices, &firstVertex, &firstIndex))
        return -1;

    BatchBuilder builder(batches_, firstVertex, firstIndex);
    uint32_t written = 0;
    for (const auto& handle : drawList_) {
        if (handle.IsNull())
            continue;
        CCapSprite& s = *handle;
        if (!s.Visible || !s.LightEnabled || !s.Lit || !Shows(s.X, s.Y, s.HalfSize))
            continue;
        const CCapFrame* f = FrameOf(s);
        if (!f)
            continue;
        builder.Add(&s, s.LightTexture);
        gpu::Vertex* v = vertices + 4 * written;
        WriteSquare(v, s.X, s.Y, s.Z, s.HalfSize, f->Left, f->Top, f->Right, f->Bottom);
        // The light spot's unit square, shifted by where the light point lies.
        const float span = caps::kLightReach * s.HalfSize;
        // The offset in units of the reach, v negated because y is up: a sprite centred on the
        // light gets 0..1 both ways, one shifted right by half the reach gets u from 0.5 to 1.5,
        // and the clamping set in DrawLightBatches holds the edge texel past 1.
        const float a = s.LightOffsetX / span;
        const float b = s.LightOffsetY / span;
        v[0].u1 = a;
        v[0].v1 = -b;
        v[1].u1 = a + 1.0f;
        v[1].v1 = -b;
        v[2].u1 = a + 1.0f;
        v[2].v1 = 1.0f - b;
        v[3].u1 = a;
        v[3].v1 = 1.0f - b;
        ClipSquare(v);
        WriteQuadIndices(indices + 6 * written, firstVertex + 4 * written);
        ++written;
    }
    builder.Finish();
    UnlockQuads();
    return static_cast<int>(batches_.size());
}

int CCapsManager::DrawLightBatches() {
    if (batches_.empty() || device_.IsNull())
        return 0;
    CRenderDevice& d = *device_;
    // Stage 0 takes colour and alpha from the sprite's light texture; stage 1 multiplies the
    // colour by the cursor light texture and keeps stage 0's alpha.
    d.SetTextureStageState(0, gpu::Tss::ColorOp, gpu::Top::SelectArg1);
    d.SetTextureStageState(0, gpu::Tss::ColorArg1, gpu::Ta::Texture);
    d.SetTextureStageState(0, gpu::Tss::AlphaOp, gpu::Top::SelectArg1);
    d.SetTextureStageState(0, gpu::Tss::AlphaArg1, gpu::Ta::Texture);
    d.SetTextureStageState(1, gpu::Tss::ColorOp, gpu::Top::Modulate);
    d.SetTextureStageState(1, gpu::Tss::ColorArg1, gpu::Ta::Texture);
    d.SetTextureStageState(1, gpu::Tss::ColorArg2, gpu::Ta::Current);
    d.SetTextureStageState(1, gpu::Tss::AlphaOp, gpu::Top::SelectArg2);
    d.SetTextureStageState(1, gpu::Tss::AlphaArg2, gpu::Ta::Current);
    SetAlphaTest(d);
    d.SetRenderState(gpu::Rs::AlphaBlendEnable, 1);
    // Additive blending without depth writes: the light brightens what the sprite pass drew.
    d.SetRenderState(gpu::Rs::SrcBlend, gpu::Blend::One);
    d.SetRenderState(gpu::Rs::DestBlend, gpu::Blend::One);
    d.SetRenderState(gpu::Rs::ZWriteEnable, 0);
    // Clamped addressing keeps the spot from repeating on sprites whose shifted coordinates leave
    // 0..1.
    d.SetTextureStageState(1, gpu::Tss::AddressU, gpu::Tadr::Clamp);
    d.SetTextureStageState(1, gpu::Tss::AddressV, gpu::Tadr::Clamp);
    d.SetTexture(1, cursorLight_);

    const int triangles = DrawBatches(d, batches_, true);

    // Addressing back to wrap and the stages back to the sprite pass's setup for whatever draws
    // next.
    d.SetTextureStageState(1, gpu::Tss::AddressU, gpu::Tadr::Wrap);
    d.SetTextureStageState(1, gpu::Tss::AddressV, gpu::Tadr::Wrap);
    SetModulateStage0(d);
    DisableStage1(d);
    return triangles;
}

int CCapsManager::RenderCaps() {
    const int spriteBatches = BuildSpriteBatches();
    // Zero sprite batches or a failed lock end here, and the light pass is skipped.
    if (spriteBatches <= 0)
        return spriteBatches;
    const int triangles = DrawSpriteBatches();
    // This rebuilds batches_, so the sprite batches had to be drawn just above.
    const int lightBatches = BuildLightBatches(lightX_, lightY_);
    if (lightBatches < 0)
        return lightBatches;
    if (lightBatches == 0)
        return triangles;
    return triangles + DrawLightBatches();
}

// ---- Chain pass ----

bool CCapsManager::ChainShown(const CCapSprite& s) const {
    // The chain square is kChainScale times the sprite's half size, both for this test and for the
    // quad written.
    return s.Visible && s.ChainLevel > 0 && Shows(s.X, s.Y, s.HalfSize * caps::kChainScale);
}

int CCapsManager::RenderCapChains() {
    // No batches: every chain uses the same two textures, so all n quads go in one draw call.
    uint32_t n = 0;
    for (const auto& handle : drawList_)
        if (!handle.IsNull() && ChainShown(*handle))
            ++n;
    if (n == 0)
        return 0;
    gpu::Vertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t firstVertex = 0, firstIndex = 0;
    if (!LockQuads(n, &vertices, &indices, &firstVertex, &firstIndex))
        return -1;

    uint32_t written = 0;
    for (const auto& handle : drawList_) {
        if (handle.IsNull() || !ChainShown(*handle))
            continue;
        const CCapSprite& s = *handle;
        // Level 1 takes the first strip of the chain image, any higher level the second, each
        // kChainImageWidth wide.
        const float u0 = s.ChainLevel == 1 ? 0.0f : caps::kChainImageWidth;
        gpu::Vertex* v = vertices + 4 * written;
        WriteSquare(v, s.X, s.Y, s.Z, s.HalfSize * caps::kChainScale, u0, 0.0f,
                    u0 + caps::kChainImageWidth, caps::kChainImageHeight);
        // The alpha copy lies over the colour picture: the same coordinates.
        for (int i = 0; i < 4; ++i) {
            v[i].u1 = v[i].u0;
            v[i].v1 = v[i].v0;
        }
        ClipSquare(v);
        WriteQuadIndices(indices + 6 * written, firstVertex + 4 * written);
        ++written;
    }
    UnlockQuads();

    // LockQuads succeeded, so device_ is not null here.
    CRenderDevice& d = *device_;
    // Stage 0 takes colour from the chain texture and alpha from the vertex colour; stage 1
    // multiplies colour by the vertex colour and alpha by the chain-alpha texture, so chainAlpha_
    // decides where the chain shows.
    d.SetTextureStageState(0, gpu::Tss::ColorOp, gpu::Top::SelectArg1);
    d.SetTextureStageState(0, gpu::Tss::ColorArg1, gpu::Ta::Texture);
    d.SetTextureStageState(0, gpu::Tss::AlphaOp, gpu::Top::SelectArg1);
    d.SetTextureStageState(0, gpu::Tss::AlphaArg1, gpu::Ta::Diffuse);
    d.SetTextureStageState(1, gpu::Tss::ColorOp, gpu::Top::Modulate);
    d.SetTextureStageState(1, gpu::Tss::ColorArg1, gpu::Ta::Diffuse);
    d.SetTextureStageState(1, gpu::Tss::ColorArg2, gpu::Ta::Current);
    d.SetTextureStageState(1, gpu::Tss::AlphaOp, gpu::Top::Modulate);
    d.SetTextureStageState(1, gpu::Tss::AlphaArg1, gpu::Ta::Texture);
    d.SetTextureStageState(1, gpu::Tss::AlphaArg2, gpu::Ta::Current);
    d.SetRenderState(gpu::Rs::AlphaBlendEnable, 1);
    d.SetRenderState(gpu::Rs::SrcBlend, gpu::Blend::SrcAlpha);
    d.SetRenderState(gpu::Rs::DestBlend, gpu::Blend::InvSrcAlpha);
    SetAlphaTest(d);
    d.SetRenderState(gpu::Rs::ZWriteEnable, 1);
    d.SetTexture(0, chain_);
    d.SetTexture(1, chainAlpha_);
    // The quads were written contiguously from firstVertex and firstIndex.
    d.DrawIndexedPrimitive(gpu::Prim::TriangleList, firstVertex, n * 4, firstIndex, n * 2);

    DisableStage1(d);
    // Stage 1's colour argument back to the device default for the passes that
    // only switch its operation on.
    d.SetTextureStageState(1, gpu::Tss::ColorArg1, gpu::Ta::Texture);
    SetModulateStage0(d);
    // The count of chains drawn, not of triangles.
    return static_cast<int>(n);
}
