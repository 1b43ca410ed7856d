/*
 * Makes, defers and re-makes the device textures that CTexture wraps. Each texture records what
 * Recreate needs to make it again the same way: path, mip count, usage, pool, format, the memory
 * source and whether it has an alpha companion. Every picture read goes through NoteLoad, which
 * keeps a per-thread "file: reason" note; LogPictureFailure prints it, and CheckFile and Stage
 * copy it into a string so it can cross threads. A deferred texture holds only a description built
 * from file headers; it is made later by MakeDeferred, or by Stage on a worker followed by
 * MakeFromStaging or FailDeferred. A picture with a companion is merged by MergeAlpha, and each
 * successful make calls Stamp.
 */
#include "engine/Texture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/ObjectLog.h"
#include "engine/PixelFormat.h"
#include "engine/RenderDevice.h"
#include "platform/gpu/Refusal.h"
#include "platform/gpu/TextureLoader.h"

namespace {

// The file and reason of the latest failed picture load; empty after a success.
thread_local std::string pictureFailure;

// Every load from a file goes through here, so the note always belongs to the
// latest one.
gpu::Result NoteLoad(const std::string& path, gpu::Result r) {
    // A success clears the note, so LogPictureFailure stays silent after any later load works.
    if (!gpu::Failed(r)) {
        pictureFailure.clear();
        return r;
    }
    // The decoder's text is asked for only on not-found or invalid-data results; otherwise a
    // non-empty refusal text is used, and failing both, the generic wording.
    const char* reason =
        r == gpu::kErrNotFound || r == gpu::kErrInvalidData ? gpu::LastDecodeError() : nullptr;
    // A refusal names the rule the load broke (see gpu::LastRefusal).
    if (!reason && *gpu::LastRefusal())
        reason = gpu::LastRefusal();
    pictureFailure = path + ": " + (reason ? reason : "the device refused the texture");
    return r;
}

// A companion that does not cover its picture is the file that failed: its
// pixels would be read outside its rows.
gpu::Result NoteSmallCompanion(const std::string& companion) {
    // Gives the same kErrInvalidCall that LoadWithAlpha, CheckFile and Stage use for this case,
    // with the note naming the companion rather than the colour picture.
    pictureFailure = companion + ": smaller than its picture";
    return gpu::kErrInvalidCall;
}

// Releases a loader result (null-safe).
void ReleaseObject(gpu::Texture*& t) {
    // Nulling the pointer lets ReleaseTexture and the error paths call this more than once on the
    // same variable.
    if (t) {
        t->Release();
        t = nullptr;
    }
}

// X8R8G8B8 or A8R8G8B8: blue, green, red (and alpha) in bytes 0 to 3 of a texel.
bool FourByteColour(uint32_t format) {
    return format == gpu::Fmt::X8R8G8B8 || format == gpu::Fmt::A8R8G8B8;
}

// One row of MergeAlpha from and into such texels: the colour's blue, green
// and red under the alpha picture's green.
void MergeFourByteRow(uint8_t* out, const uint8_t* colour, const uint8_t* alpha, uint32_t width) {
    // x is a byte offset in steps of 4: with width 3 it visits offsets 0, 4 and 8, copying bytes 0
    // to 2 of each texel and taking alpha from byte x+1, the companion's green.
    for (uint32_t x = 0; x < 4 * width; x += 4) {
        std::memcpy(out + x, colour + x, 3);
        out[x + 3] = alpha[x + 1];
    }
}

// Writes the colour picture's red, green and blue and the alpha picture's green
// channel (its grey level) into the texture, pixel by pixel, in each picture's
// own format. Every picture must cover the texture.
gpu::Result MergeAlpha(gpu::Texture* texture, gpu::Texture* colour, gpu::Texture* alpha) {
    // Only level 0 is read and written, which is why LoadWithAlpha and Stage make merged textures
    // with a single level.
    gpu::SurfaceDesc td, cd, ad;
    if (gpu::Result r = texture->GetLevelDesc(0, &td); gpu::Failed(r))
        return r;
    if (gpu::Result r = colour->GetLevelDesc(0, &cd); gpu::Failed(r))
        return r;
    if (gpu::Result r = alpha->GetLevelDesc(0, &ad); gpu::Failed(r))
        return r;
    // An unknown format cannot be unpacked channel by channel, so the merge refuses rather than
    // guessing a layout.
    const CPixelFormat tf(td.format), cf(cd.format), af(ad.format);
    if (!tf.IsKnown() || !cf.IsKnown() || !af.IsKnown())
        return gpu::kErrInvalidCall;
    // A picture smaller than the texture would be read outside its rows.
    if (cd.width < td.width || cd.height < td.height || ad.width < td.width ||
        ad.height < td.height)
        return gpu::kErrInvalidCall;

    // Locks are taken in the order texture, colour, alpha; each failure unlocks only those already
    // held.
    gpu::LockedRect tl, cl, al;
    if (gpu::Result r = texture->LockRect(0, &tl, nullptr, 0); gpu::Failed(r))
        return r;
    if (gpu::Result r = colour->LockRect(0, &cl, nullptr, 0); gpu::Failed(r)) {
        texture->UnlockRect(0);
        return r;
    }
    if (gpu::Result r = alpha->LockRect(0, &al, nullptr, 0); gpu::Failed(r)) {
        colour->UnlockRect(0);
        texture->UnlockRect(0);
        return r;
    }

    // Bytes per texel, used to step along a row in the general path.
    const uint32_t tb = tf.bitsPerPixel / 8, cb = cf.bitsPerPixel / 8, ab = af.bitsPerPixel / 8;
    // What the loader makes of most pictures and their companions, into the
    // format most devices take: the colour's low three bytes and the
    // companion's green byte on top, a row at a time.
    const bool fourByte = td.format == gpu::Fmt::A8R8G8B8 && FourByteColour(cd.format) &&
                           FourByteColour(ad.format);
    // Each row is found through its own lock's pitch, since a pitch may be wider than width times
    // bytes per texel.
    for (uint32_t y = 0; y < td.height; ++y) {
        uint8_t* trow = static_cast<uint8_t*>(tl.bits) + static_cast<ptrdiff_t>(y) * tl.pitch;
        const uint8_t* crow =
            static_cast<const uint8_t*>(cl.bits) + static_cast<ptrdiff_t>(y) * cl.pitch;
        const uint8_t* arow =
            static_cast<const uint8_t*>(al.bits) + static_cast<ptrdiff_t>(y) * al.pitch;
        if (fourByte) {
            MergeFourByteRow(trow, crow, arow, td.width);
            continue;
        }
        // General path: read a texel, take each 8-bit channel out through the source format, and
        // pack it into the target format, with the alpha picture's green as alpha.
        for (uint32_t x = 0; x < td.width; ++x) {
            const uint32_t c = cf.Read(crow + x * cb);
            const uint32_t a8 = CPixelFormat::Get8(af.green, af.Read(arow + x * ab));
            const uint32_t out = CPixelFormat::Put8(tf.alpha, a8) |
                                 CPixelFormat::Put8(tf.red, CPixelFormat::Get8(cf.red, c)) |
                                 CPixelFormat::Put8(tf.green, CPixelFormat::Get8(cf.green, c)) |
                                 CPixelFormat::Put8(tf.blue, CPixelFormat::Get8(cf.blue, c));
            tf.Write(trow + x * tb, out);
        }
    }
    // Unlocks in the reverse order of locking.
    alpha->UnlockRect(0);
    colour->UnlockRect(0);
    texture->UnlockRect(0);
    return gpu::kOk;
}

} // namespace

