// The screens object in the game: its creation at start-up, the level
// screen's HUD (counter, timer dial, lives and the low-time alarm of the
// Quest form), the card over the board (the Quest form's level panel) and the
// texts the game gives the board's message lane.
#include "app/GameScreens.h"

#include <algorithm>
#include <cmath>

#include "app/Game.h"
#include "app/GameChallenges.h"
#include "app/GameLoader.h"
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

CGameScreens::CGameScreens(CGame& game) : Game(game) {}

int32_t CGameScreens::CreateScreens() {
    Game.Screens = CSharedPtr<CScreensManager>(new CScreensManager(
        Game.Device, Game.SharedVertexBuffer, Game.SharedIndexBuffer, Game.TextLayer, Game.Fonts));
    Game.Screens->UseScoreTables(&Game.Scores);
    if (!Game.Screens->LoadForms(&Game.Paths, &Game.Layout))
        return Game.GameLoader().Fail("Unable to create forms");
    Game.Renderer->SetFormsDrawer(Game.Screens);
    return 1;
}

void CGameScreens::AttachScreens() {
    CScreensManager& s = *Game.Screens;
    Game.Field->GetAdviser().Attach(
        s.AdviserCounter(), s.AdviserCheck(), Game.Bonuses->Textures[CBonusManager::kBonus4],
        Game.SpriteLayers[1], Game.Bonuses->Context.Bonus.AdviserInterface);
    s.UseSoundBank(Game.SoundBank);
    // The board's announcements stand on the card's shortest plaque.
    if (!s.LevelPanelPlaques().empty() && !s.LevelPanelPlaques().back()->Pictures.empty())
        Game.Field->GetPopups().SetPlaque(Game.SpriteLayers[0],
                                          *s.LevelPanelPlaques().back()->Pictures.front());
    s.AssignScreenTextures(Game.Device->GetTexture("MapBack"), Game.Device->GetTexture("Trophies"));
}

void CGameScreens::RefreshHud() {
    if (Game.Screens.IsNull() || Game.Field.IsNull())
        return;
    CScreensManager& s = *Game.Screens;
    s.SetCounter(Game.Field->GetCounters().Sets[1].Get(0), 1);
    // The dial follows the clock while it runs; a level's result empties it
    // at once (WinLevel).
    if (Game.GameFlow().Mode() == kModeLevel && Game.GameFlow().SubState() == kSubBonus) {
        if (Game.GameChallenges().BonusTimeLimit() > 0.0f)
            s.SetClampedFraction(Game.GameChallenges().BonusTime() /
                                 Game.GameChallenges().BonusTimeLimit());
    } else if ((Game.GameFlow().Mode() == kModeLevel && Game.GameFlow().SubState() == kSubPlay) ||
               Game.GameFlow().Mode() == kModeLevelIntro) {
        if (Game.GameFlow().TimeLimit() > 0.0f)
            s.SetClampedFraction(Game.GameFlow().TimeLeft() / Game.GameFlow().TimeLimit());
    }
    s.ShowLives(Game.GameFlow().Lives());
}

void CGameScreens::ShowLevelHud(bool shown) {
    if (Game.Screens.IsNull())
        return;
    CScreensManager& s = *Game.Screens;
    if (shown) {
        float fraction = Game.GameFlow().TimeLimit() > 0.0f
                             ? Game.GameFlow().TimeLeft() / Game.GameFlow().TimeLimit()
                             : 1.0f;
        if (Game.GameChallenges().BonusKind() != kBonusNone)
            fraction =
                Game.GameChallenges().BonusTimeLimit() > 0.0f
                    ? Game.GameChallenges().BonusTime() / Game.GameChallenges().BonusTimeLimit()
                    : 1.0f;
        s.InitHudCounters(Game.Field.IsNull() ? 0 : Game.Field->GetCounters().Sets[1].Get(0),
                          Game.GameFlow().Lives(), fraction);
        s.ShowCountIcons(Game.GameFlow().Lives());
        if (!s.Form(CScreensManager::kQuest)->Visible)
            s.FadeIn(s.Form(CScreensManager::kQuest), CScreensManager::kMenuFade);
    }
    s.ShowLevelHud(shown ? 1 : 0);
    if (!shown)
        s.ToggleSoundCue(0);
}

void CGameScreens::ShowCard(const std::string& title, const std::string& text) {
    CardOnScreen = 1;
    CardTitleText = title;
    if (Game.Screens.IsNull())
        return;
    CScreensManager& s = *Game.Screens;
    s.SetLevelPanelTexts(title, text);
    s.FitLevelPanel();
    if (!s.Form(CScreensManager::kQuest)->Visible)
        s.FadeIn(s.Form(CScreensManager::kQuest), CScreensManager::kMenuFade);
    s.ShowLevelPanel(0, 1);
    // The board's messages rise clear of it.
    CScreenBox card;
    if (!Game.Field.IsNull() && s.LevelPanelBox(card))
        Game.Field->GetPopups().Messages.KeepClearOf(CLaneBox{card.L, card.B, card.R, card.T});
}

void CGameScreens::HideCard() {
    CardOnScreen = 0;
    CardTitleText.clear();
    if (!Game.Field.IsNull())
        Game.Field->GetPopups().Messages.KeepClearOfNothing();
    if (!Game.Screens.IsNull())
        Game.Screens->ShowLevelPanel(0, 0);
}

float CGameScreens::PopMessage(const std::string& text, float duration, uint32_t colour,
                               float scale, bool plaque) {
    if (Game.Field.IsNull())
        return Game.GameClock;
    return Game.GameClock + Game.Field->GetPopups().Messages.Post(text, duration, colour, scale, plaque);
}

bool CGameScreens::MessagesPending() const {
    return !Game.Field.IsNull() && Game.Field->GetPopups().Messages.Pending();
}

void CGameScreens::ClearPopups() {
    if (!Game.Field.IsNull())
        Game.Field->GetPopups().Clear();
}

std::vector<std::string> CGameScreens::MessageTexts() const {
    std::vector<std::string> texts;
    if (!Game.Field.IsNull() && !Game.Field->GetPopups().Messages.OnScreen().IsNull())
        texts.push_back(Game.Field->GetPopups().Messages.OnScreen()->Text);
    return texts;
}

CSharedPtr<CUxWindow> CGameScreens::BonusForm(int32_t kind) const {
    if (Game.Screens.IsNull())
        return CSharedPtr<CUxWindow>();
    switch (kind) {
    case kBonusMemory:
        return Game.Screens->Form(CScreensManager::kMemory);
    case kBonusAccuracy:
        return Game.Screens->Form(CScreensManager::kArcade);
    case kBonusAttention:
        return Game.Screens->Form(CScreensManager::kThimbles);
    case kBonusReaction:
        return Game.Screens->Form(CScreensManager::kBlinker);
    default:
        return CSharedPtr<CUxWindow>();
    }
}
