// The board fill: resting caps fall into the holes below them, every empty cell
// gets a value (from the level file, the rebuild records, the saved board or at
// random, redrawn until the board meets what was asked), and the new caps are
// made above the board, given their gems, chains, fixed marks and bonuses, and
// dropped into their cells.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bonuses/BonusManager.h"
#include "engine/Random.h"
#include "playerdata/QuestState.h"
#include "playfield/CapsManager.h"
#include "playfield/LevelDesc.h"
#include "playfield/PlayField.h"
#include "totems/LevelParams.h"

namespace {

// 40 swaps of two positions drawn from first .. n - 1.
void Shuffle(std::vector<int32_t>& v, size_t first) {
    // Fewer than two positions from first on leaves nothing to swap. For a size of 5 and a first
    // of 1, the span is 4, so each swap picks two of indexes 1..4, possibly the same one. Index 0
    // is then never touched, which lets BuildFromLevel pin the tutorial colour to letter 'a'.
    if (v.size() < first + 2)
        return;
    const size_t span = v.size() - first;
    for (int i = 0; i < 40; ++i) {
        const size_t a = first + RandomIndex(span);
        const size_t b = first + RandomIndex(span);
        std::swap(v[a], v[b]);
    }
}

// A value of the board matrix for a cap: colour + 1, negated when chained.
int32_t CapValue(const CCap& cap) {
    // Adding one keeps 0 free for an empty cell in the matrix. For example, colour 2 gives 3, and
    // -3 when the cap carries chains.
    const int32_t v = cap.Colour + 1;
    return cap.LockCount > 0 ? -v : v;
}

// Both signs are accepted because CaptureBoard negates the colour code of a gem cap. The magnitude
// must be a colour code 1..7 or CMatchFinder's steel value; anything else counts as empty or
// damaged.
bool IsSavedColour(int32_t v) {
    const int32_t a = std::abs(v);
    return (a >= 1 && a <= 7) || a == CMatchFinder::kSteelValue;
}

bool IsGemBonus(const CCap& cap) {
    return !cap.Bonus.IsNull() && cap.Bonus->Kind == CBonus::kGem;
}

// Bonus types of the level file's BONUS digits 0..5.
constexpr int32_t kBonusOfDigit[6] = {CBonus::kTnt,   CBonus::kScore,      CBonus::kTime,
                                      CBonus::kFlash, CBonus::kSolidarity, CBonus::kAdviser};

} // namespace

bool CPlayField::MatrixHasRun() const {
    return MatchFinder.HasRun(3, 0) != 0;
}

bool CPlayField::MatrixHasMove() const {
    return MatchFinder.HasMove(3, 0) != 0;
}

// When Motion is missing or gives no positive acceleration, a default CFieldMotion's value is
// used. The bounce factor is clamped so it is never negative.
float CPlayField::FallCap(CCap& cap, int32_t column, int32_t row) {
    const float g = (Motion && Motion->FallAcceleration > 0.0f) ? Motion->FallAcceleration
                                                                 : CFieldMotion().FallAcceleration;
    const float b = Motion ? std::max(Motion->BounceFactor, 0.0f) : CFieldMotion().BounceFactor;
    const CVector3 centre = CellToWorld(column, row, false);
    const float dy = cap.Position.Y - centre.Y;
    // t comes from dy = g·t²/2. For example, 200 units above the centre with g at 2500 gives t =
    // sqrt(0.16) = 0.4 s.
    const float t = std::sqrt(std::fabs(2.0f * dy / g));
    cap.StartMove(centre.X, centre.Y, 0.0f, t, 1.0f, 0.0f, 1.0f, 1.0f, 2.0f, 1.0f);
    // After landing, the cap rises by b times its drop and falls back, each leg taking b·t. With b
    // at 0.25 that is 50 units up and 0.1 s per leg, so Duration = (2·0.25 + 1)·0.4 = 0.6 s.
    cap.Path.AddKeyFull(centre.X, centre.Y + b * dy, 0.0f, 1.0f, 2.0f, 1.0f, 1.0f, 0.0f, 1.0f,
                        b * t);
    cap.Path.AddKeyFull(centre.X, centre.Y, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 2.0f, 1.0f, b * t);
    cap.Duration = (2.0f * b + 1.0f) * t;
    cap.Elapsed = 0.0f;
    cap.Landed = 0;
    cap.SetFalling();
    return t;
}

