// The screens object in the game: its creation at start-up, the level
// screen's HUD (counter, timer dial, lives and the low-time alarm of the
// Quest form), the card over the board (the Quest form's level panel) and the
// texts the game gives the board's message lane.
#include "app/GameScreens.h"

#include <algorithm>
#include <cmath>

#include "app/GameChallenges.h"
#include "app/GameFlow.h"
#include "app/GameLoader.h"
#include "app/GameResources.h"
#include "bonuses/BonusManager.h"
#include "engine/ObjectLog.h"
#include "engine/RenderDevice.h"
#include "engine/Renderer.h"
#include "engine/SpriteQuad.h"
#include "engine/TextSprite.h"
#include "playfield/PlayField.h"
#include "screens/ScreensManager.h"
#include "ui/UxForm.h"
#include "ui/UxWindow.h"

// Res and Clock are held by reference, so holders filled later at Init and the game's running time
// are read fresh at each call.
CGameScreens::CGameScreens(CGameResources& res, CGameChallenges& challenges, CGameLoader& loader,
                           CGameFlow& flow, const float& clock)
    : Res(res), Challenges(challenges), Loader(loader), Flow(flow), Clock(clock) {}

// Builds the screens manager from the shared buffers, text layer and fonts, and points it at the
// high-score table. When the forms fail to load, the loader's Fail result is returned and the
// renderer never gets the forms drawer; otherwise the result is 1.
int32_t CGameScreens::CreateScreens() {
    Res.Screens = CSharedPtr<CScreensManager>(new CScreensManager(
        Res.Device, Res.SharedVertexBuffer, Res.SharedIndexBuffer, Res.TextLayer, Res.Fonts));
    Res.Screens->UseScoreTables(&Res.Scores);
    if (!Res.Screens->LoadForms(&Res.Paths, &Res.Layout))
        return Loader.Fail("Unable to create forms");
    Res.Renderer->SetFormsDrawer(Res.Screens);
    return 1;
}

void CGameScreens::AttachScreens() {
    CScreensManager& s = *Res.Screens;
    // Screens, Field and Bonuses must already exist at this point, because all three are
    // dereferenced here.
    Res.Field->GetAdviser().Attach(
        s.AdviserCounter(), s.AdviserCheck(), Res.Bonuses->Textures[CBonusManager::kBonus4],
        Res.SpriteLayers[1], Res.Bonuses->Context.Bonus.AdviserInterface);
    // When the card has no plaques, or its last plaque has no pictures, the popups keep whatever
    // plaque they had.
    s.UseSoundBank(Res.SoundBank);
    // The board's announcements stand on the card's shortest plaque.
    if (!s.LevelPanelPlaques().empty() && !s.LevelPanelPlaques().back()->Pictures.empty())
        Res.Field->GetPopups().SetPlaque(Res.SpriteLayers[0],
                                         *s.LevelPanelPlaques().back()->Pictures.front());
    // The map and trophy textures are looked up by registry name and handed over as the device
    // returns them.
    s.AssignScreenTextures(Res.Device->GetTexture("MapBack"), Res.Device->GetTexture("Trophies"));
}

// Does nothing until both the screens and the board exist. The counter shows value 0 of counter
// set 1, the same figure a lost quest submits as its score.
void CGameScreens::RefreshHud() {
    if (Res.Screens.IsNull() || Res.Field.IsNull())
        return;
    CScreensManager& s = *Res.Screens;
    s.SetCounter(Res.Field->GetCounters().Sets[1].Get(0), 1);
    // The dial follows the clock while it runs; a level's result empties it
    // at once (WinLevel).
    if (Flow.Mode() == kModeLevel && Flow.SubState() == kSubBonus) {
        // A zero bonus limit leaves the dial where it was instead of dividing by zero. For
        // example, 5 s of 20 gives 0.25.
        if (Challenges.BonusTimeLimit() > 0.0f)
            s.SetClampedFraction(Challenges.BonusTime() / Challenges.BonusTimeLimit());
    } else if ((Flow.Mode() == kModeLevel && Flow.SubState() == kSubPlay) ||
               Flow.Mode() == kModeLevelIntro) {
        // The same zero guard applies to the level clock. For example, 30 s left of 120 sets the
        // dial to a quarter.
        if (Flow.TimeLimit() > 0.0f)
            s.SetClampedFraction(Flow.TimeLeft() / Flow.TimeLimit());
    }
    // Lives are pushed on every refresh, whatever the screen.
    s.ShowLives(Flow.Lives());
}

