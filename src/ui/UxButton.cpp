/*
 * Gives buttons and checkboxes their look for each state. Each pointer handler lets CUxWindow
 * handle the pointer first, then reads the first queued event to choose a picture frame and a
 * caption colour. Frame 0 is the normal picture; the pressed, disabled and over frames, plus the
 * checkbox's extra frames, are added by the Set...State calls. HoldLook stops pointer handlers
 * from changing the button's look until it is released, and ResetPointerState clears the hold. The
 * checkbox flips Checked on each press and queues a value-changed event after the press event.
 */
#include "ui/UxButton.h"

#include "engine/SpriteQuad.h"

CUxButton::CUxButton(CSharedPtr<CSpriteLayer> sprites, CSharedPtr<CTextLayer> texts)
    : CUxStatic(sprites, texts) {
    Type = kButtonWindow;
    // Every state starts with the window's own colour until a specific one is set.
    NormalTextColour = PressedTextColour = DisabledTextColour = OverTextColour = Colour;
}

bool CUxButton::FirstEventIs(int32_t kind) const {
    // True only when the first queued event has this kind and belongs to this window.
    return !Events.empty() && Events[0].Kind == kind && Events[0].Id == Id;
}

void CUxButton::Init(CSharedPtr<CBitmapFont> font, float sx, float sy, CSharedPtr<CTexture> texture,
                     float uL, float vT, float uR, float vB, int32_t shadow) {
    SetCaption(font, sx, sy, "Button", shadow);
    SetPicture(texture, uL, vT, uR, vB);
}

void CUxButton::SetPressedState(const CTexCoord corners[4]) {
    // Stores the index AddPictureFrame returns; ShowFrame later uses that index for this state.
    PressedFrame = AddPictureFrame(corners);
}

void CUxButton::SetDisabledState(const CTexCoord corners[4]) {
    DisabledFrame = AddPictureFrame(corners);
}

void CUxButton::SetOverState(const CTexCoord corners[4]) {
    OverFrame = AddPictureFrame(corners);
}

// Always stores the normal colour, but repaints the caption only when no disabled or pressed
// colour is showing; the stored value comes back when that state ends.
void CUxButton::SetTextColour(uint32_t argb) {
    NormalTextColour = argb;
    if (!Enabled && HasDisabledTextColour)
        return;
    if (Pressed[0] && HasPressedTextColour)
        return;
    CUxStatic::SetTextColour(argb);
}

int32_t CUxButton::SetEnabled(int32_t flag) {
    const int32_t old = CUxWindow::SetEnabled(flag);
    if (!flag) {
        ShowFrameIfAny(DisabledFrame);
        if (HasDisabledTextColour)
            ColourMainText(DisabledTextColour);
    } else {
        // Re-enabling always returns to frame 0 and the normal colour, even under the pointer.
        ShowFrame(0);
        ColourMainText(NormalTextColour);
    }
    return old;
}

int32_t CUxButton::OnMouseDown(float x, float y, int32_t button) {
    const int32_t n = CUxWindow::OnMouseDown(x, y, button);
    // While the look is held, a press changes neither frame nor colour.
    if (!LookHeld && FirstEventIs(CUxControlEvent::kPressed)) {
        ShowFrameIfAny(PressedFrame);
        if (HasPressedTextColour)
            ColourMainText(PressedTextColour);
    }
    return n;
}

int32_t CUxButton::OnMouseUp(float x, float y, int32_t button) {
    const int32_t n = CUxWindow::OnMouseUp(x, y, button);
    // Restores the look only when the release left the button unpressed; the caption is recoloured
    // only if a pressed colour could have changed it.
    if (!Pressed[0] && !LookHeld) {
        ShowFrame(Hover && OverFrame != kNoFrame ? OverFrame : 0);
        if (HasPressedTextColour)
            ColourMainText(Hover && HasOverTextColour ? OverTextColour : NormalTextColour);
    }
    return n;
}

