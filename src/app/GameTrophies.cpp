// The trophies in the game: their set-up, the checks at a level's results, in
// play and at the end of the quest, the trophy screen (from the main menu, or
// on its own when awards wait at the end of a level), and the player's
// "Trophies.dat", which follows the current profile.
#include "app/GameTrophies.h"

#include "app/GameFlow.h"
#include "app/GamePlayerData.h"
#include "app/GameResources.h"
#include "engine/RenderDevice.h"
#include "engine/Texture.h"
#include "playerdata/QuestState.h"
#include "screens/ScreensManager.h"
#include "screens/Trophies.h"
#include "ui/UxForm.h"

CGameTrophies::CGameTrophies(CGameResources& res, CGameFlow& flow, CGamePlayerData& playerData)
    : Res(res), Flow(flow), PlayerData(playerData) {}

namespace {

// The level's totem panel goes as the trophies come over it.
constexpr float kTrophiesFade = CScreensManager::FadeOf(EScreen::kTrophies);
constexpr const char* kTrophiesPicture = CScreensManager::kTrophiesPicture;

// Queues what `value` earns for `trophy`; true when something was queued.
bool Check(CTrophies& trophies, int32_t trophy, int32_t value) {
    // CheckAward gives the award level that `value` earns; a positive level is queued, while zero
    // or below queues nothing and makes the result false.
    const int32_t level = trophies.CheckAward(trophy, value);
    if (level > 0)
        trophies.QueueAward(trophy, level);
    return level > 0;
}

} // namespace

std::string CGameTrophies::TrophiesPath(const std::string& folder) {
    // The path joins the folder and the file name with a backslash; for example, a folder of "P1"
    // gives "P1\" followed by kFileName.
    return folder.empty() ? std::string() : folder + "\\" + CTrophies::kFileName;
}

void CGameTrophies::CreateTrophies() {
    // Each call replaces the trophies held in the resources with a fresh object.
    Res.Trophies = CSharedPtr<CTrophies>(new CTrophies());
    CTrophies& t = *Res.Trophies;
    t.LoadSettings(Res.Paths.ConfigPath + "Skin.cfg");
    t.LoadDescriptions(Res.Paths.TxtPath + CTrophies::kDescriptionsFile);
    // The trophies draw on the last particle manager, the last quad layer, the last sprite layer
    // and sprite layer 1.
    t.SetResources(Res.Screens, Res.Particles[CGameResources::kParticleManagers - 1],
                   Res.QuadLayers[CGameResources::kQuadLayers - 1],
                   Res.SpriteLayers[CGameResources::kSpriteLayers - 1], Res.SpriteLayers[1]);
    t.SetTextures(GameTexture(Res.Device, "StarParticle"), GameTexture(Res.Device, "Halo1"),
                  GameTexture(Res.Device, "Spark"), GameTexture(Res.Device, "Flare"));
    t.SetSoundBank(Res.SoundBank);
    // With an empty previous folder, any waiting awards are only committed and not written; then
    // the current profile's file is read, or the trophies are reset.
    SwitchProfileTrophies(std::string());
}

void CGameTrophies::SwitchProfileTrophies(const std::string& previousFolder) {
    if (Res.Trophies.IsNull())
        return;
    CTrophies& t = *Res.Trophies;
    // This must come before Reset or Load, which replace the state that holds the waiting awards.
    KeepWaitingAwards(previousFolder);
    const std::string folder = PlayerData.ProfileFolder();
    if (folder.empty())
        t.Reset();
    else
        t.Load(TrophiesPath(folder));
    // The windows are refreshed after the load or reset, so they show the new player's trophies.
    t.RefreshWindows();
}

void CGameTrophies::KeepWaitingAwards(const std::string& folder) {
    // Awards earned but not yet shown belong to the player who earned them,
    // and those that landed already wait for the last one to be written.
    if (Res.Trophies.IsNull() || !Res.Trophies->HasPending())
        return;
    // The awards are committed even when the folder is empty; they are written only when a folder
    // is given.
    Res.Trophies->CommitPendingAwards();
    if (!folder.empty())
        PlayerData.NoteSaved(Res.Trophies->Save(TrophiesPath(folder)) != 0, ENotSaved::Trophies,
                             TrophiesPath(folder));
}

void CGameTrophies::SaveTrophies() {
    // The save needs a current profile, and the player data notes whether the write succeeded.
    if (!Res.Trophies.IsNull() && PlayerData.Profile())
        PlayerData.NoteSaved(Res.Trophies->Save(TrophiesPath(PlayerData.ProfileFolder())) != 0,
                             ENotSaved::Trophies, TrophiesPath(PlayerData.ProfileFolder()));
}

int32_t CGameTrophies::CheckQuestTrophies() {
    if (Res.Trophies.IsNull() || Res.Field.IsNull())
        return 0;
    CTrophies& t = *Res.Trophies;
    const CPlayField& f = *Res.Field;
    const CCounterSet& quest = f.GetCounters().Sets[CProfileCounters::kQuestTotals];
    const int32_t score = quest.Get(CCounterSet::kScore);
    // The checks are joined with |= rather than ||, so every check runs and queues its award even
    // after an earlier one has queued.
    bool queued = Check(t, CTrophies::kUnbroken, Trophy1Progress);
    queued |= Check(t, CTrophies::kChain, quest.Get(CCounterSet::kLongestChain));
    queued |= Check(t, CTrophies::kScore, score);
    // The rank is checked as one above FindRank's result: a result of 0 is checked as 1.
    queued |= Check(t, CTrophies::kRank, Res.Scores.FindRank(score) + 1);
    queued |= Check(t, CTrophies::kLevelsDone, Trophy5Progress);
    queued |= Check(t, CTrophies::kFrenzies, quest.Get(CCounterSet::kFrenzies));
    queued |= Check(t, CTrophies::kBonusLevels, Trophy7Progress);
    // The close-shave trophy is checked against the seconds that were left on the level.
    queued |= Check(t, CTrophies::kCloseShave, PlayerData.LevelSecondsLeft());
    return queued ? 1 : 0;
}

