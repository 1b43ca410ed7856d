/*
 * Textures and vertex and index buffers are backed by GL objects, with a copy of their contents
 * kept on the CPU side where needed. A texture keeps, for each level, a copy in its own format
 * (bits), a flag for whether GL has been given the whole level (wholeInGl), and a map of blocks
 * known to be opaque or fully clear. Each upload refreshes that map, then expands the rows to
 * RGBA8 for glTexSubImage2D. A copy is freed once GL holds the whole level, when DropsCopies
 * allows it, and is read back from GL at the next lock. Buffers send each unlocked range, or a
 * discarded whole, to GL through the copy-write target. Every GL call comes after UseContext or
 * BindTextureForUpload, so the device's context is current.
 */
#include "platform/gpu/gl/GlResources.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/gpu/PixelFormat.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/os/UninitAllocator.h"

namespace gpu {
namespace {

// Bytes of level copies allocated by MakeZeroed, summed over all textures and threads; this file
// only ever adds to it, so relaxed order is enough for a counter.
std::atomic<uint64_t> copyBytesMade{0};

} // namespace

// ---- texture ----

bool GlTexture::Copy::MakeZeroed(size_t size) {
    // calloc zeroes the copy, so a level GL never had whole reads as zeros rather than leftover
    // memory.
    bytes_.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
    size_ = bytes_ ? size : 0;
    // A failed allocation leaves size_ at 0 and so adds nothing to the total.
    copyBytesMade.fetch_add(size_, std::memory_order_relaxed);
    return bytes_ != nullptr;
}

uint64_t GlTexture::CopyBytesMade() {
    return copyBytesMade.load(std::memory_order_relaxed);
}

// The level records are built inside the try so that a bad_alloc from the vectors deletes the
// half-made texture; GL storage is allocated only after that.
GlTexture* GlTexture::Create(GlDevice* device, uint32_t width, uint32_t height, uint32_t levels,
                             uint32_t usage, uint32_t format, uint32_t pool) {
    GlTexture* t = nullptr;
    try {
        t = new GlTexture(device, width, height, levels, usage, format, pool);
        t->NewVersion();
        t->levels_.resize(levels);
        for (uint32_t i = 0; i < levels; ++i) {
            Level& l = t->levels_[i];
            const uint32_t w = t->LevelWidth(i), h = t->LevelHeight(i);
            l.width = w;
            l.height = h;
            // The pitch is that of the copy in the texture's own format; GL always holds RGBA8,
            // whatever the format.
            l.pitch = RowPitch(w, format);
            // Nothing is known of texels GL has not been given yet.
            l.blocksX = (w + kOpacityBlock - 1) / kOpacityBlock;
            // Every block starts with no flags, neither opaque nor clear; a partly covered block
            // at the right or bottom edge still counts as one block.
            l.opaqueBlocks.assign(
                static_cast<size_t>(l.blocksX) * ((h + kOpacityBlock - 1) / kOpacityBlock), 0);
        }
    } catch (const std::bad_alloc&) {
        delete t;
        return nullptr;
    }
    device->UseContext();
    glGenTextures(1, &t->name_);
    device->BindTextureForUpload(t->name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Capping the maximum level at the last level allocated means a texture with fewer levels than
    // a full chain still samples.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    for (uint32_t i = 0; i < levels; ++i) {
        const Level& l = t->levels_[i];
        // Each level gets RGBA8 storage with no data; Upload fills it later, band by band.
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, static_cast<GLsizei>(l.width),
                     static_cast<GLsizei>(l.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    // One error check covers every level's allocation; the destructor then releases whatever
    // storage GL made.
    if (glGetError() == GL_OUT_OF_MEMORY) {
        delete t;
        return nullptr;
    }
    return t;
}

// Adopts a texture built elsewhere, but only for a colour format whose copies would be dropped.
// The unique_ptr deletes the new texture on every failure path, including a level whose size or
// format differs from what Create laid out.
GlTexture* GlTexture::FromLevels(GlDevice* device, Texture* levels, uint32_t usage, uint32_t pool) {
    SurfaceDesc top;
    if (Failed(levels->GetLevelDesc(0, &top)) || !IsColorFormat(top.format) ||
        !DropsCopies(usage, top.format, pool))
        return nullptr;
    const uint32_t count = levels->GetLevelCount();
    std::unique_ptr<GlTexture> t(
        Create(device, top.width, top.height, count, usage, top.format, pool));
    if (!t)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        Level& l = t->levels_[i];
        SurfaceDesc d;
        LockedRect lr;
        if (Failed(levels->GetLevelDesc(i, &d)) || d.format != top.format || d.width != l.width ||
            d.height != l.height || Failed(levels->LockRect(i, &lr, nullptr, Lock::ReadOnly)))
            return nullptr;
        const Rect whole{0, 0, static_cast<int32_t>(l.width), static_cast<int32_t>(l.height)};
        // Upload reads straight from the locked level, so no copy is made: bits stays empty and GL
        // holds the only texels once wholeInGl is set.
        l.wholeInGl = t->Upload(i, whole, static_cast<const uint8_t*>(lr.bits),
                                static_cast<uint32_t>(lr.pitch));
        levels->UnlockRect(i);
        if (!l.wholeInGl)
            return nullptr;
    }
    return t.release();
}

// The device is told first, so it drops any shadow binding of this name before GL can hand the
// name out again.
GlTexture::~GlTexture() {
    if (device_)
        device_->Forget(this);
    FreeGl();
}

// Every level GL held whole is read back into a CPU copy before the GL texture goes; FreeGl then
// clears device_, so later locks work on the copies alone.
void GlTexture::Detach() {
    // A level GL never had whole keeps what it has (zeros where it has none).
    for (uint32_t i = 0; i < levels_.size(); ++i)
        if (levels_[i].wholeInGl)
            RestoreCopy(i);
    FreeGl();
}

// Clears device_ as well, so after this no call on the texture touches GL again.
void GlTexture::FreeGl() {
    if (name_ && device_)
        glDeleteTextures(1, &name_);
    name_ = 0;
    device_ = nullptr;
}

// Numbers come from one process-wide counter starting past 0, so no two textures and no two states
// of one texture share a version.
void GlTexture::NewVersion() {
    static std::atomic<uint64_t> last{0};
    version_ = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Only the copies held now count; a level whose copy was dropped adds 0.
size_t GlTexture::CopyBytes() const {
    size_t n = 0;
    for (const Level& l : levels_)
        n += l.bits.size();
    return n;
}

// For example, a format with 10-bit colour channels fails `fits` and always keeps its copy, as do
// dynamic textures and those in system memory.
bool GlTexture::DropsCopies(uint32_t usage, uint32_t format, uint32_t pool) {
    // GL holds eight bits a channel: wider channels would come back cut.
    const FormatLayout& f = GetFormatLayout(format);
    const bool fits = std::max({f.r.bits, f.g.bits, f.b.bits, f.a.bits}) <= 8;
    return fits && (usage & Usage::Dynamic) == 0 && pool != Pool::SystemMem;
}

// An existing copy is returned untouched. A failed readback buffer frees the fresh copy, so the
// next call tries again instead of keeping a zeroed copy.
bool GlTexture::RestoreCopy(uint32_t level) {
    Level& l = levels_[level];
    if (!l.bits.empty())
        return true;
    if (!l.bits.MakeZeroed(static_cast<size_t>(l.pitch) * l.height))
        return false;
    // GL's texels where it holds them all; a level it never had whole has no
    // copy only before its first lock, and reads as zeros.
    if (!l.wholeInGl || !device_ || !name_)
        return true;
    os::ByteBuffer rgba;
    try {
        rgba.resize(static_cast<size_t>(l.width) * l.height * 4);
    } catch (const std::bad_alloc&) {
        l.bits.Free();
        return false;
    }
    device_->BindTextureForUpload(name_);
    // Rows of RGBA8 are width*4 bytes, a multiple of 4, so with this alignment GL writes them back
    // to back, matching the y*width*4 indexing below.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // PackRow turns each RGBA row back into the texture's format at the copy's pitch.
    for (uint32_t y = 0; y < l.height; ++y)
        PackRow(format_, rgba.data() + static_cast<size_t>(y) * l.width * 4, l.width,
                l.bits.data() + static_cast<size_t>(y) * l.pitch);
    return true;
}

// The copy is restored first, so even a level whose copy was dropped can be locked; r is taken to
// lie inside the level.
Result GlTexture::LockLevel(uint32_t level, const Rect& r, bool readOnly, LockedRect* out) {
    if (!RestoreCopy(level))
        return kErrOutOfVideoMemory;
    // A write lock takes a new version now and another one at unlock.
    if (!readOnly)
        NewVersion();
    Level& l = levels_[level];
    out->pitch = static_cast<int32_t>(l.pitch);
    out->bits = l.bits.data() + static_cast<size_t>(r.top) * l.pitch +
                static_cast<size_t>(r.left) * BytesPerPixel(format_);
    return kOk;
}

// Only a write unlock uploads, and only the rectangle r. wholeInGl becomes true only when one
// unlock covers the whole level; partial unlocks that together cover it do not set it.
void GlTexture::UnlockLevel(uint32_t level, const Rect& r, bool readOnly) {
    Level& l = levels_[level];
    if (!readOnly)
        NewVersion(); // what was written goes to GL now
    if (!readOnly && Upload(level, r, l.bits.data(), l.pitch))
        l.wholeInGl = l.wholeInGl ||
                      (r.left == 0 && r.top == 0 && static_cast<uint32_t>(r.right) == l.width &&
                       static_cast<uint32_t>(r.bottom) == l.height);
    // Pictures are rarely locked again once loaded: GL's copy is enough then.
    if (l.wholeInGl && DropsCopies(usage_, format_, pool_))
        l.bits.Free();
}

// `rows` is the start of the whole level, not of r, so blocks that r covers only in part read
// their other texels from the level's data as well.
void GlTexture::UpdateOpacity(uint32_t level, const Rect& r, const uint8_t* rows, uint32_t pitch) {
    Level& l = levels_[level];
    // ClearHole caches its answer for level 0, so any change to level 0 drops that cache.
    if (level == 0)
        holeKnown_ = false;
    const bool hasAlpha = GetFormatLayout(format_).a.bits != 0;
    const uint32_t bpp = BytesPerPixel(format_);
    // Block range: start rounded down, end rounded up. With a block size of 8, r.left 5 and
    // r.right 20 give blocks 0 to 2 (bx1 = 3).
    const uint32_t bx0 = static_cast<uint32_t>(r.left) / kOpacityBlock;
    const uint32_t by0 = static_cast<uint32_t>(r.top) / kOpacityBlock;
    const uint32_t bx1 = (static_cast<uint32_t>(r.right) + kOpacityBlock - 1) / kOpacityBlock;
    const uint32_t by1 = (static_cast<uint32_t>(r.bottom) + kOpacityBlock - 1) / kOpacityBlock;
    uint8_t rgba[kOpacityBlock * 4];
    for (uint32_t by = by0; by < by1; ++by)
        for (uint32_t bx = bx0; bx < bx1; ++bx) {
            // The last block in a row or column may be narrower or shorter than kOpacityBlock, cut
            // at the level's edge.
            const uint32_t x0 = bx * kOpacityBlock, w = std::min(kOpacityBlock, l.width - x0);
            const uint32_t y0 = by * kOpacityBlock, y1 = std::min(y0 + kOpacityBlock, l.height);
            if (!hasAlpha) {
                // Opaque once GL holds the whole block; the texels of a block's
                // other part may never have been uploaded.
                if (x0 >= static_cast<uint32_t>(r.left) && y0 >= static_cast<uint32_t>(r.top) &&
                    x0 + w <= static_cast<uint32_t>(r.right) &&
                    y1 <= static_cast<uint32_t>(r.bottom))
                    l.opaqueBlocks[static_cast<size_t>(by) * l.blocksX + bx] = kBlockOpaque;
                continue;
            }
            // Texels GL was never given may hold anything, and the copy's
            // start as zero: a block is clear only once GL holds all of it.
            const bool whole =
                x0 >= static_cast<uint32_t>(r.left) && y0 >= static_cast<uint32_t>(r.top) &&
                x0 + w <= static_cast<uint32_t>(r.right) && y1 <= static_cast<uint32_t>(r.bottom);
            // Texels outside r may still be zeros from a fresh copy: that could wrongly prove a
            // block clear, but never opaque, so only `clear` needs the block to be whole.
            bool opaque = true, clear = whole;
            // The scan stops as soon as the block can be neither opaque nor clear.
            for (uint32_t y = y0; y < y1 && (opaque || clear); ++y) {
                ExpandRow(format_, rows + static_cast<size_t>(y) * pitch + x0 * bpp, w, rgba);
                for (uint32_t x = 0; x < w; ++x) {
                    opaque = opaque && rgba[x * 4 + 3] == 255;
                    clear = clear && rgba[x * 4 + 3] == 0;
                }
            }
            l.opaqueBlocks[static_cast<size_t>(by) * l.blocksX + bx] =
                static_cast<uint8_t>((opaque ? kBlockOpaque : 0) | (clear ? kBlockClear : 0));
        }
}

// The rectangle is half-open and clipped to the level. With a block size of 8, x from 3 to 17
// checks blocks 0, 1 and 2, and one unflagged block fails the whole test.
bool GlTexture::Opaque(uint32_t level, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    if (level >= levels_.size())
        return false;
    const Level& l = levels_[level];
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, static_cast<int32_t>(l.width));
    y1 = std::min(y1, static_cast<int32_t>(l.height));
    if (x0 >= x1 || y0 >= y1)
        return false; // nothing known to be read is never proof of full alpha
    const auto b = static_cast<int32_t>(kOpacityBlock);
    for (int32_t by = y0 / b; by <= (y1 - 1) / b; ++by)
        for (int32_t bx = x0 / b; bx <= (x1 - 1) / b; ++bx)
            if (!(l.opaqueBlocks[static_cast<size_t>(by) * l.blocksX + static_cast<size_t>(bx)] &
                  kBlockOpaque))
                return false;
    return true;
}

// Every block of every level must be opaque, so a level with partly uploaded blocks makes this
// false.
bool GlTexture::FullyOpaque() const {
    for (const Level& l : levels_)
        for (uint8_t flags : l.opaqueBlocks)
            if (!(flags & kBlockOpaque))
                return false;
    return true;
}

// Checks level 0 only. A rectangle reaching outside the level fails, while an empty one passes,
// since its loops never run.
bool GlTexture::Clear(const int32_t r[4]) const {
    if (levels_.empty())
        return false;
    const Level& l = levels_[0];
    if (r[0] < 0 || r[1] < 0 || r[2] > static_cast<int32_t>(l.width) ||
        r[3] > static_cast<int32_t>(l.height))
        return false;
    const auto b = static_cast<int32_t>(kOpacityBlock);
    for (int32_t by = r[1] / b; by * b < r[3]; ++by)
        for (int32_t bx = r[0] / b; bx * b < r[2]; ++bx)
            if (!(l.opaqueBlocks[static_cast<size_t>(by) * l.blocksX + static_cast<size_t>(bx)] &
                  kBlockClear))
                return false;
    return true;
}

// Finds the largest rectangle of whole clear blocks inside `in` on level 0, in block-aligned texel
// coordinates. The answer for the last input is kept until an upload to level 0 clears holeKnown_.
bool GlTexture::ClearHole(const int32_t in[4], int32_t out[4]) const {
    if (levels_.empty())
        return false;
    if (holeKnown_ && std::equal(in, in + 4, holeIn_)) {
        std::copy(holeOut_, holeOut_ + 4, out);
        return holeFound_;
    }
    const Level& l = levels_[0];
    const auto b = static_cast<int32_t>(kOpacityBlock);
    // The whole blocks inside the rectangle.
    const int32_t bx0 = (std::max(in[0], 0) + b - 1) / b, by0 = (std::max(in[1], 0) + b - 1) / b;
    const int32_t bx1 = std::min(in[2], static_cast<int32_t>(l.width)) / b;
    const int32_t by1 = std::min(in[3], static_cast<int32_t>(l.height)) / b;
    // The largest rectangle under a histogram of clear runs, row by row.
    int64_t best = 0;
    int32_t found[4] = {0, 0, 0, 0};
    if (bx1 > bx0 && by1 > by0) {
        // run[i] counts the clear blocks stacked up to the current row in column i; the extra slot
        // reads as height 0 and empties the stack at the row's end.
        std::vector<int32_t> run(static_cast<size_t>(bx1 - bx0) + 1, 0), stack;
        for (int32_t by = by0; by < by1; ++by) {
            for (int32_t bx = bx0; bx < bx1; ++bx) {
                const uint8_t flags =
                    l.opaqueBlocks[static_cast<size_t>(by) * l.blocksX + static_cast<size_t>(bx)];
                int32_t& r = run[static_cast<size_t>(bx - bx0)];
                r = (flags & kBlockClear) ? r + 1 : 0;
            }
            stack.clear();
            for (int32_t i = 0; i <= bx1 - bx0; ++i) {
                const int32_t height = i < bx1 - bx0 ? run[static_cast<size_t>(i)] : 0;
                // The stack holds columns of rising height. Popping a column at i gives the widest
                // span where it is the lowest: from just past the column below it on the stack up
                // to i.
                while (!stack.empty() && run[static_cast<size_t>(stack.back())] >= height) {
                    const int32_t h = run[static_cast<size_t>(stack.back())];
                    stack.pop_back();
                    const int32_t left = stack.empty() ? 0 : stack.back() + 1;
                    const int64_t area = static_cast<int64_t>(h) * (i - left);
                    if (area > best) {
                        best = area;
                        found[0] = (bx0 + left) * b;
                        // A run of height h ending at block row `by` starts at by-h+1. For
                        // example, h 2 at row 5 covers rows 4 and 5, texels 4b to 6b.
                        found[1] = (by - h + 1) * b;
                        found[2] = (bx0 + i) * b;
                        found[3] = (by + 1) * b;
                    }
                }
                stack.push_back(i);
            }
        }
    }
    // Inputs that yield no hole are cached too, so asking again costs nothing.
    std::copy(in, in + 4, holeIn_);
    std::copy(found, found + 4, holeOut_);
    holeKnown_ = true;
    holeFound_ = best > 0;
    std::copy(found, found + 4, out);
    return holeFound_;
}

// The opacity map is updated even without GL, so a detached texture keeps it current; the false
// return then means nothing reached GL.
bool GlTexture::Upload(uint32_t level, const Rect& r, const uint8_t* rows, uint32_t pitch) {
    UpdateOpacity(level, r, rows, pitch);
    if (!device_ || !name_)
        return false;
    uint32_t w = static_cast<uint32_t>(r.right - r.left),
             h = static_cast<uint32_t>(r.bottom - r.top);
    // The rows go to GL a band at a time through a buffer the thread keeps: a
    // copy of the whole area, fresh for every picture, took new pages each time.
    constexpr size_t kBandBytes = size_t{256} << 10;
    // Each band holds at most 256 KiB of RGBA. For example, a width of 1024 makes 4096-byte rows,
    // so bands of 64 rows; a band is never less than one row or more than h rows.
    const uint32_t band = std::clamp<uint32_t>(static_cast<uint32_t>(kBandBytes / (w * 4u)), 1, h);
    // Each uploading thread, including workers adopting levels, keeps its own buffer; it only
    // grows and is reused for later uploads.
    thread_local os::ByteBuffer rgba;
    try {
        rgba.resize(static_cast<size_t>(w) * band * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const uint32_t bpp = BytesPerPixel(format_);
    device_->BindTextureForUpload(name_);
    for (uint32_t top = 0; top < h; top += band) {
        const uint32_t count = std::min(band, h - top);
        for (uint32_t y = 0; y < count; ++y) {
            const uint8_t* src = rows + static_cast<size_t>(r.top + top + y) * pitch +
                                 static_cast<size_t>(r.left) * bpp;
            ExpandRow(format_, src, w, rgba.data() + static_cast<size_t>(y) * w * 4);
        }
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), r.left,
                        r.top + static_cast<GLint>(top), static_cast<GLsizei>(w),
                        static_cast<GLsizei>(count), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    return true;
}

// ---- buffers ----

template <class Interface> bool GlBuffer<Interface>::MakeGlBuffer() {
    // Creates the GL buffer at the store's length with no data. On running out of memory it clears
    // device_, so the destructor does not ask the device to forget a buffer it never had.
    glUsage_ = (this->usage_ & Usage::Dynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    this->device_->UseContext();
    glGenBuffers(1, &name_);
    // The copy-write target is bound to nothing the draw state depends on.
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    glBufferData(GL_COPY_WRITE_BUFFER, this->store_.Length(), nullptr, glUsage_);
    if (glGetError() == GL_OUT_OF_MEMORY) {
        FreeGl();
        this->device_ = nullptr; // never known to the device
        return false;
    }
    return true;
}

// Skipped when there is no GL buffer, or when a write that is not a discard changed nothing.
template <class Interface> void GlBuffer<Interface>::Unlocked(const BufferStore::Written& w) {
    if (!name_ || (!w.discard && w.size == 0))
        return;
    this->device_->UseContext();
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    // A discard refilled the whole copy (see BufferStore): new storage with all
    // of it, which also hands the old storage to draws still in flight.
    if (w.discard)
        glBufferData(GL_COPY_WRITE_BUFFER, this->store_.Length(), this->store_.Data(), glUsage_);
    else
        glBufferSubData(GL_COPY_WRITE_BUFFER, w.offset, w.size, this->store_.Data() + w.offset);
}

// GL is called only while the buffer is still tied to a device; name_ is cleared in every case.
template <class Interface> void GlBuffer<Interface>::FreeGl() {
    if (name_ && this->device_)
        glDeleteBuffers(1, &name_);
    name_ = 0;
}

// With name_ at 0, later unlocks return early and keep the data on the CPU side only.
template <class Interface> void GlBuffer<Interface>::Detach() {
    FreeGl();
    this->device_ = nullptr;
}

// Takes ownership of b. A null b, from a failed allocation, passes through; a failed GL buffer
// deletes b.
template <class Interface, class Buffer> Buffer* WithGlBuffer(Buffer* b) {
    if (b && !b->MakeGlBuffer()) {
        delete b;
        return nullptr;
    }
    return b;
}

// The member templates are defined in this file, so both buffer kinds are instantiated here.
template class GlBuffer<VertexBuffer>;
template class GlBuffer<IndexBuffer>;

// Allocation without exceptions: any failure comes back as nullptr, not a throw.
GlVertexBuffer* GlVertexBuffer::Create(GlDevice* device, uint32_t length, uint32_t usage,
                                       uint32_t fvf, uint32_t pool) {
    return WithGlBuffer<VertexBuffer>(
        WithStorage(new (std::nothrow) GlVertexBuffer(device, usage, fvf, pool), length));
}

// The device forgets the buffer before Detach deletes the GL name, so no shadow keeps a name GL
// may reuse.
GlVertexBuffer::~GlVertexBuffer() {
    if (device_)
        device_->Forget(this);
    Detach();
}

// Built the same way as a vertex buffer, with the index format in place of the vertex format.
GlIndexBuffer* GlIndexBuffer::Create(GlDevice* device, uint32_t length, uint32_t usage,
                                     uint32_t format, uint32_t pool) {
    return WithGlBuffer<IndexBuffer>(
        WithStorage(new (std::nothrow) GlIndexBuffer(device, usage, format, pool), length));
}

// Same order as the vertex buffer: forget first, then free the GL buffer.
GlIndexBuffer::~GlIndexBuffer() {
    if (device_)
        device_->Forget(this);
    Detach();
}

} // namespace gpu
