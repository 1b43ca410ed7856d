// The game's side of the menus: what the screens hand on (the main menu's
// buttons, the chosen player, the options, the quest's start and its map, the
// in-level menu, the answers of the game's message boxes), the volume sliders
// while they move, and the keys and characters of the name entry.
#include <algorithm>
#include <string>
#include <utility>

#include "app/GameMenus.h"
#include "app/GameLoader.h"

#include "app/GameChallenges.h"
#include "app/GameContinue.h"
#include "app/GameFlow.h"
#include "app/GamePlayerData.h"
#include "app/GameQuit.h"
#include "app/GameResources.h"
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

// Stores what it is handed and does no other work; every later call reaches the game's parts
// through these members.
CGameMenus::CGameMenus(const CSharedPtr<CPlayField>& field, const CSharedPtr<CCapSlot>& capSlot,
                       const CSharedPtr<CGemsBar>& gemsBar,
                       const CSharedPtr<CScreensManager>& screens,
                       const CSharedPtr<CShopScreen>& shop, const CSharedPtr<CTrophies>& trophies,
                       const CSharedPtr<CSoundBank>& soundBank,
                       const CSharedPtr<CMusicPlayer>& music, CSoundOptions& sound,
                       CGraphicsOptions& graphics, const std::string& optionsPath,
                       const CPointerPosition& cursor, CGameFlow& flow, CGameStory& story,
                       CGamePlayerData& playerData, CGameVideo& video, CGameQuit& quit,
                       CGameChallenges& challenges, CGameShop& gameShop, CGameScreens& hud,
                       CGameTutorial& tutorial, CGameContinue& gameContinue, CGameLoader& loader,
                       CGameTrophies& gameTrophies)
    : Field(field), CapSlot(capSlot), GemsBar(gemsBar), Screens(screens), Shop(shop),
      Trophies(trophies), SoundBank(soundBank), Music(music), Sound(sound), Graphics(graphics),
      OptionsPath(optionsPath), Cursor(cursor), Flow(flow), Story(story), PlayerData(playerData),
      Video(video), Quit(quit), Challenges(challenges), GameShop(gameShop), Hud(hud),
      Tutorial(tutorial), Continue(gameContinue), Loader(loader), GameTrophies(gameTrophies) {}

namespace {

// The counters of a set (the play field's totals).
enum : int32_t {
    // Indices handed to CCounterSet::Get in ShowLevelResults; they must match the counter set's
    // layout, and the values between 3 and 7 are not read here.
    kScoreCounter = 0,
    kTimeCounter = 1,
    kTokensCounter = 2,
    kRowsCounter = 3,
    kFrenzyCounter = 7,
    kChainCounter = 8,
};

// dynamic_cast gives null for a null window or one that is not a CUxScroller, so the fallback
// comes back and ApplyOptions keeps the stored volume.
float SliderValue(const CUxWindow* w, float fallback) {
    const auto* s = dynamic_cast<const CUxScroller*>(w);
    return s ? s->Value : fallback;
}

} // namespace

// The menus, the main-menu backdrop and the music are set even when there is no screens manager;
// only the screen change needs it.
void CGameMenus::ShowMainMenu(CScreenChange change, bool offerHighScore) {
    Flow.ShowMenus();
    MenuOpen = 0;
    Flow.ShowBackdropWithScreen(change, CBackgroundsManager::kMainMenu);
    Flow.RequestMusic(kMusicMainMenu);
    if (Screens.IsNull())
        return;
    Screens->UpdateWelcomeText();
    // When a high score is pending, OfferHighScore has already set the change to close the main
    // menu and open the message box, so the main menu is not opened as well.
    if (!offerHighScore || !OfferHighScore(change))
        change.Open(EScreen::kMainMenu);
    Screens->Change(std::move(change));
}

// Gets the main-menu backdrop and its form's pictures ready ahead of need; OpenGameMenu calls it
// so a return to the main menu finds them staged.
void CGameMenus::StageMainMenu() {
    Flow.StageBackdrop(CBackgroundsManager::kMainMenu);
    if (!Screens.IsNull() && !Screens->Form(EScreen::kMainMenu).IsNull())
        Screens->StageTexturesOf(*Screens->Form(EScreen::kMainMenu));
}

