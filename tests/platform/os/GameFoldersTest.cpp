// The data and user folders: how they are found, and the user folder laid over
// the data folder by every path and folder call.
#include "platform/os/GameFolders.h"

#include "platform/os/Dir.h"
#include "platform/os/FolderCheck.h"
#include "platform/os/Ini.h"
#include "platform/os/Path.h"
#include "platform/os/SafeWrite.h"
#include "platform/os/TextFile.h"

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// Every file below a folder with its bytes, to show a folder left as it was.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        files[e.path().lexically_relative(root).string()] =
            e.is_regular_file() ? ReadFile(e.path().string()) : "<folder>";
    return files;
}

constexpr const char* kNoMount = "no mount";

// Runs a piece of a test in a child process with a mount namespace of its
// own, where a mount is seen by that child alone and goes with it; the piece
// answers with a string, as AsUnprivileged's do. kNoMount when no namespace
// can be had.
std::string InMountNamespace(const std::function<std::string()>& piece) {
    return InChild([] { return true; },
                   [&] {
                       const bool own =
                           unshare(CLONE_NEWNS) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
                       return own && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                                  ? piece()
                                  : std::string(kNoMount);
                   });
}

struct ScopedFolders {
    ScopedFolders(const std::string& data, const std::string& user) {
        os::SetGameFolders(data, user);
    }
    ~ScopedFolders() { os::SetGameFolders("", ""); }
};

