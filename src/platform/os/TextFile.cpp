#include "platform/os/TextFile.h"

#include "platform/os/Path.h"
#include "platform/os/PathHook.h"
#include "platform/os/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

// BeforeEachRead's.
PathHook& TheReadHook() {
    static PathHook hook;
    return hook;
}

// ReadAsideFromThisThread's, for this thread.
thread_local std::function<void()> tReadMeanwhile;

std::atomic<uint64_t> gReadsHandedAside{0};

} // namespace

void ReadAsideFromThisThread(std::function<void()> meanwhile) {
    tReadMeanwhile = std::move(meanwhile);
}

void RunRead(const std::function<void()>& read) {
    if (!tReadMeanwhile) {
        read();
        return;
    }
    // A thread of its own, never busy with the game's other work: a read
    // handed to it begins at once. Kept past a read that never returns.
    static WorkerPool readers(1);
    ++gReadsHandedAside;
    // The reads this one makes meanwhile run here.
    std::function<void()> meanwhile = std::exchange(tReadMeanwhile, nullptr);
    // Never dropped (nothing but its end drops its work): the read has run
    // when this returns.
    int error = 0;
    readers.RunAside(
        1,
        [&](size_t) {
            read();
            error = errno;
        },
        [&] {
            meanwhile();
            return false; // waited for to its end
        });
    tReadMeanwhile = std::move(meanwhile);
    errno = error;
}

uint64_t ReadsHandedAside() {
    return gReadsHandedAside.load();
}

void BeforeEachRead(std::function<void(const std::string&)> hook) {
    TheReadHook().Set(std::move(hook));
}

const char* ToString(ReadFault fault) {
    switch (fault) {
    case ReadFault::None:
        return "no fault";
    case ReadFault::Open:
        return "cannot be opened";
    case ReadFault::Folder:
        return "not a regular file (a folder)";
    case ReadFault::NotAFile:
        return "not a regular file";
    case ReadFault::TooLarge:
        return "larger than any file of its kind";
    case ReadFault::Read:
        return "cannot be read";
    case ReadFault::Memory:
        return "no memory for its bytes";
    }
    return "unknown fault";
}

int OpenWithoutWaiting(const std::string& systemPath, int flags, bool devices, ReadFault* fault) {
    ReadFault ignored;
    ReadFault& why = fault ? *fault : ignored;
    why = ReadFault::None;
    const int fd = ::open(systemPath.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat st;
    if (fd < 0) {
        // A socket cannot be opened at all (ENXIO), nor a FIFO for writing
        // while no one reads it: they are no regular files either, and are
        // told so as the other special files are.
        const int error = errno;
        why = ReadFault::Open;
        if (stat(systemPath.c_str(), &st) == 0 && (S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode))) {
            why = ReadFault::NotAFile;
            errno = EINVAL;
        } else {
            errno = error;
        }
        return -1;
    }
    int error = 0;
    if (fstat(fd, &st) != 0) {
        error = errno;
        why = ReadFault::Open;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
        why = ReadFault::Folder;
    } else if (!S_ISREG(st.st_mode) && !(devices && S_ISCHR(st.st_mode))) {
        error = EINVAL;
        why = ReadFault::NotAFile;
    } else if (const int now = fcntl(fd, F_GETFL);
               now < 0 || fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
        error = errno;
        why = ReadFault::Open;
    }
    if (why == ReadFault::None)
        return fd;
    ::close(fd);
    errno = error;
    return -1;
}

int OpenRegularFile(const std::string& systemPath, ReadFault* fault) {
    int fd = -1;
    RunRead([&] {
        TheReadHook().Call(systemPath);
        fd = OpenWithoutWaiting(systemPath, O_RDONLY, false, fault);
    });
    return fd;
}

