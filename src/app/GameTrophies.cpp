// The trophies in the game: their set-up, the checks at a level's results, in
// play and at the end of the quest, the trophy screen (from the main menu, or
// on its own when awards wait at the end of a level), and the player's
// "Trophies.dat", which follows the current profile.
#include "app/GameTrophies.h"

#include "app/Game.h"
#include "app/GamePlayerData.h"
#include "engine/RenderDevice.h"
#include "engine/Texture.h"
#include "playerdata/QuestState.h"
#include "screens/ScreensManager.h"
#include "screens/Trophies.h"
#include "ui/UxForm.h"

CGameTrophies::CGameTrophies(CGame& game) : Game(game) {}

namespace {

constexpr float kTrophiesFade = CScreensManager::kMenuFade;
constexpr const char* kTrophiesPicture = CScreensManager::kTrophiesPicture;

// Queues what `value` earns for `trophy`; true when something was queued.
bool Check(CTrophies& trophies, int32_t trophy, int32_t value) {
    const int32_t level = trophies.CheckAward(trophy, value);
    if (level > 0)
        trophies.QueueAward(trophy, level);
    return level > 0;
}

} // namespace

std::string CGameTrophies::TrophiesPath(const std::string& folder) {
    return folder.empty() ? std::string() : folder + "\\" + CTrophies::kFileName;
}

void CGameTrophies::CreateTrophies() {
    Game.Trophies = CSharedPtr<CTrophies>(new CTrophies());
    CTrophies& t = *Game.Trophies;
    t.LoadSettings(Game.Paths.ConfigPath + "Skin.cfg");
    t.LoadDescriptions(Game.Paths.TxtPath + CTrophies::kDescriptionsFile);
    t.SetResources(Game.Screens, Game.Particles[CGameResources::kParticleManagers - 1],
                   Game.QuadLayers[CGameResources::kQuadLayers - 1],
                   Game.SpriteLayers[CGameResources::kSpriteLayers - 1], Game.SpriteLayers[1]);
    t.SetTextures(GameTexture(Game.Device, "StarParticle"), GameTexture(Game.Device, "Halo1"),
                  GameTexture(Game.Device, "Spark"), GameTexture(Game.Device, "Flare"));
    t.SetSoundBank(Game.SoundBank);
    SwitchProfileTrophies(std::string());
}

void CGameTrophies::SwitchProfileTrophies(const std::string& previousFolder) {
    if (Game.Trophies.IsNull())
        return;
    CTrophies& t = *Game.Trophies;
    KeepWaitingAwards(previousFolder);
    const std::string folder = Game.GamePlayerData().ProfileFolder();
    if (folder.empty())
        t.Reset();
    else
        t.Load(TrophiesPath(folder));
    t.RefreshWindows();
}

void CGameTrophies::KeepWaitingAwards(const std::string& folder) {
    // Awards earned but not yet shown belong to the player who earned them,
    // and those that landed already wait for the last one to be written.
    if (Game.Trophies.IsNull() || !Game.Trophies->HasPending())
        return;
    Game.Trophies->CommitPendingAwards();
    if (!folder.empty())
        Game.GamePlayerData().NoteSaved(Game.Trophies->Save(TrophiesPath(folder)) != 0,
                                        ENotSaved::Trophies, TrophiesPath(folder));
}

void CGameTrophies::SaveTrophies() {
    CGamePlayerData& data = Game.GamePlayerData();
    if (!Game.Trophies.IsNull() && data.Profile())
        data.NoteSaved(Game.Trophies->Save(TrophiesPath(data.ProfileFolder())) != 0,
                       ENotSaved::Trophies, TrophiesPath(data.ProfileFolder()));
}

int32_t CGameTrophies::CheckQuestTrophies() {
    if (Game.Trophies.IsNull() || Game.Field.IsNull())
        return 0;
    CTrophies& t = *Game.Trophies;
    const CPlayField& f = *Game.Field;
    const CCounterSet& quest = f.GetCounters().Sets[CProfileCounters::kQuestTotals];
    const int32_t score = quest.Get(CCounterSet::kScore);
    bool queued = Check(t, CTrophies::kUnbroken, Trophy1Progress);
    queued |= Check(t, CTrophies::kChain, quest.Get(CCounterSet::kLongestChain));
    queued |= Check(t, CTrophies::kScore, score);
    queued |= Check(t, CTrophies::kRank, Game.Scores.FindRank(score) + 1);
    queued |= Check(t, CTrophies::kLevelsDone, Trophy5Progress);
    queued |= Check(t, CTrophies::kFrenzies, quest.Get(CCounterSet::kFrenzies));
    queued |= Check(t, CTrophies::kBonusLevels, Trophy7Progress);
    queued |= Check(t, CTrophies::kCloseShave, Game.GamePlayerData().LevelSecondsLeft());
    return queued ? 1 : 0;
}

