#pragma once
// Where the game's pictures are made once the start has checked them. A
// texture the loading only checked (CTexture::Defer) takes no memory until a
// screen asks for it: its levels are made on the worker pool and copied into
// the device on the main thread, which never waits for the pool.
//
// Two kinds of asking:
// - Ahead (StageAhead, StageRemake): a screen may soon want the picture. The
//   levels are made in the pool's lowest lane, beside the game's own work,
//   and held back while a screen fades (HoldAhead).
// - Now (Request, Remake, a draw binding a texture not made yet): a screen,
//   a level or a backdrop waits for it. The levels are made ahead of every
//   other job, at the game's own priority; a picture already staged ahead is
//   taken over by that lane when it has not begun (a niced thread no longer
//   begins it), and made again there when a niced thread has, once the
//   pictures asked for behind it are begun. Request answers with a ticket of
//   its own (CPictureTicket), made, failed or still coming.
//
// The frames never wait for a worker: levels given up before they came are
// let go as they come, and at the end the work under way is abandoned,
// however long its read takes. Only MakeNow, for what has no frames to wait
// in (textures made before the window shows), waits for the levels a worker
// has begun, and for the pool's share of the textures it is handed.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "engine/DrawClipper.h"
#include "engine/PictureTicket.h"
#include "engine/SharedPtr.h"
#include "engine/Texture.h"
#include "platform/gpu/Gpu.h"

class CPictureMaker {
public:
    CPictureMaker();
    // Abandons the work under way: its levels are released by the worker that
    // makes them, whenever that is.
    ~CPictureMaker();
    CPictureMaker(const CPictureMaker&) = delete;
    CPictureMaker& operator=(const CPictureMaker&) = delete;

    // The device the levels are made ready for (gpu::Device::PrepareStaging)
    // and the textures made into; with a clipper, what it needs of each
    // picture is surveyed beside its levels and handed to it with the texture.
    // `registry`: the device's textures, the only ones Remake re-points.
    void Attach(gpu::Device* device, CDrawClipper* clipper,
                const std::vector<CSharedPtr<CTexture>>* registry);
    // On: what the clipper needs of each picture is surveyed beside its levels.
    void Survey(bool on);

    // ---- Asking ahead ----
    // Starts making the levels of those of the textures still deferred, so
    // that making them later is only a copy into the device.
    void StageAhead(const std::vector<CSharedPtr<CTexture>>& textures);
    // Starts making the picture a texture's owner will soon make it from
    // again (Remake): its own (`path` empty) or another. The texture is not
    // touched: it may be on show until then.
    void StageRemake(const CSharedPtr<CTexture>& texture, const std::string& path = std::string());
    // Held, what is asked ahead waits, and is staged when it is let go (each
    // texture in the order first asked, with its last ask): a screen's fade
    // takes every core there is for its frames.
    void HoldAhead(bool held);

    // ---- Asking now ----
    // The textures a screen, a level or a backdrop about to show waits for:
    // those still deferred are made ahead of all other work, and the ticket
    // tells when they are there (made by its Poll, or by MakeStaged).
    CPictureTicket Request(const std::vector<CSharedPtr<CTexture>>& textures);
    // How long (wall time) what waits on a ticket waits for its pictures
    // before it goes on without them: far above what any picture takes, so
    // that only a hung read or a very slow disk reaches it.
    static constexpr std::chrono::seconds kLate{4};
    // The bound its tickets are held to (kLate; tests give less).
    void SetLateAfter(std::chrono::steady_clock::duration after) { late_ = after; }
    // Makes the texture again from its own picture (`path` empty) or from
    // another, from the levels StageRemake made when they are there, so that
    // it costs this thread only a copy. Levels still on their way are not
    // waited for, and a picture not staged is not decoded here: its headers
    // are checked (CTexture::DeferFrom; a picture that will not load by them
    // fails at once), it is made ahead of other work, and the texture turns
    // deferred until its levels come (its first draw, MakeStaged or a ticket
    // that holds it makes it then).
    gpu::Result Remake(CTexture& texture, const std::string& path = std::string());
    // A deferred texture bound for a draw: made at once from its levels when
    // they are there, else asked for now; it draws nothing until made.
    void MakeWhenBound(const CSharedPtr<CTexture>& texture);

