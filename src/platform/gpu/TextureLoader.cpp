#include "platform/gpu/TextureLoader.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/gpu/PixelFormat.h"
#include "platform/gpu/Refusal.h"
#include "platform/image/Image.h"
#include "platform/os/Path.h"
#include "platform/os/UninitAllocator.h"

namespace gpu {
namespace {

// The helpers' level counts: 0 or kDefault for the full chain, and more
// levels than the chain has cut to it (the device refuses those).
uint32_t HelperLevels(uint32_t mipLevels, uint32_t width, uint32_t height) {
    if (mipLevels == kDefault)
        return 0;
    return std::min(mipLevels, FullMipChain(width, height));
}

thread_local img::DecodeError lastDecodeError = img::DecodeError::None;
thread_local uint64_t filesDecoded = 0;

Result ToResult(img::DecodeError e) {
    lastDecodeError = e;
    switch (e) {
    case img::DecodeError::None:
        return kOk;
    case img::DecodeError::Open:
        return kErrNotFound;
    default:
        return kErrInvalidData;
    }
}

Result Decode(const std::string& path, img::Image& out) {
    ++filesDecoded;
    return ToResult(img::DecodeFile(os::ResolveReadPath(path), out));
}

img::Info InfoOf(const img::Image& im) {
    return {im.width, im.height, im.hasAlpha, im.grey, im.format};
}

void FillInfo(const img::Info& im, ImageInfo* info) {
    if (!info)
        return;
    info->width = static_cast<uint32_t>(im.width);
    info->height = static_cast<uint32_t>(im.height);
    info->depth = 1;
    info->mipLevels = 1;
    info->format = im.hasAlpha ? Fmt::A8R8G8B8 : im.grey ? Fmt::L8 : Fmt::X8R8G8B8;
    info->resourceType = Rtype::Texture;
    info->imageFileFormat = static_cast<uint32_t>(im.format);
}

// A picture of whole-byte channels: `channels` bytes a pixel, rows `pitch`
// bytes apart. The resampler works on any such picture, so that an RGBA8
// picture, a part of one and a locked level of a byte-per-channel format are
// read where they lie, without a copy.
struct View {
    const uint8_t* bits = nullptr;
    ptrdiff_t pitch = 0;
    uint32_t width = 0, height = 0, channels = 4;
};

struct Target {
    uint8_t* bits = nullptr;
    ptrdiff_t pitch = 0;
    uint32_t width = 0, height = 0, channels = 4;
};

// An RGBA8 picture of its own, rows tightly packed.
struct Pixels {
    uint32_t width = 0, height = 0;
    os::ByteBuffer rgba; // written whole before it is read
    View Read() const { return {rgba.data(), static_cast<ptrdiff_t>(width) * 4, width, height, 4}; }
    Target Write() { return {rgba.data(), static_cast<ptrdiff_t>(width) * 4, width, height, 4}; }
};

Pixels Sized(uint32_t w, uint32_t h) {
    Pixels p;
    p.width = w;
    p.height = h;
    p.rgba.resize(static_cast<size_t>(w) * h * 4);
    return p;
}

// The part `r` of the picture (validated by the caller), read in place.
View PartOf(const img::Image& im, const Rect& r) {
    const ptrdiff_t pitch = static_cast<ptrdiff_t>(im.width) * 4;
    return {im.rgba.data() + r.top * pitch + static_cast<ptrdiff_t>(r.left) * 4, pitch,
            static_cast<uint32_t>(r.right - r.left), static_cast<uint32_t>(r.bottom - r.top), 4};
}

// A copy of an RGBA8 picture where pixels whose ARGB equals the key are transparent black.
Pixels Keyed(const View& v, uint32_t colorKey) {
    Pixels p = Sized(v.width, v.height);
    for (uint32_t y = 0; y < v.height; ++y) {
        const uint8_t* src = v.bits + y * v.pitch;
        uint8_t* dst = p.rgba.data() + static_cast<size_t>(y) * v.width * 4;
        for (uint32_t x = 0; x < v.width; ++x, src += 4, dst += 4) {
            const uint32_t argb =
                static_cast<uint32_t>(src[3]) << 24 | src[0] << 16 | src[1] << 8 | src[2];
            if (argb == colorKey)
                std::fill_n(dst, 4, uint8_t{0});
            else
                std::copy_n(src, 4, dst);
        }
    }
    return p;
}

// Source taps of one destination pixel along one axis.
struct Taps {
    uint32_t first = 0;
    std::vector<float> weights;
};

// Area averaging: each destination pixel covers src/dst source pixels.
std::vector<Taps> AreaTaps(uint32_t src, uint32_t dst) {
    std::vector<Taps> taps(dst);
    double scale = static_cast<double>(src) / dst;
    for (uint32_t i = 0; i < dst; ++i) {
        double a = i * scale, b = (i + 1) * scale;
        auto j0 = static_cast<uint32_t>(a);
        auto j1 = std::min(src, static_cast<uint32_t>(std::ceil(b)));
        taps[i].first = j0;
        for (uint32_t j = j0; j < j1; ++j) {
            double overlap = std::min(b, j + 1.0) - std::max(a, static_cast<double>(j));
            taps[i].weights.push_back(static_cast<float>(std::max(0.0, overlap) / scale));
        }
    }
    return taps;
}

std::vector<Taps> PointTaps(uint32_t src, uint32_t dst) {
    std::vector<Taps> taps(dst);
    double scale = static_cast<double>(src) / dst;
    for (uint32_t i = 0; i < dst; ++i) {
        taps[i].first = std::min(src - 1, static_cast<uint32_t>((i + 0.5) * scale));
        taps[i].weights = {1.0f};
    }
    return taps;
}

// No scaling: pixel i is source pixel i, or nothing past the source's end.
std::vector<Taps> CopyTaps(uint32_t src, uint32_t dst) {
    std::vector<Taps> taps(dst);
    for (uint32_t i = 0; i < dst && i < src; ++i)
        taps[i] = {i, {1.0f}};
    return taps;
}

void CopyRows(const View& src, const Target& dst) {
    for (uint32_t y = 0; y < dst.height; ++y)
        std::copy_n(src.bits + y * src.pitch, static_cast<size_t>(dst.width) * dst.channels,
                    dst.bits + y * dst.pitch);
}

// Area averaging by whole halves (or ones) along each axis: the weights are
// halves, so the float sums are exact and equal the rounded integer mean. A
// factor of one reads its pixel twice, so that every mean is of four.
void Halve(const View& src, const Target& dst) {
    const uint32_t fx = src.width / dst.width, fy = src.height / dst.height, c = dst.channels;
    const ptrdiff_t down = fy > 1 ? src.pitch : 0, across = fx > 1 ? c : 0;
    for (uint32_t y = 0; y < dst.height; ++y) {
        const uint8_t* s = src.bits + static_cast<ptrdiff_t>(y * fy) * src.pitch;
        uint8_t* d = dst.bits + y * dst.pitch;
        for (uint32_t x = 0; x < dst.width; ++x, s += fx * c)
            for (uint32_t k = 0; k < c; ++k)
                *d++ = static_cast<uint8_t>(
                    (s[k] + s[k + across] + s[k + down] + s[k + down + across] + 2u) >> 2);
    }
}

// Resamples `src` into `dst` (the same channel count): rows first into
// floats, then columns, one destination row at a time.
void Resample(const View& src, const Target& dst, uint32_t filter) {
    if (src.width == dst.width && src.height == dst.height)
        return CopyRows(src, dst);
    const uint32_t kind = filter == kDefault ? uint32_t{Filter::Box} : (filter & 0xFF);
    const bool area = kind != Filter::None && kind != Filter::Point;
    const auto halves = [](uint32_t s, uint32_t d) { return s == d || s == 2 * d; };
    if (area && halves(src.width, dst.width) && halves(src.height, dst.height))
        return Halve(src, dst);
    auto taps = [&](uint32_t s, uint32_t d) {
        if (kind == Filter::None)
            return CopyTaps(s, d);
        if (kind == Filter::Point)
            return PointTaps(s, d);
        return AreaTaps(s, d);
    };
    const std::vector<Taps> tx = taps(src.width, dst.width), ty = taps(src.height, dst.height);
    const uint32_t c = dst.channels, w = dst.width;
    std::vector<float> rows, acc(static_cast<size_t>(w) * c);
    for (uint32_t y = 0; y < dst.height; ++y) {
        const Taps& t = ty[y];
        rows.assign(t.weights.size() * w * c, 0.0f);
        for (size_t k = 0; k < t.weights.size(); ++k) {
            const uint8_t* line = src.bits + (t.first + k) * src.pitch;
            float* r = &rows[k * w * c];
            for (uint32_t x = 0; x < w; ++x, r += c)
                for (size_t j = 0; j < tx[x].weights.size(); ++j) {
                    const uint8_t* s = line + (tx[x].first + j) * c;
                    for (uint32_t ch = 0; ch < c; ++ch)
                        r[ch] += tx[x].weights[j] * s[ch];
                }
        }
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (size_t k = 0; k < t.weights.size(); ++k)
            for (size_t i = 0; i < acc.size(); ++i)
                acc[i] += t.weights[k] * rows[k * w * c + i];
        uint8_t* d = dst.bits + y * dst.pitch;
        for (size_t i = 0; i < acc.size(); ++i)
            d[i] = static_cast<uint8_t>(std::clamp(acc[i] + 0.5f, 0.0f, 255.0f));
    }
}

// Packs an RGBA8 picture into a locked area of `format`.
void PackInto(const View& p, uint32_t format, const LockedRect& lr) {
    auto* dst = static_cast<uint8_t*>(lr.bits);
    for (uint32_t y = 0; y < p.height; ++y)
        PackRow(format, p.bits + y * p.pitch, p.width, dst + static_cast<ptrdiff_t>(y) * lr.pitch);
}

// Formats whose every byte is one channel that packing copies as it is: a mip
// level averaged from the level above's bytes is the one averaged from the
// RGBA8 level and packed.
bool ByteChannels(uint32_t format) {
    return format == Fmt::A8R8G8B8 || format == Fmt::X8R8G8B8 || format == Fmt::R8G8B8 ||
           format == Fmt::A8;
}

bool IsDefaultSize(uint32_t v) {
    return v == 0 || v == kDefault || v == kDefault - 1;
}

// Fills every level of `tex` from `picture` (RGBA8, keyed already): level 0
// resampled with `filter` where its size differs, each level below
// box-filtered from the one above. Byte-per-channel formats make each level
// from the one above where it lies in the texture, the level above kept
// locked meanwhile; the others keep the level above as RGBA8.
Result FillLevels(Texture* tex, uint32_t format, const View& picture, uint32_t filter) {
    const uint32_t levels = tex->GetLevelCount();
    const bool inPlace = ByteChannels(format);
    Pixels rgba;          // the level as RGBA8, where it is not the picture itself
    View level = picture; // the level as RGBA8, for the formats kept so
    View above;           // the level above where it lies in the texture
    for (uint32_t i = 0; i < levels; ++i) {
        SurfaceDesc d;
        LockedRect lr;
        Result r = tex->GetLevelDesc(i, &d);
        if (!Failed(r))
            r = tex->LockRect(i, &lr, nullptr, 0);
        if (Failed(r)) {
            if (i > 0 && inPlace)
                tex->UnlockRect(i - 1);
            return r;
        }
        if (inPlace && i > 0) {
            Resample(above,
                     {static_cast<uint8_t*>(lr.bits), lr.pitch, d.width, d.height,
                      BytesPerPixel(format)},
                     Filter::Box);
            tex->UnlockRect(i - 1);
        } else {
            if (i > 0 || d.width != picture.width || d.height != picture.height) {
                Pixels next = Sized(d.width, d.height);
                Resample(level, next.Write(), i == 0 ? filter : uint32_t{Filter::Box});
                rgba = std::move(next);
                level = rgba.Read();
            }
            PackInto(level, format, lr);
            if (!inPlace)
                tex->UnlockRect(i);
        }
        above = {static_cast<const uint8_t*>(lr.bits), lr.pitch, d.width, d.height,
                 BytesPerPixel(format)};
    }
    if (inPlace && levels > 0)
        tex->UnlockRect(levels - 1);
    return kOk;
}

// Makes the empty texture a picture's levels are written into: width,
// height, level count (0: the full chain) and format.
using TextureMaker = std::function<Result(uint32_t, uint32_t, uint32_t, uint32_t, Texture**)>;

// A texture of levels in memory only: nothing of a device is touched, so it
// is made and filled on any thread.
class StagingTexture final : public Texture {
public:
    // `filled`: every texel is written before it is read (the levels of a
    // picture), and only the rows' padding starts zeroed; else all of it.
    StagingTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, bool filled)
        : format_(format) {
        for (uint32_t i = 0; i < levels; ++i) {
            Level l;
            l.width = std::max(1u, width >> i);
            l.height = std::max(1u, height >> i);
            l.pitch = RowPitch(l.width, format);
            l.bits.resize(static_cast<size_t>(l.pitch) * l.height);
            if (!filled || l.pitch != l.width * BytesPerPixel(format))
                std::fill(l.bits.begin(), l.bits.end(), uint8_t{0});
            levels_.push_back(std::move(l));
        }
    }
    uint32_t GetLevelCount() override { return static_cast<uint32_t>(levels_.size()); }
    Result GetLevelDesc(uint32_t level, SurfaceDesc* out) override {
        if (!out || level >= levels_.size())
            return kErrInvalidCall;
        const Level& l = levels_[level];
        *out = SurfaceDesc{format_, Rtype::Surface, 0, Pool::SystemMem, l.pitch * l.height,
                           0,       l.width,        l.height};
        return kOk;
    }
    Result LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t) override {
        if (!out || level >= levels_.size())
            return kErrInvalidCall;
        Level& l = levels_[level];
        if (rect && !RectInside(*rect, l.width, l.height))
            return kErrInvalidCall;
        const size_t at = rect ? static_cast<size_t>(rect->top) * l.pitch +
                                     static_cast<size_t>(rect->left) * BytesPerPixel(format_)
                               : 0;
        out->pitch = static_cast<int32_t>(l.pitch);
        out->bits = l.bits.data() + at;
        return kOk;
    }
    Result UnlockRect(uint32_t level) override {
        return level < levels_.size() ? kOk : kErrInvalidCall;
    }

private:
    struct Level {
        uint32_t width = 0, height = 0, pitch = 0;
        os::ByteBuffer bits; // every level is filled before it is read
    };
    uint32_t format_;
    std::vector<Level> levels_;
};

