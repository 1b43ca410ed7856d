#pragma once
// A texture that remembers where it came from (a picture file, a picture file
// with an "_alpha." companion, a picture in memory, or nothing: an empty
// target), so the device wrapper can re-create it after a lost device. The name
// is the key under which the device's registry finds it; it is empty after a
// failed load.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"

class CTexture {
public:
    CTexture() = default;
    ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    // A picture file at its own size, filtered with the triangle filter, no
    // colour key.
    gpu::Result LoadFromFile(gpu::Device* device, const std::string& path, const std::string& name,
                             uint32_t mipLevels, uint32_t usage, uint32_t pool, uint32_t format);
    // A picture file held in memory (not owned: with keepSource the caller
    // keeps it alive for re-creation).
    gpu::Result LoadFromMemory(gpu::Device* device, const void* data, size_t size,
                               const std::string& name, uint32_t mipLevels, uint32_t usage,
                               uint32_t pool, bool keepSource, uint32_t format);
    // An empty texture (its contents are lost on re-creation).
    gpu::Result CreateEmpty(gpu::Device* device, const std::string& name, uint32_t width,
                            uint32_t height, uint32_t mipLevels, uint32_t usage, uint32_t pool,
                            uint32_t format);
    // The colour picture `path` with the grey level (green channel) of its
    // companion "X_alpha.ext" as alpha. A path of 4 characters or fewer, or a
    // companion smaller than the colour picture, fails with kErrInvalidCall.
    gpu::Result LoadWithAlpha(gpu::Device* device, const std::string& path, const std::string& name,
                              uint32_t usage, uint32_t pool, uint32_t format);
    // A picture file (with companion, as LoadWithAlpha takes it) checked from
    // its headers (gpu::GetImageInfoFromFile), not decoded, and remembered,
    // but not made: its size and format are known at once, the pixels take no
    // memory until the first draw that binds it (CRenderDevice::SetTexture) or
    // MakeDeferred. For what the headers show (a missing, unknown, unsupported
    // or cut-short file, a companion smaller than its picture), results and
    // the picture's failure note as the loads give them; damaged pixels are
    // found when it is made.
    gpu::Result Defer(const std::string& path, const std::string& name, uint32_t mipLevels,
                      uint32_t usage, uint32_t pool, uint32_t format, bool companion);
    // What Defer reads of a picture file (and of its companion): their
    // headers. Made on any thread, so that a read that never returns holds a
    // worker and not the thread that waits for it; `failure` is the note a
    // failed check leaves ("file: reason", LogPictureFailure).
    struct Check {
        gpu::Result result = gpu::kOk;
        gpu::ImageInfo info;
        std::string failure;
        // False: the picture was not read (the frames' thread reads none):
        // its size and format come with its levels, and a picture that will
        // not load fails when they are made.
        bool read = true;
    };
    static Check CheckFile(const std::string& path, bool companion);
    // Defer with its picture's check made already.
    gpu::Result Defer(const Check& check, const std::string& path, const std::string& name,
                      uint32_t mipLevels, uint32_t usage, uint32_t pool, uint32_t format,
                      bool companion);
    // Still waiting to be made: deferred and neither made nor released since.
    bool Deferred() const { return deferred_ != 0; }
    // Makes a deferred texture; kOk and nothing done for any other. A make
    // that fails marks the texture (MakeFailed) until one succeeds.
    gpu::Result MakeDeferred(gpu::Device* device);
    // Its picture could not be made when it was wanted (spoilt or replaced
    // since the start checked it): draws that show it draw nothing, where a
    // texture without levels would show as opaque white.
    bool MakeFailed() const { return makeFailed_ != 0; }
    // How a deferred texture is made, copied out so that its levels can be
    // made on a worker (Stage) while the texture lives on.
    struct StageOrder {
        std::string path;
        uint32_t mipLevels = 0, format = 0;
        bool companion = false;
    };
    StageOrder Order() const;
    // As Order, for the texture's picture `path` (its own when empty).
    StageOrder OrderFor(const std::string& path) const;
    // The levels MakeDeferred would write, made on the calling thread away
    // from the device; null when the picture would not load, `failure` then
    // saying why as MakeDeferred would ("file: reason").
    static gpu::Texture* Stage(const StageOrder& order, std::string* failure = nullptr);
    // A deferred texture whose levels could not be made (Stage's `failure`):
    // it fails as MakeDeferred would, without reading the picture again, and
    // LogPictureFailure tells `failure` (empty: the latest failed load's note
    // of this thread, a device that refused the levels).
    void FailDeferred(const std::string& failure);
    // Makes a deferred texture from the levels Stage made of its order.
    gpu::Result MakeFromStaging(gpu::Device* device, gpu::Texture* staging);
    // Makes the texture again the way it was first made. A nameless texture
    // (failed load) is never re-created: kErrInvalidCall.
    gpu::Result Recreate(gpu::Device* device);
    // Points the texture at another picture file and makes it again from it;
    // handles to it show the new picture. On failure the texture keeps its
    // name and the new path, so a later re-point can still succeed.
    gpu::Result RecreateFrom(gpu::Device* device, const std::string& path);
    // Turns a texture made from a picture file back into one waiting to be
    // made, from the picture `path` when one is given, and lets its device
    // texture go. The picture is not read here: its levels are made from it
    // already (CPictureMaker::Remake), and its size is the made texture's.
    // A texture of no picture file (in memory, empty) or nameless is left
    // alone: kErrInvalidCall.
    gpu::Result Redefer(const std::string& path = std::string());
    // Turns a texture made from a picture file into one waiting to be made
    // (as Defer leaves it), from the picture `path` when one is given: the
    // picture is checked from its headers, so its size is known at once, and
    // read only when it is made. Fails as RecreateFrom does, the texture then
    // without a picture, keeping its name and the new path. A texture of no
    // picture file (in memory, empty) or nameless is left alone: kErrInvalidCall.
    gpu::Result DeferFrom(const std::string& path = std::string());
    // Releases the device texture only (before a device reset, or to give its
    // memory back); a deferred texture is then made again only by Recreate.
    void ReleaseTexture();

