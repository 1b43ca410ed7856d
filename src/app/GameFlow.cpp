// The screen state machine and the quest flow: level start and intro, play
// with the level clock, the level result, the restart after a lost level,
// game over and the end of the quest. A quest starts from the menus
// (GameMenus.cpp) and runs level after level with the map between them, with
// the bonus-level challenges after every fifth level and the shop between
// levels (GameShop.cpp).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "app/GameFlow.h"
#include "app/GameLoader.h"

#include "app/GameChallenges.h"
#include "app/GameContinue.h"
#include "app/GameEvents.h"
#include "app/GameInput.h"
#include "app/GameMenus.h"
#include "app/GamePlayAids.h"
#include "app/GamePlayerData.h"
#include "app/GameQuit.h"
#include "app/GameResources.h"
#include "app/GameScreens.h"
#include "app/GameShop.h"
#include "app/GameStory.h"
#include "app/GameTrophies.h"
#include "app/GameTutorial.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundBank.h"
#include "backgrounds/BackgroundsManager.h"
#include "effects/DuneEffect.h"
#include "effects/Sandbox.h"
#include "engine/AmbientClock.h"
#include "engine/ObjectLog.h"
#include "engine/PlayFieldStore.h"
#include "engine/StringTable.h"
#include "engine/TextFormat.h"
#include "engine/TextIds.h"
#include "platform/os/Path.h"
#include "playerdata/ProfileSettings.h"
#include "playerdata/QuestState.h"
#include "playfield/CapSlot.h"
#include "playfield/CapsManager.h"
#include "playfield/CapsTextures.h"
#include "playfield/GemsBar.h"
#include "screens/ScreensManager.h"
#include "screens/UpgradeState.h"
#include "totems/LevelRules.h"
#include "ui/UxForm.h"

CGameFlow::CGameFlow(const CSharedPtr<CPlayField>& field, const CSharedPtr<CGemsBar>& gemsBar,
                     const CSharedPtr<CCapSlot>& capSlot, const CSharedPtr<CCapsManager>& caps,
                     const CSharedPtr<CBackgroundsManager>& backgrounds,
                     const CSharedPtr<CScreensManager>& screens,
                     const CSharedPtr<CSoundBank>& soundBank, const CSharedPtr<CMusicPlayer>& music,
                     const CDataPaths& paths, const CPointerPosition& cursor,
                     os::OldFilesCopy& oldPlayersNotice,
                     os::EarlierInstallMove& earlierInstallNotice, CGameChallenges& challenges,
                     CGameEvents& events, CGameScreens& hud, CGameLoader& loader,
                     CGameContinue& cont, CGameQuit& quit, CGameMenus& menus, CGameStory& story,
                     CGameInput& input, CGamePlayerData& playerData, CGameTrophies& gameTrophies,
                     CGameShop& gameShop, CGameTutorial& tutorial, CGamePlayAids& playAids)
    : Field(field), GemsBar(gemsBar), CapSlot(capSlot), Caps(caps), Backgrounds(backgrounds),
      Screens(screens), SoundBank(soundBank), Music(music), Paths(paths), Cursor(cursor),
      OldPlayersNotice(oldPlayersNotice), EarlierInstallNotice(earlierInstallNotice),
      Challenges(challenges), Events(events), Hud(hud), Loader(loader), Continue(cont), Quit(quit),
      Menus(menus), Story(story), Input(input), PlayerData(playerData), GameTrophies(gameTrophies),
      GameShop(gameShop), Tutorial(tutorial), PlayAids(playAids) {}

