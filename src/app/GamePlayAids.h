#pragma once
// What the level in play keeps for the player between levels and gives back
// while the player ponders: the sand box's sand and frenzy progress carried
// into the next level, the idle hint on a possible move, and the level panel
// that tells what the level still asks after a long wait. It owns the hint's
// and the panel's clocks.
#include <cstdint>

#include "engine/SharedPtr.h"

class CGameFlow;
class CGameScreens;
class CGameTutorial;
class CPlayField;
class CQuestState;
class CSandbox;
class CScreensManager;
struct CDataPaths;

class CGamePlayAids {
public:
    // The game's field and screens (made later, at Init), its data paths, the
    // flow whose clock the panel tells, the HUD that shows the card, and the
    // tutorial whose tip holds the hint back.
    CGamePlayAids(const CSharedPtr<CPlayField>& field, const CSharedPtr<CScreensManager>& screens,
                  const CDataPaths& paths, CGameFlow& flow, CGameScreens& hud,
                  CGameTutorial& tutorial);
    CGamePlayAids(const CGamePlayAids&) = delete;
    CGamePlayAids& operator=(const CGamePlayAids&) = delete;

    // The frenzy gain for the count of frenzies filled this level.
    float FrenzyGain() const;
    // The field's sand box; null without a field, dune effect or box.
    CSandbox* FieldSandbox() const;
    // A new quest: no sand and no frenzy progress to hand on.
    void StartQuestSandbox();
    // Level start: a fresh sand box with the sand and the frenzy progress the
    // last won level left.
    void StartLevelSandbox();
    // Level won: the sand and the frenzy progress kept for the next level.
    void KeepLevelSandbox();
    // A frenzy's bar is full: the next frenzy of the level gains less.
    void NoteFrenzyFilled();
    // A quest record taken in the shop: the sand its won level handed on.
    void RestoreKeptSandbox(const CQuestState& q);
    // A saved board resumed: the box as saved and the level's frenzy count.
    void RestoreSavedSandbox(const CQuestState& q);
    // For the quest record: the sand and frenzy progress a won level kept,
    // and the frenzies filled this level.
    double KeptSandLevel() const { return SandLevel; }
    double KeptFrenzyProgress() const { return SandTime; }
    int32_t FrenzyStep() const { return TimerRateStep; }
    // In play: after HintDelay seconds without a swap, arrows on a possible
    // move.
    void UpdateIdleHint(float dt);
    // In play: once PanelDelay seconds of the level clock have passed without
    // a swap or a gem for the bar, the level panel says for PanelShowTime what
    // the level still asks. While the clock stands the field's timer waits.
    void UpdateLevelPanel(float dt, bool clockRuns);

    // A level starts: no hint and no panel stand.
    void StartLevel();
    // The play begins: the wait for the panel starts with the clock.
    void StartPanelWait();

private:
    const CSharedPtr<CPlayField>& Field;
    const CSharedPtr<CScreensManager>& Screens;
    const CDataPaths& Paths;
    CGameFlow& Flow;
    CGameScreens& Hud;
    CGameTutorial& Tutorial;
    float PanelTimer = 0.0f;     // seconds the level panel has still to stay
    float PanelMoveTimer = 0.0f; // the field's move timer as the clock last ran
    float HintTimer = 0.0f;      // seconds the idle hint has still to stay
    int32_t TimerRateStep = 0;   // frenzies filled this level
    double SandLevel = 0.0;      // sand a won level hands on
    double SandTime = 0.0;       // frenzy progress a won level hands on
};
