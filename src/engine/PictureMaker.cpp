#include "engine/PictureMaker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "engine/ObjectLog.h"
#include "platform/os/PathHook.h"
#include "platform/os/WorkerPool.h"

// One picture's levels on their way. Whoever begins it first (a job of either
// lane, or MakeNow on the main thread) makes them; the others find it begun,
// but for one asked for now that finds it begun ahead, on a niced thread
// (MakeLevels).
struct CPictureMaker::Work {
    static constexpr int kAhead = 1, kNow = 2; // who has begun it
    std::atomic<int> begun{0};
    // Something waits for it: its job in the lane ahead no longer begins it.
    std::atomic<bool> wanted{false};
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable made;
    bool abandoned = false;          // under mutex: nobody takes the levels
    gpu::Texture* levels = nullptr;  // null when the picture would not load
    std::string failure;             // why it would not, as its load tells it
    CDrawClipper::Opacity opacity;
    bool surveyed = false;
};

// What a job needs of the maker once its picture is read, which may be after
// the maker is gone: the device to make the levels ready for.
// Held shared while a job makes levels ready for the device and while the
// maker reads which device it is, exclusively only while the device changes:
// a niced job crawling through a large picture beside busy programs then
// holds neither the frames' thread nor the other jobs.
struct CPictureMaker::Gate {
    std::shared_mutex mutex;
    bool open = true;
    gpu::Device* device = nullptr;
    bool survey = false;
};

struct CPictureTicket::Request {
    CPictureMaker* maker = nullptr; // null once the maker is gone
    std::vector<CSharedPtr<CTexture>> textures;
    std::chrono::steady_clock::time_point asked;
    bool toldLate = false;
};

CPictureTicket::EState CPictureTicket::Poll(double milliseconds) {
    if (!request_)
        return EState::kMade;
    if (request_->maker)
        return request_->maker->Poll(request_->textures, milliseconds);
    return CPictureMaker::StateOf(request_->textures);
}

std::chrono::steady_clock::duration CPictureTicket::Waited() const {
    return request_ ? std::chrono::steady_clock::now() - request_->asked
                    : std::chrono::steady_clock::duration::zero();
}

bool CPictureTicket::Awaits(double milliseconds) {
    if (Poll(milliseconds) != EState::kComing)
        return false;
    return Waited() < (request_->maker ? request_->maker->late_ : CPictureMaker::kLate);
}

bool CPictureTicket::TellLate() {
    if (!request_ || request_->toldLate || Awaits() || Poll() != EState::kComing)
        return false;
    request_->toldLate = true;
    return true;
}

bool CPictureTicket::Empty() const { return !request_ || request_->textures.empty(); }

std::vector<CSharedPtr<CTexture>> CPictureTicket::Textures() const {
    return request_ ? request_->textures : std::vector<CSharedPtr<CTexture>>();
}

namespace {

// BeforeEachPrepare's.
os::PathHook& ThePrepareHook() {
    static os::PathHook hook;
    return hook;
}

} // namespace

void CPictureMaker::BeforeEachPrepare(std::function<void(const std::string&)> hook) {
    ThePrepareHook().Set(std::move(hook));
}

CPictureMaker::CPictureMaker() : gate_(std::make_shared<Gate>()) {}

CPictureMaker::~CPictureMaker() {
    {
        // A job past its read makes nothing ready for a device that is going.
        std::lock_guard<std::shared_mutex> lock(gate_->mutex);
        gate_->open = false;
        gate_->device = nullptr;
    }
    for (std::vector<Staging>* list : {&staging_, &dropped_}) {
        for (Staging& s : *list) {
            // Not begun: it never will be.
            if (s.work->begun.exchange(Work::kAhead | Work::kNow) == 0)
                continue;
            std::lock_guard<std::mutex> lock(s.work->mutex);
            if (s.work->done.load(std::memory_order_acquire)) {
                if (s.work->levels)
                    s.work->levels->Release();
                s.work->levels = nullptr;
            } else {
                s.work->abandoned = true; // its job lets the levels go
            }
        }
        list->clear();
    }
    for (const std::weak_ptr<CPictureTicket::Request>& w : tickets_)
        if (const auto r = w.lock())
            r->maker = nullptr;
}

void CPictureMaker::Attach(gpu::Device* device, CDrawClipper* clipper,
                           const std::vector<CSharedPtr<CTexture>>* registry) {
    {
        std::lock_guard<std::shared_mutex> lock(gate_->mutex);
        gate_->device = device;
    }
    clipper_ = clipper;
    registry_ = registry;
}