TextureMaker OnDevice(Device* device, uint32_t usage, uint32_t pool) {
    return [=](uint32_t w, uint32_t h, uint32_t levels, uint32_t format, Texture** out) {
        return device->CreateTexture(w, h, levels, usage, format, pool, out);
    };
}

Result MakeStaging(uint32_t w, uint32_t h, uint32_t levels, uint32_t format, bool filled,
                   Texture** out) {
    *out = new StagingTexture(w, h, levels == 0 ? FullMipChain(w, h) : levels, format, filled);
    return kOk;
}

// The staging levels a picture is made into, each written whole.
Result MakeStagingToFill(uint32_t w, uint32_t h, uint32_t levels, uint32_t format,
                         Texture** out) {
    return MakeStaging(w, h, levels, format, true, out);
}

Result TextureFromImage(const TextureMaker& make, const img::Image& im, uint32_t width,
                        uint32_t height, uint32_t mipLevels, uint32_t format, uint32_t filter,
                        uint32_t colorKey, Texture** out) {
    if (im.width <= 0 || im.height <= 0 ||
        im.rgba.size() != static_cast<size_t>(im.width) * im.height * 4)
        return kErrInvalidData;
    uint32_t w = IsDefaultSize(width) ? static_cast<uint32_t>(im.width) : width;
    uint32_t h = IsDefaultSize(height) ? static_cast<uint32_t>(im.height) : height;
    if (format == Fmt::Unknown || format == kDefault)
        format = (im.hasAlpha || colorKey != 0) ? Fmt::A8R8G8B8 : Fmt::X8R8G8B8;
    const uint32_t levels = HelperLevels(mipLevels, w, h);

    if (!IsColorFormat(format))
        return Refuse("CreateTextureFromFile: not a colour format");

    Texture* tex = nullptr;
    if (Result r = make(w, h, levels, format, &tex); Failed(r))
        return r;
    View picture = PartOf(im, Rect{0, 0, im.width, im.height});
    Pixels keyed;
    if (colorKey != 0) {
        keyed = Keyed(picture, colorKey);
        picture = keyed.Read();
    }
    if (Result r = FillLevels(tex, format, picture, filter); Failed(r)) {
        tex->Release();
        return r;
    }
    *out = tex;
    return kOk;
}

} // namespace