namespace {

// The stages named, from TXT_STAGE_1 on.
constexpr int32_t kStageNames = 5;
// What stopped the copy, then what the player can do, by os::OldFilesCopy::Block.
constexpr std::pair<int32_t, int32_t> kOldPlayersBlocked[] = {
    {txt::kOldPlayersFile, txt::kOldPlayersNext},
    {txt::kOldPlayersFile, txt::kOldPlayersNext},
    {txt::kOldPlayersWrite, txt::kOldPlayersNext},
    {txt::kOldPlayersInWay, txt::kOldPlayersMoveIt}};

// Screen times (seconds). A click ends the waiting ones early (GameInput.cpp).
// The cards that ask for a click (the level's, the lost life's) wait for one.
constexpr float kUntilClicked = std::numeric_limits<float>::infinity();
constexpr float kShopTransitionTime = 0.5f;
// The chest finale alone on screen before the closing page.
constexpr float kQuestEndTime = 4.0f;
constexpr float kFieldFade = 2.0f; // board fade-in speed per second

constexpr int32_t kNewQuestLives = 3;
constexpr int32_t kTimeBonusPerSecond = 100;
// Bonus levels follow every fifth level up to this one.
constexpr int32_t kBonusEvery = 5;
constexpr int32_t kLastBonusAfter = 40;
constexpr int32_t kBonusGroupSize = 4;

// The totem panel's fades at the level start and end (half a second).
constexpr float kTotemFade = 2.0f;

// The warning cue: at 30 and 15 seconds, at 10, then every second.
constexpr float kFirstWarning = 30.0f;

// The play time is the one counter kept as a float.
constexpr int32_t kPlayTimeCounter = 1;

int32_t StageBackdropOf(int32_t stage) {
    return std::clamp(stage, static_cast<int32_t>(CBackgroundsManager::kMuseum),
                      static_cast<int32_t>(CBackgroundsManager::kTreasury));
}

std::string StageName(int32_t stage) {
    return GetString(txt::kStage1 + std::clamp(stage, 1, kStageNames) - 1);
}

// A level's end is told at once: whatever the board was still saying (the
// last chain's combos and points) gives way to it.
void EndBoardTalk(const CSharedPtr<CPlayField>& field) {
    if (!field.IsNull())
        field->GetPopups().GiveWay();
}

// The totem panel leaves with the level screen: its own sprites fade out and
// so does every figure.
void HideTotems(const CSharedPtr<CPlayField>& field) {
    if (field.IsNull())
        return;
    field->GetTotems().Show(0, kTotemFade);
    field->GetTotems().FadeOutAll(kTotemFade);
}

} // namespace

// Begins the play of a level whose intro has ended.
void CGameFlow::BeginPlay() {
    Continue.EndResume();
    Hud.HideCard();
    EnterScreen(kModeLevel, kSubPlay, 0.0f);
    if (CSandbox* sandbox = PlayAids.FieldSandbox()) {
        sandbox->DrainRate = CLevelRules::SpeedForLevel(Level());
        sandbox->Running = 1;
    }
    // The wait for the level panel starts with the clock.
    if (!Field.IsNull())
        Field->RestartMoveWait();
    PlayAids.StartPanelWait();
    // A tip the board asked for during the intro shows now.
    Tutorial.ShowHeldTip();
}

// The quest is over, lost or won: its score into the high-score table, the
// level screen gone, and the screen that tells of it.
void CGameFlow::EndQuest(CScreenChange& change, ESound sound, int32_t music, int32_t mode,
                         int32_t subState, float wait) {
    if (!Field.IsNull())
        PlayerData.SubmitHighScore(Field->GetCounters().Sets[1].Get(0));
    Menus.LeaveLevelScreen(change);
    PlayCue(SoundBank, sound);
    RequestMusic(music);
    EnterScreen(mode, subState, wait);
}

namespace {

// Once the player has read that screen: an ended quest leaves no save to
// continue; the menus, with the high-score entry when the score made it.
void BackToMenus(CGamePlayerData& playerData, CGameMenus& menus, CScreenChange change = {}) {
    playerData.DeleteQuestSaves(playerData.NonQuest(), 1);
    playerData.SaveProfileSettings();
    menus.ShowMainMenu(std::move(change), true);
}

} // namespace

void CGameFlow::SoundTimeWarning() {
    if (!(State.WarningThreshold > 0.0f) || State.TimeLeft > State.WarningThreshold)
        return;
    // Every threshold starts the level screen's alarm: its dial blinks and
    // its warning sounds (once a second in the last ten).
    if (!Screens.IsNull())
        Screens->ToggleSoundCue(1);
    else
        PlayCue(SoundBank, ESound::Warning);
    if (State.WarningThreshold > 15.0f)
        State.WarningThreshold = 15.0f;
    else if (State.WarningThreshold > 10.0f)
        State.WarningThreshold = 10.0f;
    else
        State.WarningThreshold = std::ceil(State.TimeLeft) - 1.0f;
    // A big jump of the clock must not replay every cue it skipped.
    while (State.WarningThreshold > 0.0f && State.TimeLeft <= State.WarningThreshold)
        State.WarningThreshold = State.WarningThreshold > 15.0f ? 15.0f
                                 : State.WarningThreshold > 10.0f
                                     ? 10.0f
                                     : std::ceil(State.TimeLeft) - 1.0f;
}

void CGameFlow::StartFlow() {
    if (!Screens.IsNull())
        Screens->SelectProfile(PlayerData.Profile() == nullptr
                                   ? -1
                                   : Screens->FindProfileExact(PlayerData.Profile()->Name));
    Menus.ShowMainMenu();
    if (Screens.IsNull())
        return;
    if (PlayerData.Profile() == nullptr) {
        // The first run: a player is made before anything else.
        Screens->PrepareNewProfileForm(GetString(txt::kDefaultPlayer).c_str(), 0);
        Screens->Change(EScreen::kMainMenu, EScreen::kNewPlayer);
    }
    // One box at a time: what stands over the data is told again at the
    // next start, as the move is tried again.
    if (!TellOldPlayersNotCopied())
        TellEarlierInstallNotMoved();
}

