#include "platform/gpu/gl/GlWarmUp.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/gpu/WindowGlContext.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/gpu/gl/GlShaders.h"
#include "platform/os/Cores.h"

namespace gpu {
namespace {

// Textures of each kind a stage may sample (power-of-two sides or not, one
// level or two), each bound by `bind` to be filled, and three vertices of
// zeros in the game's layout, in a vertex array of their own left bound.
template <class Bind>
void MakeWarmObjects(uint32_t (&textures)[GlWarmState::kTextureKinds], uint32_t& vao,
                 uint32_t& buffer, Bind bind) {
    const uint8_t zeros[96] = {};
    const GLsizei sides[GlWarmState::kTextureKinds][3] = {{1, 1, 1}, {1, 1, 1}, {2, 2, 2},
                                                          {3, 3, 2}, {2, 3, 2}, {2, 3, 1}};
    glGenTextures(GlWarmState::kTextureKinds, textures);
    for (uint32_t k = GlWarmState::kPot; k < GlWarmState::kTextureKinds; ++k) {
        bind(textures[k]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, sides[k][2] - 1);
        for (GLint level = 0; level < sides[k][2]; ++level)
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, std::max(sides[k][0] >> level, 1),
                         std::max(sides[k][1] >> level, 1), 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros);
    }
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &buffer);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(zeros), zeros, GL_STATIC_DRAW);
    for (GLuint i = 0; i < 4; ++i)
        glEnableVertexAttribArray(i);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 32, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
}

// Draws `w` with the program in use, its other state set through `set`.
template <class Set>
void DrawWarmState(Set& set, const GlWarmState& w, const uint32_t* textures) {
    const bool blend = w.blend.src || w.blend.dst;
    set.Blend(blend, w.blend.src, w.blend.dst);
    set.Depth(w.depth.func, w.depth.write);
    // A blended draw leaves the back buffer's alpha alone, as the game's do.
    set.ColorMask(blend ? 0x7 : 0xF);
    for (uint32_t u = 0; u < 2; ++u)
        if (w.stages[u].texture != GlWarmState::kNone)
            set.Stage(u, textures[w.stages[u].texture], w.stages[u]);
    glDrawArrays(GL_TRIANGLES, 0, 3); // three equal corners: no pixel drawn
}

// The state set straight, on a context that keeps no shadow of it.
struct StraightSet {
    uint32_t samplers[2] = {};
    void Blend(bool on, uint32_t src, uint32_t dst) {
        (on ? glEnable : glDisable)(GL_BLEND);
        glBlendFunc(src, dst);
    }
    void Depth(uint32_t func, bool write) {
        (func ? glEnable : glDisable)(GL_DEPTH_TEST);
        glDepthFunc(func ? func : GL_LESS);
        glDepthMask(write ? GL_TRUE : GL_FALSE);
    }
    void ColorMask(uint32_t m) { glColorMask(m & 1, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0); }
    void Stage(uint32_t unit, uint32_t texture, const GlWarmState::Stage& st) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, texture);
        const GLenum names[] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                GL_TEXTURE_WRAP_T};
        const uint32_t values[] = {st.minFilter, st.magFilter, st.wrap, st.wrap};
        for (int i = 0; i < 4; ++i)
            glSamplerParameteri(samplers[unit], names[i], static_cast<GLint>(values[i]));
    }
};

} // namespace

// Through the device's shadow, which stays true.
struct GlWarmUp::DeviceSet {
    GlDevice& d;
    void Blend(bool on, uint32_t src, uint32_t dst) {
        d.GlEnable(GL_BLEND, d.shadow_.blend, on);
        if (on)
            d.GlBlendFunc(src, dst);
    }
    void Depth(uint32_t func, bool write) {
        d.GlEnable(GL_DEPTH_TEST, d.shadow_.depthTest, func != 0);
        if (func)
            d.GlDepthFunc(func);
        d.GlDepthMask(write);
    }
    void ColorMask(uint32_t m) { d.GlColorMask(m); }
    void Stage(uint32_t unit, uint32_t texture, const GlWarmState::Stage& st) {
        d.GlBindTexture(unit, texture);
        d.GlSamplerParams(unit, st.minFilter, st.magFilter, st.wrap, st.wrap);
    }
};

