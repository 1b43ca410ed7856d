#include "engine/DrawClipper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/RenderDevice.h"
#include "engine/Texture.h"
#include "platform/gpu/MathHelpers.h"
#include "platform/gpu/StageCombiner.h"
#include "platform/os/UninitAllocator.h"

namespace {

// Rectangles smaller than this hide too little to be worth splitting draws.
constexpr int64_t kMinOccluderPixels = 1024;
// Only the largest rectangles still to come clip a draw, and a quad is split
// into at most this many parts (what is left beyond them is simply drawn).
constexpr size_t kMaxActiveRects = 16;
constexpr size_t kMaxPieces = 48;
// Opaque (or clear) parts looked for in a picture that is not so throughout.
constexpr size_t kMaxParts = 6;
// ... and only in quads this large: the search costs more than small parts save.
constexpr int64_t kMinPartlyOpaquePixels = 128 * 128;
// An opaque quad this large that keeps this share of its pixels showing is
// played whole on a back end that leaves out nothing itself.
constexpr int64_t kMinWholeOccluderPixels = 256 * 256;
constexpr double kWholeOccluderShowing = 0.75;
// Opaque (or clear) parts found over a whole picture at most, and only in
// pictures this small.
constexpr size_t kMaxPartsPerTexture = 256;
constexpr uint64_t kMaxSearchTexels = 2048ull * 2048ull;
// What is known of this many textures at most.
constexpr size_t kMaxTexturesKept = 512;
// A draw's clear parts are looked for only among this few triangles (each
// part must meet none of the others).
constexpr size_t kMostTrianglesWithClearParts = 64;
// No draw (of a depth test that lies at or in front of all written before it).
constexpr size_t kNoDraw = SIZE_MAX;
// Textures larger than this are never read back for their alpha.
constexpr uint64_t kMaxTableTexels = 4096ull * 4096ull;
// The opacity table's counts wrap at this (less one: the most texels a band
// of a rectangle may hold).
constexpr int32_t kTableModulus = 65535;
constexpr uint32_t kFillSolid = 3;
constexpr uint32_t kStencilEnable = 52;
constexpr uint32_t kColorWriteEnable = 168;
constexpr uint32_t kAllChannels = 0xF;
constexpr uint32_t kAlphaShift = 24;
constexpr uint32_t kFullAlpha = 0xFF;

enum Corner { kTL, kTR, kBL, kBR };

bool FullAlpha(uint32_t argb) {
    return (argb >> kAlphaShift) == kFullAlpha;
}

// The alphas of the first `w` texels of row `y` of `locked`, of the given
// format: 0 (clear) to kFullAlpha (opaque), kFullAlpha for a format without
// alpha. A row at a time, so that the loops know their format.
void RowAlphas(const gpu::LockedRect& locked, uint32_t format, int32_t y, int32_t w, uint8_t* out) {
    const auto* row =
        static_cast<const uint8_t*>(locked.bits) + static_cast<ptrdiff_t>(y) * locked.pitch;
    switch (format) {
    case gpu::Fmt::A8R8G8B8:
        for (int32_t x = 0; x < w; ++x)
            out[x] = row[4 * x + 3];
        break;
    case gpu::Fmt::A1R5G5B5:
        for (int32_t x = 0; x < w; ++x)
            out[x] = (row[2 * x + 1] & 0x80) != 0 ? kFullAlpha : 0;
        break;
    case gpu::Fmt::A4R4G4B4:
        for (int32_t x = 0; x < w; ++x)
            out[x] = static_cast<uint8_t>((row[2 * x + 1] >> 4) * 0x11);
        break;
    case gpu::Fmt::A8L8:
        for (int32_t x = 0; x < w; ++x)
            out[x] = row[2 * x + 1];
        break;
    default:
        std::memset(out, kFullAlpha, static_cast<size_t>(w));
        break;
    }
}

// Bytes per texel of the formats a texture may have; 0 for one we cannot read.
uint32_t TexelBytes(uint32_t format) {
    switch (format) {
    case gpu::Fmt::A8R8G8B8:
    case gpu::Fmt::X8R8G8B8:
        return 4;
    case gpu::Fmt::R5G6B5:
    case gpu::Fmt::X1R5G5B5:
    case gpu::Fmt::A1R5G5B5:
    case gpu::Fmt::A4R4G4B4:
    case gpu::Fmt::X4R4G4B4:
    case gpu::Fmt::A8L8:
        return 2;
    case gpu::Fmt::L8:
        return 1;
    default:
        return 0;
    }
}

// The polygon's area inside the rectangle (Sutherland-Hodgman, then the
// shoelace formula).
double AreaWithin(double px[], double py[], int n, double x0, double y0, double x1, double y1) {
    double ax[9], ay[9];
    double* inX = px;
    double* inY = py;
    double* outX = ax;
    double* outY = ay;
    for (int edge = 0; edge < 4 && n > 0; ++edge) {
        auto inside = [&](double x, double y) {
            switch (edge) {
            case 0:
                return x >= x0;
            case 1:
                return x <= x1;
            case 2:
                return y >= y0;
            default:
                return y <= y1;
            }
        };
        auto cross = [&](double xa, double ya, double xb, double yb, double* x, double* y) {
            const double bound = edge == 0 ? x0 : edge == 1 ? x1 : edge == 2 ? y0 : y1;
            const double t = edge < 2 ? (bound - xa) / (xb - xa) : (bound - ya) / (yb - ya);
            *x = xa + t * (xb - xa);
            *y = ya + t * (yb - ya);
        };
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            const bool ia = inside(inX[i], inY[i]), ib = inside(inX[j], inY[j]);
            if (ia)
                outX[m] = inX[i], outY[m++] = inY[i];
            if (ia != ib)
                cross(inX[i], inY[i], inX[j], inY[j], &outX[m], &outY[m]), ++m;
        }
        n = m;
        std::swap(inX, outX);
        std::swap(inY, outY);
        if (edge == 0) { // from now on between the two scratch arrays
            outX = px;
            outY = py;
        }
    }
    double twice = 0.0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        twice += inX[i] * inY[j] - inX[j] * inY[i];
    }
    return std::fabs(twice) * 0.5;
}

} // namespace

void CDrawClipper::BeginScene() {
    depthOrdered_ = depthKnown_ = true;
    clearSeen_ = false;
    clearedAt_ = 0;
    depthUses_.clear();
}

void CDrawClipper::NoteDepthClear(float z, bool whole) {
    // What the buffer holds is no longer known; or tests before the clear
    // read writes that later ones do not.
    if (!whole || !noted_.empty())
        depthKnown_ = false;
    if (!whole) {
        depthOrdered_ = false;
        return;
    }
    clearDepth_ = z; // the whole buffer holds z now
    clearSeen_ = true;
    clearedAt_ = depthUses_.size();
}

void CDrawClipper::Forget() {
    noted_.clear();
    tris_.clear();
    wins_.clear();
    occluders_.clear();
    nextOccluder_ = 0;
    clearParts_.clear();
    nextClearPart_ = 0;
    activeKnown_ = false;
}

void CDrawClipper::Select(const Noted& d, const gpu::Vertex* vertices) {
    vertices_ = vertices;
    tri_ = tris_.data() + d.tri;
    triCount_ = d.triCount;
    win_ = wins_.data() + d.win;
    viewport_ = d.viewport;
    affine_ = d.affine;
}

