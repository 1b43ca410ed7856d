#pragma once
// The menu forms' control ids, one table for the screens and the game, so that
// a button means the same to both. An id is the number a form file's DEFINE
// gives a name; DEFINE <Name> of <Form>.uxf is ctl::k<Form><Name> here (Help of
// MainMenu.uxf: ctl::kMainMenuHelp). The data tests hold this table and the
// generated forms to each other, name for name and number for number.
//
// Who acts on which control: a click unless "press" (the press comes first).
// "Passed on" is the screens handing the id to the game (CUxEvent).
//
// The screens manager alone (ScreensInput.cpp, ScreensUpdate.cpp):
//   MainMenuHelp, MainMenuHighScores, MainMenuPlayers
//                           open the help's first page, the scores, the players
//   MainMenuWebsite         opens the website; pointed at, lights its logo
//   MapPage1 to MapPage4    show the newspaper page of that stage
//   ProfilesDelete          asks whether to delete the selected player
//   ProfilesUp, ProfilesDown
//                           scroll the player list
//   ProfilesRow0 to ProfilesRow5
//                           press: select the row's player, or (the new-player
//                           row) open the name entry
//   NewProfileCancel        back to the player list
//   MsgBoxCancel            back to the player list (the delete question)
//   StartQuestNew           asks whether to start a new quest
//   StartQuestBack, HighScoresBack, HelpBack
//                           back to the main menu
//   HelpPrevious, HelpNext  turn the help's pages
//
// The game alone, the screens passing them on (GameMenus.cpp unless named):
//   MainMenuPlay            the quest's start: new or saved
//   MainMenuOptions, GameMenuOptions
//                           open the options, from the menu or from a level
//   MainMenuQuit            quits
//   MainMenuTrophies, TrophiesClose
//                           open and close the trophies
//   GameMenuResume          closes the in-level menu (its press is passed on too)
//   GameMenuSaveQuit        closes the in-level menu and saves the quest
//   StatisticsContinue      closes the level's results
//   ShopDone                leaves the shop, asking first while stars can buy
//   ShopBuy0 to ShopBuy15, ShopSell0 to ShopSell15
//                           buy and sell the items (GameShop.cpp); the first
//                           shown buy button is where a tip points
//   MapPlay, MapMenu        start the level, or back to the main menu
//   NewspaperContinue       back to the map
//   IntroNext, IntroSkip    the story's next page, or its end (GameStory.cpp)
//   WinContinue             closes the quest's end
//   OptionsOk               applies the options
//   OptionsSound, OptionsMusic
//                           moved: the screens pass the value on, the game
//                           sets the volume at once
//   OptionsFullScreen, OptionsCursor, OptionsTips
//                           press passed on; the game reads them at OptionsOk
//   TutorialTipOk           press closes the tip (GameInput.cpp, GameTutorial.cpp)
//
// Both:
//   QuestMenu               screens: the tablet's button shows unchecked on the
//                           press, checked on the click, both passed on; game:
//                           the press is kept from the board, the click opens
//                           the in-level menu
//   ProfilesOk, ProfilesCancel
//                           screens: back to the main menu, Cancel with the
//                           earlier player again (passed on as ProfilesOk when
//                           that player is gone); game: takes the player
//   NewProfileOk            screens: make the player, passed on when it is the
//                           first one; game: takes the player
//   MsgBoxOk                screens: close the box as its purpose says, passed
//                           on for a lost life, the level notice, the game over
//                           and a notice; game: ends the game over, or lets the
//                           continue dialog take input again
//   MsgBoxYes, MsgBoxNo     screens, by the box's purpose: delete the player,
//                           give the start dialog back (No to a new quest), or
//                           close the box and pass on (Yes to a new quest,
//                           leaving the shop, the difficulty); game: starts a
//                           new quest (asking a veteran the difficulty), leaves
//                           the shop, begins the quest at the difficulty answered
//   StartQuestContinue      screens: close the dialog; game: resumes the saved
//                           quest, and shows the button only when there is one
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ctl {

// One DEFINE line of a form file.
struct Define {
    std::string_view Form; // the file's name without ".uxf"
    std::string_view Name;
    int32_t Id;
};

// Every DEFINE of the forms, form by form.
inline constexpr Define kDefines[] = {
    {"MainMenu", "Play", 1},
    {"MainMenu", "Options", 2},
    {"MainMenu", "Quit", 3},
    {"MainMenu", "Help", 4},
    {"MainMenu", "HighScores", 5},
    {"MainMenu", "Players", 6},
    {"MainMenu", "Trophies", 20},
    {"MainMenu", "Website", 11111},
    {"MsgBox", "Ok", 200},
    {"MsgBox", "Cancel", 201},
    {"MsgBox", "Yes", 202},
    {"MsgBox", "No", 203},
    {"Options", "Ok", 230},
    {"Options", "Sound", 231},
    {"Options", "Music", 232},
    {"Options", "FullScreen", 233},
    {"Options", "Cursor", 234},
    {"Options", "Tips", 235},
    {"Profiles", "Ok", 180},
    {"Profiles", "Cancel", 181},
    {"Profiles", "Delete", 182},
    {"Profiles", "Up", 183},
    {"Profiles", "Down", 184},
    {"Profiles", "Row0", 185},
    {"Profiles", "Row1", 186},
    {"Profiles", "Row2", 187},
    {"Profiles", "Row3", 188},
    {"Profiles", "Row4", 189},
    {"Profiles", "Row5", 190},
    {"NewProfile", "Ok", 195},
    {"NewProfile", "Cancel", 196},
    {"HighScores", "Back", 250},
    {"GameMenu", "Resume", 11},
    {"GameMenu", "Options", 12},
    {"GameMenu", "SaveQuit", 13},
    {"StartQuest", "New", 210},
    {"StartQuest", "Continue", 211},
    {"StartQuest", "Back", 212},
    {"Help", "Back", 270},
    {"Help", "Previous", 271},
    {"Help", "Next", 272},
    {"Quest", "Menu", 10},
    {"Tutorial", "TipOk", 220},
    {"Win", "Continue", 161},
    {"Statistics", "Continue", 30},
    {"Map", "Play", 150},
    {"Map", "Menu", 151},
    {"Map", "Page1", 152},
    {"Map", "Page2", 153},
    {"Map", "Page3", 154},
    {"Map", "Page4", 155},
    {"Newspaper", "Continue", 159},
    {"Intro", "Next", 160},
    {"Intro", "Skip", 162},
    {"Trophies", "Close", 260},
    {"Shop", "Done", 31},
    {"Shop", "Buy0", 40},
    {"Shop", "Buy1", 41},
    {"Shop", "Buy2", 42},
    {"Shop", "Buy3", 43},
    {"Shop", "Buy4", 44},
    {"Shop", "Buy5", 45},
    {"Shop", "Buy6", 46},
    {"Shop", "Buy7", 47},
    {"Shop", "Buy8", 48},
    {"Shop", "Buy9", 49},
    {"Shop", "Buy10", 50},
    {"Shop", "Buy11", 51},
    {"Shop", "Buy12", 52},
    {"Shop", "Buy13", 53},
    {"Shop", "Buy14", 54},
    {"Shop", "Buy15", 55},
    {"Shop", "Sell0", 60},
    {"Shop", "Sell1", 61},
    {"Shop", "Sell2", 62},
    {"Shop", "Sell3", 63},
    {"Shop", "Sell4", 64},
    {"Shop", "Sell5", 65},
    {"Shop", "Sell6", 66},
    {"Shop", "Sell7", 67},
    {"Shop", "Sell8", 68},
    {"Shop", "Sell9", 69},
    {"Shop", "Sell10", 70},
    {"Shop", "Sell11", 71},
    {"Shop", "Sell12", 72},
    {"Shop", "Sell13", 73},
    {"Shop", "Sell14", 74},
    {"Shop", "Sell15", 75},
};

// The id the table gives a form's name; a name it lacks stops the build.
consteval int32_t IdOf(std::string_view form, std::string_view name) {
    for (const Define& d : kDefines)
        if (d.Form == form && d.Name == name)
            return d.Id;
    throw "no such DEFINE in the control table";
}

// "Buy" and 7 make "Buy7". Kept in a fixed buffer: not every compiler the
// game builds with makes a std::string during compilation.
struct NumberedName {
    char Text[32] = {};
    size_t Length = 0;
    constexpr std::string_view View() const { return {Text, Length}; }
};
consteval NumberedName Numbered(std::string_view stem, int32_t n) {
    NumberedName name;
    for (const char c : stem)
        name.Text[name.Length++] = c;
    if (n >= 10)
        name.Text[name.Length++] = static_cast<char>('0' + n / 10);
    name.Text[name.Length++] = static_cast<char>('0' + n % 10);
    return name;
}

// A row, a stage's page or a shop item is taken by its offset from the first
// of its kind: their ids must follow each other.
consteval bool Consecutive(std::string_view form, std::string_view stem, int32_t from,
                           int32_t count) {
    const int32_t first = IdOf(form, Numbered(stem, from).View());
    for (int32_t i = 1; i < count; ++i)
        if (IdOf(form, Numbered(stem, from + i).View()) != first + i)
            return false;
    return true;
}
static_assert(Consecutive("Profiles", "Row", 0, 6));
static_assert(Consecutive("Map", "Page", 1, 4));
static_assert(Consecutive("Shop", "Buy", 0, 16));
static_assert(Consecutive("Shop", "Sell", 0, 16));

inline constexpr int32_t kMainMenuPlay = IdOf("MainMenu", "Play");
inline constexpr int32_t kMainMenuOptions = IdOf("MainMenu", "Options");
inline constexpr int32_t kMainMenuQuit = IdOf("MainMenu", "Quit");
inline constexpr int32_t kMainMenuHelp = IdOf("MainMenu", "Help");
inline constexpr int32_t kMainMenuHighScores = IdOf("MainMenu", "HighScores");
inline constexpr int32_t kMainMenuPlayers = IdOf("MainMenu", "Players");
inline constexpr int32_t kMainMenuTrophies = IdOf("MainMenu", "Trophies");
inline constexpr int32_t kMainMenuWebsite = IdOf("MainMenu", "Website");
inline constexpr int32_t kMsgBoxOk = IdOf("MsgBox", "Ok");
inline constexpr int32_t kMsgBoxCancel = IdOf("MsgBox", "Cancel");
inline constexpr int32_t kMsgBoxYes = IdOf("MsgBox", "Yes");
inline constexpr int32_t kMsgBoxNo = IdOf("MsgBox", "No");
inline constexpr int32_t kOptionsOk = IdOf("Options", "Ok");
inline constexpr int32_t kOptionsSound = IdOf("Options", "Sound");
inline constexpr int32_t kOptionsMusic = IdOf("Options", "Music");
inline constexpr int32_t kOptionsFullScreen = IdOf("Options", "FullScreen");
inline constexpr int32_t kOptionsCursor = IdOf("Options", "Cursor");
inline constexpr int32_t kOptionsTips = IdOf("Options", "Tips");
inline constexpr int32_t kProfilesOk = IdOf("Profiles", "Ok");
inline constexpr int32_t kProfilesCancel = IdOf("Profiles", "Cancel");
inline constexpr int32_t kProfilesDelete = IdOf("Profiles", "Delete");
inline constexpr int32_t kProfilesUp = IdOf("Profiles", "Up");
inline constexpr int32_t kProfilesDown = IdOf("Profiles", "Down");
inline constexpr int32_t kProfilesRow0 = IdOf("Profiles", "Row0");
inline constexpr int32_t kNewProfileOk = IdOf("NewProfile", "Ok");
inline constexpr int32_t kNewProfileCancel = IdOf("NewProfile", "Cancel");
inline constexpr int32_t kHighScoresBack = IdOf("HighScores", "Back");
inline constexpr int32_t kGameMenuResume = IdOf("GameMenu", "Resume");
inline constexpr int32_t kGameMenuOptions = IdOf("GameMenu", "Options");
inline constexpr int32_t kGameMenuSaveQuit = IdOf("GameMenu", "SaveQuit");
inline constexpr int32_t kStartQuestNew = IdOf("StartQuest", "New");
inline constexpr int32_t kStartQuestContinue = IdOf("StartQuest", "Continue");
inline constexpr int32_t kStartQuestBack = IdOf("StartQuest", "Back");
inline constexpr int32_t kHelpBack = IdOf("Help", "Back");
inline constexpr int32_t kHelpPrevious = IdOf("Help", "Previous");
inline constexpr int32_t kHelpNext = IdOf("Help", "Next");
inline constexpr int32_t kQuestMenu = IdOf("Quest", "Menu");
inline constexpr int32_t kTutorialTipOk = IdOf("Tutorial", "TipOk");
inline constexpr int32_t kWinContinue = IdOf("Win", "Continue");
inline constexpr int32_t kStatisticsContinue = IdOf("Statistics", "Continue");
inline constexpr int32_t kMapPlay = IdOf("Map", "Play");
inline constexpr int32_t kMapMenu = IdOf("Map", "Menu");
inline constexpr int32_t kMapPage1 = IdOf("Map", "Page1");
inline constexpr int32_t kMapPage2 = IdOf("Map", "Page2");
inline constexpr int32_t kMapPage3 = IdOf("Map", "Page3");
inline constexpr int32_t kMapPage4 = IdOf("Map", "Page4");
inline constexpr int32_t kNewspaperContinue = IdOf("Newspaper", "Continue");
inline constexpr int32_t kIntroNext = IdOf("Intro", "Next");
inline constexpr int32_t kIntroSkip = IdOf("Intro", "Skip");
inline constexpr int32_t kTrophiesClose = IdOf("Trophies", "Close");
inline constexpr int32_t kShopDone = IdOf("Shop", "Done");
inline constexpr int32_t kShopBuy0 = IdOf("Shop", "Buy0");
inline constexpr int32_t kShopBuy15 = IdOf("Shop", "Buy15");
inline constexpr int32_t kShopSell0 = IdOf("Shop", "Sell0");
inline constexpr int32_t kShopSell15 = IdOf("Shop", "Sell15");

} // namespace ctl
