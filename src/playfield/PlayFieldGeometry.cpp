// Geometry of the board, tests of its state, the value matrix, the colour draw,
// statistics, the show and activity switches, the event queue order, the hint
// markers and the tutorial-tip selector.
#include <algorithm>
#include <cmath>

#include "audio/SoundBank.h"
#include "bonuses/BonusManager.h"
#include "effects/DuneEffect.h"
#include "effects/Sandbox.h"
#include "engine/PlayFieldStore.h"
#include "engine/Random.h"
#include "playerdata/ProfileSettings.h"
#include "playfield/CapSlot.h"
#include "playfield/CapsManager.h"
#include "playfield/GemsBar.h"
#include "playfield/PlayField.h"
#include "playfield/TerminatorManager.h"

namespace {

// A null pointer that lives as long as the program, so CapAt can return a reference to it for
// cells off the board.
const CSharedPtr<CCap> kNoCap;

// The sand box of the dune effect, or null.
CSandbox* DuneSandbox(const CSharedPtr<CDuneEffect>& dune) {
    if (dune.IsNull() || dune->Sandbox.IsNull())
        return nullptr;
    return dune->Sandbox.Get();
}

} // namespace

// Gives the centre of a cell. Rows grow downwards, so Y is negative. Example: column 2, row 1 with
// 1 by 1 cells gives (2.5, -1.5, 0) before the origin is added.
CVector3 CPlayField::CellToWorld(int32_t column, int32_t row, bool withOrigin) const {
    CVector3 p((static_cast<float>(column) + 0.5f) * CellWidth,
               -(static_cast<float>(row) + 0.5f) * CellHeight, 0.0f);
    if (withOrigin) {
        p.X += Origin[0];
        p.Y += Origin[1];
        p.Z += Origin[2];
    }
    return p;
}

// Inverse of CellToWorld. On failure both outputs stay -1. Example: origin (0, 0), 1 by 1 cells,
// point (2.5, -1.5) gives floor(2.5) = 2 and floor(1.5) = 1, so column 2, row 1. An in-range point
// off the board still writes its column and row but returns false.
bool CPlayField::WorldToCell(float x, float y, int32_t& column, int32_t& row) const {
    column = -1;
    row = -1;
    // The negated tests also reject NaN sizes, which would fail a plain "<= 0" test.
    if (!(CellWidth > 0.0f) || !(CellHeight > 0.0f))
        return false;
    const float fc = std::floor((x - Origin[0]) / CellWidth);
    const float fr = std::floor((Origin[1] - y) / CellHeight);
    // Far-off or non-finite points must not overflow the conversion.
    if (!(std::fabs(fc) < 1.0e6f) || !(std::fabs(fr) < 1.0e6f))
        return false;
    column = static_cast<int32_t>(fc);
    row = static_cast<int32_t>(fr);
    return IsOnBoard(column, row);
}

// Averages the cell centres without the origin and adds the origin once at the end. An empty list
// gives the zero vector, or the origin alone when withOrigin is set.
CVector3 CPlayField::GetCellsCentre(const std::vector<CMatchCell>& cells, bool withOrigin) const {
    CVector3 sum(0.0f, 0.0f, 0.0f);
    for (const CMatchCell& c : cells)
        sum += CellToWorld(c.Column, c.Row, false);
    if (!cells.empty())
        sum = sum * (1.0f / static_cast<float>(cells.size()));
    if (withOrigin)
        sum += CVector3(Origin[0], Origin[1], Origin[2]);
    return sum;
}

