/*
 * Implements the base window: a tree in which each window keeps its pictures and texts with
 * parallel arrays of unscaled offsets and sizes, plus its children with their unscaled offsets.
 * Size over base size gives ScaleX and ScaleY. MoveTo computes the window's own Position, and
 * PlaceContents then places every picture, text and child from those arrays, so every move or
 * resize passes through it. Pointer calls enter through the virtual OnMouse handlers, which reach
 * Route. Route writes this window's records and then appends those of each child that takes input,
 * so a parent's records come before its children's.
 */
#include "ui/UxWindow.h"

#include <algorithm>
#include <cmath>

#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "engine/TextLayer.h"
#include "engine/TextSprite.h"

namespace {

// Room reserved at construction, so that building a typical form does not
// reallocate.
constexpr size_t kChildRoom = 32;
constexpr size_t kItemRoom = 16;

// Size over base size. A window without a base size (an element of a form
// file that gives no SIZE) keeps scale 1 instead of dividing 0 by 0, which
// would spread NaN through every placement below it.
float ScaleOf(float size, float base) {
    return base != 0.0f ? size / base : 1.0f;
}

} // namespace

// The qualified call names the version that runs here anyway, since virtual calls made during
// construction never reach a derived override.
CUxWindow::CUxWindow(CSharedPtr<CSpriteLayer> sprites, CSharedPtr<CTextLayer> texts) {
    Children.reserve(kChildRoom);
    ChildOffsets.reserve(kChildRoom);
    Pictures.reserve(kItemRoom);
    PictureOffsets.reserve(kItemRoom);
    PictureSizes.reserve(kItemRoom);
    Texts.reserve(kItemRoom);
    TextWidths.reserve(kItemRoom);
    TextCharSizes.reserve(kItemRoom);
    TextOffsets.reserve(kItemRoom);
    Events.reserve(kItemRoom);
    CUxWindow::SetLayers(sprites, texts);
}

// Only this window's own sprites and texts leave the layers here; each child's are removed when
// that child is destroyed.
CUxWindow::~CUxWindow() {
    if (!SpriteLayer.IsNull())
        for (const CSharedPtr<CSpriteQuad>& p : Pictures)
            SpriteLayer->Remove(p);
    if (!TextLayer.IsNull())
        for (const CSharedPtr<CTextSprite>& t : Texts)
            TextLayer->Remove(t);
}

void CUxWindow::SetLayers(CSharedPtr<CSpriteLayer> sprites, CSharedPtr<CTextLayer> texts) {
    SpriteLayer = sprites;
    TextLayer = texts;
}

// Texts are untouched; only the picture arrays and their layer entries are cleared, and all three
// arrays together.
void CUxWindow::ClearPictures() {
    if (!SpriteLayer.IsNull())
        for (const CSharedPtr<CSpriteQuad>& p : Pictures)
            SpriteLayer->Remove(p);
    Pictures.clear();
    // The offsets and sizes belong to the pictures: leaving them would shift
    // every picture added later onto a stale entry.
    PictureOffsets.clear();
    PictureSizes.clear();
}

// The scale returns to 1, so the window's size equals its new base size. Contents are not
// re-placed here.
void CUxWindow::SetBaseSize(float w, float h) {
    BaseWidth = Width = w;
    BaseHeight = Height = h;
    ScaleX = ScaleY = 1.0f;
}

// x and y are scaled but z is not, and the result is mapped through the axes from Position.
// Example: identity axes, Position (1, 2, 0), scale 2, offset (0.5, 0.25, 0) gives (2, 2.5, 0).
CVector3 CUxWindow::PlaceOf(const CVector3& o) const {
    const float a = o.X * ScaleX, b = o.Y * ScaleY, c = o.Z;
    return CVector3(((AxisX.X * a + Position.X) + AxisY.X * b) + AxisZ.X * c,
                    ((AxisX.Y * a + Position.Y) + AxisY.Y * b) + AxisZ.Y * c,
                    ((AxisX.Z * a + Position.Z) + AxisY.Z * b) + AxisZ.Z * c);
}