Result CreateTextureFromFileEx(Device* device, const std::string& path, uint32_t width,
                               uint32_t height, uint32_t mipLevels, uint32_t usage, uint32_t format,
                               uint32_t pool, uint32_t filter, uint32_t, uint32_t colorKey,
                               ImageInfo* info, Texture** out) {
    ClearRefusal();
    if (out)
        *out = nullptr;
    if (!device || !out)
        return Refuse("CreateTextureFromFile: no device, or nowhere to put the texture");
    img::Image im;
    if (Result r = Decode(path, im); Failed(r))
        return r;
    FillInfo(InfoOf(im), info);
    return TextureFromImage(OnDevice(device, usage, pool), im, width, height, mipLevels, format,
                            filter, colorKey, out);
}

Result CreateStagingTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                            Texture** out) {
    if (!out || width == 0 || height == 0 || !IsColorFormat(format))
        return kErrInvalidCall;
    return MakeStaging(width, height, levels, format, false, out);
}

Result CreateStagingTextureFromFile(const std::string& path, uint32_t mipLevels, uint32_t format,
                                    uint32_t filter, Texture** out) {
    if (!out)
        return kErrInvalidCall;
    *out = nullptr;
    img::Image im;
    if (Result r = Decode(path, im); Failed(r))
        return r;
    return TextureFromImage(MakeStagingToFill, im, kDefault, kDefault, mipLevels, format, filter,
                            0, out);
}