// Each column is walked from the bottom row (Rows - 1) up, so each hole takes the nearest cap
// above it and later holes see the column already compacted. Example with four rows and caps in
// rows 0 and 2: row 3 takes the row-2 cap, row 2 then takes the row-0 cap, and row 1 finds nothing
// above, which ends the column.
void CPlayField::FallRestingCaps() {
    for (int32_t c = 0; c < Columns; ++c) {
        for (int32_t r = Rows - 1; r >= 0; --r) {
            if (!CapAt(c, r).IsNull())
                continue;
            int32_t above = r - 1;
            while (above >= 0 && CapAt(c, above).IsNull())
                --above;
            // Finding no cap above means every cell above is empty too, so the rest of the column
            // needs no work.
            if (above < 0)
                break;
            CSharedPtr<CCap> cap = Board[static_cast<size_t>(above)][static_cast<size_t>(c)];
            Board[static_cast<size_t>(above)][static_cast<size_t>(c)] = CSharedPtr<CCap>();
            Board[static_cast<size_t>(r)][static_cast<size_t>(c)] = cap;
            // The old cell is saved before the new one is written, so Prev* names the cell the
            // fall starts from.
            cap->PrevColumn = cap->Column;
            cap->PrevRow = cap->Row;
            cap->Column = c;
            cap->Row = r;
            FallCap(*cap, c, r);
            // A bonus keeps to its cap's cell.
            if (!cap->Bonus.IsNull()) {
                // The bonus target uses the CellToWorld variant with a true last argument, unlike
                // its cap's fall target.
                const CVector3 p = CellToWorld(c, r, true);
                cap->Bonus->MoveTo(p.X, p.Y, p.Z, c, r, 1);
            }
        }
    }
}

// These counts are where the steel and chain draws start, so SteelLimit and LockLimit cover
// resting caps as well as new ones. A colour above 99 counts as steel.
void CPlayField::CountSteelAndLocks(int32_t& steel, int32_t& locked) const {
    steel = locked = 0;
    for (int32_t r = 0; r < Rows; ++r)
        for (int32_t c = 0; c < Columns; ++c) {
            const CSharedPtr<CCap>& cap = CapAt(c, r);
            if (cap.IsNull())
                continue;
            if (cap->Colour > 99)
                ++steel;
            if (cap->LockCount > 0)
                ++locked;
        }
}

// With no colours in play this gives colour 0.
int32_t CPlayField::PickColourInPlay() const {
    if (Colours.empty())
        return 0;
    return Colours[RandomIndex(Colours.size())];
}

int32_t CPlayField::DrawCellValue(int32_t& steel) const {
    // Once the steel limit is reached only colours can come, so draw one
    // directly rather than redrawing steel.
    if (steel < SteelLimit) {
        const int32_t c = DrawColour();
        // A drawn colour of 98 or more becomes steel and raises the caller's steel count, so later
        // draws in the same fill see the limit come nearer.
        if (c >= 98) {
            ++steel;
            return CMatchFinder::kSteelValue;
        }
        return c + 1;
    }
    return PickColourInPlay() + 1;
}

int32_t CPlayField::DrawLock(int32_t value, int32_t& locked) const {
    // The chance is capped at kMaxProbability. A chained cell is marked by negating its value and
    // counts toward LockLimit.
    if (locked < LockLimit && RandomFloat() < std::min(LockProbability, kMaxProbability)) {
        ++locked;
        return -value;
    }
    return value;
}

