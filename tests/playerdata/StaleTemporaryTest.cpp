// Every player file's save steps over a killed save's temporary file and
// replaces a link (support/StaleSaves.h); the trophies' own is in
// tests/screens/TrophiesTest.cpp.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/DataPaths.h"
#include "platform/os/Guid.h"
#include "playerdata/LevelBestTable.h"
#include "playerdata/ProfileSettings.h"
#include "playerdata/QuestSlots.h"
#include "playerdata/QuestState.h"
#include "playerdata/ScoreTable.h"
#include "support/StaleSaves.h"
#include "support/TempDir.h"

namespace {

// Each entry pairs a file's path with a closure that writes fresh data and returns true only when
// the save succeeds and a second object reads the same values back.
TEST(PlayerFiles, EverySaveStepsOverAKilledSavesTemporaryFileAndReplacesALink) {
    const testsupport::StaleSaves saves;
    const std::string& folder = saves.Folder;
    const CDataPaths& paths = saves.Paths;

    // Order matters: the end of the test takes files[1] as the settings entry.
    const struct {
        const char* what;
        std::string path;
        std::function<bool()> saveAndReadBack;
    } files[] = {
        {"quest save", CQuestSlots(folder).PathOf(CQuestSlots::kMain),
         [&] {
             CQuestState q;
             q.QuestId = os::NewGuid();
             q.SavedSubState = 6; // taken on the results screen: no board
             q.Level = 5;
             q.Lives = 2;
             q.GemsRemaining = 7;
             q.GemGoal = 30;
             q.ClearBoard();
             CQuestState back;
             // Save and Load report success as 1, and the && chain stops at the first failure, so
             // back's fields are compared only after both calls succeeded.
             return q.Save(CQuestSlots(folder).PathOf(CQuestSlots::kMain)) == 1 &&
                    back.Load(CQuestSlots(folder).PathOf(CQuestSlots::kMain)) == 1 &&
                    back.Level == 5 && back.Lives == 2;
         }},
        {"settings", folder + "\\Settings.ini",
         [&] {
             CProfileSettings s("Ann");
             s.Veteran = 1;
             s.Tips[3] = 1;
             if (!s.Save(folder))
                 return false;
             CProfileSettings back("Ann");
             return back.Load(folder) == 1 && back.Veteran == 1 && back.Tips[3] == 1;
         }},
        {"score table", paths.GameDataPath + "Game0.tbl",
         [&] {
             CScoreTable t;
             // The result of Load is not checked, so a missing or unreadable table still goes on
             // to the insert and save.
             t.Load(paths.GameDataPath + "Game0.tbl");
             const os::Guid id = os::NewGuid();
             const int32_t row = t.Insert(CScoreTable::kMaxScore, "Ann", id);
             if (!t.Save())
                 return false;
             CScoreTable back;
             back.Load(paths.GameDataPath + "Game0.tbl");
             // row is compared with kRows before it indexes Rows, so an insert that placed no row
             // fails here instead of reading past the table.
             return row < CScoreTable::kRows && back.Rows[size_t(row)].Id == id;
         }},
        {"best scores", paths.GameDataPath + "Sc.bst",
         [&] {
             CLevelBestTable t;
             t.SetDefaultScores();
             t.SetRecord(987650, 3, "Ann");
             CLevelBestTable back;
             // The whole Values container is compared, so any record other than the one set must
             // also survive the round trip.
             return t.Save(paths.GameDataPath + "Sc.bst") == 1 &&
                    back.Load(paths.GameDataPath + "Sc.bst") == 1 && back.Values == t.Values;
         }},
    };
    for (const auto& file : files) {
        // SCOPED_TRACE labels any failure inside Check with the file being tried.
        SCOPED_TRACE(file.what);
        saves.Check(file.path, file.saveAndReadBack);
    }
    // A settings file damaged past what the ini writer edits is written anew.
    testsupport::WriteFile(os::ResolveWritePath(files[1].path), std::string(10 << 20, 'x'));
    // The settings file was just replaced by 10 << 20 bytes (10 MiB) of 'x' at its resolved write
    // path, and the same closure must still save and read back Veteran and Tips[3].
    EXPECT_TRUE(files[1].saveAndReadBack());
}

} // namespace
