// The bonus levels: the four challenges played on the field between quest
// levels, their launchers, rounds, time-outs and results.
#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "app/GameChallenges.h"
#include "app/GameEvents.h"
#include "app/GameFlow.h"
#include "app/GameScreens.h"
#include "app/GameTrophies.h"
#include "app/GameTutorial.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundBank.h"
#include "effects/DuneEffect.h"
#include "effects/Sandbox.h"
#include "engine/StringTable.h"
#include "engine/TextFormat.h"
#include "engine/TextIds.h"
#include "playfield/ArcadeGame.h"
#include "playfield/BlinkerGame.h"
#include "playfield/CapsManager.h"
#include "playfield/MemoryGame.h"
#include "playfield/ThimblesGame.h"
#include "screens/ScreensManager.h"
#include "totems/LevelRules.h"

namespace {

// The schedule: bonus levels 1-8 take the challenges in this order.
constexpr int32_t kSchedule[4] = {kBonusAccuracy, kBonusMemory, kBonusAttention, kBonusReaction};

// The instructions ask for a click and wait for one.
constexpr float kIntroTime = std::numeric_limits<float>::infinity();
constexpr float kResultTime = 3.0f;
constexpr float kMemoryTime = 150.0f;
constexpr float kAccuracyTime = 40.0f;
constexpr float kReactionTime = 60.0f;
constexpr int32_t kMemoryRounds = 3;
constexpr int32_t kAttentionRounds = 10;
constexpr int32_t kAttentionWinsNeeded = 7;

// Every card challenge stands on the field's own geometry.
template <class Challenge>
void PlaceOnField(const CPlayField& f, const CSharedPtr<CSoundBank>& soundBank,
                  const CSharedPtr<CCapsManager>& caps, Challenge& c) {
    c.SoundBank = soundBank;
    c.CreateGrid(caps);
    c.SetPlacement(f.GetOrigin()[0], f.GetOrigin()[1], f.GetOrigin()[2], f.GetCellWidth(), f.GetCellHeight(), f.GetCellWidth(),
                   f.GetCellHeight());
}

// The captions of a bonus level's form: its number and, where it has
// rounds, the round.
void RefreshBonusRows(const CSharedPtr<CScreensManager>& screens, const CGameChallenges& c) {
    if (screens.IsNull())
        return;
    CScreensManager& s = *screens;
    switch (c.BonusKind()) {
    case kBonusMemory:
        s.SetupMemoryTexts(c.BonusTextKey(), c.BonusRound(), kMemoryRounds);
        break;
    case kBonusAttention:
        s.SetupThimblesTexts(c.BonusTextKey(), c.BonusRound(), kAttentionRounds);
        break;
    case kBonusAccuracy:
        s.SetupArcadeTexts(c.BonusTextKey());
        break;
    case kBonusReaction:
        s.SetupBlinkerTexts(c.BonusTextKey());
        break;
    default:
        break;
    }
}

} // namespace

CGameChallenges::CGameChallenges(
    const CSharedPtr<CPlayField>& field, const CSharedPtr<CCapsManager>& caps,
    const CSharedPtr<CSoundBank>& soundBank, const CSharedPtr<CScreensManager>& screens,
    const CSharedPtr<CRenderDevice>& device,
    const std::array<CSharedPtr<CSpriteLayer>, CGameResources::kSpriteLayers>& spriteLayers,
    const std::array<CSharedPtr<CParticleSystemsManager>, CGameResources::kParticleManagers>&
        particles,
    CGameFlow& flow, CGameScreens& hud, CGameEvents& events, CGameTutorial& tutorial,
    CGameTrophies& gameTrophies)
    : Field(field), Caps(caps), SoundBank(soundBank), Screens(screens), Device(device),
      SpriteLayers(spriteLayers), Particles(particles), Flow(flow), Hud(hud), Events(events),
      Tutorial(tutorial), GameTrophies(gameTrophies) {}

// The text key is raised to at least 1 and picks its challenge from the schedule by (key - 1) % 4:
// key 1 gives Accuracy, key 2 Memory, key 6 gives (5 % 4 = 1) Memory again, and key 0 or below is
// treated as key 1.
void CGameChallenges::StartBonusLevel(int32_t textKey, int32_t group) {
    const int32_t key = std::max(textKey, 1);
    LaunchBonus(kSchedule[(key - 1) % 4], key, group);
}