// Callers may hold the returned reference only while the board is unchanged. Off-board cells give
// the shared null.
const CSharedPtr<CCap>& CPlayField::CapAt(int32_t column, int32_t row) const {
    if (!IsOnBoard(column, row))
        return kNoCap;
    return Board[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void CPlayField::PlaySound(ESound sound) const {
    PlayCue(SoundBank, sound);
}

// Plays the sound placed at horizontal position x. Without a sound bank it does nothing.
void CPlayField::PlaySoundAt(ESound sound, float x) const {
    if (!SoundBank.IsNull())
        SoundBank->PlaySampleAt(SoundBank->Group(sound), x, 0, 0);
}

// A cell can be picked only if its cap has landed, is at rest and has no locks. Empty and
// off-board cells give 0.
int32_t CPlayField::IsCellSelectable(int32_t column, int32_t row) const {
    const CSharedPtr<CCap>& cap = CapAt(column, row);
    if (cap.IsNull())
        return 0;
    return (cap->Landed != 0 && cap->State == CBoardElement::kAtRest && cap->LockCount == 0) ? 1
                                                                                           : 0;
}

// The board counts as busy while any bonus is unplaced, the totems or caps move, terminators are
// live or finished but unhandled, or swaps or rechecks wait. With checkCells, any empty cell also
// counts as busy.
int32_t CPlayField::IsIdle(bool checkCells) const {
    if (!Bonuses.IsNull() && Bonuses->AreAllPlaced() == 0)
        return 0;
    if (Totems.IsIdle() == 0)
        return 0;
    if (CapList.IsIdle() == 0)
        return 0;
    if (!Terminators.IsNull() && (!Terminators->Live.empty() || !Terminators->Finished.empty()))
        return 0;
    if (!SwapList.empty() || !RecheckList.empty())
        return 0;
    if (checkCells) {
        for (int32_t r = 0; r < Rows; ++r)
            for (int32_t c = 0; c < Columns; ++c)
                if (CapAt(c, r).IsNull())
                    return 0;
    }
    return 1;
}

int32_t CPlayField::IsGoalReached() const {
    // The gem goal counts only in ordinary play outside a tutorial.
    return (TutorialNumber == 0 && GameMode == 0 && GemsToCollect < 1) ? 1 : 0;
}

int32_t CPlayField::HasMarkedCapInBottomRows(int32_t n) const {
    if (n <= 0)
        return 0;
    // A count n larger than Rows starts at row 0, so the whole board is scanned.
    for (int32_t r = std::max(Rows - n, 0); r < Rows; ++r)
        for (int32_t c = 0; c < Columns; ++c) {
            const CSharedPtr<CCap>& cap = CapAt(c, r);
            if (!cap.IsNull() && cap->Dark > 0)
                return 1;
        }
    return 0;
}

// Builds the value matrix for the match finder: 0 for an empty or unlanded cell, otherwise colour
// + 1, negated when the cap is locked. Example: a locked cap of colour 3 gives -4. The +1 keeps
// colour 0 apart from empty.
void CPlayField::BuildMatchMatrix() {
    if (MatchFinder.GetColumns() != Columns || MatchFinder.GetRows() != Rows)
        MatchFinder.Resize(Columns, Rows);
    for (int32_t r = 0; r < Rows; ++r)
        for (int32_t c = 0; c < Columns; ++c) {
            const CSharedPtr<CCap>& cap = CapAt(c, r);
            int32_t v = 0;
            if (!cap.IsNull() && cap->Landed != 0) {
                v = cap->Colour + 1;
                if (cap->LockCount > 0)
                    v = -v;
            }
            MatchFinder.Set(c, r, v);
        }
}

int32_t CPlayField::DrawColour() const {
    const float r = RandomFloat();
    // Steel is drawn first with its capped probability. Only otherwise is a colour picked evenly
    // from Colours.
    if (std::min(SteelProbability, kMaxProbability) > r)
        return CCap::kSteel;
    if (Colours.empty())
        return 0;
    const float n = static_cast<float>(Colours.size());
    size_t i = static_cast<size_t>(std::max(0.0f, std::floor(RandomFloat() * n)));
    // Keeps the index in range even if the product floors to the list size.
    i = std::min(i, Colours.size() - 1);
    return Colours[i];
}

// Groups of three or more cells add one to set 3 and their cell count to set 9. Set 2 gets the
// caps actually removed. A locked cap counts only when its mode is kRemoveAlways. Example: three
// caps, one locked in ordinary mode, adds 2.
void CPlayField::CountRemovalStats(const CTerminator& terminator) {
    const auto cells = static_cast<int32_t>(terminator.Group.Cells.size());
    if (cells > 2) {
        Counters.AddToSets(1, 3);
        Counters.AddToSets(cells, 9);
    }
    int32_t removed = 0;
    for (size_t i = 0; i < terminator.Tokens.size(); ++i) {
        const CSharedPtr<CCap>& cap = terminator.Tokens[i];
        const int32_t mode = i < terminator.Group.Modes.size() ? terminator.Group.Modes[i] : 0;
        if ((!cap.IsNull() && cap->LockCount < 1) || mode == kRemoveAlways)
            ++removed;
    }
    Counters.AddToSets(removed, 2);
}

void CPlayField::Show(bool on, int32_t shownWord, float speed) {
    if (!Store.IsNull())
        Store->Fade.Set(on ? 1 : 0, speed);
    if (!CapsManager.IsNull())
        CapsManager->SetFieldShown(shownWord);
    // The dune and the gems bar start only when the board is shown in ordinary play.
    if (on && GameMode == 0) {
        if (!Dune.IsNull())
            Dune->Create(1, speed);
        if (!GemsBar.IsNull())
            GemsBar->Start(1, speed);
    }
    // The caps hide at once above; the Accuracy challenge's gems lie in a
    // sprite layer of the scene and would stay over the menus.
    if (!on)
        EndChallenges();
    InvalidMove = 0;
}

// While busy, the main board closes input and, in ordinary play, pauses the sand. Clearing busy
// reverses both.
void CPlayField::SetActive(bool on) {
    Busy = on ? 1 : 0;
    if (FieldState == kMainBoard) {
        InputOpen = on ? 0 : 1;
        if (GameMode == 0) {
            if (CSandbox* sandbox = DuneSandbox(Dune))
                sandbox->Running = on ? 0 : 1;
        }
    }
}

void CPlayField::SetDuneActive(bool on) {
    if (Dune.IsNull())
        return;
    if (!on) {
        Dune->SetActive(0, 0.0);
        return;
    }
    // A frenzy goes on from the progress the last one left, unless that one
    // filled its bar: then the bar starts again from empty.
    const CSandbox* sandbox = DuneSandbox(Dune);
    const double progress = sandbox ? sandbox->FrenzyProgress : 0.0;
    // Example: a progress of 0.4 resumes at 0.4; a progress of 1.0 restarts at 0.
    Dune->SetActive(1, progress < 1.0 ? progress : 0.0);
    QueueEvent(CFieldEvent::kSandFull);
    Shake.Start(8.0f);
    Counters.AddToSets(1, 7);
}

// LevelOver set here stops later time rewards in ApplyBonusRequests. It also stops fresh tips in
// SelectTutorialTip.
void CPlayField::StopPlay() {
    Adviser.ReleaseSprites();
    LevelOver = 1;
    if (!CapSlot.IsNull())
        CapSlot->Clear();
    InputOpen = 0;
    if (GameMode == 0) {
        if (CSandbox* sandbox = DuneSandbox(Dune))
            sandbox->Grains.clear();
        if (Totems.BlueFlag != 0)
            Totems.SetBlueFlag(0);
        Totems.CancelActive();
    }
}

// Queues the tip event and pauses the sand. TutorialNumber and TutorialStep are recorded so that
// SelectTutorialTip can offer the tip's next step later.
void CPlayField::PostResult(int32_t tip, int32_t step) {
    CFieldEvent& e = QueueEvent(CFieldEvent::kTutorialTip, step);
    e.Extra = tip;
    if (CSandbox* sandbox = DuneSandbox(Dune))
        sandbox->Running = 0;
    TutorialNumber = tip;
    TutorialStep = step;
    TutorialTimer = 0.0f;
}

// The stable sort keeps all other events first, in their queued order, followed by level complete,
// then no moves, then sand run out.
int32_t CPlayField::ReorderEvents() {
    auto rank = [](const CFieldEvent& e) {
        switch (e.Kind) {
        case CFieldEvent::kLevelComplete: return 1;
        case CFieldEvent::kNoMoves: return 2;
        case CFieldEvent::kSandRunOut: return 3;
        default: return 0;
        }
    };
    std::stable_sort(Events.begin(), Events.end(),
                     [&](const CFieldEvent& a, const CFieldEvent& b) { return rank(a) < rank(b); });
    return static_cast<int32_t>(Events.size());
}

// Shows nothing when a run of three already lies on the board. Otherwise it puts one marker a
// little above each cell of each possible move. Example: two moves sharing a cell give three
// markers, not four.
void CPlayField::ShowAllMoves() {
    BuildMatchMatrix();
    if (MatchFinder.HasRun(3, 0))
        return;
    std::vector<CMatchMove> moves;
    MatchFinder.ListMoves(moves, 3, 0);
    std::vector<CAdviserPoint> points;
    auto add = [&](int32_t column, int32_t row) {
        const CVector3 p = CellToWorld(column, row, true);
        const float x = p.X;
        const float y = p.Y + 0.3f * CellHeight;
        for (const CAdviserPoint& q : points)
            if (q.X == x && q.Y == y)
                return;
        points.push_back(CAdviserPoint{x, y, 0.0f});
    };
    for (const CMatchMove& m : moves) {
        add(m.Column1, m.Row1);
        add(m.Column2, m.Row2);
    }
    Adviser.ShowHint(points);
}

// Returns a tip number, or 0 for none, and writes its step. Continuations of tips 1, 6 and 7 come
// before any other check. Fresh tips follow in the priority order below.
int32_t CPlayField::SelectTutorialTip(int32_t& step) {
    // Without a tutorial record the tips are off.
    if (!Tutorial || Tutorial->Switch(CProfileSettings::kTipsOnSwitch) == 0)
        return 0;
    auto seen = [&](int32_t tip) {
        // Tip 1 reads the first tip switch, tip 2 the next one, and so on.
        return Tutorial->Switch(CProfileSettings::kFirstTipSwitch + tip - 1) != 0;
    };
    if (TutorialNumber == 1 && TutorialStep == 2) {
        step = 4;
        return 1;
    }
    if (TutorialNumber == 6 && TutorialStep == 2) {
        step = 4;
        return 6;
    }
    if (TutorialNumber == 7) {
        if (TutorialStep == 0 || TutorialStep == 4 || TutorialStep == 8) {
            // Tip 7 steps 0, 4 and 8 move on to 2, 6 and 10.
            step = TutorialStep + 2;
            return 7;
        }
        return 0;
    }
    // Fresh tips need ordinary play, an idle board that takes input, and a level still running.
    if (TutorialNumber != 0 || GameMode != 0 || Busy != 0 || InputOpen == 0 || LevelOver != 0)
        return 0;

    auto anyCap = [&](auto test) {
        for (int32_t r = 0; r < Rows; ++r)
            for (int32_t c = 0; c < Columns; ++c) {
                const CSharedPtr<CCap>& cap = CapAt(c, r);
                if (!cap.IsNull() && test(*cap))
                    return true;
            }
        return false;
    };
    if (LevelNumber == 1) {
        if (!seen(1)) {
            step = 0;
            return 1;
        }
        if (!seen(2)) {
            if (anyCap([](const CCap& cap) { return cap.Dark > 0; })) {
                step = 0;
                return 2;
            }
            // Until tip 2 is seen, level 1 shows no later tips. Tip 2 waits for a dark cap.
            return 0;
        }
    }
    const float playTime = Counters.Sets[2].GetFloat(1);
    // Tip 4 needs 30 of the counter read above. Tip 5 needs 60 of it and level 2 or higher.
    if (!seen(4) && playTime >= 30.0f) {
        step = 0;
        return 4;
    }
    if (LevelNumber >= 2 && !seen(5) && playTime >= 60.0f) {
        step = 0;
        return 5;
    }
    // The invalid-move tip appears at most three times. Each showing clears the flag, so one bad
    // move asks only once.
    if (InvalidMove != 0 && !seen(3) && InvalidMoveTips < 3) {
        ++InvalidMoveTips;
        InvalidMove = 0;
        step = 0;
        return 3;
    }
    if (LevelNumber == 2 && !seen(6)) {
        step = 0;
        return 6;
    }
    if (LevelNumber > 5 && !seen(8)) {
        if (anyCap([](const CCap& cap) { return cap.LockCount > 0; })) {
            step = 0;
            return 8;
        }
        // From level 6 on, while tip 8 is unseen, returning here also holds back tip 9.
        return 0;
    }
    if (LevelNumber < 14)
        return 0;
    // Only from level 14 on, and only when a cap of colour 98 or above lies on the board.
    if (!seen(9) && anyCap([](const CCap& cap) { return cap.Colour >= 98; })) {
        step = 0;
        return 9;
    }
    return 0;
}
