// The game object's side of the player data: the profile chosen at start-up,
// the high-score and record tables, and the quest record with its save files.
// The file work lives in playerdata/; here is only what the game decides.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "app/GamePlayerData.h"

#include "app/GameChallenges.h"
#include "app/GameContinue.h"
#include "app/GameFlow.h"
#include "app/GamePlayAids.h"
#include "app/GameQuit.h"
#include "app/GameShop.h"
#include "app/GameTrophies.h"
#include "app/GameVideo.h"
#include "effects/DuneEffect.h"
#include "effects/Sandbox.h"
#include "engine/DataPaths.h"
#include "engine/Renderer.h"
#include "engine/StringTable.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Ini.h"
#include "platform/os/Path.h"
#include "platform/os/SafeWrite.h"
#include "platform/os/Window.h"
#include "playerdata/GameOptions.h"
#include "playerdata/LevelBestTable.h"
#include "playerdata/ProfileList.h"
#include "playerdata/QuestSlots.h"
#include "playerdata/QuestState.h"
#include "playerdata/ScoreTable.h"
#include "playfield/PlayField.h"
#include "screens/ScreensManager.h"
#include "screens/ShopScreen.h"

CGamePlayerData::CGamePlayerData(
    const CSharedPtr<CRenderer>& renderer, const CSharedPtr<CPlayField>& field,
    const CSharedPtr<CScreensManager>& screens, const CSharedPtr<CShopScreen>& shop,
    const CDataPaths& paths, const std::string& optionsPath, CProfileOptions& profileOptions,
    CScoreTable& scores, CFieldMotion& motion, CGameFlow& flow, CGameVideo& video,
    CGameChallenges& challenges, CGameContinue& cont, CGameQuit& quit, CGameShop& gameShop,
    CGameTrophies& gameTrophies, CGamePlayAids& playAids)
    : Renderer(renderer), Field(field), Screens(screens), Shop(shop), Paths(paths),
      OptionsPath(optionsPath), ProfileOptions(profileOptions), Scores(scores), Motion(motion),
      Flow(flow), Video(video), Challenges(challenges), Continue(cont), Quit(quit),
      GameShop(gameShop), GameTrophies(gameTrophies), PlayAids(playAids) {}

namespace {

constexpr const char* kScoreTableFile = "Game0.tbl";
constexpr const char* kBestScoresFile = "Sc.bst";
constexpr const char* kBestTimesFile = "Ti.bst";
constexpr int32_t kBestTimeLow = 15;
constexpr int32_t kBestTimeHigh = 1215;
constexpr float kCaptureEvery = 3.0f;
// Far beyond any level; keeps a broken counter from overflowing the cast.
constexpr float kMaxPlayedSeconds = 359999.0f;

// Fewest lives a player sent back two levels keeps, by level.
int32_t MinimumLives(int32_t level) {
    if (level < 6)
        return 3;
    return level <= 30 ? 4 : 3;
}

std::string ColorModeOf(uint32_t format) {
    switch (format) {
    case gpu::Fmt::R8G8B8:
        return "24";
    case gpu::Fmt::A8R8G8B8:
    case gpu::Fmt::X8R8G8B8:
        return "32";
    default:
        return "16";
    }
}

} // namespace

void CGamePlayerData::LoadPlayerTables() {
    // The tables are written there as soon as a record falls; a folder that
    // is not there yet must not cost the player the record.
    os::MakeFolders(Paths.GameDataPath);
    Scores.Load(Paths.GameDataPath + kScoreTableFile);
    BestScoreTable = CSharedPtr<CLevelBestTable>(new CLevelBestTable(CGameFlow::kQuestLevels));
    if (!BestScoreTable->Load(Paths.GameDataPath + kBestScoresFile))
        BestScoreTable->SetDefaultScores();
    BestTimeTable = CSharedPtr<CLevelBestTable>(new CLevelBestTable(CGameFlow::kQuestLevels));
    if (!BestTimeTable->Load(Paths.GameDataPath + kBestTimesFile))
        BestTimeTable->FillEvenly(kBestTimeLow, kBestTimeHigh);
}

void CGamePlayerData::RememberProfile(const std::string& name) {
    // Unsaved, the next start would open on another player.
    ProfileOptions.Profile = name;
    NoteSaved(ProfileOptions.Save(OptionsPath), ENotSaved::Options, OptionsPath);
}

