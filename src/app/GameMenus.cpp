// The game's side of the menus: what the screens hand on (the main menu's
// buttons, the chosen player, the options, the quest's start and its map, the
// in-level menu, the answers of the game's message boxes), the volume sliders
// while they move, and the keys and characters of the name entry.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "app/GameMenus.h"

#include "app/Game.h"
#include "app/GameChallenges.h"
#include "app/GamePlayerData.h"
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
#include "platform/os/Ini.h"
#include "platform/os/Window.h"
#include "playerdata/LevelBestTable.h"
#include "playerdata/ProfileList.h"
#include "playerdata/ProfileSettings.h"
#include "playfield/CapSlot.h"
#include "playfield/GemsBar.h"
#include "screens/ScreensManager.h"
#include "totems/LevelRules.h"
#include "ui/UxButton.h"
#include "ui/UxForm.h"
#include "ui/UxScroller.h"

CGameMenus::CGameMenus(CGame& game) : Game(game) {}

namespace {

constexpr int32_t kTxtDefaultPlayer = 22;
constexpr int32_t kTxtHighScoreTitle = 48;
constexpr int32_t kTxtHighScore = 49;
constexpr int32_t kTxtOldPlayersTitle = 250;
constexpr int32_t kTxtOldPlayersFolder = 251;
// What stopped the copy, then what the player can do, by os::OldFilesCopy::Block.
constexpr std::pair<int32_t, int32_t> kTxtOldPlayersBlocked[] = {
    {252, 253}, {252, 253}, {256, 253}, {257, 258}};
constexpr int32_t kTxtSystemReason = 255; // "%s": the system's words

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
// Statistics code 13 (index 12): the line shown for a new record.
constexpr size_t kNewRecordLabel = 12;

CUxCheckbox* Checkbox(const CSharedPtr<CUxWindow>& w) {
    return dynamic_cast<CUxCheckbox*>(w.Get());
}

float SliderValue(const CSharedPtr<CUxWindow>& w, float fallback) {
    const auto* s = dynamic_cast<const CUxScroller*>(w.Get());
    return s ? s->Value : fallback;
}

} // namespace

void CGame::ShowMainMenu() {
    Mode = kModeMenu;
    SubState = kSubNone;
    ModeTime = 0.0f;
    GameMenuOpen = 0;
    if (!Backgrounds.IsNull())
        Backgrounds->SetBackground(CBackgroundsManager::kMainMenu);
    RequestMusic(kMusicMainMenu);
    if (Screens.IsNull())
        return;
    Screens->UpdateWelcomeText();
    Screens->FadeIn(Screens->MainMenuForm, kMenuFade);
}

void CGame::StartFlow() {
    if (!Screens.IsNull())
        Screens->ProfileSelected =
            GamePlayerData().Profile().IsNull()
                ? -1
                : Screens->FindProfileExact(GamePlayerData().Profile()->Name);
    ShowMainMenu();
    if (Screens.IsNull())
        return;
    if (GamePlayerData().Profile().IsNull()) {
        // The first run: a player is made before anything else.
        Screens->FadeOut(Screens->MainMenuForm, kMenuFade);
        Screens->PrepareNewProfileForm(GetString(kTxtDefaultPlayer).c_str(), 0);
        Screens->FadeIn(Screens->NewProfileForm, kMenuFade);
    }
    TellOldPlayersNotCopied();
}

void CGame::TellOldPlayersNotCopied() {
    const os::OldFilesCopy copy = std::exchange(OldPlayersNotice, os::OldFilesCopy());
    if (copy.outcome != os::OldFilesCopy::Outcome::Failed)
        return;
    // Where the older players are, what stopped their copy and why, the file
    // or folder that did, and what the player can do: the folder and the file
    // each on a line of their own. OK closes the box and nothing else.
    const auto [what, next] = kTxtOldPlayersBlocked[static_cast<size_t>(copy.block)];
    const std::string why =
        copy.error != 0
            ? FormatText(GetString(kTxtSystemReason), {std::strerror(copy.error)}) + "\n"
            : std::string();
    const std::string text = GetString(kTxtOldPlayersFolder) + "\n" + copy.folder + "\n" +
                             GetString(what) + "\n" + copy.file + "\n" + why + GetString(next);
    Screens->ShowMessageBox(GetString(kTxtOldPlayersTitle).c_str(), text.c_str(),
                            CScreensManager::kSetOk, CScreensManager::kPurposeNotSaved);
    Screens->FadeIn(Screens->MsgBoxForm, kBoxFade);
}