void CPictureMaker::Survey(bool on) {
    std::lock_guard<std::shared_mutex> lock(gate_->mutex);
    gate_->survey = on;
}

void CPictureMaker::MakeLevels(const std::shared_ptr<Work>& work, const std::shared_ptr<Gate>& gate,
                               const CTexture::StageOrder& order, bool now) {
    // Begun once, but for a picture something waits for that a niced thread
    // has begun ahead: beside busy programs that thread crawls, and it cannot
    // be given its priority back, so the levels are made again here, at the
    // game's, whichever ends first giving them.
    // Asked for now since it was staged ahead: a niced thread that took its
    // place in the lane ahead would begin it, crawling, and the game's
    // thread make it again beside it.
    if (!now && work->wanted.load(std::memory_order_acquire))
        return;
    int seen = 0;
    if (!work->begun.compare_exchange_strong(seen, now ? Work::kNow : Work::kAhead)) {
        if (!now || seen != Work::kAhead ||
            !work->begun.compare_exchange_strong(seen, Work::kAhead | Work::kNow))
            return;
        // Made meanwhile (this job waited behind others): nothing to make.
        if (work->done.load(std::memory_order_acquire))
            return;
    }
    std::string failure;
    gpu::Texture* levels = CTexture::Stage(order, &failure);
    bool survey = false;
    {
        std::shared_lock<std::shared_mutex> lock(gate->mutex);
        survey = gate->survey && gate->open;
    }
    CDrawClipper::Opacity opacity;
    if (levels && survey)
        opacity = CDrawClipper::SurveyTexels(*levels);
    {
        // Into what the device's textures hold, there too.
        std::shared_lock<std::shared_mutex> lock(gate->mutex);
        if (levels && gate->device) {
            ThePrepareHook().Call(order.path);
            levels = gate->device->PrepareStaging(levels);
        }
    }
    {
        std::lock_guard<std::mutex> lock(work->mutex);
        if (work->abandoned || work->done.load(std::memory_order_relaxed)) {
            if (levels)
                levels->Release();
            return;
        }
        work->levels = levels;
        work->failure = std::move(failure);
        work->opacity = std::move(opacity);
        work->surveyed = levels && survey;
        work->done.store(true, std::memory_order_release);
    }
    work->made.notify_all();
}

bool CPictureMaker::Ready(const Staging& s) { return s.work->done.load(std::memory_order_acquire); }

bool CPictureMaker::Takeable(const Staging& s) const { return s.asked != frame_ && Ready(s); }

bool CPictureMaker::ForMaking(const Staging& s) {
    return s.texture->Deferred() && s.texture->GetPath() == s.path;
}

std::vector<CPictureMaker::Staging>::iterator CPictureMaker::FindStaging(const CTexture& texture,
                                                                        const std::string& path) {
    return std::find_if(staging_.begin(), staging_.end(), [&](const Staging& s) {
        return s.texture.Get() == &texture && s.path == path;
    });
}

bool CPictureMaker::Coming() const {
    return std::any_of(staging_.begin(), staging_.end(), [](const Staging& s) { return !Ready(s); });
}

bool CPictureMaker::OnTheirWay() const {
    return std::any_of(staging_.begin(), staging_.end(),
                       [](const Staging& s) { return !Ready(s) || ForMaking(s); });
}

bool CPictureMaker::IsStaging(const CTexture& texture, const std::string& path) const {
    return std::any_of(staging_.begin(), staging_.end(), [&](const Staging& s) {
        return s.texture.Get() == &texture && s.path == path;
    });
}

void CPictureMaker::Submit(Staging& s) {
    s.asked = frame_;
    os::WorkerPool& pool = os::WorkerPool::Shared();
    if (!s.now) {
        pool.SubmitAhead(
            [work = s.work, gate = gate_, order = s.order] { MakeLevels(work, gate, order, false); });
        return;
    }
    s.work->wanted.store(true, std::memory_order_release);
    pool.SubmitFirst([work = s.work, gate = gate_, order = s.order] {
        // Begun ahead by a niced thread: the pictures waited for behind it
        // are made first, and it again only when the niced one has not made
        // it by then. Made again at once, it took the game's thread from
        // them while the niced one went on making it too.
        if (work->begun.load(std::memory_order_acquire) == Work::kAhead)
            os::WorkerPool::Shared().SubmitFirst(
                [work, gate, order] { MakeLevels(work, gate, order, true); });
        else
            MakeLevels(work, gate, order, true);
    });
}

