// The star bank, the item slots, the covers over tiers not yet on sale, and
// the player's clicks and drags.
#include <algorithm>
#include <cmath>

#include "audio/SoundBank.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "engine/TextSprite.h"
#include "screens/ScreensManager.h"
#include "screens/ShopScreen.h"
#include "ui/UxForm.h"
#include "ui/UxWindow.h"

namespace {

// Multiplying a texel coordinate by this maps 512 to 1, so the cover rectangle reaches
// SetFrameRect as a fraction of a 512-texel texture.
constexpr float kInputTexel = 1.0f / 512.0f;
// A bank token's width: tokens stand this far apart while the bank has room.
constexpr float kBankStep = 48.0f;
// The first bank token's centre sits this far in from the bank's left edge, and when tokens are
// squeezed the last one's centre sits this far in from the right edge.
constexpr float kBankHalf = kBankStep / 2.0f;
constexpr float kCoverSize = 28.0f;
constexpr float kCoverRect[4] = {392.0f, 392.0f, 448.0f, 448.0f};
// Added to the resting token depth in BuildSlotCovers, so covers sit slightly behind the stars at
// the same z level.
constexpr float kCoverBehind = 0.1f;
// Item 1's covers are drawn one key later than the others'.
constexpr int32_t kCoverOrder = 2;
// Item 1's covers get key order + 1 and every other item's covers get order + 2.
constexpr int32_t kItemOneCoverOrder = 1;
// Seeds the rightmost search, so any real token x beats it.
constexpr float kFarLeft = -1000000.0f;

} // namespace

// ---------------------------------------------------------------------------
// Helpers

bool CShopScreen::Hit(const CSharedPtr<CUxWindow>& c, float x, float y) {
    // A null window is never hit.
    if (c.IsNull())
        return false;
    // The test uses a box centred on Position, with the left and lower edges excluded and the
    // right and upper edges included. For example, Position.X 100 and Width 40 accept x in (80,
    // 120]. Two controls that share an edge therefore never both claim the same point.
    const float hw = c->Width / 2.0f, hh = c->Height / 2.0f;
    return c->Position.X - hw < x && x <= c->Position.X + hw && c->Position.Y - hh < y &&
           y <= c->Position.Y + hh;
}

// Picks one of four per-item window lists by code. Any code other than sell, buy or picture,
// including kCodePlate, falls through to ShopItemList220. It returns a null handle when screens is
// null, the item is invalid or the list is too short, and the callers' Hit treats that handle as a
// miss.
CSharedPtr<CUxWindow> CShopScreen::Control(int32_t code, int32_t item) const {
    if (screens.IsNull() || !CUpgradeState::IsItem(item))
        return CSharedPtr<CUxWindow>();
    const CScreensManager& s = *screens;
    const CWindowList* list = code == kCodeSell      ? &s.ShopItemList20
                              : code == kCodeBuy     ? &s.ShopItemList40
                              : code == kCodePicture ? &s.ShopItemList200
                                                     : &s.ShopItemList220;
    return ItemIndex(item) < list->size() ? (*list)[ItemIndex(item)] : CSharedPtr<CUxWindow>();
}

int32_t CShopScreen::FormOrder() const {
    // Falls back to 0 when there is no shop form, so star keys are then just StarsZOrderShift.
    return screens.IsNull() || screens->Form(CScreensManager::kShop).IsNull()
               ? 0
               : screens->Form(CScreensManager::kShop)->ZOrder;
}

float CShopScreen::FormDepth() const {
    return screens.IsNull() || screens->Form(CScreensManager::kShop).IsNull()
               ? 0.0f
               : screens->Form(CScreensManager::kShop)->Position.Z;
}

bool CShopScreen::FormTakesInput() const {
    // The form must be both Enabled and Active, and OnButtonDown and OnButtonUp do nothing
    // otherwise.
    return !screens.IsNull() && !screens->Form(CScreensManager::kShop).IsNull() &&
           screens->Form(CScreensManager::kShop)->Enabled &&
           screens->Form(CScreensManager::kShop)->Active;
}

void CShopScreen::PlaySound(bool explosion) const {
    if (screens.IsNull() || screens->Sounds().IsNull())
        return;
    CSoundBank& bank = *screens->Sounds();
    // An explosion plays the Explode2 group and everything else plays Upgrade, always at position
    // 0.
    bank.PlaySampleAt(bank.Group(explosion ? ESound::Explode2 : ESound::Upgrade), 0.0f, 0, 0);
}

