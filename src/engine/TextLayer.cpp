/*
 * Keeps one shared list of text sprites, animates the ones that move or pulse, and draws the texts
 * of one pass each frame. Update runs only while the sprite class reports an animated text
 * anywhere, and it removes a sprite as soon as that sprite's own Update returns 0. Render first
 * collects the visible texts of the pass into Shown. It then draws them in rounds, one per font
 * texture: each text gets freshly locked vertex and index ranges and one indexed draw, and
 * DrawnFlags stops a text from being drawn twice.
 */
#include "engine/TextLayer.h"

#include "engine/BitmapFont.h"
#include "engine/DrawHelpers.h"
#include "engine/IndexBuffer.h"
#include "engine/RenderDevice.h"
#include "engine/TextSprite.h"
#include "engine/VertexBuffer.h"

namespace {

// An empty slot or a text without a font yields an empty handle instead of a dereference, so
// Render can pass any entry here.
CSharedPtr<CTexture> FontTexture(const CSharedPtr<CTextSprite>& text) {
    if (text.IsNull() || text->GetFont().IsNull())
        return CSharedPtr<CTexture>();
    return text->GetFont()->Texture;
}

} // namespace

CTextLayer::CTextLayer(CSharedPtr<CRenderDevice> device, CSharedPtr<CVertexBuffer> vertexBuffer,
                       CSharedPtr<CIndexBuffer> indexBuffer)
    : Device(device), VertexBuffer(vertexBuffer), IndexBuffer(indexBuffer) {}

CTextLayer::~CTextLayer() = default;

CSharedPtr<CTextSprite> CTextLayer::Add(CSharedPtr<CTextSprite> text) {
    Items.push_back(text);
    if (DrawnFlags.size() < Items.size())
        DrawnFlags.resize(Items.size(), 0);
    return text;
}

void CTextLayer::Remove(CSharedPtr<CTextSprite> text) {
    for (auto it = Items.begin(); it != Items.end(); ++it) {
        // Two empty handles also match, so an empty handle erases the first empty slot. Only the
        // first match goes, so a text added twice remains once.
        if (*it == text || (it->IsNull() && text.IsNull())) {
            Items.erase(it);
            break;
        }
    }
    DrawnFlags.resize(Items.size(), 0);
}

void CTextLayer::Update(float dt) {
    // The layer holds every form's texts: walking them all each frame costs a
    // standing screen a cache miss a text, for texts that hardly ever move.
    if (!CTextSprite::AnyAnimated())
        return;
    // The index advances only when nothing was erased, so the text that slides into slot i is not
    // skipped. Hidden texts are left alone even when their lifetime has passed.
    for (size_t i = 0; i < Items.size();) {
        CTextSprite* t = Items[i].Get();
        if (t && t->Visible && (t->IsMoving() || t->IsPulsing()) && t->Update(dt) == 0)
            Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void CTextLayer::Render(int32_t passTag) {
    if (Items.empty() || Device.IsNull() || VertexBuffer.IsNull() || IndexBuffer.IsNull())
        return;
    CRenderDevice& device = *Device;
    // The texts of this pass that show, in order: the rounds below, one a
    // font, look only at those (the layer holds every form's texts).
    Shown.clear();
    for (size_t i = 0; i < Items.size(); ++i) {
        const CSharedPtr<CTextSprite>& item = Items[i];
        if (!item.IsNull() && item->Visible && item->PassTag == passTag)
            Shown.push_back(i);
    }
    DrawnFlags.assign(Shown.size(), 0);
    // The fog state is read first so the fog colour, which blended texts may change, can be put
    // back at the end.
    uint32_t fogEnabled = 0, savedFog = 0;
    device.GetRenderState(gpu::Rs::FogEnable, &fogEnabled);
    device.GetRenderState(gpu::Rs::FogColor, &savedFog);
    bool fogChanged = false;

    device.SetRenderState(gpu::Rs::AlphaTestEnable, 1);
    device.SetRenderState(gpu::Rs::AlphaRef, 0);
    device.SetRenderState(gpu::Rs::AlphaFunc, gpu::Cmp::Greater);

    // The first round takes the font of the layer's first text, shown or not.
    CSharedPtr<CTexture> texture = FontTexture(Items[0]);
    size_t start = 0; // in Shown
    bool failed = false;
    // Each round draws the undrawn shown texts whose texture matches `texture`, in Shown order.
    // The first undrawn text with another texture starts the next round. If the first item's font
    // matches no shown text, the first round draws nothing and only finds where the second one
    // starts.
    while (!failed) {
        device.SetTexture(0, texture);
        size_t nextStart = Shown.size();
        for (size_t k = start; k < Shown.size(); ++k) {
            const CSharedPtr<CTextSprite>& item = Items[Shown[k]];
            if (DrawnFlags[k])
                continue;
            if (!SameTexture(FontTexture(item), texture)) {
                if (nextStart == Shown.size())
                    nextStart = k;  // another font: a later round
                continue;
            }
            // This is marked before the glyph count is read, so a text with no glyphs counts as
            // drawn and never starts a later round.
            DrawnFlags[k] = 1;
            const uint32_t n = static_cast<uint32_t>(item->GlyphCount());
            if (n == 0)
                continue;
            gpu::Vertex* vertices = nullptr;
            // Each glyph is a quad of 4 vertices and 6 indices (two triangles): 5 glyphs lock 20
            // vertices and 30 indices and draw 10 triangles.
            if (gpu::Failed(VertexBuffer->Lock(4 * n, &vertices))) {
                failed = true;
                break;
            }
            uint16_t* indices = nullptr;
            // The vertex range is already locked, so it is released before the pass stops. The
            // outer loop then ends, and only the fog colour is restored.
            if (gpu::Failed(IndexBuffer->Lock(6 * n, &indices))) {
                VertexBuffer->Unlock();
                failed = true;
                break;
            }
            // WriteVertices offsets its indices by firstVertex, so each index points into this
            // text's own freshly written range.
            const uint32_t firstVertex = VertexBuffer->GetLastStart();
            const uint32_t firstIndex = IndexBuffer->GetLastStart();
            item->WriteVertices(vertices, indices, firstVertex);
            VertexBuffer->Unlock();
            IndexBuffer->Unlock();

            if (!item->Blending) {
                device.SetRenderState(gpu::Rs::AlphaBlendEnable, 0);
            } else {
                device.SetRenderState(gpu::Rs::AlphaBlendEnable, 1);
                device.SetRenderState(gpu::Rs::SrcBlend, item->SrcBlend);
                device.SetRenderState(gpu::Rs::DestBlend, item->DestBlend);
                // The fog colour set here stays for the following texts until another blended text
                // changes it. fogChanged makes the end of Render put the saved colour back, even
                // after a failed lock.
                if (fogEnabled) {
                    // Fog must not add colour where the text only darkens or adds.
                    const bool black = item->DestBlend == gpu::Blend::One ||
                                       item->DestBlend == gpu::Blend::InvSrcColor;
                    device.SetRenderState(gpu::Rs::FogColor, black ? 0u : savedFog);
                    fogChanged = true;
                }
            }
            device.DrawIndexedPrimitive(gpu::Prim::TriangleList, firstVertex, 4 * n, firstIndex,
                                        2 * n);
        }
        if (nextStart >= Shown.size())
            break;
        start = nextStart;
        texture = FontTexture(Items[Shown[start]]);
    }
    if (fogChanged)
        device.SetRenderState(gpu::Rs::FogColor, savedFog);
}