void CGameChallenges::LaunchBonus(int32_t kind, int32_t textKey, int32_t group) {
    // A missing field or a kind outside Memory..Reaction (kBonusNone included) returns before any
    // state is touched, so Played is not counted and no screen changes.
    if (Field.IsNull() || kind < kBonusMemory || kind > kBonusReaction)
        return;
    CPlayField& field = *Field;
    // Any group is brought into 1..2, e.g. 0 becomes 1 and 3 becomes 2; the boards and set-ups
    // below are chosen by it.
    const int32_t g = std::clamp(group, 1, 2);

    // Every piece of running state starts again here; TimeLimit stays 0 unless the kind's case
    // sets it, so Attention runs with no clock.
    Kind = kind;
    TextKey = textKey;
    Group = g;
    Round = 1;
    Wins = 0;
    Won = 0;
    Intro = 1;
    TimedOut = 0;
    TimeLeft = TimeLimit = 0.0f;
    // Played counts each accepted launch, whatever its result; only StartQuest sets it back to
    // zero.
    ++Played;
    Tutorial.ResetForLevel();

    // What is left of the won level goes; the sand box starts empty.
    field.ClearBonusGames();
    Hud.ClearPopups();
    // The dune is switched off and its sand box emptied and stopped, so the challenge does not
    // start over the won level's sand.
    if (!field.GetDune().IsNull()) {
        field.GetDune()->SetActive(0, 0.0);
        if (!field.GetDune()->Sandbox.IsNull()) {
            field.GetDune()->Sandbox->Reset();
            field.GetDune()->Sandbox->Running = 0;
        }
    }
    field.EnterChallenge(kind);
    field.SetActive(false);

    switch (kind) {
    case kBonusMemory: {
        // Memory, Attention and Reaction each set the caps' texture mode before PlaceOnField
        // builds the challenge's grid from those caps.
        if (!Caps.IsNull())
            Caps->SetTextureMode(1);
        // The clock starts full; UpdateBonusLevel counts TimeLeft down and keeps TimeLimit as the
        // full length.
        TimeLeft = TimeLimit = kMemoryTime;
        CSharedPtr<CMemoryGame> game(new CMemoryGame());
        PlaceOnField(field, SoundBank, Caps, *game);
        // The game's own Round mirrors this part's Round; OnBonusRoundOver advances both together.
        game->Round = 1;
        field.HostChallenge(game);
        break;
    }
    case kBonusAccuracy: {
        TimeLeft = TimeLimit = kAccuracyTime;
        CSharedPtr<CArcadeGame> game(new CArcadeGame());
        // The token is a glowing gem in the lower-left cell of a 4 x 4 sheet;
        // the challenge tints it and adds it to the scene.
        game->SetTextures(SpriteLayers[0], Particles[2],
                          GameTexture(Device, "AccuracyToken"), GameTexture(Device, "Spark"));
        game->SoundBank = SoundBank;
        // The gems fly into a row along the sand box's frenzy bar.
        const float z = field.GetOrigin()[2] - 1.0f;
        // The challenge's own row values stand when the field has no dune to take them from.
        float rowX = game->RowX, rowY = game->RowY, rowZ = z;
        float slotW = game->SlotWidth, slotH = game->SlotHeight;
        int32_t slots = game->Slots;
        if (!field.GetDune().IsNull()) {
            const CDuneEffect& dune = *field.GetDune();
            // The row starts at the sand box's corner moved by the bar's shift, and takes its slot
            // size and count from the bar's elements, so a won Accuracy level needs as many hits
            // as the bar has elements.
            rowX = dune.Box().X + dune.BarShift[0];
            rowY = dune.Box().Y + dune.BarShift[1];
            slotW = dune.BarElementWidth;
            slotH = dune.BarElementHeight;
            slots = dune.BarElementCount;
            // In front of the sand box's glass, or the glass would hide them.
            rowZ = std::min(z, dune.Box().Z - 1.0f);
            // The empty row shows from the start: the rules ask to fill it.
            field.GetDune()->SlotsShown = 1;
        }
        game->SetResources(512.0f, 200.0f, z, 640.0f, 500.0f, rowX, rowY, rowZ, slotW, slotH,
                           slots);
        field.HostChallenge(game);
        break;
    }
    case kBonusAttention: {
        // The cups are cards, drawn from the memory pictures like the others.
        if (!Caps.IsNull())
            Caps->SetTextureMode(1);
        CSharedPtr<CThimblesGame> game(new CThimblesGame());
        PlaceOnField(field, SoundBank, Caps, *game);
        game->Round = 1;
        game->Wins = 0;
        field.HostChallenge(game);
        break;
    }
    case kBonusReaction: {
        if (!Caps.IsNull())
            Caps->SetTextureMode(1);
        TimeLeft = TimeLimit = kReactionTime;
        CSharedPtr<CBlinkerGame> game(new CBlinkerGame());
        PlaceOnField(field, SoundBank, Caps, *game);
        field.HostChallenge(game);
        break;
    }
    default:
        break;
    }

    // UpdateBonusLevel begins the rounds only once Flow.EndDelay() is down to zero, so the intro
    // holds at least this long.
    Flow.ShowBonusIntro(kIntroTime);
    Flow.RequestMusic(kMusicBonusLevel);

    // The bonus level's form over the board, the HUD beside it and the card
    // that explains the game.
    Hud.ClearPopups();
    RefreshBonusRows(Screens, *this);
    if (!Screens.IsNull()) {
        Hud.ShowLevelHud(true);
        // A kind that BonusScreen maps to no screen opens none; the HUD and the card still show.
        if (const std::optional<EScreen> screen = CGameScreens::BonusScreen(kind))
            Screens->Open(*screen);
    }
    // The name and rules texts are found by offset from the Memory ones (Accuracy, kind 2, takes
    // kNameMemory + 1), so those text ids must stay in the order of EBonusKind.
    Hud.ShowCard(FormatText(GetString(txt::kBonusLevel), {textKey}),
                                GetString(txt::kNameMemory + kind - kBonusMemory) + "\n" +
                                    GetString(txt::kHowMemory + kind - kBonusMemory) + "\n" +
                                    GetString(txt::kClickToContinue));
}

