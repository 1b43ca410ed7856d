// Tiers, the shop's display of each colour, and the panel's own sprites.
#include <algorithm>

#include "engine/Constants.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "totems/TotemPanel.h"

namespace {

// The question sign's place in the shop picture.
constexpr float kQSignUV[4] = {0.8828125f, 0.359375f, 0.953125f, 0.46875f};
// Depth keys of the panel's own sprites above its bottom.
constexpr int32_t kBaseAbove = 3;
// The three depth keys are each added to BottomZOrder, so the base gets the highest key, the
// covers the middle one and the contours the lowest.
constexpr int32_t kCoverAbove = 2;
constexpr int32_t kContourAbove = 1;

} // namespace

// Gives the sprite a finite life of one over the fade speed, so a speed of 4 leaves 0.25 of life,
// and starts it fading to nothing. A zero or negative speed gives no life at all, and the next
// purge in RetireShopSprites drops the sprite from its list.
void CTotemPanel::RetireSprite(const CSharedPtr<CSpriteQuad>& sprite, float fadeSpeed) {
    sprite->FadeSpeed = fadeSpeed;
    sprite->LifeOn = 1;
    sprite->RemainingLife = fadeSpeed > 0.0f ? 1.0f / fadeSpeed : 0.0f;
    sprite->FadeTo(0.0f);
}

// Only builds and configures the quad. The caller must still add it to a layer. The blend is set
// only when it differs from normal, and the key decides the sprite's depth slot.
CSharedPtr<CSpriteQuad> CTotemPanel::AddPanelSprite(const CVector3& pos, const float size[2],
                                                    uint32_t colour, CSharedPtr<CTexture> texture,
                                                    int32_t blend, int32_t key) {
    CSharedPtr<CSpriteQuad> s(
        new CSpriteQuad(pos.X, pos.Y, pos.Z, size[0], size[1], colour, texture, 1));
    if (blend != CSpriteQuad::BlendNormal)
        s->SetBlend(1, blend);
    s->Key = key;
    return s;
}

// A null figure does nothing. Otherwise every slot in Places and ShopTotems that holds this figure
// is emptied before the figure is disarmed, so neither list keeps a figure that is fading away.
void CTotemPanel::RemoveShopFigure(CSharedPtr<CTotem> figure, float fadeSpeed) {
    if (figure.IsNull())
        return;
    for (CSharedPtr<CTotem>& slot : Places)
        if (slot == figure)
            slot = CSharedPtr<CTotem>();
    for (CSharedPtr<CTotem>& slot : ShopTotems)
        if (slot == figure)
            slot = CSharedPtr<CTotem>();
    Disarm(*figure, fadeSpeed);
}