void CGameFlow::TellEarlierInstallNotMoved() {
    const os::EarlierInstallMove move =
        std::exchange(EarlierInstallNotice, os::EarlierInstallMove());
    if (move.stuck.empty())
        return;
    // The box's words and its button are the release's own: what stands over the data may
    // be the earlier install's Strings.txt, without them or with other
    // numbers. The data folder's copy of a game path is the last place it
    // may lie.
    FormTextMap shippedForms;
    const std::map<int32_t, std::string> shipped =
        ReadStringIds(os::ResolveEveryPath(Paths.TxtPath + "Strings.txt").back(),
                      os::ResolveEveryPath(Paths.DataPath + "TextID.dat").back(), &shippedForms);
    const auto words = [&](int32_t id) {
        const auto it = shipped.find(id);
        return it != shipped.end() ? it->second : GetString(id);
    };
    // What stands over the data and why, on lines of their own, then what the
    // game does about it.
    const auto& [path, error] = move.stuck.front();
    const int32_t more = static_cast<int32_t>(move.stuck.size() - 1);
    const std::string text = words(txt::kEarlierInstallFirst) + "\n" + path + "\n" +
                             FormatText(words(txt::kNotSavedReason), {std::strerror(error)}) +
                             "\n" +
                             (more > 0 ? FormatText(words(txt::kEarlierInstallNext), {more})
                                       : words(txt::kEarlierInstallLast));
    const auto ok = shippedForms.find("MsgBoxOk");
    Screens->ShowMessageBox(words(txt::kEarlierInstallTitle).c_str(), text.c_str(),
                            CScreensManager::kSetOk, CScreensManager::kPurposeNotSaved,
                            ok != shippedForms.end() ? std::string_view(ok->second)
                                                     : std::string_view());
    Screens->Open(EScreen::kMessageBox);
}

bool CGameFlow::TellOldPlayersNotCopied() {
    const os::OldFilesCopy copy = std::exchange(OldPlayersNotice, os::OldFilesCopy());
    if (copy.outcome != os::OldFilesCopy::Outcome::Failed)
        return false;
    // Where the older players are, what stopped their copy and why, the file
    // or folder that did, and what the player can do: the folder and the file
    // each on a line of their own. OK closes the box and nothing else.
    const auto [what, next] = kOldPlayersBlocked[static_cast<size_t>(copy.block)];
    const std::string why =
        copy.error != 0
            ? FormatText(GetString(txt::kNotSavedReason), {std::strerror(copy.error)}) + "\n"
            : std::string();
    const std::string text = GetString(txt::kOldPlayersFolder) + "\n" + copy.folder + "\n" +
                             GetString(what) + "\n" + copy.file + "\n" + why + GetString(next);
    Screens->ShowMessageBox(GetString(txt::kOldPlayersTitle).c_str(), text.c_str(),
                            CScreensManager::kSetOk, CScreensManager::kPurposeNotSaved);
    Screens->Open(EScreen::kMessageBox);
    return true;
}

void CGameFlow::StartNewQuest() {
    PlayerData.DeleteQuestSaves(0, 1);
    PlayerData.StartQuest();
    State.Resumed = 0;
    PlayerData.ShowTipsAgain();
    State.Level = 1;
    State.Lives = kNewQuestLives;
    GameShop.StartQuestUpgrades();
    State.LossFlag = 0;
    State.LevelCompleted = 0;
    Challenges.StartQuest();
    GameTrophies.StartQuestProgress();
    PlayAids.StartQuestSandbox();
    if (!Field.IsNull())
        Field->ClearCounters();
    // The story's page covers the screen whole: the main menu's backdrop
    // stays under its fade-in, and the first stage's goes in unseen under it,
    // with the map (GameStory.cpp).
}

void CGameFlow::ApplyUpgrades(const CUpgradeState& upgrades) {
    upgrades.ApplyToLevel(Params);
}

void CGameFlow::StartLevel(CScreenChange change, std::function<void()> started) {
    LevelStarted = std::move(started);
    // The board's tokens, given back by a challenge, come with the level's
    // pictures.
    if (!Caps.IsNull())
        Caps->SetTextureMode(caps::kModeNormal);
    LevelPictures = RequestLevelPictures();
    State.LevelDue = 1;
    if (Screens.IsNull()) {
        if (LevelPictures.Done())
            StartDueLevel();
        return; // else RunScreen starts it once its pictures are there
    }
    // Its HUD comes with it, and the level starts as their fades begin (at
    // once when nothing is waited for), unless the menus came since: neither
    // its backdrop nor its board shows under the screens before it, nor
    // without its HUD. (A lost level started again has its HUD standing and
    // comes with no screen of its own, which the menus' change would take
    // back: the level's own mark says whether it is still due.)
    if (!Screens->IsOpen(EScreen::kLevel))
        change.Open(EScreen::kLevel);
    Screens->Change(std::move(change.Wait(LevelPictures, "the level").With([this] {
        if (State.LevelDue)
            StartDueLevel();
    })));
}