void CDrawClipper::NoteDraw(const CRenderDevice& device, uint32_t type, const gpu::Vertex* vertices,
                            uint32_t vertexCount, const uint32_t* indices,
                            uint32_t primitiveCount) {
    Noted d{};
    d.type = type;
    d.vertexCount = vertexCount;
    d.tri = tris_.size();
    d.win = wins_.size();
    d.viewport = device.GetCachedViewport();
    const bool list = type == gpu::Prim::TriangleList;
    d.known = list || type == gpu::Prim::TriangleStrip;
    if (d.known) {
        // Triangles as three vertex numbers each (a strip's too).
        if (list)
            tris_.insert(tris_.end(), indices, indices + size_t{3} * primitiveCount);
        else
            for (uint32_t p = 0; p < primitiveCount; ++p)
                for (uint32_t k = 0; k < 3; ++k)
                    tris_.push_back(indices[p + k]);
        d.triCount = tris_.size() - d.tri;
        const gpu::Matrix m =
            gpu::WorldViewProjection(device.GetCachedTransform(gpu::Ts::World),
                                     device.GetCachedTransform(gpu::Ts::View),
                                     device.GetCachedTransform(gpu::Ts::Projection));
        d.affine = m.m[0][3] == 0.0f && m.m[1][3] == 0.0f && m.m[2][3] == 0.0f && m.m[3][3] == 1.0f;
        transform_ = m;
        viewport_ = d.viewport;
        double x0 = viewport_.x, y0 = viewport_.y, x1 = x0, y1 = y0;
        bool valid = true;
        for (uint32_t v = 0; v < vertexCount; ++v) {
            const Win w = ToWindow(vertices[v]);
            x0 = std::min(x0, w.x), x1 = std::max(x1, w.x);
            y0 = std::min(y0, w.y), y1 = std::max(y1, w.y);
            valid = valid && w.valid;
            wins_.push_back(w);
        }
        // A picture drawn over the whole screen reaches half a pixel past its
        // edges: such a draw has no triangle off it worth a look.
        d.leavesViewport = !valid || x0 < viewport_.x - 1.0 || y0 < viewport_.y - 1.0 ||
                           x1 > viewport_.x + viewport_.width + 1.0 ||
                           y1 > viewport_.y + viewport_.height + 1.0;
    }
    noted_.push_back(d);
    Select(noted_.back(), vertices);
    bool writesDepth = false;
    depthUses_.emplace_back();
    if (!d.known)
        depthOrdered_ = depthKnown_ = false; // what it does to depth is unknown
    else
        NoteDepth(device, &writesDepth);
    noted_.back().writesDepth = writesDepth;
    if (d.known && list && enabled_)
        Survey(device, static_cast<uint32_t>(noted_.size() - 1));
}

CDrawClipper::Win CDrawClipper::ToWindow(const gpu::Vertex& p) const {
    const gpu::Matrix& m = transform_;
    const double x = p.x, y = p.y, z = p.z;
    auto col = [&](int c) { return x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c]; };
    const double w = col(3);
    Win out{0.0, 0.0, 0.0, w > 1e-9};
    if (!out.valid)
        return out;
    out.x = viewport_.x + (col(0) / w + 1.0) * 0.5 * viewport_.width;
    out.y = viewport_.y + (1.0 - col(1) / w) * 0.5 * viewport_.height;
    out.z = viewport_.minZ + col(2) / w * (viewport_.maxZ - viewport_.minZ);
    return out;
}

void CDrawClipper::NoteDepth(const CRenderDevice& device, bool* writesDepth) {
    const uint32_t zEnable = device.GetCachedRenderState(gpu::Rs::ZEnable);
    const uint32_t zWrite = device.GetCachedRenderState(gpu::Rs::ZWriteEnable);
    *writesDepth = zEnable != 0 && zWrite != 0;
    if (zEnable == 0)
        return;
    const uint32_t func = device.GetCachedRenderState(gpu::Rs::ZFunc);
    if (zEnable == CRenderDevice::kFailedSet || zWrite == CRenderDevice::kFailedSet ||
        (func != gpu::Cmp::LessEqual && func != gpu::Cmp::Always)) {
        depthOrdered_ = depthKnown_ = false;
        return;
    }
    for (size_t i = 0; i < triCount_; ++i)
        if (!Vert(tri_[i]).valid) {
            depthOrdered_ = depthKnown_ = false;
            return;
        }
    const DepthWrite box = BoxOf(0, triCount_);
    const bool tests = func == gpu::Cmp::LessEqual;
    bool ownOrdered = true;
    size_t firstUnordered = kNoDraw;
    if (tests) {
        // The first write since the clear (or the clear itself, as 0) that
        // it does not lie at or in front of where they may meet.
        if (box.high > clearDepth_)
            firstUnordered = 0;
        for (size_t i = clearedAt_; i + 1 < depthUses_.size() && firstUnordered == kNoDraw; ++i)
            if (depthUses_[i].writes && !Behind(box, depthUses_[i].box))
                firstUnordered = i;
        if (!clearSeen_ || firstUnordered != kNoDraw)
            depthOrdered_ = false;
        // Its triangles also test what its own earlier ones wrote.
        ownOrdered = !*writesDepth || box.high <= box.low || OwnTrianglesOrdered();
        if (!ownOrdered)
            depthOrdered_ = false;
    }
    depthUses_.back() = {box, tests, *writesDepth, ownOrdered, firstUnordered};
}

CDrawClipper::DepthWrite CDrawClipper::BoxOf(size_t first, size_t count) const {
    DepthWrite box{1e300, 1e300, -1e300, -1e300, 1e300, -1e300};
    for (size_t i = first; i < first + count; ++i) {
        const Win& w = Vert(tri_[i]);
        box.x0 = std::min(box.x0, w.x), box.x1 = std::max(box.x1, w.x);
        box.y0 = std::min(box.y0, w.y), box.y1 = std::max(box.y1, w.y);
        box.low = std::min(box.low, w.z);
        box.high = std::max(box.high, w.z);
    }
    return box;
}

bool CDrawClipper::Apart(const DepthWrite& a, const DepthWrite& b) {
    return a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0;
}

bool CDrawClipper::Behind(const DepthWrite& test, const DepthWrite& written) {
    return Apart(test, written) || test.high <= written.low;
}

bool CDrawClipper::OwnTrianglesOrdered() {
    constexpr size_t kMostTriangles = 512; // more are taken as unordered
    const size_t count = triCount_ / 3;
    if (count > kMostTriangles)
        return false;
    triangleBoxes_.clear();
    for (size_t t = 0; t < count; ++t) {
        const DepthWrite b = BoxOf(3 * t, 3);
        for (const DepthWrite& d : triangleBoxes_)
            if (!Behind(b, d))
                return false;
        triangleBoxes_.push_back(b);
    }
    return true;
}

void CDrawClipper::Resolve(bool sceneEnds) {
    // Depth written under a rectangle is lost: only safe where no depth test
    // of the scene can fail, whatever the depth buffer holds.
    depthProven_ = sceneEnds && depthOrdered_ && clearSeen_;
    // A recording played before its scene ends leaves later tests unknown.
    depthKnown_ = depthKnown_ && sceneEnds;
    unreadWrites_.clear();
    if (enabled_ && depthKnown_ && clearSeen_ && !depthProven_)
        FindUnreadWrites();
    if (!depthProven_) {
        // An occluder still hides where its own test passes whatever the
        // buffer holds: at or in front of the clear and of every write before
        // it where they meet (and of its own triangles). Only a scene whose
        // every depth use is known can tell.
        const bool usesKnown = depthKnown_ && clearSeen_;
        auto ownTestPasses = [&](uint32_t draw) {
            if (!usesKnown || draw >= depthUses_.size())
                return false;
            const DepthUse& u = depthUses_[draw];
            return u.tests && u.ownOrdered && u.firstUnordered == kNoDraw;
        };
        occluders_.erase(std::remove_if(occluders_.begin(), occluders_.end(),
                                        [&](const Occluder& o) {
                                            return o.testsDepth && !ownTestPasses(o.draw);
                                        }),
                         occluders_.end());
    }
    nextOccluder_ = 0;
    nextClearPart_ = 0;
    activeKnown_ = false;
}

bool CDrawClipper::PaintedOver(size_t fromDraw, const PixelRect& area) const {
    return enabled_ && std::any_of(occluders_.begin(), occluders_.end(), [&](const Occluder& o) {
               return o.draw >= fromDraw && o.rect.x0 <= area.x0 && o.rect.y0 <= area.y0 &&
                      o.rect.x1 >= area.x1 && o.rect.y1 >= area.y1;
           });
}