// Out-of-range colours are ignored. The old figure is removed and the old sprites are retired
// before the new tier is stored, so calling this again with the same tier rebuilds the display
// instead of stacking a second copy. A negative tier shows a darkened outline with a question
// sign, tier 0 shows the colour picture on offer, and any higher tier shows a figure and no
// sprites.
void CTotemPanel::SetTier(int32_t colour, int32_t tier, float fadeSpeed) {
    if (colour < 0 || colour >= kColours)
        return;
    const auto c = static_cast<size_t>(colour);
    if (!ShopTotems[c].IsNull())
        RemoveShopFigure(ShopTotems[c], fadeSpeed);
    RetireShopSprites(ShopSprites[c], fadeSpeed);
    Tiers[c] = tier;

    const ShopPlace& p = Shop[c];
    // Each sprite starts invisible and is recorded in ShopSprites for its colour, so the next
    // SetTier or FadeOutAll can retire it. It joins the shop layer only if that layer exists.
    auto fadeIn = [&](CSharedPtr<CSpriteQuad> s) {
        s->SetAlpha(0.0f);
        s->FadeSpeed = fadeSpeed;
        if (!ShopDisplayLayer().IsNull())
            ShopDisplayLayer()->Add(s);
        ShopSprites[c].push_back(s);
        s->FadeTo(1.0f);
    };
    if (tier < 0) {
        CSharedPtr<CSpriteQuad> dark =
            AddPanelSprite(p.PicPos, p.PicSize, ShopContourDarkColour, TexShopMul,
                           CSpriteQuad::BlendMultiply, ShopZOrder);
        dark->SetFrameRect(0, p.PicUV[0], p.PicUV[1], p.PicUV[2], p.PicUV[3]);
        fadeIn(dark);
        CSharedPtr<CSpriteQuad> outline =
            AddPanelSprite(p.PicPos, p.PicSize, ShopContourColour, TexShopBW,
                           CSpriteQuad::BlendNormal, ShopZOrder - 1);
        outline->SetFrameRect(0, p.PicUV[0], p.PicUV[1], p.PicUV[2], p.PicUV[3]);
        fadeIn(outline);
        // The sign uses its own fixed size and kQSignUV region of the colour shop picture, not the
        // place's picture rectangle.
        const float qSize[2] = {kQSignWidth, kQSignHeight};
        CSharedPtr<CSpriteQuad> sign =
            AddPanelSprite(p.QSignPos, qSize, ShopQSignColour, TexShopColor,
                           CSpriteQuad::BlendNormal, ShopZOrder - 2);
        sign->SetFrameRect(0, kQSignUV[0], kQSignUV[1], kQSignUV[2], kQSignUV[3]);
        fadeIn(sign);
    } else if (tier == 0) {
        CSharedPtr<CSpriteQuad> offer =
            AddPanelSprite(p.PicPos, p.PicSize, ShopAvailableColour, TexShopColor,
                           CSpriteQuad::BlendNormal, ShopZOrder);
        offer->SetFrameRect(0, p.PicUV[0], p.PicUV[1], p.PicUV[2], p.PicUV[3]);
        fadeIn(offer);
    } else {
        // CreateTotem can return null. The slot then stays empty and no position is set.
        ShopTotems[c] = CreateTotem(colour, CTotem::kShopFigure, tier, 1);
        if (!ShopTotems[c].IsNull())
            ShopTotems[c]->SetPosition(p.TotemPos.X, p.TotemPos.Y, p.TotemPos.Z);
    }
}

// Re-applies the stored tier of each colour, which rebuilds each colour's shop display at the
// given fade speed.
void CTotemPanel::RefreshTiers(float fadeSpeed) {
    for (int32_t c = 0; c < kColours; ++c)
        SetTier(c, Tiers[static_cast<size_t>(c)], fadeSpeed);
}

// Counts colours at tier 1 or above, the ones that have figures. For tiers -1, 0, 2 and 1 the
// result is 2.
int32_t CTotemPanel::CountOwnedTotems() const {
    return static_cast<int32_t>(
        std::count_if(Tiers.begin(), Tiers.end(), [](int32_t t) { return t >= 1; }));
}

// Takes the old panel sprites off the layer before clearing the list, so none are left behind. It
// then adds the base, a cover for each colour below tier 1, and then a contour for each such
// colour. All covers go in before any contour.
void CTotemPanel::BuildPanelSprites(int32_t shown) {
    if (!SpriteLayer.IsNull())
        for (const CSharedPtr<CSpriteQuad>& s : PanelSprites)
            SpriteLayer->Remove(s);
    PanelSprites.clear();
    Shown = shown;
    auto add = [&](CSharedPtr<CSpriteQuad> s) {
        s->Shown = shown;
        if (!SpriteLayer.IsNull())
            SpriteLayer->Add(s);
        PanelSprites.push_back(s);
    };
    CSharedPtr<CSpriteQuad> base = AddPanelSprite(
        BasePos, BaseSize, kWhite, TexBase, CSpriteQuad::BlendScreen, BottomZOrder + kBaseAbove);
    base->SetFrameRect(0, BaseUV[0], BaseUV[1], BaseUV[2], BaseUV[3]);
    add(base);
    for (int32_t i = 0; i < kColours; ++i) {
        const DarkCover& d = Dark[static_cast<size_t>(i)];
        if (Tiers[static_cast<size_t>(i)] >= 1)
            continue;
        // A cover whose Texture field is 0 takes its picture from TexBase. Any other value uses
        // TexDark.
        CSharedPtr<CSpriteQuad> cover =
            AddPanelSprite(d.Pos, d.Size, kWhite, d.Texture == 0 ? TexBase : TexDark,
                           CSpriteQuad::BlendMultiply, BottomZOrder + kCoverAbove);
        cover->SetFrameCorners(0, d.UV);
        add(cover);
    }
    for (int32_t i = 0; i < kColours; ++i) {
        const DarkCover& d = Dark[static_cast<size_t>(i)];
        if (Tiers[static_cast<size_t>(i)] >= 1)
            continue;
        CSharedPtr<CSpriteQuad> contour =
            AddPanelSprite(d.ContourPos, d.Size, ContourColour, TexContour,
                           CSpriteQuad::BlendNormal, BottomZOrder + kContourAbove);
        contour->SetFrameRect(0, d.ContourUV[0], d.ContourUV[1], d.ContourUV[2], d.ContourUV[3]);
        add(contour);
    }
}

