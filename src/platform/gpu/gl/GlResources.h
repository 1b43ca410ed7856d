#pragma once
// Resources of the GL back end. Buffers keep a CPU copy of their bytes; a
// texture keeps one of a level (in its own format) only while something locks
// it: the copy is made at the level's first lock (zeroed, as a new level reads)
// and uploads what was locked when it is unlocked; a loaded picture gives its
// copy up once GL holds all of it and reads it back from GL when locked again.
// Levels made elsewhere (a picture's, on a worker) go to GL straight from
// where they are, with no copy made at all. A resource may outlive its device (the
// engine's registries can hold the last reference); it then loses its GL object
// and keeps only the CPU copy.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gpu/BufferStore.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/DeviceTexture.h"

namespace gpu {

class GlDevice;

class GlTexture final : public DeviceTexture<GlDevice> {
public:
    // Allocates the GL texture (no CPU copy yet); null when out of memory.
    static GlTexture* Create(GlDevice* device, uint32_t width, uint32_t height, uint32_t levels,
                             uint32_t usage, uint32_t format, uint32_t pool);
    // A texture of the levels of `levels` (any texture, read through
    // read-only locks), uploaded straight from them; null when the texture
    // would keep a CPU copy of them anyway (DropsCopies), when they are not a
    // chain of one colour format, or out of memory.
    static GlTexture* FromLevels(GlDevice* device, Texture* levels, uint32_t usage,
                                 uint32_t pool);
    ~GlTexture() override;

    uint32_t GlName() const { return name_; }
    uint32_t Width() const { return levels_.empty() ? 0 : levels_[0].width; }
    uint32_t Height() const { return levels_.empty() ? 0 : levels_[0].height; }
    // Whether every texel of `level` inside the texel rectangle [x0, x1) x [y0, y1)
    // (cut to the level) has full alpha, as far as the last uploads tell;
    // false when nothing of the level is left.
    bool Opaque(uint32_t level, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    // Whether every texel of every level has full alpha.
    bool FullyOpaque() const;
    // The largest rectangle of whole blocks of the base level inside the texel
    // rectangle `in` whose texels all have zero alpha, as far as the last
    // uploads tell; false when there is none.
    bool ClearHole(const int32_t in[4], int32_t out[4]) const;
    // Whether every texel of the base level in the texel rectangle r (left,
    // top, right, bottom) has zero alpha; false for texels outside the level.
    bool Clear(const int32_t r[4]) const;
    // The device is going away: free the GL object, keep the CPU copy (read
    // back from GL for levels that had given theirs up).
    void Detach();
    // Bytes of CPU copies held now, over all levels.
    size_t CopyBytes() const;
    // Bytes of CPU copies every GL texture has made so far, in this process.
    static uint64_t CopyBytesMade();
    // Names the texels as they are: the texture's making and each lock that
    // may write give a number no texture had before, so that equal versions
    // mean the same texture with the same texels.
    uint64_t Version() const { return version_; }

private:
    // A level's CPU copy, zeroed as calloc zeroes: a large one comes as fresh
    // pages of the system's, so that only the pages a lock writes are touched.
    class Copy {
    public:
        bool empty() const { return size_ == 0; }
        size_t size() const { return size_; }
        uint8_t* data() const { return bytes_.get(); }
        // False when out of memory.
        bool MakeZeroed(size_t size);
        void Free() {
            bytes_.reset();
            size_ = 0;
        }

    private:
        struct FreeBytes {
            void operator()(uint8_t* p) const { std::free(p); }
        };
        std::unique_ptr<uint8_t, FreeBytes> bytes_;
        size_t size_ = 0;
    };
    struct Level {
        uint32_t width = 0, height = 0, pitch = 0;
        Copy bits; // empty while nothing locks it: GL holds the only copy, or none was made
        bool wholeInGl = false; // every texel has been uploaded
        // Flags per square block of texels: all of its alpha is full, or zero.
        std::vector<uint8_t> opaqueBlocks;
        uint32_t blocksX = 0;
    };
    static constexpr uint32_t kOpacityBlock = 16;
    static constexpr uint8_t kBlockOpaque = 1, kBlockClear = 2;
    using DeviceTexture::DeviceTexture;
    Result LockLevel(uint32_t level, const Rect& r, bool readOnly, LockedRect* out) override;
    void UnlockLevel(uint32_t level, const Rect& r, bool readOnly) override;
    // The texels of `r` to GL, read from `rows` (the level's first texel,
    // rows `pitch` bytes apart).
    bool Upload(uint32_t level, const Rect& r, const uint8_t* rows, uint32_t pitch);
    void UpdateOpacity(uint32_t level, const Rect& r, const uint8_t* rows, uint32_t pitch);
    // Whether a level's CPU copy goes once GL holds all of it: textures locked
    // again and again (dynamic ones, system-memory ones) and formats GL cannot
    // give back bit for bit keep theirs.
    static bool DropsCopies(uint32_t usage, uint32_t format, uint32_t pool);
    // Makes the CPU copy of `level` where it has none: GL's texels, or zeros
    // for a level GL was never given whole; false when out of memory.
    bool RestoreCopy(uint32_t level);
    void FreeGl();
    void NewVersion();

    uint32_t name_ = 0;
    uint64_t version_ = 0;
    std::vector<Level> levels_;
    // The last hole asked for, kept until the base level changes.
    mutable int32_t holeIn_[4] = {0, 0, 0, 0}, holeOut_[4] = {0, 0, 0, 0};
    mutable bool holeKnown_ = false, holeFound_ = false;
};

// A vertex or index buffer with a GL buffer beside its bytes: what a lock
// wrote goes up at unlock (orphaning the old storage on discard).
template <class Interface> class GlBuffer : public DeviceBuffer<Interface, GlDevice> {
public:
    uint32_t GlName() const { return name_; }
    // The device is going away: free the GL buffer, keep the bytes.
    void Detach();
    // False when GL is out of memory.
    bool MakeGlBuffer();

protected:
    using DeviceBuffer<Interface, GlDevice>::DeviceBuffer;
    void Unlocked(const BufferStore::Written& w) override;
    void FreeGl();

private:
    uint32_t name_ = 0, glUsage_ = 0;
};

class GlVertexBuffer final : public GlBuffer<VertexBuffer> {
public:
    static GlVertexBuffer* Create(GlDevice* device, uint32_t length, uint32_t usage, uint32_t fvf,
                                  uint32_t pool);
    ~GlVertexBuffer() override;

private:
    using GlBuffer::GlBuffer;
};

class GlIndexBuffer final : public GlBuffer<IndexBuffer> {
public:
    static GlIndexBuffer* Create(GlDevice* device, uint32_t length, uint32_t usage, uint32_t format,
                                 uint32_t pool);
    ~GlIndexBuffer() override;

    uint32_t Format() const { return format_; }

private:
    using GlBuffer::GlBuffer;
};

} // namespace gpu