Result CreateTextureFromStaging(Device* device, Texture* staging, uint32_t usage, uint32_t pool,
                                Texture** out) {
    ClearRefusal();
    if (out)
        *out = nullptr;
    if (!device)
        return Refuse("CreateTextureFromStaging: no device");
    return device->CreateTextureFromStaging(staging, usage, pool, out);
}

Result GetImageInfoFromFile(const std::string& path, ImageInfo* info) {
    ClearRefusal();
    img::Info im;
    if (Result r = ToResult(img::ReadFileInfo(os::ResolveReadPath(path), im)); Failed(r))
        return r;
    FillInfo(im, info);
    return kOk;
}

const char* LastDecodeError() {
    return lastDecodeError == img::DecodeError::None ? nullptr : img::ToString(lastDecodeError);
}

uint64_t PicturesDecodedOnThisThread() {
    return filesDecoded;
}

Result CreateTextureFromFileInMemoryEx(Device* device, const void* data, size_t size,
                                       uint32_t width, uint32_t height, uint32_t mipLevels,
                                       uint32_t usage, uint32_t format, uint32_t pool,
                                       uint32_t filter, uint32_t, uint32_t colorKey,
                                       ImageInfo* info, Texture** out) {
    ClearRefusal();
    if (out)
        *out = nullptr;
    if (!device || !out || !data || size == 0)
        return Refuse("CreateTextureFromFileInMemory: no device, no picture, or nowhere to put "
                      "the texture");
    img::Image im;
    if (Result r = ToResult(img::Decode(static_cast<const uint8_t*>(data), size, im)); Failed(r))
        return r;
    FillInfo(InfoOf(im), info);
    return TextureFromImage(OnDevice(device, usage, pool), im, width, height, mipLevels, format,
                            filter, colorKey, out);
}

