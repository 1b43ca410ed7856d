#include "platform/os/FolderCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/GameFolders.h"
#include "platform/os/MessageBox.h"
#include "platform/os/Path.h"

namespace os {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWithoutData = "the game cannot start without its data";
constexpr const char* kCannotTell = "cannot be told apart";

std::string DataAdvice() {
    return std::string("Set ") + kDataFolderVariable + " to the folder that holds the game's \"" +
           kDataMarker + "\" folder.";
}

// `text` broken at blanks into lines of at most `length` characters (a word
// longer than that stands alone).
void Wrap(const std::string& text, size_t length, std::vector<std::string>* lines) {
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > length) {
            lines->push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    if (!line.empty())
        lines->push_back(line);
}

// A folder on lines of its own, cut after a '/' when it is longer than a
// line may be. One that takes more than kBoxFolderLines such lines shows its
// first and its last around a line of "...": the box stays on the screen,
// and the terminal names the folder whole.
void FolderLines(const std::string& folder, std::vector<std::string>* lines) {
    std::vector<std::string> cut;
    size_t at = 0;
    while (folder.size() - at > kBoxFolderLength) {
        size_t end = folder.rfind('/', at + kBoxFolderLength - 1);
        end = end == std::string::npos || end < at ? at + kBoxFolderLength : end + 1;
        cut.push_back(folder.substr(at, end - at));
        at = end;
    }
    cut.push_back(folder.substr(at));
    if (cut.size() > kBoxFolderLines)
        cut = {cut.front(), "...", cut.back()};
    lines->insert(lines->end(), cut.begin(), cut.end());
}

// What is wrong with the data folder, or empty.
std::string DataFault(const std::string& folder) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? std::string("does not exist")
                               : std::string("cannot be read (") + std::strerror(errno) + ")";
    if (!S_ISDIR(st.st_mode))
        return "is a file, not a folder";
    if (!HoldsGameData(folder))
        return std::string("holds no game data (no \"") + kDataMarker + "\" folder in it)";
    return {};
}

// What is wrong with the user folder, or empty.
std::string UserFault(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return "cannot be made (" + (ec ? ec.message() : std::string(std::strerror(errno))) + ")";
    if (!S_ISDIR(st.st_mode))
        return "is not a folder";
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return std::string("cannot be written (") + std::strerror(errno) + ")";
    return {};
}

// The folder with every link in it followed, as far as it exists; empty with
// `error` set when that cannot be worked out (a name longer than the system
// allows, a loop of links, a folder on the way that cannot be searched).
fs::path Resolved(const std::string& folder, std::error_code& error) {
    const fs::path resolved = fs::weakly_canonical(folder, error);
    return error ? fs::path() : resolved;
}

// Whether `inner` is `outer` or lies inside it, by whole names.
bool Within(const fs::path& inner, const fs::path& outer) {
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first ==
           outer.end();
}

using FolderId = std::pair<dev_t, ino_t>;

// A folder and every folder above it, as the system finds them by their
// device and inode, the folder itself first (or, when it is not made yet, the
// nearest one above it that is). Walked up through "..", so that what a link
// or a bind mount reaches counts, whatever the names on the way.
struct FolderChain {
    bool exists = false;
    std::vector<FolderId> ids;