void CGameFlow::StartDueLevel() {
    State.LevelDue = 0;
    LevelPictures = CPictureTicket();
    const std::function<void()> started = std::exchange(LevelStarted, nullptr);
    if (Field.IsNull()) {
        if (started)
            started();
        return;
    }
    State.Level = std::clamp(State.Level, 1, CGameFlow::kQuestLevels);
    CPlayField& field = *Field;

    // Whatever the last screen left behind goes.
    State.LevelCompleted = 0;
    State.LevelCardDue = 0;
    Menus.StartQuestLevel();
    State.LossFlag = 0;
    Tutorial.ResetForLevel();
    PlayerData.RestartQuestCapture();
    PlayAids.StartLevel();
    Challenges.StartQuestLevel();
    Input.ReleaseButton();
    Hud.HideCard();
    Hud.ClearPopups();

    // The level's rules.
    Params.GameMode = 0;
    Params.Level = State.Level;
    Params.Speed = CLevelRules::SpeedForLevel(State.Level);
    GameShop.ApplyQuestUpgrades();

    // The level totals start from zero; the quest totals are kept so that a
    // lost level can start again from where it began.
    field.RestartLevelCounters();
    State.LevelStartCounters.Assign(field.GetCounters());

    // The board: caps mode, colours, the level file, a fresh field. A level
    // without a gem count must not keep the last level's goal, and the end of
    // the last level (level over, closed input) must not carry over.
    if (!Caps.IsNull())
        Caps->SetTextureMode(0);
    field.StartLevel({.Level = State.Level, .HardMode = State.Difficulty, .Gems = 5});
    if (!GemsBar.IsNull())
        GemsBar->Reset();
    const std::string path = Paths.LevelsPath + "l" + std::to_string(State.Level) + ".lvl";
    if (!field.LoadLevel(path))
        LogObject("Unable to load level " + path + "\n");
    field.Reset(0);
    field.GetTotems().Reset();
    field.GetTotems().BuildPanelSprites(0);
    field.GetTotems().Show(1, kTotemFade);
    field.SetActive(false);
    if (!CapSlot.IsNull())
        CapSlot->Clear();
    // The gem bar hangs from the board's frame.
    if (!GemsBar.IsNull() && !field.GetStore().IsNull())
        GemsBar->Place(field.GetStore()->Offset[0], field.GetStore()->Offset[1],
                       field.GetStore()->Offset[2]);
    State.LevelGems = field.GetGemsToCollect();
    Tutorial.OfferTotemTip();

    // The sand box waits for the play.
    PlayAids.StartLevelSandbox();

    // The stage picture and the captions.
    int32_t stage = 1, inStage = 1;
    CLevelRules::SplitLevel(State.Level, stage, inStage);
    // The stage's backdrop, showing the levels already won in the stage:
    // its pictures came with the level's.
    SwitchBackdrop(StageBackdropOf(stage));
    if (!Backgrounds.IsNull())
        Backgrounds->SetStage(inStage - 1, 1);

    State.TimeLimit = State.TimeLeft = Params.LevelTime;
    State.WarningThreshold = kFirstWarning;

    // The level screen's HUD with the level's figures; the caption and the
    // goal while the board builds.
    std::string caption;
    if (!Screens.IsNull()) {
        Screens->FreezeCounters(PlayerData.NonQuest());
        Hud.ShowLevelHud(true);
        Screens->SetLevelText(State.Level);
        caption = CScreensManager::WindowText(Screens->LevelCaption());
    }
    Hud.ShowCard(caption, StageName(stage) + "\n" +
                              FormatText(GetString(txt::kGemsGoal), {State.LevelGems}) + "\n" +
                              GetString(txt::kClickToContinue));
    field.Show(true, 1, kFieldFade);

    RequestMusic(kMusicGameplay, true);
    PlayCue(SoundBank, ESound::NewLevel);
    EnterScreen(kModeLevelIntro, kSubNone, kUntilClicked);
    State.IntroStep = 0;
    if (started)
        started();
}

void CGameFlow::RequestMusic(int32_t state, bool force) {
    if (!force && state == State.MusicState)
        return;
    State.MusicState = state;
    if (!Music.IsNull())
        Music->RequestState(state);
}