Result CreateTexture(Device* device, uint32_t width, uint32_t height, uint32_t mipLevels,
                     uint32_t usage, uint32_t format, uint32_t pool, Texture** out) {
    ClearRefusal();
    if (out)
        *out = nullptr;
    if (!device || !out)
        return Refuse("CreateTexture: no device, or nowhere to put the texture");
    constexpr uint32_t kDefaultSize = 256;
    if (IsDefaultSize(width))
        width = kDefaultSize;
    if (IsDefaultSize(height))
        height = kDefaultSize;
    if (format == Fmt::Unknown || format == kDefault)
        format = Fmt::A8R8G8B8;
    return device->CreateTexture(width, height, HelperLevels(mipLevels, width, height), usage,
                                 format, pool, out);
}

Result LoadSurfaceFromFile(Surface* surface, const Rect* dstRect, const std::string& path,
                           const Rect* srcRect, uint32_t filter, uint32_t colorKey,
                           ImageInfo* info) {
    ClearRefusal();
    if (!surface)
        return Refuse("LoadSurfaceFromFile: no surface");
    SurfaceDesc desc;
    if (Result r = surface->GetDesc(&desc); Failed(r))
        return r;
    if (!IsColorFormat(desc.format))
        return Refuse("LoadSurfaceFromFile: not a colour surface");
    Rect dst{0, 0, static_cast<int32_t>(desc.width), static_cast<int32_t>(desc.height)};
    if (dstRect) {
        if (dstRect->left < 0 || dstRect->top < 0 || dstRect->left >= dstRect->right ||
            dstRect->top >= dstRect->bottom || dstRect->right > dst.right ||
            dstRect->bottom > dst.bottom)
            return Refuse("LoadSurfaceFromFile: the surface's rectangle is empty or leaves it");
        dst = *dstRect;
    }
    img::Image im;
    if (Result r = Decode(path, im); Failed(r))
        return r;
    if (im.width <= 0 || im.height <= 0 ||
        im.rgba.size() != static_cast<size_t>(im.width) * im.height * 4)
        return kErrInvalidData;
    Rect src{0, 0, im.width, im.height};
    if (srcRect) {
        if (srcRect->left < 0 || srcRect->top < 0 || srcRect->left >= srcRect->right ||
            srcRect->top >= srcRect->bottom || srcRect->right > im.width ||
            srcRect->bottom > im.height)
            return Refuse("LoadSurfaceFromFile: the picture's rectangle is empty or leaves it");
        src = *srcRect;
    }
    FillInfo(InfoOf(im), info);
    View part = PartOf(im, src);
    Pixels keyed, scaled;
    if (colorKey != 0) {
        keyed = Keyed(part, colorKey);
        part = keyed.Read();
    }
    const auto w = static_cast<uint32_t>(dst.right - dst.left);
    const auto h = static_cast<uint32_t>(dst.bottom - dst.top);
    if (w != part.width || h != part.height) {
        scaled = Sized(w, h);
        Resample(part, scaled.Write(), filter);
        part = scaled.Read();
    }
    LockedRect lr;
    if (Result r = surface->LockRect(&lr, &dst, 0); Failed(r))
        return r;
    PackInto(part, desc.format, lr);
    return surface->UnlockRect();
}

} // namespace gpu
