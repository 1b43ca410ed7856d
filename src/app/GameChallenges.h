#pragma once
// The bonus levels: the four challenges played on the field between quest
// levels. The part launches them, runs their rounds, clocks and time-outs,
// and ends them with their result. It owns the running challenge's state
// (its kind, number, group, round, wins, result, clock, intro and time-out)
// and the count of the quest's bonus levels played so far.
#include <array>
#include <cstdint>

#include "app/GameResources.h"

class CGameEvents;
class CScreenChange;
class CGameFlow;
class CGameScreens;
class CGameTrophies;
class CGameTutorial;
struct CFieldEvent;

// The four challenges, numbered as their launchers.
enum EBonusKind : int32_t {
    kBonusNone = 0,
    kBonusMemory = 1,
    kBonusAccuracy = 2,
    kBonusAttention = 3,
    kBonusReaction = 4,
};

class CGameChallenges {
public:
    // The game's field, caps, sound bank, screens and device (made later, at
    // Init), the layer and particles the Accuracy challenge draws with, and
    // the parts a bonus level reports to.
    CGameChallenges(
        const CSharedPtr<CPlayField>& field, const CSharedPtr<CCapsManager>& caps,
        const CSharedPtr<CSoundBank>& soundBank, const CSharedPtr<CScreensManager>& screens,
        const CSharedPtr<CRenderDevice>& device,
        const std::array<CSharedPtr<CSpriteLayer>, CGameResources::kSpriteLayers>& spriteLayers,
        const std::array<CSharedPtr<CParticleSystemsManager>, CGameResources::kParticleManagers>&
            particles,
        CGameFlow& flow, CGameScreens& hud, CGameEvents& events, CGameTutorial& tutorial,
        CGameTrophies& gameTrophies);
    CGameChallenges(const CGameChallenges&) = delete;
    CGameChallenges& operator=(const CGameChallenges&) = delete;

    // textKey 1..8 ("Bonus Level %d"), group 1 or 2; the kind follows the
    // schedule (Accuracy, Memory, Attention, Reaction).
    void StartBonusLevel(int32_t textKey, int32_t group);
    void LaunchBonus(int32_t kind, int32_t textKey, int32_t group);
    // End of the bonus intro: the first round.
    void BeginBonusRounds();
    void UpdateBonusLevel(float dt);
    void OnBonusTimeout();
    void OnBonusGameFinished(const CFieldEvent& event);
    void OnBonusRoundOver(const CFieldEvent& event);
    void EndBonusLevel(int32_t won);

    // A new quest: no bonus level played, none running.
    void StartQuest();
    // A quest level starts: no bonus level runs, no intro shows.
    void StartQuestLevel();
    // A quest record is resumed: no bonus level runs.
    void ResumeQuest();
    // The bonus level is left (its result read, or the level screen left
    // half-way): its form fades (with `change`) and no bonus level runs.
    void CloseBonusLevel();
    void CloseBonusLevel(CScreenChange& change);
    // The Reaction challenge's penalty: its clock loses `seconds`.
    void LoseBonusTime(float seconds);
    // The challenge's clock stands at `seconds`.
    void SetBonusTime(float seconds);

    int32_t BonusKind() const { return Kind; }
    int32_t BonusTextKey() const { return TextKey; }
    int32_t BonusGroup() const { return Group; }
    int32_t BonusRound() const { return Round; }
    int32_t BonusWins() const { return Wins; }
    int32_t BonusWon() const { return Won; }
    // Bonus levels of this quest so far.
    int32_t BonusesPlayed() const { return Played; }
    // 1 while the bonus intro shows.
    int32_t BonusIntro() const { return Intro; }
    float BonusTime() const { return TimeLeft; }
    float BonusTimeLimit() const { return TimeLimit; }
    int32_t BonusTimedOut() const { return TimedOut; }

private:
    const CSharedPtr<CPlayField>& Field;
    const CSharedPtr<CCapsManager>& Caps;
    const CSharedPtr<CSoundBank>& SoundBank;
    const CSharedPtr<CScreensManager>& Screens;
    const CSharedPtr<CRenderDevice>& Device;
    const std::array<CSharedPtr<CSpriteLayer>, CGameResources::kSpriteLayers>& SpriteLayers;
    const std::array<CSharedPtr<CParticleSystemsManager>, CGameResources::kParticleManagers>&
        Particles;
    CGameFlow& Flow;
    CGameScreens& Hud;
    CGameEvents& Events;
    CGameTutorial& Tutorial;
    CGameTrophies& GameTrophies;
    int32_t Kind = kBonusNone;
    int32_t TextKey = 0;
    int32_t Group = 1;
    int32_t Round = 0;
    int32_t Wins = 0;
    int32_t Won = 0;
    int32_t Played = 0;
    int32_t Intro = 0;
    float TimeLeft = 0.0f;
    float TimeLimit = 0.0f;
    // 1 once the clock ran out; 2 while a Reaction time-out waits for the
    // flashing to take it.
    int32_t TimedOut = 0;
};
