#pragma once
// The story that opens a new quest and the map's step after a won level. The
// part owns whether the story is on screen, and whether the map's flag is
// still to walk to the level and for how long the step has run.
#include <cstdint>

#include "engine/SharedPtr.h"
#include "screens/ScreenChange.h"

class CGameFlow;
class CGameMenus;
class CScreensManager;
struct CUxEvent;

class CGameStory {
public:
    // The flow it asks for the menus and the music, the menus whose map
    // follows the story, and the game's screens (made later, at Init).
    CGameStory(CGameFlow& flow, CGameMenus& menus, const CSharedPtr<CScreensManager>& screens);
    CGameStory(const CGameStory&) = delete;
    CGameStory& operator=(const CGameStory&) = delete;

    // A new quest's story, coming with `change`: its pages one by one (a
    // click shows the next, Skip or Escape ends it), then the map.
    void ShowStory(CScreenChange change = {});
    // A control of the story's page; 1 when it was the story's.
    int32_t OnStoryClick(int32_t id);
    void EndStory();
    // The story's page has faded out: its picture leaves video memory.
    void OnStoryFaded(const CUxEvent& event);
    // 1 while the story of a new quest is on screen.
    int32_t StoryOpen() const { return Open; }

    // The map is about to show: after a won level (beforeStep) the flag is to
    // walk once the map is in, otherwise it stands at the level.
    void StartMapStep(int32_t beforeStep);
    // The map after a won level (ShowQuestMap with beforeStep): once it is
    // shown, the flag walks from the last level's marker to the next one's.
    // Finish: it stands there at once.
    void UpdateMapStep(float dt);
    void FinishMapStep();

private:
    CGameFlow& Flow;
    CGameMenus& Menus;
    const CSharedPtr<CScreensManager>& Screens;
    int32_t Open = 0;          // the story of a new quest is on screen
    int32_t MapStepping = 0;   // the map's flag is still to walk to the level
    float MapStepTimer = 0.0f; // seconds of the map step, once the map is in
};
