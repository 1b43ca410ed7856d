// The game's side of the menus: what the screens hand on (the main menu's
// buttons, the chosen player, the options, the quest's start and its map, the
// in-level menu, the answers of the game's message boxes), the volume sliders
// while they move, and the keys and characters of the name entry.
#include <algorithm>
#include <string>

#include "app/GameMenus.h"
#include "app/GameLoader.h"

#include "app/Game.h"
#include "app/GameChallenges.h"
#include "app/GameContinue.h"
#include "app/GamePlayerData.h"
#include "app/GameQuit.h"
#include "app/GameScreens.h"
#include "app/GameShop.h"
#include "app/GameStory.h"
#include "app/GameTrophies.h"
#include "app/GameTutorial.h"
#include "app/GameVideo.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundBank.h"
#include "backgrounds/BackgroundsManager.h"
#include "effects/DuneEffect.h"
#include "engine/Renderer.h"
#include "engine/StringTable.h"
#include "engine/TextFormat.h"
#include "engine/TextIds.h"
#include "platform/os/Ini.h"
#include "platform/os/Window.h"
#include "playerdata/LevelBestTable.h"
#include "playerdata/ProfileList.h"
#include "playerdata/ProfileSettings.h"
#include "playfield/CapSlot.h"
#include "playfield/GemsBar.h"
#include "screens/ScreensManager.h"
#include "screens/ShopScreen.h"
#include "screens/Trophies.h"
#include "totems/LevelRules.h"
#include "ui/UxButton.h"
#include "ui/UxForm.h"
#include "ui/UxScroller.h"

CGameMenus::CGameMenus(CGame& game) : Game(game) {}

namespace {

constexpr float kMenuFade = 2.0f;
constexpr float kBoxFade = 4.0f;

// The counters of a set (the play field's totals).
enum : int32_t {
    kScoreCounter = 0,
    kTimeCounter = 1,
    kTokensCounter = 2,
    kRowsCounter = 3,
    kFrenzyCounter = 7,
    kChainCounter = 8,
};
constexpr size_t kQuestTotals = 1;
constexpr size_t kLevelTotals = 2;

float SliderValue(const CUxWindow* w, float fallback) {
    const auto* s = dynamic_cast<const CUxScroller*>(w);
    return s ? s->Value : fallback;
}

} // namespace

void CGameMenus::ShowMainMenu() {
    Game.GameFlow().ShowMenus();
    MenuOpen = 0;
    if (!Game.Backgrounds.IsNull())
        Game.Backgrounds->SetBackground(CBackgroundsManager::kMainMenu);
    Game.GameFlow().RequestMusic(kMusicMainMenu);
    if (Game.Screens.IsNull())
        return;
    Game.Screens->UpdateWelcomeText();
    Game.Screens->FadeIn(Game.Screens->Form(CScreensManager::kMainMenu), kMenuFade);
}

void CGameMenus::UpdateScreens(float dt) {
    if (Game.Screens.IsNull())
        return;
    const int32_t n = Game.Screens->Update(Game.CursorX, Game.CursorY, dt);
    for (int32_t i = 0; i < n; ++i)
        OnScreenEvent(Game.Screens->UiEvents()[static_cast<size_t>(i)]);
}

void CGameMenus::OnScreenEvent(const CUxEvent& e) {
    Game.GameStory().OnStoryFaded(e);
    if (e.Kind != CUxEvent::kValueChanged)
        return;
    // The sliders are heard at once; the options keep them when OK is clicked.
    if (e.Id == ctl::kOptionsSound && !Game.SoundBank.IsNull())
        Game.SoundBank->SetVolume(Game.Sound.SoundOn ? e.Value : 0.0f);
    else if (e.Id == ctl::kOptionsMusic && !Game.Music.IsNull())
        Game.Music->SetVolume(e.Value);
}

void CGameMenus::SelectMenuProfile() {
    if (Game.Screens.IsNull() || Game.Screens->Profiles().IsNull())
        return;
    const std::string name = Game.Screens->ProfileName(Game.Screens->SelectedProfile());
    const int32_t index = Game.GamePlayerData().FindProfile(name);
    Game.GamePlayerData().MakeProfileCurrent(index);
    if (index >= 0)
        Game.GamePlayerData().RememberProfile(name);
}