CTexture::~CTexture() {
    LogObject("Texture ");
    LogObject(name_);
    LogObject(" Destruction.\n");
    ReleaseTexture();
}

// Also clears deferred_, so a deferred texture released here is made again only by Recreate.
void CTexture::ReleaseTexture() {
    // A scene recorded with this texture is drawn before the texture goes.
    CRenderDevice::BeforeTextureRelease(texture_);
    ReleaseObject(texture_);
    // A serial of 0 marks "no device texture" for the binding cache.
    serial_ = 0;
    deferred_ = 0;
}

void CTexture::Stamp() {
    // One counter shared by every CTexture; the pre-increment means the first serial handed out is
    // 1, never 0.
    static uint64_t lastSerial = 0;
    serial_ = ++lastSerial;
    makeFailed_ = 0; // made at last
}

void CTexture::ReadDesc() {
    // If the query fails, desc_ keeps its earlier value, such as a deferred description.
    gpu::SurfaceDesc d;
    if (texture_ && !gpu::Failed(texture_->GetLevelDesc(0, &d)))
        desc_ = d;
}

// Example: "Pic.tga" has size 7, so substr(0, 3) is "Pic" and substr(4) is "tga", giving
// "Pic_alpha.tga"; ".tga" (size 4) gives an empty string.
std::string CTexture::CompanionPath(const std::string& path) {
    if (path.size() <= 4)
        return std::string();
    return path.substr(0, path.size() - 4) + "_alpha." + path.substr(path.size() - 3);
}