void CDrawClipper::FindUnreadWrites() {
    // A test passes whatever was written before it where it lies at or in
    // front of all of that (and of the clear). A write may be left out where
    // every later test that meets it does so up to and including it: each
    // then passes against whatever the buffer holds instead (and a later
    // write that tests writes what it did).
    const size_t n = depthUses_.size();
    unreadWrites_.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const DepthUse& w = depthUses_[i];
        if (!w.writes || !w.ownOrdered)
            continue;
        bool unread = true;
        for (size_t j = i + 1; j < n && unread; ++j) {
            const DepthUse& t = depthUses_[j];
            unread = !t.tests || Apart(t.box, w.box) || t.firstUnordered > i;
        }
        unreadWrites_[i] = unread ? 1 : 0;
    }
}

std::vector<CDrawClipper::PixelRect> CDrawClipper::OpaqueRects() const {
    std::vector<PixelRect> out;
    for (const Occluder& o : occluders_)
        out.push_back(o.rect);
    return out;
}

bool CDrawClipper::AlignedQuad(size_t t, uint32_t corner[4]) const {
    if (!affine_ || t + 6 > triCount_)
        return false;
    uint32_t distinct[4];
    int n = 0;
    for (size_t i = t; i < t + 6; ++i) {
        const uint32_t v = tri_[i];
        if (std::find(distinct, distinct + n, v) == distinct + n) {
            if (n == 4)
                return false;
            distinct[n++] = v;
        }
    }
    if (n != 4)
        return false;
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (uint32_t v : distinct) {
        const Win& w = Vert(v);
        x0 = std::min(x0, w.x), x1 = std::max(x1, w.x);
        y0 = std::min(y0, w.y), y1 = std::max(y1, w.y);
    }
    if (!(x0 < x1 && y0 < y1))
        return false;
    bool filled[4] = {false, false, false, false};
    for (uint32_t v : distinct) {
        const Win& w = Vert(v);
        if ((w.x != x0 && w.x != x1) || (w.y != y0 && w.y != y1))
            return false;
        const int c = (w.x == x1 ? 1 : 0) + (w.y == y1 ? 2 : 0);
        if (filled[c])
            return false;
        filled[c] = true;
        corner[c] = v;
    }
    // The two triangles must halve the rectangle along a diagonal: each one
    // holds both ends of it.
    auto holds = [&](size_t first, uint32_t a, uint32_t b) {
        const uint32_t* p = &tri_[first];
        return std::find(p, p + 3, a) != p + 3 && std::find(p, p + 3, b) != p + 3 && p[0] != p[1] &&
               p[1] != p[2] && p[0] != p[2];
    };
    for (auto [a, b] : {std::pair{corner[kTL], corner[kBR]}, std::pair{corner[kTR], corner[kBL]}})
        if (holds(t, a, b) && holds(t + 3, a, b))
            return true;
    return false;
}

bool CDrawClipper::Splittable(const uint32_t corner[4]) const {
    const gpu::Vertex& tl = vertices_[corner[kTL]];
    const gpu::Vertex& tr = vertices_[corner[kTR]];
    const gpu::Vertex& bl = vertices_[corner[kBL]];
    const gpu::Vertex& br = vertices_[corner[kBR]];
    if (tl.diffuse != tr.diffuse || tl.diffuse != bl.diffuse || tl.diffuse != br.diffuse)
        return false;
    // Attributes that change across the quad along a plane, so that every part
    // of it lays them out as the whole did.
    auto planar = [](float a, float b, float c, float d) {
        return static_cast<double>(a) + d == static_cast<double>(b) + c;
    };
    return planar(tl.x, tr.x, bl.x, br.x) && planar(tl.y, tr.y, bl.y, br.y) &&
           planar(tl.z, tr.z, bl.z, br.z) && planar(tl.u0, tr.u0, bl.u0, br.u0) &&
           planar(tl.v0, tr.v0, bl.v0, br.v0) && planar(tl.u1, tr.u1, bl.u1, br.u1) &&
           planar(tl.v1, tr.v1, bl.v1, br.v1);
}

bool CDrawClipper::OccluderState(const CRenderDevice& device, bool* testsDepth,
                                 bool* needsOpaqueTexels, bool* needsFullDiffuse) const {
    auto rs = [&](uint32_t s) { return device.GetCachedRenderState(s); };
    auto ss = [&](uint32_t stage, uint32_t s) { return device.GetCachedStageState(stage, s); };
    *testsDepth = *needsOpaqueTexels = *needsFullDiffuse = false;
    if (rs(gpu::Rs::FillMode) != kFillSolid || rs(gpu::Rs::CullMode) != gpu::Cull::None ||
        rs(kStencilEnable) != 0 || rs(kColorWriteEnable) != kAllChannels)
        return false;
    const uint32_t zEnable = rs(gpu::Rs::ZEnable);
    if (zEnable != 0) {
        const uint32_t func = rs(gpu::Rs::ZFunc);
        if (zEnable == CRenderDevice::kFailedSet ||
            (func != gpu::Cmp::Always && func != gpu::Cmp::LessEqual))
            return false;
        *testsDepth = func == gpu::Cmp::LessEqual;
    }
    // The blend, the alpha test and the alpha the stages leave, by the rule
    // the back ends keep; what is the clipper's own is which of the texels
    // and the vertices must prove their alpha full for it.
    const uint32_t blend = rs(gpu::Rs::AlphaBlendEnable), alphaTest = rs(gpu::Rs::AlphaTestEnable);
    const uint32_t src = rs(gpu::Rs::SrcBlend), dest = rs(gpu::Rs::DestBlend);
    const uint32_t func = rs(gpu::Rs::AlphaFunc), ref = rs(gpu::Rs::AlphaRef);
    if (blend == CRenderDevice::kFailedSet || alphaTest == CRenderDevice::kFailedSet ||
        (alphaTest != 0 && ref == CRenderDevice::kFailedSet))
        return false;
    // What the stages make of the alpha is worked out again only when the
    // stage states it reads, or the texture factor's alpha, differ from the
    // last survey's: most draws of a scene share them, and the combiner key
    // costs more than all the rest of these checks.
    const bool tfactorFull = FullAlpha(rs(gpu::Rs::TextureFactor));
    bool same = stageAlpha_.known && stageAlpha_.tfactorFull == tfactorFull;
    size_t i = 0;
    for (uint32_t s = 0; s < gpu::kCombinerStages; ++s)
        for (const uint32_t k : kStageAlphaStates) {
            const uint32_t v = ss(s, k);
            same = same && stageAlpha_.states[i] == v;
            stageAlpha_.states[i++] = v;
        }
    if (!same) {
        gpu::StageStateTable stages{};
        i = 0;
        for (uint32_t s = 0; s < gpu::kCombinerStages; ++s)
            for (const uint32_t k : kStageAlphaStates)
                stages[s][k] = stageAlpha_.states[i++];
        const gpu::CombinerKey key = gpu::MakeCombinerKey(stages, false, 0);
        // (Only the first stage's texels can be looked at.)
        auto full = [&](bool opaqueTexels, bool fullDiffuse) {
            gpu::AlphaSources sources;
            sources.texture[0] = opaqueTexels;
            sources.diffuse = fullDiffuse;
            sources.tfactor = tfactorFull;
            return gpu::StagesAlphaFull(key, sources);
        };
        stageAlpha_.full[0] = full(true, true);
        stageAlpha_.full[1] = full(false, true);
        stageAlpha_.full[2] = full(true, false);
        stageAlpha_.tfactorFull = tfactorFull;
        stageAlpha_.known = true;
    }
    auto writes = [&](bool alphaFull) {
        return gpu::WritesWithoutReading(alphaFull, blend != 0, src, dest, alphaTest != 0, func,
                                         ref & kFullAlpha);
    };
    if (!writes(stageAlpha_.full[0]))
        return false;
    *needsOpaqueTexels = !writes(stageAlpha_.full[1]);
    *needsFullDiffuse = !writes(stageAlpha_.full[2]);
    return true;
}

