// The story that opens a new quest (the Intro page with its texts, shown once
// before the first map) and the map's step after a won level (the flag walks
// from the marker of the level won to that of the next one).
#include "app/GameStory.h"

#include "app/GameFlow.h"
#include "app/GameMenus.h"
#include "audio/MusicPlayer.h"
#include "screens/ControlIds.h"
#include "screens/ScreensManager.h"
#include "ui/UxForm.h"

CGameStory::CGameStory(CGameFlow& flow, CGameMenus& menus,
                       const CSharedPtr<CScreensManager>& screens)
    : Flow(flow), Menus(menus), Screens(screens) {}

namespace {

// The page's text goes with the page.
constexpr float kStoryFade = CScreensManager::FadeOf(EScreen::kStory);
constexpr float kStoryTextFade = 1.5f; // each later text fades in over the picture

// The flag stands still on the map for a moment, then walks.
constexpr float kMapStepWait = 0.5f;
constexpr float kMapStepWalk = 1.0f;

} // namespace

void CGameStory::ShowStory(CScreenChange change) {
    Flow.ShowMenus();
    Flow.RequestMusic(kMusicStoryline);
    if (Screens.IsNull() || Screens->Form(EScreen::kStory).IsNull() ||
        Screens->StoryTexts().empty()) {
        Menus.ShowQuestMap(0, std::move(change));
        return;
    }
    CScreensManager& s = *Screens;
    Open = 1;
    // The picture is loaded only while the story is told.
    s.RecreateIntroTexture(1);
    s.Change(std::move(change.Open(EScreen::kStory)));
    s.ShowIntroPage(0);
}

int32_t CGameStory::OnStoryClick(int32_t id) {
    if (id != ctl::kIntroNext && id != ctl::kIntroSkip)
        return 0;
    if (!Open || Screens.IsNull())
        return 1;
    CScreensManager& s = *Screens;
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
    // The story stands whole until the map can show; a text still fading in
    // then must not outshine the page going. The first stage's backdrop goes
    // in under the two pages, which both cover the screen whole.
    CScreenChange change;
    change.Close(EScreen::kStory).With([this] {
        if (!Screens.IsNull())
            Screens->FadeOutStoryText(kStoryFade);
    });
    Flow.ShowStageBackdrop(change, 1);
    Menus.ShowQuestMap(0, std::move(change));
}

void CGameStory::OnStoryFaded(const CUxEvent& event) {
    if (event.Kind != CUxEvent::kFadedOut || Screens.IsNull() || Open ||
        event.Sender.Get() != Screens->Form(EScreen::kStory).Get())
        return;
    Screens->RecreateIntroTexture(0);
}

void CGameStory::StartMapStep(int32_t beforeStep) {
    MapStepping = beforeStep != 0 ? 1 : 0;
    MapStepTimer = 0.0f;
}

void CGameStory::UpdateMapStep(float dt) {
    if (!MapStepping || Screens.IsNull() || Screens->Form(EScreen::kMap).IsNull())
        return;
    // The step waits for the map itself (a new stage's newspaper page first).
    if (!Screens->IsOpen(EScreen::kMap) || !Screens->Form(EScreen::kMap)->Active)
        return;
    MapStepTimer += dt;
    const float t = (MapStepTimer - kMapStepWait) / kMapStepWalk;
    if (t >= 1.0f)
        FinishMapStep();
    else if (t > 0.0f)
        Screens->StepMapFlag(Flow.Level(), t);
}

void CGameStory::FinishMapStep() {
    if (!MapStepping)
        return;
    MapStepping = 0;
    if (!Screens.IsNull())
        Screens->SetMapLevelLabel(Flow.Level(), 0);
}
