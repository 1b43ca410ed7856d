/*
 * Keeps a list of rising, fading text popups and, when display layers are set, mirrors each one as
 * a text sprite and an optional plaque quad. The spawn methods build a CPopup from a style, create
 * its sprite and plaque when the layers allow, hold it under the ceiling and push its state to the
 * sprites. Update ages every popup, drops expired ones from both layers and the list, raises and
 * fades the rest, then updates the message lane. Every change of position or scale goes through
 * KeepUnderCeiling and then ApplyToSprite, so the drawn sprites keep following the model.
 */
#include "playfield/PopupList.h"

#include <algorithm>

#include "engine/BitmapFont.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "engine/TextLayer.h"
#include "engine/TextSprite.h"

namespace {
// The factor labels over Score bonuses are this much smaller than the product.
constexpr float kMarkScale = 0.7f;
// What a text keeps clear of its plaque's edges (the rim and a margin).
constexpr float kPlaqueInset = 24.0f;
// A plaque stands this far behind its text.
constexpr float kPlaqueBehind = 0.5f;
} // namespace

CPopupList::~CPopupList() { Clear(); }

void CPopupList::SetDisplay(CSharedPtr<CTextLayer> layer, CSharedPtr<CBitmapFont> font,
                            int32_t passTag, CSharedPtr<CBitmapFont> titleFont) {
    // Drop runs before the new layers are stored, so each sprite leaves the layer it was added to.
    // The popups stay in the list, undrawn from now on because they no longer have sprites.
    for (CSharedPtr<CPopup>& p : Popups)
        Drop(*p);
    Layer = layer;
    Font = font;
    TitleFont = titleFont;
    PassTag = passTag;
}

void CPopupList::SpawnText(CSharedPtr<CPopup>& out, const std::string& text,
                           const CPopupStyle& style, int32_t styleIndex, float x, float y,
                           float z) {
    CSharedPtr<CPopup> popup(new CPopup);
    popup->Text = text;
    popup->Position = CVector3(x, y, z);
    popup->Style = styleIndex;
    popup->Colour = style.Colour;
    popup->Scale = style.Scale;
    popup->RiseSpeed = style.RiseSpeed;
    // A style with zero or negative lifetime gets one second, because otherwise the popup would be
    // dropped on its first Update.
    popup->Lifetime = style.Lifetime > 0.0f ? style.Lifetime : 1.0f;
    // Without a layer or a font the popup is only a model: it has no sprite and no plaque, and
    // TextBoxOf reports its point.
    if (!Layer.IsNull() && !Font.IsNull()) {
        CSharedPtr<CTextSprite> sprite(
            new CTextSprite(style.TitleFace && !TitleFont.IsNull() ? TitleFont : Font));
        sprite->PassTag = PassTag;
        sprite->Alignment = CTextSprite::AlignCentre;
        sprite->Colour = popup->Colour;
        sprite->SetText(text);
        sprite->Build(popup->Scale, popup->Scale);
        popup->Sprite = sprite;
        Layer->Add(sprite);
        if (style.Plaque && !PlaqueLayer.IsNull() && !PlaquePicture.IsNull()) {
            const CSpriteQuad& from = *PlaquePicture;
            // The plaque is a fresh quad with the stored picture's size and texture, kPlaqueBehind
            // further along z than the text. ApplyToSprite re-centres it on every change.
            CSharedPtr<CSpriteQuad> plaque(new CSpriteQuad(x, y, z + kPlaqueBehind, from.Width,
                                                           from.Height, 0xFFFFFFFFu, from.Texture,
                                                           1));
            if (from.Frames.size() >= 4)
                plaque->SetFrameCorners(0, from.Frames.data());
            // Depth test and depth writes are off, so the plaque's order among blended sprites
            // rests on its Key.
            plaque->DepthTest = plaque->DepthWrite = 0;
            // Over the board's other blended sprites.
            plaque->Key = CSpriteLayer::kLowestKey + 1;
            popup->Plaque = plaque;
            PlaqueLayer->Add(plaque);
        }
    }
    // The ceiling is checked before the first ApplyToSprite, so the sprite never shows above it.
    // The check needs the sprite and plaque already built, because InkOf measures them.
    KeepUnderCeiling(*popup);
    ApplyToSprite(*popup);
    Popups.push_back(popup);
    // The caller shares the popup the list holds and may Rescale or MoveBy it. After it expires it
    // is out of the list and has no sprites.
    out = popup;
}