int32_t CUxButton::OnMouseMove(float x, float y, float dt) {
    const int32_t n = CUxWindow::OnMouseMove(x, y, dt);
    if (LookHeld)
        return n;
    // Entering while pressed shows the pressed frame when there is one, otherwise the over frame.
    if (FirstEventIs(CUxControlEvent::kEntered)) {
        if (Pressed[0] && PressedFrame != kNoFrame)
            ShowFrame(PressedFrame);
        else
            ShowFrameIfAny(OverFrame);
        if (Pressed[0] && HasPressedTextColour)
            ColourMainText(PressedTextColour);
        else if (HasOverTextColour)
            ColourMainText(OverTextColour);
    } else if (FirstEventIs(CUxControlEvent::kLeft)) {
        ShowFrame(0);
        ColourMainText(NormalTextColour);
    }
    return n;
}

void CUxButton::ResetPointerState() {
    CUxWindow::ResetPointerState();
    LookHeld = false;
    // A disabled button keeps its disabled look.
    if (Enabled) {
        ShowFrame(0);
        ColourMainText(NormalTextColour);
    }
}

void CUxButton::HoldLook(bool held) {
    if (held) {
        // Lit, as under the pointer: a quick click whose move came in the
        // same pass as the press never lit it on its way in.
        if (!LookHeld && Enabled) {
            ShowFrameIfAny(OverFrame);
            if (HasOverTextColour)
                ColourMainText(OverTextColour);
        }
        LookHeld = true;
        return;
    }
    // Releasing does nothing unless the look was held; a button still under the pointer stays lit.
    if (!LookHeld)
        return;
    LookHeld = false;
    if (Enabled && !Hover) {
        ShowFrame(0);
        ColourMainText(NormalTextColour);
    }
}

CUxCheckbox::CUxCheckbox(CSharedPtr<CSpriteLayer> sprites, CSharedPtr<CTextLayer> texts)
    : CUxButton(sprites, texts) {
    Type = kCheckboxWindow;
    // The checkbox-only colours also start as the window colour.
    PressedDisabledTextColour = OverPressedTextColour = Colour;
}

void CUxCheckbox::InitCheckbox(CSharedPtr<CBitmapFont> font, float sx, float sy,
                               CSharedPtr<CTexture> texture, float uL, float vT, float uR, float vB,
                               int32_t /*shadow*/) {
    // The shadow argument is ignored; the caption is always set with 0.
    SetCaption(font, sx, sy, "Checkbox", 0);
    SetPicture(texture, uL, vT, uR, vB);
}

void CUxCheckbox::SetPressedDisabledState(const CTexCoord corners[4]) {
    PressedDisabledFrame = AddPictureFrame(corners);
}

void CUxCheckbox::SetOverPressedState(const CTexCoord corners[4]) {
    OverPressedFrame = AddPictureFrame(corners);
}

// Works like the button's version, but a checked box counts as pressed: the stored colour waits
// while a disabled, pressed-disabled or pressed colour is showing.
void CUxCheckbox::SetTextColour(uint32_t argb) {
    NormalTextColour = argb;
    if (!Enabled && !Checked && HasDisabledTextColour)
        return;
    if (!Enabled && Checked && HasPressedDisabledTextColour)
        return;
    if (Checked && HasPressedTextColour)
        return;
    CUxStatic::SetTextColour(argb);
}

int32_t CUxCheckbox::SetEnabled(int32_t flag) {
    const int32_t old = CUxWindow::SetEnabled(flag);
    // Four cases by enabled and checked; each disabled case falls back to the other disabled frame
    // and colour when its own is missing.
    if (flag && !Checked) {
        ShowFrame(0);
        ColourMainText(NormalTextColour);
    } else if (flag) {
        ShowFrameIfAny(PressedFrame);
        if (HasPressedTextColour)
            ColourMainText(PressedTextColour);
    } else if (!Checked) {
        ShowFrameIfAny(DisabledFrame != kNoFrame ? DisabledFrame : PressedDisabledFrame);
        if (HasDisabledTextColour)
            ColourMainText(DisabledTextColour);
        else if (HasPressedDisabledTextColour)
            ColourMainText(PressedDisabledTextColour);
    } else {
        ShowFrameIfAny(PressedDisabledFrame != kNoFrame ? PressedDisabledFrame : DisabledFrame);
        if (HasPressedDisabledTextColour)
            ColourMainText(PressedDisabledTextColour);
        else if (HasDisabledTextColour)
            ColourMainText(DisabledTextColour);
    }
    return old;
}

