// The per-frame update: the fade queue and its events, the group fades, the
// counter, the timer dial, the low-time alarm, the tutorial pointer, the
// blinking windows and the pointer's hover and slider events.
#include <algorithm>
#include <cmath>
#include <utility>

#include "effects/QuestFieldLayout.h"
#include "engine/AmbientClock.h"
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
// the pointer loses its hover light. Fading out, it lets go at once, but
// any form fading out still keeps a press on it from the forms under it.
void HoldPointer(const CSharedPtr<CUxWindow>& window, int32_t on) {
    auto* form = dynamic_cast<CUxForm*>(window.Get());
    if (form == nullptr)
        return;
    if (form->ModalPanel)
        form->Modal = on;
    form->Leaving = on == 0;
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

std::vector<CSharedPtr<CTexture>> CScreensManager::TexturesToMake(EScreen screen) const {
    std::vector<CSharedPtr<CTexture>> textures;
    GatherTextures(*Form(screen), textures);
    return textures;
}

bool CScreensManager::Change(CScreenChange change) {
    COpening opening;
    opening.Id = NextOpening++;
    for (const CScreenChange::Fade& f : change.Fades) {
        const float speed = f.Speed < 0.0f ? FadeOf(f.Screen) : f.Speed;
        if (f.In)
            FadeIn(Form(f.Screen), speed, opening);
        else
            FadeOut(Form(f.Screen), speed, opening);
    }
    for (CScreenChange::Awaited& w : change.Waits)
        opening.Waits.push_back({std::move(w), nullptr});
    opening.Begun = std::move(change.Begun);
    opening.AtOnce = std::move(change.AtOnce);
    // With nothing to wait for, its fades run from the next update on, and
    // what it does then is done at that update's end.
    const bool now = !Awaits(opening);
    if (!now) {
        Openings.push_back(std::move(opening));
        HoldStagingWhileFading();
        return false;
    }
    std::vector<std::function<void()>> atOnce = std::exchange(opening.AtOnce, {});
    Begin(opening);
    HoldStagingWhileFading();
    for (std::function<void()>& f : atOnce)
        f();
    return true;
}

bool CScreensManager::Awaits(COpening& opening) const {
    bool waits = false;
    for (COpeningWait& w : opening.Waits)
        waits = w.Pictures.Awaits() || waits;
    return waits || std::any_of(opening.After.begin(), opening.After.end(),
                                [this](uint32_t id) { return Stands(id); });
}

void CScreensManager::TakeBack(const CUxWindow* window, bool coming) {
    std::erase_if(Openings, [&](COpening& o) {
        if (coming)
            std::erase_if(o.Waits, [&](const COpeningWait& w) { return w.Form == window; });
        return std::erase(o.Screens, window) > 0 && o.Screens.empty();
    });
}

void CScreensManager::Begin(COpening& opening) {
    for (COpeningWait& w : opening.Waits)
        if (w.Pictures.TellLate())
            LogObject("Pictures of " + w.What + " are late: it opens without them.\n");
    for (std::vector<std::function<void()>>* list : {&opening.AtOnce, &opening.Begun})
        for (std::function<void()>& f : *list)
            BegunNow.push_back(std::move(f));
    ShowComing(opening);
    for (CFadeEntry& e : Fades)
        if (e.Opening == opening.Id)
            e.Opening = 0;
}

bool CScreensManager::ShowComing(const COpening& opening) {
    bool shown = false;
    for (CFadeEntry& e : Fades) {
        if (e.Opening != opening.Id || e.Direction != 1 || e.Window->Visible)
            continue;
        e.Window->SetVisible(1);
        e.Window->Active = 0;
        e.Window->SetAlpha(e.Alpha);
        shown = true;
    }
    return shown;
}

void CScreensManager::FadeIn(const CSharedPtr<CUxWindow>& window, float speed,
                             COpening& opening) {
    if (window.IsNull())
        return;
    HoldPointer(window, 1);
    // Asked again the way it goes, it keeps its own change; one that has not
    // begun holds this one too, which would else close its screens over
    // nothing, and takes this one's screen back with its own.
    auto entry = std::find_if(Fades.begin(), Fades.end(),
                              [&](const CFadeEntry& e) { return SameWindow(e.Window, window); });
    if (entry != Fades.end() && entry->Direction == 1) {
        if (Stands(entry->Opening)) {
            opening.After.push_back(entry->Opening);
            opening.Screens.push_back(window.Get());
        }
        return;
    }
    // A form not on show yet is shown once its pictures are made on the
    // worker pool; until then the frames go on with the screens before it
    // standing as they are, and no draw waits for a picture on this thread.
    auto* form = dynamic_cast<CUxForm*>(window.Get());
    if (form != nullptr && !window->Visible && !Device.IsNull()) {
        std::vector<CSharedPtr<CTexture>> textures;
        GatherTextures(*window, textures);
        CPictureTicket pictures = Device->Pictures().Request(textures);
        if (!pictures.Done())
            for (int32_t n = 0; n < kFormCount; ++n)
                if (Form(static_cast<FormNumber>(n)).Get() == form)
                    opening.Waits.push_back(
                        {{std::move(pictures), "the form " + FormName(n)}, form});
    }
    opening.Screens.push_back(window.Get());
    // Turned round, it goes with this change.
    if (entry != Fades.end()) {
        TakeBack(window.Get(), false);
        entry->Aim(1, speed);
        entry->Opening = opening.Id;
        return;
    }
    window->Active = 0;
    Fades.push_back({{1, window->Visible ? window->Alpha : 0.0f, speed, 0, 1.0f}, window, opening.Id});
}

void CScreensManager::FadeOut(const CSharedPtr<CUxWindow>& window, float speed,
                              COpening& opening) {
    if (window.IsNull())
        return;
    for (CFadeEntry& e : Fades) {
        if (!SameWindow(e.Window, window))
            continue;
        HoldPointer(window, 0);
        // One never shown (its change not begun) goes at the next update,
        // still undrawn, as a fade-out from nothing does, and its change
        // waits for its pictures no more.
        if (e.Direction != 0) {
            TakeBack(window.Get(), !window->Visible);
            if (window->Visible)
                opening.Screens.push_back(window.Get());
            e.Aim(0, speed);
            e.Opening = window->Visible ? opening.Id : 0;
        }
        return;
    }
    if (!window->Visible)
        return;
    HoldPointer(window, 0);
    window->Active = 0;
    Fades.push_back({{0, window->Alpha, speed, 0, 0.0f}, window, opening.Id});
    opening.Screens.push_back(window.Get());
}

const CFadeEntry* CScreensManager::FadeEntryOf(const CUxWindow* window) const {
    for (const CFadeEntry& e : Fades)
        if (e.Window.Get() == window)
            return &e;
    return nullptr;
}

bool CScreensManager::Coming(EScreen screen) const {
    const CFadeEntry* e = FadeEntryOf(Form(screen).Get());
    return e != nullptr && e->Direction == 1 && !e->Window->Visible;
}

bool CScreensManager::IsOpen(EScreen screen) const {
    const CUxForm* form = Form(screen).Get();
    return form != nullptr && (form->Visible || Coming(screen));
}

void CScreensManager::BeginOpenings(float dt) {
    // Each asked, whatever the others answer: those whose levels are there
    // are made now. Pictures that are late (a hung read, a very slow disk)
    // hold their change no longer: it begins, and each draws nothing until
    // made. The screens coming are drawn unseen first, and the change
    // begins with the first quick update after that: the frames that first
    // draw their pictures (long where the device takes them in then) are no
    // step of its fades nor of what fades with them.
    for (size_t i = 0; i < Openings.size();) {
        COpening& o = Openings[i];
        bool stands = Awaits(o);
        if (!stands && ShowComing(o)) {
            o.Unseen = 0;
            stands = true;
        } else if (!stands && o.Unseen >= 0 && dt > kQuickStep) {
            stands = ++o.Unseen < kUnseenUpdates;
        }
        if (stands) {
            ++i;
            continue;
        }
        Begin(Openings[i]);
        Openings.erase(Openings.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CScreensManager::KeepClickedButtonLit() {
    if (ClickedButton == nullptr)
        return;
    // The changes a click asks for are those asked until the update after it.
    if (ClickedTo == 0)
        ClickedTo = NextOpening;
    bool waits = false;
    for (uint32_t id = ClickedFrom; id < ClickedTo; ++id)
        waits = waits || Stands(id);
    ClickedButton->HoldLook(waits);
    if (!waits)
        ClickedButton = nullptr;
}

bool CScreensManager::Stands(uint32_t opening) const {
    return opening != 0 && std::any_of(Openings.begin(), Openings.end(),
                                       [opening](const COpening& o) { return o.Id == opening; });
}

bool CScreensManager::Pressable(const CFadeEntry& e) const {
    return e.Direction == 1 && e.Alpha >= kPressableAlpha && !Stands(e.Opening);
}

void CScreensManager::FinishShownFadeIns() {
    for (CFadeEntry& e : Fades) {
        if (!Pressable(e))
            continue;
        // The next update ends the fade and tells of it, as if it had run out.
        e.Alpha = 1.0f;
        e.Window->SetAlpha(1.0f);
        e.Window->Active = 1;
    }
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
    // What the changes begun now do (a backdrop switched, a level started)
    // may ask for changes of its own: it runs once this update is through.
    for (std::function<void()>& begun : std::exchange(BegunNow, {}))
        begun();
    return static_cast<int32_t>(Events.size());
}

void CScreensManager::RunFades(float dt) {
    // While a screen's pictures are being made, the screen before it stays
    // as it stands (taking no input, as in any fade) rather than going and
    // leaving nothing in its place; other openings go on.
    BeginOpenings(dt);
    KeepClickedButtonLit();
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
    if (timer <= period) {
        CAmbientClock::NoteDue(period - timer);
        return;
    }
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