void CPictureMaker::Stage(const CSharedPtr<CTexture>& texture, const CTexture::StageOrder& order,
                          bool now) {
    const auto found = FindStaging(*texture, order.path);
    if (found != staging_.end()) {
        if (now)
            Promote(*found);
        return;
    }
    staging_.push_back({texture, order.path, std::make_shared<Work>(), order, now});
    Submit(staging_.back());
}

void CPictureMaker::Promote(Staging& s) {
    if (s.now)
        return;
    s.now = true;
    // Asked ahead and not made: the lane ahead of all other work takes it
    // over when it has not begun, and makes it beside the niced thread that
    // has (MakeLevels).
    if (!Ready(s))
        Submit(s);
}

void CPictureMaker::StageAhead(const std::vector<CSharedPtr<CTexture>>& textures) {
    for (const CSharedPtr<CTexture>& t : textures)
        if (!t.IsNull() && t->Deferred() && !HoldAsk(t, std::string(), false))
            Stage(t, t->Order(), false);
}

bool CPictureMaker::HoldAsk(const CSharedPtr<CTexture>& texture, const std::string& path,
                            bool remake) {
    if (!aheadHeld_)
        return false;
    const auto held = std::find_if(heldAhead_.begin(), heldAhead_.end(),
                                   [&](const HeldAsk& h) { return h.texture == texture; });
    if (held == heldAhead_.end())
        heldAhead_.push_back({texture, path, remake});
    else
        *held = {texture, path, remake};
    return true;
}

void CPictureMaker::HoldAhead(bool held) {
    aheadHeld_ = held;
    if (held)
        return;
    for (const HeldAsk& h : std::exchange(heldAhead_, {})) {
        if (h.remake)
            StageRemake(h.texture, h.path);
        else
            StageAhead({h.texture});
    }
}

void CPictureMaker::StageRemake(const CSharedPtr<CTexture>& texture, const std::string& path) {
    if (texture.IsNull() || texture->GetName().empty() || texture->GetPath().empty() ||
        HoldAsk(texture, path, true))
        return;
    const CTexture::StageOrder order = texture->OrderFor(path);
    if (texture->HasTexture() && texture->GetPath() == order.path)
        return; // made from that picture already
    // A picture staged for it before and not made since is not coming.
    for (size_t i = 0; i < staging_.size();) {
        const bool wanted = texture->Deferred() && staging_[i].path == texture->GetPath();
        if (staging_[i].texture == texture && staging_[i].path != order.path && !wanted) {
            DropStaging(i);
            continue;
        }
        ++i;
    }
    Stage(texture, order, false);
}

std::optional<CTexture::Check> CPictureMaker::Check(const std::string& path, bool companion) {
    if (!giveUp_ && readOnlyAside_) {
        CTexture::Check unread;
        unread.read = false;
        return unread;
    }
    if (!giveUp_)
        return CTexture::CheckFile(path, companion);
    if (giveUp_())
        return std::nullopt;
    // Shared with the job: a check given up is left to its worker, which may
    // be held in the read for good.
    const auto check = std::make_shared<std::optional<CTexture::Check>>();
    if (!os::WorkerPool::Shared().RunAside(
            1, [check, path, companion](size_t) { *check = CTexture::CheckFile(path, companion); },
            giveUp_))
        return std::nullopt;
    return *check;
}

CPictureTicket CPictureMaker::Request(const std::vector<CSharedPtr<CTexture>>& textures) {
    auto request = std::make_shared<CPictureTicket::Request>();
    request->maker = this;
    request->asked = std::chrono::steady_clock::now();
    for (const CSharedPtr<CTexture>& t : textures) {
        if (t.IsNull() || !t->Deferred() ||
            std::find(request->textures.begin(), request->textures.end(), t) !=
                request->textures.end())
            continue;
        Stage(t, t->Order(), true); // held or not: something waits for it
        request->textures.push_back(t);
    }
    std::erase_if(tickets_, [](const std::weak_ptr<CPictureTicket::Request>& w) {
        return w.expired();
    });
    tickets_.push_back(request);
    return CPictureTicket(std::move(request));
}