bool CDrawClipper::TexelSpan(const CRenderDevice& device, const uint32_t corner[4],
                             PixelRect* out) {
    const CTexture* texture = device.GetBoundTexture(0);
    if (!texture || !texture->GetTexture() || texture->GetPath().empty())
        return false; // a picture not from a file may be drawn into
    const double width = texture->GetWidth(), height = texture->GetHeight();
    const bool second = (device.GetCachedStageState(0, gpu::Tss::TexCoordIndex) & 0xFFFF) == 1;
    auto uv = [&](uint32_t v, double* u, double* w) {
        const gpu::Vertex& p = vertices_[v];
        *u = (second ? p.u1 : p.u0) * width;
        *w = (second ? p.v1 : p.v0) * height;
    };
    double u[4], v[4];
    for (int c = 0; c < 4; ++c)
        uv(corner[c], &u[c], &v[c]);
    // Texels per pixel: above one the sampler may read a smaller mip level,
    // whose alpha we do not check.
    const double w = Vert(corner[kTR]).x - Vert(corner[kTL]).x;
    const double h = Vert(corner[kBL]).y - Vert(corner[kTL]).y;
    const double rho = std::max(std::hypot(u[kTR] - u[kTL], v[kTR] - v[kTL]) / w,
                                std::hypot(u[kBL] - u[kTL], v[kBL] - v[kTL]) / h);
    if (rho > 1.0 + 1e-6 && texture->GetTexture()->GetLevelCount() > 1 &&
        device.GetCachedStageState(0, gpu::Tss::MipFilter) != gpu::Tf::None)
        return false;
    // Every texel a pixel centre inside the quad can read, nearest or
    // filtered.
    auto span = [](const double* c, double size, uint32_t address, int32_t* lo, int32_t* hi) {
        const double low = *std::min_element(c, c + 4), high = *std::max_element(c, c + 4);
        const double first = std::floor(low - 0.5), last = std::floor(high + 0.5);
        if (address == gpu::Tadr::Clamp) {
            *lo = static_cast<int32_t>(std::clamp(first, 0.0, size - 1));
            *hi = static_cast<int32_t>(std::clamp(last, 0.0, size - 1));
        } else if (first < 0 || last > size - 1) {
            *lo = 0;
            *hi = static_cast<int32_t>(size) - 1;
        } else {
            *lo = static_cast<int32_t>(first);
            *hi = static_cast<int32_t>(last);
        }
    };
    int32_t x0, x1, y0, y1;
    span(u, width, device.GetCachedStageState(0, gpu::Tss::AddressU), &x0, &x1);
    span(v, height, device.GetCachedStageState(0, gpu::Tss::AddressV), &y0, &y1);
    *out = {x0, y0, x1 + 1, y1 + 1};
    return true;
}

const std::vector<CDrawClipper::PixelRect>& CDrawClipper::Parts(const CTexture& texture,
                                                                const PixelRect& span, bool clear) {
    // The picture's parts are found once over all of it: a span that slides
    // (a scrolled layer, a strip whose texture coordinates move) only cuts them.
    Opacity& o = OpacityOf(texture);
    const int kind = clear ? 1 : 0;
    if (!o.searched[kind]) {
        o.searched[kind] = true;
        SearchParts(texture, clear, o.parts[kind]);
    }
    spanParts_.clear();
    for (const PixelRect& p : o.parts[kind]) {
        const PixelRect cut{std::max(p.x0, span.x0), std::max(p.y0, span.y0),
                            std::min(p.x1, span.x1), std::min(p.y1, span.y1)};
        if (cut.x0 < cut.x1 && cut.y0 < cut.y1 && cut.Area() >= kMinOccluderPixels)
            spanParts_.push_back(cut);
    }
    std::stable_sort(spanParts_.begin(), spanParts_.end(),
                     [](const PixelRect& a, const PixelRect& b) { return a.Area() > b.Area(); });
    if (spanParts_.size() > kMaxParts)
        spanParts_.resize(kMaxParts);
    return spanParts_;
}

namespace {

bool Searchable(uint32_t format, int32_t w, int32_t h) {
    return TexelBytes(format) != 0 && w > 0 && h > 0 &&
           static_cast<uint64_t>(w) * static_cast<uint64_t>(h) <= kMaxSearchTexels;
}

bool Tabled(uint32_t format, uint32_t w, uint32_t h) {
    return TexelBytes(format) != 0 && w > 0 && uint64_t{w} * h <= kMaxTableTexels;
}

} // namespace

void CDrawClipper::SearchParts(const CTexture& texture, bool clear, std::vector<PixelRect>& parts) {
    ++partSearches_;
    parts.clear();
    const auto w = static_cast<int32_t>(texture.GetWidth());
    const auto h = static_cast<int32_t>(texture.GetHeight());
    gpu::LockedRect locked;
    if (!Searchable(texture.GetFormat(), w, h) ||
        gpu::Failed(texture.GetTexture()->LockRect(0, &locked, nullptr, gpu::Lock::ReadOnly)))
        return;
    SearchParts(locked, texture.GetFormat(), w, h, clear, parts);
    texture.GetTexture()->UnlockRect(0);
}