gpu::Result CTexture::LoadFromFile(gpu::Device* device, const std::string& path,
                                   const std::string& name, uint32_t mipLevels, uint32_t usage,
                                   uint32_t pool, uint32_t format) {
    // The arguments may be this texture's own strings (re-creation).
    const std::string newPath = path, newName = name;
    ReleaseTexture();
    mipLevels_ = mipLevels;
    // Clearing the memory source keeps Recreate from ever reloading an earlier in-memory picture
    // for this texture.
    sourceData_ = nullptr;
    sourceSize_ = 0;
    alphaCompanion_ = 0;
    const gpu::Result r = NoteLoad(
        newPath, gpu::CreateTextureFromFileEx(device, newPath, gpu::kDefault, gpu::kDefault,
                                              mipLevels, usage, format, pool, gpu::Filter::Triangle,
                                              gpu::kDefault, 0, nullptr, &texture_));
    // A failed load leaves the texture nameless, which Recreate, RecreateFrom, Redefer and
    // DeferFrom all refuse.
    if (gpu::Failed(r)) {
        name_.clear();
        path_.clear();
        return r;
    }
    name_ = newName;
    path_ = newPath;
    // ReadDesc fills desc_ from the texture the device actually made; Recreate reuses that usage,
    // pool and format.
    Stamp();
    ReadDesc();
    return r;
}

gpu::Result CTexture::LoadFromMemory(gpu::Device* device, const void* data, size_t size,
                                     const std::string& name, uint32_t mipLevels, uint32_t usage,
                                     uint32_t pool, bool keepSource, uint32_t format) {
    const std::string newName = name;
    ReleaseTexture();
    mipLevels_ = mipLevels;
    path_.clear();
    // Only with keepSource_ set does Recreate reload from sourceData_; otherwise it falls through
    // to CreateEmpty.
    keepSource_ = keepSource ? 1 : 0;
    alphaCompanion_ = 0;
    const gpu::Result r = gpu::CreateTextureFromFileInMemoryEx(
        device, data, size, gpu::kDefault, gpu::kDefault, mipLevels, usage, format, pool,
        gpu::Filter::Triangle, gpu::kDefault, 0, nullptr, &texture_);
    if (gpu::Failed(r)) {
        name_.clear();
        sourceData_ = nullptr;
        sourceSize_ = 0;
        return r;
    }
    name_ = newName;
    sourceData_ = data;
    sourceSize_ = size;
    Stamp();
    ReadDesc();
    return r;
}

gpu::Result CTexture::CreateEmpty(gpu::Device* device, const std::string& name, uint32_t width,
                                  uint32_t height, uint32_t mipLevels, uint32_t usage,
                                  uint32_t pool, uint32_t format) {
    const std::string newName = name;
    ReleaseTexture();
    mipLevels_ = mipLevels;
    path_.clear();
    sourceData_ = nullptr;
    sourceSize_ = 0;
    alphaCompanion_ = 0;
    // Recreate passes desc_.width and desc_.height back here, so a re-created empty texture keeps
    // its size but not its contents.
    const gpu::Result r =
        gpu::CreateTexture(device, width, height, mipLevels, usage, format, pool, &texture_);
    if (gpu::Failed(r)) {
        name_.clear();
        return r;
    }
    name_ = newName;
    Stamp();
    ReadDesc();
    return r;
}

