// Where a player's files live: a user folder that cannot be written is told
// and costs nothing saved before; a player an older game kept in its own
// folder carries on from the user folder; the decoded sounds are a cache
// apart from them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/GamePlayerData.h"
#include "app/GameShop.h"
#include "app/GameTrophies.h"
#include "app/flow/FlowHarness.h"
#include "audio/SoundBank.h"
#include "engine/StringTable.h"
#include "engine/TextFormat.h"
#include "engine/TextIds.h"
#include "engine/TextSprite.h"
#include "platform/os/GameFolders.h"
#include "platform/os/Window.h"
#include "platform/sound/FakeAudio.h"
#include "playerdata/ProfileSettings.h"
#include "playerdata/QuestState.h"
#include "screens/NotSaved.h"
#include "screens/ScreensManager.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "ui/UxStatic.h"

using namespace flowtest;
namespace fs = std::filesystem;

namespace {

// The text of the notice that `what` was not saved: they follow one another
// in ENotSaved's order.
constexpr int32_t NoticeText(ENotSaved what) {
    return txt::kNotSavedPlayer + static_cast<int32_t>(what);
}

// Every file below a folder with its bytes; the log, which the open game
// keeps writing, is left out.
std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().filename() != "Objects.log")
            files[fs::relative(e.path(), root).string()] = testsupport::ReadFile(e.path());
    return files;
}

// Level 1 won, level 2 entered from the map and played until the game has
// taken its record of the play.
void IntoSecondLevel(FlowHarness& h) {
    CGame& g = h.Game();
    g.GamePlayerData().SetQuestTutorial(0);
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 4.0f));
    h.CollectAllGems();
    ASSERT_TRUE(h.PlayOnFromMap(15.0f));
    ASSERT_TRUE(h.RunUntil(
        [&] {
            return g.GameFlow().SubState() == kSubPlay &&
                   g.GamePlayerData().Quest()->State == CQuestState::kWorthSaving &&
                   g.GamePlayerData().Quest()->SavedSubState == CQuestState::kTakenInPlay;
        },
        10.0f));
}

// A box's text as the player reads it: a line the box wraps gets a soft break,
// at a blank or, in a long path, between two characters, so blanks and soft
// breaks are left out on both sides of a comparison.
std::string Unwrapped(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\v'; });
    return text;
}
std::string BoxText(const CUxWindow* box) {
    const auto* s = dynamic_cast<const CUxStatic*>(box);
    return s && s->MainText() ? Unwrapped(s->MainText()->GetText()) : std::string();
}

// A text as the game ships it in data/Data/Txt/Strings.txt, by its name.
std::string ShippedText(const std::string& name) {
    const std::string file =
        testsupport::ReadFile(std::string(GV_SOURCE_DIR) + "/data/Data/Txt/Strings.txt");
    const size_t at = file.find("\n" + name + " ");
    const size_t open = file.find('"', at), close = file.find('"', open + 1);
    return at == std::string::npos || close == std::string::npos
               ? "(" + name + " not shipped)"
               : file.substr(open + 1, close - open - 1);
}

bool NoticeShown(CScreensManager& s) {
    return s.MessageBoxPurpose() == CScreensManager::kPurposeNotSaved &&
           s.Form(CScreensManager::kMsgBox)->Visible;
}
// A notice still waiting for its OK: one already answered fades out, and a
// note that comes meanwhile brings it back.
bool NoticeOpen(CScreensManager& s) {
    return NoticeShown(s) && s.Form(CScreensManager::kMsgBox)->Modal;
}

// Why a file was not saved, in the system's words, as the box's line says it.
std::string Why(int error) {
    return "The system says: " + std::string(std::strerror(error)) + ".";
}
// A notice's line, the folder it names and why, as the box shows them.
std::string Note(int32_t text, const fs::path& folder, const std::string& why) {
    return Unwrapped(GetString(text) + "\n" + folder.string() + "\n" + why);
}

// The user folder's path made a plain file for the rest of the test (no
// write can succeed there, not even root's); what it held is kept beside it.
fs::path MakeUnwritable(const fs::path& user) {
    const fs::path kept = user.string() + ".kept";
    fs::rename(user, kept);
    EXPECT_TRUE(testsupport::WriteFile(user, "not a folder"));
    return kept;
}

} // namespace