void CGameMenus::UpdateScreens(float dt) {
    if (Screens.IsNull())
        return;
    // Update gives the number of UI events raised this frame; each one is handed to OnScreenEvent
    // in the order raised.
    const int32_t n = Screens->Update(Cursor.X, Cursor.Y, dt);
    for (int32_t i = 0; i < n; ++i)
        OnScreenEvent(Screens->UiEvents()[static_cast<size_t>(i)]);
}

// Every event reaches the story first; only value changes go on to the sliders.
void CGameMenus::OnScreenEvent(const CUxEvent& e) {
    Story.OnStoryFaded(e);
    if (e.Kind != CUxEvent::kValueChanged)
        return;
    // The sliders are heard at once; the options keep them when OK is clicked.
    if (e.Id == ctl::kOptionsSound && !SoundBank.IsNull())
        SoundBank->SetVolume(Sound.SoundOn ? e.Value : 0.0f);
    else if (e.Id == ctl::kOptionsMusic && !Music.IsNull())
        Music->SetVolume(e.Value);
}

void CGameMenus::SelectMenuProfile() {
    if (Screens.IsNull() || Screens->Profiles().IsNull())
        return;
    // The selected profile's name is looked up in the player data; MakeProfileCurrent is called
    // even when FindProfile gives a negative index, but only a found name is remembered.
    const std::string name = Screens->ProfileName(Screens->SelectedProfile());
    const int32_t index = PlayerData.FindProfile(name);
    PlayerData.MakeProfileCurrent(index);
    if (index >= 0)
        PlayerData.RememberProfile(name);
}

void CGameMenus::OpenOptions(int32_t fromGameMenu) {
    if (Screens.IsNull())
        return;
    // OptionsFrom records whether the options came from the in-level menu, so ApplyOptions goes
    // back to the screen they were opened over.
    OptionsFrom = fromGameMenu;
    Screens->SetVolumeSliders(Sound.SoundVolume, Sound.MusicVolume);
    // The ticks are full screen, graphical cursor and quest tips; with no profile the tips tick is
    // 0.
    Screens->TickOptions({Video.IsFullScreen() ? 1 : 0, Graphics.GraphicalCursor,
                          PlayerData.Profile() && PlayerData.Profile()->QuestTutorial ? 1 : 0});
    Screens->Change(fromGameMenu ? EScreen::kLevelMenu : EScreen::kMainMenu, EScreen::kOptions);
}

void CGameMenus::ApplyOptions() {
    if (Screens.IsNull())
        return;
    // Each slider value is clamped to 0..1; a slider at 1.3 stores 1.0, and a missing slider
    // leaves the stored volume unchanged.
    Sound.SoundVolume =
        std::clamp(SliderValue(Screens->SoundVolumeSlider(), Sound.SoundVolume), 0.0f, 1.0f);
    Sound.MusicVolume =
        std::clamp(SliderValue(Screens->MusicVolumeSlider(), Sound.MusicVolume), 0.0f, 1.0f);
    HearStoredVolumes();
    // The sections the form sets go to the options file in one write.
    os::ProfileWrites options;
    Sound.SetIn(options);

    const CScreensManager::OptionTicks ticked = Screens->TickedOptions();
    // Only the ticks the form reports are applied; an empty optional leaves that setting as it
    // stands.
    if (const std::optional<int32_t> c = ticked.GraphicalCursor) {
        Graphics.GraphicalCursor = *c;
        // Any nonzero choice is written as GRAPHICAL, zero as STANDARD.
        options.Set("Graphics", "Cursor", *c ? "GRAPHICAL" : "STANDARD");
        Video.ApplyCursorChoice();
    }
    if (const std::optional<int32_t> c = ticked.Tips)
        PlayerData.SetQuestTutorial(*c);
    if (const std::optional<int32_t> c = ticked.FullScreen)
        Video.SwitchFullScreen(*c != 0);
    PlayerData.SetVideoOptionsIn(options);

    // The screen goes back before the file write, so the return does not depend on the write
    // succeeding.
    Screens->Change(EScreen::kOptions, OptionsFrom ? EScreen::kLevelMenu : EScreen::kMainMenu);
    // The write's result goes to NoteSaved with the path, which keeps the outcome of saving the
    // options.
    PlayerData.NoteSaved(options.Write(OptionsPath), ENotSaved::Options, OptionsPath);
}

