/*
 * Builds and runs the lightning bonus. Init lays out the variant's picture cell with a glow, a
 * halo, a core and Variant() + 1 spinning sparks, all at the bonus's centre. Each Update flickers
 * the sparks' frames and, during the base's motion, applies the ramp's alpha and scale before
 * placing the sprites. Fire retires the cap sprites, drops a burst of picture pieces, adds glows
 * and one to four thunderbolts toward the board's edges, and queues the fired event, then one
 * destroy event per struck cell. After Fire, Update keeps the object only while events are queued.
 */
#include "bonuses/BonusFlash.h"

#include <algorithm>
#include <cmath>

#include "bonuses/BonusParametres.h"
#include "effects/ParticleParametres.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/SpriteCrackKeeper.h"
#include "engine/Constants.h"
#include "engine/Quad.h"
#include "engine/QuadLayer.h"
#include "engine/Random.h"
#include "totems/BoardGrid.h"

using namespace bonusdraw;

namespace {

// One picture cell of the sheet per variant, in a 2 by 2 grid.
constexpr float kCellU = 0.34375f, kCellV = 0.359375f;
// Spark frames: a strip of eight along the bottom of the sheet.
constexpr float kFlashSparkV0 = 0.734375f, kFlashSparkV1 = 0.984375f;
constexpr float kSparkPivotX = 0.0625f, kSparkPivotY = -0.390625f;
// A spark changes its frame with this probability per second (times dt).
constexpr float kSparkFlicker = 30.0f;
// Colour shared by the bolts, their glow quads and the two glows round the bonus.
constexpr uint32_t kBoltColour = 0xFF4040FFu;
// The burst: a 6 by 6 grid of pieces falling out of the picture.
constexpr int32_t kBurstGrid = 6;
constexpr int32_t kBurstCapacity = 40;
constexpr int32_t kBoltCapacity = 40;
constexpr int32_t kBoltsPerStrike = 4;

} // namespace

// Room for the core plus at most four sparks, since variant 3 gives Variant() + 1 = 4.
CBonusFlash::CBonusFlash(const CBonusContext& context) : CBonusDrawn(context) {
    Kind = kFlash;
    Extra.reserve(5);
}

CBonusFlash::~CBonusFlash() {
    RemoveHeldSprites();
}

// Param 7 looks up as 3 and -1 as 0; Param itself keeps its value, and that is what the events
// carry.
int32_t CBonusFlash::Variant() const {
    return std::clamp(Param, 0, 3);
}

void CBonusFlash::SetTextures(const CBonusHandles& handles) {
    Layers.Take(handles, BoardLayers);
    SheetTexture = handles.Texture(0);
    GlowTexture = handles.Texture(1);
    BoltTexture = handles.Texture(2);
    BoltGlowTexture = handles.Texture(3);
}

// Bit 0 of the variant picks the column and bit 1 the row: variant 2 gives left 0, top 0.359375,
// right 0.34375, bottom 0.71875.
void CBonusFlash::PictureCell(float& left, float& top, float& right, float& bottom) const {
    const int32_t v = Variant();
    left = kCellU * static_cast<float>(v & 1);
    top = kCellV * static_cast<float>(v >> 1);
    right = left + kCellU;
    bottom = top + kCellV;
}

