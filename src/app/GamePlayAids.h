#pragma once
// What the level in play keeps for the player between levels and gives back
// while the player ponders: the sand box's sand and frenzy progress carried
// into the next level, the idle hint on a possible move, and the level panel
// that tells what the level still asks after a long wait. It owns the hint's
// and the panel's clocks.
#include <cstdint>

class CGame;
class CPlayField;
class CSandbox;

class CGamePlayAids {
public:
    explicit CGamePlayAids(CGame& game);
    CGamePlayAids(const CGamePlayAids&) = delete;
    CGamePlayAids& operator=(const CGamePlayAids&) = delete;

    // The frenzy gain for the field's count of frenzies filled this level.
    static float FrenzyGain(const CPlayField& field);
    // The field's sand box; null without a field, dune effect or box.
    CSandbox* FieldSandbox() const;
    // Level start: a fresh sand box with the sand and the frenzy progress the
    // last won level left (the field's SandLevel and SandTime).
    void StartLevelSandbox();
    // Level won: the sand and the frenzy progress kept for the next level.
    void KeepLevelSandbox();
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
    CGame& Game;
    float PanelTimer = 0.0f;     // seconds the level panel has still to stay
    float PanelMoveTimer = 0.0f; // the field's move timer as the clock last ran
    float HintTimer = 0.0f;      // seconds the idle hint has still to stay
};