void CGame::UpdateScreens(float dt) {
    if (Screens.IsNull())
        return;
    const int32_t n = Screens->Update(CursorX, CursorY, dt);
    for (int32_t i = 0; i < n; ++i)
        OnScreenEvent(Screens->Events[static_cast<size_t>(i)]);
}

void CGame::OnScreenEvent(const CUxEvent& e) {
    GameStory().OnStoryFaded(e);
    if (e.Kind != CUxEvent::kValueChanged)
        return;
    // The sliders are heard at once; the options keep them when OK is clicked.
    if (e.Id == ctl::kOptionsSound && !SoundBank.IsNull())
        SoundBank->SetVolume(Sound.SoundOn ? e.Value : 0.0f);
    else if (e.Id == ctl::kOptionsMusic && !Music.IsNull())
        Music->SetVolume(e.Value);
}

void CGame::SelectMenuProfile() {
    if (Screens.IsNull() || Screens->ProfileList.IsNull())
        return;
    const std::string name = Screens->ProfileName(Screens->ProfileSelected);
    const int32_t index = GamePlayerData().FindProfile(name);
    GamePlayerData().MakeProfileCurrent(index);
    if (index >= 0) {
        // Unsaved, the next start would open on another player.
        ProfileOptions.Profile = name;
        GamePlayerData().NoteSaved(ProfileOptions.Save(OptionsPath), ENotSaved::Options,
                                   OptionsPath);
    }
}

void CGame::OpenOptions(int32_t fromGameMenu) {
    if (Screens.IsNull())
        return;
    OptionsFrom = fromGameMenu;
    Screens->SetVolumeSliders(Sound.SoundVolume, Sound.MusicVolume);
    if (CUxCheckbox* c = Checkbox(Screens->OptionsControl3))
        c->SetChecked(GameVideo().IsFullScreen() ? 1 : 0);
    if (CUxCheckbox* c = Checkbox(Screens->OptionsControl4))
        c->SetChecked(Graphics.GraphicalCursor);
    if (CUxCheckbox* c = Checkbox(Screens->OptionsControl5))
        c->SetChecked(
            !GamePlayerData().Profile().IsNull() && GamePlayerData().Profile()->QuestTutorial ? 1
                                                                                              : 0);
    Screens->FadeOut(fromGameMenu ? Screens->GameMenuForm : Screens->MainMenuForm, kMenuFade);
    Screens->FadeIn(Screens->OptionsForm, kMenuFade);
}

void CGame::ApplyOptions() {
    if (Screens.IsNull())
        return;
    Sound.SoundVolume =
        std::clamp(SliderValue(Screens->SoundSlider, Sound.SoundVolume), 0.0f, 1.0f);
    Sound.MusicVolume =
        std::clamp(SliderValue(Screens->MusicSlider, Sound.MusicVolume), 0.0f, 1.0f);
    HearStoredVolumes();
    bool saved = Sound.Save(OptionsPath);

    if (const CUxCheckbox* c = Checkbox(Screens->OptionsControl4)) {
        Graphics.GraphicalCursor = c->Checked;
        saved = os::WriteProfileString("Graphics", "Cursor", c->Checked ? "GRAPHICAL" : "STANDARD",
                                       OptionsPath) &&
                saved;
        GameVideo().ApplyCursorChoice();
    }
    if (const CUxCheckbox* c = Checkbox(Screens->OptionsControl5);
        c && !GamePlayerData().Profile().IsNull()) {
        GamePlayerData().Profile()->QuestTutorial = c->Checked;
        GamePlayerData().SaveProfileSettings();
    }
    if (const CUxCheckbox* c = Checkbox(Screens->OptionsControl3))
        GameVideo().SwitchFullScreen(c->Checked != 0);
    saved = SaveVideoOptions() && saved;

    Screens->FadeOut(Screens->OptionsForm, kMenuFade);
    Screens->FadeIn(OptionsFrom ? Screens->GameMenuForm : Screens->MainMenuForm, kMenuFade);
    GamePlayerData().NoteSaved(saved, ENotSaved::Options, OptionsPath);
}

void CGame::OpenGameMenu() {
    if (Screens.IsNull() || GameMenuOpen || !GameMenuOffered())
        return;
    GameMenuOpen = 1;
    if (!CapSlot.IsNull())
        CapSlot->Clear();
    Screens->FadeIn(Screens->GameMenuForm, kMenuFade);
}