namespace {

// The contexts aside share the set-ups between them, the most states to the
// one with the fewest so far: a set-up's program is one context's alone.
// Two where the game may run on two cores or more, else one.
size_t AsideCount() {
    return os::CoresAllowed() > 1 ? 2 : 1;
}
std::vector<CombinerKey> AsideKeys(size_t which, size_t of) {
    std::vector<std::pair<size_t, CombinerKey>> counts; // states a set-up has
    for (const GlWarmState& w : GlWarmStates()) {
        auto c = std::find_if(counts.begin(), counts.end(),
                              [&](const auto& kept) { return kept.second == w.key; });
        if (c == counts.end())
            counts.push_back({1, w.key});
        else
            ++c->first;
    }
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<size_t> load(of);
    std::vector<CombinerKey> keys;
    for (const auto& [n, key] : counts) {
        const size_t to = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        load[to] += n;
        if (to == which)
            keys.push_back(key);
    }
    return keys;
}

} // namespace

// A context aside: made here, on a hidden window of the shown one's pixel
// layout (so that a draw into it is compiled as one into the shown window),
// and worked on its own thread, which nothing else touches its programs from
// until it is done: a software GL keeps what it compiled for a program in the
// program, unguarded between contexts.
class GlWarmUp::Aside {
public:
    // Null where SDL gives no second context sharing the current one (which
    // the caller makes current again).
    // `present`: the sides of the back buffer whose presenting it compiles
    // first (none: {0, 0}).
    static std::unique_ptr<Aside> Start(bool intoWindow, std::vector<CombinerKey> keys,
                                        std::pair<uint32_t, uint32_t> present,
                                        const std::atomic<size_t>& holdAt) {
        std::unique_ptr<Aside> a(new Aside(intoWindow, std::move(keys), present, holdAt));
        a->window_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!a->window_)
            return nullptr;
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        a->context_ = SDL_GL_CreateContext(a->window_);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        WindowGlContext::Forget();
        if (!a->context_)
            return nullptr;
        SDL_GL_MakeCurrent(a->window_, nullptr); // free for its thread
        a->thread_ = std::thread(&Aside::Run, a.get());
        return a;
    }
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;
    // Its programs stay: whoever holds the share group's context deletes or
    // keeps them.
    ~Aside() {
        Stop();
        if (context_)
            SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
    }
    // Its thread ends after the state at hand.
    void Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool Done() const { return done_.load(std::memory_order_acquire); }
    // The list's states it is past (those of its set-ups drawn), the
    // presenting first.
    size_t Passed() const { return passed_.load(std::memory_order_acquire); }
    // Its programs by set-up (0: GL refused it), to be read once it is done.
    std::vector<std::pair<CombinerKey, uint32_t>>& Programs() { return programs_; }

