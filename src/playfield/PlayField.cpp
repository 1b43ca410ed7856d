// Construction, reset and clearing of the play field.
#include "playfield/PlayField.h"

#include <cmath>

#include "bonuses/BonusManager.h"
#include "effects/DuneEffect.h"
#include "effects/QuestFieldLayout.h"
#include "effects/Sandbox.h"
#include "engine/PlayFieldStore.h"
#include "playfield/CapSlot.h"
#include "playfield/CapsManager.h"
#include "playfield/LevelDesc.h"
#include "playfield/TerminatorManager.h"
#include "playerdata/QuestState.h"
#include "totems/BoardGrid.h"
#include "totems/LevelParams.h"

// The challenges are destroyed through their handles; their headers are not
// needed here.

CPlayField::CPlayField(CSharedPtr<CCapsManager> capsManager, const CQuestFieldLayout* layout,
                       const CFieldMotion* motion, const CLevelParams* levelParams,
                       CGameAux* gameAux)
    : CapsManager(capsManager), Layout(layout), Motion(motion), GameAux(gameAux),
      LevelParams(levelParams) {
    // The cap list gets the same caps manager handle the field keeps.
    CapList.SetCapsManager(capsManager);
    InputOpen = 1;
    Busy = 0;
    LevelOver = 0;
    Columns = Rows = 0;

    // Store and Dune must exist before Reset(0) below, which rebuilds the store and hands the dune
    // its sandbox through these handles.
    Store = CSharedPtr<CPlayFieldStore>(new CPlayFieldStore());
    Dune = CSharedPtr<CDuneEffect>(new CDuneEffect());
    if (Layout)
        Dune->SetParameters(*Layout);

    // Reset(0) lays out the quest geometry and sizes Board; SetColours(1) then gives the colours,
    // steel and locks of level 1.
    Reset(0);
    SetColours(1);
    SwapList.reserve(16);
    RecheckList.reserve(16);

    // These values are set after Reset, so they hold whatever Reset wrote; Source goes back to the
    // level board for the first refill.
    NoMoveTimer = IdleTimer = MoveTimer = 0.0f;
    Source = kLevelBoard;
    // The pool equals the gems to collect while none of them is on the board yet.
    GemPool = GemsToCollect = 5;
    GemOverride = 0;
    GemOverrideCount = 8;
    SandOn = SandDrop = 0;
    RecheckBoardFlag = 0;
    LevelNumber = 1;
    TutorialNumber = 0;
    GameWordsB.fill(0);
    Events.reserve(64);
}

CPlayField::~CPlayField() {
    // The terminator manager outlives the field and keeps a pointer to the cap
    // list: nothing of this board may stay in it.
    if (!Terminators.IsNull())
        Terminators->Clear();
    // The pair lists drop their cap handles before the board cells and the cap list are emptied.
    SwapList.clear();
    RecheckList.clear();
    Board.clear();
    CapList.Clear();
}

void CPlayField::RoundOrigin() {
    // With an odd cell size, for example 83, half is 41.5 and its floor is 41, so 0.5 is added and
    // each cell centre, origin plus 41.5 + 83c, falls on a whole unit; with 82 the origin stays.
    if (std::floor(CellWidth * 0.5f) != CellWidth * 0.5f)
        Origin[0] += 0.5f;
    if (std::floor(CellHeight * 0.5f) != CellHeight * 0.5f)
        Origin[1] += 0.5f;
}

void CPlayField::StartLevel(const CLevelStart& start) {
    HardMode = start.HardMode;
    LevelNumber = start.Level;
    // The colours of the level number are set here; a level file read later may replace them and
    // the gems.
    SetColours(start.Level);
    GemPool = GemsToCollect = start.Gems;
}

void CPlayField::RestoreQuestRecord(const CQuestState& saved) {
    // Counters.Assign takes the saved statistics in place of the current ones.
    Counters.Assign(saved.Counters);
    ExtraLives = saved.ExtraLives;
}

void CPlayField::RestoreSavedBoard(const CQuestState& saved, int32_t gemsLeft, int32_t gemPool) {
    GemsToCollect = gemsLeft;
    GemPool = gemPool;
    // Only the pointer is kept, so the record must outlive the next refill, which reads it because
    // Source is now the saved board.
    SavedState = &saved;
    Source = kSavedBoard;
}

