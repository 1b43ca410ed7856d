#pragma once
// The play field's events, drained once per frame after its update, and the
// message popups over the board. The part owns the age of the last action the
// field reported that the player must see settle (the board's input lock
// follows it) and the end of the last message it showed.
#include <cstdint>
#include <string>

#include "engine/SharedPtr.h"

class CGameChallenges;
class CGameFlow;
class CGamePlayAids;
class CGameScreens;
class CGameTrophies;
class CGameTutorial;
class CPlayField;
class CSoundBank;
struct CDataPaths;
struct CFieldEvent;

class CGameEvents {
public:
    // The game's field and sound bank (made later, at Init), its data paths
    // and clock, and the parts the events drive: the flow, the HUD, the
    // challenges, the tutorial, the play aids and the trophies.
    CGameEvents(const CSharedPtr<CPlayField>& field, const CSharedPtr<CSoundBank>& soundBank,
                const CDataPaths& paths, const float& clock, CGameFlow& flow, CGameScreens& hud,
                CGameChallenges& challenges, CGameTutorial& tutorial, CGamePlayAids& playAids,
                CGameTrophies& gameTrophies);
    CGameEvents(const CGameEvents&) = delete;
    CGameEvents& operator=(const CGameEvents&) = delete;

    // ReorderEvents, every event in turn, then the queue emptied.
    void DispatchFieldEvents();
    void HandleFieldEvent(const CFieldEvent& event);
    // A message popup centred on the board; the game-clock time it ends.
    float ShowMessage(const std::string& text, float duration = 1.5f);
    float ShowMessageId(int32_t textId, float duration = 1.5f);

    // Seconds since the field reported something the player must see settle
    // (a combo, the sand box filling, time won, the level complete, a bonus
    // game's step); the board ignores clicks and drags for ActionInputLock.
    float ActionAge() const { return SinceAction; }
    // The board ignores clicks and drags while ActionAge is under ActionInputLock.
    bool BoardLocked() const;
    // A frame of `dt` seconds has passed.
    void AgeAction(float dt);

private:
    const CSharedPtr<CPlayField>& Field;
    const CSharedPtr<CSoundBank>& SoundBank;
    const CDataPaths& Paths;
    const float& Clock;
    CGameFlow& Flow;
    CGameScreens& Hud;
    CGameChallenges& Challenges;
    CGameTutorial& Tutorial;
    CGamePlayAids& PlayAids;
    CGameTrophies& GameTrophies;
    float SinceAction = 1e6f;
    float MessageEndTime = 0.0f; // end of the last message popup (game clock)
};