// A negative item counts tokens of the given state on every item.
int32_t CShopScreen::CountTokens(int32_t state, int32_t item) const {
    return static_cast<int32_t>(std::count_if(stars.begin(), stars.end(), [&](const auto& t) {
        return t->state == state && (item < 0 || t->item == item);
    }));
}

// Returns stars.size() when nothing matches, and every caller tests for that before indexing.
size_t CShopScreen::FindToken(int32_t state, int32_t item) const {
    for (size_t k = 0; k < stars.size(); ++k)
        if (stars[k]->state == state && (item < 0 || stars[k]->item == item))
            return k;
    return stars.size();
}

// Finds the on-item token of this item with the largest x, keeping the first one on ties. It
// returns stars.size() when the item has no resting tokens. Selling and picking up always take
// this token.
size_t CShopScreen::RightmostOnItem(int32_t item) const {
    size_t best = stars.size();
    float bestX = kFarLeft;
    for (size_t k = 0; k < stars.size(); ++k)
        if (stars[k]->state == CShopStar::kOnItem && stars[k]->item == item &&
            stars[k]->x > bestX) {
            bestX = stars[k]->x;
            best = k;
        }
    return best;
}

// Every state change replaces a token with a fresh one built here. The fresh token is wired to the
// effects manager, the sprite layer and textures 3, 4 and 5, and takes the tail settings from the
// layout.
CSharedPtr<CShopStar> CShopScreen::NewToken() const {
    CSharedPtr<CShopStar> t(new CShopStar());
    t->Attach(effectsB, sprites, textures[3], textures[4], textures[5]);
    t->SetTail(layout.StarTailSize, layout.StarTailIntensity, layout.StarTailColor);
    return t;
}

// When n tokens fit at the full step, they get the full step. Otherwise they are squeezed so the
// first and last centres stay kBankHalf inside the bank. For example, width 200 and n 6 gives 288
// > 200, so the spacing is (200 − 48) / 5 = 30.4 and the last centre lands at X + 176 = X + 200 −
// 24.
float CShopScreen::BankSpacing(int32_t n) const {
    const float w = layout.StarsSrcPanel.Z;
    if (static_cast<float>(n) * kBankStep <= w)
        return kBankStep;
    // One token needs no spacing, however narrow the bank.
    return n <= 1 ? 0.0f : (w - kBankStep) / static_cast<float>(n - 1);
}

CVector3 CShopScreen::BankSlot(int32_t k) const {
    const CVector3& b = layout.StarsSrcPanel;
    // Spacing depends on the current upgrades.stars, so every slot moves when the count changes.
    // That is why each change to the count is followed by RelayoutBank.
    const float s = BankSpacing(upgrades.stars);
    // Flooring and then adding 0.5 puts each token centre on a pixel centre.
    return CVector3(std::floor(b.X + kBankHalf + static_cast<float>(k) * s) + 0.5f, b.Y,
                    FormDepth() + layout.StarsZShift);
}

// Gives the point where a flight to or from bank slot m starts or ends. It uses the unsqueezed
// step when m + 1 tokens fit, and otherwise pins the point to the last slot at the right edge. For
// example, width 200 gives m 3 → X + 168 and m 4 → X + 176. The point is then offset by
// StarStationToFly and placed one unit of z nearer, like other flights.
CVector3 CShopScreen::BankEntry(int32_t m) const {
    const CVector3& b = layout.StarsSrcPanel;
    float x = static_cast<float>(m + 1) * kBankStep <= b.Z
                  ? b.X + kBankHalf + static_cast<float>(m) * kBankStep
                  : b.X + b.Z - kBankHalf;
    x += layout.StarStationToFly[0];
    return CVector3(x, b.Y - layout.StarStationToFly[1], FormDepth() + layout.StarsZShift - 1.0f);
}

