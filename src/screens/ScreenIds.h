#pragma once
// The screens the game opens and closes by name (CScreensManager::Open,
// Close, Change), so that a caller says what the player is shown, not which
// form number holds it. The screens manager's table (CScreensManager::kScreens,
// ScreensManager.h) gives each its form and the speed it fades at, one row per
// id in this order.
#include <cstdint>

enum class EScreen : int32_t {
    kMainMenu,   // the main menu
    kLevel,      // a level's frame: its counters, dial and Menu button
    kResults,    // a level's results
    kShop,       // the shop between levels
    kMap,        // the quest's map
    kLevelTitle, // the level's title over its card
    kLevelMenu,  // the menu over a level in play
    kMemory,     // the bonus levels' frames, one per kind
    kArcade,
    kThimbles,
    kBlinker,
    kPlayers,    // the player list
    kNewPlayer,  // the name entry
    kMessageBox, // a box over whatever form shows
    kStartQuest, // a new quest or the saved one
    kTip,        // the quest's tips and their pointers
    kQuestEnd,   // the quest's closing page
    kOptions,
    kHighScores,
    kNewspaper, // a stage's newspaper page
    kStory,     // the story's pages
    kTrophies,
    kHelp,
    kCount
};
