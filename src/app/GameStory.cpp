// The story that opens a new quest (the Intro page with its texts, shown once
// before the first map) and the map's step after a won level (the flag walks
// from the marker of the level won to that of the next one).
#include "app/GameStory.h"

#include "app/Game.h"
#include "app/GameMenus.h"
#include "audio/MusicPlayer.h"
#include "screens/ControlIds.h"
#include "screens/ScreensManager.h"
#include "ui/UxForm.h"

CGameStory::CGameStory(CGame& game) : Game(game) {}

namespace {

constexpr float kStoryFade = 2.0f;     // the page in and out
constexpr float kStoryTextFade = 1.5f; // each later text fades in over the picture

// The flag stands still on the map for a moment, then walks.
constexpr float kMapStepWait = 0.5f;
constexpr float kMapStepWalk = 1.0f;

} // namespace

void CGameStory::ShowStory() {
    Game.GameFlow().ShowMenus();
    Game.GameFlow().RequestMusic(kMusicStoryline);
    if (Game.Screens.IsNull() || Game.Screens->Form(CScreensManager::kIntro).IsNull() ||
        Game.Screens->StoryTexts().empty()) {
        Game.GameMenus().ShowQuestMap(0);
        return;
    }
    CScreensManager& s = *Game.Screens;
    Open = 1;
    // The picture is loaded only while the story is told.
    s.RecreateIntroTexture(1);
    s.FadeIn(s.Form(CScreensManager::kIntro), kStoryFade);
    s.ShowIntroPage(0);
}

int32_t CGameStory::OnStoryClick(int32_t id) {
    if (id != ctl::kIntroNext && id != ctl::kIntroSkip)
        return 0;
    if (!Open || Game.Screens.IsNull())
        return 1;
    CScreensManager& s = *Game.Screens;
    const int32_t next = s.StoryPage() + 1;
    if (id == ctl::kIntroSkip || next >= static_cast<int32_t>(s.StoryTexts().size())) {
        EndStory();
        return 1;
    }
    s.TurnStoryPage(next, kStoryTextFade);
    return 1;
}

void CGameStory::EndStory() {
    if (!Open)
        return;
    Open = 0;
    if (!Game.Screens.IsNull()) {
        CScreensManager& s = *Game.Screens;
        // A text still fading in must not outshine the page going.
        s.FadeOutStoryText(kStoryFade);
        s.FadeOut(s.Form(CScreensManager::kIntro), kStoryFade);
    }
    Game.GameMenus().ShowQuestMap(0);
}

void CGameStory::OnStoryFaded(const CUxEvent& event) {
    if (event.Kind != CUxEvent::kFadedOut || Game.Screens.IsNull() || Open ||
        event.Sender.Get() != Game.Screens->Form(CScreensManager::kIntro).Get())
        return;
    Game.Screens->RecreateIntroTexture(0);
}

void CGameStory::StartMapStep(int32_t beforeStep) {
    MapStepping = beforeStep != 0 ? 1 : 0;
    MapStepTimer = 0.0f;
}

void CGameStory::UpdateMapStep(float dt) {
    if (!MapStepping || Game.Screens.IsNull() || Game.Screens->Form(CScreensManager::kMap).IsNull())
        return;
    // The step waits for the map itself (a new stage's newspaper page first).
    const CUxForm& map = *Game.Screens->Form(CScreensManager::kMap);
    if (!map.Visible || !map.Active)
        return;
    MapStepTimer += dt;
    const float t = (MapStepTimer - kMapStepWait) / kMapStepWalk;
    if (t >= 1.0f)
        FinishMapStep();
    else if (t > 0.0f)
        Game.Screens->StepMapFlag(Game.GameFlow().Level(), t);
}

void CGameStory::FinishMapStep() {
    if (!MapStepping)
        return;
    MapStepping = 0;
    if (!Game.Screens.IsNull())
        Game.Screens->SetMapLevelLabel(Game.GameFlow().Level(), 0);
}