TEST(GameFolders, AreFoundFromTheExecutableAndTheEnvironment) {
    TempDir t;
    fs::create_directories(t / "build/game/Data");
    fs::create_directories(t / "prefix/bin");
    fs::create_directories(t / "prefix/share/games/glorvane/Data");
    const std::string home = t / "home";
    struct Row {
        const char* what;
        os::FolderEnvironment env;
        std::string data, user;
        bool meet = false; // the game refuses to start on them
    };
    const Row rows[] = {
        {"a game folder holds its data beside the executable",
         {"", "", "/x/xdg", "/home/ann", t / "build/game", "", ""},
         t / "build/game",
         "/x/xdg/glorvane"},
        {"an install finds ../share/games/glorvane from bin/",
         {"", "", "", "/home/ann", t / "prefix/bin", "", ""},
         t / "prefix/share/games/glorvane",
         "/home/ann/.local/share/glorvane"},
        {"so does the Debian package's /usr/games",
         {"", "", "", "/home/ann", t / "prefix/games", "", ""},
         t / "prefix/share/games/glorvane",
         "/home/ann/.local/share/glorvane"},
        {"an install into ~/.local keeps its data apart from the user folder",
         {"", "", "", home, home + "/.local/bin", "", ""},
         home + "/.local/share/games/glorvane",
         home + "/.local/share/glorvane"},
        {"the variables override both",
         {t / "elsewhere/", "/u/me/", "/x/xdg", "/home/ann", t / "build/game", "", ""},
         t / "elsewhere",
         "/u/me"},
        {"a relative XDG_DATA_HOME is ignored",
         {"", "", "rel/xdg", "/home/ann", t / "prefix/bin", "", ""},
         t / "prefix/share/games/glorvane",
         "/home/ann/.local/share/glorvane"},
        {"XDG_DATA_HOME may still make the user folder the data folder",
         {"", "", t / "prefix/share/games", "/home/ann", t / "prefix/bin", "", ""},
         t / "prefix/share/games/glorvane",
         t / "prefix/share/games/glorvane",
         true},
        {"a name that only begins like the data folder's lies apart",
         {"", t / "prefix/share/games/glorvane2", "", "/home/ann", t / "prefix/bin", "", ""},
         t / "prefix/share/games/glorvane",
         t / "prefix/share/games/glorvane2"},
        {"a link into the data whose full name is longer than the system allows",
         {"", t / "deep/deeper/mine", "", "/home/ann", t / "prefix/bin", "", ""},
         t / "prefix/share/games/glorvane",
         t / "deep/deeper/mine",
         true},
        {"a link to the data folder is the data folder",
         {"", t / "link", "", "/home/ann", t / "prefix/bin", "", ""},
         t / "prefix/share/games/glorvane",
         t / "link",
         true},
    };
    fs::create_directory_symlink(t / "prefix/share/games/glorvane", t / "link");
    // Folders nested in the data folder deeper than a name can spell, which
    // two links reach from a short name.
    const std::string level(200, 'd');
    std::string nested = "prefix/share/games/glorvane/Data";
    for (int i = 0; i < 19; ++i)
        fs::create_directory(t / (nested += "/" + level));
    fs::create_directory_symlink(nested, t / "deep");
    std::error_code ec;
    fs::create_directory(t / ("deep/" + level), ec);
    fs::create_directory(t / ("deep/" + level + "/" + level), ec);
    fs::create_directory_symlink(level + "/" + level, t / "deep/deeper");
    ASSERT_TRUE(fs::is_directory(t / "deep/deeper")) << ec.message();
    for (const Row& r : rows) {
        EXPECT_EQ(os::ChooseDataFolder(r.env, os::HoldsGameData), r.data) << r.what;
        EXPECT_EQ(os::ChooseUserFolder(r.env), r.user) << r.what;
        EXPECT_EQ(os::FoldersMeet(r.data, r.user).empty(), !r.meet) << r.what;
    }
    // The cache folder: the override, an absolute XDG_CACHE_HOME, ~/.cache.
    const std::pair<os::FolderEnvironment, std::string> caches[] = {
        {{"", "", "", "/home/ann", "", "/c/me/", "/x/cache"}, "/c/me"},
        {{"", "", "", "/home/ann", "", "", "/x/cache"}, "/x/cache/glorvane"},
        {{"", "", "", "/home/ann", "", "", "rel/cache"}, "/home/ann/.cache/glorvane"},
        {{"", "", "", "/home/ann", "", "", ""}, "/home/ann/.cache/glorvane"},
    };
    for (const auto& [env, cache] : caches)
        EXPECT_EQ(os::ChooseCacheFolder(env), cache) << env.xdgCacheHome;
    // This test program's own folder holds no Data folder: it looks for an install.
    const os::FolderEnvironment own = os::ReadFolderEnvironment();
    EXPECT_EQ(os::ChooseDataFolder(own, os::HoldsGameData),
              (fs::path(own.exeFolder).parent_path() / "share/games/glorvane").string());
    // The folders nested too deep for their names go by relative names.
    EXPECT_EQ(std::system(("rm -rf '" + t.Path() + "/prefix'").c_str()), 0);

    // The data folder bound to another name by a mount: that name is the
    // data folder, and a user folder there lies inside it all the same.
    const std::string data = t / "shared", bound = t / "bound";
    fs::create_directories(data + "/Data");
    fs::create_directories(bound);
    const std::string meet = InMountNamespace([&] {
        if (mount(data.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string(kNoMount);
        const std::string itself = os::FoldersMeet(data, bound);
        return itself.substr(0, itself.find(':')) + "\n" + os::FoldersMeet(data, bound + "/glorvane");
    });
    if (meet == kNoMount)
        GTEST_SKIP() << "no bind mount can be made here";
    EXPECT_EQ(meet.substr(0, meet.find(':')),
              "The user folder " + bound + " is the data folder " + data + "\n" +
                  "The user folder " + bound + "/glorvane lies inside the data folder " + data)
        << "a user folder that is the data folder under another name is taken as apart from it";
}

// The data and user folders are where they were named, letter for letter;
// only the game's own paths below them are matched without regard to case.
TEST(GameFolders, AreTakenAsNamedAndOnlyThePathsBelowThemMatchAnyCase) {
    TempDir t;
    fs::create_directories(t / "CASETEST/glorvane/Players");
    fs::create_directories(t / "DATA/Data/Gfx");
    WriteFile(t / "DATA/Data/Gfx/Icon.png", "png");
    fs::create_directories(t / "mine/players/Ann");
    struct Row {
        const char* what;
        std::string data, user, gamePath, written, read;
    };
    const Row rows[] = {
        {"a user folder not made yet is not a neighbour that differs in case", t / "DATA",
         t / "casetest/glorvane", "Players\\Ann\\Settings.ini",
         t / "casetest/glorvane/Players/Ann/Settings.ini",
         t / "casetest/glorvane/Players/Ann/Settings.ini"},
        {"nor is a missing data folder", t / "data", t / "casetest/glorvane", "Data\\Gfx\\Icon.png",
         t / "casetest/glorvane/Data/Gfx/Icon.png", t / "casetest/glorvane/Data/Gfx/Icon.png"},
        {"below the folders, names match in any case", t / "DATA", t / "mine",
         "PLAYERS\\ann\\Quest.sav", t / "mine/players/Ann/Quest.sav",
         t / "mine/players/Ann/Quest.sav"},
        {"and the data folder is read below it in any case", t / "DATA", t / "mine",
         "data\\GFX\\icon.PNG", t / "mine/data/GFX/icon.PNG", t / "DATA/Data/Gfx/Icon.png"},
        {"an absolute path keeps the folder at its head as named", t / "DATA",
         t / "casetest/glorvane", t / "casetest/glorvane/PLAYERS/Ann",
         t / "casetest/glorvane/PLAYERS/Ann", t / "casetest/glorvane/PLAYERS/Ann"},
    };
    for (const Row& r : rows) {
        ScopedFolders folders(r.data, r.user);
        EXPECT_EQ(os::ResolveWriteTarget(r.gamePath), r.written) << r.what;
        EXPECT_EQ(os::ResolveReadPath(r.gamePath), r.read) << r.what;
    }
    ScopedFolders folders(t / "DATA", t / "casetest/glorvane");
    ASSERT_TRUE(os::WriteFileSafely("Players\\Ann\\Settings.ini", "[Main]\n"));
    EXPECT_EQ(ReadFile(t / "casetest/glorvane/Players/Ann/Settings.ini"), "[Main]\n");
    EXPECT_FALSE(fs::exists(t / "CASETEST/glorvane/Players/Ann"));
}

class Overlay : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(data_ / "Data/Config");
        fs::create_directories(data_ / "Data/Sfx");
        fs::create_directories(data_ / "Players/Old");
        WriteFile(data_ / "Data/Config/Options.ini", "[Sound]\nVolume=5\n");
        WriteFile(data_ / "Data/Sfx/Bell.ogg", "ogg");
        WriteFile(data_ / "Data/Sfx/Drum.wav", "shipped");
        WriteFile(data_ / "Data/Sfx/Gong.ogg", "gong");
        WriteFile(data_ / "Players/Old/Quest.sav", "old");
        before_ = Snapshot(data_.Path());
    }
    void TearDown() override {
        // Whatever the calls did, the data folder is never written.
        EXPECT_EQ(Snapshot(data_.Path()), before_);
    }
    TempDir data_, home_;
    const std::string user_ = home_ / "share/glorvane"; // made by the first write
    std::map<std::string, std::string> before_;
};