void CGameMenus::OpenGameMenu() {
    // MenuOpen keeps a second request from stacking the menu, and the quit state can refuse it.
    if (Screens.IsNull() || MenuOpen || !Quit.GameMenuOffered())
        return;
    MenuOpen = 1;
    if (!CapSlot.IsNull())
        CapSlot->Clear();
    Screens->Open(EScreen::kLevelMenu);
    // Staged here because the in-level menu can lead back to the main menu.
    StageMainMenu();
}

void CGameMenus::HearStoredVolumes() {
    if (!SoundBank.IsNull())
        SoundBank->SetVolume(Sound.SoundOn ? Sound.SoundVolume : 0.0f);
    if (!Music.IsNull())
        Music->SetVolume(Sound.MusicVolume);
}

void CGameMenus::CloseGameMenu() {
    // A no-op unless the menu is open; the level menu and any options over it close in one change.
    if (!MenuOpen || Screens.IsNull())
        return;
    MenuOpen = 0;
    // Options left without their OK keep what is stored, and the sliders
    // moved meanwhile are heard no more.
    if (Screens->IsOpen(EScreen::kOptions))
        HearStoredVolumes();
    Screens->Change(CScreenChange().Close(EScreen::kLevelMenu).Close(EScreen::kOptions));
}

// Order matters: the game menu and any bonus banner or shop close first, then play stops and the
// cap slot, card and tip go before the board is hidden.
void CGameMenus::LeaveLevelScreen(CScreenChange& change, bool shopFollows) {
    CloseGameMenu();
    // A bonus level left half-way takes its banner with it.
    Challenges.CloseBonusLevel(change);
    GameShop.CloseShop(change);
    if (!Field.IsNull())
        Field->StopPlay();
    if (!CapSlot.IsNull())
        CapSlot->Clear();
    Hud.HideCard();
    Tutorial.DropTip();
    // When the shop follows, the totems are hidden as the shop's fades begin; otherwise
    // HideLevelScreen hides them.
    TotemsLeaving = !shopFollows;
    // Without a screens manager nothing waits on a fade, so everything is hidden at once.
    if (Screens.IsNull()) {
        if (shopFollows)
            HideTotems();
        HideLevelScreen();
        return;
    }
    // Before the shop they go as its fades begin, ahead of its page, which
    // puts the panel's shop figures up.
    if (shopFollows)
        change.With([this] { HideTotems(); });
    // The HUD's form stands while the screen that comes waits for its
    // pictures; the board stands with it rather than leave the HUD over
    // nothing.
    const uint32_t leave = BoardLeaving = ++BoardLeaves;
    change.Close(EScreen::kLevel).Close(EScreen::kLevelTitle).Close(EScreen::kResults);
    change.Then([this, leave] {
        if (BoardLeaving != leave)
            return; // a level started meanwhile: the board is its own now
        BoardLeaving = 0;
        HideLevelScreen();
    });
}

void CGameMenus::HideLevelScreen() {
    if (!Field.IsNull()) {
        // The board, the sand box and the gem bar all fade over kMenuFade, so they leave together.
        Field->Show(false, 0, CScreensManager::kMenuFade);
        // The sand box and the gem bar fade with the board.
        if (!Field->GetDune().IsNull())
            Field->GetDune()->Create(0, CScreensManager::kMenuFade);
        if (!GemsBar.IsNull())
            GemsBar->Start(0, CScreensManager::kMenuFade);
    }
    // std::exchange reads the flag and clears it, so the totems are hidden once per leave.
    if (std::exchange(TotemsLeaving, false))
        HideTotems();
    Hud.ShowLevelHud(false);
}

void CGameMenus::HideTotems() {
    if (Field.IsNull())
        return;
    // The panel is hidden and its totems faded out, both over the menu fade.
    Field->GetTotems().Show(0, CScreensManager::kMenuFade);
    Field->GetTotems().FadeOutAll(CScreensManager::kMenuFade);
}

bool CGameMenus::OfferHighScore(CScreenChange& change) {
    // A negative row means no high score is pending; the caller then opens the main menu itself.
    if (PlayerData.HighScoreRow() < 0 || Screens.IsNull())
        return false;
    CScreensManager& s = *Screens;
    // The row is marked on the screens before the OK box is shown with the high-score purpose,
    // which OnMenuClick reads when OK is pressed.
    s.MarkNewHighScore(PlayerData.TakeHighScoreRow());
    s.ShowMessageBox(GetString(txt::kHighScoreTitle).c_str(), GetString(txt::kHighScore).c_str(),
                     CScreensManager::kSetOk, CScreensManager::kPurposeHighScore);
    change.Close(EScreen::kMainMenu).Open(EScreen::kMessageBox);
    return true;
}

