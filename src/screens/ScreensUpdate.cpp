// The per-frame update: the fade queue and its events, the group fades, the
// counter, the timer dial, the low-time alarm, the tutorial pointer, the
// blinking windows and the pointer's hover and slider events.
#include <algorithm>
#include <cmath>
#include <utility>

#include "effects/QuestFieldLayout.h"
#include "engine/Constants.h"
#include "engine/ObjectLog.h"
#include "engine/RenderDevice.h"
#include "engine/SpriteQuad.h"
#include "engine/TextFormat.h"
#include "engine/Texture.h"
#include "screens/ControlIds.h"
#include "screens/ScreensManager.h"
#include "ui/UxButton.h"
#include "ui/UxForm.h"
#include "ui/UxFormsManager.h"
#include "ui/UxScroller.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// The first marker's grey runs from 32 to 255 while the alarm blinks.
constexpr float kCueGreyFloor = 32.0f;
constexpr float kCueGreyRange = 223.0f;

bool SameWindow(const CSharedPtr<CUxWindow>& a, const CSharedPtr<CUxWindow>& b) {
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    return a == b;
}

// A modal panel takes every pointer call while it shows, the click that
// closes it too: nothing under it is pressed through it, and what lay under
// the pointer loses its hover light. Fading out, it lets go at once.
void HoldPointer(const CSharedPtr<CUxWindow>& window, int32_t on) {
    if (auto* form = dynamic_cast<CUxForm*>(window.Get()); form != nullptr && form->ModalPanel)
        form->Modal = on;
}

// The textures the window and the windows in it draw with.
void GatherTextures(const CUxWindow& w, std::vector<CSharedPtr<CTexture>>& out) {
    for (const CSharedPtr<CSpriteQuad>& p : w.Pictures)
        if (!p.IsNull() && !p->Texture.IsNull() && p->Texture->Deferred())
            out.push_back(p->Texture);
    for (const CSharedPtr<CUxWindow>& c : w.Children)
        if (!c.IsNull())
            GatherTextures(*c, out);
}

} // namespace

void CScreensManager::StageLevelScreens() {
    for (const CSharedPtr<CUxForm>* form : {&QuestForm, &NewLevelForm, &TutorialForm})
        if (!form->IsNull())
            StageTexturesOf(**form);
}

void CScreensManager::StageTexturesOf(const CUxWindow& window) {
    if (Device.IsNull())
        return;
    std::vector<CSharedPtr<CTexture>> textures;
    GatherTextures(window, textures);
    Device->Pictures().StageAhead(textures);
}

void CScreensManager::FadeIn(CSharedPtr<CUxWindow> window, float speed) {
    HoldPointer(window, 1);
    auto* form = dynamic_cast<CUxForm*>(window.Get());
    for (CFadeEntry& e : Fades) {
        if (SameWindow(e.Window, window)) {
            e.Aim(1, speed);
            // One never drawn (its fade-in turned out before its pictures
            // came) waits for them again.
            e.Waiting = e.Waiting || (form != nullptr && form->PicturesPending);
            return;
        }
    }
    if (window.IsNull())
        return;
    // A form not on show yet is drawn once its pictures are made on the
    // worker pool, side by side; until then the frames go on with the screen
    // before it standing as it is, and no draw waits for a picture on this
    // thread.
    bool waiting = false;
    CPictureTicket pictures;
    if (form != nullptr && !window->Visible && !Device.IsNull()) {
        std::vector<CSharedPtr<CTexture>> textures;
        GatherTextures(*window, textures);
        pictures = Device->Pictures().Request(textures);
        waiting = !pictures.Done();
    }
    const float a0 = window->Visible ? window->Alpha : 0.0f;
    window->SetVisible(1);
    window->Active = 0;
    window->SetAlpha(a0);
    if (form != nullptr)
        form->PicturesPending = waiting;
    Fades.push_back({{1, a0, speed, 0, 1.0f}, window, waiting, std::move(pictures), OpeningNow});
    HoldStagingWhileFading();
}

