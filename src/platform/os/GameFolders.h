#pragma once
// Where the game's files live: the data and the user folder are found here
// for this process and named to Path.h, which lays the user folder over the
// data folder (see there); the files an older game wrote into its data folder
// are copied over once.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/Path.h"

namespace os {

// Environment variable naming the data folder outright.
constexpr const char* kDataFolderVariable = "GLORVANE_DATA_DIR";
// Environment variable naming the user folder outright.
constexpr const char* kUserFolderVariable = "GLORVANE_USER_DIR";
// Environment variable naming the cache folder outright.
constexpr const char* kCacheFolderVariable = "GLORVANE_CACHE_DIR";
// The data folder of an install, relative to the executable's folder (bin/,
// or games/ in the Debian package), so that a moved prefix still works. Below
// share/games, where a packager keeps games' data, it never meets the user
// folder, $XDG_DATA_HOME/glorvane, which is <prefix>/share/glorvane for an
// install into ~/.local.
constexpr const char* kInstalledDataFolder = "../share/games/glorvane";
// Where builds before put the data of an install: in an install into ~/.local
// that is the user folder itself (see SetAsideEarlierInstall).
constexpr const char* kEarlierInstalledDataFolder = "../share/glorvane";
// What an earlier install left in the user folder is moved into this folder
// in it (a number follows when it is there already).
constexpr const char* kEarlierInstallFolder = "EarlierInstall";
// The user folder inside $XDG_DATA_HOME and the cache folder inside
// $XDG_CACHE_HOME (or their defaults below the home folder).
constexpr const char* kUserFolderName = "glorvane";
// What a folder holds when it holds the game's data.
constexpr const char* kDataMarker = "Data";
// What the folder finding looks at; empty strings stand for unset variables.
struct FolderEnvironment {
    std::string dataOverride;    // GLORVANE_DATA_DIR
    std::string userOverride;    // GLORVANE_USER_DIR
    std::string xdgDataHome;     // XDG_DATA_HOME
    std::string home;            // HOME, else the password database's home folder
    std::string exeFolder;       // the folder of /proc/self/exe
    std::string cacheOverride{}; // GLORVANE_CACHE_DIR; unset unless given
    std::string xdgCacheHome{};  // XDG_CACHE_HOME; unset unless given
};

// The environment of this process.
FolderEnvironment ReadFolderEnvironment();

// The data folder: the override; else the executable's folder when it holds
// the game's data (a "Data" folder, as in a build's game folder); else the
// installed data folder beside the executable's bin/. `holdsData` is asked
// about the executable's folder.
std::string ChooseDataFolder(const FolderEnvironment& env,
                             const std::function<bool(const std::string&)>& holdsData);
// The user folder: the override; else $XDG_DATA_HOME/glorvane when that is an
// absolute path; else $HOME/.local/share/glorvane.
std::string ChooseUserFolder(const FolderEnvironment& env);

// The cache folder, for what the game can make again from its data (the
// decoded sounds): the override; else $XDG_CACHE_HOME/glorvane when that is
// an absolute path; else $HOME/.cache/glorvane.
std::string ChooseCacheFolder(const FolderEnvironment& env);

// True when `folder` holds a "Data" folder.
bool HoldsGameData(const std::string& folder);

// Names the cache folder (absolute, no trailing '/'); empty: none, and what
// would be cached is kept beside the data it is made from.
void SetCacheFolder(std::string cacheFolder);
// SetGameFolders and SetCacheFolder with the folders ChooseDataFolder,
// ChooseUserFolder and ChooseCacheFolder find for this process.
void UseFoundGameFolders();

// The cache folder last set (empty when unset).
const std::string& CacheFolder();

// Brings the files an older game wrote into its data folder over to the user
// folder, once: when the user folder has no players folder and the data
// folder's holds anything, each of `gamePaths` (files or folders, the players
// folder among them) that the data folder has and the user folder lacks is
// copied (regular files and folders; links are left). The data folder is left
// as it was.
//
// The copy is whole or not at all: it is built in a staging folder beside the
// user folder (its name followed by kCopyStagingSuffix, marked inside as the
// game's own), each file written safely (SafeWrite.h), and moved into the
// user folder only when complete, the players folder last, so that its
// presence means a finished copy. A marked staging folder found at the start
// is an unfinished copy a killed game left; it is thrown away. A folder of
// that name the game did not mark is left as it is (an empty one excepted),
// and the copy fails while it is there. What is copied never includes the
// user folder or the staging folder, even when they lie in the data folder.
//
// A copy that fails changes nothing the game reads, and leaves the note
// kCopyOwedNote in the user folder: until a copy succeeds, every start copies
// again even though the player has made a players folder since. A player of
// the same name (in any case) already there is kept whole, never copied over
// or mixed; the note goes once the copy is made.
struct OldFilesCopy {
    enum class Outcome { Nothing, Copied, Failed };
    // What stopped a copy that failed: a file of the older game that cannot
    // be read, the user folder that cannot take the copy (a full disk, no
    // right to write), or a folder the game did not make at the staging name.
    enum class Block { None, Unreadable, Unwritable, InTheWay };
    Outcome outcome = Outcome::Nothing;
    Block block = Block::None;
    int error = 0;       // when Failed: the system's reason (an errno value), 0 for InTheWay
    std::string problem; // when Failed: what went wrong, naming the file and why
    std::string file;    // when Failed: the file or folder that stopped the copy
    std::string folder;  // the older game's players folder
};
constexpr const char* kCopyStagingSuffix = ".copying";
constexpr const char* kCopyStagingMark = ".glorvane-staging"; // inside the staging folder
constexpr const char* kCopyOwedNote = "OldPlayersNotCopied.txt";
OldFilesCopy CopyOldGameFiles(std::initializer_list<std::string_view> gamePaths);

// An install of an earlier build into the same prefix put the game's data
// where the user folder now is (kEarlierInstalledDataFolder from
// `exeFolder`), and there the old data would stand over this release's. When
// the user folder is that folder and holds the folders only such an install
// puts there (the pictures, fonts, forms, levels, texts, music and splash
// folders, which the game never writes), everything in it that stands where
// the data folder ships a file (matched in any case, as the game reads it: a
// file, a folder or a link) is moved into a new kEarlierInstallFolder in it,
// and so is a link where the data folder ships a folder; nothing is ever
// moved through a link. The folders it leaves empty are removed. Never moved:
// what `playersFiles` (files or folders, as CopyOldGameFiles takes them)
// name, and anything the data folder does not ship. A link over a release
// folder through which the players' own files are read is kept on purpose:
// the players would seem gone without it; it is told once, in the log, and
// does not hold the move open. Nothing at all when the user and the data
// folder meet (FolderCheck.h).
//
// The folder is marked (kEarlierInstallMark) until everything is moved: a
// move cut short (a kill, a folder that cannot be written, a full disk) goes
// on into that same folder at every start until it is done. A later earlier
// install put there again goes into a new, numbered folder.
struct EarlierInstallMove {
    std::string aside;              // the folder the files went into; empty when none
    std::vector<std::string> moved; // what was moved, as named below the user folder
    // What still stands over the data and why (an errno value): the first
    // for the box at start, every one for the log, the first few for the
    // terminal.
    std::vector<std::pair<std::string, int>> stuck;
    // The links over the data left where they are because the players' own
    // files are read through them (full paths).
    std::vector<std::string> kept;
    // The lines for the log: what was moved, name by name, then the links
    // kept, then what could not be moved.
    std::vector<std::string> Told() const;
    // The lines for the terminal: what was not moved, the first
    // kUnmovedNamed by name and then how many more (a full disk leaves
    // hundreds, which the log names).
    std::vector<std::string> Unmoved() const;
};
constexpr size_t kUnmovedNamed = 5;
constexpr const char* kEarlierInstallMark = ".glorvane-unfinished";
EarlierInstallMove SetAsideEarlierInstall(const std::string& exeFolder,
                                          std::initializer_list<std::string_view> playersFiles);

// For tests: the open of every file for which `fails` (given its path in the
// data folder) answers true fails as that of a file that cannot be read does.
// Null: none fails.
void FailOldFileCopyWhen(std::function<bool(const std::string&)> fails);

} // namespace os