void CGameMenus::ChooseQuest() {
    if (Screens.IsNull())
        return;
    // The main menu closes in the same change that shows either the continue offer or, when none
    // is made, the new-quest question.
    CScreenChange change;
    change.Close(EScreen::kMainMenu);
    if (!Continue.OfferContinue(change))
        Continue.AskNewQuest(std::move(change));
}

// The difficulty comes from the message box (Yes gives 1, No gives 0) and is set before the quest
// starts; the play pictures and the first map are staged while the story shows.
void CGameMenus::BeginNewQuest(int32_t difficulty, CScreenChange change) {
    Flow.SetDifficulty(difficulty);
    Flow.StartNewQuest();
    Story.ShowStory(std::move(change));
    Loader.StagePlayTextures();
    StageQuestMap(Flow.Level());
}

void CGameMenus::ShowLevelResults() {
    // Results is 1 while the results show, 2 once continued past (or at once when there is nothing
    // to show), and 0 on leaving or starting a level.
    Results = 1;
    // The results replace the level's card; a fading card would show through.
    Hud.HideCard();
    if (Screens.IsNull() || Field.IsNull()) {
        Results = 2;
        return;
    }
    CScreensManager& s = *Screens;
    const CCounterSet& level = Field->GetCounters().Sets[CProfileCounters::kLevelTotals];
    // Level 3 reads index 2 of the best tables; a missing table or an index out of range reads 0,
    // and level 0 wraps to a huge index and also reads 0.
    const size_t index = static_cast<size_t>(Flow.Level() - 1);
    const auto best = [&](const CLevelBestTable* t) {
        return t && index < t->Values.size() ? t->Values[index] : 0;
    };
    // The level's score is shown without its time bonus: a score of 5200 with a bonus of 700 shows
    // 4500 and 700.
    const std::string values[] = {
        std::to_string(level.Get(kScoreCounter) - TimeBonus), std::to_string(TimeBonus),
        std::to_string(
            Field->GetCounters().Sets[CProfileCounters::kQuestTotals].Get(kScoreCounter)),
        FormatWholeSeconds(PlayerData.PlayedSeconds()),
        std::to_string(best(PlayerData.BestScores()))};
    const std::string holder =
        PlayerData.BestTimes() && index < PlayerData.BestTimes()->Names.size()
            ? PlayerData.BestTimes()->Names[index]
            : "";
    const std::string more[] = {FormatWholeSeconds(best(PlayerData.BestTimes())),
                                holder,
                                std::to_string(level.Get(kChainCounter)),
                                std::to_string(level.Get(kRowsCounter)),
                                std::to_string(level.Get(kTokensCounter)),
                                std::to_string(level.Get(kFrenzyCounter))};
    // The record mark shows when either the time or the score is a new best.
    s.ShowResults(values, more, PlayerData.NewTimeRecord() || PlayerData.NewScoreRecord());
    s.Open(EScreen::kResults);
    // What follows the results is made ready while they show: the awards
    // won, and the shop when a quest level leads on to it.
    if (!Trophies.IsNull() && Trophies->HasPending())
        s.StageTrophies();
    // The shop page is staged only when the quest leads on to the shop after this level.
    if (Flow.ShopFollows())
        GameShop.StagePage();
}

void CGameMenus::LeaveResults() {
    Results = 0;
}

// Kept for ShowLevelResults, which splits it off the level's score.
void CGameMenus::LevelWon(int32_t timeBonus) {
    TimeBonus = timeBonus;
}

void CGameMenus::StartQuestLevel() {
    Results = 0;
    // Cleared so that the first map of the next stage shows its newspaper page again.
    NewspaperShown = 0;
    // A level screen left and not gone yet is this level's now.
    BoardLeaving = 0;
}

void CGameMenus::StageQuestMap(int32_t level) {
    if (Screens.IsNull())
        return;
    // SplitLevel fills stage and level-in-stage; the second argument is the newspaper page, only
    // for a stage's first level past stage 1: stage 3, level 1 stages page 1, any other level
    // passes -1.
    int32_t stage = 1, inStage = 1;
    CLevelRules::SplitLevel(level, stage, inStage);
    Screens->StageMapTextures(stage, stage > 1 && inStage == 1 ? stage - 2 : -1);
}

