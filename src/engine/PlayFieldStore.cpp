/*
 * Turns a list of flat rectangles into textured, blended quads and draws them in as few calls as
 * it can. Rebuild takes parallel arrays with one entry per element (four texture coordinates
 * each). It stores the vertices with their alpha stripped, the colour channels as floats, a colour
 * mode per quad, two triangles of indices per quad, and runs of neighbouring quads that share a
 * texture and blend pair. Render then writes those quads, scaled, offset and faded by Fade.Level,
 * into the given vertex and index buffers and issues one indexed draw per run. Every return after
 * the device check goes through RestoreDefaults.
 */
#include "engine/PlayFieldStore.h"

#include <algorithm>
#include <cmath>

#include "engine/DrawHelpers.h"
#include "engine/IndexBuffer.h"
#include "engine/RenderDevice.h"
#include "engine/Texture.h"
#include "engine/VertexBuffer.h"

namespace {

// Puts back depth writes and ordinary alpha blending; the other states Render sets are left as
// Render set them.
void RestoreDefaults(CRenderDevice& device) {
    device.SetRenderState(gpu::Rs::ZWriteEnable, 1);
    device.SetRenderState(gpu::Rs::SrcBlend, gpu::Blend::SrcAlpha);
    device.SetRenderState(gpu::Rs::DestBlend, gpu::Blend::InvSrcAlpha);
}

} // namespace

// Starts fully shown with no fade under way. Room is reserved for 22 quads (88 vertices, 132
// indices) and three batches, so small fields add no allocations.
CPlayFieldStore::CPlayFieldStore() {
    Fade.Shown = 1;
    Fade.Level = 1.0f;
    Fade.Speed = 0.0f;
    Textures.reserve(2);
    Vertices.reserve(88);
    Colours.reserve(88);
    ColourModes.reserve(22);
    Indices.reserve(132);
    Batches.reserve(3);
    BlendPairs.reserve(3);
}

CPlayFieldStore::~CPlayFieldStore() = default;

// Entries beyond the shortest array are ignored, with uvs counted in fours. Example: 5 rects, 16
// uvs and five of everything else give 4 quads.
void CPlayFieldStore::Rebuild(const std::vector<CFrameRect>& rects,
                              const std::vector<CFrameTexCoord>& uvs,
                              const std::vector<int32_t>& textures,
                              const std::vector<uint32_t>& colours,
                              const std::vector<int32_t>& methods) {
    Vertices.clear();
    Colours.clear();
    ColourModes.clear();
    Indices.clear();
    Batches.clear();
    BlendPairs.clear();

    size_t count = rects.size();
    count = std::min(count, uvs.size() / 4);
    count = std::min(count, textures.size());
    count = std::min(count, colours.size());
    count = std::min(count, methods.size());

    for (size_t e = 0; e < count; ++e) {
        const CFrameRect& r = rects[e];
        const uint32_t argb = colours[e];
        // The vertex keeps only RGB; Render works out its alpha each frame from the Colours record
        // and the fade level.
        const uint32_t rgb = argb & 0x00FFFFFFu;
        // Corners go (X,Y), (X+W,Y), (X+W,Y−H), (X,Y−H), matched one to one with the element's
        // four texture coordinates.
        const float xs[4] = {r.X, r.X + r.Width, r.X + r.Width, r.X};
        const float ys[4] = {r.Y, r.Y, r.Y - r.Height, r.Y - r.Height};
        const int32_t first = static_cast<int32_t>(Vertices.size());
        for (int i = 0; i < 4; ++i) {
            const CFrameTexCoord& uv = uvs[4 * e + i];
            Vertices.push_back(gpu::Vertex{xs[i], ys[i], 0.0f, rgb, uv.U, uv.V, 0.0f, 0.0f});
            Colours.push_back(ColourRecord{static_cast<float>((argb >> 16) & 0xFF),
                                           static_cast<float>((argb >> 8) & 0xFF),
                                           static_cast<float>(argb & 0xFF),
                                           static_cast<float>(argb >> 24)});
        }
        // Triangles 0-1-2 and 0-2-3 of this quad, as positions in Vertices; Render adds the
        // buffer's start later.
        for (int k : {0, 1, 2, 0, 2, 3})
            Indices.push_back(first + k);

        // Unknown methods draw with ordinary alpha blending. Mode 1 marks the multiply and screen
        // pairs, whose RGB Render scales by alpha. Under both pairs a black source leaves the
        // destination unchanged, so a faded quad fades to no effect.
        BlendPair pair{gpu::Blend::SrcAlpha, gpu::Blend::InvSrcAlpha};
        int32_t mode = 0;
        switch (methods[e]) {
        case MethodAdd:
            pair = {gpu::Blend::SrcAlpha, gpu::Blend::One};
            break;
        case MethodMultiply:
            pair = {gpu::Blend::Zero, gpu::Blend::InvSrcColor};
            mode = 1;
            break;
        case MethodScreen:
            pair = {gpu::Blend::One, gpu::Blend::InvSrcColor};
            mode = 1;
            break;
        default:
            break;
        }
        ColourModes.push_back(mode);

        // Only neighbouring quads with the same texture and blend pair join one batch. Example:
        // textures 0,0,1,0, all normal, give batches {0,2},{1,1},{0,1}. BlendPairs stays as long
        // as Batches.
        const bool sameAsLast = !Batches.empty() && Batches.back().Texture == textures[e] &&
                                BlendPairs.back().Src == pair.Src &&
                                BlendPairs.back().Dest == pair.Dest;
        if (sameAsLast) {
            ++Batches.back().Quads;
        } else {
            Batches.push_back(Batch{textures[e], 1});
            BlendPairs.push_back(pair);
        }
    }
}