void CGameFlow::AwardStar(float shown) {
    GameShop.SetGoldenStars(GameShop.GoldenStars() + 1);
    PlayCue(SoundBank, ESound::BonusStar);
    Hud.PopMessage(GetString(txt::kGoldenStar), shown, CGameScreens::kMsgGold, 44.0f, true);
}

void CGameFlow::RunScreen(float dt) {
    // The shop runs through a quest (its closing fade outlives the page).
    GameShop.UpdateShop(dt);
    // Pictures late (a hung read) hold the level no longer: it starts, each
    // drawing nothing until made.
    if (State.LevelDue && Screens.IsNull() && !LevelPictures.Awaits()) {
        if (LevelPictures.TellLate())
            LogObject("Pictures of the level are late: it starts without them.\n");
        StartDueLevel();
    }
    // The in-level menu holds the level where it stands, its waits too.
    if (Menus.GameMenuOpen())
        return;
    State.ModeTime += dt;
    if (State.EndDelay > 0.0f) {
        State.EndDelay = std::max(0.0f, State.EndDelay - dt);
        // What the wait's end brings (the main menu after a quit) shows as it
        // ends: the loop, waiting on a screen that stands, wakes then.
        CAmbientClock::NoteDue(State.EndDelay);
    }
    const bool onBoard = State.Mode == kModeLevelIntro || State.Mode == kModeLevel ||
                         State.Mode == kModeShopTransition || State.Mode == kModeQuestEnd;
    if (onBoard && !Field.IsNull()) {
        Field->Update(dt, Cursor.X, Cursor.Y);
        Events.DispatchFieldEvents();
    } else if (!Field.IsNull() && !Field->GetStore().IsNull() && Field->GetStore()->Fade.Shown) {
        // The board left with the level screen still fades out under the
        // menus (its frame, gem bar and totems); nothing on it is played.
        Field->Update(dt, Cursor.X, Cursor.Y);
        Field->DropEvents();
    } else if (!Field.IsNull()) {
        Field->UpdateOffBoard(dt);
    }

    switch (State.Mode) {
    case kModeAfterLoad:
        StartFlow();
        break;
    case kModeMenu:
        Story.UpdateMapStep(dt);
        break;
    case kModeLevelIntro:
        UpdateLevelIntro(dt);
        break;
    case kModeLevel:
        switch (State.SubState) {
        case kSubPlay:
            UpdatePlay(dt);
            break;
        case kSubBonus:
            Challenges.UpdateBonusLevel(dt);
            break;
        case kSubResult:
            UpdateLevelResult(dt);
            break;
        case kSubLostLevel:
            UpdateLostLevel(dt);
            break;
        case kSubQuit:
            Continue.UpdateQuitSequence();
            break;
        default:
            break;
        }
        break;
    case kModeShopTransition:
        UpdateShopTransition(dt);
        break;
    case kModeQuestEnd:
        UpdateQuestEnd(dt);
        break;
    default:
        break;
    }

    Hud.RefreshHud();
}

void CGameFlow::ShowStageBackdrop(CScreenChange& change, int32_t stage, int32_t won) {
    ShowBackdropWithScreen(change, StageBackdropOf(stage), won);
}

void CGameFlow::ShowBackdropWithScreen(CScreenChange& change, int32_t id, int32_t won) {
    if (Screens.IsNull()) {
        SwitchBackdrop(id, won);
        return;
    }
    if (Backgrounds.IsNull())
        return;
    const uint32_t asked = ++BackdropsAsked;
    change.Wait(Backgrounds->RequestPictures(id),
                std::string("the backdrop ") + CBackgroundsManager::Name(id))
        .Then([this, asked, id, won] {
            if (asked == BackdropsAsked)
                SwitchBackdrop(id, won);
        });
}

void CGameFlow::SwitchBackdrop(int32_t id, int32_t won) {
    ++BackdropsAsked;
    if (Backgrounds.IsNull())
        return;
    // Its pictures were waited for with its screen change or its level's.
    Backgrounds->SetBackground(id);
    if (won >= 0)
        Backgrounds->SetStage(won, 1);
}

void CGameFlow::StageBackdrop(int32_t id) {
    if (!Backgrounds.IsNull())
        Backgrounds->StageBackground(id);
}

int32_t CGameFlow::StageBackdropId(int32_t stage) {
    return StageBackdropOf(stage);
}

CPictureTicket CGameFlow::RequestLevelPictures() {
    int32_t stage = 1, inStage = 1;
    CLevelRules::SplitLevel(State.Level, stage, inStage);
    std::vector<CSharedPtr<CTexture>> pictures;
    if (!Backgrounds.IsNull())
        pictures = Backgrounds->RequestPictures(StageBackdropOf(stage)).Textures();
    if (!Caps.IsNull()) {
        const std::vector<CSharedPtr<CTexture>> tokens = Caps->ModeTextures();
        pictures.insert(pictures.end(), tokens.begin(), tokens.end());
    }
    return Loader.RequestPlayPictures(std::move(pictures));
}