TEST_F(Overlay, ReadsUserThenDataAndWritesChangeOnlyTheUserFolder) {
    ScopedFolders folders(data_.Path(), user_);
    std::string text;
    ASSERT_TRUE(os::ReadFileBytes("data\\sfx\\bell.OGG", &text));
    EXPECT_EQ(text, "ogg");

    // A write makes the user folder and the folders in it.
    FILE* f = os::Open("Data\\Sfx\\Bell.wav", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("decoded", f);
    std::fclose(f);
    EXPECT_EQ(ReadFile(user_ + "/Data/Sfx/Bell.wav"), "decoded");

    // An update starts from the data folder's bytes.
    f = os::Open("Data\\Sfx\\Drum.wav", "r+b");
    ASSERT_NE(f, nullptr);
    std::fputs("CH", f);
    std::fclose(f);
    EXPECT_EQ(ReadFile(user_ + "/Data/Sfx/Drum.wav"), "CHipped");
    ASSERT_TRUE(os::ReadFileBytes("Data\\Sfx\\Drum.wav", &text));
    EXPECT_EQ(text, "CHipped");

    // Ini: the shipped value reads until the player's own is written.
    EXPECT_EQ(os::GetProfileString("Sound", "Volume", "", "Data\\Config\\Options.ini"), "5");
    ASSERT_TRUE(os::WriteProfileString("Sound", "Volume", "9", "Data\\Config\\Options.ini"));
    EXPECT_EQ(os::GetProfileString("Sound", "Volume", "", "Data\\Config\\Options.ini"), "9");
    EXPECT_EQ(ReadFile(user_ + "/Data/Config/Options.ini"), "[Sound]\nVolume=9\n");
    // Another program's hand, between two reads: the player's file taken away
    // shows the shipped value again, one put back is read.
    fs::remove(user_ + "/Data/Config/Options.ini");
    EXPECT_EQ(os::GetProfileString("Sound", "Volume", "", "Data\\Config\\Options.ini"), "5");
    WriteFile(user_ + "/Data/Config/Options.ini", "[Sound]\nVolume=7\n");
    EXPECT_EQ(os::GetProfileString("Sound", "Volume", "", "Data\\Config\\Options.ini"), "7");

    // A listing shows both folders, a name both have once.
    WriteFile(user_ + "/Data/Sfx/Bell.ogg", "mine");
    std::vector<os::DirEntry> list;
    ASSERT_TRUE(os::ListDir("Data\\Sfx\\*.*", &list));
    std::vector<std::string> names;
    for (const auto& e : list)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Bell.ogg", "Bell.wav", "Drum.wav", "Gong.ogg"}));

    // Removing takes the user folder's file; the shipped one shows again.
    EXPECT_TRUE(os::RemoveFile("Data\\Sfx\\Bell.ogg"));
    ASSERT_TRUE(os::ReadFileBytes("Data\\Sfx\\Bell.ogg", &text));
    EXPECT_EQ(text, "ogg");
    EXPECT_FALSE(os::RemoveFile("Data\\Sfx\\Drum.ogg"));

    // A folder only the data folder has takes a new folder in the user folder.
    EXPECT_FALSE(os::CreateDir("Data\\Sfx"));
    EXPECT_TRUE(os::CreateDir("Data\\Config\\New"));
    EXPECT_TRUE(fs::is_directory(user_ + "/Data/Config/New"));
    // Folders are made where the writes go, whatever the data folder has.
    EXPECT_TRUE(os::MakeFolders("Data\\Sfx\\Cut"));
    EXPECT_TRUE(fs::is_directory(user_ + "/Data/Sfx/Cut"));
    EXPECT_EQ(os::ResolveWriteTarget("Data\\Sfx"), user_ + "/Data/Sfx");

    // A safe write's temporary goes beside its target in the user folder; a
    // stale one there goes first.
    WriteFile(user_ + "/Data/Config/Options.tmp", "stale");
    EXPECT_TRUE(os::WriteFileSafely("Data\\Config\\Options.ini", "new"));
    EXPECT_EQ(ReadFile(user_ + "/Data/Config/Options.ini"), "new");
    EXPECT_FALSE(fs::exists(user_ + "/Data/Config/Options.tmp"));
}

using Outcome = os::OldFilesCopy::Outcome;

using Block = os::OldFilesCopy::Block;

os::OldFilesCopy CopyOldFiles() {
    return os::CopyOldGameFiles({"Players\\", "Data\\Config\\Options.ini", "Data\\GameData\\"});
}
Outcome CopyOld() {
    return CopyOldFiles().outcome;
}

TEST_F(Overlay, PlayersLiveInTheUserFolderAndOldOnesAreCopiedOnce) {
    ScopedFolders folders(data_.Path(), user_);
    // The data folder's players are not the user's: a player deleted in the
    // user folder must not come back from there.
    std::vector<os::DirEntry> list;
    EXPECT_FALSE(os::ListDir("Players\\*.*", &list));
    EXPECT_EQ(os::Open("Players\\Old\\Quest.sav", "rb"), nullptr);

    // A link among the old players is neither copied nor walked into: it
    // may lead anywhere, the whole disk included.
    fs::create_directory_symlink(data_ / "Data", data_ / "Players/Old/Linked");
    before_ = Snapshot(data_.Path());
    ASSERT_EQ(CopyOld(), Outcome::Copied);
    EXPECT_FALSE(fs::exists(fs::symlink_status(user_ + "/Players/Old/Linked")));
    EXPECT_EQ(ReadFile(user_ + "/Players/Old/Quest.sav"), "old");
    EXPECT_EQ(ReadFile(user_ + "/Data/Config/Options.ini"), "[Sound]\nVolume=5\n");
    ASSERT_TRUE(os::ListDir("Players\\*.*", &list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Old");

    // Once the user folder has players, nothing is copied again, even after
    // they are all deleted.
    EXPECT_EQ(CopyOld(), Outcome::Nothing);
    EXPECT_TRUE(os::RemoveTree("Players\\Old"));
    EXPECT_EQ(CopyOld(), Outcome::Nothing);
    EXPECT_FALSE(fs::exists(user_ + "/Players/Old"));
}

// A copy that fails at any one file leaves nothing of itself in the user
// folder, and the next start copies the whole set; so does one a killed game
// left half made in its staging folder.
TEST_F(Overlay, OldFilesAreCopiedWholeOrNotAtAll) {
    fs::create_directories(data_ / "Players/Ann/Sub");
    fs::create_directories(data_ / "Data/GameData");
    WriteFile(data_ / "Players/Ann/Settings.ini", "[Main]\n");
    WriteFile(data_ / "Players/Ann/Sub/Note.txt", "note");
    WriteFile(data_ / "Data/GameData/Game0.tbl", "scores");
    // What the old game left writable only: the player's copy must be readable.
    fs::permissions(data_ / "Players/Old/Quest.sav", fs::perms::owner_write);
    before_ = Snapshot(data_.Path());
    std::map<std::string, std::string> whole;
    for (const auto& [name, bytes] : before_)
        if (name.starts_with("Players") || name.starts_with("Data/GameData") ||
            name.starts_with("Data/Config"))
            whole[name] = bytes;
    whole["Data"] = "<folder>";
    ScopedFolders folders(data_.Path(), user_);
    const std::string staging = user_ + os::kCopyStagingSuffix;

    int files = 0;
    for (int failAt = 0;; ++failAt) {
        SCOPED_TRACE(failAt);
        int seen = 0;
        std::string failed;
        os::FailOldFileCopyWhen([&](const std::string& file) {
            if (seen++ != failAt)
                return false;
            failed = file;
            return true;
        });
        const os::OldFilesCopy copy = os::CopyOldGameFiles(
            {"Players\\", "Data\\Config\\Options.ini", "Data\\GameData\\"});
        os::FailOldFileCopyWhen(nullptr);
        if (failed.empty()) {
            files = seen;
            EXPECT_EQ(copy.outcome, Outcome::Copied);
            break;
        }
        EXPECT_EQ(copy.outcome, Outcome::Failed);
        EXPECT_EQ(copy.block, Block::Unreadable);
        EXPECT_EQ(copy.problem, "cannot read " + failed + " (" + std::strerror(EACCES) + ")");
        EXPECT_FALSE(fs::exists(user_ + "/Players"));
        EXPECT_FALSE(fs::exists(user_ + "/Data"));
        EXPECT_FALSE(fs::exists(staging));
    }
    EXPECT_EQ(files, 5);
    EXPECT_EQ(Snapshot(user_), whole);
    EXPECT_TRUE((fs::status(user_ + "/Players/Old/Quest.sav").permissions() &
                 fs::perms::owner_read) != fs::perms::none);

    // A game killed in the middle: a staging folder with a file cut short, and
    // one file moved into place before the players' folder was.
    fs::remove_all(user_ + "/Players");
    fs::remove_all(user_ + "/Data/GameData");
    fs::create_directories(staging + "/Players/Old");
    WriteFile(staging + "/" + os::kCopyStagingMark, "");
    WriteFile(staging + "/Players/Old/Quest.sav", "ol");
    fs::permissions(staging + "/Players/Old/Quest.sav", fs::perms::owner_write);
    EXPECT_EQ(CopyOld(), Outcome::Copied);
    EXPECT_EQ(Snapshot(user_), whole);
    EXPECT_FALSE(fs::exists(staging));
    // A staging folder is thrown away even when nothing is left to copy.
    fs::create_directories(staging + "/Players");
    WriteFile(staging + "/" + os::kCopyStagingMark, "");
    EXPECT_EQ(CopyOld(), Outcome::Nothing);
    EXPECT_FALSE(fs::exists(staging));

    // A folder of that name the game did not mark is someone else's: it
    // stays as it is and the copy waits for it (an empty one, as a game
    // killed before marking it leaves, goes).
    fs::remove_all(user_);
    fs::create_directories(staging);
    EXPECT_EQ(CopyOld(), Outcome::Copied);
    fs::remove_all(user_);
    fs::create_directories(staging + "/Mine");
    WriteFile(staging + "/Mine/Letter.txt", "dear");
    const std::map<std::string, std::string> mine = Snapshot(staging);
    EXPECT_EQ(CopyOldFiles().block, Block::InTheWay);
    EXPECT_EQ(Snapshot(staging), mine);
    EXPECT_FALSE(fs::exists(user_ + "/Players"));
    EXPECT_EQ(CopyOld(), Outcome::Failed);
    EXPECT_EQ(Snapshot(staging), mine);
    // Meanwhile a new player is made; once the folder is out of the way the
    // copy owed is made all the same, beside him.
    fs::remove_all(staging);
    fs::create_directories(user_ + "/Players/New");
    EXPECT_EQ(CopyOld(), Outcome::Copied);
    EXPECT_EQ(ReadFile(user_ + "/Players/Old/Quest.sav"), "old");
    EXPECT_TRUE(fs::is_directory(user_ + "/Players/New"));
    EXPECT_FALSE(fs::exists(user_ + "/" + os::kCopyOwedNote));
    EXPECT_EQ(CopyOld(), Outcome::Nothing);

    // A disk that takes none of the copied bytes: the copy fails rather than
    // bring the players over without their files.
    fs::remove_all(user_);
    {
        ScopedFileSizeLimit full(0);
        const os::OldFilesCopy copy = CopyOldFiles();
        EXPECT_EQ(copy.outcome, Outcome::Failed);
        EXPECT_EQ(copy.block, Block::Unwritable);
        EXPECT_EQ(copy.error, EFBIG);
    }
    EXPECT_FALSE(fs::exists(user_ + "/Players"));
    EXPECT_FALSE(fs::exists(staging));
}

// A user folder inside the data folder's players' folder: the copy leaves out
// the user folder and its own staging folder instead of copying into itself.
TEST_F(Overlay, AUserFolderInsideTheOldPlayersIsNotCopiedIntoItself) {
    const std::string user = data_ / "Players/x";
    {
        ScopedFolders folders(data_.Path(), user);
        fs::create_directories(user);
        WriteFile(user + "/Objects.log", "log");
        ASSERT_EQ(CopyOld(), Outcome::Copied);
        EXPECT_EQ(Snapshot(user + "/Players"), (std::map<std::string, std::string>{
                                                   {"Old", "<folder>"}, {"Old/Quest.sav", "old"}}));
        EXPECT_FALSE(fs::exists(user + os::kCopyStagingSuffix));
    }
    fs::remove_all(user);
}

// An install of an earlier build into ~/.local left its data where the user
// folder now is: what the data folder ships goes aside, whatever the case of
// its name and whether a file or a folder stands there, a link without what
// it leads to; the players' files stay, and the shipped files are read
// again. A user folder that is not that install's place, or holds only a
// player's own picture, is left alone; so is one that is the data folder.
TEST_F(Overlay, AnEarlierInstallInTheUserFolderIsSetAsideAndThePlayersFilesKept) {
    ScopedFolders folders(data_.Path(), user_);
    const char* marks[] = {"Data/Fonts", "Data/Forms", "Data/Lvl", "Data/Txt", "Music", "fsdata"};
    for (const char* mark : marks)
        fs::create_directories(data_ / mark);
    fs::create_directories(data_ / "Data/Gfx/Menu");
    WriteFile(data_ / "Data/Gfx/Logo.png", "new");
    WriteFile(data_ / "Data/Gfx/Menu/Title.png", "new");
    WriteFile(data_ / "Data/Forms/Help.uxf", "new");
    WriteFile(data_ / "Data/Txt/Strings.txt", "new");
    before_ = Snapshot(data_.Path());
    const std::string bin = home_ / "bin"; // bin/../share/glorvane is the user folder
    const auto setAside = [](const std::string& exeFolder) {
        return os::SetAsideEarlierInstall(
            exeFolder, {"Players\\", "Data\\Config\\Options.ini", "Data\\GameData\\"});
    };
    fs::create_directories(user_ + "/Data/Gfx");
    WriteFile(user_ + "/Data/Gfx/Logo.png", "mine");
    EXPECT_EQ(setAside(bin).Told(), std::vector<std::string>{});
    const auto earlierInstall = [&] {
        for (const char* mark : marks)
            fs::create_directories(user_ + "/" + mark);
        for (const char* folder : {"Data/Gfx", "Data/Config", "Data/Sfx", "Data/Txt/Strings.txt"})
            fs::create_directories(user_ + "/" + folder);
        WriteFile(user_ + "/Data/Sfx/Bell.ogg", "old");
        WriteFile(user_ + "/Data/Sfx/Drum.wav", "old");
        WriteFile(user_ + "/Data/Forms/HELP.UXF", "old");
        WriteFile(user_ + "/Data/Txt/Strings.txt/Old.txt", "old");
    };
    earlierInstall();
    fs::create_directories(user_ + "/Players/Old");
    fs::create_directories(home_ / "outside");
    WriteFile(home_ / "outside/Title.png", "outside");
    fs::create_directory_symlink(home_ / "outside", user_ + "/Data/Gfx/Menu");
    WriteFile(user_ + "/Data/Config/Options.ini", "[Sound]\nVolume=9\n");
    WriteFile(user_ + "/Players/Old/Quest.sav", "mine");
    WriteFile(user_ + "/Data/Sfx/Bell.wav", "decoded");
    EXPECT_EQ(setAside(home_ / "elsewhere/bin").Told(), std::vector<std::string>{});
    // Nor when the data folder is named as the user folder, or reached by a link.
    for (const std::string& data : {user_, home_ / "link"}) {
        fs::create_directory_symlink(user_, home_ / "link");
        ScopedFolders meet(data, user_);
        EXPECT_TRUE(setAside(bin).aside.empty());
        fs::remove(home_ / "link");
    }
    ScopedFolders again(data_.Path(), user_);
    const std::string aside = user_ + "/EarlierInstall";
    EXPECT_EQ(setAside(bin).Told(),
              (std::vector<std::string>{
                  "Moved 6 files an earlier install left in the user folder " + user_ +
                      ", where they stood over this release's data, to " + aside + ":",
                  "    Data/Forms/HELP.UXF", "    Data/Gfx/Logo.png", "    Data/Gfx/Menu",
                  "    Data/Sfx/Bell.ogg", "    Data/Sfx/Drum.wav", "    Data/Txt/Strings.txt"}));
    const std::map<std::string, std::string> after = {
        {"Data", "<folder>"},
        {"Data/Config", "<folder>"},
        {"Data/Config/Options.ini", "[Sound]\nVolume=9\n"},
        {"Data/Sfx", "<folder>"},
        {"Data/Sfx/Bell.wav", "decoded"},
        {"Players", "<folder>"},
        {"Players/Old", "<folder>"},
        {"Players/Old/Quest.sav", "mine"},
        {"EarlierInstall", "<folder>"},
        {"EarlierInstall/Data", "<folder>"},
        {"EarlierInstall/Data/Forms", "<folder>"},
        {"EarlierInstall/Data/Forms/HELP.UXF", "old"},
        {"EarlierInstall/Data/Gfx", "<folder>"},
        {"EarlierInstall/Data/Gfx/Logo.png", "mine"},
        {"EarlierInstall/Data/Gfx/Menu", "<folder>"},
        {"EarlierInstall/Data/Sfx", "<folder>"},
        {"EarlierInstall/Data/Sfx/Bell.ogg", "old"},
        {"EarlierInstall/Data/Sfx/Drum.wav", "old"},
        {"EarlierInstall/Data/Txt", "<folder>"},
        {"EarlierInstall/Data/Txt/Strings.txt", "<folder>"},
        {"EarlierInstall/Data/Txt/Strings.txt/Old.txt", "old"}};
    EXPECT_EQ(Snapshot(user_), after);
    EXPECT_TRUE(fs::is_symlink(aside + "/Data/Gfx/Menu"));
    EXPECT_EQ(ReadFile(home_ / "outside/Title.png"), "outside");
    for (const char* shipped : {"Data\\Sfx\\Bell.ogg", "Data\\Forms\\Help.uxf"}) {
        std::string text;
        EXPECT_TRUE(os::ReadFileBytes(shipped, &text)) << shipped;
        EXPECT_NE(text, "old") << shipped;
    }
    EXPECT_EQ(setAside(bin).Told(), std::vector<std::string>{});

    // The same install put there again: a second folder, not the first.
    earlierInstall();
    const std::map<std::string, std::string> first = Snapshot(aside);
    EXPECT_EQ(setAside(bin).aside, user_ + "/EarlierInstall-2");
    EXPECT_EQ(Snapshot(aside), first);
    EXPECT_EQ(ReadFile(user_ + "/EarlierInstall-2/Data/Forms/HELP.UXF"), "old");

    // Once more, with a folder the player cannot write in: what stands there
    // stays, is told (on the terminal the first few by name, then how many
    // more), and goes at the next start into the same folder.
    earlierInstall();
    std::vector<std::string> forms;
    for (const char* form : {"A.uxf", "B.uxf", "C.uxf", "D.uxf", "E.uxf", "F.uxf"}) {
        forms.push_back(std::string("Data/Forms/") + form);
        WriteFile(data_ / forms.back(), "new");
        WriteFile(user_ + "/" + forms.back(), "old");
    }
    forms.push_back("Data/Forms/HELP.UXF");
    before_ = Snapshot(data_.Path());
    fs::permissions(data_.Path(), fs::perms(0755));
    for (const std::string& above : {home_.Path(), home_ / "share"})
        fs::permissions(above, fs::perms(0711));
    for (const auto& e : fs::recursive_directory_iterator(user_))
        EXPECT_EQ(lchown(e.path().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    EXPECT_EQ(chown(user_.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    fs::permissions(user_ + "/Data/Forms", fs::perms(0555));
    const auto stuckAs = [&] {
        const os::EarlierInstallMove move = setAside(bin);
        std::string told = move.aside;
        for (const std::string& line : move.Unmoved())
            told += "\n" + line;
        return told;
    };
    const std::string third = user_ + "/EarlierInstall-3";
    const std::string stuck = third + "\nUnable to move " + user_ + "/Data/Forms/A.uxf (" +
                              std::strerror(EACCES) + "), which an earlier install left";
    EXPECT_EQ(AsUnprivileged(stuckAs).substr(0, stuck.size()), stuck);
    // Where the folder they go into cannot be made, that is why they stay.
    fs::permissions(user_ + "/Data/Forms", fs::perms(0755));
    fs::remove(third + "/Data/Forms");
    fs::permissions(third + "/Data", fs::perms(0555));
    const std::string told = AsUnprivileged(stuckAs);
    EXPECT_EQ(told.substr(0, stuck.size()), stuck);
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 6) << told;
    EXPECT_TRUE(told.ends_with("\nUnable to move 2 more files an earlier install left in the "
                               "user folder, which the game's log names"))
        << told;
    fs::permissions(third + "/Data", fs::perms(0755));
    const os::EarlierInstallMove finished = setAside(bin);
    EXPECT_EQ(finished.aside, third);
    EXPECT_EQ(finished.moved, forms);
    EXPECT_EQ(ReadFile(third + "/Data/Sfx/Bell.ogg"), "old");
    EXPECT_EQ(ReadFile(third + "/Data/Forms/HELP.UXF"), "old");
    EXPECT_FALSE(fs::exists(third + "/" + os::kEarlierInstallMark));
    EXPECT_FALSE(fs::exists(user_ + "/EarlierInstall-4"));

    // A link where the data ships a folder, through which the players' own
    // files are read: it stays, the files where it leads stay, and it is
    // told once in the log as kept on purpose: not as a file that could not
    // be moved, so neither the terminal nor the box at start tells it, now
    // or at the next start.
    earlierInstall();
    fs::create_directories(home_ / "my-config");
    fs::rename(user_ + "/Data/Config/Options.ini", home_ / "my-config/Options.ini");
    fs::remove(user_ + "/Data/Config");
    fs::create_directory_symlink(home_ / "my-config", user_ + "/Data/Config");
    const os::EarlierInstallMove linked = setAside(bin);
    EXPECT_TRUE(fs::is_symlink(user_ + "/Data/Config"));
    EXPECT_EQ(os::GetProfileString("Sound", "Volume", "", "Data\\Config\\Options.ini"), "9");
    const std::vector<std::string> linkedLog = linked.Told();
    EXPECT_EQ(std::count(linkedLog.begin(), linkedLog.end(),
                         "Kept the link " + user_ +
                             "/Data/Config, which stands over this release's data: the "
                             "players' own files are read through it"),
              1)
        << ::testing::PrintToString(linkedLog);
    EXPECT_TRUE(linked.stuck.empty()) << linked.stuck.front().first;
    EXPECT_EQ(linked.Unmoved(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(linked.aside + "/Data/Config"));
    EXPECT_EQ(ReadFile(linked.aside + "/Data/Forms/HELP.UXF"), "old");
    const os::EarlierInstallMove next = setAside(bin);
    EXPECT_TRUE(next.stuck.empty()) << next.stuck.front().first;
    EXPECT_EQ(next.Told(), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_symlink(user_ + "/Data/Config"));
    for (const auto& [name, bytes] : before_)
        EXPECT_TRUE(bytes == "<folder>" || name == "Data/Config/Options.ini" ||
                    name.starts_with("Players") || !FileExists(os::ResolveWriteTarget(name)))
            << "over the data: " << name;
}

// A data folder too long for one line of the error box goes on lines of its
// own, cut after a '/' (or anywhere in a name longer than a line), each
// within what the box holds; read one after another they give the folder.
// One too long for the box's few lines shows its head and its tail.
TEST(GameFolders, ALongDataFolderIsToldOnLinesTheBoxHolds) {
    const std::string part = "/" + std::string(49, 'd'); // a '/' every 50 characters
    std::string deep;
    for (int i = 0; i < 14; ++i)
        deep += part;
    const std::string folders[] = {
        part + part + part, // exactly a line
        part + part + part + part + "/tail",
        "/" + std::string(400, 'n'),
        part + "/" + std::string(200, 'n') + part,
        deep + "/tail",
    };
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder.size());
        ScopedFolders scoped(folder, "");
        os::FolderProblems problems;
        problems.dataFault = "does not exist";
        const std::vector<std::string> lines = os::StartFailureLines("no font", problems);
        std::vector<std::string> named; // the folder's lines (no blank in them)
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), line.find(' ') == std::string::npos ? os::kBoxFolderLength
                                                                       : os::kBoxLineLength)
                << line;
            if (!line.empty() && line.find(' ') == std::string::npos)
                named.push_back(line);
        }
        ASSERT_FALSE(named.empty());
        EXPECT_LE(named.size(), os::kBoxFolderLines)
            << "the box names the folder on " << named.size()
            << " lines: taller than a 768-pixel screen, its OK below the screen";
        std::string joined;
        for (const std::string& line : named)
            joined += line;
        EXPECT_TRUE(joined == folder || (named.size() == 3 && named[1] == "..." &&
                                         folder.starts_with(named.front()) &&
                                         folder.ends_with(named.back())))
            << "the box names another folder: " << ::testing::PrintToString(named);
    }
}

// A user folder the player cannot write in, or cannot make, is told at start,
// before anything is lost in it. As root every folder could be written, so
// the check runs as a player without root's rights.
// Nor is anything the game writes meanwhile put into the data folder, which
// the player may write in, even when the user folder's name differs from the
// data folder's in case alone.
TEST(GameFolders, AUserFolderThePlayerCannotWriteInIsTold) {
    TempDir t;
    fs::create_directories(t / "open");
    fs::create_directories(t / "shut/glorvane/Data/Config");
    const std::string options = t / "shut/glorvane/Data/Config/Options.ini";
    WriteFile(options, "[Settings]\nWidth=640\n");
    for (const char* mine : {"shut/glorvane", "shut/glorvane/Data", "shut/glorvane/Data/Config"})
        fs::permissions(t / mine, fs::perms(0777));
    fs::permissions(options, fs::perms(0666));
    fs::permissions(t.Path(), fs::perms(0711));
    fs::permissions(t / "open", fs::perms(0777));
    fs::permissions(t / "shut", fs::perms(0555));
    struct Row {
        std::string user, fault;
    };
    const Row rows[] = {
        {t / "open", ""},
        {t / "open/new", ""},
        {t / "shut", " cannot be written (Permission denied)"},
        {t / "shut/new", " cannot be made (Permission denied)"},
        {t / "shut/Glorvane", " cannot be made (Permission denied)"},
    };
    for (const Row& r : rows) {
        ScopedFolders folders(t / "shut/glorvane", r.user);
        const std::string told = AsUnprivileged([] {
            const std::string problem = os::CheckGameFolders().user;
            os::WriteProfileString("Settings", "Width", "800", "Data\\Config\\Options.ini");
            return problem;
        });
        EXPECT_EQ(told.substr(0, told.find(':')),
                  r.fault.empty() ? "" : "The user folder " + r.user + r.fault);
        EXPECT_EQ(ReadFile(options), "[Settings]\nWidth=640\n") << r.user;
    }
    fs::permissions(t / "shut", fs::perms(0755));
}

TEST_F(Overlay, UnsetFoldersMeanTheWorkingDirectoryAlone) {
    ScopedCwd cwd(data_.Path());
    std::string text;
    ASSERT_TRUE(os::ReadFileBytes("Players\\Old\\Quest.sav", &text));
    EXPECT_EQ(text, "old");
    EXPECT_EQ(os::CopyOldGameFiles({"Players\\"}).outcome, Outcome::Nothing);
}

} // namespace