void CScreensManager::StartWaitingFadeIns() {
    Standing.clear();
    if (HeldForPictures && !StillAwaits(HeldFor)) {
        HeldForPictures = false;
        HeldFor = CPictureTicket();
    }
    // Each asked, whatever the others answer: those whose levels are there
    // are made now. Pictures that are late (a hung read, a very slow disk)
    // hold their screen no longer: it opens, and each draws nothing until
    // made.
    for (CFadeEntry& e : Fades)
        if (e.Waiting && StillAwaits(e.Pictures) && !Stands(e.Opening))
            Standing.push_back(e.Opening);
    for (CJoined& j : Joined)
        if (StillAwaits(j.Pictures) && !Stands(j.Opening))
            Standing.push_back(j.Opening);
    for (CFadeEntry& e : Fades) {
        if (!e.Waiting || Stands(e.Opening))
            continue;
        if (!e.Pictures.Done())
            TellPicturesLate(e);
        e.Waiting = false;
        e.Pictures = CPictureTicket();
        if (auto* form = dynamic_cast<CUxForm*>(e.Window.Get()))
            form->PicturesPending = false;
    }
}

void CScreensManager::TellPicturesLate(const CFadeEntry& fade) const {
    for (int32_t n = 0; n < kFormCount; ++n)
        if (Form(static_cast<FormNumber>(n)).Get() == fade.Window.Get())
            LogObject("Pictures of the form " + FormName(n) +
                      " are late: it opens without them.\n");
}

void CScreensManager::KeepClickedButtonLit() {
    if (ClickedButton == nullptr)
        return;
    const bool waits = Stands(ClickedOpening);
    ClickedButton->HoldLook(waits);
    if (!waits)
        ClickedButton = nullptr;
}

int32_t CScreensManager::JoinOpening(CPictureTicket pictures) {
    Joined.push_back({OpeningNow, std::move(pictures)});
    return static_cast<int32_t>(OpeningNow);
}

void CScreensManager::TellOpenings() {
    std::erase_if(Joined, [this](const CJoined& j) {
        if (Stands(j.Opening))
            return false;
        Events.push_back({CUxEvent::kOpened, static_cast<int32_t>(j.Opening), 0, 0,
                          CSharedPtr<CUxWindow>(), 0.0f});
        return true;
    });
}

bool CScreensManager::Stands(uint32_t opening) const {
    return (HeldForPictures && opening <= HeldOpening) ||
           std::find(Standing.begin(), Standing.end(), opening) != Standing.end();
}

void CScreensManager::FinishShownFadeIns() {
    for (CFadeEntry& e : Fades) {
        if (e.Direction != 1 || e.Alpha < kPressableAlpha)
            continue;
        // The next update ends the fade and tells of it, as if it had run out.
        e.Alpha = 1.0f;
        e.Window->SetAlpha(1.0f);
        e.Window->Active = 1;
    }
}

void CScreensManager::FadeOut(CSharedPtr<CUxWindow> window, float speed) {
    if (window.IsNull() || !window->Visible)
        return;
    HoldPointer(window, 0);
    for (CFadeEntry& e : Fades) {
        if (SameWindow(e.Window, window)) {
            // One never drawn goes at the next update, still undrawn, as a
            // fade-out from nothing does.
            e.Aim(0, speed);
            e.Waiting = false;
            return;
        }
    }
    window->Active = 0;
    Fades.push_back({{0, window->Alpha, speed, 0, 0.0f}, window, false, CPictureTicket(),
                     OpeningNow});
    HoldStagingWhileFading();
}

void CScreensManager::Open(EScreen screen, float speed) {
    FadeIn(Form(screen), speed);
}

void CScreensManager::Close(EScreen screen, float speed) {
    FadeOut(Form(screen), speed);
}

void CScreensManager::HoldStagingWhileFading() {
    if (!Device.IsNull())
        Device->Pictures().HoldAhead(!Fades.empty());
}

void CScreensManager::ToggleSoundCue(int32_t on) {
    if (!on) {
        CueActive = 0;
        CuePhase = 0.0f;
        CueElapsed = 0.0f;
        return;
    }
    if (!CueActive && QuestMarkers.size() >= 2) {
        QuestMarkers[1]->SetVisible(1);
        QuestMarkers[1]->SetAlpha(0.0f);
    }
    CueElapsed = 0.0f;
    CueActive = 1;
    PlaySound(ESound::Warning, 0.0f, false);
}

void CScreensManager::PlaySound(ESound slot, float x, bool atX) const {
    if (SoundBank.IsNull())
        return;
    if (atX)
        SoundBank->PlaySampleAt(SoundBank->Group(slot), x, 0, 0);
    else
        SoundBank->PlaySample(SoundBank->Group(slot), 0, 0);
}

