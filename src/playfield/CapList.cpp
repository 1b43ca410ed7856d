/*
 * Holds shared handles to a board's caps and drives them each frame: Update moves caps in the
 * moving or swapping state along their Path, gathers those whose Duration has run out into
 * Finished, and sets the hover track position of an at-rest board cap under the pointer before
 * syncing every sprite. Caps get their sprites from the shared Manager when one is set, and Remove
 * or Clear hand those sprites back to it; without a Manager only the cap data changes.
 */
#include "playfield/CapList.h"

#include <algorithm>
#include <cmath>

#include "engine/Random.h"
#include "playfield/CapsManager.h"

namespace {

// A cap PickRandomFreeCap may take: a board cap that is not being removed, has no bonus and holds
// no lock.
bool IsFree(const CCap& cap) {
    return cap.Kind == CBoardElement::kBoardCap && cap.State != CBoardElement::kRemoving &&
           !cap.HasBonus() && cap.LockCount == 0;
}

} // namespace

void CCapList::SetOrigin(float x, float y, float z, int32_t applyToCaps) {
    Origin[0] = x;
    Origin[1] = y;
    Origin[2] = z;
    // With applyToCaps zero only the stored origin changes; otherwise each listed cap takes it as
    // its offset and resyncs its sprite.
    if (!applyToCaps)
        return;
    for (const CSharedPtr<CCap>& cap : Caps) {
        if (cap.IsNull())
            continue;
        cap->Offset = CVector3(x, y, z);
        cap->SyncSprite();
    }
}

int32_t CCapList::Update(float dt, float pointerX, float pointerY) {
    // Finished holds only this frame's ended motions, and its size is the return value.
    Finished.clear();
    HoverTime += dt;
    // Take a copy of the handles: nothing here erases, but the list must not
    // lose a cap while this loop holds a reference into it.
    for (size_t i = 0; i < Caps.size(); ++i) {
        CSharedPtr<CCap> handle = Caps[i];
        if (handle.IsNull())
            continue;
        CCap& cap = *handle;
        if (cap.State == CBoardElement::kMoving || cap.State == CBoardElement::kSwapping) {
            cap.Elapsed += dt;
            // The path extrapolates outside its time span; a motion never leaves it.
            const float t = std::clamp(cap.Elapsed, 0.0f, cap.Path.GetTotal());
            float p[3];
            cap.Path.GetPoint(p, t);
            cap.Position = CVector3(p[0], p[1], p[2]);
            // State is not changed here, so a cap whose Elapsed has reached Duration is listed
            // again every frame until the caller changes its state.
            if (!(cap.Elapsed < cap.Duration))
                Finished.push_back({cap.State, handle});
        }
        if (!cap.Sprite.IsNull()) {
            // Every sprite not hovered in this frame is put back at track position 0.
            int32_t track = 0;
            if (cap.Kind == CBoardElement::kBoardCap && cap.State == CBoardElement::kAtRest &&
                !Manager.IsNull()) {
                const CVector3 drawn = cap.DrawnPosition();
                if (std::fabs(pointerX - drawn.X) <= cap.Size &&
                    std::fabs(pointerY - drawn.Y) <= cap.Size) {
                    const CCapAnimation* anim =
                        Manager->GetAnimation(CCapsManager::AnimationIndexOf(cap.Sprite->Kind));
                    if (anim && !anim->Track.empty()) {
                        // HoverTime is never reset here, so all hovered caps share one phase: e.g.
                        // 10 whole frames elapsed over a 4-entry track give position 2.
                        const auto frames = static_cast<int64_t>(HoverTime * kHoverFrameRate);
                        track = static_cast<int32_t>(frames %
                                                     static_cast<int64_t>(anim->Track.size()));
                    }
                }
            }
            cap.Sprite->TrackPosition = track;
        }
        cap.SyncSprite();
    }
    return static_cast<int32_t>(Finished.size());
}

int32_t CCapList::IsIdle() const {
    for (const CSharedPtr<CCap>& cap : Caps)
        if (!cap.IsNull() &&
            (cap->State == CBoardElement::kMoving || cap->State == CBoardElement::kSwapping))
            return 0;
    return 1;
}