TEST(PlayerFilesFlow, AnUnwritableUserFolderIsToldAndLosesNothing) {
    FlowHarness h(29);
    START_GAME(h);
    IntoSecondLevel(h);
    CGame* g = &h.Game();
    CScreensManager* s = g->Screens.Get();
    const fs::path user = h.UserFolder();
    const auto before = Files(user);
    ASSERT_EQ(before.count("Players/Tester/Quest.sav"), 1u);

    const fs::path kept = MakeUnwritable(user);

    // Save and quit: neither the quest nor its high score is saved, and one
    // box says so and where.
    h.Key(os::Vk::Escape);
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kGameMenu), 13));
    ASSERT_TRUE(h.RunUntil([&] { return NoticeShown(*s); }, 6.0f));
    EXPECT_EQ(CScreensManager::WindowText(s->MessageBoxTitle()), "Not Saved");
    const std::string notAFolder = Why(ENOTDIR);
    EXPECT_EQ(BoxText(s->MessageBoxText()),
              Note(NoticeText(ENotSaved::Quest), user / "Players/Tester", notAFolder) + "\n" +
                  Note(NoticeText(ENotSaved::HighScores), user / "Data/GameData", notAFolder));
    // The box's OK lies over the main menu's "Change Player", shown and
    // taking input under it: the click that closes the box presses nothing
    // under it.
    const auto okOverChangePlayer = [&](const char* box) {
        ASSERT_TRUE(h.RunUntil(
            [&] { return NoticeShown(*s) && s->Form(CScreensManager::kMainMenu)->TakesInput(); },
            6.0f))
            << box;
        float x = 0.0f, y = 0.0f;
        const CSharedPtr<CUxWindow> change = s->Form(CScreensManager::kMainMenu)->FindChild(6);
        ASSERT_TRUE(h.ControlCentre(s->Form(CScreensManager::kMsgBox), 200, &x, &y) &&
                    !change.IsNull());
        ASSERT_LT(std::abs(x - change->Position.X), change->Width / 2) << box;
        ASSERT_LT(std::abs(y - change->Position.Y), change->Height / 2) << box;
        ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kMsgBox), 200)) << box;
        h.Frames(static_cast<int>(1.0f / FlowHarness::kDt));
        EXPECT_FALSE(NoticeShown(*s)) << box;
        EXPECT_FALSE(s->Form(CScreensManager::kProfiles)->Visible)
            << box << ": its OK clicked through";
        EXPECT_TRUE(s->Form(CScreensManager::kMainMenu)->TakesInput()) << box;
    };
    okOverChangePlayer("save and quit");
    // The same with the box that the options' OK opens over the main menu.
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kMainMenu), 2) &&
                h.ClickControl(s->Form(CScreensManager::kOptions), 230));
    okOverChangePlayer("the options' OK");

    // New Player's OK: told too, and the new player is in the list, unsaved.
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kMainMenu), 6) &&
                h.WaitForForm(s->Form(CScreensManager::kProfiles)));
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kProfiles), 185) &&
                h.WaitForForm(s->Form(CScreensManager::kNewProfile)));
    for (size_t i = s->TypedName().size(); i > 0; --i)
        h.Type("\b");
    h.Type("Nova");
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kNewProfile), 195));
    ASSERT_TRUE(h.RunUntil([&] { return NoticeShown(*s); }, 2.0f));
    EXPECT_EQ(BoxText(s->MessageBoxText()),
              Note(NoticeText(ENotSaved::NewPlayer), user / "Players", notAFolder));
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kMsgBox), 200));
    ASSERT_TRUE(h.WaitForForm(s->Form(CScreensManager::kProfiles)));
    EXPECT_GE(s->FindProfileExact("Nova"), 0);

    // The folder back: all saved before is there byte for byte, and the next
    // run continues the quest from level 2.
    fs::remove(user);
    fs::rename(kept, user);
    EXPECT_EQ(Files(user), before);
    ASSERT_TRUE(h.Restart(31));
    g = &h.Game();
    s = g->Screens.Get();
    ASSERT_TRUE(h.ClickControl(s->Form(CScreensManager::kMainMenu), 1));
    EXPECT_EQ(CScreensManager::WindowText(s->StartQuestText()), "1-2\nNormal");
}