// Rebuilds every sprite: the old held sprites leave their layer first, so a second Init leaves no
// copies behind. LaidOutSize matches Size, so Update does not rescale at once. The keys put the
// picture below the glow, core and sparks (ZOrder - 1), and those below the halo (ZOrder).
void CBonusFlash::Init() {
    LaidOutSize = Size;
    State = kStill;
    Scale = Size / ReferenceSize();
    const CBonusParametres::FlashSection& p = Context.Bonus.Flash;
    const float s = Scale;
    const float x = Pos[0], y = Pos[1], z = Pos[2] - 0.5f;

    RemoveHeldSprites();
    Extra.clear();

    float l, t, r, b;
    PictureCell(l, t, r, b);
    Main[0] = MakeSprite(x, y, z, kPictureWidth * s, kPictureHeight * s, kWhite, SheetTexture);
    Main[0]->SetFrameRect(0, l, t, r, b);
    Main[0]->Key = ZOrder - 2;

    Main[1] = MakeSprite(x, y, z, kGlowSize * s, kGlowSize * s, kHalfWhite, SheetTexture);
    Main[1]->SetFrameRect(0, 0.6953125f, 0.3203125f, 0.9921875f, 0.6171875f);
    Main[1]->SetBlend(1, CSpriteQuad::BlendAdd);
    Main[1]->Key = ZOrder - 1;

    Main[2] = MakeSprite(x, y, z, kGlowSize * s, kGlowSize * s, kHalfWhite, SheetTexture);
    Main[2]->SetFrameRect(0, 0.6953125f, 0.0078125f, 0.9921875f, 0.3046875f);
    Main[2]->SetBlend(1, CSpriteQuad::BlendMultiply);
    Main[2]->Key = ZOrder;

    Sprite core = MakeSprite(x, y, z, p.CoreSize * s, p.CoreSize * s, p.Intensity, SheetTexture);
    core->SetFrameRect(0, 0.875f, 0.625f, 0.96875f, 0.71875f);
    core->SetBlend(1, CSpriteQuad::BlendAdd);
    core->Key = ZOrder - 1;
    Extra.push_back(core);

    const int32_t sparks = Variant() + 1;
    for (int32_t i = 0; i < sparks; ++i) {
        Sprite spark = MakeSprite(x, y, z, p.BoltWidth * s, p.Radius * s * kSparkStretch,
                                  p.Intensity, SheetTexture);
        spark->SetFrameRect(0, 0.0f, kFlashSparkV0, 0.125f, kFlashSparkV1);
        // Frame k covers u from 0.125k to 0.125(k + 1), so the eight frames tile the strip across
        // the sheet.
        for (int32_t k = 1; k < kSparkFrames; ++k)
            spark->AddFrame(0.125f * static_cast<float>(k), kFlashSparkV0,
                            0.125f * static_cast<float>(k + 1), kFlashSparkV1);
        spark->SetBlend(1, CSpriteQuad::BlendAdd);
        spark->Key = ZOrder - 1;
        // Pivoted so that the spark reaches out from the centre.
        spark->PivotX = kSparkPivotX;
        spark->PivotY = kSparkPivotY;
        spark->SetRotation(RandomAngle());
        spark->SpinOn = 1;
        // The spin speed lies between 0.75 and 1.25 times W, with a random sign; a draw of 0.5
        // gives exactly W.
        const float speed = (1.25f - RandomFloat() * 0.5f) * p.W;
        spark->SpinSpeed = RandomFloat() >= 0.5f ? speed : -speed;
        Extra.push_back(spark);
    }
    AddHeldSprites();
}

// Extra[0] is the core, so the spark loop starts at 1; with sparksOnly set, the picture, glow,
// halo and core keep their sizes.
void CBonusFlash::ScaleSprites(float factor, int32_t sparksOnly) {
    const CBonusParametres::FlashSection& p = Context.Bonus.Flash;
    const float s = Scale * factor;
    if (!sparksOnly) {
        if (!Main[0].IsNull())
            Main[0]->SetScale(kPictureWidth * s, kPictureHeight * s);
        for (int i = 1; i < 3; ++i)
            if (!Main[i].IsNull())
                Main[i]->SetScale(kGlowSize * s, kGlowSize * s);
        if (!Extra.empty() && !Extra[0].IsNull())
            Extra[0]->SetScale(p.CoreSize * s, p.CoreSize * s);
    }
    for (size_t i = 1; i < Extra.size(); ++i)
        if (!Extra[i].IsNull())
            Extra[i]->SetScale(p.BoltWidth * s, p.Radius * s * kSparkStretch);
}

void CBonusFlash::SetAlpha(float alpha) {
    ForEachSprite([&](Sprite& s) { s->SetAlpha(alpha); });
}

void CBonusFlash::PlaceSprites() {
    const CVector3 at(Pos[0], Pos[1], Pos[2] - 0.5f);
    ForEachSprite([&](Sprite& s) { s->Position = at; });
}

