// The Door backdrop's stage decorations and, once the stage is complete, the
// door opening: a flare blazes up, the picture's closed door gives way to its
// pieces, and the leaf sinks into the floor, cut by the floor line.
#include <algorithm>

#include "audio/SoundBank.h"
#include "backgrounds/BackdropKit.h"
#include "backgrounds/DoorBackground.h"
#include "effects/ParticleParametres.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/SandKeepers.h"
#include "engine/Constants.h"
#include "engine/Random.h"
#include "engine/SpriteLayer.h"

using namespace backdrop;

namespace {

// Where the door's pieces lie in the 512 x 1024 foliage sheet (texels).
constexpr float kSheetW = 512.0f, kSheetH = 1024.0f;
// Left, top, right and bottom of the doorway piece in texels, divided by the sheet size below: 714
// / 1024 gives a top V of about 0.697.
constexpr float kDoorwayTexels[4] = {2.0f, 714.0f, 168.0f, 978.0f};
// Leaf and shade lie side by side in the sheet, both from V 712 down; LeafPolygon coordinates are
// added to these origins.
constexpr float kLeafU = 170.0f, kShadeU = 340.0f, kLeafV = 712.0f;
// The picture shows the doorway with this margin round the cut-out.
constexpr float kCutOutMargin = 8.0f;
// Draw-order keys: the doorway behind the leaf, its shade over it, and the
// cut-out of the closed door in front of all three.
constexpr int32_t kDoorwayKey = 99, kLeafKey = 98, kShadeKey = 97, kCutOutKey = 95;
// A shrinking stage takes the door away at once.
constexpr float kQuickFadeSpeed = 20.0f, kQuickFadeLife = 0.05f;
// The sand: grains of a stream and puffs of its dust, emitted "for ever"
// until the stream is ended.
constexpr int32_t kSandGrains = 80, kSandPuffs = 200;
constexpr float kDustEmission = 100.0f, kDustSpeed = 2.0f;
constexpr int32_t kAlphaBlend = 2;
constexpr float kSandDepth = 10.0f;

} // namespace

// The door comes only when a gem was added and the stage reached its maximum; a gem count below
// had takes the door and its sand away at once, before the win is checked.
void CDoorBackground::SetStage(int32_t count, int32_t flag) {
    const size_t had = Elements.GemSprites.size();
    const CStageElements::Change change = Elements.SetStage(count, flag);
    if (change.Added && change.ReachedMax)
        AddDoor();
    if (Elements.GemSprites.size() < had) {
        RetireDoor();
        EndSand();
    }
    Elements.CelebrateIfWon(change);
}

void CDoorBackground::AddDoor() {
    // The door's flare waits, unlit, until the door opens.
    if (!Elements.AddFinalFlare())
        return;

    // Turns the centred, y-up DoorCorner back into screen pixels, which equal texels since the
    // picture is 1024 wide: a corner at (-100, 50) gives x 412, y 334, so with the margin the
    // cut-out's U starts at 404 / 1024.
    const float x = DoorCorner[0] + 0.5f * kScreenWidth;
    const float y = 0.5f * kScreenHeight - DoorCorner[1];
    const float m = kCutOutMargin;
    CutOut = MakeSprite(DoorCentre[0] + kOffsetX, DoorCentre[1] + kOffsetY, kDepth,
                        DoorSize[0] + 2 * m, DoorSize[1] + 2 * m, 0xFFFFFFFFu, Picture);
    CutOut->SetFrameRect(0, (x - m) / kPictureTexels, (y - m) / kPictureTexels,
                         (x + DoorSize[0] + m) / kPictureTexels,
                         (y + DoorSize[1] + m) / kPictureTexels);
    CutOut->PassTag = kPassBehind;
    CutOut->Key = kCutOutKey;
    // The rate 1 / DoorPreTime matches the length of kDoorReveal, the state in which UpdateDoor
    // fades this cut-out to 0.
    CutOut->FadeSpeed = 1.0f / DoorPreTime;
    Show(Layer, CutOut);

    // Resets LeafPolygon to the whole closed leaf, so ShapeLeaf below replaces the unit-sized
    // quads with the leaf's real corners.
    ClipQuad(0.0f);
    LeafShade = MakeSprite(kOffsetX, kOffsetY, kDepth, 1.0f, 1.0f, 0xFFFFFFFFu, Foliage);
    LeafShade->SetBlend(1, CSpriteQuad::BlendMultiply);
    LeafShade->Key = kShadeKey;
    Leaf = MakeSprite(kOffsetX, kOffsetY, kDepth, 1.0f, 1.0f, 0xFFFFFFFFu, Foliage);
    Leaf->Key = kLeafKey;
    for (CSpriteQuad* s : {LeafShade.Get(), Leaf.Get()})
        s->PassTag = kPassBehind;
    ShapeLeaf();
    Show(Layer, LeafShade);
    Show(Layer, Leaf);

    Doorway = MakeSprite(DoorCentre[0] + kOffsetX, DoorCentre[1] + kOffsetY, kDepth, DoorInner[0],
                         DoorInner[1], 0xFFFFFFFFu, Foliage);
    Doorway->SetFrameRect(0, kDoorwayTexels[0] / kSheetW, kDoorwayTexels[1] / kSheetH,
                          kDoorwayTexels[2] / kSheetW, kDoorwayTexels[3] / kSheetH);
    Doorway->PassTag = kPassBehind;
    Doorway->Key = kDoorwayKey;
    Show(Layer, Doorway);
}