void CDrawClipper::SearchParts(const gpu::LockedRect& locked, uint32_t format, int32_t w,
                               int32_t h, bool clear, std::vector<PixelRect>& parts) {
    parts.clear();
    // height: per row, the run of free (opaque, or clear) texels ending there
    // in each column, and a last column of none that empties the stack.
    // bound: no free rectangle whose bottom lies on the row is larger. At
    // first a guess from the row's runs of free columns (each as wide as the
    // run and as tall as its tallest column); once the row is searched, the
    // area of its largest, which stands until a part taken cuts into that.
    const size_t stride = static_cast<size_t>(w) + 1;
    // (Every run is written below, the last column's too: a picture's worth of
    // zeroes first would only be written over.)
    std::vector<int32_t, os::UninitAllocator<int32_t>> height(stride * h);
    std::vector<int64_t> bound(h, 0);
    std::vector<uint8_t> alphas(static_cast<size_t>(w));
    const uint8_t freeAlpha = clear ? 0 : kFullAlpha;
    for (int32_t y = 0; y < h; ++y) {
        RowAlphas(locked, format, y, w, alphas.data());
        int32_t* at = &height[y * stride];
        const int32_t* above = y > 0 ? at - stride : nullptr;
        at[w] = 0;
        int32_t runFrom = 0, runTallest = 0;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t run = alphas[x] == freeAlpha ? (above ? above[x] : 0) + 1 : 0;
            at[x] = run;
            if (run == 0) {
                // (A texel that is not free ends a run only when one is open.)
                if (runTallest > 0)
                    bound[y] = std::max(bound[y], int64_t{x - runFrom} * runTallest);
                runFrom = x + 1;
                runTallest = 0;
            }
            runTallest = std::max(runTallest, run);
        }
        bound[y] = std::max(bound[y], int64_t{w - runFrom} * runTallest);
    }
    // A tournament over the rows: each node holds the first row of the
    // largest bound beneath it, the root the row to search (or take) next.
    size_t leaves = 1;
    while (leaves < static_cast<size_t>(h))
        leaves *= 2;
    std::vector<int32_t> leader(2 * leaves);
    auto play = [&](size_t node) {
        const int32_t left = leader[2 * node], right = leader[2 * node + 1];
        leader[node] = bound[right] > bound[left] ? right : left;
    };
    for (size_t i = 0; i < leaves; ++i)
        leader[leaves + i] = static_cast<int32_t>(std::min(i, static_cast<size_t>(h) - 1));
    for (size_t node = leaves - 1; node > 0; --node)
        play(node);
    // The largest free rectangle whose bottom lies on a row (the first found
    // of the largest, left to right), over a stack of rising runs standing on
    // a floor that is never taken.
    std::vector<PixelRect> rowBest(h);
    std::vector<uint8_t> searched(h, 0);
    std::vector<int32_t> stackAt(stride + 1), stackRun(stride + 1);
    auto search = [&](int32_t y) {
        const int32_t* at = &height[y * stride];
        PixelRect best;
        int64_t bestArea = 0;
        size_t top = 1;
        stackAt[0] = stackRun[0] = -1;
        for (int32_t x = 0; x <= w; ++x) {
            const int32_t run = at[x];
            while (stackRun[top - 1] > run) {
                const int32_t taller = stackRun[--top];
                const int32_t left = stackAt[top - 1] + 1;
                if (int64_t{x - left} * taller > bestArea) {
                    bestArea = int64_t{x - left} * taller;
                    best = {left, y + 1 - taller, x, y + 1};
                }
            }
            // A column as tall as the run below it only widens that run: its
            // rectangle so far is smaller than the one it ends with, and never
            // the largest (the columns without a run, in empty stretches, most of all).
            if (stackRun[top - 1] == run) {
                // Most columns stand in stretches of one height: skipped four at a time.
                while (x + 4 <= w && (at[x + 1] == run) & (at[x + 2] == run) &
                                         (at[x + 3] == run) & (at[x + 4] == run))
                    x += 4;
                while (x < w && at[x + 1] == run)
                    ++x;
                stackAt[top - 1] = x;
                continue;
            }
            stackAt[top] = x;
            stackRun[top++] = run;
        }
        rowBest[y] = best;
        bound[y] = bestArea;
        searched[y] = 1;
        for (size_t node = (leaves + y) / 2; node > 0; node /= 2)
            play(node);
    };
    // The largest free rectangle, then the largest among what is left, and
    // so on. A row is searched only once its bound leads all others: what it
    // then finds is the largest (no other row's can be larger), and the first
    // row of it. Taking a part shortens the runs only of its own columns, from
    // its top down to where each of them meets a texel that is not free; a row
    // whose largest rectangle lies beside those columns keeps it.
    for (size_t n = 0; n < kMaxPartsPerTexture; ++n) {
        int32_t next = leader[1];
        while (!searched[next] && bound[next] >= kMinOccluderPixels) {
            search(next);
            next = leader[1];
        }
        if (bound[next] < kMinOccluderPixels)
            break;
        const PixelRect best = rowBest[next];
        parts.push_back(best);
        for (int32_t y = best.y0; y < h; ++y) {
            int32_t* at = &height[y * stride];
            const int32_t* above = y > 0 ? at - stride : nullptr;
            bool changed = false;
            for (int32_t x = best.x0; x < best.x1; ++x) {
                const int32_t run = y < best.y1 || at[x] == 0 ? 0 : (above ? above[x] : 0) + 1;
                changed = changed || run != at[x];
                at[x] = run;
            }
            if (!changed && y >= best.y1)
                break;
            if (rowBest[y].x0 < best.x1 && best.x0 < rowBest[y].x1)
                searched[y] = 0; // its bound, the area it had, holds
        }
    }
}

bool CDrawClipper::PartOnPixels(const CRenderDevice& device, const uint32_t corner[4],
                                const PixelRect& inner, const PixelRect& part, PixelRect* out) {
    const CTexture& texture = *device.GetBoundTexture(0);
    const bool second = (device.GetCachedStageState(0, gpu::Tss::TexCoordIndex) & 0xFFFF) == 1;
    auto u = [&](Corner c) {
        const gpu::Vertex& p = vertices_[corner[c]];
        return static_cast<double>(second ? p.u1 : p.u0) * texture.GetWidth();
    };
    auto v = [&](Corner c) {
        const gpu::Vertex& p = vertices_[corner[c]];
        return static_cast<double>(second ? p.v1 : p.v0) * texture.GetHeight();
    };
    // Only a picture laid on the quad unturned: u follows x, v follows y.
    if (u(kTL) != u(kBL) || u(kTR) != u(kBR) || v(kTL) != v(kTR) || v(kBL) != v(kBR))
        return false;
    // The pixel centres whose filtered reads stay inside the part (a hair
    // inside, for the rounding of the interpolation).
    auto range = [](double a0, double a1, double t0, double t1, double p0, double p1, int32_t lo,
                    int32_t hi, int32_t* first, int32_t* last) {
        const double slope = (t1 - t0) / (p1 - p0);
        double from = lo, to = hi;
        if (slope == 0.0) {
            if (!(t0 >= a0 && t0 <= a1))
                return false;
        } else {
            const double x0 = p0 + (a0 - t0) / slope, x1 = p0 + (a1 - t0) / slope;
            from = std::max(from, std::ceil(std::min(x0, x1)));
            to = std::min(to, std::floor(std::max(x0, x1)) + 1);
        }
        *first = static_cast<int32_t>(from);
        *last = static_cast<int32_t>(to);
        return *first < *last;
    };
    const Win& tl = Vert(corner[kTL]);
    const Win& br = Vert(corner[kBR]);
    constexpr double kInside = 0.5 + 1.0 / 64;
    return range(part.x0 + kInside, part.x1 - kInside, u(kTL), u(kTR), tl.x, br.x, inner.x0,
                 inner.x1, &out->x0, &out->x1) &&
           range(part.y0 + kInside, part.y1 - kInside, v(kTL), v(kBL), tl.y, br.y, inner.y0,
                 inner.y1, &out->y0, &out->y1) &&
           out->Area() >= kMinOccluderPixels;
}

CDrawClipper::Opacity& CDrawClipper::OpacityOf(const CTexture& texture) {
    auto found = opacity_.find(&texture);
    if (found == opacity_.end()) {
        if (opacity_.size() >= kMaxTexturesKept)
            opacity_.clear(); // pictures made and dropped again and again
        found = opacity_.emplace(&texture, Opacity{}).first;
    }
    Opacity& o = found->second;
    if (o.serial != texture.GetSerial()) {
        o = Opacity{};
        o.serial = texture.GetSerial();
    }
    return o;
}

void CDrawClipper::Table(const gpu::LockedRect& locked, uint32_t format, Opacity& o) {
    std::vector<uint8_t> alphas(o.width);
    auto readRow = [&](uint32_t y) {
        RowAlphas(locked, format, static_cast<int32_t>(y), static_cast<int32_t>(o.width),
                  alphas.data());
    };
    o.transparentTexels = 0;
    for (uint32_t y = 0; y < o.height; ++y) {
        readRow(y);
        o.transparentTexels += static_cast<uint64_t>(
            o.width - std::count(alphas.begin(), alphas.end(), uint8_t{kFullAlpha}));
    }
    o.readable = true;
    // A picture opaque (or clear) throughout answers without a table: most
    // backdrops are, and a table costs as much memory as their texels.
    if (o.transparentTexels == 0 || o.transparentTexels == uint64_t{o.width} * o.height)
        return;
    const size_t stride = o.width + 1;
    o.transparent.assign(stride * (o.height + 1), 0);
    for (uint32_t y = 0; y < o.height; ++y) {
        readRow(y);
        uint32_t run = 0;
        for (uint32_t x = 0; x < o.width; ++x) {
            run += alphas[x] == kFullAlpha ? 0u : 1u;
            o.transparent[(y + 1) * stride + x + 1] =
                static_cast<uint16_t>(o.transparent[y * stride + x + 1] + run);
        }
    }
}