void CGame::HearStoredVolumes() {
    if (!SoundBank.IsNull())
        SoundBank->SetVolume(Sound.SoundOn ? Sound.SoundVolume : 0.0f);
    if (!Music.IsNull())
        Music->SetVolume(Sound.MusicVolume);
}

void CGame::CloseGameMenu() {
    if (!GameMenuOpen || Screens.IsNull())
        return;
    GameMenuOpen = 0;
    // Options left without their OK keep what is stored, and the sliders
    // moved meanwhile are heard no more.
    if (Screens->OptionsForm->Visible)
        HearStoredVolumes();
    Screens->FadeOut(Screens->GameMenuForm, kMenuFade);
    Screens->FadeOut(Screens->OptionsForm, kMenuFade);
}

void CGame::LeaveLevelScreen() {
    CloseGameMenu();
    // A bonus level left half-way takes its banner with it.
    GameChallenges().CloseBonusLevel();
    GameShop().CloseShop();
    if (!Field.IsNull()) {
        Field->StopPlay();
        Field->Show(false, 0, kMenuFade);
        // The sand box and the gem bar fade with the board.
        if (!Field->Dune.IsNull())
            Field->Dune->Create(0, kMenuFade);
        if (!GemsBar.IsNull())
            GemsBar->Start(0, kMenuFade);
        Field->Totems.Show(0, kMenuFade);
        Field->Totems.FadeOutAll(kMenuFade);
    }
    if (!CapSlot.IsNull())
        CapSlot->Clear();
    GameScreens().HideCard();
    GameTutorial().DropTip();
    GameScreens().ShowLevelHud(false);
    if (Screens.IsNull())
        return;
    Screens->FadeOut(Screens->QuestForm, kMenuFade);
    Screens->FadeOut(Screens->NewLevelForm, kMenuFade);
    Screens->FadeOut(Screens->StatisticsForm, kMenuFade);
}

int32_t CGame::OfferHighScore() {
    if (GamePlayerData().HighScoreRow() < 0 || Screens.IsNull())
        return 0;
    CScreensManager& s = *Screens;
    s.HighScoreNewRow = GamePlayerData().TakeHighScoreRow();
    s.FillHighScoreTable(s.HighScoreTableIndex);
    s.ShowMessageBox(GetString(kTxtHighScoreTitle).c_str(), GetString(kTxtHighScore).c_str(),
                     CScreensManager::kSetOk, CScreensManager::kPurposeHighScore);
    s.FadeOut(s.MainMenuForm, kMenuFade);
    s.FadeIn(s.MsgBoxForm, kBoxFade);
    return 1;
}

void CGame::ChooseQuest() {
    if (Screens.IsNull())
        return;
    Screens->FadeOut(Screens->MainMenuForm, kMenuFade);
    if (!OfferContinue())
        AskNewQuest();
}

void CGame::BeginNewQuest(int32_t difficulty) {
    Difficulty = difficulty;
    StartNewQuest();
    GameStory().ShowStory();
}

void CGame::ShowLevelResults() {
    ResultsShown = 1;
    // The results replace the level's card; a fading card would show through.
    GameScreens().HideCard();
    if (Screens.IsNull() || Field.IsNull()) {
        ResultsShown = 2;
        return;
    }
    CScreensManager& s = *Screens;
    const CCounterSet& level = Field->Counters.Sets[kLevelTotals];
    const size_t index = static_cast<size_t>(Level - 1);
    const auto best = [&](const CSharedPtr<CLevelBestTable>& t) {
        return !t.IsNull() && index < t->Values.size() ? t->Values[index] : 0;
    };
    const std::string values[] = {
        std::to_string(level.Get(kScoreCounter) - LevelTimeBonus), std::to_string(LevelTimeBonus),
        std::to_string(Field->Counters.Sets[kQuestTotals].Get(kScoreCounter)),
        FormatWholeSeconds(GamePlayerData().PlayedSeconds()),
        std::to_string(best(GamePlayerData().BestScores()))};
    for (size_t r = 0; r < s.StatisticsList200.size() && r < std::size(values); ++r)
        CScreensManager::SetWindowText(s.StatisticsList200[r], values[r]);
    CScreensManager::SetWindowsVisible(s.StatisticsList300, 0);
    const std::string holder =
        !GamePlayerData().BestTimes().IsNull() && index < GamePlayerData().BestTimes()->Names.size()
            ? GamePlayerData().BestTimes()->Names[index]
            : "";
    const std::string more[] = {FormatWholeSeconds(best(GamePlayerData().BestTimes())),
                                holder,
                                std::to_string(level.Get(kChainCounter)),
                                std::to_string(level.Get(kRowsCounter)),
                                std::to_string(level.Get(kTokensCounter)),
                                std::to_string(level.Get(kFrenzyCounter))};
    // Codes 1 to 12 are label and value pairs; the values are the even ones.
    for (size_t i = 0; i < std::size(more); ++i)
        CScreensManager::SetWindowText(s.StatisticsControls[2 * i + 1], more[i]);
    const CSharedPtr<CUxWindow>& record = s.StatisticsControls[kNewRecordLabel];
    if (!record.IsNull())
        record->SetVisible(
            GamePlayerData().NewTimeRecord() || GamePlayerData().NewScoreRecord() ? 1 : 0);
    s.FadeIn(s.StatisticsForm, kMenuFade);
}