int32_t CUxCheckbox::OnMouseDown(float x, float y, int32_t button) {
    const int32_t n = CUxWindow::OnMouseDown(x, y, button);
    if (!FirstEventIs(CUxControlEvent::kPressed))
        return n;
    // Each press toggles; the value-changed event copies the press event, so it keeps the same
    // window Id and is queued right after it.
    Checked = Checked ? 0 : 1;
    CUxControlEvent changed = Events[0];
    changed.Kind = CUxControlEvent::kValueChanged;
    changed.WindowType = Type;
    Events.push_back(changed);
    if (Checked) {
        ShowFrameIfAny(OverPressedFrame != kNoFrame ? OverPressedFrame : PressedFrame);
        if (HasOverPressedTextColour)
            ColourMainText(OverPressedTextColour);
        else if (HasPressedTextColour)
            ColourMainText(PressedTextColour);
    } else {
        ShowFrame(OverFrame != kNoFrame ? OverFrame : 0);
        ColourMainText(HasOverTextColour ? OverTextColour : NormalTextColour);
    }
    // Returns the full event count, including the added event, not the base count.
    return static_cast<int32_t>(Events.size());
}

int32_t CUxCheckbox::OnMouseUp(float x, float y, int32_t button) {
    // Release changes nothing here: the checked look stays until the next press or pointer move.
    return CUxWindow::OnMouseUp(x, y, button);
}

int32_t CUxCheckbox::OnMouseMove(float x, float y, float dt) {
    const int32_t n = CUxWindow::OnMouseMove(x, y, dt);
    if (FirstEventIs(CUxControlEvent::kEntered)) {
        if (Checked) {
            ShowFrameIfAny(OverPressedFrame);
            if (HasOverPressedTextColour)
                ColourMainText(OverPressedTextColour);
        } else {
            ShowFrameIfAny(OverFrame);
            if (HasOverTextColour)
                ColourMainText(OverTextColour);
        }
    } else if (FirstEventIs(CUxControlEvent::kLeft)) {
        if (Checked) {
            // Leaving restores the frame only if entering could have switched to an over frame,
            // and the colour only if an over colour was applied.
            if (OverPressedFrame != kNoFrame)
                ShowFrame(PressedFrame != kNoFrame ? PressedFrame : 0);
            if (HasOverPressedTextColour)
                ColourMainText(HasPressedTextColour ? PressedTextColour : NormalTextColour);
        } else {
            if (OverFrame != kNoFrame)
                ShowFrame(0);
            if (HasOverTextColour)
                ColourMainText(NormalTextColour);
        }
    }
    return n;
}

// Sets the state from code without queuing any event, and returns the old value.
int32_t CUxCheckbox::SetChecked(int32_t flag) {
    const int32_t old = Checked;
    Checked = flag;
    if (!flag && Enabled) {
        ShowFrame(0);
        ColourMainText(NormalTextColour);
    } else if (!flag) {
        ShowFrameIfAny(DisabledFrame);
        if (HasDisabledTextColour)
            ColourMainText(DisabledTextColour);
    } else if (!Enabled) {
        ShowFrameIfAny(PressedDisabledFrame);
        if (HasPressedDisabledTextColour)
            ColourMainText(PressedDisabledTextColour);
    } else {
        ShowFrameIfAny(PressedFrame);
        if (HasPressedTextColour)
            ColourMainText(PressedTextColour);
    }
    return old;
}