int32_t CScreensManager::Update(float x, float y, float dt) {
    Events.clear();
    RunFades(dt);
    HoldStagingWhileFading();
    RunWindowEffects(dt);
    if (Counter.Update(dt) && !CountersFrozen)
        SetWindowText(CounterLabel, FormatText("%d", {Counter.Shown}));
    if (!CountersFrozen) {
        if (EasedCurrent != EasedTarget) {
            const float step = EasedSpeed * dt;
            EasedCurrent = EasedCurrent > EasedTarget ? std::max(EasedCurrent - step, EasedTarget)
                                                      : std::min(EasedCurrent + step, EasedTarget);
            SetTimerDial(EasedCurrent, 0);
        }
        RunAlarm(dt);
    }
    if (!TutorialForm.IsNull() && TutorialForm->Visible && !TutorialGroups[4].Windows.empty() &&
        TutorialGroups[4].Windows.front()->Visible && QuestLayout) {
        TutorialAngle += QuestLayout->ClickHereW * dt;
        if (TutorialAngle >= kTwoPi)
            TutorialAngle -= kTwoPi;
        PlaceClickHerePointer(TutorialX,
                              TutorialY - QuestLayout->ClickHereA * std::sin(TutorialAngle));
    }
    RunBlink(WinForm, WinBlinkWindows, PageBlinkTimer, kPageBlinkPeriod, dt);
    RunBlink(NewspaperForm, NewspaperBlinkWindows, PageBlinkTimer, kPageBlinkPeriod, dt);
    RunBlink(BackgroundForm, BackgroundBlinkWindows, BackgroundBlinkTimer, kBackgroundBlinkPeriod,
             dt);
    RoutePointer(x, y, dt);
    return static_cast<int32_t>(Events.size());
}