void CGameChallenges::BeginBonusRounds() {
    // Intro is cleared straight after this check, so only the first call in an intro sets up a
    // round; later calls do nothing.
    if (Field.IsNull() || !Intro)
        return;
    CPlayField& field = *Field;
    Intro = 0;
    Flow.RestartScreen(0.0f);
    Hud.HideCard();
    switch (Kind) {
    case kBonusMemory:
        if (!field.GetMemory().IsNull())
            field.GetMemory()->SetUp(3 * Group - 2);
        break;
    case kBonusAccuracy:
        if (!field.GetArcade().IsNull())
            field.GetArcade()->Start(Group);
        Events.ShowMessageId(txt::kClickThemAll, 2.0f);
        break;
    case kBonusAttention:
        if (!field.GetThimbles().IsNull())
            field.GetThimbles()->SetUp(1, Group);
        break;
    case kBonusReaction:
        if (!field.GetBlinker().IsNull())
            field.GetBlinker()->SetUp(Group);
        break;
    default:
        break;
    }
}

void CGameChallenges::UpdateBonusLevel(float dt) {
    // During the intro the clock stands still; only the captions are refreshed.
    if (Intro) {
        // The rounds begin on a board the player can read: its token
        // pictures made (a challenge asks for them as it opens).
        if (Flow.EndDelay() <= 0.0f && (Caps.IsNull() || Caps->TexturesMade()))
            BeginBonusRounds();
        RefreshBonusRows(Screens, *this);
        return;
    }
    // The clock runs only while a limit is set and no time-out has fired: with 0.5 s left and a
    // 0.7 s frame, TimeLeft clamps to 0 and OnBonusTimeout fires, after which TimedOut stops the
    // countdown.
    if (TimeLimit > 0.0f && !TimedOut) {
        TimeLeft = std::max(0.0f, TimeLeft - dt);
        if (TimeLeft <= 0.0f)
            OnBonusTimeout();
    } else if (TimedOut == 2) {
        // A Reaction time-out waits for the flashing to take it.
        OnBonusTimeout();
    }
    RefreshBonusRows(Screens, *this);
}