void CPlayField::Reset(int32_t gameMode) {
    Source = kLevelBoard;
    SourceAux = 0;
    // The old board's caps, effects and challenges go before the geometry changes.
    ClearBonusGames();
    GameWordA = 0;
    GameMode = gameMode;
    FieldState = kMainBoard;

    // For a mode outside 0 to 2, or with no layout, the geometry keeps its last values, which are
    // 0 columns and rows after construction.
    const bool knownMode = gameMode >= 0 && gameMode <= 2;
    if (knownMode && Layout) {
        for (int i = 0; i < 3; ++i)
            Origin[i] = BaseOrigin[i] = Layout->BaseOrigin[i];
        Columns = Rows = kBoardSide;
        CellWidth = Layout->CellWidth;
        CellHeight = Layout->CellHeight;
        Depth = Layout->Depth;
        // A layout token size of 0 or less keeps the previous size.
        TokenSize = Layout->TokenSize > 0.0f ? Layout->TokenSize : TokenSize;
        Store->Rebuild(Layout->FrameRects, Layout->FrameUVs, Layout->FrameTextures,
                       Layout->FrameColours, Layout->FrameMethods);
        // The store takes the origin before RoundOrigin runs; BaseOrigin also stays unrounded.
        for (int i = 0; i < 3; ++i)
            Store->Offset[i] = Origin[i];
        Store->Scale[0] = Store->Scale[1] = 1.0f;
        Store->Fade.Set(0, 0.0f);
        RoundOrigin();

        // Only the quest mode gets a sandbox; with no level parameters or a zero speed its drain
        // rate is 0 and it does not run.
        if (gameMode == 0) {
            CSharedPtr<CSandbox> sandbox(new CSandbox());
            sandbox->SetColumns(Layout->SandColumns);
            const float speed = LevelParams ? LevelParams->Speed : 0.0f;
            sandbox->DrainRate = speed;
            sandbox->Running = speed > 0.0f ? 1 : 0;
            Dune->SetSandbox(sandbox);
            Dune->SetBox(Layout->SandRect[0], Layout->SandRect[1], Layout->SandRect[2],
                         Layout->SandRect[3], Layout->SandRect[4]);
            Dune->Create(0, 0.0f);
            SandOn = SandDrop = 1;
            GameWordsB[0] = GameWordsB[1] = 0;
        }
        CellGrid.Set(Origin[0], Origin[1], Origin[2], Columns, Rows, CellWidth, CellHeight);
        // The board's messages rise over the board where it stands at rest.
        const float w = static_cast<float>(Columns) * CellWidth;
        const float h = static_cast<float>(Rows) * CellHeight;
        Popups.Messages.SetArea(
            CLaneBox{BaseOrigin[0], BaseOrigin[1] - h, BaseOrigin[0] + w, BaseOrigin[1]});
        CapList.SetOrigin(Origin[0], Origin[1], Origin[2], 1);
    }
    ClipToBoard();

    // Every cell starts as an empty handle, Rows by Columns, for example 8 by 8.
    Board.assign(static_cast<size_t>(Rows),
                 std::vector<CSharedPtr<CCap>>(static_cast<size_t>(Columns)));
    MatchFinder.Resize(Columns, Rows);
    IdleTimer = MoveTimer = 0.0f;
    NoMoveTimer = 0.0f;
    TutorialNumber = 0;
    InvalidMove = 0;
    InvalidMoveTips = 0;
    GemOverride = 0;
    // A new board is open for play; the end of the last level is forgotten.
    LevelOver = 0;
    InputOpen = 1;
    Busy = 0;
    Adviser.ReleaseSprites();
}

void CPlayField::ClearBonusGames() {
    SwapList.clear();
    RecheckList.clear();
    if (!Terminators.IsNull())
        Terminators->Clear();
    // The cells are emptied in place, so the board keeps its size until Reset assigns a new one.
    for (auto& row : Board)
        for (auto& cell : row)
            cell = CSharedPtr<CCap>();
    CapList.Clear();
    if (!Bonuses.IsNull())
        Bonuses->Clear();
    if (!CapSlot.IsNull())
        CapSlot->Clear();
    Shake.Clear();
    RecheckBoardFlag = 0;
    Events.clear();
    ChainCounter = 0;
    EndChallenges();
    InvalidMove = 0;
    TutorialNumber = 0;
}

void CPlayField::EndChallenges() {
    Memory = CSharedPtr<CMemoryGame>();
    Arcade = CSharedPtr<CArcadeGame>();
    // Dune is checked because it is only read through its handle here.
    if (!Dune.IsNull())
        Dune->SlotsShown = 0;
    Thimbles = CSharedPtr<CThimblesGame>();
    Blinker = CSharedPtr<CBlinkerGame>();
}

CFieldEvent& CPlayField::QueueEvent(int32_t kind, int32_t value) {
    CFieldEvent e;
    e.Kind = kind;
    e.Value = value;
    Events.push_back(e);
    // The returned reference holds only until the next push that makes the vector grow beyond its
    // reserved 64 events.
    return Events.back();
}
