#pragma once
// Whole-file and line reading. The game's data files may come with Windows line
// ends; its readers expect what a text-mode read gave on its original platform:
// every CRLF pair arrives as a single '\n'.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/os/UninitAllocator.h"

namespace os {

// Files larger than this are refused by the whole-file readers (no data file
// of the game comes near it).
constexpr size_t kMaxWholeFileBytes = size_t(64) << 20;

// Why a file gave nothing to read.
enum class ReadFault {
    None,
    Open,     // no such file, or no right to open it
    Folder,   // a folder
    NotAFile, // a FIFO, a device, a socket: a read of it may never end
    TooLarge, // more bytes than its reader takes
    Read,     // a read failed
    Memory,   // no memory for its bytes
};
// The reason in words, for a log line: "not a regular file" (a folder's too), ...
const char* ToString(ReadFault fault);

// Opens the file at `systemPath` (no game path: it is not resolved) for reading,
// only if it is a regular file: a FIFO is opened without blocking and refused,
// so that a FIFO no one writes to cannot hold the thread for good. The
// descriptor blocks again once opened and is not inherited by child processes;
// -1 when refused, with the reason in *fault (and errno).
int OpenRegularFile(const std::string& systemPath, ReadFault* fault = nullptr);

// open(2) of `systemPath` (not resolved) with `flags` (new files 0666 before the
// umask), without waiting: a FIFO no one reads or writes is opened and refused
// at once. Only a regular file is kept, or with `devices` a character device
// too (a terminal, /dev/null); the descriptor blocks again once kept and is not
// inherited. -1 when refused, with the reason in *fault and errno (EISDIR for a
// folder, EINVAL for what is not kept).
int OpenWithoutWaiting(const std::string& systemPath, int flags, bool devices,
                       ReadFault* fault = nullptr);

// Reads the whole regular file at `systemPath` (not resolved) into *out, at
// most maxBytes of it; a file that grows while read past maxBytes is refused
// too. On a fault *out is empty.
// `Bytes` is std::string or ByteBuffer (its room left unzeroed: the read fills it).
template <typename Bytes>
ReadFault ReadRegularFile(const std::string& systemPath, Bytes* out, size_t maxBytes);

// The bytes of an open file from `offset`, `count` of them or to its end; false
// when it cannot be read.
using PartReader = std::function<bool(uint64_t offset, size_t count, ByteBuffer* out)>;
// Opens the regular file at `systemPath` (not resolved; refused as
// ReadRegularFile refuses it, one of more than maxBytes by its size) and hands
// `use` its size and a reader of its parts: what a check takes of a file, the
// rest of it never read.
ReadFault ReadFileParts(const std::string& systemPath, size_t maxBytes,
                        const std::function<void(uint64_t size, const PartReader& read)>& use);

// For tests: every open of a file for reading (OpenRegularFile, and through it
// ReadRegularFile, ReadFileParts and Open's reads, a look whether a file is
// there too) calls `hook` with its path first, on the opening thread; a hook
// that waits there stands for a mount that does not answer. Null: none. A
// hook is kept alive for the reads under way when another replaces it.
void BeforeEachRead(std::function<void(const std::string&)> hook);

// While set on a thread, the reads it begins (OpenRegularFile, and through it
// every read and look of a file; Open's and ReadFileBytes' with the look-up of
// their paths) run on a thread kept for them, this one calling `meanwhile`
// every few milliseconds until the read is back: a read that never returns (a
// mount that does not answer) holds that thread, and this one goes on hearing
// the window. Null: the thread's reads run on it.
void ReadAsideFromThisThread(std::function<void()> meanwhile);
// Runs `read` where ReadAsideFromThisThread puts the calling thread's reads.
// The reads `read` makes run there too, with it: a batch of looks is handed
// aside once, where each handed alone waits for another thread to be given
// a core, late on a loaded machine.
void RunRead(const std::function<void()>& read);
// How many times RunRead has handed reads aside since the process began.
uint64_t ReadsHandedAside();

// Reads the file's bytes unchanged (path through ResolveReadPath), by
// ReadRegularFile. False when it cannot be opened or read, is no regular file, or
// is larger than maxBytes; *out is then empty and *fault (when given) says why.
bool ReadFileBytes(std::string_view gamePath, std::string* out,
                   size_t maxBytes = kMaxWholeFileBytes, ReadFault* fault = nullptr);

// As ReadFileBytes, with line ends normalised by NormalizeLineEnds.
bool ReadTextFile(std::string_view gamePath, std::string* out,
                  size_t maxBytes = kMaxWholeFileBytes, ReadFault* fault = nullptr);

// Every "\r\n" becomes "\n", and a '\r' that ends the text is dropped. Other
// '\r' characters stay, as they would in a text-mode read.
void NormalizeLineEnds(std::string* text);

// fgets with text-mode line ends: reads up to size - 1 characters, stopping
// after a '\n'; a "\r\n" pair is stored as "\n" even when it straddles the end
// of the buffer, and a '\r' just before the end of the file is dropped. Returns
// buf, or null at the end of the file, on a read error, or when size < 2.
char* ReadLine(char* buf, int size, FILE* file);
// The same, returning the number of characters stored (0 where ReadLine gives
// null). Lines may hold NUL bytes; this count, not strlen, is their length.
int ReadLineCounted(char* buf, int size, FILE* file);

} // namespace os