void CGameMenus::OpenOptions(int32_t fromGameMenu) {
    if (Game.Screens.IsNull())
        return;
    OptionsFrom = fromGameMenu;
    Game.Screens->SetVolumeSliders(Game.Sound.SoundVolume, Game.Sound.MusicVolume);
    Game.Screens->TickOptions(
        {Game.GameVideo().IsFullScreen() ? 1 : 0, Game.Graphics.GraphicalCursor,
         Game.GamePlayerData().Profile() && Game.GamePlayerData().Profile()->QuestTutorial ? 1
                                                                                           : 0});
    Game.Screens->FadeOut(fromGameMenu ? Game.Screens->Form(CScreensManager::kGameMenu)
                                       : Game.Screens->Form(CScreensManager::kMainMenu),
                          kMenuFade);
    Game.Screens->FadeIn(Game.Screens->Form(CScreensManager::kOptions), kMenuFade);
}

void CGameMenus::ApplyOptions() {
    if (Game.Screens.IsNull())
        return;
    Game.Sound.SoundVolume = std::clamp(
        SliderValue(Game.Screens->SoundVolumeSlider(), Game.Sound.SoundVolume), 0.0f, 1.0f);
    Game.Sound.MusicVolume = std::clamp(
        SliderValue(Game.Screens->MusicVolumeSlider(), Game.Sound.MusicVolume), 0.0f, 1.0f);
    HearStoredVolumes();
    bool saved = Game.Sound.Save(Game.OptionsPath);

    const CScreensManager::OptionTicks ticked = Game.Screens->TickedOptions();
    if (const std::optional<int32_t> c = ticked.GraphicalCursor) {
        Game.Graphics.GraphicalCursor = *c;
        saved = os::WriteProfileString("Graphics", "Cursor", *c ? "GRAPHICAL" : "STANDARD",
                                       Game.OptionsPath) &&
                saved;
        Game.GameVideo().ApplyCursorChoice();
    }
    if (const std::optional<int32_t> c = ticked.Tips)
        Game.GamePlayerData().SetQuestTutorial(*c);
    if (const std::optional<int32_t> c = ticked.FullScreen)
        Game.GameVideo().SwitchFullScreen(*c != 0);
    saved = Game.SaveVideoOptions() && saved;

    Game.Screens->FadeOut(Game.Screens->Form(CScreensManager::kOptions), kMenuFade);
    Game.Screens->FadeIn(OptionsFrom ? Game.Screens->Form(CScreensManager::kGameMenu)
                                     : Game.Screens->Form(CScreensManager::kMainMenu),
                         kMenuFade);
    Game.GamePlayerData().NoteSaved(saved, ENotSaved::Options, Game.OptionsPath);
}

void CGameMenus::OpenGameMenu() {
    if (Game.Screens.IsNull() || MenuOpen || !Game.GameQuit().GameMenuOffered())
        return;
    MenuOpen = 1;
    if (!Game.CapSlot.IsNull())
        Game.CapSlot->Clear();
    Game.Screens->FadeIn(Game.Screens->Form(CScreensManager::kGameMenu), kMenuFade);
}

void CGameMenus::HearStoredVolumes() {
    if (!Game.SoundBank.IsNull())
        Game.SoundBank->SetVolume(Game.Sound.SoundOn ? Game.Sound.SoundVolume : 0.0f);
    if (!Game.Music.IsNull())
        Game.Music->SetVolume(Game.Sound.MusicVolume);
}

void CGameMenus::CloseGameMenu() {
    if (!MenuOpen || Game.Screens.IsNull())
        return;
    MenuOpen = 0;
    // Options left without their OK keep what is stored, and the sliders
    // moved meanwhile are heard no more.
    if (Game.Screens->Form(CScreensManager::kOptions)->Visible)
        HearStoredVolumes();
    Game.Screens->FadeOut(Game.Screens->Form(CScreensManager::kGameMenu), kMenuFade);
    Game.Screens->FadeOut(Game.Screens->Form(CScreensManager::kOptions), kMenuFade);
}

void CGameMenus::LeaveLevelScreen() {
    CloseGameMenu();
    // A bonus level left half-way takes its banner with it.
    Game.GameChallenges().CloseBonusLevel();
    Game.GameShop().CloseShop();
    if (!Game.Field.IsNull()) {
        Game.Field->StopPlay();
        Game.Field->Show(false, 0, kMenuFade);
        // The sand box and the gem bar fade with the board.
        if (!Game.Field->GetDune().IsNull())
            Game.Field->GetDune()->Create(0, kMenuFade);
        if (!Game.GemsBar.IsNull())
            Game.GemsBar->Start(0, kMenuFade);
        Game.Field->GetTotems().Show(0, kMenuFade);
        Game.Field->GetTotems().FadeOutAll(kMenuFade);
    }
    if (!Game.CapSlot.IsNull())
        Game.CapSlot->Clear();
    Game.GameScreens().HideCard();
    Game.GameTutorial().DropTip();
    Game.GameScreens().ShowLevelHud(false);
    if (Game.Screens.IsNull())
        return;
    Game.Screens->FadeOut(Game.Screens->Form(CScreensManager::kQuest), kMenuFade);
    Game.Screens->FadeOut(Game.Screens->Form(CScreensManager::kNewLevel), kMenuFade);
    Game.Screens->FadeOut(Game.Screens->Form(CScreensManager::kStatistics), kMenuFade);
}

