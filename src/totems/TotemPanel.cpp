/*
 * Turns queued colour requests into figure flights and launches, and turns each frame's figure
 * events into changes of the panel's state. CreateTotem builds the figures made here from the
 * colour's factory, the panel's resources and parameters. Select flies a figure from its place to
 * the centre, SendHome flies it back, and HandleEvent swaps a returned figure for a standing one.
 * Selected, Presses and Ready form the selection state: Ready is 0 while a figure flies in or a
 * power runs, and Update takes a request only while it is 1. Actions is cleared at the start of
 * every Update and refilled by the figures' EmitActions.
 */
#include "totems/TotemPanel.h"

#include <algorithm>

#include "audio/SoundBank.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "totems/TotemKinds.h"

namespace {

// These are only starting capacities; the lists grow past them when needed.
constexpr size_t kActiveRoom = 24;
constexpr size_t kActionRoom = 20;
constexpr size_t kPanelSpriteRoom = 15;
constexpr size_t kShopSpriteRoom = 3;
// Depth keys of figures relative to the panel's bottom.
constexpr int32_t kSelectedBelow = 10;
// A figure flying in from an empty selection sits 10 below BottomZOrder. One switching in, or one
// sent home, sits 5 below it.
constexpr int32_t kSwitchingBelow = 5;

bool ValidColour(int32_t c) {
    return c >= 0 && c < CTotemPanel::kColours;
}

} // namespace

// Only the colour parameters are made here; Shapes, the textures and the layers are left empty for
// the later start-up calls.
CTotemPanel::CTotemPanel(const CBoardGrid& grid) : Grid(grid) {
    Active.reserve(kActiveRoom);
    Actions.reserve(kActionRoom);
    PanelSprites.reserve(kPanelSpriteRoom);
    for (auto& list : ShopSprites)
        list.reserve(kShopSpriteRoom);
    for (int32_t c = 0; c < kColours; ++c)
        ColourParams[static_cast<size_t>(c)] =
            CSharedPtr<CTotemColourParams>(TotemKind(c).NewParams());
}

// DropShopSprites runs first so the retiring shop sprites leave their layer. The current shop
// lists are then removed from the same layer the shop figures drew into.
CTotemPanel::~CTotemPanel() {
    // The sprite layers may outlive the panel: they keep none of its sprites.
    if (!SpriteLayer.IsNull())
        for (const CSharedPtr<CSpriteQuad>& s : PanelSprites)
            SpriteLayer->Remove(s);
    DropShopSprites();
    const CSharedPtr<CSpriteLayer>& shopLayer = ShopDisplayLayer();
    for (auto& list : ShopSprites) {
        if (!shopLayer.IsNull())
            for (const CSharedPtr<CSpriteQuad>& s : list)
                shopLayer->Remove(s);
        list.clear();
    }
    PanelSprites.clear();
}

void CTotemPanel::AttachShared(CSharedPtr<CRenderDevice> device,
                               CSharedPtr<CSpriteLayer> spriteLayer,
                               CSharedPtr<CParticleSystemsManager> particles,
                               CSharedPtr<CQuadLayer> quadLayer, const CLevelParams* levelParams) {
    Device = device;
    SpriteLayer = spriteLayer;
    Particles = particles;
    QuadLayer = quadLayer;
    LevelParams = levelParams;
}

// Precondition: colour is in 0..6, since ColourTextures is indexed unchecked; CreateTotem checks
// this before calling. The figure gets handles to the panel's textures and pointers to Grid and
// the level parameters.
CTotemResources CTotemPanel::ResourcesOf(int32_t colour) const {
    CTotemResources r;
    r.SpriteLayer = SpriteLayer;
    r.Particles = Particles;
    r.QuadLayer = QuadLayer;
    r.Small = TexSmallTotem;
    r.Shadow = TexShadows;
    r.Lights = TexLights;
    r.Colour = ColourTextures[static_cast<size_t>(colour)];
    r.Halo = TexHalo;
    r.Spell = TexSpellFuzzy;
    r.Fire = TexFireCloud;
    r.Digits = TimeDigits;
    r.Star = TexStarParticle;
    r.Twirl = TexTwirl;
    r.Glass = TexPanelGlass;
    r.GlowRays = TexGlowRays;
    r.Bonus = TexGemFlares;
    r.Lightning = TexLightning;
    r.Unigem = TexUnigem;
    r.Chain = TexChain;
    r.ChainLight = TexChainAlt;
    r.Steel = TexSteelCaps;
    r.Spark = TexSpark;
    r.PaintStream = TexPaintStream;
    r.PaintDrop = TexPaintDrop;
    r.Cloud = TexCloud;
    r.Grid = &Grid;
    r.Level = LevelParams;
    return r;
}