void CCapList::CreateCap(CSharedPtr<CCap>& out, int32_t colour, int32_t gem, float x, float y,
                         float z, float size, int32_t addToList, float originX, float originY,
                         float originZ) {
    CSharedPtr<CCap> cap(new CCap);
    cap->Colour = colour;
    cap->Gem = gem;
    cap->Position = CVector3(x, y, z);
    cap->StartPosition = cap->Position;
    cap->Size = size;
    cap->Offset = CVector3(originX, originY, originZ);
    if (!Manager.IsNull()) {
        const CVector3 p = cap->DrawnPosition();
        Manager->CreateCap(cap->Sprite, cap->SpriteKind(), p.X, p.Y, p.Z, size, 0);
    }
    // With addToList zero the cap reaches `out` without being listed, so Update and Clear never
    // touch it.
    if (addToList)
        Caps.push_back(cap);
    out = cap;
}

void CCapList::ReleaseSprite(CCap& cap) {
    if (!Manager.IsNull() && !cap.Sprite.IsNull())
        Manager->ReleaseCap(cap.Sprite);
}

int32_t CCapList::Remove(CSharedPtr<CCap> cap) {
    for (size_t i = 0; i < Caps.size(); ++i) {
        if (!(Caps[i] == cap))
            continue;
        // The sprite goes back to the Manager before the entry is erased; the return is the index
        // the cap had, or -1 when no entry equals `cap`.
        if (!cap.IsNull())
            ReleaseSprite(*cap);
        Caps.erase(Caps.begin() + static_cast<std::ptrdiff_t>(i));
        return static_cast<int32_t>(i);
    }
    return -1;
}

void CCapList::Clear() {
    for (const CSharedPtr<CCap>& cap : Caps)
        if (!cap.IsNull())
            ReleaseSprite(*cap);
    Caps.clear();
    Finished.clear();
}

CSharedPtr<CCap> CCapList::FindMovingCap(float x, float y) const {
    for (const CSharedPtr<CCap>& cap : Caps) {
        if (cap.IsNull() || cap->Kind != CBoardElement::kBoardCap ||
            cap->State != CBoardElement::kMoving)
            continue;
        const CVector3 p = cap->DrawnPosition();
        const float dx = x - p.X;
        const float dy = y - p.Y;
        const float s = cap->Size;
        // The box test rejects far caps cheaply; only points within the circle of radius Size
        // around the drawn position hit.
        if (std::fabs(dx) <= s && std::fabs(dy) <= s && dx * dx + dy * dy <= s * s)
            return cap;
    }
    return CSharedPtr<CCap>();
}

CSharedPtr<CCap> CCapList::PickRandomFreeCap() const {
    std::vector<const CSharedPtr<CCap>*> pool;
    // Pointers into Caps stay valid because nothing in this method changes the vector.
    pool.reserve(Caps.size());
    for (const CSharedPtr<CCap>& cap : Caps)
        if (!cap.IsNull() && IsFree(*cap) && cap->Colour < 98)
            pool.push_back(&cap);
    // Free caps with colours below 98 are preferred; only when none has one does any free cap
    // qualify.
    if (pool.empty()) {
        for (const CSharedPtr<CCap>& cap : Caps)
            if (!cap.IsNull() && IsFree(*cap))
                pool.push_back(&cap);
    }
    if (pool.empty())
        return CSharedPtr<CCap>();
    return *pool[RandomIndex(pool.size())];
}

void CCapList::RecolourCap(CSharedPtr<CCap> cap, int32_t colour) {
    if (cap.IsNull())
        return;
    if (Manager.IsNull()) {
        // Without a Manager only Colour changes and the sprite is left as it is.
        cap->Colour = colour;
        return;
    }
    cap->RecreateSprite(*Manager, colour);
}

void CCapList::SetGemFlag(CSharedPtr<CCap> cap, int32_t flag) {
    if (!cap.IsNull())
        cap->Gem = flag;
}

void CCapList::SetDark(CSharedPtr<CCap> cap, int32_t flag) {
    if (cap.IsNull())
        return;
    if (Manager.IsNull())
        cap->Dark = flag;
    else
        cap->SetDark(*Manager, flag);
}

bool CCapList::GetCapFrame(int32_t row, float out[4]) const {
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = 1.0f;
    out[3] = 1.0f;
    // The output keeps the full 0..1 rectangle when the row is outside 0..7 or its animation has
    // no frames; otherwise it gets the first frame's edges.
    if (Manager.IsNull() || row < 0 || row > 7)
        return false;
    const CCapAnimation* anim = Manager->GetAnimation(row);
    if (!anim || anim->Frames.empty())
        return false;
    const CCapFrame& f = anim->Frames[0];
    out[0] = f.Left;
    out[1] = f.Top;
    out[2] = f.Right;
    out[3] = f.Bottom;
    return true;
}
