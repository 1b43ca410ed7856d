#include "platform/os/Path.h"

#include "platform/os/Ascii.h"
#include "platform/os/TextFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace os {
namespace {

struct FolderNames {
    std::string data;
    std::string user;
};

FolderNames& TheFolderNames() {
    static FolderNames folders;
    return folders;
}

std::atomic<uint64_t> folderChanges{0};

std::optional<std::string> FindNoCase(const std::string& folder, std::string_view name) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return std::nullopt;
    std::optional<std::string> best;
    while (dirent* entry = readdir(dir)) {
        std::string_view candidate = entry->d_name;
        if (candidate == "." || candidate == "..")
            continue;
        if (EqualsNoCase(candidate, name) && (!best || candidate < *best))
            best = std::string(candidate);
    }
    closedir(dir);
    return best;
}

// Case-corrects every component of a mapped path (see ResolveReadPath) past
// its first `given` characters, which name a folder taken as written.
std::string ResolveMapped(const std::string& mapped, size_t given = 0) {
    if (mapped.empty() || NameExists(mapped))
        return mapped;

    std::string out;
    size_t pos = 0;
    if (mapped[0] == '/') {
        out = "/";
        pos = 1;
    }
    bool resolving = true;
    while (pos <= mapped.size()) {
        size_t slash = mapped.find('/', pos);
        if (slash == std::string::npos)
            slash = mapped.size();
        std::string_view part = std::string_view(mapped).substr(pos, slash - pos);
        std::string piece(part);
        if (resolving && pos >= given && !part.empty() && part != "." && part != "..") {
            if (!NameExists(out + piece)) {
                auto match = FindNoCase(out.empty() ? std::string(".") : out, part);
                if (match)
                    piece = *match;
                else
                    resolving = false;
            }
        }
        out += piece;
        if (slash < mapped.size())
            out += '/';
        pos = slash + 1;
    }
    return out;
}

// True when the user folder lies over the data folder for this mapped path.
bool Overlaid(const std::string& mapped) {
    return !UserFolder().empty() && !mapped.empty() && mapped[0] != '/';
}

// True when a mapped relative path lies below the players' folder.
bool InPlayersFolder(std::string_view mapped) {
    while (mapped.substr(0, 2) == "./")
        mapped.remove_prefix(2);
    const std::string_view first = mapped.substr(0, mapped.find('/'));
    return EqualsNoCase(first, kPlayersFolder);
}

// The folder is the one the player named: a missing one is made as he spelt
// it, never matched against a neighbour that differs in case; only the game's
// own path below it is.
std::string InFolder(const std::string& folder, const std::string& mapped) {
    return ResolveMapped(folder + "/" + mapped, folder.size() + 1);
}

// An absolute path: one inside the user or the data folder keeps that
// folder as named (the longer one when both lead to it), so that a path
// resolved once and resolved again is still the folder the player named,
// never a neighbour that differs in case.
std::string ResolveAbsolute(const std::string& mapped) {
    size_t given = 0;
    for (const std::string* folder : {&TheFolderNames().user, &TheFolderNames().data})
        if (folder->size() > 1 && folder->size() + 1 > given && mapped.size() > folder->size() &&
            mapped.starts_with(*folder) && mapped[folder->size()] == '/')
            given = folder->size() + 1;
    return ResolveMapped(mapped, given);
}

// Makes the folders that hold `path` that are not there yet.
void MakeParentFolders(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    std::error_code ec;
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
}

// Copies a file of the data folder to where the user folder keeps it.
bool CopyUp(const std::string& from, const std::string& to) {
    std::error_code ec;
    return std::filesystem::copy_file(from, to, ec) && !ec;
}

// fopen's open for a writing mode, without waiting: a FIFO put where the game
// writes (its log, say) would hold the game for good until something read it.
// A FIFO, a socket or a disk's device is refused (errno EINVAL); a file, or a
// terminal or /dev/null the player linked it to, is written.
FILE* OpenForWriting(const std::string& path, const std::string& mode) {
    const bool both = mode.find('+') != std::string::npos;
    int flags = both ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (mode[0] == 'w')
        flags |= O_CREAT | O_TRUNC;
    else if (mode[0] == 'a')
        flags |= O_CREAT | O_APPEND;
    if (mode.find('x') != std::string::npos)
        flags |= O_EXCL;
    const int fd = OpenWithoutWaiting(path, flags, true);
    if (fd < 0)
        return nullptr;
    std::string streamMode;
    for (const char c : mode)
        if (c != 'e' && c != 'x')
            streamMode += c;
    FILE* file = fdopen(fd, streamMode.c_str());
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

} // namespace