void CGamePlayerData::ChooseStartupProfile() {
    ProfilesOnDisk = CSharedPtr<CProfileList>(new CProfileList(Paths.PlayersPath));
    std::string name = ProfileOptions.Profile;
    // No profile on disk: the first run asks for a name (GameMenus.cpp), and
    // the option names no one that could be made.
    const int32_t index = ProfilesOnDisk->ChooseAtStartup(name);
    if (index < 0 && !IsValidProfileName(ProfileOptions.Profile))
        ProfileOptions.Profile = CProfileOptions().Profile;
    if (index >= 0 && name != ProfileOptions.Profile) {
        ProfileOptions.Profile = name;
        ProfileOptions.Save(OptionsPath);
    }
    MakeProfileCurrent(index);
}

void CGamePlayerData::MakeProfileCurrent(int32_t index) {
    const std::string previousFolder = ProfileFolder();
    if (ProfilesOnDisk.IsNull() || index < 0 || index >= ProfilesOnDisk->Count()) {
        Current = CSharedPtr<CProfileSettings>();
        Motion.ProfilePath.clear();
    } else {
        Current = ProfilesOnDisk->Profiles[static_cast<size_t>(index)];
        Motion.ProfilePath = ProfilesOnDisk->FolderOf(Current->Name);
    }
    LendProfileToBoard();
    GameTrophies.SwitchProfileTrophies(previousFolder);
}

int32_t CGamePlayerData::FindProfile(const std::string& name) {
    if (ProfilesOnDisk.IsNull())
        ProfilesOnDisk = CSharedPtr<CProfileList>(new CProfileList(Paths.PlayersPath));
    ProfilesOnDisk->Enumerate();
    int32_t index = -1;
    for (int32_t i = 0; i < ProfilesOnDisk->Count(); ++i)
        if (ProfilesOnDisk->Profiles[static_cast<size_t>(i)]->Name == name)
            index = i;
    return index;
}

std::string CGamePlayerData::ProfileFolder() const {
    return Current.IsNull() ? std::string() : Motion.ProfilePath;
}

void CGamePlayerData::SaveProfileSettings() {
    if (!Current.IsNull())
        NoteSaved(Current->Save(ProfileFolder()), ENotSaved::Settings,
                  ProfileFolder() + "\\Settings.ini");
}

void CGamePlayerData::LendProfileToBoard() {
    if (!Field.IsNull())
        Field->ReadTipsFrom(Current.Get());
}

void CGamePlayerData::ShowTipsAgain() {
    if (!Current.IsNull()) {
        Current->ClearTutorialFlags();
        SaveProfileSettings();
    }
}

void CGamePlayerData::SetQuestTutorial(int32_t on) {
    // The options' OK hands the box as it stands, changed or not: a player
    // whose settings file is still empty would else wait for its first write.
    if (!Current.IsNull() && Current->QuestTutorial != on) {
        Current->QuestTutorial = on;
        SaveProfileSettings();
    }
}

void CGamePlayerData::RememberClosedTip(int32_t tip) {
    if (tip >= 1 && !Current.IsNull()) {
        Current->SetSwitch(CProfileSettings::kFirstTipSwitch + tip - 1, 1);
        SaveProfileSettings();
    }
}

void CGamePlayerData::MarkVeteran() {
    if (!Current.IsNull())
        Current->Veteran = 1;
}

int32_t CGamePlayerData::SubmitHighScore(int32_t score) {
    ScoreRow = -1;
    if (score < 1 || Scores.FindRank(score) >= CScoreTable::kRows)
        return 0;
    // The quest's row is written at every save, but only a score that entered
    // or beat that row is news to the player.
    const bool raises = Scores.Raises(score, Id);
    ScoreRow = Scores.Insert(score, Current.IsNull() ? std::string() : Current->Name, Id);
    // A score that could not be kept is not offered as a new high score.
    if (!NoteSaved(Scores.Save(), ENotSaved::HighScores, Paths.GameDataPath + kScoreTableFile) ||
        !raises)
        ScoreRow = -1;
    return 1;
}

int32_t CGamePlayerData::TakeHighScoreRow() {
    return std::exchange(ScoreRow, -1);
}

int32_t CGamePlayerData::PlayedSeconds() const {
    if (Field.IsNull())
        return 0;
    const float played = Field->GetCounters().Sets[2].GetFloat(1);
    return static_cast<int32_t>(std::floor(std::min(std::max(played, 0.0f), kMaxPlayedSeconds)));
}