void CScreensManager::RunFades(float dt) {
    // While a screen's pictures are being made, the screen before it stays
    // as it stands (taking no input, as in any fade) rather than going and
    // leaving nothing in its place; other openings go on.
    StartWaitingFadeIns();
    KeepClickedButtonLit();
    TellOpenings();
    ++OpeningNow;
    for (size_t i = 0; i < Fades.size();) {
        CFadeEntry& e = Fades[i];
        if (Stands(e.Opening)) {
            ++i;
            continue;
        }
        CUxWindow& w = *e.Window;
        if (e.Direction == 1) {
            e.Alpha += e.Speed * dt;
            if (e.Alpha < 1.0f) {
                w.SetAlpha(e.Alpha);
                ++i;
                continue;
            }
            w.SetAlpha(1.0f);
            w.Active = 1;
            Events.push_back({CUxEvent::kFadedIn, 0, 0, 0, e.Window, 0.0f});
        } else {
            e.Alpha -= e.Speed * dt;
            if (e.Alpha > 0.0f) {
                w.SetAlpha(e.Alpha);
                ++i;
                continue;
            }
            // Opaque again, so that a later plain show is not invisible.
            w.SetAlpha(1.0f);
            w.Active = 1;
            w.ResetPointerState();
            w.SetVisible(0);
            if (auto* form = dynamic_cast<CUxForm*>(&w))
                form->PicturesPending = false;
            Events.push_back({CUxEvent::kFadedOut, 0, 0, 0, e.Window, 0.0f});
        }
        Fades.erase(Fades.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CScreensManager::RunWindowEffects(float dt) {
    for (size_t i = 0; i < WindowEffects.size();) {
        CWindowGroup& g = WindowEffects[i];
        if (g.Direction == 1) {
            g.Alpha += g.Speed * dt;
            if (g.Alpha < 1.0f) {
                SetWindowsAlpha(g.Windows, g.Alpha);
                ++i;
                continue;
            }
            SetWindowsAlpha(g.Windows, 1.0f);
        } else {
            g.Alpha -= g.Speed * dt;
            if (g.Alpha > 0.0f) {
                SetWindowsAlpha(g.Windows, g.Alpha);
                ++i;
                continue;
            }
            SetWindowsAlpha(g.Windows, 1.0f);
            SetWindowsVisible(g.Windows, 0);
            ResetWindowsPointerState(g.Windows);
        }
        WindowEffects.erase(WindowEffects.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CScreensManager::RunAlarm(float dt) {
    if (!CueActive || QuestMarkers.size() < 2)
        return;
    CueElapsed += dt;
    if (CueElapsed < CueDuration) {
        CuePhase += dt * CueRate;
        const float v = (1.0f - std::cos(CuePhase)) * 0.5f;
        const auto g = static_cast<uint32_t>(std::floor(v * kCueGreyRange + kCueGreyFloor));
        QuestMarkers[1]->SetAlpha(v);
        QuestMarkers[0]->SetColour(kOpaqueBlack + g * 0x10000u + g * 0x100u + g);
        return;
    }
    CueActive = 0;
    CuePhase = 0.0f;
    CueElapsed = 0.0f;
    QuestMarkers[1]->SetVisible(0);
    QuestMarkers[0]->SetColour(kWhite);
}

void CScreensManager::RunBlink(const CSharedPtr<CUxForm>& form, CWindowList& windows, float& timer,
                               float period, float dt) {
    if (form.IsNull() || !form->Visible || !form->Active)
        return;
    timer += dt;
    if (timer <= period)
        return;
    if (!windows.empty()) {
        CWindowGroup group;
        group.Windows = windows;
        if (windows.front()->Visible)
            RemoveWindowEffect(group, kBlinkFade);
        else
            AddWindowEffect(group, kBlinkFade);
    }
    timer = 0.0f;
}

void CScreensManager::PlaceClickHerePointer(float x, float y) {
    const CWindowList& group = TutorialGroups[4].Windows;
    if (group.empty() || TutorialForm.IsNull() || !QuestLayout)
        return;
    const CSharedPtr<CUxWindow>& w0 = group.front();
    // The layout keeps y pointing up; the point is measured down from the
    // picture's top edge.
    const float cx = QuestLayout->ClickHerePoint[0];
    const float cy = -QuestLayout->ClickHerePoint[1];
    const float ox = x - cx + w0->Width / 2.0f;
    const float oy = y + cy - w0->Height / 2.0f;
    TutorialForm->SetChildOffset(w0, ox, oy, w0->Offset.Z);
    for (size_t k = 1; k < TutorialPoints4.size() && k < group.size(); ++k) {
        const CSharedPtr<CUxWindow>& w = group[k];
        TutorialForm->SetChildOffset(w, ox + TutorialPoints4[k].X - TutorialPoints4[0].X,
                                     oy + TutorialPoints4[k].Y - TutorialPoints4[0].Y, w->Offset.Z);
    }
}

int32_t CScreensManager::TakeEnteredButton() {
    return std::exchange(EnteredButton, 0);
}

void CScreensManager::Hover(int32_t id, bool entered) {
    const int32_t on = entered ? 1 : 0;
    if (entered)
        EnteredButton = id;
    // The screen a main-menu button opens starts making its pictures while
    // the pointer rests on the button, so that the click finds them ready.
    const struct {
        int32_t id;
        const CSharedPtr<CUxForm>* form;
    } opens[] = {{ctl::kMainMenuOptions, &OptionsForm},
                 {ctl::kMainMenuHelp, &HelpForm},
                 {ctl::kMainMenuHighScores, &HighScoresForm}};
    for (const auto& o : opens)
        if (entered && id == o.id && !o.form->IsNull())
            StageTexturesOf(**o.form);
    if (entered && id == ctl::kMainMenuPlay)
        StageStory();
    if (entered && id == ctl::kMainMenuTrophies)
        StageTrophies();
    if (id == ctl::kMainMenuWebsite) {
        // The lit logo while the pointer is on the link, the dim one otherwise.
        if (!LogoPictureA.IsNull())
            LogoPictureA->SetVisible(on);
        if (!LogoPictureNA.IsNull())
            LogoPictureNA->SetVisible(1 - on);
    } else if (id == ctl::kQuestMenu && !QuestCheckControl.IsNull()) {
        QuestCheckControl->SetVisible(on);
        SetWindowChecked(QuestCheckControl, 1);
    }
}

void CScreensManager::RoutePointer(float x, float y, float dt) {
    if (FormsManager.IsNull())
        return;
    const int32_t n = FormsManager->PointerMove(x, y, dt);
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(FormsManager->Events.size()); ++i) {
        const CUxControlEvent e = FormsManager->Events[static_cast<size_t>(i)];
        switch (e.Kind) {
        case CUxControlEvent::kEntered:
            if (e.WindowType == CUxWindow::kButtonWindow ||
                e.WindowType == CUxWindow::kCheckboxWindow)
                PlaySound(ESound::MouseOver, x, true);
            Hover(e.Id, true);
            break;
        case CUxControlEvent::kLeft:
            Hover(e.Id, false);
            break;
        case CUxControlEvent::kValueChanged:
            if (e.Id == ctl::kOptionsSound || e.Id == ctl::kOptionsMusic) {
                const CSharedPtr<CUxWindow>& s =
                    e.Id == ctl::kOptionsSound ? SoundSlider : MusicSlider;
                const auto* scroller = dynamic_cast<const CUxScroller*>(s.Get());
                Events.push_back({CUxEvent::kValueChanged, e.Id, 0, 0, CSharedPtr<CUxWindow>(),
                                  scroller ? scroller->Value : 0.0f});
            }
            break;
        default:
            break;
        }
    }
}
