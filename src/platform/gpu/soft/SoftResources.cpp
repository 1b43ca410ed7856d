/*
 * Textures of the software back end keep each mip level as 0xAARRGGBB words, and lock and unlock
 * move texels between those words and the caller's format. A write lock on A8R8G8B8 or X8R8G8B8
 * hands out the words themselves; any other format gets a packed staging copy, which TakeRows
 * turns back into words at unlock. After texels change, UpdateOpacity finds the level's and the
 * texture's opacity and the level's tiles again, and drops the level's mirrored copies until
 * PrepareMirrored makes them again. Prepare fills levels from a staging texture with no device,
 * and Adopt moves those levels into a device's texture.
 */
#include "platform/gpu/soft/SoftResources.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/gpu/PixelFormat.h"
#include "platform/gpu/soft/SoftDevice.h"
#include "platform/gpu/soft/SoftSpans.h"

namespace gpu {
namespace {

// The formats stored as they are locked: the lock hands out the words themselves.
bool Direct(uint32_t format) {
    return format == Fmt::A8R8G8B8 || format == Fmt::X8R8G8B8;
}

// Example: rgba bytes {0x11, 0x22, 0x33, 0x44} give 0x44112233, with alpha in the top byte.
uint32_t ToArgb(const uint8_t* rgba) {
    return static_cast<uint32_t>(rgba[3]) << 24 | static_cast<uint32_t>(rgba[0]) << 16 |
           static_cast<uint32_t>(rgba[1]) << 8 | rgba[2];
}

void ToRgba(uint32_t argb, uint8_t* rgba) {
    rgba[0] = static_cast<uint8_t>(argb >> 16);
    rgba[1] = static_cast<uint8_t>(argb >> 8);
    rgba[2] = static_cast<uint8_t>(argb);
    rgba[3] = static_cast<uint8_t>(argb >> 24);
}

// Formats with a channel wider than our texels' eight bits: their levels are
// also kept as they were written, so that a lock reads back every bit (as the
// GL back end's copy gives them back).
bool Wide(uint32_t format) {
    const FormatLayout& f = GetFormatLayout(format);
    // Example: a format with a 10-bit channel gives a maximum of 10, which is above 8, so its
    // packed bytes are kept as well.
    return std::max({f.r.bits, f.g.bits, f.b.bits, f.a.bits}) > 8;
}

// A level's clear and opaque tiles, and the clear ones' share.
void FindClear(SoftLevel& l, bool opaque) {
    // For an opaque texture no search is made, so both tile lists stay empty and clearShare is 0.
    AlphaTiles tiles;
    if (!opaque)
        tiles = FindAlphaTiles(l.argb.data(), static_cast<int32_t>(l.width),
                               static_cast<int32_t>(l.height));
    l.clearTiles = std::move(tiles.clear);
    l.opaqueTiles = std::move(tiles.opaque);
    // Entries equal to 1 are the clear tiles. The divisor leaves out kClearPad entries of the
    // vector, so they do not count as tiles.
    l.clearShare =
        l.clearTiles.empty()
            ? 0.0f
            : static_cast<float>(std::count(l.clearTiles.begin(), l.clearTiles.end(), 1)) /
                  static_cast<float>(l.clearTiles.size() - kClearPad);
}

} // namespace

SoftTexture* SoftTexture::Create(SoftDevice* device, uint32_t width, uint32_t height,
                                 uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool) {
    SoftTexture* t = nullptr;
    try {
        t = new SoftTexture(device, width, height, levels, usage, format, pool);
        t->MakeLevels();
    } catch (const std::bad_alloc&) {
        // MakeLevels threw after construction, so the device link is dropped first: the destructor
        // then does not call Forget.
        if (t)
            t->device_ = nullptr;
        delete t;
        return nullptr;
    }
    // Only a format with no alpha bits is opaque from the start; FindClear then skips the tile
    // search.
    t->opaque_ = GetFormatLayout(format).a.bits == 0;
    for (Slot& s : t->levels_)
        FindClear(s.pixels, t->opaque_);
    t->NewVersion();
    return t;
}

SoftTexture* SoftTexture::Prepare(Texture* staging) {
    SurfaceDesc top;
    // Only level 0 is checked here; each later level must match its format and computed size
    // inside the loop.
    if (Failed(staging->GetLevelDesc(0, &top)) || !IsColorFormat(top.format))
        return nullptr;
    const uint32_t levels = staging->GetLevelCount();
    std::unique_ptr<SoftTexture> t;
    try {
        t.reset(new SoftTexture(nullptr, top.width, top.height, levels, top.usage, top.format,
                                top.pool));
        // argb is left unfilled because every texel of every level is written below: by memcpy for
        // the direct formats, by TakeRows for the others.
        t->MakeLevels(false); // each level's texels are taken whole below
        for (uint32_t i = 0; i < levels; ++i) {
            Slot& s = t->levels_[i];
            const uint32_t w = s.pixels.width, h = s.pixels.height;
            SurfaceDesc d;
            LockedRect lr;
            if (Failed(staging->GetLevelDesc(i, &d)) || d.format != top.format || d.width != w ||
                d.height != h || Failed(staging->LockRect(i, &lr, nullptr, Lock::ReadOnly)))
                return nullptr;
            const auto* rows = static_cast<const uint8_t*>(lr.bits);
            const auto pitch = static_cast<uint32_t>(lr.pitch);
            // Rows are copied one at a time because the staging pitch may be wider than w * 4.
            // TakeRows then only forces X8's alpha or returns.
            if (Direct(top.format))
                for (uint32_t y = 0; y < h; ++y)
                    std::memcpy(&s.pixels.argb[static_cast<size_t>(y) * w], rows + y * pitch,
                                static_cast<size_t>(w) * 4);
            t->TakeRows(s, rows, pitch,
                        Rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)});
            staging->UnlockRect(i);
            // Found level by level, as the unlock of each in turn finds
            // them, the levels after it still a new texture's.
            t->UpdateOpacity(i);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    t->prepared_ = true;
    return t.release();
}

SoftTexture* SoftTexture::Adopt(SoftDevice* device, Texture* prepared, uint32_t usage,
                                uint32_t pool) {
    auto* p = dynamic_cast<SoftTexture*>(prepared);
    // The dynamic_cast turns away any texture of another back end. prepared_ turns away a texture
    // Prepare did not make, or one already adopted.
    if (!p || !p->prepared_)
        return nullptr;
    SoftTexture* t = nullptr;
    try {
        t = new SoftTexture(device, p->LevelWidth(0), p->LevelHeight(0), p->Levels(), usage,
                            p->format_, pool);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The levels are moved, not copied, and clearing prepared_ makes a second Adopt of the same
    // texture return null.
    t->levels_ = std::move(p->levels_);
    t->opaque_ = p->opaque_;
    p->prepared_ = false;
    t->NewVersion();
    return t;
}

void SoftTexture::MakeLevels(bool zeroed) {
    // A new texture reads as zero in its own format: black, and opaque where
    // the format has no alpha.
    const uint32_t empty = GetFormatLayout(format_).a.bits ? 0u : 0xFF000000u;
    levels_.resize(Levels());
    for (uint32_t i = 0; i < Levels(); ++i) {
        Slot& s = levels_[i];
        const uint32_t w = LevelWidth(i), h = LevelHeight(i);
        s.pixels.width = w;
        s.pixels.height = h;
        if (zeroed)
            s.pixels.argb.assign(static_cast<size_t>(w) * h, empty);
        else
            s.pixels.argb.resize(static_cast<size_t>(w) * h);
        // For levels left unfilled this is only a first guess, until UpdateOpacity looks at the
        // written texels.
        s.opaque = empty >= 0xFF000000u;
        if (Wide(format_))
            s.written.assign(static_cast<size_t>(RowPitch(w, format_)) * h, 0);
    }
}

void SoftTexture::NewVersion() {
    static std::atomic<uint64_t> last{0};
    // One counter serves all textures. Relaxed order is enough because only uniqueness matters,
    // and the + 1 means this function never gives 0.
    version_ = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

SoftTexture::~SoftTexture() {
    if (device_)
        device_->Forget(this);
}

Result SoftTexture::LockLevel(uint32_t level, const Rect& r, bool readOnly, LockedRect* out) {
    Slot& s = levels_[level];
    // A read-only lock changes no texel: queued draws may keep reading, and
    // the unlock finds the opacity and clear tiles as they were.
    if (device_ && !readOnly)
        device_->BeforeTextureChange(this);
    if (!readOnly)
        NewVersion();
    const uint32_t w = s.pixels.width;
    if (Direct(format_)) {
        out->pitch = static_cast<int32_t>(w * 4);
        // Example: w = 64 and r at (3, 2) give an offset of 2 * 64 + 3 = 131 words. The pitch of
        // 256 bytes steps whole level rows.
        out->bits = s.pixels.argb.data() + static_cast<size_t>(r.top) * w + r.left;
    } else {
        const uint32_t rw = static_cast<uint32_t>(r.right - r.left);
        const uint32_t rh = static_cast<uint32_t>(r.bottom - r.top);
        s.stagingPitch = RowPitch(rw, format_);
        try {
            // The staging copy covers only the locked rectangle, RowPitch(rw) bytes a row, and is
            // zero-filled before the rows are written.
            s.staging.assign(static_cast<size_t>(s.stagingPitch) * rh, 0);
        } catch (const std::bad_alloc&) {
            return kErrOutOfMemory;
        }
        std::vector<uint8_t> rgba(static_cast<size_t>(rw) * 4);
        const uint32_t pitch = RowPitch(w, format_), bpp = BytesPerPixel(format_);
        for (uint32_t y = 0; y < rh; ++y) {
            uint8_t* to = &s.staging[static_cast<size_t>(y) * s.stagingPitch];
            // A Wide level gives back its stored bytes unchanged; the other formats are repacked
            // from the words through RGBA.
            if (!s.written.empty()) {
                std::memcpy(to, &s.written[static_cast<size_t>(r.top + y) * pitch + r.left * bpp],
                            static_cast<size_t>(rw) * bpp);
                continue;
            }
            const uint32_t* src = &s.pixels.argb[static_cast<size_t>(r.top + y) * w + r.left];
            for (uint32_t x = 0; x < rw; ++x)
                ToRgba(src[x], &rgba[x * 4]);
            PackRow(format_, rgba.data(), rw, to);
        }
        out->pitch = static_cast<int32_t>(s.stagingPitch);
        out->bits = s.staging.data();
    }
    return kOk;
}

void SoftTexture::UnlockLevel(uint32_t level, const Rect& r, bool readOnly) {
    Slot& s = levels_[level];
    if (readOnly) {
        // A read-only unlock drops the staging copy and leaves the version, opacity and tiles as
        // they were.
        s.staging = {};
        return;
    }
    NewVersion();
    // For the direct formats staging is empty. TakeRows does not read rows for them; it only
    // forces X8's alpha.
    TakeRows(s, s.staging.data(), s.stagingPitch, r);
    s.staging = {};
    UpdateOpacity(level);
}

void SoftTexture::TakeRows(Slot& s, const uint8_t* rows, uint32_t pitch, const Rect& r) const {
    const uint32_t w = s.pixels.width;
    const auto rw = static_cast<uint32_t>(r.right - r.left);
    // For X8 the caller wrote whole words, so the top byte is set to 0xFF over the rectangle.
    if (format_ == Fmt::X8R8G8B8) {
        // The unused byte may hold anything; the texel is opaque.
        for (int32_t y = r.top; y < r.bottom; ++y) {
            uint32_t* row = &s.pixels.argb[static_cast<size_t>(y) * w + r.left];
            for (uint32_t x = 0; x < rw; ++x)
                row[x] |= 0xFF000000u;
        }
    }
    if (Direct(format_))
        return; // the rows were the words themselves
    std::vector<uint8_t> rgba(static_cast<size_t>(rw) * 4);
    const uint32_t levelPitch = RowPitch(w, format_), bpp = BytesPerPixel(format_);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const uint8_t* from = rows + static_cast<size_t>(y - r.top) * pitch;
        // The packed bytes are stored before expansion, so a later lock of this Wide level returns
        // exactly what was written.
        if (!s.written.empty())
            std::memcpy(&s.written[static_cast<size_t>(y) * levelPitch + r.left * bpp], from,
                        static_cast<size_t>(rw) * bpp);
        ExpandRow(format_, from, rw, rgba.data());
        uint32_t* row = &s.pixels.argb[static_cast<size_t>(y) * w + r.left];
        for (uint32_t x = 0; x < rw; ++x)
            row[x] = ToArgb(&rgba[x * 4]);
    }
}

void SoftTexture::UpdateOpacity(uint32_t level) {
    // Only this level's texels changed: the others keep what they were found to be.
    Slot& changed = levels_[level];
    // Full alpha means the word is at least 0xFF000000, that is, its top byte is 0xFF.
    changed.opaque = std::all_of(changed.pixels.argb.begin(), changed.pixels.argb.end(),
                                 [](uint32_t c) { return c >= 0xFF000000u; });
    opaque_ = std::all_of(levels_.begin(), levels_.end(), [](const Slot& s) { return s.opaque; });
    // FindClear is given the whole texture's flag: once every level is opaque, the tile search is
    // skipped.
    FindClear(levels_[level].pixels, opaque_);
    for (SoftLevel& m : levels_[level].mirrored)
        m = SoftLevel{}; // made again when next asked for
}

const SoftLevel& SoftTexture::Level(uint32_t i, bool mirrorU, bool mirrorV) const {
    const Slot& s = levels_[i];
    if (!mirrorU && !mirrorV)
        return s.pixels;
    // The index is 0 for u mirrored only, 1 for v only and 2 for both.
    const SoftLevel& m = s.mirrored[(mirrorU ? 1 : 0) + (mirrorV ? 2 : 0) - 1];
    // When no copy has been made, or its allocation failed, the unmirrored level is read instead.
    return m.argb.empty() ? s.pixels : m;
}

void SoftTexture::PrepareMirrored(bool mirrorU, bool mirrorV) {
    if (!mirrorU && !mirrorV)
        return;
    for (Slot& s : levels_) {
        SoftLevel& m = s.mirrored[(mirrorU ? 1 : 0) + (mirrorV ? 2 : 0) - 1];
        if (!m.argb.empty())
            continue;
        const SoftLevel& l = s.pixels;
        // Each mirrored side doubles, for example a 4 x 4 level mirrored in u becomes 8 x 4.
        m.width = l.width * (mirrorU ? 2 : 1);
        m.height = l.height * (mirrorV ? 2 : 1);
        try {
            m.argb.resize(static_cast<size_t>(m.width) * m.height);
        } catch (const std::bad_alloc&) {
            m = SoftLevel{}; // read unmirrored
            continue;
        }
        for (uint32_t y = 0; y < m.height; ++y) {
            // Example: with height 4, rows 4 to 7 read rows 3, 2, 1 and 0. The same rule applies
            // to columns.
            const uint32_t from = y < l.height ? y : 2 * l.height - 1 - y;
            for (uint32_t x = 0; x < m.width; ++x)
                m.argb[static_cast<size_t>(y) * m.width + x] =
                    l.argb[static_cast<size_t>(from) * l.width +
                           (x < l.width ? x : 2 * l.width - 1 - x)];
        }
        FindClear(m, opaque_);
    }
}

size_t SoftTexture::Bytes() const {
    // Sums the sizes in use, not the capacities, of every vector the levels hold, mirrored copies
    // included.
    size_t n = 0;
    for (const Slot& s : levels_) {
        n += s.pixels.argb.size() * sizeof(uint32_t) + s.staging.size() +
             s.pixels.clearTiles.size() + s.pixels.opaqueTiles.size() + s.written.size();
        for (const SoftLevel& m : s.mirrored)
            n += m.argb.size() * sizeof(uint32_t) + m.clearTiles.size() + m.opaqueTiles.size();
    }
    return n;
}

SoftVertexBuffer* SoftVertexBuffer::Create(SoftDevice* device, uint32_t length, uint32_t usage,
                                           uint32_t fvf, uint32_t pool) {
    return WithStorage(new (std::nothrow) SoftVertexBuffer(device, usage, fvf, pool), length);
}

SoftVertexBuffer::~SoftVertexBuffer() {
    // Forget is called only while a device is attached.
    if (device_)
        device_->Forget(this);
}

SoftIndexBuffer* SoftIndexBuffer::Create(SoftDevice* device, uint32_t length, uint32_t usage,
                                         uint32_t format, uint32_t pool) {
    return WithStorage(new (std::nothrow) SoftIndexBuffer(device, usage, format, pool), length);
}

SoftIndexBuffer::~SoftIndexBuffer() {
    if (device_)
        device_->Forget(this);
}

} // namespace gpu