// A first run on a user folder that cannot be written: the new player plays
// on unsaved, and every file the game then fails to write is told in the box
// with the folder it belongs in: the quest after a won level, the level's
// records, the trophies and the options.
TEST(PlayerFilesFlow, AFirstRunThatCannotSavePlaysOnAndTellsEachFile) {
    FlowHarness h(53, false, false);
    START_GAME(h);
    h.CloseAwards = true;
    CGame& g = h.Game();
    CScreensManager& s = *g.Screens;
    const fs::path user = h.UserFolder();
    ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kNewProfile)));
    MakeUnwritable(user);
    // Every note the box shows, whenever it shows.
    std::string told;
    h.EachFrame = [&] {
        if (NoticeShown(s) && told.find(BoxText(s.MessageBoxText())) == std::string::npos)
            told += BoxText(s.MessageBoxText()) + "|";
    };
    const auto closeNotice = [&] {
        return !NoticeOpen(s) || h.ClickControl(s.Form(CScreensManager::kMsgBox), 200);
    };
    const std::string notAFolder = Why(ENOTDIR);

    // The first player's OK, again and again, would only be told again: once
    // told, the player is at the main menu and plays.
    for (size_t i = s.TypedName().size(); i > 0; --i)
        h.Type("\b");
    h.Type("Nova");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kNewProfile), 195));
    ASSERT_TRUE(h.RunUntil([&] { return NoticeShown(s); }, 2.0f));
    // The player chosen is not kept in the options for the next start either.
    EXPECT_EQ(BoxText(s.MessageBoxText()),
              Note(NoticeText(ENotSaved::NewPlayer), user / "Players", notAFolder) + "\n" +
                  Note(NoticeText(ENotSaved::Options), user / "Data" / "Config", notAFolder));
    ASSERT_TRUE(closeNotice());
    ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMainMenu))) << "New Player asked again";
    ASSERT_NE(g.GamePlayerData().Profile(), nullptr);
    EXPECT_EQ(g.GamePlayerData().Profile()->Name, "Nova");
    // Tips off, as the options would switch them: the settings are written.
    g.GamePlayerData().SetQuestTutorial(0);
    ASSERT_TRUE(h.RunUntil([&] { return NoticeShown(s); }, 2.0f));
    EXPECT_EQ(BoxText(s.MessageBoxText()),
              Note(NoticeText(ENotSaved::Settings), user / "Players" / "Nova", notAFolder));
    ASSERT_TRUE(closeNotice() && h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 1));
    // A new quest writes the player's settings: told before the story goes on.
    ASSERT_TRUE(h.RunUntil([&] { return NoticeShown(s); }, 2.0f));
    EXPECT_EQ(BoxText(s.MessageBoxText()),
              Note(NoticeText(ENotSaved::Settings), user / "Players" / "Nova", notAFolder));
    ASSERT_TRUE(closeNotice());
    ASSERT_TRUE(h.PassStory() && h.PlayOnFromMap(3.0f)) << told;

    // Level 1 won at once, with a top score, the tenth level done: the
    // level's records, the trophies and the quest's copies after the level
    // are all told.
    const fs::path player = user / "Players" / "Nova";
    const auto toldEach = [&](const std::vector<std::string>& notes) {
        for (const std::string& note : notes)
            EXPECT_NE(told.find(note), std::string::npos) << note << " not in " << told;
        told.clear();
    };
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 6.0f));
    ASSERT_TRUE(closeNotice());
    told.clear();
    h.EditCounters([&](CProfileCounters& c) { c.Sets[1].Counters[0] = 600000; });
    CQuestState progress;
    progress.Trophy1Progress = g.GameTrophies().UnbrokenLevels();
    progress.Trophy5Progress = 9;
    progress.Trophy7Progress = g.GameTrophies().BonusLevelsWon();
    g.GameTrophies().RestoreProgress(progress);
    h.CollectAllGems();
    ASSERT_TRUE(h.RunUntil([&] { return NoticeShown(s); }, 10.0f));
    ASSERT_TRUE(closeNotice());
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kStatistics), 30, 6.0f));
    // Each notice on the way to the shop is closed in turn, the last once the
    // open shop has tried the won level's copies.
    const auto shopClear = [&] {
        return g.GameShop().InShop() && !g.GameFlow().LevelCompleted() &&
               !s.Form(CScreensManager::kMsgBox)->Visible;
    };
    for (int i = 0; i < 6 && !shopClear(); ++i) {
        ASSERT_TRUE(h.RunUntil([&] { return NoticeOpen(s) || shopClear(); }, 10.0f));
        ASSERT_TRUE(closeNotice()) << told;
    }
    ASSERT_TRUE(h.PassShop());
    ASSERT_TRUE(h.RunUntil([&] { return NoticeShown(s); }, 2.0f));
    ASSERT_TRUE(closeNotice() && h.WaitForForm(s.Form(CScreensManager::kMap), 6.0f));
    toldEach({Note(NoticeText(ENotSaved::Quest), player, notAFolder),
              Note(NoticeText(ENotSaved::BestTimes), user / "Data" / "GameData", notAFolder),
              Note(NoticeText(ENotSaved::BestScores), user / "Data" / "GameData", notAFolder),
              Note(NoticeText(ENotSaved::Settings), player, notAFolder),
              Note(NoticeText(ENotSaved::Trophies), player, notAFolder)});

    // The options' OK from the main menu.
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMap), 151) &&
                h.ClickControl(s.Form(CScreensManager::kMainMenu), 2) &&
                h.ClickControl(s.Form(CScreensManager::kOptions), 230));
    ASSERT_TRUE(h.RunUntil([&] { return NoticeShown(s); }, 2.0f));
    ASSERT_TRUE(closeNotice() && h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
    toldEach({Note(NoticeText(ENotSaved::Options), user / "Data" / "Config", notAFolder)});
    EXPECT_EQ(testsupport::ReadFile(user), "not a folder");
}