// Each loop stops at the shorter of its parallel arrays, so an item without an offset entry is
// left where it is. With resize false only positions change.
void CUxWindow::PlaceContents(bool resize) {
    for (size_t i = 0; i < Pictures.size() && i < PictureOffsets.size(); ++i) {
        CSpriteQuad& p = *Pictures[i];
        p.Position = PlaceOf(PictureOffsets[i]);
        if (resize && i < PictureSizes.size())
            p.SetScale(PictureSizes[i].W * ScaleX, PictureSizes[i].H * ScaleY);
    }
    for (size_t i = 0; i < Texts.size() && i < TextOffsets.size(); ++i) {
        CTextSprite& t = *Texts[i];
        t.Position = PlaceOf(TextOffsets[i]);
        if (resize && i < TextCharSizes.size())
            t.Build(TextCharSizes[i].W * ScaleX, TextCharSizes[i].H * ScaleY);
    }
    for (size_t i = 0; i < Children.size() && i < ChildOffsets.size(); ++i) {
        CUxWindow& c = *Children[i];
        const CVector3& o = ChildOffsets[i];
        // A resized child takes its own base size times this window's scale, so it grows with its
        // parent whatever size it had before.
        if (resize)
            c.Place(o.X * ScaleX, o.Y * ScaleY, o.Z, c.BaseWidth * ScaleX, c.BaseHeight * ScaleY,
                    Position.X, Position.Y, Position.Z);
        else
            c.SetOrigin(o.X * ScaleX, o.Y * ScaleY, o.Z, Position.X, Position.Y, Position.Z);
    }
}

// The offset arrives already scaled by the parent and is kept as given. Position is the parent
// point plus the offset along this window's own axes.
void CUxWindow::MoveTo(float ox, float oy, float oz, float px, float py, float pz) {
    Offset = CVector3(ox, oy, oz);
    Position = CVector3(((AxisX.X * ox + px) + AxisY.X * oy) + AxisZ.X * oz,
                        ((AxisX.Y * ox + py) + AxisY.Y * oy) + AxisZ.Y * oz,
                        ((AxisX.Z * ox + pz) + AxisY.Z * oy) + AxisZ.Z * oz);
}

void CUxWindow::SetOrigin(float ox, float oy, float oz, float px, float py, float pz) {
    MoveTo(ox, oy, oz, px, py, pz);
    PlaceContents(false);
}

// Example: base width 2 and w = 3 give ScaleX = 1.5, and every picture, text size and child is
// rebuilt at 1.5 times its base.
void CUxWindow::SetSize(float w, float h) {
    Width = w;
    Height = h;
    ScaleX = ScaleOf(w, BaseWidth);
    ScaleY = ScaleOf(h, BaseHeight);
    PlaceContents(true);
}

// Scale is set before MoveTo and PlaceContents, so the contents are placed once, with the new size
// and position together.
void CUxWindow::Place(float ox, float oy, float oz, float w, float h, float px, float py,
                      float pz) {
    Width = w;
    Height = h;
    ScaleX = ScaleOf(w, BaseWidth);
    ScaleY = ScaleOf(h, BaseHeight);
    MoveTo(ox, oy, oz, px, py, pz);
    PlaceContents(true);
}

// Texts take alpha as a multiplier on their colour, so ApplyColour must rerun. Children get the
// same alpha, which overrides any value of their own.
void CUxWindow::SetAlpha(float a) {
    Alpha = a;
    for (const CSharedPtr<CSpriteQuad>& p : Pictures)
        p->Alpha = a;
    for (const CSharedPtr<CTextSprite>& t : Texts) {
        t->AlphaMultiplier = a;
        t->ApplyColour();
    }
    for (const CSharedPtr<CUxWindow>& c : Children)
        c->SetAlpha(a);
}

// Keys shift relative to their current values, so the order within the subtree is kept.
void CUxWindow::AddZOrder(int32_t d) {
    ZOrder += d;
    for (const CSharedPtr<CSpriteQuad>& p : Pictures)
        p->Key += d;
    for (const CSharedPtr<CUxWindow>& c : Children)
        c->AddZOrder(d);
    // The layer keeps its sprites in key order.
    if (!SpriteLayer.IsNull() && !Pictures.empty())
        SpriteLayer->Resort();
}

void CUxWindow::SetTextColour(uint32_t argb) {
    for (const CSharedPtr<CTextSprite>& t : Texts) {
        t->Colour = argb;
        t->ApplyColour();
    }
}

// Children keep their colour. Colour is stored so that pictures built later, such as the skin's,
// start with it.
void CUxWindow::SetColour(uint32_t argb) {
    Colour = argb;
    for (const CSharedPtr<CSpriteQuad>& p : Pictures)
        p->SetColour(argb);
}

// The child's current Offset is taken as its unscaled offset within this window; it is then placed
// scaled, and it takes this window's text layer number.
void CUxWindow::AddChild(CSharedPtr<CUxWindow> child) {
    if (child.IsNull())
        return;
    Children.push_back(child);
    child->SetLayer(Layer);
    const CVector3 o = child->Offset;
    ChildOffsets.push_back(o);
    child->Place(o.X * ScaleX, o.Y * ScaleY, o.Z, child->BaseWidth * ScaleX,
                 child->BaseHeight * ScaleY, Position.X, Position.Y, Position.Z);
}

int32_t CUxWindow::SetEnabled(int32_t flag) {
    const int32_t old = Enabled;
    Enabled = flag;
    return old;
}