// Returns 0 when there is no device, a buffer is missing or a lock fails, and 1 when it drew or
// had nothing to draw.
int32_t CPlayFieldStore::Render(CSharedPtr<CRenderDevice> deviceHandle,
                                CSharedPtr<CVertexBuffer> vertexBuffer,
                                CSharedPtr<CIndexBuffer> indexBuffer) {
    if (deviceHandle.IsNull())
        return 0;
    CRenderDevice& device = *deviceHandle;
    // Texture times vertex colour, for both colour and alpha, on the first stage only. Depth
    // writes are off, so the quads leave the depth buffer as it was.
    device.SetTextureStageState(0, gpu::Tss::ColorArg1, gpu::Ta::Texture);
    device.SetTextureStageState(0, gpu::Tss::ColorOp, gpu::Top::Modulate);
    device.SetTextureStageState(0, gpu::Tss::ColorArg2, gpu::Ta::Diffuse);
    device.SetTextureStageState(0, gpu::Tss::AlphaArg1, gpu::Ta::Texture);
    device.SetTextureStageState(0, gpu::Tss::AlphaOp, gpu::Top::Modulate);
    device.SetTextureStageState(0, gpu::Tss::AlphaArg2, gpu::Ta::Diffuse);
    device.SetTextureStageState(1, gpu::Tss::ColorOp, gpu::Top::Disable);
    device.SetTextureStageState(1, gpu::Tss::AlphaOp, gpu::Top::Disable);
    device.SetRenderState(gpu::Rs::CullMode, gpu::Cull::None);
    device.SetRenderState(gpu::Rs::AlphaTestEnable, 1);
    device.SetRenderState(gpu::Rs::AlphaRef, 1);
    device.SetRenderState(gpu::Rs::AlphaBlendEnable, 1);
    device.SetRenderState(gpu::Rs::ZWriteEnable, 0);

    const uint32_t quadCount = static_cast<uint32_t>(Vertices.size() / 4);
    if (quadCount == 0 || Indices.empty()) {
        RestoreDefaults(device);
        return 1;
    }
    if (vertexBuffer.IsNull() || indexBuffer.IsNull()) {
        RestoreDefaults(device);
        return 0;
    }

    gpu::Vertex* out = nullptr;
    if (gpu::Failed(vertexBuffer->Lock(static_cast<uint32_t>(Vertices.size()), &out))) {
        RestoreDefaults(device);
        return 0;
    }
    // Where the lock placed these vertices in the buffer; every index below is shifted by it.
    const uint32_t firstVertex = vertexBuffer->GetLastStart();
    const float level = Fade.Level;
    for (uint32_t q = 0; q < quadCount; ++q) {
        // All four vertices of a quad take the colour record and mode of its first.
        const ColourRecord& r = Colours.size() > 4 * q ? Colours[4 * q] : ColourRecord{};
        const int32_t mode = q < ColourModes.size() ? ColourModes[q] : 0;
        uint32_t colour;
        // Mode 0 puts alpha × level over the stored RGB. Mode 1 scales RGB by the same amount:
        // alpha 128, level 0.5 and red 255 give t = 64 and red 255 × 64 / 255 = 64, each passed
        // through ChannelByte.
        if (mode == 0) {
            colour = ChannelByte(r.Alpha * level) << 24 | (Vertices[4 * q].diffuse & 0x00FFFFFFu);
        } else {
            const float t = r.Alpha * level;
            colour = ChannelByte(t) << 24 | ChannelByte(r.Red * t / 255.0f) << 16 |
                     ChannelByte(r.Green * t / 255.0f) << 8 | ChannelByte(r.Blue * t / 255.0f);
        }
        for (uint32_t i = 4 * q; i < 4 * q + 4; ++i) {
            const gpu::Vertex& v = Vertices[i];
            // Position is scaled and offset per axis, and every vertex gets the same depth,
            // Offset[2].
            out[i] = gpu::Vertex{Scale[0] * v.x + Offset[0], Scale[1] * v.y + Offset[1], Offset[2],
                                 colour, v.u0, v.v0, 0.0f, 0.0f};
        }
    }
    // Vertices past the last whole quad are locked but not drawn; keep them defined.
    for (size_t i = 4 * quadCount; i < Vertices.size(); ++i)
        out[i] = gpu::Vertex{Offset[0], Offset[1], Offset[2], 0, 0.0f, 0.0f, 0.0f, 0.0f};
    vertexBuffer->Unlock();

    uint16_t* indices = nullptr;
    if (gpu::Failed(indexBuffer->Lock(static_cast<uint32_t>(Indices.size()), &indices))) {
        RestoreDefaults(device);
        return 0;
    }
    const uint32_t firstIndex = indexBuffer->GetLastStart();
    // Indices were stored relative to Vertices, so the lock's first vertex is added here.
    for (size_t i = 0; i < Indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(static_cast<uint32_t>(Indices[i]) + firstVertex);
    indexBuffer->Unlock();

    // Batches never reach past the quads the indices hold.
    const uint32_t indexedQuads = std::min<uint32_t>(quadCount, static_cast<uint32_t>(Indices.size() / 6));
    // s counts the quads already drawn. Example: batches {0,2},{1,1} with firstVertex 100 and
    // firstIndex 300 make the second draw start at vertex 108 and index 312, with 4 vertices and 2
    // triangles.
    uint32_t s = 0;
    for (size_t i = 0; i < Batches.size() && i < BlendPairs.size(); ++i) {
        const Batch& b = Batches[i];
        if (b.Quads <= 0 || s + static_cast<uint32_t>(b.Quads) > indexedQuads)
            break;
        // The texture is bound only when it differs from the last batch's; an index outside
        // Textures binds no texture. Blend states are set for every batch, and the device skips
        // values it already holds.
        if (i == 0 || b.Texture != Batches[i - 1].Texture) {
            CSharedPtr<CTexture> texture;
            if (b.Texture >= 0 && static_cast<size_t>(b.Texture) < Textures.size())
                texture = Textures[static_cast<size_t>(b.Texture)];
            device.SetTexture(0, texture);
        }
        device.SetRenderState(gpu::Rs::SrcBlend, BlendPairs[i].Src);
        device.SetRenderState(gpu::Rs::DestBlend, BlendPairs[i].Dest);
        const uint32_t n = static_cast<uint32_t>(b.Quads);
        device.DrawIndexedPrimitive(gpu::Prim::TriangleList, firstVertex + 4 * s, 4 * n,
                                    firstIndex + 6 * s, 2 * n);
        s += n;
    }
    RestoreDefaults(device);
    return 1;
}