    // ---- The start's checks ----
    // While `giveUp` is set, the checks of deferred textures (CTexture::Defer
    // through CRenderDevice::DeferTexture) read their pictures' headers on the
    // worker pool, ahead of other work, and the thread that asked asks giveUp
    // every few milliseconds until the check comes: a read that never returns
    // (a mount that hangs) holds a worker, never the loading's thread, which
    // hears a close and a stop meanwhile. Empty: checks run on the asking
    // thread.
    void CheckAside(std::function<bool()> giveUp) { giveUp_ = std::move(giveUp); }
    // The check of the picture (with its companion), made aside while
    // CheckAside is set; nothing when given up (or dropped at the game's end).
    // While ReadOnlyAside is set, an unread one (CTexture::Check::read).
    std::optional<CTexture::Check> Check(const std::string& path, bool companion);
    // Set once the game's frames run (the start's loading over): nothing
    // asked of the maker reads a picture on the asking thread any more, so
    // that a read that never returns (a mount that hangs) or crawls holds a
    // worker, never the frames. A picture registered then (a backdrop's:
    // CRenderDevice::DeferTexture) is deferred unread, its headers read with
    // its levels on the pool (one that will not load fails then, told once,
    // and draws nothing); Remake turns the texture deferred without reading
    // it; MakeNow asks for the levels now and returns, the textures made as
    // they come.
    void ReadOnlyAside(bool on) { readOnlyAside_ = on; }

    // ---- Each frame ----
    // A new frame begins. Levels are taken (by a ticket's Poll, a draw,
    // MakeStaged or Remake) from the frame after the one that asked for them
    // on: whether a picture is there in the frame it was asked for would hang
    // on the pool (an idle one makes it at once, a busy one frames later),
    // and the frames that run meanwhile draw from the
    // game's one random generator, so that the boards dealt after them would
    // hang on the machine too.
    void BeginFrame() { ++frame_; }
    // Makes the deferred textures whose levels are ready, for up to about
    // `milliseconds` of this thread's time (at least one when any is ready),
    // so that pictures staged ahead take their memory a few at a time.
    void MakeStaged(double milliseconds);

    // Whether levels asked for (now, ahead or for a remake) are still being
    // made.
    bool Coming() const;
    // Whether pictures are on their way to a texture: levels still being made,
    // or made and not yet taken by the deferred texture that waits for them
    // (the coming frames take them). Levels made ahead for a remake wait for
    // it, however long, and are not counted.
    bool OnTheirWay() const;
    // Whether levels of the texture from the picture `path` are being made,
    // or are made and not taken yet.
    bool IsStaging(const CTexture& texture, const std::string& path) const;
    // Makes a deferred texture on this thread: from its levels when they are
    // there, else by decoding it here. For what has no frames to wait in (a
    // texture made before the frames run); a failure is logged with the
    // picture's reason.
    void MakeNow(CTexture& texture);
    // Those of the textures still deferred, their levels made side by side
    // on the worker pool, this thread making its share; while ReadOnlyAside
    // is set, only asked for now (Request).
    void MakeNow(const std::vector<CSharedPtr<CTexture>>& textures);

    // A picture file that failed to load (with its alpha companion or alone)
    // is told once and not read again in this session: its screen may open
    // many times.
    bool FailedBefore(const std::string& path, bool companion) const {
        return failed_.count({path, companion}) != 0;
    }
    // For tests: each job calls `hook` with the picture's path as it begins
    // making its levels ready for the device, on its thread. Null: none.
    static void BeforeEachPrepare(std::function<void(const std::string&)> hook);

