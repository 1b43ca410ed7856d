#include "platform/os/SafeWrite.h"

#include "platform/os/Dir.h"
#include "platform/os/Path.h"
#include "platform/os/PathHook.h"
#include "platform/os/TextFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace os {

namespace {

// Files are also written on worker threads (the decoded sounds of the first
// start), so the last error is noted atomically.
std::atomic<int>& LastWriteError() {
    static std::atomic<int> error{0};
    return error;
}

// BeforeEachSync's.
PathHook& TheSyncHook() {
    static PathHook hook;
    return hook;
}

} // namespace

void BeforeEachSync(std::function<void(const std::string&)> hook) {
    TheSyncHook().Set(std::move(hook));
}

std::string WriteErrorText(int error) {
    return error == kNotRegularFile ? ToString(ReadFault::NotAFile) : std::strerror(error);
}

std::string NotSavedLine(std::string_view gamePath, int error) {
    return "Unable to save " + ResolveWriteTarget(gamePath) +
           (error != 0 ? ": " + WriteErrorText(error) : std::string()) + "\n";
}

int TakeWriteError() {
    return LastWriteError().exchange(0);
}

void NoteWriteError(int error) {
    LastWriteError() = error;
}

SafeWrite::SafeWrite(std::string path, Durability durability)
    : path_(std::move(path)), durability_(durability) {}

// Keeps errno as the reason of the step that failed; false.
bool SafeWrite::Fail() {
    error_ = errno != 0 ? errno : EIO;
    NoteWriteError(error_);
    return false;
}

SafeWrite::~SafeWrite() {
    Abort();
}

FILE* SafeWrite::Open() {
    Abort();
    failed_ = false;
    error_ = 0;
    target_ = ResolveWritePath(path_);
    struct stat st;
    const bool existed = lstat(target_.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
        Fail();
        return nullptr;
    }
    // Whatever had the temporary name (a killed game's leftover) goes first;
    // a link put there in between is refused rather than written through.
    temp_ = TemporaryPathFor(target_);
    unlink(temp_.c_str());
    const int fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        Fail();
        return nullptr;
    }
    if ((existed && S_ISREG(st.st_mode) && fchmod(fd, st.st_mode & 07777) != 0) ||
        (file_ = fdopen(fd, "wb")) == nullptr) {
        Fail();
        close(fd);
        unlink(temp_.c_str());
        return nullptr;
    }
    return file_;
}

bool SafeWrite::Write(const void* data, size_t size) {
    if (file_ == nullptr || failed_)
        return false;
    if (size > 0 && std::fwrite(data, 1, size, file_) != size)
        failed_ = !Fail();
    return !failed_;
}

bool SafeWrite::Commit() {
    if (file_ == nullptr)
        return false;
    bool ok = !failed_ && ((std::ferror(file_) == 0 && std::fflush(file_) == 0) || Fail());
    // The data must be on the disk before the name points at it; otherwise a
    // power cut could leave the new name on an empty file.
    if (ok && durability_ == Durability::Synced) {
        TheSyncHook().Call(target_);
        ok = fsync(fileno(file_)) == 0 || Fail();
    }
    ok = (std::fclose(file_) == 0 || Fail()) && ok;
    file_ = nullptr;
    // rename replaces a link at the target rather than following it.
    if (ok && (rename(temp_.c_str(), target_.c_str()) == 0 || Fail()))
        return true;
    unlink(temp_.c_str());
    return false;
}

void SafeWrite::Abort() {
    if (file_ == nullptr)
        return;
    std::fclose(file_);
    file_ = nullptr;
    unlink(temp_.c_str());
}

bool WriteFileSafely(std::string_view gamePath, std::string_view data) {
    SafeWrite file{std::string(gamePath)};
    return file.Open() != nullptr && file.Write(data.data(), data.size()) && file.Commit();
}

bool CreateEmptyFile(std::string_view gamePath) {
    const std::string target = ResolveWritePath(gamePath);
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        NoteWriteError(errno != 0 ? errno : EIO);
        return false;
    }
    close(fd);
    return true;
}

} // namespace os