// One file that cannot be written while every other can (its name taken by a
// folder, which no write replaces, not even root's): the player is told of
// that file, in its own words and with its folder, and of nothing else. Each
// row blocks one file the game writes and plays the moment it is written.
TEST(PlayerFilesFlow, OneFileThatCannotBeWrittenIsToldAsThatFileAlone) {
    FlowHarness h(61);
    START_GAME(h);
    CGame& g = h.Game();
    CScreensManager& s = *g.Screens;
    g.GamePlayerData().SetQuestTutorial(0);
    const fs::path user = h.UserFolder();
    const fs::path player = user / "Players/Tester", tables = user / "Data/GameData";
    // Every notice the player is shown, read and closed as its OK would.
    std::set<std::string> told;
    std::string open; // the notice on screen, read once
    h.EachFrame = [&] {
        if (!NoticeShown(s) || s.NotSavedNotice().empty()) {
            open.clear();
            return;
        }
        if (open != s.NotSavedNotice()) {
            open = s.NotSavedNotice();
            told.insert(BoxText(s.MessageBoxText()));
        }
        const CSharedPtr<CUxForm>& box = s.Form(CScreensManager::kMsgBox);
        float x = 0.0f, y = 0.0f;
        if (box->Alpha >= CScreensManager::kPressableAlpha &&
            h.ControlCentre(box, ctl::kMsgBoxOk, &x, &y)) {
            s.HandleButtonDown(x, y);
            s.HandleButtonUp(x, y);
        }
    };
    // A folder where the file goes: the system's reason is that it is one.
    const std::string isAFolder = Why(EISDIR);
    const auto block = [](const fs::path& file) {
        std::error_code ec;
        fs::remove(file, ec);
        fs::create_directories(file / "in the way");
    };

    // A won level writes its best time and score, the player's settings and
    // the trophies it earned, and once its shop has opened, the quest and its
    // copies; leaving the shop writes the quest again.
    struct Row {
        fs::path file;
        int32_t text;
        bool againLeavingTheShop = false;
    };
    const Row levels[] = {
        {player / "Trophies.dat", NoticeText(ENotSaved::Trophies)}, // the first level earns two
        {tables / "Ti.bst", NoticeText(ENotSaved::BestTimes)},
        {tables / "Sc.bst", NoticeText(ENotSaved::BestScores)},
        {player / "Settings.ini", NoticeText(ENotSaved::Settings)},
        {player / "Quest.sav", NoticeText(ENotSaved::Quest), true},
        {player / "QuestAS1.sav", NoticeText(ENotSaved::Quest)},
        {player / "QuestAS2.sav", NoticeText(ENotSaved::Quest)}, // the copy before, moved on
    };
    int32_t score = 0;
    for (const Row& r : levels) {
        SCOPED_TRACE(r.file.string());
        const std::set<std::string> note = {Note(r.text, r.file.parent_path(), isAFolder)};
        told.clear();
        block(r.file);
        ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 6.0f));
        score += 10'000'000;
        h.EditCounters([&](CProfileCounters& c) { c.Sets[2].Counters[0] = score; });
        // Played as the level after where a bonus level would follow.
        ASSERT_TRUE(h.WinIntoShop(g.GameFlow().Level() % 5 == 0 ? g.GameFlow().Level() + 1
                                                                : g.GameFlow().Level()));
        EXPECT_EQ(told, note);
        told.clear();
        if (!r.againLeavingTheShop)
            fs::remove_all(r.file);
        ASSERT_TRUE(h.PlayOnFromMap(15.0f));
        fs::remove_all(r.file);
        EXPECT_EQ(told, r.againLeavingTheShop ? note : std::set<std::string>{});
        // The log names the very file, for whoever looks into it (what stands
        // at the first copy's name is moved on to the second's and told there).
        const fs::path logged = r.file.filename() == "QuestAS1.sav"
                                    ? r.file.parent_path() / "QuestAS2.sav"
                                    : r.file;
        EXPECT_NE(h.Log().find("Unable to save " + logged.string() + ": "), std::string::npos);
    }

    // Save and quit with a score for the table.
    told.clear();
    block(tables / "Game0.tbl");
    ASSERT_TRUE(h.RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 6.0f));
    h.EditCounters([&](CProfileCounters& c) { c.Sets[1].Counters[0] = 600000; });
    h.Key(os::Vk::Escape);
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kGameMenu), 13));
    ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMainMenu), 6.0f));
    fs::remove_all(tables / "Game0.tbl");
    EXPECT_EQ(told,
              std::set<std::string>{Note(NoticeText(ENotSaved::HighScores), tables, isAFolder)});

    // The options' OK with the tips switched writes the options and the
    // player's settings; a FIFO in the way is no file either, nor written
    // through.
    for (const auto& [r, fifo] :
         {std::pair{Row{user / "Data/Config/Options.ini", NoticeText(ENotSaved::Options)}, false},
          std::pair{Row{player / "Settings.ini", NoticeText(ENotSaved::Settings)}, false},
          std::pair{Row{player / "Settings.ini", NoticeText(ENotSaved::Settings)}, true}}) {
        SCOPED_TRACE(r.file.string() + (fifo ? " as a FIFO" : ""));
        told.clear();
        if (fifo) {
            fs::remove(r.file);
            ASSERT_EQ(mkfifo(r.file.c_str(), 0600), 0);
        } else {
            block(r.file);
        }
        ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 2) &&
                    h.ClickControl(s.Form(CScreensManager::kOptions), 235) &&
                    h.ClickControl(s.Form(CScreensManager::kOptions), 230));
        ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
        h.Frames(10);
        fs::remove_all(r.file);
        const std::string why = fifo ? FormatText(GetString(txt::kNotSavedReason),
                                                  {"not a regular file"})
                                     : isAFolder;
        EXPECT_EQ(told, std::set<std::string>{Note(r.text, r.file.parent_path(), why)});
    }

    // The player chosen again, kept in the options for the next start.
    told.clear();
    block(user / "Data/Config/Options.ini");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 6) &&
                h.ClickControl(s.Form(CScreensManager::kProfiles), 180));
    ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
    h.Frames(10);
    fs::remove_all(user / "Data/Config/Options.ini");
    EXPECT_EQ(told, std::set<std::string>{
                        Note(NoticeText(ENotSaved::Options), user / "Data/Config", isAFolder)});

    // The options' OK on a disk that takes no byte more: each note says why.
    told.clear();
    {
        testsupport::ScopedFileSizeLimit full(0);
        ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 2) &&
                    h.ClickControl(s.Form(CScreensManager::kOptions), 235) &&
                    h.ClickControl(s.Form(CScreensManager::kOptions), 230));
        ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMainMenu)));
        h.Frames(10);
    }
    EXPECT_EQ(told, std::set<std::string>{
                        Note(NoticeText(ENotSaved::Settings), player, Why(EFBIG)) + "\n" +
                        Note(NoticeText(ENotSaved::Options), user / "Data/Config", Why(EFBIG))});

    // A new player whose folder's name is taken by a file.
    told.clear();
    ASSERT_TRUE(testsupport::WriteFile(user / "Players/Nova", "in the way"));
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 6) &&
                h.WaitForForm(s.Form(CScreensManager::kProfiles)));
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 185) &&
                h.WaitForForm(s.Form(CScreensManager::kNewProfile)));
    for (size_t i = s.TypedName().size(); i > 0; --i)
        h.Type("\b");
    h.Type("Nova");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kNewProfile), 195));
    h.Frames(10);
    EXPECT_EQ(told, std::set<std::string>{
                        Note(NoticeText(ENotSaved::NewPlayer), user / "Players", Why(EEXIST))});
}