// Returns 0 when the bonus can be dropped. A hidden bonus is kept, but it neither ages nor
// animates.
int32_t CBonusFlash::Update(float dt) {
    if (!Visible)
        return 1;
    // Fired, or a pop that has ended: only the queued events keep it.
    if (State == kFinished)
        return Events.empty() ? 0 : 1;
    Age += dt;

    // Each spark redraws its frame with probability dt * 30: at 60 frames per second about half
    // change each frame, and at 30 or fewer all do. The clamp holds a draw of 1 to frame 7.
    for (size_t i = 1; i < Extra.size(); ++i) {
        if (Extra[i].IsNull() || !(RandomFloat() < dt * kSparkFlicker))
            continue;
        Extra[i]->CurrentFrame = std::clamp(
            static_cast<int32_t>(std::floor(RandomFloat() * kSparkFrames)), 0, kSparkFrames - 1);
    }

    bool ended = false;
    CBonusRamp ramp;
    // The ramp drives alpha and size on every frame of the motion, and everything has just been
    // rescaled, so LaidOutSize is current.
    if (InBaseMotion()) {
        ended = AdvanceMotion(dt);
        ramp = MotionRamp();
        SetAlpha(ramp.Alpha);
        ScaleSprites(ramp.Scale, 0);
        LaidOutSize = Size;
    } else {
        // Resized while standing (Place, SetSize): lay the picture out again.
        ScaleSprites(1.0f, LaidOutSize == Size ? 1 : 0);
        LaidOutSize = Size;
    }
    PlaceSprites();

    // EndMotion returning 0 drops the bonus; a motion that ends in kPlaced has its sprites laid
    // out again with the last ramp after EndMotion has run.
    if (ended) {
        const int32_t result = EndMotion();
        if (result == 0)
            return 0;
        if (State == kPlaced) {
            ScaleSprites(ramp.Scale, 0);
            SetAlpha(ramp.Alpha);
            PlaceSprites();
        }
    }
    return 1;
}

// A second Fire does nothing. Main keeps its expiring sprites, but Extra is emptied, so later
// Hide, Show and layer moves no longer reach the core and sparks.
void CBonusFlash::Fire() {
    if (Dead)
        return;
    Dead = 1;
    State = kFinished;
    PopEnded = 0;

    for (auto& s : Main)
        Expire(s, kFiredSpriteLife);
    for (auto& s : Extra)
        Expire(s, kFiredSpriteLife);
    Extra.clear();

    AddBurst();
    AddGlows();

    const CBoardGrid& grid = Context.Grid;
    const int32_t v = Variant();
    // Bolts per variant: 0 one vertical, 1 two horizontal to both side edges, 2 the vertical plus
    // both horizontals, 3 two vertical and two horizontal.
    if (v != 1)
        AddBolt(Pos[0], grid.originY, true);
    if (v == 3)
        AddBolt(Pos[0], grid.originY - grid.totalHeight, true);
    if (v >= 1) {
        AddBolt(grid.originX, Pos[1], false);
        AddBolt(grid.originX + grid.totalWidth, Pos[1], false);
    }

    QueueEvent(CBonusEvent::kFlashFired, Param);
    // Cells come from the clamped variant and the bonus's own cell; a bonus off the board queues
    // only the fired event.
    for (const CFlashCell& cell : StruckCells(v, Column, Row, grid.columns, grid.rows))
        QueueEvent(CBonusEvent::kDestroyCell, Param, cell.Column, cell.Row);
}

// Cuts the variant's picture cell into 36 pieces that fall under gravity toward the floor, within
// the capacity of 40; nothing is added without a particle layer in the current set.
void CBonusFlash::AddBurst() {
    if (Layers.Current.Particles.IsNull())
        return;
    float l, t, r, b;
    PictureCell(l, t, r, b);
    CSharedPtr<CSpriteCrackKeeper> keeper(new CSpriteCrackKeeper());
    keeper->SetParameters(kPictureWidth * Scale, kPictureHeight * Scale, l, t, r, b, kBurstGrid,
                          kBurstGrid, 0.25f);
    keeper->Floor = -400.0f;
    keeper->Gravity = 2500.0f;
    keeper->Speed = 500.0f;
    keeper->SpeedSpread = 150.0f;
    keeper->BuildPieces();
    CCollection2Parametres block(Pos[0], Pos[1], Pos[2], nullptr,
                                 CSharedPtr<CCollection2Keeper>(keeper), 2);
    block.KeeperEmission = 1;
    Layers.Current.Particles->AddCollection(block, kBurstCapacity, SheetTexture);
}