void CGameScreens::ShowLevelHud(bool shown) {
    if (Res.Screens.IsNull())
        return;
    CScreensManager& s = *Res.Screens;
    if (shown) {
        // With no time limit the dial starts full, and a bonus in play replaces the level's
        // fraction with its own.
        float fraction = Flow.TimeLimit() > 0.0f ? Flow.TimeLeft() / Flow.TimeLimit() : 1.0f;
        if (Challenges.BonusKind() != kBonusNone)
            fraction = Challenges.BonusTimeLimit() > 0.0f
                           ? Challenges.BonusTime() / Challenges.BonusTimeLimit()
                           : 1.0f;
        // Without a board the counter starts at 0.
        s.InitHudCounters(Res.Field.IsNull() ? 0 : Res.Field->GetCounters().Sets[1].Get(0),
                          Flow.Lives(), fraction);
        s.ShowCountIcons(Flow.Lives());
        // The level screen is opened only when it is not already open, and only after its counters
        // are set.
        if (!s.IsOpen(EScreen::kLevel))
            s.Open(EScreen::kLevel);
    }
    s.ShowLevelHud(shown ? 1 : 0);
    // Hiding the HUD also turns the sound cue off.
    if (!shown)
        s.ToggleSoundCue(0);
}

void CGameScreens::ShowCard(const std::string& title, const std::string& text) {
    // The card's state is recorded even when there are no screens yet, so CardOnScreen and
    // CardTitleText follow the request.
    CardOnScreen = 1;
    CardTitleText = title;
    if (Res.Screens.IsNull())
        return;
    CScreensManager& s = *Res.Screens;
    s.SetLevelPanelTexts(title, text);
    s.FitLevelPanel();
    if (!s.IsOpen(EScreen::kLevel))
        s.Open(EScreen::kLevel);
    s.ShowLevelPanel(0, 1);
    // The board's messages rise clear of it.
    CScreenBox card;
    // The message lane avoids the card only when the panel reports a box; the box is passed in
    // left, bottom, right, top order.
    if (!Res.Field.IsNull() && s.LevelPanelBox(card))
        Res.Field->GetPopups().Messages.KeepClearOf(CLaneBox{card.L, card.B, card.R, card.T});
}

void CGameScreens::HideCard() {
    // This undoes ShowCard: the state is cleared and the lane is freed before the panel hides.
    CardOnScreen = 0;
    CardTitleText.clear();
    if (!Res.Field.IsNull())
        Res.Field->GetPopups().Messages.KeepClearOfNothing();
    if (!Res.Screens.IsNull())
        Res.Screens->ShowLevelPanel(0, 0);
}

// Returns the time the message is due to finish, Clock plus whatever Post returns. For example,
// 12.0 plus 3.5 gives 15.5. With no board the current clock is returned, so the message counts as
// already finished.
float CGameScreens::PopMessage(const std::string& text, float duration, uint32_t colour,
                               float scale, bool plaque) {
    if (Res.Field.IsNull())
        return Clock;
    return Clock + Res.Field->GetPopups().Messages.Post(text, duration, colour, scale, plaque);
}

bool CGameScreens::MessagesPending() const {
    return !Res.Field.IsNull() && Res.Field->GetPopups().Messages.Pending();
}

// Clears every popup on the board, not only the message lane.
void CGameScreens::ClearPopups() {
    if (!Res.Field.IsNull())
        Res.Field->GetPopups().Clear();
}

// Holds at most one text, the message now on screen; the list is empty when there is none.
std::vector<std::string> CGameScreens::MessageTexts() const {
    std::vector<std::string> texts;
    if (!Res.Field.IsNull() && !Res.Field->GetPopups().Messages.OnScreen().IsNull())
        texts.push_back(Res.Field->GetPopups().Messages.OnScreen()->Text);
    return texts;
}

// Only the four listed bonus kinds have a screen; any other kind yields nullopt.
std::optional<EScreen> CGameScreens::BonusScreen(int32_t kind) {
    switch (kind) {
    case kBonusMemory:
        return EScreen::kMemory;
    case kBonusAccuracy:
        return EScreen::kArcade;
    case kBonusAttention:
        return EScreen::kThimbles;
    case kBonusReaction:
        return EScreen::kBlinker;
    default:
        return std::nullopt;
    }
}