TEST(PlayerFilesFlow, AnOldInFolderPlayerCarriesOnFromTheUserFolder) {
    FlowHarness h(37);
    START_GAME(h);
    IntoSecondLevel(h);
    CGame* g = &h.Game();
    h.Key(os::Vk::Escape);
    ASSERT_TRUE(h.ClickControl(g->Screens->Form(CScreensManager::kGameMenu), 13));
    ASSERT_TRUE(h.RunUntil([&] { return g->GameFlow().Mode() == kModeMenu; }, 6.0f));

    // What an older game wrote beside its data: the players, the options and
    // the score tables move into the data folder; the user folder is new.
    // One of them cannot be read: the whole copy fails, no player is half
    // there, the log and a box at start say so, naming the folder and the
    // file. The player makes a new player meanwhile, named as an old one in
    // another case; the next start still copies the others, and keeps the
    // new namesake as he is.
    const fs::path user = h.UserFolder(), data = h.DataFolder();
    const fs::path unreadable = data / "Players/Tester/Quest.sav";
    os::FailOldFileCopyWhen([&](const std::string& file) { return file == unreadable; });
    std::map<std::string, std::string> old;
    ASSERT_TRUE(h.Restart(41, [&] {
        for (const char* name : {"Players", "Data/Config/Options.ini", "Data/GameData"}) {
            std::error_code ec;
            fs::remove_all(data / name, ec);
            fs::rename(user / name, data / name, ec);
        }
        fs::create_directories(data / "Players/Bob");
        testsupport::WriteFile(data / "Players/Bob/Quest.sav", "Bob's");
        old = Files(data);
    }));
    os::FailOldFileCopyWhen(nullptr);
    const std::string copied =
        "Copied the players' files from " + data.string() + " to " + user.string();
    EXPECT_EQ(h.Log().find(copied), std::string::npos) << h.Log();
    EXPECT_NE(h.Log().find("Unable to copy the players' files from " + data.string() + " to " +
                           user.string() + ": cannot read " + unreadable.string()),
              std::string::npos)
        << h.Log();
    EXPECT_FALSE(fs::exists(user / "Players"));
    g = &h.Game();
    {
        CScreensManager& s = *g->Screens;
        ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMsgBox)));
        EXPECT_EQ(CScreensManager::WindowText(s.MessageBoxTitle()),
                  GetString(txt::kOldPlayersTitle));
        // The file cannot be read, and why; once it can, the next start copies.
        EXPECT_EQ(BoxText(s.MessageBoxText()),
                  Unwrapped(GetString(txt::kOldPlayersTitle + 1) + "\n" +
                            (data / "Players").string() + "\n" +
                            GetString(txt::kOldPlayersTitle + 2) + "\n" + unreadable.string() +
                            "\n" + Why(EACCES) + "\n" + GetString(txt::kOldPlayersTitle + 3)));
        ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMsgBox), 200));
        ASSERT_EQ(h.EnterMainMenu("BOB"), "");
        EXPECT_FALSE(s.Form(CScreensManager::kMsgBox)->Visible);
    }
    const std::map<std::string, std::string> bob = Files(user / "Players/BOB");
    // A user folder that takes no byte more (a full disk): the box says it
    // cannot take the copy, not that the old file cannot be read.
    {
        testsupport::ScopedFileSizeLimit full(0);
        ASSERT_TRUE(h.Restart(44));
    }
    g = &h.Game();
    ASSERT_TRUE(h.WaitForForm(g->Screens->Form(CScreensManager::kMsgBox)));
    const std::string full = BoxText(g->Screens->MessageBoxText());
    const std::string writeLine = Unwrapped(GetString(txt::kOldPlayersTitle + 6) + "\n");
    EXPECT_EQ(full.rfind(Unwrapped(GetString(txt::kOldPlayersTitle + 1) + "\n" +
                                   (data / "Players").string() + "\n") +
                             writeLine + Unwrapped(user.string() + os::kCopyStagingSuffix),
                         0),
              0u)
        << full;
    EXPECT_NE(full.find(Unwrapped("\n" + Why(EFBIG) + "\n" + GetString(txt::kOldPlayersTitle + 3))),
              std::string::npos)
        << full;
    ASSERT_TRUE(h.ClickControl(g->Screens->Form(CScreensManager::kMsgBox), 200));
    EXPECT_EQ(Files(user / "Players/BOB"), bob);
    // A folder the game did not make where the copy is built: the box names
    // it and asks the player to move it away, not to wait for the next start.
    const fs::path staging = user.string() + os::kCopyStagingSuffix;
    ASSERT_TRUE(h.Restart(42, [&] {
        fs::create_directories(staging);
        testsupport::WriteFile(staging / "Letter.txt", "dear");
    }));
    g = &h.Game();
    ASSERT_TRUE(h.WaitForForm(g->Screens->Form(CScreensManager::kMsgBox)));
    EXPECT_EQ(BoxText(g->Screens->MessageBoxText()),
              Unwrapped(GetString(txt::kOldPlayersTitle + 1) + "\n" + (data / "Players").string() +
                        "\n" + GetString(txt::kOldPlayersInWay) + "\n" + staging.string() + "\n" +
                        GetString(txt::kOldPlayersInWay + 1)));
    fs::remove_all(staging);
    ASSERT_TRUE(h.Restart(43));
    EXPECT_NE(h.Log().find(copied), std::string::npos) << h.Log();
    EXPECT_EQ(Files(user / "Players/BOB"), bob);
    EXPECT_FALSE(fs::exists(user / "Players/Bob"));
    EXPECT_FALSE(fs::exists(user / os::kCopyOwedNote));
    g = &h.Game();
    CScreensManager& s = *g->Screens;
    EXPECT_FALSE(s.Form(CScreensManager::kMsgBox)->Visible);

    // Tester chosen from the players.
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 6) &&
                h.WaitForForm(s.Form(CScreensManager::kProfiles)));
    int32_t row = -1;
    for (size_t k = 0; k < s.ProfileLines().size(); ++k)
        if (CScreensManager::WindowText(s.ProfileLines()[k]) == "Tester")
            row = static_cast<int32_t>(k);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kProfiles), 185 + row) &&
                h.ClickControl(s.Form(CScreensManager::kProfiles), 180));
    ASSERT_TRUE(h.WaitForForm(s.Form(CScreensManager::kMainMenu)));

    // The player and his quest, continued; the data folder as it was.
    ASSERT_NE(g->GamePlayerData().Profile(), nullptr);
    EXPECT_EQ(g->GamePlayerData().Profile()->Name, "Tester");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kMainMenu), 1));
    EXPECT_EQ(CScreensManager::WindowText(s.StartQuestText()), "1-2\nNormal");
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kStartQuest), 211));
    ASSERT_TRUE(h.RunUntil([&] { return g->GameFlow().SubState() == kSubPlay; }, 6.0f));
    EXPECT_EQ(g->GameFlow().Level(), 2);
    h.Key(os::Vk::Escape);
    ASSERT_TRUE(h.ClickControl(s.Form(CScreensManager::kGameMenu), 13));
    ASSERT_TRUE(h.RunUntil([&] { return g->GameFlow().Mode() == kModeMenu; }, 6.0f));
    EXPECT_EQ(Files(data), old);
    EXPECT_TRUE(fs::exists(user / "Players/Tester/Quest.sav"));

    // An earlier install's texts that could not be moved out of the user
    // folder: its Strings.txt, without the texts this release added, stands
    // over the release's, with its own button words. The box at start tells
    // what stands there all the same, in the release's words, its button too.
    const fs::path oldTexts = user / "Data/Txt";
    ASSERT_TRUE(h.Restart(45, [&] {
        std::istringstream shipped(testsupport::ReadFile(data / "Data/Txt/Strings.txt"));
        std::string earlier;
        for (std::string line; std::getline(shipped, line);)
            if (line.starts_with("MsgBoxOk"))
                earlier += "MsgBoxOk \"OLD OK\"\n";
            else if (!line.starts_with("TXT_EARLIER_INSTALL_") &&
                     !line.starts_with("TXT_NOT_SAVED_REASON"))
                earlier += line + "\n";
        fs::create_directories(oldTexts);
        testsupport::WriteFile(oldTexts / "Strings.txt", earlier);
        h.EarlierInstall.stuck = {{oldTexts.string(), EACCES}};
    }));
    g = &h.Game();
    ASSERT_TRUE(h.WaitForForm(g->Screens->Form(CScreensManager::kMsgBox)));
    EXPECT_EQ(CScreensManager::WindowText(g->Screens->MessageBoxTitle()),
              ShippedText("TXT_EARLIER_INSTALL_TITLE"));
    std::string why = ShippedText("TXT_NOT_SAVED_REASON");
    why.replace(why.find("%s"), 2, std::strerror(EACCES));
    EXPECT_EQ(BoxText(g->Screens->MessageBoxText()),
              Unwrapped(ShippedText("TXT_EARLIER_INSTALL_FIRST") + "\n" + oldTexts.string() + "\n" +
                        why + "\n" + ShippedText("TXT_EARLIER_INSTALL_LAST")));
    ASSERT_TRUE(h.ClickControl(g->Screens->Form(CScreensManager::kMsgBox), 200));
    // Its button too. A game of its own reads the box's button from that
    // Strings.txt (this process keeps the form texts it read first): the
    // button is made to say so, and the box told again.
    const CSharedPtr<CUxForm>& box = g->Screens->Form(CScreensManager::kMsgBox);
    g->Screens->ShowMessageBox("", "?", CScreensManager::kSetOk, CScreensManager::kPurposeNotice);
    for (const CSharedPtr<CUxWindow>& w : box->Children)
        if (auto* button = dynamic_cast<CUxStatic*>(w.Get()); button && w->Id == ctl::kMsgBoxOk)
            button->SetText("OLD OK");
    const auto okSays = [&] {
        return CScreensManager::WindowText(
            g->Screens->MessageBoxButtons()[CScreensManager::kSetOk][0]);
    };
    ASSERT_EQ(okSays(), "OLD OK");
    g->EarlierInstallNotice.stuck = {{oldTexts.string(), EACCES}};
    g->GameFlow().TellEarlierInstallNotMoved();
    EXPECT_EQ(okSays(), ShippedText("MsgBoxOk"));
    // The game's other boxes speak with the texts it reads.
    g->Screens->ShowMessageBox("", "?", CScreensManager::kSetOk, CScreensManager::kPurposeNotice);
    EXPECT_EQ(okSays(), "OLD OK");
}