private:
    Aside(bool intoWindow, std::vector<CombinerKey> keys, std::pair<uint32_t, uint32_t> present,
          const std::atomic<size_t>& holdAt)
        : intoWindow_(intoWindow), keys_(std::move(keys)), present_(present), holdAt_(holdAt) {}

    void Run() {
        if (SDL_GL_MakeCurrent(window_, context_) == 0) {
            Warm();
            SDL_GL_MakeCurrent(window_, nullptr);
        }
        passed_.store(GlWarmStates().size(), std::memory_order_release);
        done_.store(true, std::memory_order_release);
    }

    // The present pass as the device draws it into the window: the back
    // buffer's picture through the gamma ramp, sampled nearest (a window of
    // the picture's size) and linear (any other), with a program of its own
    // (the driver keeps what it compiled by the program's text).
    void WarmPresent() {
        const uint32_t vs = CompileShader(GL_VERTEX_SHADER, PresentVertexShader());
        const uint32_t fs = CompileShader(GL_FRAGMENT_SHADER, PresentFragmentShader());
        const uint32_t program = vs && fs ? LinkProgram(vs, fs) : 0;
        glDeleteShader(vs);
        glDeleteShader(fs);
        if (!program)
            return;
        GLuint textures[2] = {}, vao = 0;
        glGenTextures(2, textures);
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        const auto side = [](uint32_t n) { return (n & (n - 1)) == 0 ? 2 : 3; };
        const std::vector<uint8_t> zeros(256 * 8);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, 256, 1, 0, GL_RGBA, GL_UNSIGNED_SHORT,
                     zeros.data());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side(present_.first), side(present_.second), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "uImage"), 0);
        glUniform1i(glGetUniformLocation(program, "uRamp"), 1);
        for (const GLint filter : {GL_NEAREST, GL_LINEAR}) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glDrawArrays(GL_TRIANGLES, 0, 3); // the hidden window's pixel
        }
        glUseProgram(0);
        glDeleteVertexArrays(1, &vao);
        glDeleteTextures(2, textures);
        glDeleteProgram(program);
    }

    void Warm() {
        if (present_.first)
            WarmPresent();
        const uint32_t vs = CompileShader(GL_VERTEX_SHADER, CombinerVertexShader());
        uint32_t textures[GlWarmState::kTextureKinds] = {}, vao = 0, buffer = 0;
        MakeWarmObjects(textures, vao, buffer, [](uint32_t t) { glBindTexture(GL_TEXTURE_2D, t); });
        StraightSet set;
        glGenSamplers(2, set.samplers);
        for (uint32_t u = 0; u < 2; ++u)
            glBindSampler(u, set.samplers[u]);
        // Off the window, a target of the device's own back buffer's layout.
        GLuint fbo = 0, color = 0, depth = 0;
        if (!intoWindow_) {
            glGenFramebuffers(1, &fbo);
            glGenTextures(1, &color);
            glGenRenderbuffers(1, &depth);
            glBindTexture(GL_TEXTURE_2D, color);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1, 1);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      depth);
        }
        const std::span<const GlWarmState> states = GlWarmStates();
        for (size_t i = 0; i < states.size() && !stop_ && vs;
             passed_.store(++i, std::memory_order_release)) {
            while (i >= holdAt_.load(std::memory_order_acquire) && !stop_)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (stop_)
                break;
            const GlWarmState& w = states[i];
            if (std::find(keys_.begin(), keys_.end(), w.key) == keys_.end())
                continue;
            auto p = std::find_if(programs_.begin(), programs_.end(),
                                  [&](const auto& kept) { return kept.first == w.key; });
            if (p == programs_.end())
                p = programs_.insert(p, {w.key, LinkCombinerProgram(vs, w.key)});
            if (!p->second)
                continue;
            glUseProgram(p->second);
            DrawWarmState(set, w, textures);
        }
        glFinish();
        glUseProgram(0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &color);
        glDeleteRenderbuffers(1, &depth);
        glDeleteSamplers(2, set.samplers);
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &buffer);
        glDeleteTextures(GlWarmState::kTextureKinds, textures);
        glDeleteShader(vs);
    }

    const bool intoWindow_;
    const std::vector<CombinerKey> keys_; // the set-ups whose states it draws
    const std::pair<uint32_t, uint32_t> present_;
    std::atomic<size_t> passed_{0};
    const std::atomic<size_t>& holdAt_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::atomic<bool> stop_{false}, done_{false};
    std::vector<std::pair<CombinerKey, uint32_t>> programs_;
    std::thread thread_;
};

GlWarmUp::GlWarmUp(GlDevice& device) : device_(device), asideCount_(AsideCount()) {}

GlWarmUp::~GlWarmUp() = default;

void GlWarmUp::Release() {
    for (std::unique_ptr<Aside>& aside : asides_) {
        aside->Stop();
        for (const auto& [key, name] : aside->Programs())
            glDeleteProgram(name);
    }
    asides_.clear();
    for (const Taken& t : fromAside_)
        if (!t.kept)
            glDeleteProgram(t.name);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &buffer_);
    glDeleteTextures(GlWarmState::kTextureKinds, textures_);
}

size_t GlWarmUp::Left() const {
    return GlWarmStates().size() - made_;
}

bool GlWarmUp::StartReady() const {
    // Where no context aside works, the first draws compile them, as before.
    if (!asideWanted_)
        return true;
    return asidesAsked_ == asideCount_ && AsidesPast() >= kStartStates;
}

size_t GlWarmUp::AsidesPast() const {
    size_t past = GlWarmStates().size();
    for (const std::unique_ptr<Aside>& a : asides_)
        past = std::min(past, a->Passed());
    return past;
}