int32_t CGameMenus::OfferHighScore() {
    if (Game.GamePlayerData().HighScoreRow() < 0 || Game.Screens.IsNull())
        return 0;
    CScreensManager& s = *Game.Screens;
    s.MarkNewHighScore(Game.GamePlayerData().TakeHighScoreRow());
    s.ShowMessageBox(GetString(txt::kHighScoreTitle).c_str(), GetString(txt::kHighScore).c_str(),
                     CScreensManager::kSetOk, CScreensManager::kPurposeHighScore);
    s.FadeOut(s.Form(CScreensManager::kMainMenu), kMenuFade);
    s.FadeIn(s.Form(CScreensManager::kMsgBox), kBoxFade);
    return 1;
}

void CGameMenus::ChooseQuest() {
    if (Game.Screens.IsNull())
        return;
    Game.Screens->FadeOut(Game.Screens->Form(CScreensManager::kMainMenu), kMenuFade);
    if (!Game.GameContinue().OfferContinue())
        Game.GameContinue().AskNewQuest();
}

void CGameMenus::BeginNewQuest(int32_t difficulty) {
    Game.GameFlow().SetDifficulty(difficulty);
    Game.GameFlow().StartNewQuest();
    Game.GameStory().ShowStory();
    Game.GameLoader().StagePlayTextures();
    StageQuestMap(Game.GameFlow().Level());
}

void CGameMenus::ShowLevelResults() {
    Results = 1;
    // The results replace the level's card; a fading card would show through.
    Game.GameScreens().HideCard();
    if (Game.Screens.IsNull() || Game.Field.IsNull()) {
        Results = 2;
        return;
    }
    CScreensManager& s = *Game.Screens;
    const CCounterSet& level = Game.Field->GetCounters().Sets[kLevelTotals];
    const size_t index = static_cast<size_t>(Game.GameFlow().Level() - 1);
    const auto best = [&](const CLevelBestTable* t) {
        return t && index < t->Values.size() ? t->Values[index] : 0;
    };
    const std::string values[] = {
        std::to_string(level.Get(kScoreCounter) - TimeBonus), std::to_string(TimeBonus),
        std::to_string(Game.Field->GetCounters().Sets[kQuestTotals].Get(kScoreCounter)),
        FormatWholeSeconds(Game.GamePlayerData().PlayedSeconds()),
        std::to_string(best(Game.GamePlayerData().BestScores()))};
    const std::string holder =
        Game.GamePlayerData().BestTimes() && index < Game.GamePlayerData().BestTimes()->Names.size()
            ? Game.GamePlayerData().BestTimes()->Names[index]
            : "";
    const std::string more[] = {FormatWholeSeconds(best(Game.GamePlayerData().BestTimes())),
                                holder,
                                std::to_string(level.Get(kChainCounter)),
                                std::to_string(level.Get(kRowsCounter)),
                                std::to_string(level.Get(kTokensCounter)),
                                std::to_string(level.Get(kFrenzyCounter))};
    s.ShowResults(values, more,
                  Game.GamePlayerData().NewTimeRecord() || Game.GamePlayerData().NewScoreRecord());
    s.FadeIn(s.Form(CScreensManager::kStatistics), kMenuFade);
    // What follows the results is made ready while they show: the awards
    // won, and the shop when a quest level leads on to it.
    if (!Game.Trophies.IsNull() && Game.Trophies->HasPending())
        s.StageTrophies();
    if (Game.GameFlow().ShopFollows() && !Game.Shop.IsNull())
        Game.Shop->StagePage();
}

void CGameMenus::LeaveResults() {
    Results = 0;
}

void CGameMenus::LevelWon(int32_t timeBonus) {
    TimeBonus = timeBonus;
}

void CGameMenus::StartQuestLevel() {
    Results = 0;
    NewspaperShown = 0;
}