// Pictures go through the sprite layer when there is one, and otherwise only their Shown flag is
// set. The whole subtree takes the same flag.
int32_t CUxWindow::SetVisible(int32_t flag) {
    const int32_t old = Visible;
    Visible = flag;
    for (const CSharedPtr<CSpriteQuad>& p : Pictures) {
        if (!SpriteLayer.IsNull())
            SpriteLayer->SetDynamic(p, flag);
        else
            p->Shown = flag;
    }
    for (const CSharedPtr<CTextSprite>& t : Texts)
        t->Visible = flag;
    for (const CSharedPtr<CUxWindow>& c : Children)
        c->SetVisible(flag);
    return old;
}

// A hidden window answers false for its whole subtree. A window without pictures answers only
// through its children, and each child is tested in its own coordinates, after its offset is taken
// off.
bool CUxWindow::ShowsAt(float x, float y) const {
    if (!Visible)
        return false;
    const auto shown = [](const CSharedPtr<CSpriteQuad>& p) { return !p.IsNull() && p->Shown; };
    if (Inside(LocalX(x), LocalY(y)) && std::any_of(Pictures.begin(), Pictures.end(), shown))
        return true;
    return std::any_of(Children.begin(), Children.end(), [&](const CSharedPtr<CUxWindow>& c) {
        return !c.IsNull() && c->ShowsAt(x - c->Offset.X, y - c->Offset.Y);
    });
}

// Edges count as inside, and the test uses the base size, so local coordinates are unscaled.
// Example: with a base width of 2, lx = 1.0 is inside and 1.01 is not.
bool CUxWindow::Inside(float lx, float ly) const {
    return std::fabs(lx) <= BaseWidth * 0.5f && std::fabs(ly) <= BaseHeight * 0.5f;
}

// The record keeps a plain pointer to this window.
void CUxWindow::AddEvent(int32_t kind, float lx, float ly) {
    CUxControlEvent e;
    e.Kind = kind;
    e.Id = Id;
    e.X = lx;
    e.Y = ly;
    e.WindowType = Type;
    e.Window = this;
    Events.push_back(e);
}

// The handlers are virtual, so a subclass sees every pointer call that comes through here. An
// unknown kind returns 0.
int32_t CUxWindow::Dispatch(CUxPointer what, float x, float y, int32_t button, float dt) {
    switch (what) {
    case CUxPointer::Down:
        return OnMouseDown(x, y, button);
    case CUxPointer::Up:
        return OnMouseUp(x, y, button);
    case CUxPointer::Move:
        return OnMouseMove(x, y, dt);
    }
    return 0;
}

// Events is cleared first, so the returned count covers only this call. A window that takes no
// input asks none of its children.
int32_t CUxWindow::Route(CUxPointer what, float x, float y, int32_t button, float dt) {
    Events.clear();
    if (!TakesInput())
        return 0;
    const float lx = LocalX(x), ly = LocalY(y);
    const bool inside = Inside(lx, ly);
    // A button outside the range writes no record here but is still passed to the children.
    const bool knownButton = what == CUxPointer::Move || (button >= 0 && button < kPointerButtons);
    if (knownButton) {
        switch (what) {
        case CUxPointer::Down:
            if (inside) {
                // Example: a press of button 1 writes kPressed + 2 = 3.
                AddEvent(CUxControlEvent::kPressed + 2 * button, lx, ly);
                Pressed[button] = 1;
                PressTime[button] = 0.0f;
            }
            break;
        case CUxPointer::Up:
            // A release is recorded wherever the pointer is. A click also needs button 0 to have
            // been pressed inside, and the press state is cleared afterwards, so a second release
            // gives no click.
            AddEvent(CUxControlEvent::kReleased + 2 * button, lx, ly);
            if (inside && button == 0 && Pressed[0] == 1)
                AddEvent(CUxControlEvent::kClick, lx, ly);
            Pressed[button] = 0;
            PressTime[button] = 0.0f;
            break;
        case CUxPointer::Move:
            // Only crossings write records: kEntered when Hover goes from 0 to 1, and kLeft when
            // it goes from 1 to 0.
            if (inside && Hover == 0) {
                AddEvent(CUxControlEvent::kEntered, lx, ly);
                Hover = 1;
            } else if (!inside && Hover == 1) {
                AddEvent(CUxControlEvent::kLeft, lx, ly);
                Hover = 0;
            }
            for (int32_t b = 0; b < kPointerButtons; ++b)
                if (Pressed[b])
                    PressTime[b] += dt;
            break;
        }
    }
    // Children are asked whether or not the pointer is inside this window; a
    // child may stand outside its parent's rectangle.
    for (size_t i = 0; i < Children.size(); ++i) {
        CUxWindow& c = *Children[i];
        if (!c.TakesInput())
            continue;
        // Only a child that reports records has them copied.
        if (c.Dispatch(what, x - c.Offset.X, y - c.Offset.Y, button, dt) > 0)
            Events.insert(Events.end(), c.Events.begin(), c.Events.end());
    }
    return static_cast<int32_t>(Events.size());
}