bool GlWarmUp::MakeReady(double ms) {
    if (Left() == 0)
        return true;
    // One context a call: each takes a software GL tens of milliseconds to make.
    if (asideWanted_ && asidesAsked_ < asideCount_) {
        const std::pair<uint32_t, uint32_t> present{asidesAsked_ ? 0 : device_.bbWidth_,
                                                    device_.bbHeight_};
        if (std::unique_ptr<Aside> aside = Aside::Start(
                device_.DirectWanted(), AsideKeys(asidesAsked_, asideCount_), present, holdAt_))
            asides_.push_back(std::move(aside));
        device_.context_->KeepCurrent();
        // Without the first, none: the states are compiled here.
        asidesAsked_ = asides_.empty() ? asideCount_ : asidesAsked_ + 1;
        return false;
    }
    if (!asides_.empty()) {
        if (!std::all_of(asides_.begin(), asides_.end(), [](const auto& a) { return a->Done(); }))
            return false;
        TakeAsides();
    }
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration<double, std::milli>(std::min(ms, msCap_));
    for (bool first = true; Left() > 0; first = false) {
        if (!first && std::chrono::steady_clock::now() >= end)
            break;
        MakeNext();
    }
    return Left() == 0;
}

void GlWarmUp::TakeAsides() {
    for (std::unique_ptr<Aside>& aside : asides_)
        for (const auto& [key, name] : aside->Programs())
            if (name)
                fromAside_.push_back({key, name, false});
    asides_.clear();
}

void GlWarmUp::MakeNext() {
    const GlWarmState& w = GlWarmStates()[made_++];
    GlDevice& d = device_;
    if (!vao_) {
        MakeWarmObjects(textures_, vao_, buffer_, [&d](uint32_t t) { d.BindTextureForUpload(t); });
        d.shadow_.vao = vao_;
        d.shadow_.attribBuffer = buffer_;
    }
    // A program made aside is taken over at its set-up's first state here,
    // so that the takings spread over the passes.
    auto aside = std::find_if(fromAside_.begin(), fromAside_.end(),
                              [&](const Taken& t) { return t.key == w.key; });
    if (aside != fromAside_.end() && !std::exchange(aside->kept, true))
        d.KeepProgram(w.key, aside->name);
    // None of it is the game's: its count of state calls stays as it was.
    const uint64_t stateCalls = d.glStateCalls_;
    const GlDevice::Program* p = d.ProgramFor(w.key);
    if (!p || aside == fromAside_.end() || p->name != aside->name)
        ++madeHere_;
    if (p) {
        d.GlBindFramebuffer(d.TargetFramebuffer());
        d.GlUseProgram(p->name);
        if (d.shadow_.vao != vao_) {
            d.shadow_.vao = vao_;
            glBindVertexArray(vao_);
        }
        DeviceSet set{d};
        DrawWarmState(set, w, textures_);
    }
    d.glStateCalls_ = stateCalls;
}

void GlWarmUp::Check() {
    const GlDevice& d = device_;
    GlWarmState now{d.lastKey_, {}, {}, {}};
    if (d.shadow_.blend)
        now.blend = {d.shadow_.blendSrc, d.shadow_.blendDst};
    if (d.shadow_.depthTest)
        now.depth = {d.shadow_.depthFunc, d.shadow_.depthMask != 0};
    for (uint32_t s = 0; s < 2; ++s) {
        if (!KeyUsesTexture(now.key, s))
            continue;
        const GlTexture* t = d.front_.textures[s];
        const uint32_t w = t ? t->Width() : 1, h = t ? t->Height() : 1;
        const bool pot = (w & (w - 1)) == 0, potH = (h & (h - 1)) == 0;
        const bool mips = t && t->Levels() > 1;
        GlWarmState::Texture kind = GlWarmState::kNone;
        if (pot && potH)
            kind = mips ? GlWarmState::kPotMips : GlWarmState::kPot;
        else if (mips)
            kind = pot ? GlWarmState::kWideMips : GlWarmState::kNpotMips;
        else if (pot)
            kind = GlWarmState::kWide;
        const uint32_t* sampler = d.shadow_.sampler[s];
        now.stages[s] = {sampler[0], sampler[1], sampler[2], kind};
    }
    const std::span<const GlWarmState> states = GlWarmStates();
    if (auto at = std::find(states.begin(), states.end(), now); at != states.end()) {
        const auto row = static_cast<size_t>(at - states.begin());
        drawsAhead_ += row >= AsidesPast() ? 1 : 0;
        found_.insert(row);
        return;
    }
    const std::string row = GlWarmStateRow(now);
    if (std::find(misses_.begin(), misses_.end(), row) == misses_.end())
        misses_.push_back(row);
}

} // namespace gpu