void CGamePlayerData::RecordLevelResults() {
    TimeRecord = ScoreRecord = 0;
    if (Field.IsNull() || BestTimeTable.IsNull() || BestScoreTable.IsNull())
        return;
    const std::string name = Current.IsNull() ? std::string() : Current->Name;
    const int32_t seconds = PlayedSeconds();
    if (BestTimeTable->IsLower(seconds, Flow.Level())) {
        BestTimeTable->SetRecord(seconds, Flow.Level(), name);
        NoteSaved(BestTimeTable->Save(Paths.GameDataPath + kBestTimesFile) != 0,
                  ENotSaved::BestTimes, Paths.GameDataPath + kBestTimesFile);
        TimeRecord = 1;
    }
    const int32_t score = Field->GetCounters().Sets[2].Get(0);
    if (BestScoreTable->IsHigher(score, Flow.Level())) {
        BestScoreTable->SetRecord(score, Flow.Level(), name);
        NoteSaved(BestScoreTable->Save(Paths.GameDataPath + kBestScoresFile) != 0,
                  ENotSaved::BestScores, Paths.GameDataPath + kBestScoresFile);
        ScoreRecord = 1;
    }
    SecondsLeft = static_cast<int32_t>(std::max(Flow.TimeLeft(), 0.0f));
}

void CGamePlayerData::StartQuest() {
    Id = os::NewGuid();
    if (Record.IsNull())
        Record = CSharedPtr<CQuestState>(new CQuestState());
    Record->State = CQuestState::kNewQuest;
}

void CGamePlayerData::ResumeQuest(const CQuestState& q) {
    NonQuestFlag = 0;
    Id = q.QuestId;
}

void CGamePlayerData::DropQuestRecord() {
    if (!Record.IsNull())
        Record->State = CQuestState::kNothingToSave;
}

void CGamePlayerData::SetQuestStars(int32_t stars) {
    if (!Record.IsNull())
        Record->Stars = stars;
}

void CGamePlayerData::SetQuestUpgrades(const CUpgradeState& upgrades, int32_t stars) {
    if (Record.IsNull())
        return;
    std::copy(upgrades.tier.begin(), upgrades.tier.end(), Record->Upgrades.begin());
    Record->Stars = stars;
}

void CGamePlayerData::RestartQuestCapture() {
    SinceCapture = 0.0f;
}

void CGamePlayerData::CaptureQuestState(int32_t takeShop) {
    if (Record.IsNull())
        Record = CSharedPtr<CQuestState>(new CQuestState());
    CQuestState& q = *Record;
    const bool quest = NonQuestFlag == 0;
    const bool inShop =
        Flow.Mode() == kModeLevel && Flow.SubState() == kSubShop;
    q.NonQuest = NonQuestFlag;
    q.QuestId = Id;
    q.Difficulty = Flow.Difficulty();
    q.Level = Flow.Level();
    q.SavedSubState =
        inShop ? CQuestState::kTakenInShop
        : Flow.Mode() == kModeLevel && Flow.SubState() == kSubResult
            ? CQuestState::kTakenAtResults
            : CQuestState::kTakenInPlay;
    if (quest) {
        q.TimeLeft = Flow.TimeLeft();
        q.TimeStep = Flow.TimeLeft() > 30.0f   ? 30.0f
                     : Flow.TimeLeft() > 15.0f ? 15.0f
                     : Flow.TimeLeft() > 10.0f
                         ? 10.0f
                         : std::floor(std::max(Flow.TimeLeft(), 0.0f));
        q.Lives = Flow.Lives();
        q.GemGoal = std::clamp(Flow.LevelGems(), 0, CQuestState::kMaxGems);
    } else {
        q.TimeLeft = q.TimeStep = 0.0f;
        q.Lives = 1;
        q.SandTime = 0.0;
    }
    if (takeShop && quest)
        GameShop.CaptureUpgrades();
    if (inShop)
        q.DropBoard();
    else
        q.ClearBoard();
    if (Field.IsNull())
        return;

    const CPlayField& f = *Field;
    q.Counters.Assign(f.GetCounters());
    q.ExtraLives = f.GetExtraLives();
    q.Trophy1Progress = GameTrophies.UnbrokenLevels();
    q.Trophy5Progress = GameTrophies.LevelsDone();
    q.Trophy7Progress = GameTrophies.BonusLevelsWon();
    // The sand in the box, the frenzy progress and how many frenzies the
    // level has had (the frenzy gain shrinks with them).
    // Once a level is won (and in its shop) that is the sand handed on to the
    // next level, as the won level kept it.
    const CGamePlayAids& aids = PlayAids;
    const CSandbox* sandbox = aids.FieldSandbox();
    const bool handedOn = inShop || Flow.LevelCompleted() != 0;
    q.SandLevel = handedOn  ? static_cast<float>(aids.KeptSandLevel())
                  : sandbox ? static_cast<float>(sandbox->MeanLevel)
                            : 0.0f;
    q.SandRateStep = std::max(aids.FrenzyStep(), 0);
    if (quest) {
        q.SandTime = handedOn ? aids.KeptFrenzyProgress() : sandbox ? sandbox->FrenzyProgress : 0.0;
        q.GemsRemaining = std::clamp(f.GetGemsToCollect(), 0, CQuestState::kMaxGems);
    }
    q.AdviserTime = f.GetAdviser().TimeLeft > 0.0f ? f.GetAdviser().TimeLeft : 0.0f;
    // The totem the player has called to the board; a saved board asks for it
    // again when it is resumed. (Requests wait only while the board is busy,
    // when nothing is captured.)
    q.PendingTotem = quest && !inShop && f.GetTotems().HasSelection() ? f.GetTotems().Selected : -1;
    q.BlueTotemFlag = quest && !inShop && f.GetTotems().BlueFlag != 0 ? 1 : 0;
    if (!inShop)
        f.CaptureBoard(q);
}