CSharedPtr<CTotem> CTotemPanel::CreateTotem(int32_t colour, int32_t mode, int32_t tier,
                                            int32_t addToActive) {
    // Returns an empty handle for an invalid colour or one with no figure factory, so callers test
    // IsNull.
    if (!ValidColour(colour) || !TotemKind(colour).NewFigure)
        return CSharedPtr<CTotem>();
    const auto c = static_cast<size_t>(colour);
    CSharedPtr<CTotem> figure(TotemKind(colour).NewFigure());
    figure->EffectScale = EffectScale;
    CTotemResources resources = ResourcesOf(colour);
    // Shop figures draw into the shop layer, and into the shop's particle and quad layers when
    // those are set; otherwise they use the panel's own.
    if (mode == CTotem::kShopFigure) {
        resources.SpriteLayer = ShopDisplayLayer();
        if (!ShopParticles.IsNull())
            resources.Particles = ShopParticles;
        if (!ShopQuadLayer.IsNull())
            resources.QuadLayer = ShopQuadLayer;
    }
    figure->SetTextures(resources);
    if (!ColourParams[c].IsNull())
        figure->SetParams(*ColourParams[c]);
    // Shop or save data may name a tier beyond the colour's tables.
    figure->Tier = std::clamp(tier, 1, figure->MaxTier());
    // Blue figures start with the panel's current flag, so one created after SetBlueFlag matches
    // those already active.
    if (colour == 3)
        figure->SetFlag(BlueFlag);
    if (auto* green = dynamic_cast<CGreenTotem*>(figure.Get()))
        green->SoundBank = SoundBank;
    // Init runs only once the textures, parameters, tier and flag are in place.
    figure->Init(mode, Shapes[c]);
    if (addToActive)
        AddActive(figure);
    return figure;
}

void CTotemPanel::AddActive(CSharedPtr<CTotem> figure) {
    if (figure.IsNull())
        return;
    // Copied again so that a figure made elsewhere follows the panel's current effect scale.
    figure->EffectScale = EffectScale;
    Active.push_back(figure);
}

void CTotemPanel::RemoveTotem(CSharedPtr<CTotem> figure) {
    // Erases every handle to the figure from Active and empties any place holding it; Release is
    // not called here.
    Active.erase(std::remove(Active.begin(), Active.end(), figure), Active.end());
    for (CSharedPtr<CTotem>& place : Places)
        if (place == figure)
            place = CSharedPtr<CTotem>();
}

bool CTotemPanel::HasSelection() const {
    return ValidColour(Selected) && !Places[static_cast<size_t>(Selected)].IsNull();
}

void CTotemPanel::Disarm(CTotem& figure, float fadeSpeed) {
    // Blue loses its flag. Only selected and shop figures (Mode 1 or 2) have glows and arming to
    // stop before the fade.
    if (figure.Colour == 3)
        figure.SetFlag(0);
    if (figure.Mode >= CTotem::kSelected) {
        figure.StopShine(0);
        figure.SetArmed(0, 2);
    }
    figure.FadeOut(fadeSpeed);
}

void CTotemPanel::SendHome(int32_t selected) {
    // The figure keeps below the standing figures' depth while it flies back. On arrival,
    // HandleEvent replaces it with a standing figure.
    CTotem& f = *Places[static_cast<size_t>(selected)];
    f.SetArmed(0, 2);
    f.SetZOrder(BottomZOrder - kSwitchingBelow);
    f.StopShine(0);
    const CVector3& home = PlacePos[static_cast<size_t>(selected)];
    f.MoveTo(home.X, home.Y, home.Z, SmallSize[0], SmallSize[1], ReturnTime);
}

void CTotemPanel::Select(int32_t colour, int32_t zOrder, float flightTime) {
    // Flies from PlacePos at SmallSize to Center at MainSize, and Ready stays 0 until HandleEvent
    // sees kMoveDone. The colour's standing figure fades out and the new one takes its place, so
    // Places holds the figure in view.
    const auto c = static_cast<size_t>(colour);
    CSharedPtr<CTotem> f = CreateTotem(colour, CTotem::kSelected, Tiers[c], 1);
    // When no figure can be made, the panel stays ready with nothing selected.
    if (f.IsNull()) {
        Ready = 1;
        Selected = -1;
        return;
    }
    f->SetPosition(PlacePos[c].X, PlacePos[c].Y, PlacePos[c].Z);
    f->SetSize(SmallSize[0], SmallSize[1]);
    f->SetZOrder(zOrder);
    f->FadeSpeed = kFigureFadeSpeed;
    f->MoveTo(Center.X, Center.Y, Center.Z, MainSize[0], MainSize[1], flightTime);
    if (!Places[c].IsNull())
        Places[c]->FadeOut(kFigureFadeSpeed);
    Places[c] = f;
    Ready = 0;
    Selected = colour;
    Presses = 1;
}

