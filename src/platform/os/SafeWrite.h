#pragma once
// Every file the game writes goes through here, so that a crash, a full disk
// or a killed process never costs the last good copy: the bytes go to a
// temporary file beside the target (TemporaryPathFor, Dir.h), are flushed to
// the disk, and the temporary file is then renamed over the target in one step.
//
// A link at the target is replaced by the written file, never written
// through: the game's files stay inside the user folder, and a link a player
// (or anyone else) put there cannot make the game overwrite a file elsewhere.
// A regular file that is replaced keeps its permission bits.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace os {

class SafeWrite {
public:
    // Whether Commit waits for the disk to take the bytes before the rename.
    // A cache's file (rebuilt when lost, its reader checking that it is whole)
    // does not: a power cut may then leave it short or zero-filled under its
    // name, never half of a write a killed game left, and the game goes on
    // rather than waiting for a busy disk once a file.
    enum class Durability { Synced, Cache };
    // `path`, a game path, goes through ResolveWritePath (Path.h) when the
    // file opens.
    explicit SafeWrite(std::string path, Durability durability = Durability::Synced);
    // An uncommitted file is thrown away.
    ~SafeWrite();
    SafeWrite(const SafeWrite&) = delete;
    SafeWrite& operator=(const SafeWrite&) = delete;

    // The temporary file open for binary writing; null when it cannot be made
    // (or the target is a folder, EISDIR, or another kind of file that is no
    // regular file, kNotRegularFile).
    FILE* Open();
    // Writes `size` bytes; false (and the file is spoilt) on a short write.
    bool Write(const void* data, size_t size);
    // Flush, sync, close and rename over the target. False when any step failed;
    // the target is then unchanged and the temporary file removed.
    bool Commit();
    // Closes and removes the temporary file; the target is unchanged.
    void Abort();

    const std::string& Path() const { return path_; }
    // Why the last step failed, in the system's terms (an errno value: ENOSPC
    // for a full disk, or kNotRegularFile); 0 while none has. WriteErrorText
    // says it in words.
    int Error() const { return error_; }

private:
    bool Fail();
    std::string path_;
    std::string target_; // resolved when opened
    std::string temp_;
    Durability durability_;
    FILE* file_ = nullptr;
    bool failed_ = false;
    int error_ = 0;
};

// A write error beside the errno values: what stands at the target is a FIFO,
// a device or a socket, which the game neither writes through nor replaces.
constexpr int kNotRegularFile = 0x10000;
// A write error in words: "not a regular file", or the system's (strerror).
std::string WriteErrorText(int error);
// The log's line for a game file not saved: "Unable to save <where it was to
// go>: <why>\n", without the reason when `error` is 0.
std::string NotSavedLine(std::string_view gamePath, int error);

// Open, Write and Commit of a whole file at once.
bool WriteFileSafely(std::string_view gamePath, std::string_view data);

// An empty file made where nothing stands (a game path, through
// ResolveWritePath), never through a link. It has no half a crash could
// leave, so nothing waits for the disk to take it. False, the error noted,
// when something stands there or it cannot be made.
bool CreateEmptyFile(std::string_view gamePath);

// For tests: every write that waits for the disk to take it (Commit's sync)
// calls `hook` with the path it replaces first, on the writing thread. Null:
// none.
void BeforeEachSync(std::function<void(const std::string&)> hook);

// Why the latest write of a game file that failed here, or a player's folder
// that could not be made (Dir.h's CreateDir), failed: an errno value, so that
// the player can be told the reason (a full disk) along with what was not
// saved. Taking it clears it; 0 when none failed since.
int TakeWriteError();
void NoteWriteError(int error);

} // namespace os