void CGameMenus::ShowQuestMap(int32_t beforeStep, CScreenChange change) {
    // The flow, the play pictures, the story's map step and the music are set before the screens
    // check, so they hold with no screens manager.
    Flow.ShowMenus();
    Loader.StagePlayTextures();
    Story.StartMapStep(beforeStep);
    Flow.RequestMusic(kMusicStoryline);
    if (Screens.IsNull())
        return;
    int32_t stage = 1, inStage = 1;
    CLevelRules::SplitLevel(Flow.Level(), stage, inStage);
    Screens->RecreateMapDiffTextures(stage);
    Screens->SetMapLevelLabel(Flow.Level(), beforeStep);
    // A new stage opens with the newspaper page of the one just finished;
    // its Continue leads on to the map.
    if (stage > 1 && inStage == 1 && !NewspaperShown) {
        // Marked so the page shows once per level start, even if the map is shown again from the
        // main menu.
        NewspaperShown = 1;
        Screens->ShowNewspaperPage(stage - 2);
        Screens->Change(std::move(change.Open(EScreen::kNewspaper)));
        return;
    }
    Screens->Change(std::move(change.Open(EScreen::kMap)));
}

int32_t CGameMenus::OnMenuClick(int32_t id) {
    CScreensManager& s = *Screens;
    // The shop and the story get each click first; a click either of them takes goes no further.
    if (GameShop.OnShopClick(id) || Story.OnStoryClick(id))
        return 0;
    switch (id) {
    case ctl::kMainMenuPlay:
        ChooseQuest();
        break;
    case ctl::kMainMenuOptions:
        OpenOptions(0);
        break;
    case ctl::kMainMenuQuit:
        // The only click that returns 1, asking the caller to quit.
        return 1;
    case ctl::kMainMenuTrophies:
        GameTrophies.OpenTrophies(kTrophiesFromMenu);
        break;
    case ctl::kTrophiesClose:
        GameTrophies.CloseTrophies();
        break;
    case ctl::kGameMenuResume:
        CloseGameMenu();
        break;
    case ctl::kGameMenuOptions:
        OpenOptions(1);
        break;
    case ctl::kGameMenuSaveQuit:
        CloseGameMenu();
        PlayerData.SaveQuest();
        break;
    case ctl::kStartQuestContinue:
        Continue.ResumeQuest();
        break;
    case ctl::kOptionsOk:
        ApplyOptions();
        break;
    case ctl::kMapPlay:
        Story.FinishMapStep();
        Flow.StartLevel(CScreenChange().Close(EScreen::kMap));
        break;
    case ctl::kMapMenu:
        Story.FinishMapStep();
        ShowMainMenu(CScreenChange().Close(EScreen::kMap));
        break;
    case ctl::kNewspaperContinue:
        s.Change(EScreen::kNewspaper, EScreen::kMap);
        break;
    case ctl::kStatisticsContinue:
        s.Close(EScreen::kResults);
        // Moves from showing to continued only when results for this level are up.
        if (Results == 1)
            Results = 2;
        break;
    case ctl::kWinContinue:
        Flow.CloseGameEnd();
        break;
    case ctl::kMsgBoxOk:
        // The same OK button answers several boxes; the box's purpose decides what it does.
        if (s.MessageBoxPurpose() == CScreensManager::kPurposeGameOver)
            Flow.CloseGameOver();
        else if (s.MessageBoxPurpose() == CScreensManager::kPurposeLevelNotice)
            s.Form(EScreen::kStartQuest)
                ->SetEnabled(1); // the notice over the continue dialog was read
        break;
    case ctl::kProfilesOk:
    case ctl::kProfilesCancel:
    case ctl::kNewProfileOk:
        SelectMenuProfile();
        break;
    case ctl::kMsgBoxYes:
    case ctl::kMsgBoxNo:
        // For the new-quest question either answer leads to the difficulty question; for the
        // difficulty question Yes starts at difficulty 1 and No at 0.
        if (s.MessageBoxPurpose() == CScreensManager::kPurposeNewQuest)
            Continue.AskNewQuest();
        else if (s.MessageBoxPurpose() == CScreensManager::kPurposeDifficulty)
            BeginNewQuest(id == ctl::kMsgBoxYes ? 1 : 0,
                          CScreenChange().Close(EScreen::kStartQuest));
        break;
    case ctl::kQuestMenu:
        OpenGameMenu();
        break;
    default:
        break;
    }
    return 0;
}