void CGamePlayerData::DeleteQuestSaves(int32_t skip, int32_t alsoSecond) {
    if (skip == 0 && !Current.IsNull())
        CQuestSlots(ProfileFolder()).Delete(alsoSecond != 0);
}

void CGamePlayerData::RotateQuestAutoSaves(int32_t skip) {
    if (skip == 0 && !Current.IsNull()) {
        const CQuestSlots slots(ProfileFolder());
        NoteSaved(slots.Rotate(), ENotSaved::Quest, slots.PathOf(CQuestSlots::kSecondCopy));
    }
}

int32_t CGamePlayerData::RestoreQuestAutoSave(int32_t skip) {
    if (skip != 0 || Current.IsNull())
        return 0;
    return CQuestSlots(ProfileFolder()).RestoreFirstFromSecond() ? 1 : 0;
}

int32_t CGamePlayerData::LoadQuestAutoSave(int32_t second) {
    if (Record.IsNull())
        Record = CSharedPtr<CQuestState>(new CQuestState());
    if (Current.IsNull())
        return 0;
    CQuestState& q = *Record;
    const CQuestSlots slots(ProfileFolder());
    RestoredCopy = second ? 1 : 0;
    if (!q.Load(slots.PathOf(second ? CQuestSlots::kSecondCopy : CQuestSlots::kFirstCopy)))
        return 0;
    if (q.SavedSubState != CQuestState::kTakenInShop) {
        // Not a copy to go back to: nothing of it may be saved as the quest.
        q.State = CQuestState::kNothingToSave;
        return 0;
    }
    if (second) {
        q.Lives = std::max(q.Lives, MinimumLives(q.Level));
    } else {
        q.Lives = Flow.Lives();
        if (!Field.IsNull())
            q.ExtraLives = Field->GetExtraLives();
    }
    if (Flow.LossFlag()) {
        GameTrophies.NoteLevelLost();
        q.Trophy1Progress = 0;
    }
    q.Trophy5Progress = GameTrophies.LevelsDone();
    if (second)
        RestoreQuestAutoSave(NonQuestFlag);
    Flow.ClearLevelCompleted();
    return 1;
}

void CGamePlayerData::SaveLevelFromStart() {
    if (NonQuestFlag != 0 || Current.IsNull())
        return;
    CaptureQuestState(1);
    CQuestState& q = *Record;
    // A record without a board (as if taken at a level's results) resumes
    // with the level built afresh.
    q.SavedSubState = CQuestState::kTakenAtResults;
    q.DropBoard();
    q.Counters.Assign(Flow.LevelStartCounters());
    q.State = CQuestState::kWorthSaving;
    WriteQuestRecord(q);
}

