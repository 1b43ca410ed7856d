#include "platform/gpu/gl/GlWarmUp.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>

#include "platform/gpu/gl/GlDevice.h"

namespace gpu {

void GlWarmUp::Release() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &buffer_);
    glDeleteTextures(GlWarmState::kTextureKinds, textures_);
}

size_t GlWarmUp::Left() const {
    return GlWarmStates().size() - made_;
}

bool GlWarmUp::MakeReady(double ms) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration<double, std::milli>(std::min(ms, msCap_));
    for (bool first = true; Left() > 0; first = false) {
        if (!first && std::chrono::steady_clock::now() >= end)
            break;
        MakeNext();
    }
    return Left() == 0;
}

void GlWarmUp::MakeObjects() {
    // Textures of each kind a stage may sample (power-of-two sides or not,
    // one level or two), and three vertices of zeros in the game's layout.
    const uint8_t zeros[96] = {};
    const GLsizei sides[GlWarmState::kTextureKinds][3] = {
        {1, 1, 1}, {1, 1, 1}, {2, 2, 2}, {3, 3, 2}, {2, 3, 2}};
    glGenTextures(GlWarmState::kTextureKinds, textures_);
    for (uint32_t k = GlWarmState::kPot; k < GlWarmState::kTextureKinds; ++k) {
        device_.BindTextureForUpload(textures_[k]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, sides[k][2] - 1);
        for (GLint level = 0; level < sides[k][2]; ++level)
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, std::max(sides[k][0] >> level, 1),
                         std::max(sides[k][1] >> level, 1), 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros);
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    device_.shadow_.vao = vao_;
    device_.shadow_.attribBuffer = buffer_;
    glBufferData(GL_ARRAY_BUFFER, sizeof(zeros), zeros, GL_STATIC_DRAW);
    for (GLuint i = 0; i < 4; ++i)
        glEnableVertexAttribArray(i);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 32, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
}

void GlWarmUp::MakeNext() {
    const GlWarmState& w = GlWarmStates()[made_++];
    if (!vao_)
        MakeObjects();
    GlDevice& d = device_;
    // None of it is the game's: its count of state calls stays as it was.
    const uint64_t stateCalls = d.glStateCalls_;
    if (const GlDevice::Program* p = d.ProgramFor(w.key)) {
        d.GlBindFramebuffer(d.TargetFramebuffer());
        d.GlUseProgram(p->name);
        const bool blend = w.blend.src || w.blend.dst;
        d.GlEnable(GL_BLEND, d.shadow_.blend, blend);
        if (blend)
            d.GlBlendFunc(w.blend.src, w.blend.dst);
        d.GlEnable(GL_DEPTH_TEST, d.shadow_.depthTest, w.depth.func != 0);
        if (w.depth.func)
            d.GlDepthFunc(w.depth.func);
        d.GlDepthMask(w.depth.write);
        // A blended draw leaves the back buffer's alpha alone, as the game's do.
        d.GlColorMask(blend ? 0x7 : 0xF);
        for (uint32_t u = 0; u < 2; ++u) {
            const GlWarmState::Stage& st = w.stages[u];
            if (st.texture == GlWarmState::kNone)
                continue;
            d.GlBindTexture(u, textures_[st.texture]);
            d.GlSamplerParams(u, st.minFilter, st.magFilter, st.wrap, st.wrap);
        }
        if (d.shadow_.vao != vao_) {
            d.shadow_.vao = vao_;
            glBindVertexArray(vao_);
        }
        glDrawArrays(GL_TRIANGLES, 0, 3); // three equal corners: no pixel drawn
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
        const uint32_t* sampler = d.shadow_.sampler[s];
        now.stages[s] = {sampler[0], sampler[1], sampler[2], kind};
    }
    const std::span<const GlWarmState> states = GlWarmStates();
    if (std::find(states.begin(), states.end(), now) != states.end())
        return;
    const std::string row = GlWarmStateRow(now);
    if (std::find(misses_.begin(), misses_.end(), row) == misses_.end())
        misses_.push_back(row);
}

} // namespace gpu