gpu::Result CTexture::LoadWithAlpha(gpu::Device* device, const std::string& path,
                                    const std::string& name, uint32_t usage, uint32_t pool,
                                    uint32_t format) {
    const std::string newPath = path, newName = name;
    ReleaseTexture();
    const std::string companion = CompanionPath(newPath);
    if (companion.empty()) {
        name_.clear();
        path_.clear();
        return gpu::kErrInvalidCall;
    }

    gpu::Texture* colour = nullptr;
    gpu::Texture* alpha = nullptr;
    // Both pictures load with one level, an unknown format and the managed pool, so each keeps its
    // own format until MergeAlpha converts texel by texel.
    auto load = [&](const std::string& file, gpu::Texture** out) {
        return NoteLoad(file, gpu::CreateTextureFromFileEx(
                                  device, file, gpu::kDefault, gpu::kDefault, 1, 0,
                                  gpu::Fmt::Unknown, gpu::Pool::Managed, gpu::Filter::Triangle,
                                  gpu::kDefault, 0, nullptr, out));
    };
    gpu::Result r = load(newPath, &colour);
    if (!gpu::Failed(r)) {
        // If the companion fails, the colour picture already loaded is released here, so the
        // shared failure path has nothing of it to release.
        r = load(companion, &alpha);
        if (gpu::Failed(r))
            ReleaseObject(colour);
    }
    if (gpu::Failed(r)) {
        name_.clear();
        path_.clear();
        return r;
    }

    gpu::SurfaceDesc cd, ad;
    r = colour->GetLevelDesc(0, &cd);
    if (!gpu::Failed(r))
        r = alpha->GetLevelDesc(0, &ad);
    // A companion larger than the colour picture is accepted; only its top-left part is read.
    if (!gpu::Failed(r) && (ad.width < cd.width || ad.height < cd.height))
        r = NoteSmallCompanion(companion);
    if (!gpu::Failed(r)) {
        // The result is sized to the colour picture, with one level and the caller's usage, pool
        // and format.
        r = gpu::CreateTexture(device, cd.width, cd.height, 1, usage, format, pool, &texture_);
    }
    if (gpu::Failed(r)) {
        name_.clear();
        path_.clear();
        ReleaseObject(alpha);
        ReleaseObject(colour);
        return r;
    }

    // The record is filled in before the merge; a failed merge below clears the name and path and
    // releases the texture, leaving it nameless like any other failed load.
    name_ = newName;
    path_ = newPath;
    Stamp();
    ReadDesc();
    alphaCompanion_ = 1;
    // One level, because MergeAlpha writes only level 0; Recreate then calls LoadWithAlpha, which
    // ignores mip counts.
    mipLevels_ = 1;
    sourceData_ = nullptr;
    sourceSize_ = 0;

    r = MergeAlpha(texture_, colour, alpha);
    ReleaseObject(alpha);
    ReleaseObject(colour);
    if (gpu::Failed(r)) {
        name_.clear();
        path_.clear();
        ReleaseTexture();
        return r;
    }
    return gpu::kOk;
}

CTexture::Check CTexture::CheckFile(const std::string& path, bool companion) {
    Check check;
    // Only headers are read, so no device is needed and any thread may call this.
    check.result = NoteLoad(path, gpu::GetImageInfoFromFile(path, &check.info));
    if (!gpu::Failed(check.result) && companion) {
        // The companion is read as LoadWithAlpha reads it, and must cover
        // the colour picture.
        const std::string alpha = CompanionPath(path);
        gpu::ImageInfo alphaInfo;
        // A path too short for a companion fails without a note: the first NoteLoad succeeded and
        // cleared it, so check.failure is empty.
        check.result = alpha.empty()
                           ? gpu::kErrInvalidCall
                           : NoteLoad(alpha, gpu::GetImageInfoFromFile(alpha, &alphaInfo));
        if (!gpu::Failed(check.result) &&
            (alphaInfo.width < check.info.width || alphaInfo.height < check.info.height))
            check.result = NoteSmallCompanion(alpha);
    }
    // The note is copied out, because the thread that calls Defer may not be the one that checked.
    check.failure = pictureFailure;
    return check;
}

gpu::Result CTexture::Defer(const std::string& path, const std::string& name, uint32_t mipLevels,
                            uint32_t usage, uint32_t pool, uint32_t format, bool companion) {
    return Defer(CheckFile(path, companion), path, name, mipLevels, usage, pool, format, companion);
}

