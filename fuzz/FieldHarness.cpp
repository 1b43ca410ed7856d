/*
 * Builds a play field on the recording graphics back end and steps it for the fuzz targets. The
 * constructor seeds the shared random source, makes the API, a 1024x768 device and the caps
 * manager, then the field, and attaches terminators, bonuses, gem bar and cap slot to it. The
 * destructor takes these down in the reverse order, releasing the API last.
 */
#include "FieldHarness.h"

#include "bonuses/BonusManager.h"
#include "engine/IndexBuffer.h"
#include "engine/VertexBuffer.h"
#include "platform/Rand15.h"
#include "platform/gpu/recording/RecordingApi.h"
#include "playfield/CapSlot.h"
#include "playfield/GemsBar.h"

namespace fuzz {

const CBonusConfigs& FieldHarness::BuiltInBonusConfigs() {
    // One default-built block, made on the first call and shared by every harness given no
    // configs.
    static const CBonusConfigs builtIn;
    return builtIn;
}

FieldHarness::FieldHarness(const CQuestFieldLayout& layout, const CBonusConfigs& bonusConfigs) {
    // Every run draws the same numbers, so a finding replays.
    Rand15::Global().Seed(12345);
    api_ = gpu::CreateRecordingApi();
    device_ = CSharedPtr<CRenderDevice>(new CRenderDevice(api_, 0));
    device_->Create(1024, 768, gpu::Fmt::X8R8G8B8, 0, 1, nullptr, gpu::Fmt::D16, 1, 0,
                    gpu::kSwapEffectDiscard, 0);
    caps_ = CSharedPtr<CCapsManager>(
        new CCapsManager(device_, CSharedPtr<CVertexBuffer>(), CSharedPtr<CIndexBuffer>()));
    params_.Speed = 0.05f;
    // The field gets the addresses of params_, motion_ and aux_, which are declared before field_
    // and so outlive it.
    field_.reset(new CPlayField(caps_, &layout, &motion_, &params_, &aux_));
    terminators_ = CSharedPtr<CTerminatorManager>(new CTerminatorManager(
        1.0f, field_->CapListForTerminators(), CSharedPtr<CParticleSystemsManager>(),
        CSharedPtr<CQuadLayer>(), CSharedPtr<CQuadLayer>(), CSharedPtr<CSpriteLayer>()));
    field_->AttachTerminators(terminators_);
    field_->AttachBonuses(CSharedPtr<CBonusManager>(
        new CBonusManager(CBonusContext{bonusConfigs.Gems, bonusConfigs.Bonus, field_->Grid()})));
    field_->AttachGemsBar(CSharedPtr<CGemsBar>(new CGemsBar()));
    field_->AttachCapSlot(CSharedPtr<CCapSlot>(new CCapSlot()));
}

FieldHarness::~FieldHarness() {
    // The field goes before the shared objects it was built on, and the device goes before the API
    // it came from.
    field_.reset();
    terminators_ = CSharedPtr<CTerminatorManager>();
    caps_ = CSharedPtr<CCapsManager>();
    device_ = CSharedPtr<CRenderDevice>();
    if (api_)
        api_->Release();
}

void FieldHarness::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        // Each step advances 1/30 s, and the field's events are dropped after it because nothing
        // here reads them.
        field_->Update(1.0f / 30.0f, 10000.0f, 10000.0f);
        field_->DropEvents();
    }
}

} // namespace fuzz