// LeafPolygon is door-local with V growing down from DoorCorner, so screen corners subtract V. The
// shade's coordinates follow the polygon, so it stays still and is only cut, while the leaf's top
// V is pinned: with a flat floor at 200 and d 50, the leaf shows texels 712 to 862, its lower part
// hidden.
void CDoorBackground::ShapeLeaf() {
    const CTexCoord* p = LeafPolygon;
    CTexCoord corners[4], leaf[4], shade[4];
    for (int k = 0; k < 4; ++k) {
        corners[k] = {DoorCorner[0] + p[k].U, DoorCorner[1] - p[k].V};
        shade[k] = {(kShadeU + p[k].U) / kSheetW, (kLeafV + p[k].V) / kSheetH};
        leaf[k].U = (kLeafU + p[k].U) / kSheetW;
    }
    // The leaf's picture rides down with its top edge.
    leaf[0].V = leaf[1].V = kLeafV / kSheetH;
    leaf[2].V = (kLeafV + p[2].V - p[1].V) / kSheetH;
    leaf[3].V = (kLeafV + p[3].V - p[0].V) / kSheetH;
    if (!LeafShade.IsNull()) {
        LeafShade->SetFrameCorners(0, shade);
        LeafShade->SetCorners(corners);
    }
    if (!Leaf.IsNull()) {
        Leaf->SetFrameCorners(0, leaf);
        Leaf->SetCorners(corners);
    }
}

void CDoorBackground::ClipQuad(float fraction) {
    // d is how far the top edge has sunk; DoorBottom is the floor's depth below the door's top at
    // its left and right edges. Once d reaches the floor the quad collapses to a line or a point
    // and has no area.
    const float W = DoorSize[0], d = DoorSize[1] * fraction;
    const float b0 = DoorBottom[0], b1 = DoorBottom[1];
    CTexCoord* P = LeafPolygon;
    if (b0 == b1) {
        if (d < b0) {
            P[0] = {0, d};
            P[1] = {W, d};
            P[2] = {W, b0};
            P[3] = {0, b0};
        } else {
            P[0] = P[3] = {0, b0};
            P[1] = P[2] = {W, b0};
        }
        return;
    }
    const float bmax = std::max(b0, b1), bmin = std::min(b0, b1);
    if (d >= bmax) {
        const CTexCoord end = b0 > b1 ? CTexCoord{0, b0} : CTexCoord{W, b1};
        std::fill(P, P + 4, end);
    } else if (d >= bmin) {
        // The top edge has passed the floor's higher end: what is left lies
        // beside the lower end.
        if (b0 > b1) {
            // xc is where the slanted floor lies at depth d: with b0 200, b1 100, W 80 and d 150,
            // xc is 80 × (1 − 50 / 100) = 40.
            const float xc = W * (1.0f - (d - b1) / (b0 - b1));
            P[0] = {0, d};
            P[1] = {xc, d};
            P[2] = {xc, b0};
            P[3] = {0, b0};
        } else {
            const float xc = W * (d - b0) / (b1 - b0);
            P[0] = {xc, d};
            P[1] = {W, d};
            P[2] = {W, b1};
            P[3] = {xc, b1};
        }
    } else {
        P[0] = {0, d};
        P[1] = {W, d};
        P[2] = {W, b1};
        P[3] = {0, b0};
    }
}