int32_t CGameTrophies::CheckPlayTrophies(int32_t withChain) {
    if (Res.Trophies.IsNull() || Res.Field.IsNull())
        return 0;
    const CCounterSet& quest = Res.Field->GetCounters().Sets[CProfileCounters::kQuestTotals];
    // With a zero withChain, && skips the chain check, and queued starts false.
    bool queued =
        withChain && Check(*Res.Trophies, CTrophies::kChain, quest.Get(CCounterSet::kLongestChain));
    queued |= Check(*Res.Trophies, CTrophies::kScore, quest.Get(CCounterSet::kScore));
    queued |= Check(*Res.Trophies, CTrophies::kFrenzies, quest.Get(CCounterSet::kFrenzies));
    return queued ? 1 : 0;
}

void CGameTrophies::UpdateTrophies(float dt) {
    if (Res.Trophies.IsNull())
        return;
    // The file is saved only on a frame where UpdatePopup reports true and no award waits any
    // more.
    if (Res.Trophies->UpdatePopup(dt, Res.Cursor.X, Res.Cursor.Y) && !Res.Trophies->HasPending())
        SaveTrophies();
}

void CGameTrophies::OpenTrophies(int32_t from) {
    // An open while the screen is already open is ignored, so From keeps its first origin.
    if (Res.Trophies.IsNull() || Res.Screens.IsNull() || From != kTrophiesClosed)
        return;
    From = from;
    // The picture is remade only when the device knows it and its texture data is gone.
    if (Res.Device->FindTexture(kTrophiesPicture) >= 0) {
        CSharedPtr<CTexture> picture = Res.Device->GetTexture(kTrophiesPicture);
        if (!picture->HasTexture())
            Res.Device->Pictures().Remake(*picture);
    }
    Res.Trophies->RefreshWindows();
    Res.Trophies->SetBackdrop(1);
    CScreenChange change;
    if (from == kTrophiesFromMenu)
        change.Close(EScreen::kMainMenu);
    // The level's totem panel lies over the forms.
    if (from == kTrophiesFromLevelEnd && !Res.Field.IsNull())
        Res.Field->GetTotems().Show(0, kTrophiesFade);
    Res.Screens->Change(std::move(change.Open(EScreen::kTrophies)));
}

void CGameTrophies::CloseTrophies() {
    if (Res.Trophies.IsNull() || Res.Screens.IsNull() || From == kTrophiesClosed)
        return;
    const int32_t from = From;
    // From is cleared first, so a second Close does nothing; the saved origin decides whether the
    // main menu opens again.
    From = kTrophiesClosed;
    // An award still flying lands at once, without its flash.
    Res.Trophies->CommitPendingAwards();
    SaveTrophies();
    Res.Trophies->SetBackdrop(0);
    CScreenChange change;
    change.Close(EScreen::kTrophies);
    if (from == kTrophiesFromMenu)
        change.Open(EScreen::kMainMenu);
    Res.Screens->Change(std::move(change));
}

bool CGameTrophies::HoldForTrophies() {
    if (From != kTrophiesClosed)
        return true;
    if (Res.Trophies.IsNull() || !Res.Trophies->HasPending())
        return false;
    OpenTrophies(kTrophiesFromLevelEnd);
    // OpenTrophies can return without opening, for example with no screens; then false is returned
    // and the level's end is not held.
    return From != kTrophiesClosed;
}

void CGameTrophies::AwardQuestTrophy() {
    if (!Res.Trophies.IsNull()) {
        // The quest trophy is checked with the difficulty as its value.
        Check(*Res.Trophies, CTrophies::kQuestWon, Flow.Difficulty());
        // Whatever still waits is the player's now.
        Res.Trophies->CommitPendingAwards();
        SaveTrophies();
    }
    // The player's settings are saved even when there are no trophies.
    PlayerData.SaveProfileSettings();
}

void CGameTrophies::StartQuestProgress() {
    Trophy1Progress = Trophy5Progress = Trophy7Progress = 0;
}

void CGameTrophies::NoteLevelWon() {
    ++Trophy1Progress;
    ++Trophy5Progress;
}

void CGameTrophies::NoteLevelLost() {
    // A lost level resets only the unbroken run; the levels done and the bonus levels won keep
    // their counts.
    Trophy1Progress = 0;
}

void CGameTrophies::NoteBonusLevelWon() {
    ++Trophy7Progress;
}

void CGameTrophies::RestoreProgress(const CQuestState& q) {
    // All three counters come from the record as they are, so a resumed quest continues the same
    // runs.
    Trophy1Progress = q.Trophy1Progress;
    Trophy5Progress = q.Trophy5Progress;
    Trophy7Progress = q.Trophy7Progress;
}