void CGameFlow::UpdateLevelIntro(float /*dt*/) {
    // A negative step waits for an intro form; there is none yet.
    if (State.IntroStep < 0)
        return;
    if (State.EndDelay <= 0.0f)
        BeginPlay();
}

void CGameFlow::UpdatePlay(float dt) {
    if (Field.IsNull())
        return;
    CPlayField& field = *Field;

    // The board is given back to the player once a rebuild (or tip 7) has
    // finished moving.
    if (Tutorial.ReopenWhenIdle() && field.IsIdle(false)) {
        field.SetActive(false);
        Tutorial.BoardReopened();
    }
    Input.UpdateDrag();
    Tutorial.UpdateTutorial();

    // The clock stops while a tip is read and while the board is rebuilt.
    if (Tutorial.TipState() != kTipNone || Tutorial.ReopenWhenIdle()) {
        PlayAids.UpdateLevelPanel(dt, false);
        return;
    }
    State.TimeLeft = std::max(0.0f, State.TimeLeft - dt);
    field.CountPlayTime(dt);
    SoundTimeWarning();
    if (State.TimeLeft <= 0.0f) {
        LoseLevel();
        return;
    }
    PlayerData.UpdateQuestCapture(dt);
    PlayAids.UpdateIdleHint(dt);
    PlayAids.UpdateLevelPanel(dt, true);
}

void CGameFlow::WinLevel() {
    if (Field.IsNull() || State.Mode != kModeLevel || State.SubState != kSubPlay)
        return;
    CPlayField& field = *Field;
    field.StopPlay();
    PlayAids.KeepLevelSandbox();
    PlayCue(SoundBank, ESound::EndLevel);
    State.LevelCompleted = 1;
    GameTrophies.NoteLevelWon();
    Tutorial.DropTip();

    // The time bonus: a fixed number of points for every whole second left.
    const int32_t seconds = static_cast<int32_t>(std::floor(std::max(State.TimeLeft, 0.0f)));
    const int32_t bonus = seconds * kTimeBonusPerSecond;
    Menus.LevelWon(bonus);
    field.CountPoints(bonus);
    PlayerData.RecordLevelResults();
    GameTrophies.CheckQuestTrophies();
    PlayerData.SaveProfileSettings();

    // The time left went into the bonus: the dial empties at once. The star
    // shows as it is earned, while the board empties; the card comes once it
    // has gone (one message on the board at a time), so the star stands as
    // long as a message that another waits for.
    if (!Screens.IsNull())
        Screens->SetTimerDial(0.0f, 1);
    EndBoardTalk(Field);
    AwardStar(CMessageLane::kWaitedForLife);
    State.LevelCardDue = 1;
    // The won level lights its decoration on the backdrop.
    if (!Backgrounds.IsNull()) {
        int32_t stage = 1, inStage = 1;
        CLevelRules::SplitLevel(State.Level, stage, inStage);
        Backgrounds->SetStage(inStage, 0);
    }
    // The results follow the card (UpdateLevelResult).
    EnterScreen(kModeLevel, kSubResult, 0.0f);
}

void CGameFlow::UpdateLevelResult(float /*dt*/) {
    // The level's last messages are read before the game goes on; a won
    // level's card after them.
    if (Hud.MessagesPending())
        return;
    if (State.LevelCardDue) {
        State.LevelCardDue = 0;
        Hud.ShowCard(GetString(txt::kLevelComplete),
                     FormatText(GetString(txt::kTimeBonus), {Menus.LevelTimeBonus()}));
        State.EndDelay = kLevelCardTime;
        return;
    }
    if (State.EndDelay > 0.0f)
        return;
    // A quest level's results, the last one's too, wait on their form until
    // the player goes on.
    if (Challenges.BonusKind() == kBonusNone && Menus.ResultsShown() != 2) {
        if (Menus.ResultsShown() == 0)
            Menus.ShowLevelResults();
        return;
    }
    // Awards of the level are shown before the game goes on.
    if (GameTrophies.HoldForTrophies())
        return;
    Menus.LeaveResults();
    Hud.HideCard();
    HideTotems(Field);
    // The end of a bonus level leads on to the next quest level.
    if (Challenges.BonusKind() != kBonusNone) {
        Challenges.CloseBonusLevel();
        EnterScreen(kModeShopTransition, kSubNone, kShopTransitionTime);
        return;
    }
    if (State.Level >= CGameFlow::kQuestLevels) {
        StartGameEnd();
        return;
    }
    if (BonusFollows()) {
        const int32_t key = State.Level / kBonusEvery;
        Challenges.StartBonusLevel(key, key <= kBonusGroupSize ? 1 : 2);
        return;
    }
    EnterScreen(kModeShopTransition, kSubNone, kShopTransitionTime);
}