CDrawClipper::Opacity CDrawClipper::SurveyTexels(gpu::Texture& texels) {
    Opacity o;
    gpu::SurfaceDesc d;
    gpu::LockedRect locked;
    if (gpu::Failed(texels.GetLevelDesc(0, &d)))
        return o;
    o.tabled = o.searched[0] = o.searched[1] = true;
    o.width = d.width;
    o.height = d.height;
    const bool table = Tabled(d.format, d.width, d.height);
    const auto w = static_cast<int32_t>(d.width), h = static_cast<int32_t>(d.height);
    const bool search = Searchable(d.format, w, h);
    if ((!table && !search) ||
        gpu::Failed(texels.LockRect(0, &locked, nullptr, gpu::Lock::ReadOnly)))
        return o;
    if (table)
        Table(locked, d.format, o);
    // Most backdrops are opaque throughout: their one opaque part is the whole
    // picture, and they have no clear one, which the table has just told
    // without the search's passes over every texel.
    const bool opaque = table && o.transparentTexels == 0;
    if (search && opaque && int64_t{w} * h >= kMinOccluderPixels)
        o.parts[0] = {PixelRect{0, 0, w, h}};
    if (search && !opaque)
        for (int kind = 0; kind < 2; ++kind)
            SearchParts(locked, d.format, w, h, kind == 1, o.parts[kind]);
    texels.UnlockRect(0);
    return o;
}

void CDrawClipper::Adopt(const CTexture& texture, Opacity opacity) {
    Opacity& o = OpacityOf(texture);
    opacity.serial = o.serial;
    o = std::move(opacity);
}

bool CDrawClipper::RegionOpaque(const CTexture& texture, int32_t x0, int32_t y0, int32_t x1,
                                int32_t y1) {
    Opacity& o = OpacityOf(texture);
    if (!o.tabled) {
        o.tabled = true;
        o.width = texture.GetWidth();
        o.height = texture.GetHeight();
        gpu::LockedRect locked;
        if (Tabled(texture.GetFormat(), o.width, o.height) &&
            !gpu::Failed(texture.GetTexture()->LockRect(0, &locked, nullptr, gpu::Lock::ReadOnly))) {
            Table(locked, texture.GetFormat(), o);
            texture.GetTexture()->UnlockRect(0);
        }
    }
    if (!o.readable || x0 < 0 || y0 < 0 || x1 > static_cast<int32_t>(o.width) ||
        y1 > static_cast<int32_t>(o.height) || x0 >= x1 || y0 >= y1)
        return false;
    if (o.transparent.empty())
        return o.transparentTexels == 0;
    const size_t stride = o.width + 1;
    auto at = [&](int32_t x, int32_t y) {
        return o.transparent[static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
    };
    // In bands of fewer than 65536 texels, whose counts the table holds exactly.
    const int32_t rows = std::max<int32_t>(1, kTableModulus / (x1 - x0));
    for (int32_t top = y0; top < y1; top += rows) {
        const int32_t bottom = std::min(y1, top + rows);
        if (static_cast<uint16_t>(at(x1, bottom) - at(x0, bottom) - at(x1, top) + at(x0, top)) != 0)
            return false;
    }
    return true;
}

const std::vector<CDrawClipper::PixelRect>& CDrawClipper::ActiveRects(uint32_t draw) {
    bool changed = !activeKnown_;
    while (nextOccluder_ < occluders_.size() && occluders_[nextOccluder_].draw <= draw) {
        ++nextOccluder_;
        changed = true;
    }
    if (!changed)
        return active_;
    activeKnown_ = true;
    active_.clear();
    for (size_t i = nextOccluder_; i < occluders_.size(); ++i)
        active_.push_back(occluders_[i].rect);
    // Rectangles side by side with the same extent become one.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < active_.size() && !merged; ++i)
            for (size_t j = 0; j < active_.size() && !merged; ++j) {
                if (i == j)
                    continue;
                PixelRect& a = active_[i];
                const PixelRect& b = active_[j];
                const bool inside = b.x0 >= a.x0 && b.x1 <= a.x1 && b.y0 >= a.y0 && b.y1 <= a.y1;
                const bool beside = a.y0 == b.y0 && a.y1 == b.y1 && a.x1 >= b.x0 && b.x1 >= a.x0;
                const bool above = a.x0 == b.x0 && a.x1 == b.x1 && a.y1 >= b.y0 && b.y1 >= a.y0;
                if (inside || beside || above) {
                    a = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                         std::max(a.y1, b.y1)};
                    active_.erase(active_.begin() + static_cast<ptrdiff_t>(j));
                    merged = true;
                }
            }
    }
    std::sort(active_.begin(), active_.end(),
              [](const PixelRect& a, const PixelRect& b) { return a.Area() > b.Area(); });
    if (active_.size() > kMaxActiveRects)
        active_.resize(kMaxActiveRects);
    return active_;
}

bool CDrawClipper::Clip(size_t draw, const gpu::Vertex* vertices, std::vector<gpu::Vertex>& out,
                        std::vector<PixelRect>* hidden) {
    const Noted& d = noted_[draw];
    Select(d, vertices);
    out.clear();
    hiddenPieces_.clear();
    if (hidden)
        hidden->clear();
    static const std::vector<PixelRect> kNone;
    const bool clips = enabled_ && d.known && d.type == gpu::Prim::TriangleList;
    // What it writes to depth under a rectangle is lost: only where no test reads it.
    const bool depthLost = d.writesDepth && !depthProven_ && !DepthWriteUnread(draw);
    const std::vector<PixelRect>* hiding =
        !clips || depthLost ? &kNone : &ActiveRects(static_cast<uint32_t>(draw));
    // Where the draw reads only clear texels it is left out as if hidden, by
    // a back end that shades what shows exactly as the whole (split quads
    // interpolate their corners anew: the edges of what shows could change).
    while (nextClearPart_ < clearParts_.size() && clearParts_[nextClearPart_].draw < draw)
        ++nextClearPart_;
    if (clips && hidden && nextClearPart_ < clearParts_.size() &&
        clearParts_[nextClearPart_].draw == draw) {
        withClearParts_ = *hiding;
        for (size_t i = nextClearPart_; i < clearParts_.size() && clearParts_[i].draw == draw; ++i)
            withClearParts_.push_back(clearParts_[i].rect);
        hiding = &withClearParts_;
    }
    const std::vector<PixelRect>& rects = *hiding;
    // Nothing of a triangle wholly outside the viewport shows either: a
    // sprite that turns or drifts off the screen is left out, so that it
    // neither costs a draw nor makes a frame differ from the last.
    if (rects.empty() && !(clips && d.leavesViewport)) {
        if (d.known && counting_)
            for (size_t t = 0; t + 2 < triCount_; t += 3)
                CountTriangle(Vert(tri_[t]), Vert(tri_[t + 1]), Vert(tri_[t + 2]));
        return false;
    }
    if (hidden)
        HiddenFor(rects, *hidden);
    bool changed = false;
    // Whether nothing of the triangle shows: no pixel centre of its box is
    // left in the viewport once the rectangles are cut out of it. A turning
    // sprite half off the screen, or across the corner where two panels meet,
    // lies under no one rectangle.
    auto showsNothing = [&](const Win& a, const Win& b, const Win& c) {
        if (!a.valid || !b.valid || !c.valid)
            return false;
        pieces_.assign(1, Piece{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}),
                                std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y})});
        if (!HoldsPixelCentre(pieces_.front()))
            return true;
        for (const PixelRect& r : rects) {
            CutOut({r.x0 - 0.5, r.y0 - 0.5, r.x1 - 0.5, r.y1 - 0.5});
            if (spare_.size() > kMaxPieces)
                return false;
            pieces_.swap(spare_);
            std::erase_if(pieces_, [&](const Piece& p) { return !HoldsPixelCentre(p); });
            if (pieces_.empty())
                return true;
        }
        return false;
    };
    auto keep = [&](size_t t) {
        for (size_t k = 0; k < 3; ++k)
            out.push_back(vertices_[tri_[t + k]]);
        if (counting_)
            CountTriangle(Vert(tri_[t]), Vert(tri_[t + 1]), Vert(tri_[t + 2]));
    };
    for (size_t t = 0; t + 2 < triCount_;) {
        uint32_t corner[4];
        if (AlignedQuad(t, corner)) {
            const Win& tl = Vert(corner[kTL]);
            const Win& br = Vert(corner[kBR]);
            pieces_.assign(1, Piece{tl.x, tl.y, br.x, br.y});
            bool cut = !HoldsPixelCentre(pieces_.front());
            if (cut)
                pieces_.clear();
            // A back end that leaves out hidden pixels itself shades what shows of
            // the whole quad exactly as the whole: no pieces with corners of their own.
            const bool splittable = !hidden && Splittable(corner);
            for (const PixelRect& r : rects) {
                cut = CutOut({r.x0 - 0.5, r.y0 - 0.5, r.x1 - 0.5, r.y1 - 0.5}) || cut;
                if (spare_.size() > kMaxPieces)
                    break; // the rest of the rectangles leave this quad alone
                pieces_.swap(spare_);
                // Slivers between a rectangle's edge and the quad's own (its
                // corners a rounding past the pixels it covers) hold no pixel
                // centre: nothing of them shows.
                std::erase_if(pieces_, [&](const Piece& p) { return !HoldsPixelCentre(p); });
                if (!splittable && !pieces_.empty() && cut)
                    break;
            }
            // A quad that cannot be split is drawn whole unless nothing of it shows.
            // So is a large opaque one that mostly shows, on a back end that leaves
            // out nothing itself: a whole rectangle tells it what the quad covers
            // (what lay under it in the scenes before is then left out there),
            // which is worth more than the few pixels cutting it saves.
            if (!cut || (!splittable && !pieces_.empty()) ||
                (!hidden && MostlyShowingOccluder(draw, tl, br))) {
                keep(t);
                keep(t + 3);
            } else {
                changed = true;
                const Win &a = Vert(tri_[t]), &b = Vert(tri_[t + 1]), &c = Vert(tri_[t + 2]);
                EmitPieces(corner, (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0, out);
            }
            t += 6;
            continue;
        }
        if (showsNothing(Vert(tri_[t]), Vert(tri_[t + 1]), Vert(tri_[t + 2])))
            changed = true;
        else
            keep(t);
        t += 3;
    }
    return changed;
}
bool CDrawClipper::HoldsPixelCentre(const Piece& p) const {
    // Pixel centres lie on whole window coordinates, inside the viewport.
    auto any = [](double lo, double hi, double first, double end) {
        return std::max(std::ceil(lo), first) <= std::min(std::floor(hi), end - 1);
    };
    const double x = viewport_.x, y = viewport_.y;
    return any(p.x0, p.x1, x, x + viewport_.width) && any(p.y0, p.y1, y, y + viewport_.height);
}