// Both axes are bounds-checked. Only records whose Empty is 0 are returned, which RebuildBoard
// sets for each fixed cap it stores.
const CRebuildRecord* CPlayField::RecordAt(int32_t column, int32_t row) const {
    if (row < 0 || column < 0 || static_cast<size_t>(row) >= RebuildRecords.size())
        return nullptr;
    const auto& line = RebuildRecords[static_cast<size_t>(row)];
    if (static_cast<size_t>(column) >= line.size())
        return nullptr;
    const CRebuildRecord& rec = line[static_cast<size_t>(column)];
    return rec.Empty == 0 ? &rec : nullptr;
}

// Each source applies only in GameMode 0 and only while its data is present. A missing level, a
// missing saved state or an empty record table therefore falls through to the random fill in
// BuildBoard.
bool CPlayField::UsesRebuildRecords() const {
    return Source == kRebuildRecords && GameMode == 0 && !RebuildRecords.empty();
}

bool CPlayField::UsesLevelBoard() const {
    return Source == kLevelBoard && GameMode == 0 && !LevelDesc.IsNull() &&
           LevelDesc->IsUsable();
}

bool CPlayField::UsesSavedBoard() const {
    return Source == kSavedBoard && GameMode == 0 && SavedState != nullptr;
}

// Writes the layout that FillFromSaved, DropNewCaps, AttachLevelBonuses and RestoreExtras read
// back: the colour code (negative for a gem cap), the chain count, the bonus type and level, and
// the fixed flag. Cells past kBoardSize in either direction are not stored, and empty cells keep
// what ClearBoard left.
void CPlayField::CaptureBoard(CQuestState& state) const {
    state.ClearBoard();
    auto put = [&state](int32_t grid, int32_t c, int32_t r, int32_t v) {
        state.CellGrids[static_cast<size_t>(grid)][static_cast<size_t>(r)]
                       [static_cast<size_t>(c)] = v;
    };
    const int32_t columns = std::min(Columns, CQuestState::kBoardSize);
    const int32_t rows = std::min(Rows, CQuestState::kBoardSize);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            const CSharedPtr<CCap>& cap = CapAt(c, r);
            if (cap.IsNull())
                continue;
            const bool steel = cap->IsSteel();
            const bool gem = IsGemBonus(*cap);
            const int32_t code = steel ? CQuestState::kSteelCode : cap->Colour + 1;
            // Steel is not negated, so a negative code read back means a gem on a coloured cap.
            put(CQuestState::kColourGrid, c, r, gem && !steel ? -code : code);
            put(CQuestState::kLockGrid, c, r,
                std::clamp(cap->LockCount, 0, CQuestState::kMaxChains));
            // A gem's own bonus is carried by the colour sign and is not written to the bonus
            // grids.
            if (!gem && cap->HasBonus()) {
                put(CQuestState::kBonusTypeGrid, c, r, cap->Bonus->Kind);
                put(CQuestState::kBonusLevelGrid, c, r,
                    std::clamp(cap->Bonus->Param, 0, CQuestState::kMaxBonusLevel));
            }
            put(CQuestState::kFixedGrid, c, r, cap->Fixed != 0 ? 1 : 0);
        }
}

// Unlike the other fills, this one is not redrawn: the saved board is taken whether or not it has
// a run or a move. Caps already resting on the board keep their own values.
void CPlayField::FillFromSaved() {
    int32_t steel = 0, locked = 0;
    CountSteelAndLocks(steel, locked);
    for (int32_t c = 0; c < Columns; ++c)
        for (int32_t r = 0; r < Rows; ++r) {
            const CSharedPtr<CCap>& cap = CapAt(c, r);
            int32_t v;
            if (!cap.IsNull()) {
                v = CapValue(*cap);
            } else {
                const int32_t saved = SavedState->Cell(CQuestState::kColourGrid, c, r);
                // The sign of the saved code is the gem mark, so it is dropped here. The chain
                // sign comes from the lock grid instead.
                if (IsSavedColour(saved)) {
                    v = std::abs(saved);
                    if (SavedState->Cell(CQuestState::kLockGrid, c, r) > 0)
                        v = -v;
                } else {
                    // An empty or damaged saved cell is filled at random.
                    v = DrawCellValue(steel);
                    // Steel drawn here is not chained.
                    if (v != CMatchFinder::kSteelValue)
                        v = DrawLock(v, locked);
                }
            }
            MatchFinder.Set(c, r, v);
        }
}