CVector3 CShopScreen::ItemSlot(int32_t item, int32_t j, bool flying) const {
    const CSharedPtr<CUxWindow> c = Control(kCodeSell, item);
    // Invalid items are treated as having 3 tiers.
    const int32_t tiers = CUpgradeState::IsItem(item) ? upgrades.tierCount[ItemIndex(item)] : 3;
    // Clamping puts an index past the last tier onto the last slot.
    const int32_t place = std::clamp(j, 0, tiers - 1);
    // The layout tables cover 3 and 4 tiers. Lower counts use the 3-tier row and higher counts use
    // the 4-tier row.
    const float* shift = layout.StarShift[std::clamp(tiers, 3, 4) - 3][place];
    const float z = FormDepth() + layout.StarsZShift - (flying ? 1.0f : 0.0f);
    // Without a sell control, the shift alone is the position.
    if (c.IsNull())
        return CVector3(shift[0], shift[1], z);
    return CVector3(c->Position.X + shift[0], c->Position.Y + shift[1], z);
}

// ---------------------------------------------------------------------------
// Tokens

void CShopScreen::BuildStars(float speed) {
    // Discards every token, including ones in flight, and rebuilds purely from upgrades: one token
    // per owned tier on each item, then one per banked star. A negative tier yields no tokens.
    stars.clear();
    const int32_t order = FormOrder() + layout.StarsZOrderShift;
    for (int32_t item = 0; item < kItems; ++item)
        for (int32_t j = 0; j < upgrades.tier[ItemIndex(item)]; ++j) {
            CSharedPtr<CShopStar> t = NewToken();
            const CVector3 p = ItemSlot(item, j, false);
            t->RestOnItem(p.X, p.Y, p.Z, order);
            t->item = item;
            t->Fade(true, speed);
            stars.push_back(t);
        }
    for (int32_t k = 0; k < upgrades.stars; ++k) {
        CSharedPtr<CShopStar> t = NewToken();
        const CVector3 p = BankSlot(k);
        t->RestInBank(p.X, p.Y, p.Z, order);
        t->Fade(true, speed);
        stars.push_back(t);
    }
}

// Only bank tokens are replaced, because their slots depend on the count. Tokens in other states
// keep their places. The rebuilt bank tokens appear at once, without a fade.
void CShopScreen::RelayoutBank() {
    stars.erase(std::remove_if(stars.begin(), stars.end(),
                               [](const auto& t) { return t->state == CShopStar::kInBank; }),
                stars.end());
    const int32_t order = FormOrder() + layout.StarsZOrderShift;
    for (int32_t k = 0; k < upgrades.stars; ++k) {
        CSharedPtr<CShopStar> t = NewToken();
        const CVector3 p = BankSlot(k);
        t->RestInBank(p.X, p.Y, p.Z, order);
        stars.push_back(t);
    }
}

// Replaces the token at index, which must be valid, with a resting one. A kToItem token takes the
// slot numbered by the current tier and then raises the tier by one. Every other state counts as
// reaching the bank.
void CShopScreen::Arrive(size_t index) {
    const CSharedPtr<CShopStar> from = stars[index];
    CSharedPtr<CShopStar> t = NewToken();
    const int32_t order = FormOrder() + layout.StarsZOrderShift;
    if (from->state == CShopStar::kToItem) {
        const int32_t item = from->item;
        const CVector3 p = ItemSlot(item, upgrades.tier[ItemIndex(item)], false);
        t->RestOnItem(p.X, p.Y, p.Z, order);
        t->item = item;
        stars[index] = t;
        SetItemTier(item, upgrades.tier[ItemIndex(item)] + 1, 0);
        RefreshItemButtons();
        PlaySound(false);
        return;
    }
    // This slot is only provisional. RelayoutBank removes every kInBank token, this one included,
    // and rebuilds the bank for the raised count.
    const CVector3 p = BankSlot(0);
    t->RestInBank(p.X, p.Y, p.Z, order);
    stars[index] = t;
    ++upgrades.stars;
    RelayoutBank();
    RefreshItemButtons();
}