void CGame::ShowQuestMap(int32_t beforeStep) {
    Mode = kModeMenu;
    SubState = kSubNone;
    ModeTime = 0.0f;
    GameStory().StartMapStep(beforeStep);
    RequestMusic(kMusicStoryline);
    if (Screens.IsNull())
        return;
    int32_t stage = 1, inStage = 1;
    CLevelRules::SplitLevel(Level, stage, inStage);
    Screens->RecreateMapDiffTextures(stage);
    Screens->SetMapLevelLabel(Level, beforeStep);
    // A new stage opens with the newspaper page of the one just finished;
    // its Continue leads on to the map.
    if (stage > 1 && inStage == 1 && !NewspaperShown) {
        NewspaperShown = 1;
        Screens->ShowNewspaperPage(stage - 2);
        Screens->FadeIn(Screens->NewspaperForm, kMenuFade);
        return;
    }
    Screens->FadeIn(Screens->MapForm, kMenuFade);
}

int32_t CGame::OnMenuClick(int32_t id) {
    CScreensManager& s = *Screens;
    if (GameShop().OnShopClick(id) || GameStory().OnStoryClick(id))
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
        GameTrophies().OpenTrophies(kTrophiesFromMenu);
        break;
    case ctl::kTrophiesClose:
        GameTrophies().CloseTrophies();
        break;
    case ctl::kGameMenuResume:
        CloseGameMenu();
        break;
    case ctl::kGameMenuOptions:
        OpenOptions(1);
        break;
    case ctl::kGameMenuSaveQuit:
        CloseGameMenu();
        SaveQuest();
        break;
    case ctl::kStartQuestContinue:
        ResumeQuest();
        break;
    case ctl::kOptionsOk:
        ApplyOptions();
        break;
    case ctl::kMapPlay:
        GameStory().FinishMapStep();
        s.FadeOut(s.MapForm, kMenuFade);
        StartLevel(Level);
        break;
    case ctl::kMapMenu:
        GameStory().FinishMapStep();
        s.FadeOut(s.MapForm, kMenuFade);
        ShowMainMenu();
        break;
    case ctl::kNewspaperContinue:
        s.FadeOut(s.NewspaperForm, kMenuFade);
        s.FadeIn(s.MapForm, kMenuFade);
        break;
    case ctl::kStatisticsContinue:
        s.FadeOut(s.StatisticsForm, kMenuFade);
        if (ResultsShown == 1)
            ResultsShown = 2;
        break;
    case ctl::kWinContinue:
        CloseGameEnd();
        break;
    case ctl::kMsgBoxOk:
        if (s.MsgBoxPurpose == CScreensManager::kPurposeGameOver)
            CloseGameOver();
        else if (s.MsgBoxPurpose == CScreensManager::kPurposeLevelNotice)
            s.StartQuestForm->SetEnabled(1); // the notice over the continue dialog was read
        break;
    case ctl::kProfilesOk:
    case ctl::kProfilesCancel:
    case ctl::kNewProfileOk:
        SelectMenuProfile();
        break;
    case ctl::kMsgBoxYes:
    case ctl::kMsgBoxNo:
        if (s.MsgBoxPurpose == CScreensManager::kPurposeNewQuest)
            AskNewQuest();
        else if (s.MsgBoxPurpose == CScreensManager::kPurposeDifficulty)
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