// A non-zero speed fades the sprites. Hiding leaves each sprite's Shown flag set and only fades it
// to nothing. Showing a hidden sprite marks it dynamic and starts it from alpha 0. A zero speed
// switches at once, and only sprites whose flag differs from show are touched.
void CTotemPanel::Show(int32_t show, float fadeSpeed) {
    Shown = show;
    for (const CSharedPtr<CSpriteQuad>& s : PanelSprites) {
        if (fadeSpeed != 0.0f) {
            s->FadeSpeed = fadeSpeed;
            if (show == 0) {
                s->FadeTo(0.0f);
                continue;
            }
            if (!s->Shown) {
                if (!SpriteLayer.IsNull())
                    SpriteLayer->SetDynamic(s, 1);
                s->Shown = 1;
                s->SetAlpha(0.0f);
            }
            s->FadeTo(1.0f);
        } else if (s->Shown != show) {
            if (!SpriteLayer.IsNull())
                SpriteLayer->SetDynamic(s, show);
            s->Shown = show;
            if (show)
                s->SetAlpha(1.0f);
        }
    }
}

// The slot lists are emptied without disarming their figures. Only the figures in Active are
// disarmed. Shop sprites that are already retiring are sped up to the page's speed, and the
// current ones are retired.
void CTotemPanel::FadeOutAll(float fadeSpeed) {
    for (CSharedPtr<CTotem>& slot : Places)
        slot = CSharedPtr<CTotem>();
    for (CSharedPtr<CTotem>& slot : ShopTotems)
        slot = CSharedPtr<CTotem>();
    for (const CSharedPtr<CTotem>& f : Active)
        Disarm(*f, fadeSpeed);
    // A sprite already fading more slowly than the page would outlive it.
    for (const CSharedPtr<CSpriteQuad>& s : RetiringShopSprites)
        if (s->RemainingLife > 0.0f && s->FadeSpeed < fadeSpeed)
            RetireSprite(s, fadeSpeed);
    for (auto& list : ShopSprites)
        RetireShopSprites(list, fadeSpeed);
}

// First purges sprites whose life has run out from the retiring list. It then retires each sprite
// in the list, moves it to the retiring list and empties the given list.
void CTotemPanel::RetireShopSprites(std::vector<CSharedPtr<CSpriteQuad>>& list, float fadeSpeed) {
    std::erase_if(RetiringShopSprites,
                  [](const CSharedPtr<CSpriteQuad>& s) { return s->RemainingLife <= 0.0f; });
    for (const CSharedPtr<CSpriteQuad>& s : list) {
        RetireSprite(s, fadeSpeed);
        RetiringShopSprites.push_back(s);
    }
    list.clear();
}

// Takes every sprite still in the retiring list off the shop layer, if that layer exists, and
// forgets all of them.
void CTotemPanel::DropShopSprites() {
    const CSharedPtr<CSpriteLayer>& layer = ShopDisplayLayer();
    if (!layer.IsNull())
        for (const CSharedPtr<CSpriteQuad>& s : RetiringShopSprites)
            layer->Remove(s);
    RetiringShopSprites.clear();
}