    void NoteFailed(const std::string& path, bool companion) { failed_.insert({path, companion}); }
    // NoteFailed when `r` is the picture file's fault (missing, unreadable,
    // damaged), not a refusal of what was asked of it; `r` either way.
    gpu::Result NoteLoad(const std::string& path, bool companion, gpu::Result r);

private:
    friend class CPictureTicket;
    struct Work;
    struct Gate;
    struct Staging {
        CSharedPtr<CTexture> texture;
        std::string path; // the picture the levels are made of
        std::shared_ptr<Work> work;
        CTexture::StageOrder order;
        bool now = false; // in the lane ahead of all other work
        uint64_t asked = 0; // the frame its levels were last asked for in
    };
    // Starts making the levels of `order` for the texture (once for a
    // texture and picture); `now` puts them ahead of all other work, taking
    // over a staging ahead that has not begun.
    void Stage(const CSharedPtr<CTexture>& texture, const CTexture::StageOrder& order, bool now);
    void Submit(Staging& s);
    // Something waits for the staging's picture now.
    void Promote(Staging& s);
    // Makes the levels unless someone began them already other than a job
    // staged ahead (`now`: something waits for them); they go to whoever
    // still wants them, or are let go.
    static void MakeLevels(const std::shared_ptr<Work>& work, const std::shared_ptr<Gate>& gate,
                           const CTexture::StageOrder& order, bool now);
    std::vector<Staging>::iterator FindStaging(const CTexture& texture, const std::string& path);
    static bool Ready(const Staging& s);
    // Levels for the texture's own picture, which it waits for (deferred);
    // not those made ahead for a remake, whose texture may be on show.
    static bool ForMaking(const Staging& s);
    // Ready, and asked for in an earlier frame (BeginFrame).
    bool Takeable(const Staging& s) const;
    // Keeps the ask for the texture while held; false when not held.
    bool HoldAsk(const CSharedPtr<CTexture>& texture, const std::string& path, bool remake);
    // Makes the texture of a ready staging from its levels (or on this thread,
    // to tell why, when they could not be made), then drops it.
    void MakeFromStaging(size_t index);
    // Drops the staging, its levels unused: released once made, never
    // waited for.
    void DropStaging(size_t index);
    void ReleaseDropped();
    // The log's lines for a texture of that name that could not be made from
    // the picture `path`, which is not read again.
    void TellFailed(const std::string& name, const std::string& path, bool companion);
    // What a ticket's Poll does: makes the request's textures whose levels
    // are there, asks again for those no longer on their way.
    // Made for up to about `milliseconds` of this thread's time (at least one
    // when any is there).
    CPictureTicket::EState Poll(const std::vector<CSharedPtr<CTexture>>& textures,
                                double milliseconds);
    // Where the textures stand as they are: coming while any is deferred.
    static CPictureTicket::EState StateOf(const std::vector<CSharedPtr<CTexture>>& textures);
    // The device the textures are made into (null once the maker's end began).
    gpu::Device* Device() const;

    std::shared_ptr<Gate> gate_;
    uint64_t frame_ = 0;
    CDrawClipper* clipper_ = nullptr;
    const std::vector<CSharedPtr<CTexture>>* registry_ = nullptr;
    std::vector<Staging> staging_;
    std::set<std::pair<std::string, bool>> failed_; // pictures that failed this session
    std::vector<Staging> dropped_;
    struct HeldAsk {
        CSharedPtr<CTexture> texture;
        std::string path;
        bool remake = false;
    };
    bool aheadHeld_ = false;
    std::vector<HeldAsk> heldAhead_;
    std::function<bool()> giveUp_; // CheckAside
    bool readOnlyAside_ = false;
    // The tickets handed out, told when the maker goes.
    std::vector<std::weak_ptr<CPictureTicket::Request>> tickets_;
    std::chrono::steady_clock::duration late_ = kLate;
};