void CShopScreen::CommitPendingStars() {
    // Every token first, then the bank laid out once: laying it out rebuilds
    // the bank's tokens, which must not happen under the loop.
    bool toBank = false, toItems = false;
    // Returning and dragged tokens all raise the bank count. Each kToItem token reads the tier
    // afresh, so two tokens bound for one item take successive slots. For example, from tier 1
    // they land at slots 1 and 2 and leave tier 3.
    const int32_t order = FormOrder() + layout.StarsZOrderShift;
    for (CSharedPtr<CShopStar>& token : stars) {
        const int32_t state = token->state;
        if (state == CShopStar::kDropReturn || state == CShopStar::kSaleReturn ||
            state == CShopStar::kDragged) {
            CSharedPtr<CShopStar> t = NewToken();
            const CVector3 p = BankSlot(0);
            t->RestInBank(p.X, p.Y, p.Z, order);
            token = t;
            ++upgrades.stars;
            toBank = true;
        } else if (state == CShopStar::kToItem) {
            const int32_t item = token->item;
            CSharedPtr<CShopStar> t = NewToken();
            const CVector3 p = ItemSlot(item, upgrades.tier[ItemIndex(item)], false);
            t->RestOnItem(p.X, p.Y, p.Z, order);
            t->item = item;
            token = t;
            SetItemTier(item, upgrades.tier[ItemIndex(item)] + 1, 0);
            toItems = true;
        }
    }
    if (toBank)
        RelayoutBank();
    if (toBank || toItems)
        RefreshItemButtons();
}

// A nonzero up buys a tier with a star and zero sells one. The method returns 1 when a token was
// launched and 0 otherwise.
int32_t CShopScreen::OnItemClick(int32_t item, int32_t up) {
    if (!CUpgradeState::IsItem(item))
        return 0;
    const size_t i = ItemIndex(item);
    const int32_t order = FormOrder() + layout.StarsZOrderShift;
    if (up) {
        // An item not on sale (absent, or nothing offered) takes no star.
        if (upgrades.tier[i] < 0 || upgrades.offered[i] < 1)
            return 0;
        // Stars already flying to this item count as owned, so rapid clicks cannot exceed the
        // offer. For example, with offered 3, tier 1 and one star in flight, pending is 2 and the
        // click is allowed. The next click makes pending 3 and is refused.
        const int32_t pending = upgrades.tier[i] + CountTokens(CShopStar::kToItem, item);
        if (upgrades.offered[i] <= pending)
            return 0;
        // The bank is used first. With an empty bank, the first token flying back is caught
        // mid-air and redirected from where it is.
        const bool fromBank = upgrades.stars >= 1;
        size_t source = stars.size();
        CVector3 start;
        if (fromBank) {
            source = FindToken(CShopStar::kInBank);
            // The flight starts where the top bank star stands, computed before the count drops.
            start = BankEntry(upgrades.stars - 1);
        } else {
            for (size_t k = 0; k < stars.size() && source == stars.size(); ++k)
                if (stars[k]->IsReturning())
                    source = k;
            if (source < stars.size())
                start = CVector3(stars[source]->x, stars[source]->y, stars[source]->z);
        }
        if (source >= stars.size())
            return 0;
        CSharedPtr<CShopStar> t = NewToken();
        const CVector3 to = ItemSlot(item, pending, true);
        t->FlyToItem(start.X, start.Y, start.Z, to.X, to.Y, to.Z, layout.StarFlySpeed, order);
        t->item = item;
        // The source token is replaced in place. The count must drop before RelayoutBank, because
        // that method reads upgrades.stars to rebuild the remaining bank tokens.
        stars[source] = t;
        if (fromBank) {
            --upgrades.stars;
            RelayoutBank();
        }
        RefreshItemButtons();
        return 1;
    }
    if (upgrades.tier[i] < 1)
        return 0;
    // Selling lowers the tier at once. The token flies to BankEntry(upgrades.stars), the slot the
    // star will fill, and the bank count rises only when the star lands in Arrive or
    // CommitPendingStars.
    const size_t source = RightmostOnItem(item);
    if (source >= stars.size())
        return 0;
    const CShopStar& from = *stars[source];
    CSharedPtr<CShopStar> t = NewToken();
    const CVector3 to = BankEntry(upgrades.stars);
    t->FlyBackFromItem(from.x, from.y, from.z, to.X, to.Y, to.Z, layout.StarFlySpeed, order);
    stars[source] = t;
    SetItemTier(item, upgrades.tier[i] - 1, 0);
    PlaySound(false);
    RefreshItemButtons();
    return 1;
}