bool CDrawClipper::CutOut(const Piece& h) {
    spare_.clear();
    bool cut = false;
    for (const Piece& p : pieces_) {
        const double ix0 = std::max(p.x0, h.x0), ix1 = std::min(p.x1, h.x1);
        const double iy0 = std::max(p.y0, h.y0), iy1 = std::min(p.y1, h.y1);
        if (ix0 >= ix1 || iy0 >= iy1) {
            spare_.push_back(p);
            continue;
        }
        cut = true;
        if (p.y0 < iy0)
            spare_.push_back({p.x0, p.y0, p.x1, iy0});
        if (iy1 < p.y1)
            spare_.push_back({p.x0, iy1, p.x1, p.y1});
        if (p.x0 < ix0)
            spare_.push_back({p.x0, iy0, ix0, iy1});
        if (ix1 < p.x1)
            spare_.push_back({ix1, iy0, p.x1, iy1});
    }
    return cut;
}

void CDrawClipper::EmitPieces(const uint32_t corner[4], bool keepOrder,
                              std::vector<gpu::Vertex>& out) {
    const gpu::Vertex& tl = vertices_[corner[kTL]];
    const gpu::Vertex& tr = vertices_[corner[kTR]];
    const gpu::Vertex& bl = vertices_[corner[kBL]];
    const Win& wtl = Vert(corner[kTL]);
    const Win& wbr = Vert(corner[kBR]);
    const double w = wbr.x - wtl.x, h = wbr.y - wtl.y;
    auto at = [&](double x, double y) {
        const double s = (x - wtl.x) / w, t = (y - wtl.y) / h;
        auto mix = [&](float f00, float f10, float f01) {
            return static_cast<float>(f00 + s * (static_cast<double>(f10) - f00) +
                                      t * (static_cast<double>(f01) - f00));
        };
        gpu::Vertex v;
        v.x = mix(tl.x, tr.x, bl.x);
        v.y = mix(tl.y, tr.y, bl.y);
        v.z = mix(tl.z, tr.z, bl.z);
        v.diffuse = tl.diffuse;
        v.u0 = mix(tl.u0, tr.u0, bl.u0);
        v.v0 = mix(tl.v0, tr.v0, bl.v0);
        v.u1 = mix(tl.u1, tr.u1, bl.u1);
        v.v1 = mix(tl.v1, tr.v1, bl.v1);
        return v;
    };
    for (const Piece& p : pieces_) {
        // A part without a pixel centre on it draws nothing.
        if (std::floor(p.x1) < std::ceil(p.x0) || std::floor(p.y1) < std::ceil(p.y0))
            continue;
        const double vx0 = viewport_.x, vy0 = viewport_.y;
        const double pw = std::min(p.x1, vx0 + viewport_.width) - std::max(p.x0, vx0);
        const double ph = std::min(p.y1, vy0 + viewport_.height) - std::max(p.y0, vy0);
        if (counting_ && pw > 0 && ph > 0)
            covered_ += pw * ph;
        const gpu::Vertex q[4] = {at(p.x0, p.y0), at(p.x1, p.y0), at(p.x0, p.y1), at(p.x1, p.y1)};
        const gpu::Vertex order[6] = {q[kTL], q[kTR], q[kBR], q[kTL], q[kBR], q[kBL]};
        const size_t first = out.size();
        out.insert(out.end(), order, order + 6);
        if (!keepOrder) { // the quad's own turning sense, for culling
            std::swap(out[first + 1], out[first + 2]);
            std::swap(out[first + 4], out[first + 5]);
        }
    }
}

void CDrawClipper::CountTriangle(const Win& a, const Win& b, const Win& c) {
    if (!a.valid || !b.valid || !c.valid)
        return;
    auto within = [&](double x0, double y0, double x1, double y1) {
        double x[9] = {a.x, b.x, c.x}, y[9] = {a.y, b.y, c.y};
        return AreaWithin(x, y, 3, x0, y0, x1, y1);
    };
    const double vx0 = viewport_.x, vy0 = viewport_.y;
    covered_ += within(vx0, vy0, vx0 + viewport_.width, vy0 + viewport_.height);
    const double bx0 = std::min({a.x, b.x, c.x}), bx1 = std::max({a.x, b.x, c.x});
    const double by0 = std::min({a.y, b.y, c.y}), by1 = std::max({a.y, b.y, c.y});
    for (const Piece& p : hiddenPieces_) // inside the viewport already
        if (p.x0 < bx1 && bx0 < p.x1 && p.y0 < by1 && by0 < p.y1)
            covered_ -= within(p.x0, p.y0, p.x1, p.y1);
}