    explicit FolderChain(const std::string& folder) {
        fs::path at(folder);
        int fd = open(at.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        exists = fd >= 0;
        while (fd < 0 && errno == ENOENT && at.has_relative_path()) {
            at = at.parent_path();
            fd = open(at.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        struct stat st;
        while (fd >= 0 && fstat(fd, &st) == 0 &&
               (ids.empty() || ids.back() != FolderId(st.st_dev, st.st_ino))) {
            ids.emplace_back(st.st_dev, st.st_ino);
            const int up = openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            close(fd);
            fd = up;
        }
        if (fd >= 0)
            close(fd);
    }
    // The folder itself, when it exists.
    const FolderId* Self() const { return exists && !ids.empty() ? &ids[0] : nullptr; }
    // Whether `id` is a folder above this one (or the nearest one there is).
    bool Above(const FolderId* id) const {
        return id != nullptr &&
               std::find(ids.begin() + (Self() ? 1 : 0), ids.end(), *id) != ids.end();
    }
};

// How the user folder meets the data folder ("is", "lies inside", "holds",
// or that it cannot be told apart from it), or empty when they are apart.
// Both by their resolved names and by the folders themselves.
std::string HowFoldersMeet(const std::string& data, const std::string& user) {
    if (data.empty() || user.empty())
        return {};
    std::error_code userError, dataError;
    const fs::path u = Resolved(user, userError);
    if (userError)
        return std::string(kCannotTell) + " (" + userError.message() + ") from";
    fs::path d = Resolved(data, dataError);
    if (dataError)
        d = data;
    const FolderChain userChain(user), dataChain(data);
    if (d == u || (userChain.Self() && dataChain.Self() && *userChain.Self() == *dataChain.Self()))
        return "is";
    if (Within(u, d) || userChain.Above(dataChain.Self()))
        return "lies inside";
    return Within(d, u) || dataChain.Above(userChain.Self()) ? "holds" : "";
}

// What the game would do where the folders meet; where they cannot be told
// apart it does not know that it would.
std::string MeetRisk(const std::string& how) {
    return how.starts_with(kCannotTell)
               ? "the game cannot check that it would save the players' files apart from its "
                 "data"
               : "the game would save the players' files among its data, where installing or "
                 "removing the game takes them";
}

std::string MeetAdvice() {
    return std::string("Set ") + kUserFolderVariable +
           " to a folder apart from the data folder, or " + kDataFolderVariable +
           " to a data folder apart from the user folder.";
}

} // namespace

std::string FoldersMeet(const std::string& data, const std::string& user) {
    const std::string how = HowFoldersMeet(data, user);
    if (how.empty())
        return {};
    return "The user folder " + user + " " + how + " the data folder " + data + ": " +
           MeetRisk(how) + ". " + MeetAdvice();
}

bool StopWhereFoldersMeet() {
    const std::string& data = DataFolder();
    const std::string& user = UserFolder();
    const std::string told = FoldersMeet(data, user);
    if (told.empty())
        return false;
    std::fprintf(stderr, "%s\n", told.c_str());
    std::fflush(stderr);
    const std::string how = HowFoldersMeet(data, user);
    std::vector<std::string> lines;
    Wrap(std::string("The game cannot start: ") +
             (how.starts_with(kCannotTell)
                  ? "it cannot check that it would save the players' files apart from its own "
                    "data. Its user folder"
                  : "it would save the players' files among its own data. Its user folder"),
         kBoxLineLength, &lines);
    FolderLines(user, &lines);
    Wrap(how + " the data folder", kBoxLineLength, &lines);
    FolderLines(data, &lines);
    Wrap(MeetAdvice(), kBoxLineLength, &lines);
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    ShowMessageBox("Error!", text);
    return true;
}

FolderProblems CheckGameFolders() {
    FolderProblems problems;
    const std::string& data = DataFolder();
    const std::string& user = UserFolder();
    if (data.empty() && user.empty())
        return problems;
    problems.dataFault = DataFault(data);
    if (!problems.dataFault.empty())
        problems.data = "The data folder " + data + " " + problems.dataFault + ": " +
                        kWithoutData + ". " + DataAdvice();
    if (const std::string fault = UserFault(user); !fault.empty())
        problems.user = "The user folder " + user + " " + fault +
                        ": no player, quest, trophy, option or record can be saved. Set " +
                        kUserFolderVariable + " to a folder the game can write in.";
    return problems;
}

std::vector<std::string> StartFailureLines(const std::string& error,
                                           const FolderProblems& problems) {
    std::vector<std::string> lines;
    if (problems.dataFault.empty()) {
        Wrap("The game cannot start: one of its files is missing or damaged.", kBoxLineLength,
             &lines);
    } else {
        Wrap("The game cannot start: its pictures and sounds are not where it looks for them, "
             "in the data folder",
             kBoxLineLength, &lines);
        FolderLines(DataFolder(), &lines);
        Wrap("which " + problems.dataFault + ". " + DataAdvice(), kBoxLineLength, &lines);
    }
    lines.emplace_back();
    Wrap("(" + error + ")", kBoxLineLength, &lines);
    return lines;
}

} // namespace os