gpu::Result CTexture::Defer(const Check& check, const std::string& path, const std::string& name,
                            uint32_t mipLevels, uint32_t usage, uint32_t pool, uint32_t format,
                            bool companion) {
    const std::string newPath = path, newName = name;
    ReleaseTexture();
    // Name and path are cleared first, so a failed check leaves the texture nameless, like a
    // failed load.
    name_.clear();
    path_.clear();
    // The check may have been made on another thread: its note is this one's.
    pictureFailure = check.failure;
    if (gpu::Failed(check.result))
        return check.result;
    const gpu::ImageInfo& info = check.info;
    name_ = newName;
    path_ = newPath;
    // A companion forces one level, matching what LoadWithAlpha and Stage make.
    mipLevels_ = companion ? 1 : mipLevels;
    alphaCompanion_ = companion ? 1 : 0;
    sourceData_ = nullptr;
    sourceSize_ = 0;
    // The format a load picks for the picture when asked for none (unread,
    // its levels pick it).
    if (format == gpu::Fmt::Unknown && check.read)
        format = companion || info.format == gpu::Fmt::A8R8G8B8 ? gpu::Fmt::A8R8G8B8
                                                                : gpu::Fmt::X8R8G8B8;
    // desc_ is built from the header rather than from a device texture, so GetWidth and GetHeight
    // are right before any pixels exist.
    desc_ = gpu::SurfaceDesc{};
    desc_.format = format;
    desc_.type = gpu::Rtype::Texture;
    desc_.usage = usage;
    desc_.pool = pool;
    desc_.width = info.width;
    desc_.height = info.height;
    deferred_ = 1;
    return gpu::kOk;
}

gpu::Result CTexture::MakeDeferred(gpu::Device* device) {
    if (!deferred_)
        return gpu::kOk;
    // Recreate releases first (clearing deferred_), then loads from path_. A failed load leaves
    // the texture nameless, so later Recreate calls refuse it, while makeFailed_ stays set.
    const gpu::Result r = Recreate(device);
    makeFailed_ = gpu::Failed(r) ? 1 : 0;
    return r;
}

CTexture::StageOrder CTexture::Order() const {
    return OrderFor(path_);
}

CTexture::StageOrder CTexture::OrderFor(const std::string& path) const {
    // The order copies the path, level count, format and companion flag, so Stage on another
    // thread never touches this object.
    return {path.empty() ? path_ : path, mipLevels_, desc_.format, alphaCompanion_ != 0};
}

gpu::Texture* CTexture::Stage(const StageOrder& order, std::string* failure) {
    gpu::Texture* out = nullptr;
    // Read as MakeDeferred reads it, so that the reason told is the one that
    // load would give; the note is this thread's, handed back through `failure`.
    auto load = [](const std::string& file, uint32_t levels, uint32_t format, gpu::Texture** t) {
        return NoteLoad(file, gpu::CreateStagingTextureFromFile(file, levels, format,
                                                                gpu::Filter::Triangle, t));
    };
    // A plain picture is staged at the order's level count and format; a failure leaves out null.
    if (!order.companion) {
        load(order.path, order.mipLevels, order.format, &out);
    } else {
        // As LoadWithAlpha: both pictures at their own format, merged.
        gpu::Texture* colour = nullptr;
        gpu::Texture* alpha = nullptr;
        gpu::SurfaceDesc cd, ad;
        const std::string companion = CompanionPath(order.path);
        if (companion.empty()) {
            // No load happens here, so the note is set directly for `failure` to pass on.
            pictureFailure = order.path + ": no alpha picture beside it";
        } else if (!gpu::Failed(load(order.path, 1, gpu::Fmt::Unknown, &colour)) &&
                   !gpu::Failed(load(companion, 1, gpu::Fmt::Unknown, &alpha)) &&
                   !gpu::Failed(colour->GetLevelDesc(0, &cd)) &&
                   !gpu::Failed(alpha->GetLevelDesc(0, &ad))) {
            // The staging target takes the colour picture's size and the order's format; a failed
            // make or merge releases it, so a null return always means failure.
            if (ad.width < cd.width || ad.height < cd.height)
                NoteSmallCompanion(companion);
            else if (gpu::Failed(NoteLoad(order.path, gpu::CreateStagingTexture(
                                                          cd.width, cd.height, 1, order.format,
                                                          &out))) ||
                     gpu::Failed(MergeAlpha(out, colour, alpha)))
                ReleaseObject(out);
        }
        ReleaseObject(alpha);
        ReleaseObject(colour);
    }
    // The note is handed back through `failure` and then cleared, so a worker thread does not keep
    // a stale note.
    if (failure)
        *failure = out ? std::string() : pictureFailure;
    pictureFailure.clear();
    return out;
}