void CDrawClipper::HiddenFor(const std::vector<PixelRect>& rects, std::vector<PixelRect>& hidden) {
    const double vx0 = viewport_.x, vy0 = viewport_.y;
    const double vx1 = vx0 + viewport_.width, vy1 = vy0 + viewport_.height;
    // The draw's window box (all of the viewport when a vertex lies behind the eye).
    double x0 = vx1, y0 = vy1, x1 = vx0, y1 = vy0;
    for (size_t i = 0; i < triCount_; ++i) {
        const Win& w = Vert(tri_[i]);
        if (!w.valid) {
            x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
            break;
        }
        x0 = std::min(x0, w.x), x1 = std::max(x1, w.x);
        y0 = std::min(y0, w.y), y1 = std::max(y1, w.y);
    }
    // Pixel centres of a rectangle lie within [x0 - 0.5, x1 - 0.5] in window space.
    for (const PixelRect& r : rects) {
        const double hx0 = std::max(r.x0 - 0.5, vx0), hy0 = std::max(r.y0 - 0.5, vy0);
        const double hx1 = std::min(r.x1 - 0.5, vx1), hy1 = std::min(r.y1 - 0.5, vy1);
        if (hx0 >= x1 || hx1 <= x0 || hy0 >= y1 || hy1 <= y0 || hx0 >= hx1 || hy0 >= hy1)
            continue;
        if (counting_) {
            // What this one hides beyond the ones before.
            pieces_.assign(1, Piece{hx0, hy0, hx1, hy1});
            for (const PixelRect& o : hidden) {
                CutOut({o.x0 - 0.5, o.y0 - 0.5, o.x1 - 0.5, o.y1 - 0.5});
                pieces_.swap(spare_);
            }
            hiddenPieces_.insert(hiddenPieces_.end(), pieces_.begin(), pieces_.end());
        }
        hidden.push_back(r);
    }
}

void CDrawClipper::Survey(const CRenderDevice& device, uint32_t draw) {
    if (triCount_ < 6 || !affine_)
        return;
    bool testsDepth = false, texels = false, diffuse = false;
    const bool occludes = OccluderState(device, &testsDepth, &texels, &diffuse);
    const bool clearShowsNothing =
        triCount_ <= kMostTrianglesWithClearParts && ClearLeavesTarget(device, noted_[draw]);
    if (!occludes && !clearShowsNothing)
        return;
    const double vx0 = viewport_.x, vy0 = viewport_.y;
    const double vx1 = vx0 + viewport_.width, vy1 = vy0 + viewport_.height;
    for (size_t t = 0; t + 6 <= triCount_; t += 6) {
        uint32_t corner[4];
        if (!AlignedQuad(t, corner))
            continue;
        // The pixels whose centres lie inside the quad, within the viewport.
        const Win& tl = Vert(corner[kTL]);
        const Win& br = Vert(corner[kBR]);
        PixelRect r;
        r.x0 = static_cast<int32_t>(std::max(std::floor(tl.x) + 1, vx0));
        r.y0 = static_cast<int32_t>(std::max(std::floor(tl.y) + 1, vy0));
        r.x1 = static_cast<int32_t>(std::min(std::ceil(br.x), vx1));
        r.y1 = static_cast<int32_t>(std::min(std::ceil(br.y), vy1));
        if (r.x1 <= r.x0 || r.y1 <= r.y0 || r.Area() < kMinOccluderPixels)
            continue;
        PixelRect span;
        if (clearShowsNothing && r.Area() >= kMinPartlyOpaquePixels &&
            TexelSpan(device, corner, &span))
            for (const PixelRect& part : Parts(*device.GetBoundTexture(0), span, true)) {
                PixelRect p;
                if (PartOnPixels(device, corner, r, part, &p) && !OthersMeet(t, p))
                    clearParts_.push_back({draw, p, false});
            }
        if (!occludes)
            continue;
        if (diffuse && !std::all_of(corner, corner + 4,
                                    [&](uint32_t v) { return FullAlpha(vertices_[v].diffuse); }))
            continue;
        if (!texels ||
            (TexelSpan(device, corner, &span) &&
             RegionOpaque(*device.GetBoundTexture(0), span.x0, span.y0, span.x1, span.y1))) {
            occluders_.push_back({draw, r, testsDepth});
            continue;
        }
        if (span.Area() == 0 || r.Area() < kMinPartlyOpaquePixels)
            continue;
        // The picture is opaque only in parts (a frame, a panel's inside).
        for (const PixelRect& part : Parts(*device.GetBoundTexture(0), span, false)) {
            PixelRect p;
            if (PartOnPixels(device, corner, r, part, &p))
                occluders_.push_back({draw, p, testsDepth});
        }
    }
}

bool CDrawClipper::MostlyShowingOccluder(size_t draw, const Win& tl, const Win& br) const {
    const double area = (br.x - tl.x) * (br.y - tl.y);
    if (area < static_cast<double>(kMinWholeOccluderPixels))
        return false;
    double showing = 0.0;
    for (const Piece& p : pieces_)
        showing += (p.x1 - p.x0) * (p.y1 - p.y0);
    if (showing < kWholeOccluderShowing * area)
        return false;
    const auto first = std::lower_bound(
        occluders_.begin(), occluders_.end(), draw,
        [](const Occluder& o, size_t d) { return static_cast<size_t>(o.draw) < d; });
    return std::any_of(first, occluders_.end(), [&](const Occluder& o) {
        return o.draw == draw && static_cast<double>(o.rect.Area()) >= kWholeOccluderShowing * area;
    });
}

bool CDrawClipper::OthersMeet(size_t quad, const PixelRect& area) const {
    for (size_t t = 0; t + 2 < triCount_; t += 3) {
        if (t == quad || t == quad + 3)
            continue;
        const Win &a = Vert(tri_[t]), &b = Vert(tri_[t + 1]), &c = Vert(tri_[t + 2]);
        if (!a.valid || !b.valid || !c.valid)
            return true;
        // Pixel centres of the area lie within [x0 - 0.5, x1 - 0.5].
        if (std::min({a.x, b.x, c.x}) < area.x1 - 0.5 &&
            std::max({a.x, b.x, c.x}) > area.x0 - 0.5 &&
            std::min({a.y, b.y, c.y}) < area.y1 - 0.5 && std::max({a.y, b.y, c.y}) > area.y0 - 0.5)
            return true;
    }
    return false;
}

bool CDrawClipper::ClearLeavesTarget(const CRenderDevice& device, const Noted& d) const {
    auto rs = [&](uint32_t s) { return device.GetCachedRenderState(s); };
    auto ss = [&](uint32_t stage, uint32_t s) { return device.GetCachedStageState(stage, s); };
    if (rs(kStencilEnable) != 0)
        return false;
    // A zero alpha fails the alpha test (nothing is written, depth neither),
    // or weighs the fragment out of a blend that keeps the target as it was.
    // A state whose set failed is unknown: it proves nothing.
    const auto known = [&](uint32_t s) { return rs(s) != 0 && rs(s) != CRenderDevice::kFailedSet; };
    const bool test = known(gpu::Rs::AlphaTestEnable) &&
                      rs(gpu::Rs::AlphaFunc) != CRenderDevice::kFailedSet &&
                      rs(gpu::Rs::AlphaRef) != CRenderDevice::kFailedSet;
    if (!gpu::ZeroAlphaLeavesTarget(test, rs(gpu::Rs::AlphaFunc), rs(gpu::Rs::AlphaRef) & 0xFF,
                                    known(gpu::Rs::AlphaBlendEnable), rs(gpu::Rs::SrcBlend),
                                    rs(gpu::Rs::DestBlend), d.writesDepth))
        return false;
    // The fragment's alpha: the first texture's, times whatever else.
    auto first = [&](uint32_t op, uint32_t a1, uint32_t a2, uint32_t arg) {
        return (op == gpu::Top::Modulate && (a1 == arg || a2 == arg)) ||
               (op == gpu::Top::SelectArg1 && a1 == arg) ||
               (op == gpu::Top::SelectArg2 && a2 == arg);
    };
    if (!first(ss(0, gpu::Tss::AlphaOp), ss(0, gpu::Tss::AlphaArg1), ss(0, gpu::Tss::AlphaArg2),
               gpu::Ta::Texture))
        return false;
    const uint32_t next = ss(1, gpu::Tss::AlphaOp);
    return ss(1, gpu::Tss::ColorOp) == gpu::Top::Disable || next == gpu::Top::Disable ||
           first(next, ss(1, gpu::Tss::AlphaArg1), ss(1, gpu::Tss::AlphaArg2), gpu::Ta::Current);
}