CPictureTicket::EState CPictureMaker::Poll(const std::vector<CSharedPtr<CTexture>>& textures,
                                           double milliseconds) {
    // Those whose levels are there are made at once, past the frames' budget
    // for pictures staged ahead: something waits for them, and each is only a
    // copy into the device (on GL a copy of every texel, which for a screen's
    // many pictures may cost tenths of a second: a wait polled frame by frame
    // gives it a share a frame).
    bool made = false;
    const auto start = std::chrono::steady_clock::now();
    for (const CSharedPtr<CTexture>& t : textures) {
        if (t.IsNull() || !t->Deferred())
            continue;
        const auto s = FindStaging(*t, t->GetPath());
        if (s == staging_.end()) {
            Stage(t, t->Order(), true);
        } else if (Takeable(*s)) {
            if (made && std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                                .count() >= milliseconds)
                continue;
            MakeFromStaging(static_cast<size_t>(s - staging_.begin()));
            made = true;
        } else {
            Stage(t, t->Order(), true); // taken over from the lane ahead
        }
    }
    const CPictureTicket::EState state = StateOf(textures);
    if (made && state != CPictureTicket::EState::kComing)
        os::WorkerPool::Shared().ReturnFreeMemoryAside(); // the levels' buffers
    return state;
}

CPictureTicket::EState CPictureMaker::StateOf(const std::vector<CSharedPtr<CTexture>>& textures) {
    bool failed = false;
    for (const CSharedPtr<CTexture>& t : textures) {
        if (t.IsNull())
            continue;
        if (t->Deferred())
            return CPictureTicket::EState::kComing;
        failed = failed || t->MakeFailed() || !t->HasTexture();
    }
    return failed ? CPictureTicket::EState::kFailed : CPictureTicket::EState::kMade;
}

gpu::Device* CPictureMaker::Device() const {
    std::shared_lock<std::shared_mutex> lock(gate_->mutex);
    return gate_->device;
}

gpu::Result CPictureMaker::Remake(CTexture& texture, const std::string& path) {
    const std::string target = path.empty() ? texture.GetPath() : path;
    if (FailedBefore(target, texture.HasAlphaCompanion())) {
        texture.ReleaseTexture(); // draws nothing, as when it failed
        return gpu::kErrInvalidCall;
    }
    for (size_t i = 0; i < staging_.size(); ++i) {
        Staging& s = staging_[i];
        if (s.texture.Get() != &texture || s.path != target)
            continue;
        if (!Takeable(s)) {
            if (!gpu::Failed(texture.Redefer(target))) {
                Promote(s); // shown soon: no longer only ahead
                return gpu::kOk;
            }
            DropStaging(i);
            break;
        }
        // Levels that could not be made leave the telling of why to the load.
        if (s.work->levels && !gpu::Failed(texture.Redefer(target))) {
            MakeFromStaging(i);
            return texture.HasTexture() ? gpu::kOk : gpu::kErrInvalidCall;
        }
        DropStaging(i);
        break;
    }
    // Nothing staged for that picture: this thread checks its headers only
    // (once the frames run, not even those), and the texture waits for its
    // levels as one asked for now.
    const auto owner = registry_ == nullptr
                           ? std::vector<CSharedPtr<CTexture>>::const_iterator()
                           : std::find_if(registry_->begin(), registry_->end(),
                                          [&](const CSharedPtr<CTexture>& t) {
                                              return t.Get() == &texture;
                                          });
    gpu::Device* device = Device();
    if (registry_ == nullptr || owner == registry_->end() || texture.GetPath().empty())
        return path.empty() ? texture.Recreate(device) : texture.RecreateFrom(device, path);
    if (const gpu::Result r =
            NoteLoad(target, texture.HasAlphaCompanion(),
                     readOnlyAside_ ? texture.Redefer(path) : texture.DeferFrom(path));
        gpu::Failed(r))
        return r;
    MakeWhenBound(*owner);
    return texture.HasTexture() || texture.Deferred() ? gpu::kOk : gpu::kErrInvalidCall;
}

void CPictureMaker::MakeWhenBound(const CSharedPtr<CTexture>& texture) {
    Stage(texture, texture->Order(), true);
    const auto s = FindStaging(*texture, texture->GetPath());
    if (s != staging_.end() && Takeable(*s))
        MakeFromStaging(static_cast<size_t>(s - staging_.begin()));
}