// steel and locked are taken by value, so each redraw in FillAtRandom starts from the same counts
// instead of adding up earlier attempts.
void CPlayField::FillOnce(int32_t steel, int32_t locked) {
    const bool records = UsesRebuildRecords();
    for (int32_t c = 0; c < Columns; ++c)
        for (int32_t r = 0; r < Rows; ++r) {
            const CSharedPtr<CCap>& cap = CapAt(c, r);
            int32_t v;
            if (!cap.IsNull()) {
                v = CapValue(*cap);
            } else if (const CRebuildRecord* rec = records ? RecordAt(c, r) : nullptr) {
                v = rec->Colour + 1;
                // Record values above 98 are steel and count toward the steel limit, and chained
                // records count toward the lock limit. Neither goes through the random draws.
                if (v > 98)
                    ++steel;
                if (rec->LockCount > 0) {
                    v = -v;
                    ++locked;
                }
            } else {
                v = DrawCellValue(steel);
                if (v != CMatchFinder::kSteelValue)
                    v = DrawLock(v, locked);
            }
            MatchFinder.Set(c, r, v);
        }
}

void CPlayField::FillAtRandom(int32_t avoidRuns, int32_t needMove, int32_t steel,
                              int32_t locked) {
    // The run guard: in a long cascade with fewer than seven colours the refill
    // avoids ready rows, but gives up after 100 boards with one; otherwise
    // avoidRuns asks for it.
    bool guard = avoidRuns != 0;
    // bounded is set only together with the cascade guard. It caps the boards rejected for a ready
    // row at 100.
    bool bounded = false;
    // The matrix is loaded with the resting caps (0 for holes) so the check below sees whether
    // those caps already form a run. If they do, the cascade guard is not added, since the fill
    // keeps resting caps as they are.
    if (Colours.size() < 7) {
        for (int32_t c = 0; c < Columns; ++c)
            for (int32_t r = 0; r < Rows; ++r) {
                const CSharedPtr<CCap>& cap = CapAt(c, r);
                MatchFinder.Set(c, r, cap.IsNull() ? 0 : CapValue(*cap));
            }
        if (!MatrixHasRun() &&
            (ChainCounter >= 10 || (ChainCounter >= 6 && RandomFloat() >= 0.5f))) {
            guard = true;
            bounded = true;
        }
    }
    bool wantMove = needMove != 0;
    int32_t attempts = 0;
    int32_t runFailures = 0;
    // Past the attempt bound the guarantees are relaxed: no ready row first,
    // then a move; the board after that is taken as it is.
    auto relax = [&]() {
        // Dropping the guard first means a board with a move but a ready row is accepted before a
        // board with no move at all. attempts restarts for the next stage.
        if (guard)
            guard = false;
        else
            wantMove = false;
        attempts = 0;
    };
    // Each pass redraws every empty cell. The loop ends at the first board that meets what is
    // still asked.
    for (;;) {
        FillOnce(steel, locked);
        if (wantMove && !MatrixHasMove()) {
            if (++attempts >= kMaxDrawAttempts)
                relax();
            continue;
        }
        if (guard && MatrixHasRun()) {
            // Only in bounded mode, the 101st board rejected for a run ends the loop, and that
            // board is kept as it is.
            if (bounded && ++runFailures > 100)
                break;
            if (++attempts >= kMaxDrawAttempts)
                relax();
            continue;
        }
        break;
    }
}