void CShopScreen::OnButtonDown(float x, float y) {
    if (!FormTakesInput())
        return;
    const int32_t order = FormOrder() + layout.StarsZOrderShift;
    // Dragged tokens sit one unit of z nearer, like flying ones.
    const float z = FormDepth() + layout.StarsZShift - 1.0f;
    // The bank is tested before the items. Pressing it while holding stars lifts one as a dragged
    // token at the pointer.
    if (upgrades.stars > 0 && Hit(screens->ShopControl7, x, y)) {
        const size_t source = FindToken(CShopStar::kInBank);
        if (source >= stars.size())
            return;
        CSharedPtr<CShopStar> t = NewToken();
        t->StartDrag(x, y, z, order);
        stars[source] = t;
        --upgrades.stars;
        RelayoutBank();
        return;
    }
    for (int32_t item = 0; item < kItems; ++item) {
        // An item counts only when the press is on its plate or picture. An item with no resting
        // token is skipped, so a later item under the same point can still be picked.
        if (!Hit(Control(kCodePlate, item), x, y) && !Hit(Control(kCodePicture, item), x, y))
            continue;
        const size_t source = RightmostOnItem(item);
        if (source >= stars.size())
            continue;
        CSharedPtr<CShopStar> t = NewToken();
        t->StartDrag(x, y, z, order);
        stars[source] = t;
        // Picking a star off an item lowers its tier immediately, just as selling does.
        SetItemTier(item, upgrades.tier[ItemIndex(item)] - 1, 0);
        RefreshItemButtons();
        PlaySound(false);
        return;
    }
}

void CShopScreen::OnButtonUp(float x, float y) {
    if (!FormTakesInput())
        return;
    // Only the first dragged token is considered for an item drop.
    const size_t dragged = FindToken(CShopStar::kDragged);
    if (dragged >= stars.size())
        return;
    const int32_t order = FormOrder() + layout.StarsZOrderShift;
    // Releasing over the bank skips the item search, so the token flies back.
    if (!Hit(screens->ShopControl7, x, y)) {
        for (int32_t item = 0; item < kItems; ++item) {
            const bool over =
                Hit(Control(kCodePlate, item), x, y) || Hit(Control(kCodePicture, item), x, y) ||
                Hit(Control(kCodeSell, item), x, y) || Hit(Control(kCodeBuy, item), x, y);
            const size_t i = ItemIndex(item);
            if (!over || upgrades.tier[i] < 0 || upgrades.offered[i] < 1)
                continue;
            const int32_t pending = upgrades.tier[i] + CountTokens(CShopStar::kToItem, item);
            // Both the owned tier and the owned tier plus stars in flight must stay below the
            // offer.
            if (upgrades.tier[i] >= upgrades.offered[i] || pending >= upgrades.offered[i])
                continue;
            const CShopStar& from = *stars[dragged];
            CSharedPtr<CShopStar> t = NewToken();
            const CVector3 to = ItemSlot(item, pending, true);
            t->FlyToItem(from.x, from.y, from.z, to.X, to.Y, to.Z, layout.StarFlySpeed, order);
            t->item = item;
            stars[dragged] = t;
            // Only the first matching item takes the token.
            break;
        }
    }
    // Any token still dragged, whether the drop missed or was refused, flies back to the slot it
    // will fill. The bank count rises only on arrival.
    for (CSharedPtr<CShopStar>& token : stars) {
        if (token->state != CShopStar::kDragged)
            continue;
        CSharedPtr<CShopStar> t = NewToken();
        const CVector3 to = BankEntry(upgrades.stars);
        t->FlyBackFromDrop(token->x, token->y, token->z, to.X, to.Y, to.Z, layout.StarFlySpeed,
                           order);
        token = t;
    }
}

// ---------------------------------------------------------------------------
// Covers