int32_t CUxWindow::OnMouseDown(float x, float y, int32_t button) {
    return Route(CUxPointer::Down, x, y, button, 0.0f);
}

int32_t CUxWindow::OnMouseUp(float x, float y, int32_t button) {
    return Route(CUxPointer::Up, x, y, button, 0.0f);
}

int32_t CUxWindow::OnMouseMove(float x, float y, float dt) {
    return Route(CUxPointer::Move, x, y, 0, dt);
}

// Clears this window and its whole subtree without writing any record.
void CUxWindow::ResetPointerState() {
    Events.clear();
    for (int32_t b = 0; b < kPointerButtons; ++b) {
        Pressed[b] = 0;
        PressTime[b] = 0.0f;
    }
    Hover = 0;
    for (const CSharedPtr<CUxWindow>& c : Children)
        c->ResetPointerState();
}

int32_t CUxWindow::PointerGone() {
    // A window that takes input moves its whole subtree off; under one that
    // does not (a form switched off for the box), each child is asked.
    if (Hover && TakesInput())
        return OnMouseMove(kFarAway, kFarAway, 0.0f);
    // This path writes no record of its own. It only drops the hover flag and collects what the
    // children report.
    Events.clear();
    Hover = 0;
    for (const CSharedPtr<CUxWindow>& c : Children)
        if (c->PointerGone() > 0)
            Events.insert(Events.end(), c->Events.begin(), c->Events.end());
    return static_cast<int32_t>(Events.size());
}

// Searches direct children only and returns the first match, or an empty pointer.
CSharedPtr<CUxWindow> CUxWindow::FindChild(int32_t id) {
    for (const CSharedPtr<CUxWindow>& c : Children)
        if (c->Id == id)
            return c;
    return {};
}

// The unscaled offset is stored for later resizes, and the child is placed at it scaled now. Every
// matching child moves, so children sharing an id all go to the same point.
template <class Match> void CUxWindow::OffsetChildren(Match match, float x, float y, float z) {
    for (size_t i = 0; i < Children.size(); ++i) {
        if (!match(Children[i]))
            continue;
        ChildOffsets[i] = CVector3(x, y, z);
        Children[i]->SetOrigin(x * ScaleX, y * ScaleY, z, Position.X, Position.Y, Position.Z);
    }
}

// SetBaseSize resets the child's scale to 1, so the SetSize that follows leaves it exactly w by h
// at scale 1, whatever the parent's scale.
template <class Match> void CUxWindow::ResizeChildren(Match match, float w, float h) {
    for (const CSharedPtr<CUxWindow>& c : Children) {
        if (!match(c))
            continue;
        c->SetBaseSize(w, h);
        c->SetSize(c->BaseWidth * c->ScaleX, c->BaseHeight * c->ScaleY);
    }
}

void CUxWindow::SetChildOffset(CSharedPtr<CUxWindow> child, float x, float y, float z) {
    OffsetChildren([&](const CSharedPtr<CUxWindow>& c) { return c == child; }, x, y, z);
}

void CUxWindow::SetChildOffsetById(int32_t id, float x, float y, float z) {
    OffsetChildren([id](const CSharedPtr<CUxWindow>& c) { return c->Id == id; }, x, y, z);
}

void CUxWindow::SetChildSize(CSharedPtr<CUxWindow> child, float w, float h) {
    ResizeChildren([&](const CSharedPtr<CUxWindow>& c) { return c == child; }, w, h);
}

void CUxWindow::SetChildSizeById(int32_t id, float w, float h) {
    ResizeChildren([id](const CSharedPtr<CUxWindow>& c) { return c->Id == id; }, w, h);
}

// The texts are tagged again for the new number, and the whole subtree follows.
void CUxWindow::SetLayer(int32_t n) {
    Layer = n;
    for (const CSharedPtr<CTextSprite>& t : Texts)
        t->PassTag = TextGroup();
    for (const CSharedPtr<CUxWindow>& c : Children)
        c->SetLayer(n);
}

// Pictures move to the extra pass, and the flag is set before the texts ask TextGroup for their
// tag. The whole subtree follows.
void CUxWindow::DrawOverTexts() {
    OverTexts = true;
    for (const CSharedPtr<CSpriteQuad>& p : Pictures)
        if (!p.IsNull())
            p->PassTag = kOverTextsPass;
    for (const CSharedPtr<CTextSprite>& t : Texts)
        t->PassTag = TextGroup();
    for (const CSharedPtr<CUxWindow>& c : Children)
        c->DrawOverTexts();
}