void CTotemPanel::PlayLaunchSample(int32_t colour) {
    PlayCue(SoundBank, TotemKind(colour).LaunchSound);
}

// Each place's figure leaves Active without a fade. Every owned colour (tier above 0) then gets a
// fresh standing figure at SmallPos.
void CTotemPanel::Reset() {
    Selected = -1;
    Presses = 0;
    Requests.clear();
    Ready = 1;
    Actions.clear();
    for (CSharedPtr<CTotem>& place : Places)
        if (!place.IsNull()) {
            const CSharedPtr<CTotem> figure = place;
            RemoveTotem(figure);
            place = CSharedPtr<CTotem>();
        }
    for (int32_t k = 0; k < kColours; ++k) {
        const auto c = static_cast<size_t>(k);
        if (Tiers[c] <= 0)
            continue;
        Places[c] = CreateTotem(k, CTotem::kStanding, Tiers[c], 1);
        if (Places[c].IsNull())
            continue;
        // The same size as a figure that comes back to its place.
        Places[c]->SetPosition(SmallPos[c].X, SmallPos[c].Y, SmallPos[c].Z);
        Places[c]->SetSize(SmallSize[0], SmallSize[1]);
        Places[c]->SetZOrder(BottomZOrder);
    }
}

void CTotemPanel::CancelActive() {
    if (HasSelection())
        SendHome(Selected);
    // Presses is left as it is; the next Select sets it.
    Ready = 1;
    Selected = -1;
}

void CTotemPanel::SetBlueFlag(int32_t flag) {
    // Blue figures made later pick up the flag in CreateTotem.
    BlueFlag = flag;
    for (const CSharedPtr<CTotem>& f : Active)
        if (f->Colour == 3)
            f->SetFlag(flag);
}

void CTotemPanel::SetGreenTarget(const std::vector<CTotemPoint>& rayTargets,
                                 const std::vector<CTotemPoint>& gemTargets,
                                 const std::vector<CTotemCell>& gemCells,
                                 std::vector<float>& arrivalTimes) {
    // Green's power is looked for only at place 0. Targets are dropped unless that figure is a
    // green one running its power (state 3 or 4). Clearing WantsTarget marks the request as
    // answered.
    const CSharedPtr<CTotem> figure = Places[0];
    auto* green = dynamic_cast<CGreenTotem*>(figure.Get());
    if (!green || (green->State != CTotem::kRunning && green->State != CTotem::kRunningLevel3))
        return;
    green->SetTarget(rayTargets, gemTargets, gemCells, arrivalTimes);
    green->WantsTarget = 0;
}

void CTotemPanel::SetBlueTarget(const std::vector<CTotemPoint>& points,
                                const std::vector<CTotemCell>& cells) {
    // Targets are dropped unless the figure at place 3 is running its power.
    const CSharedPtr<CTotem> figure = Places[3];
    if (!figure.IsNull() &&
        (figure->State == CTotem::kRunning || figure->State == CTotem::kRunningLevel3))
        figure->SetTarget(points, cells);
}

void CTotemPanel::SetWhiteTarget(const std::vector<CTotemPoint>& points,
                                 const std::vector<CTotemCell>& cells) {
    // Targets are dropped unless the figure at place 5 is running its power.
    const CSharedPtr<CTotem> figure = Places[5];
    if (!figure.IsNull() &&
        (figure->State == CTotem::kRunning || figure->State == CTotem::kRunningLevel3))
        figure->SetTarget(points, cells);
}