void CShopScreen::BuildSlotCovers(float speed) {
    // Adds one cover per tier beyond the offer on each item, in item order and then tier order.
    // For example, 4 tiers with offered 1 give covers at k 1, 2 and 3. RevealNewOffers relies on
    // this grouping.
    const int32_t order = FormOrder() + layout.StarsZOrderShift;
    const float z = FormDepth() + layout.StarsZShift + kCoverBehind;
    // The alpha byte is DisabledAlpha × 255, floored and masked to 8 bits, laid over white. For
    // example, 0.5 gives 127, so the colour is 0x7FFFFFFF.
    const uint32_t dimmed =
        (static_cast<uint32_t>(std::floor(layout.DisabledAlpha * 255.0f)) & 0xFFu) << 24 |
        0x00FFFFFFu;
    for (int32_t item = 0; item < kItems; ++item) {
        const size_t i = ItemIndex(item);
        const int32_t tiers = upgrades.tierCount[i];
        // Items with no offer get dimmed covers.
        const uint32_t colour = upgrades.offered[i] > 0 ? kOpaqueWhite : dimmed;
        const CSharedPtr<CUxWindow> c = Control(kCodeSell, item);
        const float cx = c.IsNull() ? 0.0f : c->Position.X;
        const float cy = c.IsNull() ? 0.0f : c->Position.Y;
        for (int32_t k = std::min(std::max(upgrades.offered[i], 0), tiers); k < tiers; ++k) {
            const float* shift = layout.StubShift[std::clamp(tiers, 3, 4) - 3][k];
            CSharedPtr<CSpriteQuad> cover(new CSpriteQuad(
                cx + shift[0], cy + shift[1], z, kCoverSize, kCoverSize, colour, textures[3], 1));
            cover->SetFrameRect(0, kCoverRect[0] * kInputTexel, kCoverRect[1] * kInputTexel,
                                kCoverRect[2] * kInputTexel, kCoverRect[3] * kInputTexel);
            cover->Key = order + (item == 1 ? kItemOneCoverOrder : kCoverOrder);
            AddFadingIn(cover, speed);
            covers.push_back(cover);
        }
    }
}

// Snapshots the old offers and then applies the new level. For each item whose offer rose, an
// unowned item gets tier 0, and a first-time offer turns the item's controls opaque. Its covers
// for newly offered tiers then move from covers to stubs. Decorations are tinted afterwards for
// every item offered for the first time.
void CShopScreen::RevealNewOffers(int32_t lvl) {
    const std::vector<int32_t> old = upgrades.offered;
    upgrades.SetOfferedTiers(lvl);
    // Holds the index in covers where the current item's group starts.
    size_t base = 0;
    for (int32_t item = 0; item < kItems; ++item) {
        const size_t i = ItemIndex(item);
        const int32_t tiers = upgrades.tierCount[i];
        if (old[i] < upgrades.offered[i]) {
            if (upgrades.tier[i] < 0)
                SetItemTier(item, 0, 1);
            if (old[i] < 1)
                for (int32_t code : {kCodePicture, kCodeSell, kCodeBuy})
                    if (const CSharedPtr<CUxWindow> w = Control(code, item); !w.IsNull())
                        w->SetColour(kOpaqueWhite);
        }
        // The number of covers removed is n − o. For example, with 4 tiers, old offer 1 and new
        // offer 3, o is 1 and n is 3. Two covers move to stubs, and base then advances by 4 − 3 =
        // 1 for the cover that stays.
        const int32_t o = std::clamp(old[i], 0, tiers),
                      n = std::clamp(upgrades.offered[i], 0, tiers);
        if (o < n) {
            // An item offered for the first time has its covers brightened from dimmed to opaque.
            if (old[i] < 1)
                for (size_t k = base; k < base + ItemIndex(tiers - o) && k < covers.size(); ++k)
                    covers[k]->SetColour(kOpaqueWhite);
            // Erasing always at base works because later covers shift down. This removes the
            // item's lowest-tier covers first.
            for (int32_t k = 0; k < n - o && base < covers.size(); ++k) {
                stubs.push_back(covers[base]);
                covers.erase(covers.begin() + static_cast<std::ptrdiff_t>(base));
            }
        }
        // Skips the covers that stay for this item, reaching the start of the next item's group.
        if (tiers - n > 0)
            base += ItemIndex(tiers - n);
    }
    // True for an item that has an offer now but had none before.
    auto newly = [&](int32_t item) {
        return upgrades.offered[ItemIndex(item)] > 0 && old[ItemIndex(item)] < 1;
    };
    if (newly(CUpgradeState::kItemLevelTime))
        TintDecorations(0, true);
    if (newly(CUpgradeState::kItemSeconds)) {
        TintDecorations(1, true);
        // Needs at least two sandbox sprites: the first turns white and the second takes the glass
        // colour.
        if (sandboxSprites.size() >= 2) {
            sandboxSprites[0]->SetColour(kOpaqueWhite);
            sandboxSprites[1]->SetColour(layout.SandboxGlassColor);
        }
        if (!sandboxDust.IsNull())
            MakeDust(1.0f);
        if (!note.IsNull()) {
            note->Colour = layout.SandboxNoteColor;
            note->ApplyColour();
        }
    }
    if (newly(CUpgradeState::kItemCount))
        TintDecorations(2, true);
    RefreshItemButtons();
}