void CGameChallenges::OnBonusTimeout() {
    if (Field.IsNull())
        return;
    CPlayField& field = *Field;
    // TimedOut is set before the kind is looked at, so the clock stops; only a Reaction challenge
    // can raise it to 2 below, and Attention, with no clock, never arrives here from
    // UpdateBonusLevel.
    TimedOut = 1;
    switch (Kind) {
    case kBonusMemory:
        // The level ends with the round-over event of the emptied board.
        field.SpawnMemoryEffects(CLevelRules::MemoryStep());
        if (!field.GetMemory().IsNull())
            field.GetMemory()->FlyOut();
        break;
    case kBonusAccuracy:
        // Only a launch still running is cut short; in any other state the challenge is left to
        // finish by itself.
        if (!field.GetArcade().IsNull() && field.GetArcade()->State == CArcadeGame::kLaunching) {
            field.GetArcade()->State = CArcadeGame::kFinishing;
            field.GetArcade()->ResetTargets();
            field.GetArcade()->Launched = 1;
        }
        break;
    case kBonusReaction:
        if (field.GetBlinker().IsNull())
            break;
        // While flashing, the board is cleared at once; while dealing or judging, TimedOut = 2
        // makes UpdateBonusLevel call this again each frame until the state changes.
        if (field.GetBlinker()->State == CBlinkerGame::kFlashing) {
            field.GetBlinker()->State = CBlinkerGame::kClearingAway;
            field.GetBlinker()->Phase = 0;
            field.GetBlinker()->FlyOut();
        } else if (field.GetBlinker()->State == CBlinkerGame::kDealing ||
                   field.GetBlinker()->State == CBlinkerGame::kJudging) {
            TimedOut = 2; // try again once it flashes
        }
        break;
    default:
        break;
    }
}

void CGameChallenges::OnBonusGameFinished(const CFieldEvent& /*event*/) {
    // Events arriving outside a running bonus level (another mode or sub-state) are dropped.
    if (Field.IsNull() || Flow.Mode() != kModeLevel ||
        Flow.SubState() != kSubBonus)
        return;
    CPlayField& field = *Field;
    switch (Kind) {
    case kBonusMemory:
        // A board solved: its cards break and the rest fly away.
        ++Wins;
        field.SpawnMemoryEffects(CLevelRules::MemoryStep());
        if (!field.GetMemory().IsNull())
            field.GetMemory()->FlyOut();
        break;
    case kBonusAttention:
        // Only a click on the token cup counts; the part's Wins and the game's own Wins both rise,
        // and the board flies out only on a win.
        if (!field.GetThimbles().IsNull() && field.GetThimbles()->ClickedCup == CThimblesGame::kTokenCup) {
            ++Wins;
            ++field.GetThimbles()->Wins;
            field.SpawnThimblesEffects(CLevelRules::ThimblesStep());
            Events.ShowMessageId(txt::kRight);
            field.GetThimbles()->FlyOut();
        } else {
            Events.ShowMessageId(txt::kMiss);
            PlayCue(SoundBank, ESound::Wrong);
        }
        break;
    case kBonusReaction:
        field.SpawnBlinkerEffects(CLevelRules::BlinkerStep());
        Events.ShowMessageId(txt::kCatch);
        break;
    default:
        break;
    }
}