// What stands in the place of a file the start reads or writes and is no
// regular file (a FIFO no one writes to, a folder, a socket) holds nothing up: the log
// says what it says of that file, then names the file and why.
TEST(PlayerFilesFlow, NoRegularFileWhereTheStartReadsOrWritesOneIsToldByName) {
    FlowHarness h(53, true, false);
    START_GAME(h);
    const fs::path data = h.DataFolder(), user = h.UserFolder();
    fs::path wave;
    for (const auto& e : fs::recursive_directory_iterator(h.CacheFolder()))
        if (e.path().extension() == ".wav")
            wave = e.path();
    ASSERT_FALSE(wave.empty());
    enum Kind { kFifo, kFolder, kSocket };
    const struct {
        fs::path file;
        Kind kind;
        std::vector<std::string> told;
    } rows[] = {
        {data / "Data/Txt/Story.txt", kFifo, {"Warning! Story loading error.\n", "Story.txt: "}},
        {data / "Data/Txt/Story.txt", kFolder, {"Warning! Story loading error.\n", "Story.txt: "}},
        {data / "Data/Config/Gems.cfg", kFifo, {"Configuration file not read", "Gems.cfg: "}},
        {user / "Data/Config/Options.ini", kFifo,
         {"Configuration file not read", "Options.ini: ", "Unable to save", "Options.ini: "}},
        {user / "Data/Config/Options.ini", kSocket,
         {"Configuration file not read", "Options.ini: ", "Unable to save", "Options.ini: "}},
        {wave, kFifo, {"Unable to create file ", wave.string(), wave.string() + ": "}},
        // The last: a picture the start checks stops it.
        {data / "Data/Gfx/Menu/SkinCorners.png", kFifo, {"Unable to load texture", ".png: "}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file.string() + (r.kind == kFolder   ? " as a folder"
                                        : r.kind == kSocket ? " as a socket"
                                                            : " as a FIFO"));
        const fs::path kept = r.file.string() + ".kept";
        const size_t logged = h.Log().size(); // the log runs on over the starts
        const bool started = h.Restart(59, [&] {
            fs::rename(r.file, kept);
            if (r.kind == kFolder)
                fs::create_directory(r.file);
            else if (r.kind == kSocket)
                ASSERT_TRUE(testsupport::MakeSocket(r.file));
            else
                ASSERT_EQ(mkfifo(r.file.c_str(), 0600), 0);
        });
        EXPECT_EQ(started, &r != &rows[std::size(rows) - 1]) << h.Failure();
        std::vector<std::string> told = r.told;
        for (std::string& line : told)
            if (line.ends_with(": "))
                line += "not a regular file";
        EXPECT_TRUE(apptest::InOrder(h.Log().substr(logged), told));
        fs::remove(r.file);
        fs::rename(kept, r.file);
    }
}

