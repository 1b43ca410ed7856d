#pragma once
// The numbers of the game's texts, one table for every part that asks the
// string table for a text. A number is what a "define NAME NUMBER" line of
// TextID.dat gives a name; DEFINE TXT_<WORDS> is txt::k<Words> here, each word
// capitalised and the underscores dropped (TXT_TIME_IS_UP: txt::kTimeIsUp,
// TXT_STAGE_1: txt::kStage1). The table has a row for every define of the file,
// shown yet or not, and nothing the file does not define; the data tests hold
// the two to each other, name for name and number for number. Only the texts
// the code asks for have a constant.
//
// Texts taken by their offset from the first of a run (the combos, the stages,
// the challenges, the not-saved notices, the default score names, the tips) are
// checked below to follow each other as the code counts them.
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace txt {

// One define line of TextID.dat.
struct Define {
    std::string_view Name;
    int32_t Id;
};

// Every define of TextID.dat, in the file's order.
inline constexpr Define kDefines[] = {
    // Level captions, the level clock and the board.
    {"TXT_LEVEL_CAPTION", 8},
    {"TXT_LEVEL_CAPTION_PLAIN", 9},
    {"TXT_TIME_IS_UP", 10},
    {"TXT_SECONDS", 11},
    {"TXT_SHUFFLING", 12},
    {"TXT_NO_MOVES", 13},
    {"TXT_GEMS_GOAL", 61},
    {"TXT_LEVEL_STILL", 240},
    // The shop.
    {"TXT_SHOP_HELP", 14},
    {"TXT_SHOP_STARS_LEFT", 59},
    {"TXT_SHOP_NO_STARS", 60},
    {"TXT_SHOP_STARS", 62},
    // Bonus levels.
    {"TXT_BONUS_LEVEL", 15},
    {"TXT_ROUND", 16},
    {"TXT_ACCURACY_FAILED", 17},
    {"TXT_CLICK_THEM_ALL", 18},
    {"TXT_WHERE", 20},
    {"TXT_RIGHT", 21},
    {"TXT_MISS", 23},
    {"TXT_CATCH", 24},
    {"TXT_REACTION_PENALTY", 30},
    {"TXT_BONUS_WON", 70},
    {"TXT_NAME_MEMORY", 71},
    {"TXT_NAME_ACCURACY", 72},
    {"TXT_NAME_ATTENTION", 73},
    {"TXT_NAME_REACTION", 74},
    {"TXT_BONUS_LOST", 75},
    {"TXT_HOW_MEMORY", 76},
    {"TXT_HOW_ACCURACY", 77},
    {"TXT_HOW_ATTENTION", 78},
    {"TXT_HOW_REACTION", 79},
    // Players.
    {"TXT_DEFAULT_PLAYER", 22},
    {"TXT_WELCOME", 25},
    {"TXT_NEW_PLAYER_ROW", 26},
    {"TXT_NAME_HINT", 27},
    {"TXT_NAME_IN_USE", 28},
    {"TXT_NAME_EMPTY", 29},
    {"TXT_NAME_REFUSED", 19},
    {"TXT_DELETE_PLAYER", 31},
    // The quest: difficulty, questions and notices.
    {"TXT_NORMAL", 32},
    {"TXT_HARD", 33},
    {"TXT_NEW_QUEST_QUESTION", 34},
    {"TXT_SAVE_DAMAGED_TITLE", 105},
    {"TXT_SAVE_FROM_COPY", 106},
    {"TXT_SAVE_LOST", 107},
    {"TXT_NOT_SAVED_TITLE", 241},
    {"TXT_NOT_SAVED_PLAYER", 242},
    {"TXT_NOT_SAVED_QUEST", 243},
    {"TXT_NOT_SAVED_TROPHIES", 244},
    {"TXT_NOT_SAVED_OPTIONS", 245},
    {"TXT_NOT_SAVED_SCORES", 246},
    {"TXT_NOT_SAVED_SETTINGS", 247},
    {"TXT_NOT_SAVED_TIMES", 248},
    {"TXT_NOT_SAVED_BESTS", 249},
    {"TXT_NOT_SAVED_DISK_FULL", 254},
    {"TXT_NOT_SAVED_REASON", 255},
    {"TXT_OLD_PLAYERS_TITLE", 250},
    {"TXT_OLD_PLAYERS_FOLDER", 251},
    {"TXT_OLD_PLAYERS_FILE", 252},
    {"TXT_OLD_PLAYERS_NEXT", 253},
    {"TXT_OLD_PLAYERS_WRITE", 256},
    {"TXT_OLD_PLAYERS_IN_WAY", 257},
    {"TXT_OLD_PLAYERS_MOVE_IT", 258},
    {"TXT_EARLIER_INSTALL_TITLE", 259},
    {"TXT_EARLIER_INSTALL_FIRST", 260},
    {"TXT_EARLIER_INSTALL_NEXT", 261},
    {"TXT_EARLIER_INSTALL_LAST", 262},
    {"TXT_VETERAN_QUESTION", 63},
    // Play: combos, the level's end, the frenzy.
    {"TXT_COMBO_GOOD", 35},
    {"TXT_COMBO_EXCELLENT", 36},
    {"TXT_COMBO_IMPRESSIVE", 37},
    {"TXT_COMBO_INCREDIBLE", 38},
    {"TXT_LEVEL_COMPLETE", 39},
    {"TXT_SCORE_FRENZY", 40},
    {"TXT_GOLDEN_STAR", 41},
    {"TXT_TIME_BONUS", 42},
    {"TXT_QUEST_COMPLETE", 43},
    // The level flow's message boxes.
    {"TXT_LIFE_LOST_TITLE", 44},
    {"TXT_LIFE_LOST", 45},
    {"TXT_GAME_OVER_TITLE", 46},
    {"TXT_GAME_OVER", 47},
    {"TXT_HIGH_SCORE_TITLE", 48},
    {"TXT_HIGH_SCORE", 49},
    // The level screen's labels.
    {"TXT_HUD_SCORE", 64},
    {"TXT_HUD_TIME", 65},
    {"TXT_HUD_LIVES", 66},
    {"TXT_HUD_GEMS", 67},
    {"TXT_HUD_STARS", 68},
    {"TXT_CLICK_TO_CONTINUE", 69},
    // The stages' names.
    {"TXT_STAGE_1", 92},
    {"TXT_STAGE_2", 93},
    {"TXT_STAGE_3", 94},
    {"TXT_STAGE_4", 95},
    {"TXT_STAGE_5", 96},
    // The record tables' default names.
    {"TXT_BEST_HOLDER", 81},
    {"TXT_HIGH_SCORE_NAME_0", 82},
    {"TXT_HIGH_SCORE_NAME_1", 83},
    {"TXT_HIGH_SCORE_NAME_2", 84},
    {"TXT_HIGH_SCORE_NAME_3", 85},
    {"TXT_HIGH_SCORE_NAME_4", 86},
    {"TXT_HIGH_SCORE_NAME_5", 87},
    {"TXT_HIGH_SCORE_NAME_6", 88},
    {"TXT_HIGH_SCORE_NAME_7", 89},
    {"TXT_HIGH_SCORE_NAME_8", 90},
    {"TXT_HIGH_SCORE_NAME_9", 91},
    // Tutorial tips.
    {"TXT_TIP_BASE_0", 110},
    {"TXT_TIP_BASE_4", 112},
    {"TXT_TIP_BASE_TITLE", 119},
    {"TXT_TIP_GEM_0", 120},
    {"TXT_TIP_GEM_TITLE", 129},
    {"TXT_TIP_WRONG_0", 130},
    {"TXT_TIP_WRONG_TITLE", 139},
    {"TXT_TIP_TIMER_0", 140},
    {"TXT_TIP_TIMER_TITLE", 149},
    {"TXT_TIP_SANDBOX_0", 150},
    {"TXT_TIP_SANDBOX_TITLE", 159},
    {"TXT_TIP_BONUS_0", 160},
    {"TXT_TIP_BONUS_4", 162},
    {"TXT_TIP_BONUS_TITLE", 169},
    {"TXT_TIP_TOTEM_0", 170},
    {"TXT_TIP_TOTEM_2", 171},
    {"TXT_TIP_TOTEM_6", 173},
    {"TXT_TIP_TOTEM_10", 175},
    {"TXT_TIP_TOTEM_TITLE", 179},
    {"TXT_TIP_LOCK_0", 180},
    {"TXT_TIP_LOCK_TITLE", 189},
    {"TXT_TIP_STEEL_0", 190},
    {"TXT_TIP_STEEL_TITLE", 199},
    {"TXT_TIP_SHOP_0", 200},
    {"TXT_TIP_SHOP_TITLE", 209},
};

// The number the table gives a name; a name it lacks stops the build.
consteval int32_t IdOf(std::string_view name) {
    for (const Define& d : kDefines)
        if (d.Name == name)
            return d.Id;
    throw "no such define in the text table";
}

// True when the names' numbers follow each other in the order given.
consteval bool Consecutive(std::initializer_list<std::string_view> names) {
    int32_t next = IdOf(*names.begin());
    for (const std::string_view name : names)
        if (IdOf(name) != next++)
            return false;
    return true;
}
static_assert(Consecutive({"TXT_COMBO_GOOD", "TXT_COMBO_EXCELLENT", "TXT_COMBO_IMPRESSIVE",
                           "TXT_COMBO_INCREDIBLE"}));
static_assert(Consecutive({"TXT_STAGE_1", "TXT_STAGE_2", "TXT_STAGE_3", "TXT_STAGE_4",
                           "TXT_STAGE_5"}));
static_assert(Consecutive({"TXT_NAME_MEMORY", "TXT_NAME_ACCURACY", "TXT_NAME_ATTENTION",
                           "TXT_NAME_REACTION"}));
static_assert(Consecutive({"TXT_HOW_MEMORY", "TXT_HOW_ACCURACY", "TXT_HOW_ATTENTION",
                           "TXT_HOW_REACTION"}));
static_assert(Consecutive({"TXT_NOT_SAVED_PLAYER", "TXT_NOT_SAVED_QUEST", "TXT_NOT_SAVED_TROPHIES",
                           "TXT_NOT_SAVED_OPTIONS", "TXT_NOT_SAVED_SCORES",
                           "TXT_NOT_SAVED_SETTINGS", "TXT_NOT_SAVED_TIMES",
                           "TXT_NOT_SAVED_BESTS"}));
static_assert(Consecutive({"TXT_HIGH_SCORE_NAME_0", "TXT_HIGH_SCORE_NAME_1",
                           "TXT_HIGH_SCORE_NAME_2", "TXT_HIGH_SCORE_NAME_3",
                           "TXT_HIGH_SCORE_NAME_4", "TXT_HIGH_SCORE_NAME_5",
                           "TXT_HIGH_SCORE_NAME_6", "TXT_HIGH_SCORE_NAME_7",
                           "TXT_HIGH_SCORE_NAME_8", "TXT_HIGH_SCORE_NAME_9"}));

inline constexpr int32_t kLevelCaption = IdOf("TXT_LEVEL_CAPTION");
inline constexpr int32_t kLevelCaptionPlain = IdOf("TXT_LEVEL_CAPTION_PLAIN");
inline constexpr int32_t kTimeIsUp = IdOf("TXT_TIME_IS_UP");
inline constexpr int32_t kSeconds = IdOf("TXT_SECONDS");
inline constexpr int32_t kShuffling = IdOf("TXT_SHUFFLING");
inline constexpr int32_t kNoMoves = IdOf("TXT_NO_MOVES");
inline constexpr int32_t kGemsGoal = IdOf("TXT_GEMS_GOAL");
inline constexpr int32_t kLevelStill = IdOf("TXT_LEVEL_STILL");
inline constexpr int32_t kShopHelp = IdOf("TXT_SHOP_HELP");
inline constexpr int32_t kShopStarsLeft = IdOf("TXT_SHOP_STARS_LEFT");
inline constexpr int32_t kShopNoStars = IdOf("TXT_SHOP_NO_STARS");
inline constexpr int32_t kShopStars = IdOf("TXT_SHOP_STARS");
inline constexpr int32_t kBonusLevel = IdOf("TXT_BONUS_LEVEL");
inline constexpr int32_t kRound = IdOf("TXT_ROUND");
inline constexpr int32_t kAccuracyFailed = IdOf("TXT_ACCURACY_FAILED");
inline constexpr int32_t kClickThemAll = IdOf("TXT_CLICK_THEM_ALL");
inline constexpr int32_t kWhere = IdOf("TXT_WHERE");
inline constexpr int32_t kRight = IdOf("TXT_RIGHT");
inline constexpr int32_t kMiss = IdOf("TXT_MISS");
inline constexpr int32_t kCatch = IdOf("TXT_CATCH");
inline constexpr int32_t kReactionPenalty = IdOf("TXT_REACTION_PENALTY");
inline constexpr int32_t kBonusWon = IdOf("TXT_BONUS_WON");
inline constexpr int32_t kNameMemory = IdOf("TXT_NAME_MEMORY");
inline constexpr int32_t kBonusLost = IdOf("TXT_BONUS_LOST");
inline constexpr int32_t kHowMemory = IdOf("TXT_HOW_MEMORY");
inline constexpr int32_t kDefaultPlayer = IdOf("TXT_DEFAULT_PLAYER");
inline constexpr int32_t kWelcome = IdOf("TXT_WELCOME");
inline constexpr int32_t kNewPlayerRow = IdOf("TXT_NEW_PLAYER_ROW");
inline constexpr int32_t kNameHint = IdOf("TXT_NAME_HINT");
inline constexpr int32_t kNameInUse = IdOf("TXT_NAME_IN_USE");
inline constexpr int32_t kNameEmpty = IdOf("TXT_NAME_EMPTY");
inline constexpr int32_t kNameRefused = IdOf("TXT_NAME_REFUSED");
inline constexpr int32_t kDeletePlayer = IdOf("TXT_DELETE_PLAYER");
inline constexpr int32_t kNormal = IdOf("TXT_NORMAL");
inline constexpr int32_t kHard = IdOf("TXT_HARD");
inline constexpr int32_t kNewQuestQuestion = IdOf("TXT_NEW_QUEST_QUESTION");
inline constexpr int32_t kSaveDamagedTitle = IdOf("TXT_SAVE_DAMAGED_TITLE");
inline constexpr int32_t kSaveFromCopy = IdOf("TXT_SAVE_FROM_COPY");
inline constexpr int32_t kSaveLost = IdOf("TXT_SAVE_LOST");
inline constexpr int32_t kNotSavedTitle = IdOf("TXT_NOT_SAVED_TITLE");
inline constexpr int32_t kNotSavedPlayer = IdOf("TXT_NOT_SAVED_PLAYER");
inline constexpr int32_t kNotSavedDiskFull = IdOf("TXT_NOT_SAVED_DISK_FULL");
inline constexpr int32_t kNotSavedReason = IdOf("TXT_NOT_SAVED_REASON");
inline constexpr int32_t kOldPlayersTitle = IdOf("TXT_OLD_PLAYERS_TITLE");
inline constexpr int32_t kOldPlayersFolder = IdOf("TXT_OLD_PLAYERS_FOLDER");
inline constexpr int32_t kOldPlayersFile = IdOf("TXT_OLD_PLAYERS_FILE");
inline constexpr int32_t kOldPlayersNext = IdOf("TXT_OLD_PLAYERS_NEXT");
inline constexpr int32_t kOldPlayersWrite = IdOf("TXT_OLD_PLAYERS_WRITE");
inline constexpr int32_t kOldPlayersInWay = IdOf("TXT_OLD_PLAYERS_IN_WAY");
inline constexpr int32_t kOldPlayersMoveIt = IdOf("TXT_OLD_PLAYERS_MOVE_IT");
inline constexpr int32_t kEarlierInstallTitle = IdOf("TXT_EARLIER_INSTALL_TITLE");
inline constexpr int32_t kEarlierInstallFirst = IdOf("TXT_EARLIER_INSTALL_FIRST");
inline constexpr int32_t kEarlierInstallNext = IdOf("TXT_EARLIER_INSTALL_NEXT");
inline constexpr int32_t kEarlierInstallLast = IdOf("TXT_EARLIER_INSTALL_LAST");
inline constexpr int32_t kVeteranQuestion = IdOf("TXT_VETERAN_QUESTION");
inline constexpr int32_t kComboGood = IdOf("TXT_COMBO_GOOD");
inline constexpr int32_t kLevelComplete = IdOf("TXT_LEVEL_COMPLETE");
inline constexpr int32_t kScoreFrenzy = IdOf("TXT_SCORE_FRENZY");
inline constexpr int32_t kGoldenStar = IdOf("TXT_GOLDEN_STAR");
inline constexpr int32_t kTimeBonus = IdOf("TXT_TIME_BONUS");
inline constexpr int32_t kLifeLostTitle = IdOf("TXT_LIFE_LOST_TITLE");
inline constexpr int32_t kGameOverTitle = IdOf("TXT_GAME_OVER_TITLE");
inline constexpr int32_t kGameOver = IdOf("TXT_GAME_OVER");
inline constexpr int32_t kHighScoreTitle = IdOf("TXT_HIGH_SCORE_TITLE");
inline constexpr int32_t kHighScore = IdOf("TXT_HIGH_SCORE");
inline constexpr int32_t kHudLives = IdOf("TXT_HUD_LIVES");
inline constexpr int32_t kClickToContinue = IdOf("TXT_CLICK_TO_CONTINUE");
inline constexpr int32_t kStage1 = IdOf("TXT_STAGE_1");
inline constexpr int32_t kBestHolder = IdOf("TXT_BEST_HOLDER");
inline constexpr int32_t kHighScoreName0 = IdOf("TXT_HIGH_SCORE_NAME_0");
inline constexpr int32_t kTipBase0 = IdOf("TXT_TIP_BASE_0");

// Tip t (1-10) has ten texts from kTipBase0 + 10 (t - 1) on: the page of step s
// is the (s / 2)th, the title the last.
inline constexpr int32_t kTipTexts = 10;
inline constexpr int32_t kTipTitle = 9;
consteval bool TipAt(int32_t tip, std::string_view firstPage, std::string_view title) {
    const int32_t first = IdOf(firstPage);
    return first == kTipBase0 + kTipTexts * (tip - 1) && IdOf(title) == first + kTipTitle;
}
consteval bool PageAt(std::string_view firstPage, int32_t step, std::string_view page) {
    return IdOf(page) == IdOf(firstPage) + step / 2;
}
static_assert(TipAt(1, "TXT_TIP_BASE_0", "TXT_TIP_BASE_TITLE"));
static_assert(TipAt(2, "TXT_TIP_GEM_0", "TXT_TIP_GEM_TITLE"));
static_assert(TipAt(3, "TXT_TIP_WRONG_0", "TXT_TIP_WRONG_TITLE"));
static_assert(TipAt(4, "TXT_TIP_TIMER_0", "TXT_TIP_TIMER_TITLE"));
static_assert(TipAt(5, "TXT_TIP_SANDBOX_0", "TXT_TIP_SANDBOX_TITLE"));
static_assert(TipAt(6, "TXT_TIP_BONUS_0", "TXT_TIP_BONUS_TITLE"));
static_assert(TipAt(7, "TXT_TIP_TOTEM_0", "TXT_TIP_TOTEM_TITLE"));
static_assert(TipAt(8, "TXT_TIP_LOCK_0", "TXT_TIP_LOCK_TITLE"));
static_assert(TipAt(9, "TXT_TIP_STEEL_0", "TXT_TIP_STEEL_TITLE"));
static_assert(TipAt(10, "TXT_TIP_SHOP_0", "TXT_TIP_SHOP_TITLE"));
static_assert(PageAt("TXT_TIP_BASE_0", 4, "TXT_TIP_BASE_4"));
static_assert(PageAt("TXT_TIP_BONUS_0", 4, "TXT_TIP_BONUS_4"));
static_assert(PageAt("TXT_TIP_TOTEM_0", 2, "TXT_TIP_TOTEM_2"));
static_assert(PageAt("TXT_TIP_TOTEM_0", 6, "TXT_TIP_TOTEM_6"));
static_assert(PageAt("TXT_TIP_TOTEM_0", 10, "TXT_TIP_TOTEM_10"));

} // namespace txt
