#pragma once
// Resources of the software back end. A texture keeps one copy of each level,
// as 0xAARRGGBB words the span routines read directly; a lock in another
// format hands out a converted copy that goes again at unlock. Buffers are
// the shared stores of bytes, drawn from directly.
#include <cstdint>
#include <vector>

#include "platform/gpu/BufferStore.h"
#include "platform/gpu/DeviceTexture.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/UninitAllocator.h"

namespace gpu {

class SoftDevice;

// One mip level as the span routines see it.
struct SoftLevel {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t, os::UninitAllocator<uint32_t>> argb; // filled as it is made
    std::vector<uint8_t> clearTiles; // FindClearTiles of argb
    // FindAlphaTiles' opaque ones (none in a texture whose every texel is):
    // where a draw reads only these, it may hide what lies below.
    std::vector<uint8_t> opaqueTiles;
    float clearShare = 0;            // of those tiles, how many are clear
};

class SoftTexture final : public DeviceTexture<SoftDevice> {
public:
    // Null when out of memory.
    static SoftTexture* Create(SoftDevice* device, uint32_t width, uint32_t height, uint32_t levels,
                               uint32_t usage, uint32_t format, uint32_t pool);
    // Levels of a staging texture as a texture holds them, made on any thread
    // and belonging to no device (null where the staging texture's levels
    // are not a texture's, or out of memory): the texels, their opacity and
    // clear tiles, and the bytes as written, as Create and a lock of each
    // level in turn would leave them.
    static SoftTexture* Prepare(Texture* staging);
    // A texture of the device holding the levels Prepare made, moved out of
    // `prepared` (which then only goes); null for any other texture, or
    // out of memory.
    static SoftTexture* Adopt(SoftDevice* device, Texture* prepared, uint32_t usage, uint32_t pool);
    ~SoftTexture() override;

    const SoftLevel& Level(uint32_t i) const { return levels_[i].pixels; }
    // Level i as mirrored addressing reads it, made by PrepareMirrored since
    // its texels last changed (else the level itself): along each mirrored
    // side, the level and then its mirror image, read wrapped, so that texel
    // n + k of a side of n is texel n - 1 - k, as mirroring takes it.
    const SoftLevel& Level(uint32_t i, bool mirrorU, bool mirrorV) const;
    void PrepareMirrored(bool mirrorU, bool mirrorV);
    // Whether every texel of every level has full alpha.
    bool Opaque() const { return opaque_; }
    void Detach() { device_ = nullptr; }
    size_t Bytes() const;
    // The device's flush count when a draw reading this texture was last queued.
    void MarkQueued(uint64_t epoch) { queuedIn_ = epoch; }
    uint64_t QueuedIn() const { return queuedIn_; }
    // Names the texels as they are: every write gives a number no texture
    // had before, so that equal versions mean equal texels.
    uint64_t Version() const { return version_; }
    void NewVersion();

private:
    struct Slot {
        SoftLevel pixels;
        SoftLevel mirrored[3];        // u, v, both mirrored: empty until asked for
        std::vector<uint8_t> written; // in the texture's format, where it is Wide
        std::vector<uint8_t> staging; // the locked rectangle in the texture's format
        uint32_t stagingPitch = 0;
        bool opaque = false; // every texel of the level has full alpha
    };
    using DeviceTexture::DeviceTexture;
    Result LockLevel(uint32_t level, const Rect& r, bool readOnly, LockedRect* out) override;
    void UnlockLevel(uint32_t level, const Rect& r, bool readOnly) override;
    // After texels changed: whether all are opaque, and the level's clear tiles.
    void UpdateOpacity(uint32_t level);

    // Rows written into the rectangle `r` of level `s`: for the formats
    // locked as they are stored (A8R8G8B8, X8R8G8B8) the level's own words,
    // X8's unused byte then made opaque; for the others `rows` of the
    // format, `pitch` bytes apart, turned into words and kept as written
    // where a channel is wider than eight bits.
    void TakeRows(Slot& s, const uint8_t* rows, uint32_t pitch, const Rect& r) const;
    // The levels of a new texture, of their sizes and format: their texels
    // zeroed, or (`zeroed` false) left for the caller to write every one.
    void MakeLevels(bool zeroed = true);

    uint64_t queuedIn_ = 0;
    uint64_t version_ = 0;
    std::vector<Slot> levels_;
    bool opaque_ = false;
    bool prepared_ = false; // made by Prepare, its levels not yet adopted
};

class SoftVertexBuffer final : public DeviceBuffer<VertexBuffer, SoftDevice> {
public:
    static SoftVertexBuffer* Create(SoftDevice* device, uint32_t length, uint32_t usage,
                                    uint32_t fvf, uint32_t pool);
    ~SoftVertexBuffer() override;

private:
    using DeviceBuffer::DeviceBuffer;
};

class SoftIndexBuffer final : public DeviceBuffer<IndexBuffer, SoftDevice> {
public:
    static SoftIndexBuffer* Create(SoftDevice* device, uint32_t length, uint32_t usage,
                                   uint32_t format, uint32_t pool);
    ~SoftIndexBuffer() override;

private:
    using DeviceBuffer::DeviceBuffer;
};

} // namespace gpu