void CPictureMaker::DropStaging(size_t index) {
    // Not waited for: on a busy pool its levels may not even be begun.
    dropped_.push_back(std::move(staging_[index]));
    staging_.erase(staging_.begin() + static_cast<std::ptrdiff_t>(index));
    ReleaseDropped();
}

void CPictureMaker::ReleaseDropped() {
    std::erase_if(dropped_, [](Staging& s) {
        if (!Ready(s))
            return false;
        if (s.work->levels)
            s.work->levels->Release();
        s.work->levels = nullptr;
        return true;
    });
}

void CPictureMaker::MakeFromStaging(size_t index) {
    Staging s = std::move(staging_[index]);
    staging_.erase(staging_.begin() + static_cast<std::ptrdiff_t>(index));
    gpu::Texture* levels = s.work->levels;
    s.work->levels = nullptr;
    CTexture& t = *s.texture;
    if (t.Deferred()) {
        gpu::Device* device = Device();
        // Levels of another picture than the texture now wants are of no use.
        const bool ours = t.GetPath() == s.path;
        if (levels && ours && !gpu::Failed(t.MakeFromStaging(device, levels))) {
            if (s.work->surveyed && clipper_)
                clipper_->Adopt(t, std::move(s.work->opacity));
        } else if (ours && (readOnlyAside_ || (!levels && !s.work->failure.empty()))) {
            // The worker's read says why (or the device refused the levels):
            // the picture is not read again here, where a slow or hung file
            // would hold the frames.
            const std::string name = t.GetName();
            t.FailDeferred(s.work->failure);
            TellFailed(name, s.path, s.order.companion);
        } else {
            MakeNow(t); // on this thread, to tell why
        }
    }
    if (levels)
        levels->Release();
}

void CPictureMaker::MakeStaged(double milliseconds) {
    if (!dropped_.empty())
        ReleaseDropped();
    if (staging_.empty())
        return; // most frames: nothing is on its way
    std::chrono::steady_clock::time_point start;
    bool making = false;
    for (size_t i = 0; i < staging_.size();) {
        const Staging& s = staging_[i];
        if (!ForMaking(s) || !Takeable(s)) {
            ++i;
            continue;
        }
        if (!making)
            start = std::chrono::steady_clock::now();
        making = true;
        MakeFromStaging(i);
        if (std::none_of(staging_.begin(), staging_.end(), ForMaking))
            os::WorkerPool::Shared().ReturnFreeMemoryAside(); // the levels' buffers
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        if (spent.count() >= milliseconds)
            return;
    }
}

void CPictureMaker::MakeNow(CTexture& texture) {
    if (!texture.Deferred())
        return;
    const auto s = FindStaging(texture, texture.GetPath());
    if (s != staging_.end()) {
        // Not begun, or begun ahead on a niced thread: made here rather than
        // waited for behind other work or beside busy programs.
        const std::shared_ptr<Work> work = s->work;
        MakeLevels(work, gate_, s->order, true);
        {
            std::unique_lock<std::mutex> lock(work->mutex);
            work->made.wait(lock, [&] { return work->done.load(std::memory_order_acquire); });
        }
        MakeFromStaging(static_cast<size_t>(FindStaging(texture, texture.GetPath()) -
                                            staging_.begin()));
        return;
    }
    gpu::Device* device = Device();
    // A failed load clears them.
    const std::string name = texture.GetName(), path = texture.GetPath();
    const bool companion = texture.HasAlphaCompanion();
    if (gpu::Failed(texture.MakeDeferred(device)))
        TellFailed(name, path, companion);
}

gpu::Result CPictureMaker::NoteLoad(const std::string& path, bool companion, gpu::Result r) {
    if (r == gpu::kErrNotFound || r == gpu::kErrInvalidData)
        NoteFailed(path, companion);
    return r;
}

void CPictureMaker::TellFailed(const std::string& name, const std::string& path, bool companion) {
    NoteFailed(path, companion);
    LogObject("Unable to load texture");
    LogObject(name + "\n");
    LogPictureFailure();
}

void CPictureMaker::MakeNow(const std::vector<CSharedPtr<CTexture>>& textures) {
    const CPictureTicket ticket = Request(textures);
    if (readOnlyAside_)
        return; // made as their levels come
    for (const CSharedPtr<CTexture>& t : ticket.Textures())
        MakeNow(*t);
    if (!ticket.Empty())
        os::WorkerPool::ReturnFreeMemory();
}