// steelCount and lockCount are the counts of resting caps, and each attempt restarts from them.
void CPlayField::BuildFromLevel(int32_t steelCount, int32_t lockCount) {
    if (LevelDesc.IsNull())
        return;
    const CLevelDesc& desc = *LevelDesc;
    const size_t n = Colours.size();

    bool wantNoRun = true;
    bool wantMove = true;
    int32_t attempts = 0;
    // groupColours[i] belongs to desc.Groups[i]. It stays empty when the groups do not fit n
    // colours, and such cells are then drawn at random.
    std::vector<std::vector<int32_t>> groupColours(desc.Groups.size());
    for (;;) {
        int32_t steel = steelCount;
        int32_t locked = lockCount;

        // Groups get disjoint runs of a shuffled copy of the colours in play.
        for (auto& g : groupColours)
            g.clear();
        if (!desc.Groups.empty() && desc.GroupsFit(static_cast<int32_t>(n))) {
            std::vector<int32_t> copy = Colours;
            Shuffle(copy, 0);
            // Colours are dealt in order, so groups share none. For example, {0, 2, 3, 5} shuffled
            // to {3, 0, 5, 2} with group sizes 2 and 1 gives {3, 0} and {5}. A group is cut short
            // once the copy runs out.
            size_t next = 0;
            for (size_t i = 0; i < desc.Groups.size(); ++i)
                for (int32_t k = 0; k < desc.Groups[i].Size && next < copy.size(); ++k)
                    groupColours[i].push_back(copy[next++]);
        }

        // The letter map; in tutorial 7 letter 'a' is the first colour whose
        // totem the player owns.
        std::vector<int32_t> letters = Colours;
        // Swapping the owned colour to index 0 and shuffling only from index 1 keeps it under
        // letter 'a' while the other letters change, and TutorialColour remembers it. If no owned
        // colour is found, index 0 keeps its colour unshuffled.
        if (TutorialNumber == 7) {
            for (size_t i = 0; i < letters.size(); ++i) {
                const int32_t colour = letters[i];
                if (colour >= 0 && colour < CTotemPanel::kColours &&
                    Totems.Tiers[static_cast<size_t>(colour)] > 0) {
                    std::swap(letters[0], letters[i]);
                    TutorialColour = colour;
                    break;
                }
            }
            Shuffle(letters, 1);
        } else {
            Shuffle(letters, 0);
        }

        for (int32_t c = 0; c < Columns; ++c)
            for (int32_t r = 0; r < Rows; ++r) {
                const CSharedPtr<CCap>& cap = CapAt(c, r);
                if (!cap.IsNull()) {
                    MatchFinder.Set(c, r, CapValue(*cap));
                    continue;
                }
                const char code = desc.BoardCode(c, r);
                int32_t v = 0;
                // Digits name colours directly, stored plus one like every colour value.
                if (code >= '0' && code <= '6') {
                    v = code - '0' + 1;
                } else if (code == 's') {
                    v = CMatchFinder::kSteelValue;
                    ++steel;
                } else if (code >= 'a' && static_cast<size_t>(code - 'a') < letters.size()) {
                    v = letters[static_cast<size_t>(code - 'a')] + 1;
                } else if (code >= 'A' && code <= 'G') {
                    for (size_t i = 0; i < desc.Groups.size(); ++i) {
                        if (desc.Groups[i].Letter != code)
                            continue;
                        // A group cell picks at random among its group's colours, so cells with
                        // the same letter may differ but stay within the group.
                        if (!groupColours[i].empty())
                            v = groupColours[i][RandomIndex(groupColours[i].size())] + 1;
                        break;
                    }
                } else if (code >= 'I' && code <= 'O') {
                    const CLevelList* list = desc.FindList(code);
                    if (list && !list->Colours.empty()) {
                        const int32_t colour = list->Colours[RandomIndex(list->Colours.size())];
                        // A list colour outside 0..kMaxColour is ignored, and the cell is drawn
                        // instead.
                        if (colour >= 0 && colour <= CLevelDesc::kMaxColour)
                            v = colour + 1;
                    }
                }
                // Anything else, and a group or list that gives no colour, is drawn.
                if (v == 0)
                    v = DrawCellValue(steel);

                const char lock = desc.LockCode(c, r);
                // Digits 1 to 9 chain the cell without a chance roll and are counted even past
                // LockLimit. '0' leaves the cell unchained, and any other code uses the random
                // chain draw.
                if (lock >= '1' && lock <= '9') {
                    v = -v;
                    ++locked;
                } else if (lock != '0') {
                    v = DrawLock(v, locked);
                }
                MatchFinder.Set(c, r, v);
            }

        // Both demands start on here. After kMaxDrawAttempts boards the no-run demand is dropped,
        // after as many more the move demand, and the next board is then accepted.
        const bool runOk = !wantNoRun || !MatrixHasRun();
        const bool moveOk = !wantMove || MatrixHasMove();
        if (runOk && moveOk)
            return;
        if (++attempts >= kMaxDrawAttempts) {
            if (wantNoRun)
                wantNoRun = false;
            else
                wantMove = false;
            attempts = 0;
        }
    }
}