int32_t CTotemPanel::Update(float dt) {
    // While the panel is hidden, its sprites that have faded to zero alpha are set non-dynamic in
    // the layer.
    if (!Shown && !SpriteLayer.IsNull())
        for (const CSharedPtr<CSpriteQuad>& s : PanelSprites)
            if (s->Shown && s->Alpha == 0.0f)
                SpriteLayer->SetDynamic(s, 0);
    // Records live for one frame, so the count returned covers this frame only.
    Actions.clear();
    bool orderChanged = false;

    // At most one request is taken per frame, and only while Ready; the others wait in order.
    if (Ready && !Requests.empty()) {
        const int32_t c = Requests.front();
        Requests.pop_front();
        // A selection whose figure is gone counts as none.
        if (!HasSelection())
            Selected = -1;
        if (!ValidColour(c)) {
            // Not a colour: nothing to select.
        } else if (Selected < 0) {
            if (Tiers[static_cast<size_t>(c)] > 0) {
                Select(c, BottomZOrder - kSelectedBelow, InTime);
                orderChanged = true;
            }
        } else if (c != Selected) {
            // Switching: the old figure flies home and the new one flies in at the switching
            // depth. A colour that is not owned leaves nothing selected, but the old figure is
            // still sent home.
            SendHome(Selected);
            orderChanged = true;
            if (Tiers[static_cast<size_t>(c)] < 1) {
                Ready = 1;
                Selected = -1;
            } else {
                Select(c, BottomZOrder - kSwitchingBelow, SwitchInTime);
            }
            // Presses restarts at 1 for the new selection.
            Presses = 1;
        } else {
            // The same colour again means a launch. Example: after arrival Presses is 1, so this
            // press makes it 2, lights two glows and calls Activate(1). If the power re-arms,
            // Ready returns with the selection kept, and the next press gives Presses 3 and
            // Activate(2).
            ++Presses;
            CTotem& f = *Places[static_cast<size_t>(c)];
            f.Shine(Presses);
            f.Activate(Presses - 1);
            Ready = 0;
            PlayLaunchSample(c);
            CTotemAction launched;
            launched.kind = CTotemAction::kLaunched;
            PushAction(launched);
        }
    }

    // Figures appended during the pass are updated in the same pass; the
    // handle keeps the figure alive while the lists change under it.
    for (size_t i = 0; i < Active.size();) {
        const CSharedPtr<CTotem> f = Active[i];
        // Every figure emits its records each frame, whether or not an event happened.
        const int32_t r = f->Update(dt);
        f->EmitActions(*this);
        if (r == 0) {
            ++i;
            continue;
        }
        // HandleEvent advances i itself, except after an erase, when the next figure has already
        // moved into slot i.
        HandleEvent(i, orderChanged);
    }

    // Depth keys changed this frame, so the layer re-sorts once.
    if (orderChanged && !SpriteLayer.IsNull())
        SpriteLayer->Resort();
    return static_cast<int32_t>(Actions.size());
}

void CTotemPanel::HandleEvent(size_t& i, bool& orderChanged) {
    // This handle copy keeps the figure alive through the erase and the place replacement.
    const CSharedPtr<CTotem> f = Active[i];
    switch (f->Event) {
    case CTotem::kFadedOut:
        Active.erase(Active.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    case CTotem::kMoveDone:
        // If the selected place holds f, the figure has flown to the centre. A figure sent home
        // has lost the selection by the time it arrives, because Select, CancelActive or the end
        // of the power changed Selected first.
        if (ValidColour(Selected) && Places[static_cast<size_t>(Selected)] == f) {
            // Arrived at the centre: its eye lights up and it waits for the launch.
            Presses = 1;
            f->Shine(1);
            f->State = CTotem::kIdle;
            f->SetArmed(1, 2);
            if (!SoundBank.IsNull())
                SoundBank->PlaySampleAt(SoundBank->Group(ESound::TotemEye), f->Position.X, 0, 0);
            Ready = 1;
        } else {
            // Back on its place: a standing figure takes over.
            const auto at = std::find(Places.begin(), Places.end(), f);
            // The new standing figure fades in at the place while the flown one fades out. A
            // figure found in no place just goes idle.
            if (at != Places.end()) {
                const auto k = static_cast<size_t>(at - Places.begin());
                CSharedPtr<CTotem> n =
                    CreateTotem(static_cast<int32_t>(k), CTotem::kStanding, Tiers[k], 1);
                if (!n.IsNull()) {
                    n->SetPosition(SmallPos[k].X, SmallPos[k].Y, SmallPos[k].Z);
                    n->SetSize(SmallSize[0], SmallSize[1]);
                    n->SetZOrder(BottomZOrder);
                    n->FadeSpeed = kFigureFadeSpeed;
                }
                f->FadeOut(kFigureFadeSpeed);
                Places[k] = n;
                orderChanged = true;
            } else {
                f->State = CTotem::kIdle;
            }
        }
        break;
    case CTotem::kPowerDone:
    case CTotem::kPowerDoneLevel3:
        // kFinished means the power is over, so the figure flies home and the selection clears. A
        // re-armed figure (state 6) keeps the selection and Presses for a level-3 press. Either
        // way the panel takes requests again.
        if (f->State == CTotem::kFinished) {
            if (HasSelection())
                SendHome(Selected);
            else
                f->State = CTotem::kIdle;
            orderChanged = true;
            Selected = -1;
            Presses = 0;
        }
        Ready = 1;
        break;
    case CTotem::kFadedIn:
        f->State = CTotem::kIdle;
        // Shop figures arm once they have faded in.
        if (f->Mode == CTotem::kShopFigure)
            f->SetArmed(1, 2);
        break;
    default:
        // Any other event only returns the figure to idle.
        f->State = CTotem::kIdle;
        break;
    }
    ++i;
}