void CPopupList::SpawnNumberPopup(CSharedPtr<CPopup>& out, int32_t points, int32_t style, float x,
                                  float y, float z) {
    // The last valid index, or 0 for an empty table. With 5 styles, last is 4, so a style of 9
    // becomes 4 and -2 becomes 0.
    const int32_t last = std::max<int32_t>(static_cast<int32_t>(Styles->Styles.size()) - 1, 0);
    const int32_t index = std::clamp(style, 0, last);
    SpawnText(out, std::to_string(points), Styles->StyleAt(index), index, x, y, z);
}

void CPopupList::SpawnMultiplierPopup(CSharedPtr<CPopup>& out, int32_t points, int32_t product,
                                      const std::vector<CScoreBonusMark>& bonuses, float x,
                                      float y, float z) {
    // For example, points 120 and product 6 read "120 x 6". The index is -1 because the multiplier
    // style is not a table entry.
    SpawnText(out, std::to_string(points) + " x " + std::to_string(product), Styles->Multiplier,
              -1, x, y, z);
    // This copy leaves the table's style untouched, so a multiplier scale of 1.0 gives labels at
    // 0.7.
    CPopupStyle small = Styles->Multiplier;
    small.Scale *= kMarkScale;
    for (const CScoreBonusMark& mark : bonuses) {
        CSharedPtr<CPopup> label;
        // Each label stands at its own bonus's point, not at (x, y, z). Only the list keeps it
        // once the local handle goes.
        SpawnText(label, "x" + std::to_string(mark.Value), small, -1, mark.X, mark.Y, mark.Z);
    }
}