// Resting caps fall first so the counts and the matrix see where caps now stand. The fill then
// decides values, and DropNewCaps reads the matrix to create caps for the cells still empty.
// Sources are tried as level file, then saved board, then random; the random fill also serves
// rebuild records through FillOnce.
void CPlayField::BuildBoard(int32_t avoidRuns, int32_t needMove) {
    if (Columns <= 0 || Rows <= 0)
        return;
    // The matrix is resized only when the board size has changed.
    if (MatchFinder.GetColumns() != Columns || MatchFinder.GetRows() != Rows)
        MatchFinder.Resize(Columns, Rows);

    FallRestingCaps();
    int32_t steel = 0, locked = 0;
    CountSteelAndLocks(steel, locked);

    if (UsesLevelBoard())
        BuildFromLevel(steel, locked);
    else if (UsesSavedBoard())
        FillFromSaved();
    else
        FillAtRandom(avoidRuns, needMove, steel, locked);

    DropNewCaps();
    AttachLevelBonuses();
    // Adviser time and totem state are restored only for a saved board.
    if (Source == kSavedBoard && SavedState)
        RestoreExtras();
}

// The fillable list uses the same column-by-column, bottom-up order as the creation loop below, so
// a gem index picked here names the same cell there.
void CPlayField::DropNewCaps() {
    // Fillable cells, counted column by column from the bottom row up.
    std::vector<std::pair<int32_t, int32_t>> fillable;
    int32_t gemsOnBoard = 0;
    for (int32_t c = 0; c < Columns; ++c)
        for (int32_t r = Rows - 1; r >= 0; --r) {
            const CSharedPtr<CCap>& cap = CapAt(c, r);
            if (!cap.IsNull()) {
                if (IsGemBonus(*cap))
                    ++gemsOnBoard;
                continue;
            }
            // Cells with a magnitude of 99 or more (steel) are left out, so a new steel cap gets
            // no gem.
            if (std::abs(MatchFinder.Get(c, r)) < 99)
                fillable.emplace_back(c, r);
        }
    const auto cells = static_cast<int32_t>(fillable.size());

    int32_t quota = 0;
    // The gem quota applies only to a random fill outside tutorial 7. Example: a GemRatio of 0.1
    // over 25 fillable cells gives floor(2.5) = 2. A ceiling of 3 with 2 gems resting leaves 1,
    // GemPool caps that again, and the quota is then taken from the pool.
    if (Source == kRandomFill && TutorialNumber != 7 && LevelParams) {
        if (GemOverride == 0) {
            quota = static_cast<int32_t>(std::floor(LevelParams->GemRatio *
                                                    static_cast<float>(cells)));
            quota = std::min(quota, LevelParams->GemCeiling - gemsOnBoard);
        } else {
            // An override asks for GemOverrideCount gems in total on the board, and this refill
            // uses it up.
            quota = std::min(GemOverrideCount - gemsOnBoard, cells);
            GemOverride = 0;
        }
        quota = std::clamp(quota, 0, cells);
        quota = std::min(quota, std::max(GemPool, 0));
        if (quota > 0)
            GemPool -= quota;
    }

    std::vector<int32_t> gems;  // fillable indexes, ascending
    const bool level = UsesLevelBoard();
    const bool records = UsesRebuildRecords();
    const bool saved = UsesSavedBoard();
    // Sources with a fixed layout mark gems from their own data and ignore the quota. Each such
    // gem takes one from GemPool while it lasts, except on a saved board.
    if (level || saved || records) {
        for (int32_t i = 0; i < cells; ++i) {
            const auto [c, r] = fillable[static_cast<size_t>(i)];
            bool gem = false;
            if (level) {
                gem = LevelDesc->GemCode(c, r) == 'g';
            } else if (saved) {
                const int32_t v = SavedState->Cell(CQuestState::kColourGrid, c, r);
                // A negative colour code of 1..7 in the saved grid is the gem mark that
                // CaptureBoard writes.
                gem = v < 0 && IsSavedColour(v) && std::abs(v) <= 7;
            } else {
                const CRebuildRecord* rec = RecordAt(c, r);
                gem = rec && rec->Gem != 0;
            }
            if (!gem)
                continue;
            gems.push_back(i);
            if (!saved && GemPool > 0)
                --GemPool;
        }
    } else if (quota > 0 && cells > 0) {
        // Indexes are drawn at random and kept sorted by inserting at the lower bound, so
        // duplicates are redrawn. The loop can finish because quota is clamped to cells.
        while (static_cast<int32_t>(gems.size()) < quota) {
            const auto i = static_cast<int32_t>(RandomIndex(static_cast<size_t>(cells)));
            auto at = std::lower_bound(gems.begin(), gems.end(), i);
            if (at != gems.end() && *at == i)
                continue;
            gems.insert(at, i);
        }
    }

    size_t nextGem = 0;
    int32_t index = 0;
    RefillWord = 0;
    for (int32_t c = 0; c < Columns; ++c) {
        // A column's new caps start at row -2 plus a random fraction of a cell. Each further cap
        // in that column starts one to two cell heights further out, so the bottom cell's cap
        // starts nearest the board.
        float startY = CellToWorld(c, -2, false).Y + RandomFloat() * CellHeight;
        for (int32_t r = Rows - 1; r >= 0; --r) {
            if (!CapAt(c, r).IsNull())
                continue;
            const int32_t v = MatchFinder.Get(c, r);
            const int32_t a = std::abs(v);
            bool gem = false;
            // index counts only non-steel cells, matching the fillable list, so gems[nextGem]
            // lines up with the current cell.
            if (a < 99) {
                if (nextGem < gems.size() && gems[nextGem] == index) {
                    gem = true;
                    ++nextGem;
                }
                ++index;
            }
            // Steel values become CCap::kSteel; other values lose their plus-one coding, with 0 as
            // the floor.
            const int32_t colour = a >= 99 ? CCap::kSteel : std::max(a - 1, 0);
            const float x = CellToWorld(c, r, false).X;

            CSharedPtr<CCap> cap;
            CapList.CreateCap(cap, colour, gem ? 1 : 0, x, startY, 0.0f, TokenSize, 1, Origin[0],
                              Origin[1], Origin[2]);
            // A cap that could not be made leaves its cell empty.
            if (cap.IsNull())
                continue;
            Board[static_cast<size_t>(r)][static_cast<size_t>(c)] = cap;
            cap->Column = cap->PrevColumn = c;
            cap->Row = cap->PrevRow = r;
            // RefillWord ends as the number of caps this refill made.
            ++RefillWord;

            if (v < 0) {
                // A chained cell whose source gives no count, as in a random fill, gets one chain.
                int32_t chains = 1;
                if (level) {
                    const char d = LevelDesc->LockCode(c, r);
                    if (d >= '1' && d <= '9')
                        chains = d - '0';
                } else if (records) {
                    const CRebuildRecord* rec = RecordAt(c, r);
                    if (rec && rec->LockCount > 0)
                        chains = rec->LockCount;
                } else if (saved) {
                    const int32_t l = SavedState->Cell(CQuestState::kLockGrid, c, r);
                    if (l > 0)
                        chains = l;
                }
                cap->SetValue(chains);
            }

            if (gem && !Bonuses.IsNull()) {
                CSharedPtr<CBonus> bonus;
                Bonuses->CreateGem(bonus, colour, 1);
                if (!bonus.IsNull()) {
                    // The gem bonus starts at the cap's start point, offset by Origin.
                    bonus->Place(x + Origin[0], startY + Origin[1], Origin[2], cap->Size, c, r);
                    cap->SetBonus(bonus);
                }
            }

            FallCap(*cap, c, r);
            cap->Kind = CBoardElement::kBoardCap;
            cap->NewCap = 1;
            if (!cap->Sprite.IsNull())
                cap->Sprite->LightEnabled = 1;
            startY += (RandomFloat() + 1.0f) * CellHeight;

            // Any remembered record marks its cap fixed, since RebuildBoard stores records only
            // for fixed caps.
            if ((level && LevelDesc->FixedCode(c, r) == 'f') || (records && RecordAt(c, r)) ||
                (saved && SavedState->Cell(CQuestState::kFixedGrid, c, r) == 1))
                cap->Fixed = 1;
        }
    }
}