bool CGameFlow::BonusFollows() const {
    return State.Level % kBonusEvery == 0 && State.Level <= kLastBonusAfter;
}

bool CGameFlow::ShopFollows() const {
    return State.Level < CGameFlow::kQuestLevels && !BonusFollows();
}

void CGameFlow::UpdateShopTransition(float /*dt*/) {
    if (State.EndDelay > 0.0f)
        return;
    // The shop for the next level; leaving it shows that level on the map.
    GameShop.OpenShop(State.Level);
}

void CGameFlow::LoseLevel() {
    if (Field.IsNull() || State.Mode != kModeLevel || State.SubState != kSubPlay)
        return;
    CPlayField& field = *Field;
    State.TimeLeft = 0.0f;
    Tutorial.DropTip();
    EndBoardTalk(Field);
    Hud.PopMessage(GetString(txt::kTimeIsUp), Paths.LevelEndDelay, CGameScreens::kMsgRed,
                   CGameScreens::kMsgScaleLargest);
    field.DropAllCaps();
    field.StopPlay();
    PlayCue(SoundBank, ESound::LifeLost);
    State.LossFlag = 1;
    GameTrophies.NoteLevelLost();
    // The board empties before the life is counted.
    State.IntroStep = kLossCounting;
    EnterScreen(kModeLevel, kSubLostLevel, Paths.LevelEndDelay);
}

void CGameFlow::UpdateLostLevel(float /*dt*/) {
    // "TIME IS UP!" has gone before the card comes.
    if (State.EndDelay > 0.0f || Hud.MessagesPending())
        return;
    if (State.IntroStep == kLossCounting) {
        Quit.CountLostLife();
        // Awards won in play are shown before the game ends.
        if (State.IntroStep == kLossQuestOver)
            return;
        Hud.ShowCard(GetString(txt::kLifeLostTitle), GetString(txt::kHudLives) + ": " +
                                                         std::to_string(State.Lives) + "\n" +
                                                         GetString(txt::kClickToContinue));
        PlayCue(SoundBank, ESound::LifeLostBack);
        State.EndDelay = kUntilClicked;
        State.ModeTime = 0.0f;
        return;
    }
    if (State.IntroStep == kLossRestored) {
        Continue.ResumeInShop();
        return;
    }
    if (State.IntroStep == kLossQuestOver) {
        if (!GameTrophies.HoldForTrophies())
            ShowGameOver();
        return;
    }
    if (State.LevelDue)
        return; // the level's pictures are still being made
    // Without saved copies the level starts again with the totals it began with.
    if (!Field.IsNull())
        Field->RestoreCounters(State.LevelStartCounters);
    StartLevel();
}

void CGameFlow::ShowGameOver() {
    // No life left: the message waits for its OK (CloseGameOver); the menus
    // and a new quest follow, made ready while it is read.
    CScreenChange change;
    EndQuest(change, ESound::Bad, kMusicMainMenu, kModeLevel, kSubGameOver, 0.0f);
    Menus.StageMainMenu();
    if (Screens.IsNull()) {
        CloseGameOver();
        return;
    }
    Screens->ShowMessageBox(GetString(txt::kGameOverTitle).c_str(),
                            GetString(txt::kGameOver).c_str(), CScreensManager::kSetOk,
                            CScreensManager::kPurposeGameOver);
    Screens->Change(std::move(change.Open(EScreen::kMessageBox)));
}

void CGameFlow::CloseGameOver() {
    if (State.Mode == kModeLevel && State.SubState == kSubGameOver)
        BackToMenus(PlayerData, Menus);
}

void CGameFlow::StartGameEnd() {
    // The treasury's chest finale plays on alone before the closing page
    // comes over it.
    CScreenChange change;
    EndQuest(change, ESound::Win, kMusicStoryline, kModeQuestEnd, kSubNone, kQuestEndTime);
    if (!Screens.IsNull())
        Screens->Change(std::move(change));
}

void CGameFlow::UpdateQuestEnd(float /*dt*/) {
    if (State.EndDelay > 0.0f || Screens.IsNull() || Screens->IsOpen(EScreen::kQuestEnd))
        return;
    // The closing page stands alone: no map or newspaper page under it.
    Screens->ShowFinalNewspaper();
    Screens->Change(CScreenChange()
                        .Close(EScreen::kMap)
                        .Close(EScreen::kNewspaper)
                        .Open(EScreen::kQuestEnd));
}