namespace {

// The regular file opened for a read, its size in *size: -1 when refused,
// else its descriptor, with *fault saying why the read cannot go on (TooLarge
// past maxBytes by its size).
int OpenToRead(const std::string& systemPath, size_t maxBytes, uint64_t* size, ReadFault* fault) {
    *fault = ReadFault::None;
    *size = 0;
    const int fd = OpenRegularFile(systemPath, fault);
    if (fd < 0)
        return fd;
    struct stat st;
    if (fstat(fd, &st) != 0)
        *fault = ReadFault::Read;
    else if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        *fault = ReadFault::TooLarge;
    else
        *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

} // namespace

template <typename Bytes>
ReadFault ReadRegularFile(const std::string& systemPath, Bytes* out, size_t maxBytes) {
    out->clear();
    ReadFault fault = ReadFault::None;
    uint64_t size = 0;
    const int fd = OpenToRead(systemPath, maxBytes, &size, &fault);
    if (fd < 0)
        return fault;
    // Read to the end rather than trusting the size: the file may change under
    // us. Room for a byte past the bound tells a file that grew past it.
    const size_t room = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    size_t got = 0;
    try {
        if (fault == ReadFault::None)
            out->resize(std::min(static_cast<size_t>(size) + 1, room));
        while (fault == ReadFault::None) {
            if (got == out->size()) {
                if (got == room) {
                    fault = ReadFault::TooLarge;
                    break;
                }
                out->resize(got <= room / 2 ? got * 2 : room);
            }
            const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                fault = ReadFault::Read;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
    } catch (const std::bad_alloc&) {
        fault = ReadFault::Memory;
    }
    ::close(fd);
    if (fault != ReadFault::None) {
        Bytes().swap(*out);
        return fault;
    }
    out->resize(got);
    return ReadFault::None;
}

ReadFault ReadFileParts(const std::string& systemPath, size_t maxBytes,
                        const std::function<void(uint64_t size, const PartReader& read)>& use) {
    ReadFault fault = ReadFault::None;
    uint64_t size = 0;
    const int fd = OpenToRead(systemPath, maxBytes, &size, &fault);
    if (fd < 0)
        return fault;
    if (fault == ReadFault::None) {
        use(size, [fd, size](uint64_t offset, size_t count, ByteBuffer* out) {
            out->clear();
            if (offset > size)
                return false;
            try {
                out->resize(static_cast<size_t>(std::min<uint64_t>(count, size - offset)));
            } catch (const std::bad_alloc&) {
                return false;
            }
            size_t got = 0;
            while (got < out->size()) {
                const ssize_t n = ::pread(fd, out->data() + got, out->size() - got,
                                          static_cast<off_t>(offset + got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return false;
                if (n == 0)
                    break;
                got += static_cast<size_t>(n);
            }
            // A file cut short since its size was read ends where it ends.
            out->resize(got);
            return true;
        });
    }
    ::close(fd);
    return fault;
}

template ReadFault ReadRegularFile(const std::string&, std::string*, size_t);
template ReadFault ReadRegularFile(const std::string&, ByteBuffer*, size_t);

bool ReadFileBytes(std::string_view gamePath, std::string* out, size_t maxBytes,
                   ReadFault* fault) {
    ReadFault why = ReadFault::None;
    RunRead([&] { why = ReadRegularFile(ResolveReadPath(gamePath), out, maxBytes); });
    if (fault)
        *fault = why;
    return why == ReadFault::None;
}

bool ReadTextFile(std::string_view gamePath, std::string* out, size_t maxBytes,
                  ReadFault* fault) {
    if (!ReadFileBytes(gamePath, out, maxBytes, fault))
        return false;
    NormalizeLineEnds(out);
    return true;
}

void NormalizeLineEnds(std::string* text) {
    std::string& s = *text;
    size_t w = 0;
    for (size_t r = 0; r < s.size(); ++r) {
        if (s[r] == '\r' && (r + 1 == s.size() || s[r + 1] == '\n'))
            continue;
        s[w++] = s[r];
    }
    s.resize(w);
}

int ReadLineCounted(char* buf, int size, FILE* file) {
    if (buf == nullptr || file == nullptr || size < 2)
        return 0;
    int n = 0;
    while (n < size - 1) {
        int c = std::getc(file);
        if (c == EOF)
            break;
        if (c == '\r') {
            int next = std::getc(file);
            if (next == '\n')
                c = '\n';
            else if (next == EOF)
                break;
            else
                std::ungetc(next, file);
        }
        buf[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (n == 0 || std::ferror(file))
        return 0;
    buf[n] = '\0';
    return n;
}

char* ReadLine(char* buf, int size, FILE* file) {
    return ReadLineCounted(buf, size, file) > 0 ? buf : nullptr;
}

} // namespace os