void CGameChallenges::OnBonusRoundOver(const CFieldEvent& /*event*/) {
    if (Field.IsNull() || Flow.Mode() != kModeLevel ||
        Flow.SubState() != kSubBonus)
        return;
    CPlayField& field = *Field;
    switch (Kind) {
    case kBonusMemory:
        // A new Memory board is dealt while fewer than three rounds are done and time is left:
        // round 1 of group 2 goes on to board 3 * 2 + 1 - 2 = 5; otherwise the level ends, won
        // only with all three boards solved and time still on the clock.
        if (Round < kMemoryRounds && TimeLeft > 0.0f && !field.GetMemory().IsNull()) {
            field.GetMemory()->SetUp(3 * Group + Round - 2);
            ++Round;
            field.GetMemory()->Round = Round;
        } else {
            EndBonusLevel(Wins >= kMemoryRounds && TimeLeft > 0.0f ? 1 : 0);
        }
        break;
    case kBonusAttention:
        // Attention always plays its ten rounds; the level is won with at least seven right cups,
        // e.g. 7 of 10 wins and 6 of 10 loses.
        if (Round < kAttentionRounds && !field.GetThimbles().IsNull()) {
            field.GetThimbles()->SetUp(Round + 1, Group);
            ++Round;
            field.GetThimbles()->Round = Round;
        } else {
            EndBonusLevel(Wins >= kAttentionWinsNeeded ? 1 : 0);
        }
        break;
    case kBonusAccuracy: {
        // Accuracy is won only when the hits reach the row's slot count; a missing challenge
        // counts as lost.
        const bool won = !field.GetArcade().IsNull() && field.GetArcade()->Hits >= field.GetArcade()->Slots;
        if (!won)
            Events.ShowMessageId(txt::kAccuracyFailed, 2.0f);
        EndBonusLevel(won ? 1 : 0);
        break;
    }
    case kBonusReaction:
        // Reaction is won when the challenge's catches reach the number it needs; a missing
        // challenge counts as lost.
        EndBonusLevel(
            !field.GetBlinker().IsNull() && field.GetBlinker()->Catches >= field.GetBlinker()->CatchesNeeded ? 1
                                                                                              : 0);
        break;
    default:
        break;
    }
}

void CGameChallenges::EndBonusLevel(int32_t won) {
    if (Field.IsNull())
        return;
    // Any non-zero argument is stored as 1, so BonusWon reads 0 or 1.
    Won = won ? 1 : 0;
    if (Won) {
        GameTrophies.NoteBonusLevelWon();
        PlayCue(SoundBank, ESound::Win);
        Hud.PopMessage(GetString(txt::kBonusWon), 2.5f, CGameScreens::kMsgGreen,
                                      56.0f);
        // Only a won bonus level notes the trophy progress and awards a star.
        Flow.AwardStar();
    } else {
        PlayCue(SoundBank, ESound::Bad);
        Hud.PopMessage(GetString(txt::kBonusLost), 2.5f, CGameScreens::kMsgRed,
                                      56.0f);
    }
    // The result shows for a moment; then the next quest level (GameFlow.cpp).
    Flow.ShowBonusResult(kResultTime);
}

void CGameChallenges::StartQuest() {
    // A new quest counts its bonus levels from zero again.
    Played = 0;
    Kind = kBonusNone;
}

void CGameChallenges::StartQuestLevel() {
    Kind = kBonusNone;
    // Intro is also cleared so that UpdateBonusLevel state from a left bonus level cannot start
    // rounds in the quest level.
    Intro = 0;
}

void CGameChallenges::ResumeQuest() {
    Kind = kBonusNone;
}

void CGameChallenges::CloseBonusLevel() {
    // The change is built by the overload and handed to the screens at once; callers with a change
    // of their own use the overload to fold the close into it.
    CScreenChange change;
    CloseBonusLevel(change);
    if (!Screens.IsNull())
        Screens->Change(std::move(change));
}

void CGameChallenges::CloseBonusLevel(CScreenChange& change) {
    // The form to close is chosen from Kind, so Kind must be reset only after it; a kind with no
    // screen closes nothing.
    if (const std::optional<EScreen> screen = CGameScreens::BonusScreen(Kind))
        change.Close(*screen);
    Kind = kBonusNone;
}

void CGameChallenges::LoseBonusTime(float seconds) {
    // A negative penalty counts as zero so it never adds time, and the clock stops at 0 (5 s left
    // minus 8 gives 0); the next UpdateBonusLevel then sees the empty clock and fires the
    // time-out.
    TimeLeft = std::max(0.0f, TimeLeft - std::max(seconds, 0.0f));
}

void CGameChallenges::SetBonusTime(float seconds) {
    // The clock is set as given, with no clamp and no change to TimeLimit or TimedOut.
    TimeLeft = seconds;
}