bool NameExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void SetGameFolders(std::string dataFolder, std::string userFolder) {
    NoteFolderChange();
    TheFolderNames().data = std::move(dataFolder);
    TheFolderNames().user = std::move(userFolder);
}

const std::string& DataFolder() {
    return TheFolderNames().data;
}

const std::string& UserFolder() {
    return TheFolderNames().user;
}

std::string MapPath(std::string_view gamePath) {
    std::string out(gamePath);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

namespace {

std::string ResolveReadPathHere(std::string_view gamePath, std::string* shadow) {
    shadow->clear();
    const std::string mapped = MapPath(gamePath);
    if (!Overlaid(mapped))
        return ResolveAbsolute(mapped);
    std::string user = InFolder(UserFolder(), mapped);
    if (NameExists(user) || InPlayersFolder(mapped))
        return user;
    std::string data = InFolder(DataFolder(), mapped);
    if (!NameExists(data))
        return user;
    *shadow = std::move(user);
    return data;
}

} // namespace

std::string ResolveReadPath(std::string_view gamePath, std::string* shadow) {
    // The look-up reads the folders, which a mount may never answer.
    std::string path;
    RunRead([&] { path = ResolveReadPathHere(gamePath, shadow); });
    return path;
}

std::string ResolveReadPath(std::string_view gamePath) {
    std::string shadow;
    return ResolveReadPath(gamePath, &shadow);
}

std::string ResolveWriteTarget(std::string_view gamePath) {
    const std::string mapped = MapPath(gamePath);
    return Overlaid(mapped) ? InFolder(UserFolder(), mapped) : ResolveAbsolute(mapped);
}

uint64_t FolderChanges() {
    return folderChanges.load();
}

void NoteFolderChange() {
    folderChanges.fetch_add(1);
}

std::string ResolveWritePath(std::string_view gamePath) {
    // The folders there already keep their case; the missing ones are made as
    // the game spells them.
    NoteFolderChange();
    std::string target = ResolveWriteTarget(gamePath);
    if (Overlaid(MapPath(gamePath)))
        MakeParentFolders(target);
    return target;
}

bool MakeFolders(std::string_view gamePath) {
    NoteFolderChange();
    const std::string target = ResolveWriteTarget(gamePath);
    std::error_code ec;
    std::filesystem::create_directories(target, ec);
    return std::filesystem::is_directory(target, ec);
}

std::vector<std::string> ResolveEveryPath(std::string_view gamePath) {
    const std::string mapped = MapPath(gamePath);
    if (!Overlaid(mapped))
        return {ResolveAbsolute(mapped)};
    std::vector<std::string> out{InFolder(UserFolder(), mapped)};
    if (!InPlayersFolder(mapped) && DataFolder() != UserFolder())
        out.push_back(InFolder(DataFolder(), mapped));
    return out;
}

FILE* Open(std::string_view gamePath, const char* mode, ReadFault* fault) {
    ReadFault ignored;
    ReadFault& why = fault ? *fault : ignored;
    why = ReadFault::None;
    if (mode == nullptr)
        return nullptr;
    std::string sysMode;
    for (const char* m = mode; *m; ++m)
        if (*m != 't')
            sysMode += *m;
    sysMode += 'e';
    const bool writes = sysMode.find_first_of("wa+") != std::string::npos;
    if (!writes) {
        // Only a regular file: a FIFO put in a data file's place would hold
        // the reading thread for good, a device would be read for ever.
        // The look-up and the open as one read.
        int fd = -1;
        RunRead([&] { fd = OpenRegularFile(ResolveReadPath(gamePath), &why); });
        if (fd < 0)
            return nullptr;
        FILE* file = fdopen(fd, "r");
        if (file == nullptr) {
            why = ReadFault::Memory;
            ::close(fd);
        }
        return file;
    }
    const std::string target = ResolveWritePath(gamePath);
    if (sysMode[0] == 'r' && !NameExists(target)) {
        const std::string source = ResolveReadPath(gamePath);
        if (source != target && !CopyUp(source, target))
            return nullptr;
    }
    return OpenForWriting(target, sysMode);
}

std::string CurrentDirectory() {
    std::string buf(256, '\0');
    for (;;) {
        if (getcwd(buf.data(), buf.size()) != nullptr) {
            buf.resize(std::strlen(buf.c_str()));
            return buf;
        }
        if (errno != ERANGE || buf.size() > (1u << 20))
            return std::string();
        buf.resize(buf.size() * 2);
    }
}

} // namespace os