    // "Pic.tga" -> "Pic_alpha.tga"; empty for a path of 4 characters or fewer.
    static std::string CompanionPath(const std::string& path);

    gpu::Texture* GetTexture() const { return texture_; }
    bool HasTexture() const { return texture_ != nullptr; }
    const gpu::SurfaceDesc& GetDesc() const { return desc_; }
    uint32_t GetWidth() const { return desc_.width; }
    uint32_t GetHeight() const { return desc_.height; }
    uint32_t GetFormat() const { return desc_.format; }
    uint32_t GetPool() const { return desc_.pool; }
    uint32_t GetUsage() const { return desc_.usage; }
    const std::string& GetName() const { return name_; }
    const std::string& GetPath() const { return path_; }
    uint32_t GetMipLevels() const { return mipLevels_; }
    bool HasAlphaCompanion() const { return alphaCompanion_ != 0; }
    // Changes whenever a new device texture is made (0 while there is none), so
    // the device's binding cache can tell a new texture from a freed one that
    // happened to get the same address.
    uint64_t GetSerial() const { return serial_; }

private:
    void ReadDesc();
    void Stamp();

    gpu::Texture* texture_ = nullptr;
    gpu::SurfaceDesc desc_;
    std::string name_;
    std::string path_;
    uint32_t mipLevels_ = 0;
    const void* sourceData_ = nullptr;
    size_t sourceSize_ = 0;
    int keepSource_ = 0;
    int alphaCompanion_ = 0;
    int deferred_ = 0;
    int makeFailed_ = 0;
    uint64_t serial_ = 0;
};

// After a caller has logged that a picture would not load: a line naming the
// picture file and why it was refused (the latest failed load of this thread).
// Logs nothing when the latest load succeeded.
void LogPictureFailure();