void CGamePlayerData::AutoSaveAfterLevel() {
    GameShop.CommitShopStars();
    if (NonQuestFlag != 0 || !Flow.LevelCompleted() || Current.IsNull())
        return;
    RotateQuestAutoSaves(NonQuestFlag);
    CaptureQuestState(1);
    // Before the shop has opened (a quit at the results or in a bonus level)
    // the copy is still the shop's: no board, and the next run opens the shop.
    Record->SavedSubState = CQuestState::kTakenInShop;
    Record->DropBoard();
    Record->BlueTotemFlag = 0;
    Record->State = CQuestState::kWorthSaving;
    const CQuestSlots slots(ProfileFolder());
    NoteSaved(slots.SaveMainAndFirstCopy(*Record), ENotSaved::Quest,
              slots.PathOf(CQuestSlots::kMain));
    // The won level is in its copies: nothing writes them again.
    Flow.ClearLevelCompleted();
}

int32_t CGamePlayerData::LoadQuestToContinue() {
    NonQuestFlag = 0;
    if (Record.IsNull())
        Record = CSharedPtr<CQuestState>(new CQuestState());
    if (Current.IsNull())
        return CQuestSlots::kNone;
    return CQuestSlots(ProfileFolder()).LoadToContinue(*Record);
}

int32_t CGamePlayerData::WriteMainSave() {
    if (Flow.Mode() != kModeLevel || Record.IsNull() ||
        Record->State != CQuestState::kWorthSaving || Flow.Resumed() || Current.IsNull())
        return 0;
    return WriteQuestRecord(*Record);
}

int32_t CGamePlayerData::WriteQuestRecord(const CQuestState& record) {
    const std::string path = CQuestSlots(ProfileFolder()).PathOf(CQuestSlots::kMain);
    return NoteSaved(record.Save(path) != 0, ENotSaved::Quest, path) ? 1 : 0;
}

bool CGamePlayerData::NoteSaved(bool saved, ENotSaved what, const std::string& gamePath) {
    if (!saved && !Screens.IsNull())
        Screens->TellNotSaved(what, gamePath, os::TakeWriteError());
    return saved;
}

void CGamePlayerData::CaptureShopForSave() {
    if (NonQuestFlag != 0 || Flow.Mode() != kModeLevel ||
        Flow.SubState() != kSubShop)
        return;
    // A shop still opening holds nothing new (its copies are not written yet).
    if (!Shop.IsNull() && Shop->FadeLevel() < 1.0f)
        return;
    CaptureQuestState(1);
    Record->State = CQuestState::kWorthSaving;
}

void CGamePlayerData::SaveQuest() {
    if (Challenges.BonusKind() != kBonusNone)
        Challenges.EndBonusLevel(0);
    SaveQuestIfActive(1);
}

void CGamePlayerData::SaveQuestIfActive(int32_t flag) {
    if (!Quit.SettleForQuit())
        return;
    if (flag == 0)
        CaptureShopForSave();
    WriteMainSave();
    if (!Field.IsNull())
        SubmitHighScore(Field->GetCounters().Sets[1].Get(0));
    Continue.StartQuitSequence();
}

void CGamePlayerData::SaveOnExit() {
    if (!Quit.SettleForQuit())
        return;
    CaptureShopForSave();
    WriteMainSave();
}

void CGamePlayerData::UpdateQuestCapture(float dt) {
    if (NonQuestFlag != 0 || Flow.Resumed() || Field.IsNull() ||
        Flow.Mode() != kModeLevel || Flow.SubState() != kSubPlay)
        return;
    SinceCapture += dt;
    if (SinceCapture < kCaptureEvery || !Field->IsIdle(false))
        return;
    const bool first = Record.IsNull() || Record->State == CQuestState::kNothingToSave;
    CaptureQuestState(first ? 1 : 0);
    Record->State = CQuestState::kWorthSaving;
    SinceCapture = 0.0f;
}

void CGamePlayerData::SetVideoOptionsIn(os::ProfileWrites& writes) const {
    if (Renderer.IsNull())
        return;
    const bool fullScreen = Video.IsFullScreen();
    uint32_t width = 0, height = 0, format = 0;
    Renderer->GetCurrentMode(fullScreen, &width, &height, &format);
    writes.Set("Settings", "Width", std::to_string(width));
    writes.Set("Settings", "Height", std::to_string(height));
    writes.Set("Settings", "ColorMode", ColorModeOf(format));
    writes.Set("Settings", "FullScreen", fullScreen ? "1" : "0");
}