// Two glows, two cells wide and high, each starting at a random angle; both fade in over a tenth
// of LifeTime and out over half of it.
void CBonusFlash::AddGlows() {
    if (Layers.Current.Quads.IsNull())
        return;
    const float life = Context.Bonus.Flash.LifeTime;
    const CBoardGrid& grid = Context.Grid;
    for (int i = 0; i < 2; ++i) {
        CSharedPtr<CQuad> glow(new CQuad(Pos[0], Pos[1], Pos[2] - 20.0f, GlowTexture, kBoltColour));
        glow->SetScale(2.0f * grid.cellWidth, 2.0f * grid.cellHeight);
        glow->FadeInTime = 0.1f * life;
        glow->HoldEnd = life;
        glow->FadeOutTime = 0.5f * life;
        glow->StartRotation(RandomAngle(), kTwoPi, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        Layers.Current.Quads->Add(glow);
    }
}

void CBonusFlash::AddBolt(float ex, float ey, bool vertical) {
    const float life = Context.Bonus.Flash.LifeTime;
    const CBoardGrid& grid = Context.Grid;
    const float x = Pos[0], y = Pos[1], z = Pos[2];
    // Vertical bolts spread sideways, horizontal ones up and down.
    const float ax = vertical ? 1.0f : 0.0f, ay = vertical ? 0.0f : 1.0f;
    const float k = vertical ? grid.cellWidth : grid.cellHeight;

    if (!Layers.Current.Particles.IsNull()) {
        // The segment count follows the effect factor: 0.5 gives 4, 0.05 floors to 0 and is raised
        // to 1, and 2 gives 16, held to 8. A non-finite value takes 1 rather than reaching the
        // integer cast.
        const float segments = std::floor(EffectFactor * 8.0f);
        const int32_t n =
            std::isfinite(segments) ? static_cast<int32_t>(std::clamp(segments, 1.0f, 8.0f)) : 1;
        CThunderboltParametres block(x, y, z, ax, ay, 0.0f, 0.0f, 0.0f, 1.0f, k * 0.125f, 0.5f,
                                     k * 0.25f, ex, ey, z, ax, ay, 0.0f, 0.0f, 0.0f, 1.0f,
                                     k * 0.125f, 0.5f, k * 0.25f, n, kBoltsPerStrike, kBoltColour);
        block.Size = 8.0f;
        block.EmissionDuration = life;
        Layers.Current.Particles->AddThunderbolt(block, kBoltCapacity, BoltTexture);
    }

    if (!Layers.Current.Quads.IsNull()) {
        // The glow spans the bolt plus a cell at each end: a vertical bolt from y 100 to 500 gets
        // a glow 400 + 2 cellHeight tall and two cells wide, centred at 300.
        const float length = vertical ? std::fabs(ey - y) : std::fabs(ex - x);
        CSharedPtr<CQuad> glow(
            new CQuad(0.5f * (x + ex), 0.5f * (y + ey), z, BoltGlowTexture, kBoltColour));
        if (vertical)
            glow->SetScale(2.0f * grid.cellWidth, length + 2.0f * grid.cellHeight);
        else
            glow->SetScale(length + 2.0f * grid.cellWidth, 2.0f * grid.cellHeight);
        glow->FadeInTime = 0.1f * life;
        glow->HoldEnd = life;
        glow->FadeOutTime = 0.5f * life;
        Layers.Current.Quads->Add(glow);
    }
}

// No cell is listed twice, because the column loops skip the bonus's own row. On a 5 by 6 board,
// variant 2 from column 2, row 3 gives the five cells of row 3, then (2,2), (2,1) and (2,0).
std::vector<CFlashCell> CBonusFlash::StruckCells(int32_t variant, int32_t column, int32_t row,
                                                 int32_t columns, int32_t rows) {
    std::vector<CFlashCell> cells;
    // A bonus that belongs to no cell of the board strikes nothing.
    if (column < 0 || column >= columns || row < 0 || row >= rows)
        return cells;
    if (variant == 0) {
        cells.push_back(CFlashCell{column, row});
    } else {
        for (int32_t c = 0; c < columns; ++c)
            cells.push_back(CFlashCell{c, row});
    }
    if (variant != 1) {
        for (int32_t r = row - 1; r >= 0; --r)
            cells.push_back(CFlashCell{column, r});
    }
    if (variant == 3) {
        for (int32_t r = row + 1; r < rows; ++r)
            cells.push_back(CFlashCell{column, r});
    }
    return cells;
}