TEST(PlayerFilesFlow, DecodedSoundsAreACacheThatIsMadeAgainWhenCleared) {
    FlowHarness h(43, true, false);
    START_GAME(h);
    const fs::path decoded = h.CacheFolder() / "Sfx";
    const auto wavesIn = [](const fs::path& root) {
        std::vector<fs::path> waves;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.path().extension() == ".wav")
                waves.push_back(e.path());
        return waves;
    };
    const std::vector<fs::path> first = wavesIn(decoded);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(wavesIn(h.UserFolder()).empty()) << "decoded sounds among the player's files";

    // The options mark the sounds decoded, but the cache is gone but for one
    // wave file cut short; a cleared cache, or options copied without it.
    ASSERT_TRUE(h.Restart(47, [&] {
        fs::resize_file(first.front(), fs::file_size(first.front()) / 2);
        for (size_t i = 1; i < first.size(); ++i)
            fs::remove(first[i]);
    }));
    const std::string options =
        testsupport::ReadFile(h.UserFolder() / "Data" / "Config" / "Options.ini");
    EXPECT_NE(options.find("Converted=1"), std::string::npos);
    EXPECT_EQ(h.Log().find("Sounds Loading Error"), std::string::npos) << h.Log();
    EXPECT_EQ(wavesIn(decoded).size(), first.size());
    EXPECT_GT(fs::file_size(first.front()), 44u);

    // Every sound plays.
    CSoundBank& bank = *h.Game().SoundBank;
    ASSERT_EQ(bank.IsInitialised(), 1);
    for (int slot = 0; slot < CSoundBank::kSlotCount; ++slot) {
        const CSharedPtr<CSampleGroup> group = bank.Group(slot);
        ASSERT_FALSE(group.IsNull()) << CSoundBank::SlotFileName(slot);
        const int before = h.Audio()->Count("SamplePlayEx") + h.Audio()->Count("SamplePlay");
        bank.PlaySample(group, 0, 0);
        EXPECT_EQ(h.Audio()->Count("SamplePlayEx") + h.Audio()->Count("SamplePlay"), before + 1)
            << CSoundBank::SlotFileName(slot);
    }
}