void CGameMenus::StageQuestMap(int32_t level) {
    if (Game.Screens.IsNull())
        return;
    int32_t stage = 1, inStage = 1;
    CLevelRules::SplitLevel(level, stage, inStage);
    Game.Screens->StageMapTextures(stage, stage > 1 && inStage == 1 ? stage - 2 : -1);
}

void CGameMenus::ShowQuestMap(int32_t beforeStep) {
    Game.GameFlow().ShowMenus();
    Game.GameLoader().StagePlayTextures();
    Game.GameStory().StartMapStep(beforeStep);
    Game.GameFlow().RequestMusic(kMusicStoryline);
    if (Game.Screens.IsNull())
        return;
    int32_t stage = 1, inStage = 1;
    CLevelRules::SplitLevel(Game.GameFlow().Level(), stage, inStage);
    Game.Screens->RecreateMapDiffTextures(stage);
    Game.Screens->SetMapLevelLabel(Game.GameFlow().Level(), beforeStep);
    // A new stage opens with the newspaper page of the one just finished;
    // its Continue leads on to the map.
    if (stage > 1 && inStage == 1 && !NewspaperShown) {
        NewspaperShown = 1;
        Game.Screens->ShowNewspaperPage(stage - 2);
        Game.Screens->FadeIn(Game.Screens->Form(CScreensManager::kNewspaper), kMenuFade);
        return;
    }
    Game.Screens->FadeIn(Game.Screens->Form(CScreensManager::kMap), kMenuFade);
}

int32_t CGameMenus::OnMenuClick(int32_t id) {
    CScreensManager& s = *Game.Screens;
    if (Game.GameShop().OnShopClick(id) || Game.GameStory().OnStoryClick(id))
        return 0;
    switch (id) {
    case ctl::kMainMenuPlay:
        ChooseQuest();
        break;
    case ctl::kMainMenuOptions:
        OpenOptions(0);
        break;
    case ctl::kMainMenuQuit:
        return 1;
    case ctl::kMainMenuTrophies:
        Game.GameTrophies().OpenTrophies(kTrophiesFromMenu);
        break;
    case ctl::kTrophiesClose:
        Game.GameTrophies().CloseTrophies();
        break;
    case ctl::kGameMenuResume:
        CloseGameMenu();
        break;
    case ctl::kGameMenuOptions:
        OpenOptions(1);
        break;
    case ctl::kGameMenuSaveQuit:
        CloseGameMenu();
        Game.SaveQuest();
        break;
    case ctl::kStartQuestContinue:
        Game.GameContinue().ResumeQuest();
        break;
    case ctl::kOptionsOk:
        ApplyOptions();
        break;
    case ctl::kMapPlay:
        Game.GameStory().FinishMapStep();
        s.FadeOut(s.Form(CScreensManager::kMap), kMenuFade);
        Game.GameFlow().StartLevel(Game.GameFlow().Level());
        break;
    case ctl::kMapMenu:
        Game.GameStory().FinishMapStep();
        s.FadeOut(s.Form(CScreensManager::kMap), kMenuFade);
        ShowMainMenu();
        break;
    case ctl::kNewspaperContinue:
        s.FadeOut(s.Form(CScreensManager::kNewspaper), kMenuFade);
        s.FadeIn(s.Form(CScreensManager::kMap), kMenuFade);
        break;
    case ctl::kStatisticsContinue:
        s.FadeOut(s.Form(CScreensManager::kStatistics), kMenuFade);
        if (Results == 1)
            Results = 2;
        break;
    case ctl::kWinContinue:
        Game.GameFlow().CloseGameEnd();
        break;
    case ctl::kMsgBoxOk:
        if (s.MessageBoxPurpose() == CScreensManager::kPurposeGameOver)
            Game.GameFlow().CloseGameOver();
        else if (s.MessageBoxPurpose() == CScreensManager::kPurposeLevelNotice)
            s.Form(CScreensManager::kStartQuest)
                ->SetEnabled(1); // the notice over the continue dialog was read
        break;
    case ctl::kProfilesOk:
    case ctl::kProfilesCancel:
    case ctl::kNewProfileOk:
        SelectMenuProfile();
        break;
    case ctl::kMsgBoxYes:
    case ctl::kMsgBoxNo:
        if (s.MessageBoxPurpose() == CScreensManager::kPurposeNewQuest)
            Game.GameContinue().AskNewQuest();
        else if (s.MessageBoxPurpose() == CScreensManager::kPurposeDifficulty)
            BeginNewQuest(id == ctl::kMsgBoxYes ? 1 : 0);
        break;
    case ctl::kQuestMenu:
        OpenGameMenu();
        break;
    default:
        break;
    }
    return 0;
}