void CGameFlow::CloseGameEnd() {
    if (State.Mode != kModeQuestEnd)
        return;
    // A player who has seen the quest through is offered the hard mode at the
    // next new quest (the settings are saved with the trophy).
    if (PlayerData.NonQuest() == 0)
        PlayerData.MarkVeteran();
    GameTrophies.AwardQuestTrophy();
    BackToMenus(PlayerData, Menus, CScreenChange().Close(EScreen::kQuestEnd));
}

void CGameFlow::EnterScreen(int32_t mode, int32_t subState) {
    State.Mode = mode;
    State.SubState = subState;
    State.ModeTime = 0.0f;
}

void CGameFlow::EnterScreen(int32_t mode, int32_t subState, float wait) {
    EnterScreen(mode, subState);
    State.EndDelay = wait;
}

void CGameFlow::StartAfterLoading() {
    EnterScreen(kModeAfterLoad, kSubNone);
    StartFlow();
}

void CGameFlow::DropDueLevel() {
    State.LevelDue = 0;
    LevelStarted = nullptr;
}

void CGameFlow::ShowMenus() {
    DropDueLevel();
    EnterScreen(kModeMenu, kSubNone);
}

void CGameFlow::ShowBonusIntro(float wait) {
    EnterScreen(kModeLevel, kSubBonus, wait);
}

void CGameFlow::ShowBonusResult(float wait) {
    EnterScreen(kModeLevel, kSubResult, wait);
}

void CGameFlow::StartLeaving(float wait) {
    // A lost level started again may still wait for its pictures when the
    // player quits from its menu: they come during the quit, and would start
    // it in place of the main menu.
    DropDueLevel();
    EnterScreen(kModeLevel, kSubQuit, wait);
}

void CGameFlow::ShowShop() {
    EnterScreen(kModeLevel, kSubShop);
}

void CGameFlow::EnterSplash() {
    State.Mode = kModeSplash;
}

void CGameFlow::RestartScreen(float wait) {
    State.ModeTime = 0.0f;
    State.EndDelay = wait;
}

void CGameFlow::EndWait() {
    State.EndDelay = 0.0f;
}

void CGameFlow::MusicStarted(int32_t state) {
    State.MusicState = state;
}

void CGameFlow::EnterShopAfter(int32_t level) {
    State.Level = std::clamp(level, 1, CGameFlow::kQuestLevels);
    State.Resumed = 0;
}

void CGameFlow::AdvanceLevel() {
    State.Level = std::min(State.Level + 1, CGameFlow::kQuestLevels);
}

void CGameFlow::AddTime(float seconds) {
    State.TimeLeft = std::min(State.TimeLeft + seconds, State.TimeLimit);
}

void CGameFlow::SetDifficulty(int32_t difficulty) {
    State.Difficulty = difficulty;
}

void CGameFlow::TakeQuestRecord(const CQuestState& q) {
    State.Difficulty = q.Difficulty == 1 ? 1 : 0;
    State.Level = std::clamp(q.Level, 1, CGameFlow::kQuestLevels);
    State.Lives = std::max(q.Lives, 1);
    State.LevelCompleted = 0;
    State.LossFlag = 0;
}

void CGameFlow::ResumeSavedLevel(const CQuestState& q) {
    // StartLevel took the level-start totals with the level's own at zero; a
    // restart of the level (no copy to go back to) starts from the quest
    // totals without what the level had added; maxima cannot be taken back
    // and stay.
    CCounterSet& start = State.LevelStartCounters.Sets[CProfileCounters::kQuestTotals];
    const CCounterSet& level = q.Counters.Sets[CProfileCounters::kLevelTotals];
    for (int32_t i = 0; i < CCounterSet::kCounters; ++i) {
        if (i == kPlayTimeCounter)
            start.AddFloat(-level.GetFloat(i), i);
        else
            start.Add(-level.Get(i), i);
    }
    State.TimeLeft = std::clamp(q.TimeLeft, 1.0f, std::max(State.TimeLimit, 1.0f));
    State.WarningThreshold = std::min({q.TimeStep, State.TimeLeft, kFirstWarning});
    State.Resumed = 1;
}

void CGameFlow::EndResumed() {
    State.Resumed = 0;
}

void CGameFlow::ClearLevelCompleted() {
    State.LevelCompleted = 0;
}

void CGameFlow::LoseLife() {
    State.Lives = std::max(State.Lives - 1, 0);
}

void CGameFlow::SetLossStep(int32_t step) {
    State.IntroStep = step;
}

void CGameFlow::SetLevel(int32_t level) {
    State.Level = level;
}

void CGameFlow::SetLives(int32_t lives) {
    State.Lives = lives;
}

void CGameFlow::SetTimeLeft(float seconds) {
    State.TimeLeft = seconds;
}

void CGameFlow::SetLevelCompleted(int32_t completed) {
    State.LevelCompleted = completed;
}