int32_t CGameTrophies::CheckPlayTrophies(int32_t withChain) {
    if (Game.Trophies.IsNull() || Game.Field.IsNull())
        return 0;
    const CCounterSet& quest = Game.Field->GetCounters().Sets[CProfileCounters::kQuestTotals];
    bool queued = withChain &&
                  Check(*Game.Trophies, CTrophies::kChain, quest.Get(CCounterSet::kLongestChain));
    queued |= Check(*Game.Trophies, CTrophies::kScore, quest.Get(CCounterSet::kScore));
    queued |= Check(*Game.Trophies, CTrophies::kFrenzies, quest.Get(CCounterSet::kFrenzies));
    return queued ? 1 : 0;
}

void CGameTrophies::UpdateTrophies(float dt) {
    if (Game.Trophies.IsNull())
        return;
    if (Game.Trophies->UpdatePopup(dt, Game.Cursor.X, Game.Cursor.Y) && !Game.Trophies->HasPending())
        SaveTrophies();
}

void CGameTrophies::OpenTrophies(int32_t from) {
    if (Game.Trophies.IsNull() || Game.Screens.IsNull() || From != kTrophiesClosed)
        return;
    From = from;
    if (Game.Device->FindTexture(kTrophiesPicture) >= 0) {
        CSharedPtr<CTexture> picture = Game.Device->GetTexture(kTrophiesPicture);
        if (!picture->HasTexture())
            Game.Device->Remake(*picture);
    }
    Game.Trophies->RefreshWindows();
    Game.Trophies->SetBackdrop(1);
    if (from == kTrophiesFromMenu)
        Game.Screens->FadeOut(Game.Screens->Form(CScreensManager::kMainMenu), kTrophiesFade);
    // The level's totem panel lies over the forms.
    if (from == kTrophiesFromLevelEnd && !Game.Field.IsNull())
        Game.Field->GetTotems().Show(0, kTrophiesFade);
    Game.Screens->FadeIn(Game.Screens->Form(CScreensManager::kTrophies), kTrophiesFade);
}

void CGameTrophies::CloseTrophies() {
    if (Game.Trophies.IsNull() || Game.Screens.IsNull() || From == kTrophiesClosed)
        return;
    const int32_t from = From;
    From = kTrophiesClosed;
    // An award still flying lands at once, without its flash.
    Game.Trophies->CommitPendingAwards();
    SaveTrophies();
    Game.Trophies->SetBackdrop(0);
    Game.Screens->FadeOut(Game.Screens->Form(CScreensManager::kTrophies), kTrophiesFade);
    if (from == kTrophiesFromMenu)
        Game.Screens->FadeIn(Game.Screens->Form(CScreensManager::kMainMenu), kTrophiesFade);
}

bool CGameTrophies::HoldForTrophies() {
    if (From != kTrophiesClosed)
        return true;
    if (Game.Trophies.IsNull() || !Game.Trophies->HasPending())
        return false;
    OpenTrophies(kTrophiesFromLevelEnd);
    return From != kTrophiesClosed;
}

void CGameTrophies::AwardQuestTrophy() {
    if (!Game.Trophies.IsNull()) {
        Check(*Game.Trophies, CTrophies::kQuestWon, Game.GameFlow().Difficulty());
        // Whatever still waits is the player's now.
        Game.Trophies->CommitPendingAwards();
        SaveTrophies();
    }
    Game.GamePlayerData().SaveProfileSettings();
}

void CGameTrophies::StartQuestProgress() {
    Trophy1Progress = Trophy5Progress = Trophy7Progress = 0;
}

void CGameTrophies::NoteLevelWon() {
    ++Trophy1Progress;
    ++Trophy5Progress;
}

void CGameTrophies::NoteLevelLost() {
    Trophy1Progress = 0;
}

void CGameTrophies::NoteBonusLevelWon() {
    ++Trophy7Progress;
}

void CGameTrophies::RestoreProgress(const CQuestState& q) {
    Trophy1Progress = q.Trophy1Progress;
    Trophy5Progress = q.Trophy5Progress;
    Trophy7Progress = q.Trophy7Progress;
}