void CPopupList::Update(float dt) {
    // Erasing shifts the later popups down, so i advances only past a popup that stays.
    for (size_t i = 0; i < Popups.size();) {
        CPopup& p = *Popups[i];
        p.Age += dt;
        // The negated test also expires a popup whose age or lifetime is NaN.
        if (!(p.Age < p.Lifetime)) {
            Drop(p);
            Popups.erase(Popups.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        p.Position.Y += p.RiseSpeed * dt;
        // A popup that has risen into the ceiling stays pressed just under it for the rest of its
        // life.
        KeepUnderCeiling(p);
        // Full strength for the first half of its life, then a linear fade.
        const float half = 0.5f * p.Lifetime;
        // With a lifetime of 2, half is 1. Age 0.5 gives 1, age 1.5 gives 0.5, and age 1.9 gives
        // 0.1.
        p.Alpha = p.Age < half ? 1.0f : std::clamp(1.0f - (p.Age - half) / half, 0.0f, 1.0f);
        ApplyToSprite(p);
        ++i;
    }
    Messages.Update();
}

void CPopupList::Clear() {
    for (CSharedPtr<CPopup>& p : Popups)
        Drop(*p);
    Popups.clear();
    // The display, plaque, styles and ceiling are kept, so new popups draw as before.
    Messages.Clear();
}

void CPopupList::GiveWay() {
    Messages.GiveWay();
    for (const CSharedPtr<CPopup>& p : Popups)
        FadeWithin(*p, CMessageLane::kGiveWayFade);
}

void CPopupList::FadeWithin(CPopup& p, float seconds) {
    // A popup whose remaining life is already within `seconds` keeps its own timing.
    if (!(p.Lifetime - p.Age > seconds))
        return;
    // Into the fade of a life that ends `seconds` from now, at the strength it
    // has: with `a` that strength, the fade's linear fall 2 - 2 age / life
    // reads `a` at an age of life - seconds when life = 2 seconds / a.
    const float a = std::clamp(p.Alpha, 0.0f, 1.0f);
    if (!(a > 0.0f)) {
        // A popup already invisible expires on the next Update, since any dt of zero or more
        // leaves Age not below Lifetime.
        p.Lifetime = p.Age;
        return;
    }
    // With seconds 0.5 and alpha 0.5, Lifetime becomes 2 and Age 1.5. The fade reads 1 - 0.5/1 =
    // 0.5 and reaches 0 half a second later. With alpha 1, Age lands exactly at half-life.
    p.Lifetime = 2.0f * seconds / a;
    p.Age = p.Lifetime - seconds;
}

void CPopupList::SetPlaque(CSharedPtr<CSpriteLayer> layer, const CSpriteQuad& picture) {
    PlaqueLayer = layer;
    // Only the copy's size, texture and frame are read later; it stands at the origin, and the
    // caller's quad is not kept.
    PlaquePicture = CSharedPtr<CSpriteQuad>(
        new CSpriteQuad(0.0f, 0.0f, 0.0f, picture.Width, picture.Height, 0xFFFFFFFFu,
                        picture.Texture, 1));
    if (picture.Frames.size() >= 4)
        PlaquePicture->SetFrameCorners(0, picture.Frames.data());
}

bool CPopupList::PlaqueRoom(float& width, float& height) const {
    if (PlaqueLayer.IsNull() || PlaquePicture.IsNull())
        return false;
    // A 200 by 100 picture leaves 152 by 52. A side shorter than 48 gives 0.
    width = std::max(PlaquePicture->Width - 2.0f * kPlaqueInset, 0.0f);
    height = std::max(PlaquePicture->Height - 2.0f * kPlaqueInset, 0.0f);
    return true;
}

void CPopupList::SetCeiling(float top) {
    Ceiling = top;
    // Popups already shown are lowered on their next Update, Rescale or MoveBy, not here.
    HasCeiling = true;
}

CLaneBox CPopupList::InkOf(const CPopup& popup) const {
    const CLaneBox ink = TextBoxOf(popup);
    if (popup.Plaque.IsNull())
        return ink;
    // The plaque stands centred behind the letters.
    const float x = (ink.Left + ink.Right) / 2.0f, y = (ink.Bottom + ink.Top) / 2.0f;
    const float w = popup.Plaque->Width / 2.0f, h = popup.Plaque->Height / 2.0f;
    return CLaneBox{x - w, y - h, x + w, y + h};
}

CLaneBox CPopupList::TextBoxOf(const CPopup& popup) {
    const CVector3& at = popup.Position;
    if (popup.Sprite.IsNull() || popup.Sprite->GlyphCount() == 0)
        return CLaneBox{at.X, at.Y, at.X, at.Y};
    // The sprite's layout, where the popup stands.
    const CTextSprite::Box b = popup.Sprite->LayoutBox();
    // The layout box sits at the sprite's stored position. Shifting it by the difference makes the
    // box follow popup.Position even before ApplyToSprite copies it over, which KeepUnderCeiling
    // relies on.
    const float dx = at.X - popup.Sprite->Position.X, dy = at.Y - popup.Sprite->Position.Y;
    return CLaneBox{b.Left + dx, b.Bottom + dy, b.Right + dx, b.Top + dy};
}

void CPopupList::Rescale(CPopup& popup, float scale) {
    popup.Scale = scale;
    if (!popup.Sprite.IsNull())
        popup.Sprite->Build(scale, scale);
    KeepUnderCeiling(popup);
    ApplyToSprite(popup);
}

void CPopupList::MoveBy(CPopup& popup, float dy) {
    popup.Position.Y += dy;
    KeepUnderCeiling(popup);
    ApplyToSprite(popup);
}

void CPopupList::KeepUnderCeiling(CPopup& popup) {
    if (!HasCeiling)
        return;
    // With the ceiling at 300 and the ink top at 320, over is 20 and the popup drops by 20. The
    // plaque is centred on the text, so the whole box moves with it.
    const float over = InkOf(popup).Top - Ceiling;
    if (over > 0.0f)
        popup.Position.Y -= over;
}

void CPopupList::Drop(CPopup& popup) {
    if (!Layer.IsNull() && !popup.Sprite.IsNull())
        Layer->Remove(popup.Sprite);
    // The handles are cleared even without a layer, so a dropped popup is undrawn and a second
    // Drop finds nothing to remove.
    popup.Sprite = CSharedPtr<CTextSprite>();
    if (!PlaqueLayer.IsNull() && !popup.Plaque.IsNull())
        PlaqueLayer->Remove(popup.Plaque);
    popup.Plaque = CSharedPtr<CSpriteQuad>();
}

void CPopupList::ApplyToSprite(CPopup& popup) {
    if (popup.Sprite.IsNull())
        return;
    popup.Sprite->Position = popup.Position;
    popup.Sprite->FadeAlpha = popup.Alpha;
    popup.Sprite->ApplyColour();
    if (popup.Plaque.IsNull())
        return;
    // The plaque is re-centred on the text box, kPlaqueBehind behind the popup's z, and fades with
    // the same alpha.
    const CLaneBox box = InkOf(popup);
    popup.Plaque->Position = CVector3((box.Left + box.Right) / 2.0f, (box.Bottom + box.Top) / 2.0f,
                                      popup.Position.Z + kPlaqueBehind);
    popup.Plaque->SetAlpha(popup.Alpha);
}