// Only fixed-layout sources bring bonuses back, so a random fill gets none here. Caps with a gem
// or an existing bonus are left as they are.
void CPlayField::AttachLevelBonuses() {
    if (Bonuses.IsNull())
        return;
    const bool level = UsesLevelBoard();
    const bool records = UsesRebuildRecords();
    const bool saved = UsesSavedBoard();
    if (!level && !records && !saved)
        return;
    for (int32_t c = 0; c < Columns; ++c)
        for (int32_t r = 0; r < Rows; ++r) {
            const CSharedPtr<CCap>& cap = CapAt(c, r);
            if (cap.IsNull() || cap->Gem != 0 || !cap->Bonus.IsNull())
                continue;
            int32_t type = 0, tier = 0;
            if (level) {
                const char d = LevelDesc->BonusCode(c, r);
                if (d < '0' || d > '5')
                    continue;
                type = kBonusOfDigit[d - '0'];
                tier = LevelDesc->LevelOf(d - '0');
                // A negative tier from the level file means the level params' tier for that type,
                // floored at 0, or 0 without level params.
                if (tier < 0)
                    tier = LevelParams ? std::max(LevelParams->TierOf(type), 0) : 0;
            } else if (records) {
                const CRebuildRecord* rec = RecordAt(c, r);
                // Only fixed caps whose record stored a bonus get it back.
                if (!cap->Fixed || !rec || rec->BonusFlag == 0)
                    continue;
                type = rec->BonusType;
                tier = rec->BonusLevel;
            } else {
                type = SavedState->Cell(CQuestState::kBonusTypeGrid, c, r);
                // Type 0 marks a cell without a bonus.
                if (type == 0)
                    continue;
                tier = SavedState->Cell(CQuestState::kBonusLevelGrid, c, r);
            }
            CSharedPtr<CBonus> bonus;
            Bonuses->CreateBonus(bonus, type, tier, 0, 1);
            // A type the bonuses do not know gives no bonus.
            if (bonus.IsNull())
                continue;
            // Cap positions lack the Origin offset, so it is added before the bonus flies in.
            const CVector3 p = cap->Position + CVector3(Origin[0], Origin[1], Origin[2]);
            bonus->FlyIn(p.X, p.Y, p.Z, cap->Size, c, r, 1, 0.5f);
            cap->SetBonus(bonus);
        }
}

void CPlayField::RestoreExtras() {
    // Saved adviser time is restored in any game mode and reveals the moves.
    if (SavedState->AdviserTime > 0.0f) {
        Adviser.AddTime(1, SavedState->AdviserTime);
        ShowAllMoves();
    }
    if (GameMode != 0)
        return;
    // A saved blue totem flag turns steel off for the rest of the board by setting both the
    // probability and the limit to 0.
    if (SavedState->BlueTotemFlag != 0) {
        Totems.SetBlueFlag(1);
        SteelProbability = 0.0f;
        SteelLimit = 0;
    }
    // Only a pending totem in 0..kColours - 1 is queued.
    if (SavedState->PendingTotem >= 0 && SavedState->PendingTotem < CTotemPanel::kColours)
        Totems.PushRequest(SavedState->PendingTotem);
}
