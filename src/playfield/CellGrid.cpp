/*
 * Keeps the cards of a grid challenge and drives them each frame. CCellGrid owns the card handles;
 * each card gets a back and a face sprite from the caps manager, the face hidden at first, and
 * both sprites go back to the manager when the card leaves through Update, RemoveCell or Reset.
 * Update advances every card and clears Events before recording what ended this frame, so the
 * events must be read between one Update and the next. CGridChallenge holds a board and a sound
 * bank, and CreateGrid switches the manager to the memory textures as it makes the board.
 */
#include "playfield/CellGrid.h"

#include "playfield/CapsManager.h"
#include "playfield/CapsTextures.h"

// ---- CCellGrid ----

CCellGrid::CCellGrid(CSharedPtr<CCapsManager> manager) : Manager(manager) {
    Cells.reserve(kReserved);
    Events.reserve(kReserved);
}

CCellGrid::~CCellGrid() {
    // Reset releases the sprites while the manager handle is still set, which it no longer is once
    // the destructor body has run and the fields are destroyed.
    Reset();
}

CSharedPtr<CGridCell> CCellGrid::CreateCell(int32_t kind, float x, float y, float z,
                                            int32_t layer) {
    CSharedPtr<CGridCell> cell(new CGridCell());
    cell->X = x;
    cell->Y = y;
    cell->Z = z;
    cell->State = CGridCell::kAtRest;
    // Without a manager the cell is still made and kept, but its sprite handles stay empty.
    if (!Manager.IsNull()) {
        Manager->CreateCap(cell->LowSprite, kBackKind, x, y, z, kCardHalfSize, layer);
        // The face sprite's kind is the card's kind shifted by kFirstFaceKind, while Kind below
        // keeps the unshifted value.
        Manager->CreateCap(cell->HighSprite, kind + kFirstFaceKind, x, y, z, kCardHalfSize, layer);
    }
    if (CCapSprite* back = cell->LowSprite.Get())
        back->LightEnabled = 1;
    if (CCapSprite* face = cell->HighSprite.Get()) {
        face->LightEnabled = 1;
        face->Visible = 0;
    }
    cell->SetGlowLevel(0);
    cell->Kind = kind;
    Cells.push_back(cell);
    return cell;
}

void CCellGrid::ReleaseSprites(CGridCell& cell) {
    if (Manager.IsNull())
        return;
    // An empty handle would take the manager's first empty entry instead.
    if (!cell.LowSprite.IsNull())
        Manager->ReleaseCap(cell.LowSprite);
    if (!cell.HighSprite.IsNull())
        Manager->ReleaseCap(cell.HighSprite);
}

int32_t CCellGrid::Update(float dt) {
    Events.clear();
    size_t i = 0;
    while (i < Cells.size()) {
        CSharedPtr<CGridCell> cell = Cells[i];
        if (cell.IsNull()) {
            ++i;
            continue;
        }
        const int32_t r = cell->Update(dt);
        if (r == CGridCell::kMotionEnded && cell->State == CGridCell::kFlyingOut) {
            // The card has left the screen: it leaves the board, and the card that
            // follows moves up to this index and is still updated this frame.
            ReleaseSprites(*cell);
            Cells.erase(Cells.begin() + static_cast<std::ptrdiff_t>(i));
            Events.push_back(CCellEvent{kCellGone, CSharedPtr<CGridCell>()});
            Events.push_back(CCellEvent{kCellGone, CSharedPtr<CGridCell>()});
            continue;
        }
        // Any other ended motion counts as an entry: the card settles at rest and is reported with
        // its handle, and an ended turn is reported the same way.
        if (r == CGridCell::kMotionEnded) {
            cell->State = CGridCell::kAtRest;
            Events.push_back(CCellEvent{kEntryEnded, cell});
        } else if (r == CGridCell::kTurnEnded) {
            cell->State = CGridCell::kAtRest;
            Events.push_back(CCellEvent{kTurnEnded, cell});
        }
        ++i;
    }
    // The count includes the two events pushed for each card that left this frame.
    return static_cast<int32_t>(Events.size());
}

int32_t CCellGrid::RemoveCell(CSharedPtr<CGridCell> cell) {
    for (size_t i = 0; i < Cells.size(); ++i) {
        // Only the first entry equal to the handle is removed; its former index is returned, or -1
        // when no entry matches.
        if (!(Cells[i] == cell))
            continue;
        CSharedPtr<CGridCell> found = Cells[i];
        if (!found.IsNull())
            ReleaseSprites(*found);
        Cells.erase(Cells.begin() + static_cast<std::ptrdiff_t>(i));
        return static_cast<int32_t>(i);
    }
    return -1;
}

// Sprites are released only when there is a manager, but the cells are dropped either way.
void CCellGrid::Reset() {
    Events.clear();
    if (!Manager.IsNull()) {
        for (const CSharedPtr<CGridCell>& cell : Cells)
            if (!cell.IsNull())
                ReleaseSprites(*cell);
    }
    Cells.clear();
}

bool CCellGrid::AllAtRest() const {
    for (const CSharedPtr<CGridCell>& cell : Cells)
        if (!cell.IsNull() && !cell->IsAtRest())
            return false;
    return true;
}

// ---- CGridChallenge ----

CGridChallenge::~CGridChallenge() {
    ResetGrid();
    // The board goes before the sound bank, as the challenges' fields did.
    Board = CSharedPtr<CCellGrid>();
    SoundBank = CSharedPtr<CSoundBank>();
}

void CGridChallenge::CreateGrid(CSharedPtr<CCapsManager> manager) {
    Board = CSharedPtr<CCellGrid>(new CCellGrid(manager));
    // SetTextureMode returns 0 while the manager's textures are not loaded, and its result is not
    // checked here.
    if (!manager.IsNull())
        manager->SetTextureMode(caps::kModeMemory);
}

void CGridChallenge::SetPlacement(float originX, float originY, float z, float spacingX,
                                  float spacingY, float cellWidth, float cellHeight) {
    OriginX = originX;
    OriginY = originY;
    Z = z;
    SpacingX = spacingX;
    SpacingY = spacingY;
    CellWidth = cellWidth;
    CellHeight = cellHeight;
}

bool CGridChallenge::AllAtRest() const {
    // A missing board counts as at rest and as holding no cards, so a challenge without one never
    // waits on it.
    return Board.IsNull() || Board->AllAtRest();
}

size_t CGridChallenge::CardsOnBoard() const {
    return Board.IsNull() ? 0 : Board->CellCount();
}

int32_t CGridChallenge::UpdateBoard(float dt) {
    return Board.IsNull() ? 0 : Board->Update(dt);
}

void CGridChallenge::ResetGrid() {
    if (!Board.IsNull())
        Board->Reset();
}

// The sample is placed by x, and with no sound bank the call does nothing.
void CGridChallenge::PlayAt(ESound sound, float x) const {
    if (!SoundBank.IsNull())
        SoundBank->PlaySampleAt(SoundBank->Group(sound), x, 0, 0);
}

void CGridChallenge::Play(ESound sound) const {
    PlayCue(SoundBank, sound);
}