void CDoorBackground::UpdateDoor(float dt) {
    // References into the elements' kDoorSlot, so changes persist: kDoorBlaze lasts NewFlareTime,
    // kDoorReveal DoorPreTime, kDoorSinking DoorOpenTime, then kDoorIdle.
    int32_t& state = Elements.SlotStateAt(kDoorSlot);
    float& timer = Elements.SlotTimerAt(kDoorSlot);
    switch (state) {
    case kDoorBlaze:
        timer += dt;
        if (timer >= Elements.NewFlareTime) {
            state = kDoorReveal;
            timer = 0.0f;
            if (!CutOut.IsNull())
                CutOut->FadeTo(0.0f);
            if (UseSand)
                StartSand();
        }
        break;
    case kDoorReveal:
        timer += dt;
        if (timer >= DoorPreTime) {
            state = kDoorSinking;
            timer = 0.0f;
        }
        break;
    case kDoorSinking: {
        timer += dt;
        // DoorOpenTime 2 and timer 0.5 give a quarter sunk; the last step clamps to 1, so the leaf
        // ends fully below the floor.
        float fraction = timer / DoorOpenTime;
        if (timer >= DoorOpenTime) {
            state = kDoorIdle;
            timer = 0.0f;
            fraction = 1.0f;
            EndSand();
        }
        ClipQuad(fraction);
        ShapeLeaf();
        // Fewer than two streams when particles were missing, a grain system failed, or EndSand
        // has just run.
        if (SandStreams.size() < 2)
            break;
        // The streams ride down on the leaf's top corners until it passes
        // below the sand's upper level.
        const float top = DoorCorner[1] - LeafPolygon[0].V;
        if (std::max(SandLevel[0], SandLevel[1]) < top) {
            SandStreams[0]->Position.Y = top + SandShift[0][1] + kOffsetY;
            SandStreams[1]->Position.Y =
                DoorCorner[1] - LeafPolygon[1].V + SandShift[1][1] + kOffsetY;
        } else {
            EndSand();
        }
        break;
    }
    default:
        break;
    }
}

void CDoorBackground::StartSand() {
    if (Particles.IsNull())
        return;
    // The lower of the two sand levels on screen, since y grows upwards; each grain keeper stops
    // there.
    const float floor = std::min(SandLevel[0], SandLevel[1]);
    for (int e = 0; e < 2; ++e) {
        // e 0 is the door's left edge, e 1 its right, each moved by its own SandShift.
        const float x = kOffsetX + DoorCorner[0] + (e == 0 ? 0.0f : DoorSize[0]) + SandShift[e][0];
        const float y = kOffsetY + DoorCorner[1] + SandShift[e][1];
        const float z = kDepth - kSandDepth;
        CSharedPtr<CSandKeeper> keeper(new CSandKeeper());
        keeper->BurstCount = 1;
        keeper->Rate = 40.0f;
        keeper->Width = keeper->Height = 8.0f + 4.0f * RandomFloat();
        keeper->Speed = 10.0f;
        keeper->SpeedSpread = 5.0f;
        keeper->Gravity = 300.0f;
        keeper->Colour = SandColour;
        keeper->Floor = floor;
        CCollection2Parametres stream(x, y, z, nullptr, keeper, kAlphaBlend);
        stream.KeeperEmission = 1;
        stream.EmissionDuration = kForever;
        // The colour's top byte scales the alpha: 0x80 gives 128 / 255, about 0.5.
        stream.AlphaScale = static_cast<float>(SandColour >> 24) / 255.0f;
        CSharedPtr<CParticleSystem> system =
            Particles->AddCollection(stream, kSandGrains, SandTexture);
        // Without a grain system neither its dust nor the stream is kept, leaving SandStreams
        // short.
        if (system.IsNull())
            continue;
        CSharedPtr<CDustTrackKeeper> dust(new CDustTrackKeeper(*keeper, system));
        dust->Colour = DustColour;
        dust->Speed = kDustSpeed;
        CCollection2Parametres trail(x, y, z, nullptr, dust, kAlphaBlend);
        trail.KeeperEmission = 1;
        trail.EmissionDuration = kDustEmission;
        trail.AlphaScale = static_cast<float>(DustColour >> 24) / 255.0f;
        // Not kept: the dust stops emitting after kDustEmission by itself, unlike the grains'
        // kForever.
        Particles->AddCollection(trail, kSandPuffs, CloudTexture);
        SandStreams.push_back(system);
        SandKeepers.push_back(keeper);
    }
}

// Stops both streams emitting and drops the handles; with nothing kept it does nothing, so its
// several callers may all reach it.
void CDoorBackground::EndSand() {
    for (auto& s : SandStreams)
        if (!s.IsNull())
            s->EndEmission();
    SandStreams.clear();
    SandKeepers.clear();
}

void CDoorBackground::RetireDoor() {
    // Each piece fades at 20 a second over a life of 0.05 seconds, 1 / 20, then its handle is
    // emptied so ShapeLeaf and UpdateDoor skip it and a second call does nothing.
    for (CSharedPtr<CSpriteQuad>* piece : {&CutOut, &Doorway, &Leaf, &LeafShade}) {
        if ((*piece).IsNull())
            continue;
        (*piece)->FadeSpeed = kQuickFadeSpeed;
        Retire(Layer, *piece, kQuickFadeLife);
        *piece = CSharedPtr<CSpriteQuad>();
    }
}