void CTexture::FailDeferred(const std::string& failure) {
    if (!deferred_)
        return;
    // Releasing also clears deferred_, so MakeDeferred and MakeFromStaging do nothing to this
    // texture afterwards.
    ReleaseTexture();
    // As a load that failed here: nameless, never made again.
    name_.clear();
    path_.clear();
    makeFailed_ = 1;
    // An empty `failure` leaves this thread's current note in place for LogPictureFailure.
    if (!failure.empty())
        pictureFailure = failure;
}

gpu::Result CTexture::MakeFromStaging(gpu::Device* device, gpu::Texture* staging) {
    if (!deferred_)
        return gpu::kOk;
    // Still deferred after a failure, so that MakeDeferred can try and tell why.
    const gpu::Result r =
        NoteLoad(path_, gpu::CreateTextureFromStaging(device, staging, desc_.usage, desc_.pool,
                                                      &texture_));
    if (gpu::Failed(r))
        return r;
    // Only a successful make clears deferred_; Stamp then resets makeFailed_ and gives a new
    // serial.
    deferred_ = 0;
    Stamp();
    ReadDesc();
    return r;
}

gpu::Result CTexture::Recreate(gpu::Device* device) {
    // Release comes first, then local copies, because each loader overwrites name_ and path_.
    // Precedence: a path with a companion, then a path, then a kept memory source, otherwise an
    // empty texture of the recorded size.
    ReleaseTexture();
    if (name_.empty())
        return gpu::kErrInvalidCall;
    const std::string path = path_, name = name_;
    const uint32_t usage = desc_.usage, pool = desc_.pool, format = desc_.format;
    if (!path.empty()) {
        if (alphaCompanion_)
            return LoadWithAlpha(device, path, name, usage, pool, format);
        return LoadFromFile(device, path, name, mipLevels_, usage, pool, format);
    }
    if (sourceData_ && keepSource_)
        return LoadFromMemory(device, sourceData_, sourceSize_, name, mipLevels_, usage, pool, true,
                              format);
    return CreateEmpty(device, name, desc_.width, desc_.height, mipLevels_, usage, pool, format);
}

gpu::Result CTexture::RecreateFrom(gpu::Device* device, const std::string& path) {
    if (name_.empty())
        return gpu::kErrInvalidCall;
    const std::string name = name_;
    // The new path is stored before Recreate, which reads path_; a failed load clears name and
    // path, so both are put back afterwards.
    path_ = path;
    const gpu::Result r = Recreate(device);
    if (gpu::Failed(r)) {
        name_ = name;
        path_ = path;
    }
    return r;
}

gpu::Result CTexture::Redefer(const std::string& path) {
    if (name_.empty() || path_.empty())
        return gpu::kErrInvalidCall;
    ReleaseTexture();
    // An empty argument keeps the current path; desc_ is kept, so the size reported is the one the
    // made texture had.
    if (!path.empty())
        path_ = path;
    deferred_ = 1;
    return gpu::kOk;
}

gpu::Result CTexture::DeferFrom(const std::string& path) {
    if (name_.empty() || path_.empty())
        return gpu::kErrInvalidCall;
    // The name is copied because Defer clears name_ before checking the file.
    const std::string target = path.empty() ? path_ : path, name = name_;
    const gpu::Result r = Defer(target, name, mipLevels_, desc_.usage, desc_.pool, desc_.format,
                                alphaCompanion_ != 0);
    // Defer leaves a texture nameless on a failed check; restoring name and path lets a later
    // re-point still succeed.
    if (gpu::Failed(r)) {
        name_ = name;
        path_ = target;
    }
    return r;
}

void LogPictureFailure() {
    if (pictureFailure.empty())
        return;
    // The note is cleared after logging, so the same failure is not logged twice.
    LogObject(pictureFailure + "\n");
    pictureFailure.clear();
}
