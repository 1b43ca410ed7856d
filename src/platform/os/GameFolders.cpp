#include "platform/os/GameFolders.h"

#include "platform/os/Ascii.h"
#include "platform/os/Dir.h"
#include "platform/os/FolderCheck.h"
#include "platform/os/Path.h"
#include "platform/os/SafeWrite.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace os {
namespace {

namespace fs = std::filesystem;

struct Folders {
    const std::string& data;
    const std::string& user;
};

Folders TheFolders() {
    return {DataFolder(), UserFolder()};
}

// What may be made again from the data (the decoded sounds); kept apart from
// the players' files so that clearing a cache loses nothing a player earned.
std::string& TheCacheFolder() {
    static std::string folder;
    return folder;
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// An absolute, lexically normal path without a trailing '/'.
std::string Normal(const std::string& path) {
    if (path.empty())
        return path;
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec)
        p = path;
    std::string out = p.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasEntries(std::string_view gamePattern) {
    std::vector<DirEntry> entries;
    return ListDir(gamePattern, &entries) && !entries.empty();
}

std::function<bool(const std::string&)>& CopyFault() {
    static std::function<bool(const std::string&)> fails;
    return fails;
}

// The open of an older game's file for the copy; a file a test names fails
// here as one that cannot be read does.
int OpenOldFile(const std::string& path) {
    if (CopyFault() && CopyFault()(path)) {
        errno = EACCES;
        return -1;
    }
    return open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

// A file descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    bool Close() {
        const bool ok = fd_ < 0 || close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int fd_;
};

// One run of the copy of an older game's files into the staging folder and
// from there into the user folder (see CopyOldGameFiles).
class OldCopy {
public:
    using Block = OldFilesCopy::Block;
    static constexpr Block Unreadable = Block::Unreadable, Unwritable = Block::Unwritable,
                           InTheWay = Block::InTheWay;

    explicit OldCopy(std::string stagingFolder) : staging(std::move(stagingFolder)) {}

    // A folder never walked into: what the copy writes.
    void LeaveOut(const std::string& folder) {
        struct stat st;
        if (stat(folder.c_str(), &st) == 0)
            leftOut_.emplace_back(st.st_dev, st.st_ino);
    }

    // Copies a file or a folder tree; links and other special files are left
    // out. False at the first thing that fails.
    bool Tree(const std::string& from, const std::string& to) {
        struct stat st;
        if (lstat(from.c_str(), &st) != 0)
            return errno == ENOENT || Fail(Unreadable, "cannot read ", from);
        if (S_ISREG(st.st_mode))
            return File(from, to);
        if (!S_ISDIR(st.st_mode) ||
            std::find(leftOut_.begin(), leftOut_.end(), std::pair(st.st_dev, st.st_ino)) !=
                leftOut_.end())
            return true;
        if (mkdir(to.c_str(), 0777) != 0 && errno != EEXIST)
            return Fail(Unwritable, "cannot make ", to);
        std::vector<std::string> names;
        DIR* dir = opendir(from.c_str());
        if (dir == nullptr)
            return Fail(Unreadable, "cannot read ", from);
        while (const dirent* e = readdir(dir))
            if (std::string_view name = e->d_name; name != "." && name != "..")
                names.emplace_back(name);
        closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            if (!Tree(from + "/" + name, to + "/" + name))
                return false;
        return true;
    }

    // Moves a staged file or folder to where the user folder keeps `gamePath`;
    // what the user folder has already stays as it is. A folder there takes
    // what it lacks from the staged one when `merge` is set; otherwise (a
    // player's own folder) it is kept whole, never mixed with another's files.
    bool MoveIntoPlace(const std::string& from, const std::string& gamePath, bool merge = true) {
        NoteFolderChange();
        const std::string target = ResolveWriteTarget(gamePath);
        struct stat there, staged;
        if (lstat(from.c_str(), &staged) != 0)
            return true;
        if (lstat(target.c_str(), &there) != 0) {
            std::error_code ec;
            fs::create_directories(fs::path(target).parent_path(), ec);
            return rename(from.c_str(), target.c_str()) == 0 ||
                   Fail(Unwritable, "cannot move to ", target);
        }
        if (!merge || !S_ISDIR(there.st_mode) || !S_ISDIR(staged.st_mode))
            return true;
        const bool players = MapPath(gamePath) == kPlayersFolder;
        std::vector<DirEntry> entries;
        ListDir(from + "/*", &entries);
        for (const DirEntry& e : entries)
            if (!MoveIntoPlace(from + "/" + e.name, gamePath + "/" + e.name, !players))
                return false;
        return true;
    }

    OldFilesCopy Failed(Block block, const char* what, const std::string& path) {
        Fail(block, what, path);
        return Result(OldFilesCopy::Outcome::Failed);
    }
    // Throws the staging folder away after a failure.
    OldFilesCopy Abandon() {
        RemoveTree(staging);
        return Result(OldFilesCopy::Outcome::Failed);
    }
    OldFilesCopy Result(OldFilesCopy::Outcome outcome) const {
        OldFilesCopy result;
        result.outcome = outcome;
        result.block = block_;
        result.error = error_;
        result.problem = problem_;
        result.file = file_;
        return result;
    }

    const std::string staging;

private:
    // Keeps the first failure, with errno as its reason (`error` when given).
    bool Fail(Block block, const char* what, const std::string& path, int error = -1) {
        if (problem_.empty()) {
            block_ = block;
            error_ = block == InTheWay ? 0 : error >= 0 ? error : errno;
            problem_ =
                what + path + (error_ != 0 ? " (" + std::string(std::strerror(error_)) + ")" : "");
            file_ = path;
        }
        return false;
    }

    // Copies one file through a safe write: a file cut short is never seen
    // under its own name in the staging folder. The player's copy is made
    // readable and writable for him whatever mode the old file had.
    bool File(const std::string& from, const std::string& to) {
        Fd in(OpenOldFile(from));
        if (in.Get() < 0)
            return Fail(Unreadable, "cannot read ", from);
        SafeWrite out(to);
        if (out.Open() == nullptr)
            return Fail(Unwritable, "cannot write ", to, out.Error());
        char buf[1 << 16];
        for (;;) {
            const ssize_t n = read(in.Get(), buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Fail(Unreadable, "cannot read ", from);
            if (n == 0)
                break;
            if (!out.Write(buf, static_cast<size_t>(n)))
                return Fail(Unwritable, "cannot write ", to, out.Error());
        }
        return out.Commit() || Fail(Unwritable, "cannot write ", to, out.Error());
    }

    std::vector<std::pair<dev_t, ino_t>> leftOut_;
    Block block_ = Block::None;
    int error_ = 0;
    std::string problem_;
    std::string file_;
};

} // namespace

FolderEnvironment ReadFolderEnvironment() {
    FolderEnvironment env;
    env.dataOverride = Variable(kDataFolderVariable);
    env.userOverride = Variable(kUserFolderVariable);
    env.xdgDataHome = Variable("XDG_DATA_HOME");
    env.cacheOverride = Variable(kCacheFolderVariable);
    env.xdgCacheHome = Variable("XDG_CACHE_HOME");
    env.home = Variable("HOME");
    if (env.home.empty())
        if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
            env.home = pw->pw_dir;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        env.exeFolder = exe.parent_path().string();
    return env;
}

std::string ChooseDataFolder(const FolderEnvironment& env,
                             const std::function<bool(const std::string&)>& holdsData) {
    if (!env.dataOverride.empty())
        return Normal(env.dataOverride);
    if (holdsData(env.exeFolder))
        return Normal(env.exeFolder);
    return Normal(env.exeFolder + "/" + kInstalledDataFolder);
}

namespace {

// A folder named by an override, else by an XDG base-directory variable (which
// is ignored when relative), else by its default below the home folder.
std::string XdgFolder(const std::string& override, const std::string& xdgHome,
                      const std::string& home, const char* homeDefault) {
    if (!override.empty())
        return Normal(override);
    if (!xdgHome.empty() && xdgHome[0] == '/')
        return Normal(xdgHome + "/" + kUserFolderName);
    return Normal(home + homeDefault + kUserFolderName);
}

} // namespace

std::string ChooseUserFolder(const FolderEnvironment& env) {
    return XdgFolder(env.userOverride, env.xdgDataHome, env.home, "/.local/share/");
}

std::string ChooseCacheFolder(const FolderEnvironment& env) {
    return XdgFolder(env.cacheOverride, env.xdgCacheHome, env.home, "/.cache/");
}

bool HoldsGameData(const std::string& folder) {
    return !folder.empty() && IsFolder(folder + "/" + kDataMarker);
}

void UseFoundGameFolders() {
    const FolderEnvironment env = ReadFolderEnvironment();
    SetGameFolders(ChooseDataFolder(env, HoldsGameData), ChooseUserFolder(env));
    SetCacheFolder(ChooseCacheFolder(env));
}

void SetCacheFolder(std::string cacheFolder) {
    TheCacheFolder() = Normal(cacheFolder);
}

const std::string& CacheFolder() {
    return TheCacheFolder();
}

void FailOldFileCopyWhen(std::function<bool(const std::string&)> fails) {
    CopyFault() = std::move(fails);
}

namespace {

// Makes the staging folder, marked as the copy's own.
bool MakeStaging(const std::string& staging) {
    if (mkdir(staging.c_str(), 0700) != 0)
        return false;
    const int fd = open((staging + "/" + kCopyStagingMark).c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && close(fd) == 0)
        return true;
    rmdir(staging.c_str());
    return false;
}

// Throws away a staging folder a killed game left. One without the mark goes
// only when it is empty (a game killed between making it and marking it);
// else it is not ours and stays. True when the name is free afterwards.
bool ClearStaging(const std::string& staging) {
    if (!NameExists(staging))
        return true;
    if (NameExists(staging + "/" + kCopyStagingMark))
        return RemoveTree(staging);
    return rmdir(staging.c_str()) == 0;
}

OldFilesCopy CopyOnce(const Folders& f, std::initializer_list<std::string_view> gamePaths,
                      bool owed) {
    OldCopy copy(f.user + kCopyStagingSuffix);
    const std::string players(kPlayersFolder);
    const bool stagingFree = ClearStaging(copy.staging);
    // A players' folder in the user folder, even an empty one, means the
    // player has been here: the old ones were copied or deleted since;
    // unless a copy that failed is still owed.
    if (IsFolder(ResolveWriteTarget(players)) && !owed)
        return {};
    if (!HasEntries(f.data + "/" + players + "/*"))
        return {};
    if (!stagingFree)
        return copy.Failed(
            OldFilesCopy::Block::InTheWay,
            "cannot copy through a folder that is not the game's own: ", copy.staging);
    std::error_code ec;
    fs::create_directories(f.user, ec);
    if (!MakeStaging(copy.staging))
        return copy.Failed(OldFilesCopy::Block::Unwritable, "cannot make ", copy.staging);
    copy.LeaveOut(f.user);
    copy.LeaveOut(copy.staging);
    std::vector<std::string> staged;
    for (std::string_view gamePath : gamePaths) {
        std::string mapped = MapPath(gamePath);
        while (!mapped.empty() && mapped.back() == '/')
            mapped.pop_back();
        if (mapped.empty() || mapped[0] == '/')
            continue;
        const std::string from = ResolveReadPath(f.data + "/" + mapped);
        if (!NameExists(from))
            continue;
        const std::string to = copy.staging + "/" + mapped;
        fs::create_directories(fs::path(to).parent_path(), ec);
        if (!copy.Tree(from, to))
            return copy.Abandon();
        const std::string top = mapped.substr(0, mapped.find('/'));
        if (std::find(staged.begin(), staged.end(), top) == staged.end())
            staged.push_back(top);
    }
    // The players' folder goes last: once it is there, the copy is done.
    std::stable_partition(staged.begin(), staged.end(),
                          [&](const std::string& top) { return top != players; });
    for (const std::string& top : staged)
        if (!copy.MoveIntoPlace(copy.staging + "/" + top, top))
            return copy.Abandon();
    RemoveTree(copy.staging);
    return copy.Result(OldFilesCopy::Outcome::Copied);
}

} // namespace

OldFilesCopy CopyOldGameFiles(std::initializer_list<std::string_view> gamePaths) {
    const Folders f = TheFolders();
    if (f.user.empty() || f.data == f.user)
        return {};
    const bool owed = NameExists(ResolveWriteTarget(kCopyOwedNote));
    OldFilesCopy copy = CopyOnce(f, gamePaths, owed);
    copy.folder = ResolveReadPath(f.data + "/" + std::string(kPlayersFolder));
    if (copy.outcome == OldFilesCopy::Outcome::Failed)
        WriteFileSafely(kCopyOwedNote,
                        "The players of " + copy.folder + " could not be copied here yet (" +
                            copy.problem + "). The game copies them at its next start; a "
                            "player made here meanwhile is kept, as is any of the same name.\n");
    else if (owed)
        RemoveFile(kCopyOwedNote);
    return copy;
}

namespace {

// The folders every install into <prefix>/share/glorvane put there and the
// game never writes in: all of them in the user folder mark it as such an
// install's data, not a player's own pictures laid over the data.
constexpr const char* kEarlierInstallMarks[] = {"Data/Fonts", "Data/Forms", "Data/Gfx", "Data/Lvl",
                                                "Data/Txt",   "Music",      "fsdata"};

bool IsRealFolder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the user folder holds the data an earlier install beside `exeFolder`
// put there.
bool HoldsEarlierInstall(const Folders& f, const std::string& exeFolder) {
    std::error_code ec, ec2;
    if (exeFolder.empty() || !HoldsGameData(f.data) ||
        fs::weakly_canonical(exeFolder + "/" + kEarlierInstalledDataFolder, ec) !=
            fs::weakly_canonical(f.user, ec2) ||
        ec || ec2)
        return false;
    for (const char* mark : kEarlierInstallMarks)
        if (!IsRealFolder(f.user + "/" + mark))
            return false;
    return true;
}

// A name in ASCII lower case: the key the game's reading matches names by.
std::string Folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

// Whether `path` (relative, '/'-separated) is or lies below one of `folders`.
bool Below(const std::string& path, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        if (path == folder || path.starts_with(folder + "/"))
            return true;
    return false;
}

// Whether one of `paths` lies below the folder `path`.
bool Above(const std::string& path, const std::vector<std::string>& paths) {
    for (const std::string& p : paths)
        if (p.starts_with(path + "/"))
            return true;
    return false;
}

std::string AsideFolder(const std::string& user, int n) {
    return user + "/" + kEarlierInstallFolder + (n > 1 ? "-" + std::to_string(n) : "");
}

constexpr int kAsideFolders = 100;

// The folder a move began and did not finish: the one still marked.
std::string UnfinishedAside(const std::string& user) {
    for (int n = 1; n < kAsideFolders; ++n)
        if (const std::string aside = AsideFolder(user, n);
            IsRealFolder(aside) && NameExists(aside + "/" + kEarlierInstallMark))
            return aside;
    return {};
}

// One run of the move of an earlier install's files out of the user folder
// (see SetAsideEarlierInstall): a walk of the user folder that never follows
// a link, matching each name against the data folder's in lower case.
class AsideMove {
public:
    AsideMove(const std::string& user, std::string aside) : user_(user) {
        result_.aside = std::move(aside);
    }

    // What the data folder ships, files and folders, and the players' own,
    // in lower case (sorted).
    std::vector<std::string> files, folders, kept;

    // Whether a move cut short goes on.
    bool Resuming() const { return !result_.aside.empty(); }

    void Walk(int dirFd, const std::string& rel) {
        std::vector<std::string> names;
        if (DIR* dir = fdopendir(dup(dirFd))) {
            while (const dirent* e = readdir(dir))
                if (std::string_view name = e->d_name; name != "." && name != "..")
                    names.emplace_back(name);
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string path = rel.empty() ? name : rel + "/" + name;
            const std::string key = Folded(path);
            struct stat st;
            if (Below(key, kept) || fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (std::binary_search(files.begin(), files.end(), key)) {
                Move(dirFd, name, path);
            } else if (!std::binary_search(folders.begin(), folders.end(), key)) {
                continue; // not the release's: the player's own
            } else if (S_ISDIR(st.st_mode)) {
                const int sub =
                    openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0) {
                    Stuck(path, errno);
                    continue;
                }
                Walk(sub, path);
                close(sub);
                unlinkat(dirFd, name.c_str(), AT_REMOVEDIR); // goes when left empty
            } else if (S_ISLNK(st.st_mode)) {
                // What it leads to stands over the release's folder: the link
                // goes, and whatever it leads to stays as it is; unless the
                // players' own files are read through it, which the player
                // set up and would seem to lose.
                if (Above(key, kept))
                    result_.kept.push_back(user_ + "/" + path);
                else
                    Move(dirFd, name, path);
            }
        }
    }

    EarlierInstallMove Finish() {
        // Done: the next earlier install goes into a folder of its own.
        if (result_.stuck.empty() && !result_.aside.empty())
            unlink((result_.aside + "/" + kEarlierInstallMark).c_str());
        return std::move(result_);
    }

private:
    void Stuck(const std::string& path, int error) {
        result_.stuck.emplace_back(user_ + "/" + path, error);
    }

    // A new folder for the move, marked as unfinished until it is done; why
    // none can be made (an errno value), 0 when it is there.
    int MakeAside() {
        if (!result_.aside.empty() || asideError_ != 0)
            return asideError_;
        for (int n = 1; n < kAsideFolders && asideError_ == 0; ++n) {
            const std::string aside = AsideFolder(user_, n);
            rmdir(aside.c_str()); // an empty one a game killed before it marked it
            if (mkdir(aside.c_str(), 0700) != 0) {
                asideError_ = errno == EEXIST ? 0 : errno;
                continue;
            }
            const int fd = open((aside + "/" + kEarlierInstallMark).c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0 && close(fd) == 0) {
                result_.aside = aside;
                return 0;
            }
            asideError_ = errno;
            rmdir(aside.c_str());
        }
        if (asideError_ == 0)
            asideError_ = EEXIST; // every number taken
        return asideError_;
    }

    void Move(int dirFd, const std::string& name, const std::string& path) {
        if (const int error = MakeAside()) {
            Stuck(path, error);
            return;
        }
        const std::string to = result_.aside + "/" + path;
        std::error_code ec;
        fs::create_directories(fs::path(to).parent_path(), ec);
        if (ec)
            Stuck(path, ec.value()); // the real reason: the rename would only say "missing"
        else if (NameExists(to))
            Stuck(path, EEXIST); // never over what an earlier run moved there
        else if (renameat(dirFd, name.c_str(), AT_FDCWD, to.c_str()) != 0)
            Stuck(path, errno);
        else
            result_.moved.push_back(path);
    }

    const std::string user_;
    int asideError_ = 0;
    EarlierInstallMove result_;
};

} // namespace

namespace {

std::string UnmovedLine(const std::string& path, int error) {
    return "Unable to move " + path + " (" + std::strerror(error) +
           "), which an earlier install left in the user folder: it stands over this "
           "release's data until the game moves it at a later start";
}

} // namespace

std::vector<std::string> EarlierInstallMove::Told() const {
    std::vector<std::string> told;
    if (!moved.empty()) {
        told.push_back("Moved " + std::to_string(moved.size()) +
                       " files an earlier install left in the user folder " +
                       fs::path(aside).parent_path().string() +
                       ", where they stood over this release's data, to " + aside + ":");
        for (const std::string& name : moved)
            told.push_back("    " + name);
    }
    for (const std::string& path : kept)
        told.push_back("Kept the link " + path +
                       ", which stands over this release's data: the players' own files are "
                       "read through it");
    for (const auto& [path, error] : stuck)
        told.push_back(UnmovedLine(path, error));
    return told;
}

std::vector<std::string> EarlierInstallMove::Unmoved() const {
    std::vector<std::string> told;
    for (size_t i = 0; i < stuck.size() && i < kUnmovedNamed; ++i)
        told.push_back(UnmovedLine(stuck[i].first, stuck[i].second));
    if (stuck.size() > kUnmovedNamed)
        told.push_back("Unable to move " + std::to_string(stuck.size() - kUnmovedNamed) +
                       " more files an earlier install left in the user folder, which the "
                       "game's log names");
    return told;
}

EarlierInstallMove SetAsideEarlierInstall(const std::string& exeFolder,
                                          std::initializer_list<std::string_view> playersFiles) {
    const Folders f = TheFolders();
    // Where the two folders meet, what the user folder holds is the data.
    if (f.user.empty() || !FoldersMeet(f.data, f.user).empty() || !HoldsGameData(f.data))
        return {};
    AsideMove move(f.user, UnfinishedAside(f.user));
    if (!move.Resuming() && !HoldsEarlierInstall(f, exeFolder))
        return {};
    for (std::string_view gamePath : playersFiles) {
        std::string mapped = MapPath(gamePath);
        while (!mapped.empty() && mapped.back() == '/')
            mapped.pop_back();
        move.kept.push_back(Folded(mapped));
    }
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(f.data, ec); !ec && it != decltype(it)();
         it.increment(ec)) {
        const std::string rel = Folded(it->path().lexically_relative(f.data).string());
        (it->is_directory(ec) && !it->is_symlink(ec) ? move.folders : move.files).push_back(rel);
    }
    std::sort(move.files.begin(), move.files.end());
    std::sort(move.folders.begin(), move.folders.end());
    const int top = open(f.user.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top >= 0) {
        move.Walk(top, "");
        close(top);
    }
    return move.Finish();
}

} // namespace os
