// What the level in play keeps for the player between levels and gives back
// while the player ponders: the sand box's sand and frenzy progress carried
// into the next level, the idle hint that points at a possible move, and the
// level panel that tells what the level still asks.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/GamePlayAids.h"

#include "app/GameEvents.h"
#include "app/GameFlow.h"
#include "app/GameScreens.h"
#include "app/GameTutorial.h"
#include "effects/DuneEffect.h"
#include "effects/Sandbox.h"
#include "engine/DataPaths.h"
#include "engine/StringTable.h"
#include "engine/TextFormat.h"
#include "engine/TextIds.h"
#include "playerdata/QuestState.h"
#include "playfield/PlayField.h"
#include "screens/ScreensManager.h"
#include "totems/LevelRules.h"

CGamePlayAids::CGamePlayAids(const CSharedPtr<CPlayField>& field,
                             const CSharedPtr<CScreensManager>& screens, const CDataPaths& paths,
                             CGameFlow& flow, CGameScreens& hud, CGameTutorial& tutorial)
    : Field(field), Screens(screens), Paths(paths), Flow(flow), Hud(hud), Tutorial(tutorial) {}

namespace {

// Restored sand stays just below a full box, so no frenzy starts by itself.
constexpr double kMaxRestoredSand = 0.95;

// A kept share of the box, as a saved game may hand it over.
double BoxShare(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

} // namespace

CSandbox* CGamePlayAids::FieldSandbox() const {
    if (Field.IsNull() || Field->GetDune().IsNull() || Field->GetDune()->Sandbox.IsNull())
        return nullptr;
    return Field->GetDune()->Sandbox.Get();
}

float CGamePlayAids::FrenzyGain() const {
    const bool hard = !Field.IsNull() && Field->GetHardMode();
    return CLevelRules::DecayFactor(TimerRateStep) * (hard ? 0.5f : 1.0f);
}

void CGamePlayAids::StartQuestSandbox() {
    SandLevel = SandTime = 0.0;
}

void CGamePlayAids::StartLevelSandbox() {
    if (Field.IsNull())
        return;
    // Each level's frenzies start again at full gain.
    TimerRateStep = 0;
    CSandbox* sandbox = FieldSandbox();
    if (!sandbox)
        return;
    sandbox->Running = 0;
    sandbox->Reset();
    sandbox->FrenzyProgress = BoxShare(SandTime);
    sandbox->AddSand(BoxShare(SandLevel), 0.0);
    sandbox->FrenzyGain = FrenzyGain();
}

void CGamePlayAids::KeepLevelSandbox() {
    if (Field.IsNull())
        return;
    const CSandbox* sandbox = FieldSandbox();
    if (!sandbox) {
        SandLevel = SandTime = 0.0;
        return;
    }
    // A running frenzy's box is full by decree, not by the player's sand: only
    // sand of the normal box goes on. A bar that filled has paid its star.
    SandLevel = sandbox->Mode == CSandbox::kNormal ? BoxShare(sandbox->MeanLevel) : 0.0;
    SandTime = sandbox->FrenzyProgress < 1.0 ? BoxShare(sandbox->FrenzyProgress) : 0.0;
}

void CGamePlayAids::NoteFrenzyFilled() {
    ++TimerRateStep;
    if (CSandbox* sandbox = FieldSandbox())
        sandbox->FrenzyGain = FrenzyGain();
}

void CGamePlayAids::RestoreKeptSandbox(const CQuestState& q) {
    SandLevel = q.SandLevel;
    SandTime = q.SandTime;
}

void CGamePlayAids::RestoreSavedSandbox(const CQuestState& q) {
    TimerRateStep = std::max(q.SandRateStep, 0);
    if (CSandbox* sandbox = FieldSandbox()) {
        const double level = std::clamp(static_cast<double>(q.SandLevel), 0.0, kMaxRestoredSand);
        std::fill(sandbox->Profile.begin(), sandbox->Profile.end(), level);
        std::fill(sandbox->DisplayProfile.begin(), sandbox->DisplayProfile.end(), level);
        sandbox->MeanLevel = level;
        sandbox->FrenzyProgress = std::max(q.SandTime, 0.0);
        sandbox->FrenzyGain = FrenzyGain();
    }
}

void CGamePlayAids::UpdateIdleHint(float dt) {
    if (Field.IsNull())
        return;
    CPlayField& field = *Field;
    if (HintTimer > 0.0f) {
        // The wait for the next hint starts once this one is over.
        HintTimer -= dt;
        field.RestartIdleWait();
        return;
    }
    if (field.GetIdleTimer() < Paths.HintDelay)
        return;
    field.BuildMatchMatrix();
    std::vector<CMatchMove> moves;
    field.GetMatchFinder().ListMoves(moves, 3, 0);
    if (moves.empty()) {
        // The board's own test deals with a board without moves.
        field.RestartIdleWait();
        return;
    }
    // Arrows over both caps of one swap, raised as the adviser's markers are.
    const CMatchMove& m = moves.front();
    for (const auto& [column, row] : {std::pair{m.Column1, m.Row1}, std::pair{m.Column2, m.Row2}}) {
        const CVector3 p = field.CellToWorld(column, row, true);
        field.GetAdviser().AddArrow(p.X, p.Y + 0.3f * field.GetCellHeight(), Paths.HintArrowTime);
    }
    HintTimer = Paths.PanelShowTime;
    field.RestartIdleWait();
}

void CGamePlayAids::UpdateLevelPanel(float dt, bool clockRuns) {
    if (Field.IsNull())
        return;
    CPlayField& field = *Field;
    const auto hidePanel = [&] {
        PanelTimer = 0.0f;
        Hud.HideCard();
        field.RestartMoveWait();
    };
    // The panel gives way to a tip's box and goes once the player swaps.
    if (PanelTimer > 0.0f && (Tutorial.TipState() != kTipNone || !field.GetSwapList().empty()))
        hidePanel();
    if (!clockRuns) {
        // The field counts while its input is open; the wait counts only
        // while the clock runs. A swap or a gem still clears it.
        field.HoldMoveWait(PanelMoveTimer);
        PanelMoveTimer = field.GetMoveTimer();
        return;
    }
    if (PanelTimer > 0.0f) {
        PanelTimer -= dt;
        if (PanelTimer <= 0.0f)
            hidePanel();
    } else if (field.GetMoveTimer() >= Paths.PanelDelay) {
        const std::string caption =
            Screens.IsNull() ? std::string() : CScreensManager::WindowText(Screens->LevelCaption());
        Hud.ShowCard(caption,
                     FormatText(GetString(txt::kLevelStill), {std::max(field.GetGemsToCollect(), 0),
                                                              FormatClock(Flow.TimeLeft())}));
        PanelTimer = Paths.PanelShowTime;
    }
    PanelMoveTimer = field.GetMoveTimer();
}

void CGamePlayAids::StartLevel() {
    HintTimer = 0.0f;
    PanelTimer = 0.0f;
}

void CGamePlayAids::StartPanelWait() {
    PanelMoveTimer = 0.0f;
}
