#pragma once
// A game killed in the middle of a save leaves the save's temporary file
// behind, and a player file may be a link to a file outside the game: every
// later save must step over the one and replace the other, never writing
// through it. The files are named as the game names them; the file layer
// places them.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/DataPaths.h"
#include "platform/os/Dir.h"
#include "platform/os/Path.h"
#include "playerdata/ProfileList.h"
#include "support/TempDir.h"

namespace testsupport {

// A fresh game folder as the current folder, with the profile "Ann" in it.
struct StaleSaves {
    StaleSaves() {
        EXPECT_TRUE(os::CreateDir(Paths.DataPath) && os::CreateDir(Paths.GameDataPath) &&
                    os::CreateDir(Paths.PlayersPath));
        CProfileList profiles(Paths.PlayersPath);
        EXPECT_GE(profiles.CreateProfile("Ann"), 0);
        Folder = profiles.FolderOf("Ann");
        WriteFile(Outside, "not the game's");
    }

    // Leaves a killed save's temporary file beside `path` and a link to a file
    // outside the game in its place, then saves (and reads back) twice.
    void Check(const std::string& path, const std::function<bool()>& saveAndReadBack) const {
        FILE* stale = os::Open(os::TemporaryPathFor(path), "wb");
        ASSERT_NE(stale, nullptr);
        std::fputs("half a save", stale);
        std::fclose(stale);
        const std::string target = os::ResolveWritePath(path);
        std::filesystem::remove(target);
        std::filesystem::create_symlink(Outside, target);
        EXPECT_TRUE(saveAndReadBack());
        EXPECT_FALSE(std::filesystem::is_symlink(target));
        EXPECT_EQ(ReadFile(Outside), "not the game's");
        EXPECT_TRUE(saveAndReadBack()) << "and again";
    }

    TempDir Dir;
    ScopedCwd Cwd{Dir.Path()};
    const CDataPaths Paths;
    std::string Folder;
    const std::string Outside = Dir.Path() + "/Outside.txt";
};

} // namespace testsupport
