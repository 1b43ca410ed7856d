// One frame of the play field: shake, cap motions, the swap check and the
// cascades, the sand box, the totems, the scoring of finished removals, the
// refill and the level goal, the bonuses, the adviser, the bonus-level
// challenges and the quarter-second test for a board without moves.
#include <algorithm>

#include "audio/SoundBank.h"
#include "bonuses/BonusManager.h"
#include "effects/DuneEffect.h"
#include "effects/QuestFieldLayout.h"
#include "effects/Sandbox.h"
#include "engine/PlayFieldStore.h"
#include "playfield/ArcadeGame.h"
#include "playfield/BlinkerGame.h"
#include "playfield/CapSlot.h"
#include "playfield/CapsManager.h"
#include "playfield/ComboStyles.h"
#include "playfield/GemsBar.h"
#include "playfield/GridCell.h"
#include "playfield/MemoryGame.h"
#include "playfield/PlayField.h"
#include "playfield/TerminatorManager.h"
#include "playfield/ThimblesGame.h"
#include "totems/LevelParams.h"

namespace {

// Returns the dune's sand box as a pointer the caller does not own, or null when either the dune
// or its sand box is missing, so every caller checks it before use.
CSandbox* SandboxOf(const CSharedPtr<CDuneEffect>& dune) {
    if (dune.IsNull() || dune->Sandbox.IsNull())
        return nullptr;
    return dune->Sandbox.Get();
}

} // namespace

// Shake.Update reports whether the shake moved this frame; when it neither moved nor is still
// active, nothing is repositioned. On the frame it stops, Active is false, so the offset stays
// zero and every position returns to its base.
void CPlayField::UpdateShake(float dt) {
    const int32_t moved = Shake.Update(dt);
    if (!moved && !Shake.Active)
        return;
    float offset[3] = {0.0f, 0.0f, 0.0f};
    if (Shake.Active)
        Shake.Offset(offset);
    // The caps' origin takes half the offset while the store, sand box and gems bar take the whole
    // of it. For example, an offset x of 4 puts Origin x at BaseOrigin + 2 and Store x at
    // BaseOrigin + 4.
    for (int i = 0; i < 3; ++i)
        Origin[i] = BaseOrigin[i] + 0.5f * offset[i];
    RoundOrigin();
    if (!Store.IsNull())
        for (int i = 0; i < 3; ++i)
            Store->Offset[i] = BaseOrigin[i] + offset[i];
    // Only the x and y of the sand rectangle follow the shake; its other three values come from
    // the layout unchanged.
    if (!Dune.IsNull() && Layout)
        Dune->SetBox(Layout->SandRect[0] + offset[0], Layout->SandRect[1] + offset[1],
                     Layout->SandRect[2], Layout->SandRect[3], Layout->SandRect[4]);
    if (!GemsBar.IsNull() && !Store.IsNull())
        GemsBar->Place(Store->Offset[0], Store->Offset[1], Store->Offset[2]);
    // The cap list gets the new origin last, after RoundOrigin has adjusted it.
    CapList.SetOrigin(Origin[0], Origin[1], Origin[2], 1);
}

void CPlayField::ClipToBoard() {
    // Away from the main board, or without a store, the popup ceiling and the cap clip are both
    // cleared, so nothing is cut off.
    if (FieldState != kMainBoard || Store.IsNull()) {
        Popups.ClearCeiling();
        if (!CapsManager.IsNull())
            CapsManager->ClearClip();
        return;
    }
    // The frame's picture is laid out from the board's top-left corner, its
    // opening one cell grid wide and high; the rails stand round it.
    const float left = Store->Offset[0], top = Store->Offset[1];
    Popups.SetCeiling(top);
    if (CapsManager.IsNull())
        return;
    // The clip runs right and down from the store offset: right = left + scale x * columns * cell
    // width, bottom = top - scale y * rows * cell height. For example, 8 columns of width 64 at
    // scale 1 give right = left + 512.
    CapsManager->SetClip(left, top,
                         left + Store->Scale[0] * static_cast<float>(Columns) * CellWidth,
                         top - Store->Scale[1] * static_cast<float>(Rows) * CellHeight);
}

void CPlayField::LandFinishedMotions(float dt, float pointerX, float pointerY) {
    CapList.Update(dt, pointerX, pointerY);
    // Removing a cap from the list must not disturb the walk.
    const std::vector<CCapMotionEnd> ended = CapList.GetFinished();
    for (const CCapMotionEnd& end : ended) {
        if (end.Cap.IsNull())
            continue;
        CCap& cap = *end.Cap;
        // Every ended move puts the cap at rest, but only board caps go further. A cap that fell
        // into a cell is marked Landed, which RunRefillStep waits for. A cap that left the board
        // has its bonus removed from the manager first, then leaves the list.
        if (end.Kind == CCapList::kMoveEnded) {
            cap.State = CBoardElement::kAtRest;
            if (cap.Kind != CBoardElement::kBoardCap)
                continue;
            if (cap.MotionPurpose == CCap::kFallIntoCell) {
                cap.Landed = 1;
            } else if (cap.MotionPurpose == CCap::kLeaveBoard) {
                if (!cap.Bonus.IsNull() && !Bonuses.IsNull())
                    Bonuses->RemoveBonus(cap.Bonus);
                CapList.Remove(end.Cap);
            }
        } else if (end.Kind == CCapList::kSwapEnded) {
            LandCap(end.Cap);
        }
    }
}

void CPlayField::UpdateSandbox(float dt) {
    CSandbox* sandbox = SandboxOf(Dune);
    if (!sandbox)
        return;
    sandbox->Update(dt);
    // Playing means input is open, nothing is busy and the level is not over. Only a full box on
    // the main board and the end of a frenzy wait for that; a full box in the memory game raises
    // its event regardless.
    const bool playing = InputOpen != 0 && Busy == 0 && LevelOver == 0;
    switch (sandbox->State) {
    case CSandbox::kEmpty:
        // An empty box switches the dune off only in frenzy mode.
        if (sandbox->Mode == CSandbox::kFrenzy)
            Dune->SetActive(0, 0.0);
        break;
    case CSandbox::kFull:
        if (FieldState == kMainBoard && playing)
            SetDuneActive(true);
        else if (FieldState == kMemory)
            QueueEvent(CFieldEvent::kSandFullMemory);
        break;
    case CSandbox::kFrenzyComplete:
        if (playing)
            QueueEvent(CFieldEvent::kSandRunOut);
        break;
    default:
        break;
    }
}

void CPlayField::ScoreFinishedGroups() {
    std::vector<CSharedPtr<CBonus>> bonusesMet;
    bonusesMet.reserve(40);
    int32_t largestChain = 0;
    const CSandbox* sandbox = SandboxOf(Dune);
    // The walk keeps its own handles: dropping sand may not change the list,
    // but the finished terminators must live until they are scored.
    const std::vector<CSharedPtr<CTerminator>> finished = Terminators->Finished;
    // Each gi indexes the member Finished list as well, which DropRemovalSand reads, because
    // nothing changes that list before it is cleared below.
    for (size_t gi = 0; gi < finished.size(); ++gi) {
        if (finished[gi].IsNull())
            continue;
        const CTerminator& g = *finished[gi];
        const auto cells = static_cast<int32_t>(g.Group.Cells.size());
        const auto caps = static_cast<int32_t>(g.Tokens.size());
        const auto bonuses = static_cast<int32_t>(g.Group.Bonuses.size());

        if (SandOn && LevelParams)
            DropRemovalSand(static_cast<int32_t>(gi),
                            LevelParams->SandForRemoval(cells, 1, bonuses, 0));

        std::vector<CScoreBonusMark> scoreMarks;
        int32_t factor = 0;
        for (size_t i = 0; i < g.Tokens.size(); ++i) {
            const CSharedPtr<CCap>& cap = g.Tokens[i];
            if (cap.IsNull() || cap->Bonus.IsNull())
                continue;
            // Only a cap removed outright hands on its bonus; a cap that only lost a chain keeps
            // its bonus.
            if (i >= g.RemovalFlags.size() || g.RemovalFlags[i] == 0)
                continue;
            const CSharedPtr<CBonus>& bonus = cap->Bonus;
            // A bonus is recorded once however many groups reach it, so it is activated only once.
            if (std::find(bonusesMet.begin(), bonusesMet.end(), bonus) == bonusesMet.end())
                bonusesMet.push_back(bonus);
            if (bonus->Kind == CBonus::kScore) {
                // Factors add up, and the sum multiplies the points after any frenzy doubling. For
                // example, factors 2 and 3 on 60 points in frenzy give 60 * 2 * 5 = 600.
                const int32_t f = CLevelRules::ScoreBonusFactor(bonus->Param);
                factor += f;
                scoreMarks.push_back(CScoreBonusMark{bonus->Pos[0], bonus->Pos[1], bonus->Pos[2], f});
            }
        }

        // ChainCounter is never reset here, so it carries over between frames. largestChain keeps
        // the highest value of 2 or more reached in this call, and one combo sound plays for it
        // after the loop.
        if (LevelParams && LevelParams->IsChainStep(caps)) {
            ++ChainCounter;
            if (ChainCounter >= 2)
                largestChain = std::max(largestChain, ChainCounter);
        }
        int32_t style = 0;
        // Without level parameters a removal scores a flat 50 with style 0.
        int32_t points = LevelParams ? LevelParams->RemovalScore(caps, ChainCounter, bonuses, style)
                                     : 50;
        if (sandbox && sandbox->Mode == CSandbox::kFrenzy) {
            points *= 2;
            if (caps > 2)
                Shake.Start(1.5f);
        }
        Counters.AddToSets(ChainCounter, 8);
        Counters.AddToSets(caps, 9);

        const CVector3 at = GetCellsCentre(g.Group.Cells, true);
        CSharedPtr<CPopup> popup;
        if (factor > 0) {
            Popups.SpawnMultiplierPopup(popup, points, factor, scoreMarks, at.X, at.Y,
                                        Popups.StyleTable().Depth);
            points *= factor;
        } else {
            Popups.SpawnNumberPopup(popup, points, style, at.X, at.Y, Popups.StyleTable().Depth);
        }
        // Set 0 receives the points after multiplication, the same amount the popup shows.
        Counters.AddToSets(points, 0);
    }
    // The member list is cleared only now; until this point the copy kept its terminators alive.
    Terminators->Finished.clear();

    if (largestChain >= 2 && !SoundBank.IsNull())
        SoundBank->PlayCombo(largestChain);
    if (!Bonuses.IsNull() && !bonusesMet.empty()) {
        // This walks a copy of the manager's list, in the manager's order. Bonuses that were met
        // but are no longer held by the manager are not activated.
        const std::vector<CSharedPtr<CBonus>> live = Bonuses->Bonuses;
        for (const CSharedPtr<CBonus>& bonus : live)
            if (std::find(bonusesMet.begin(), bonusesMet.end(), bonus) != bonusesMet.end())
                ActivateBonus(bonus);
    }
    // The event is queued once per call, whatever the number of groups.
    QueueEvent(CFieldEvent::kRemovalFinished);
}

void CPlayField::RunRefillStep() {
    // A refill waits until all of these hold: no live or finished terminators, idle totems,
    // finished bonus effects and every board cap landed. A single cap still falling postpones it
    // to a later frame.
    if (!InputOpen || GameMode != 0 || FieldState != kMainBoard)
        return;
    if (!Terminators.IsNull() && (!Terminators->Live.empty() || !Terminators->Finished.empty()))
        return;
    if (!Totems.IsIdle())
        return;
    if (!Bonuses.IsNull() && !Bonuses->AreEffectsDone())
        return;
    for (const CSharedPtr<CCap>& cap : CapList.GetCaps())
        if (!cap.IsNull() && cap->Kind == CBoardElement::kBoardCap && cap->Landed == 0)
            return;

    bool anyEmpty = false;
    // The scan stops at the first empty cell; the break leaves the column loop and the row
    // condition ends the outer loop.
    for (int32_t r = 0; r < Rows && !anyEmpty; ++r)
        for (int32_t c = 0; c < Columns; ++c)
            if (CapAt(c, r).IsNull()) {
                anyEmpty = true;
                break;
            }

    // On a full board, a nonzero RecheckBoard result ends the step first; only after that are the
    // goal and the tutorial tips considered.
    if (!anyEmpty) {
        if (RecheckBoard() != 0)
            return;
        if (IsGoalReached()) {
            FinishLevel();
            return;
        }
        int32_t step = 0;
        const int32_t tip = SelectTutorialTip(step);
        if (tip != 0)
            PostResult(tip, step);
        return;
    }
    // A board from a non-random source is rebuilt with (1, 1) and the source is reset, so later
    // refills are random. Reaching the goal with cells empty ends the level without refilling.
    if (Source != kRandomFill) {
        BuildBoard(1, 1);
        Source = SourceAux = 0;
    } else if ((TutorialNumber == 1 && TutorialStep == 2) ||
               (TutorialNumber == 6 && TutorialStep == 2) ||
               (TutorialNumber == 7 && TutorialStep == 4)) {
        BuildBoard(1, 1);
    } else if (IsGoalReached()) {
        FinishLevel();
    } else {
        BuildBoard(0, 0);
    }
}

void CPlayField::RunChallenges(float dt) {
    // Challenges run only in game mode 0, away from the main board and while not busy.
    if (GameMode != 0 || FieldState == kMainBoard || Busy)
        return;
    auto popup = [&](int32_t points, float x, float y) {
        CFieldEvent& e = QueueEvent(CFieldEvent::kScorePopup, points);
        e.X = x;
        e.Y = y;
    };
    switch (FieldState) {
    case kMemory: {
        if (Memory.IsNull())
            return;
        CMemoryGame& game = *Memory;
        const int32_t result = game.Update(dt);
        // A found pair shows two 100-point popups, one at each card. The last pair also finishes
        // the bonus game with 100.
        if (result == CMemoryGame::kLastPairFound || result == CMemoryGame::kPairFound) {
            popup(100, game.PairPosition[0], game.PairPosition[1]);
            popup(100, game.PairPosition[2], game.PairPosition[3]);
            if (result == CMemoryGame::kLastPairFound)
                QueueEvent(CFieldEvent::kBonusGameFinished, 100);
        } else if (result == CMemoryGame::kBoardCleared) {
            QueueEvent(CFieldEvent::kBonusGameRound);
        }
        break;
    }
    case kArcade:
        if (!Arcade.IsNull() && Arcade->Update(dt) == CArcadeGame::kOver)
            QueueEvent(CFieldEvent::kBonusGameRound);
        break;
    case kThimbles: {
        if (Thimbles.IsNull())
            return;
        CThimblesGame& game = *Thimbles;
        const int32_t result = game.Update(dt);
        if (result == CThimblesGame::kCupOpen) {
            // Opening any cup finishes the game; only the token cup adds the 500-point popup.
            if (game.ClickedCup == CThimblesGame::kTokenCup) {
                const CSharedPtr<CGridCell> cup = game.Cup(CThimblesGame::kTokenCup);
                if (!cup.IsNull())
                    popup(500, cup->X, cup->Y);
            }
            QueueEvent(CFieldEvent::kBonusGameFinished);
        } else if (result == CThimblesGame::kShuffleEnded) {
            QueueEvent(CFieldEvent::kMessage, 1);
        } else if (result == CThimblesGame::kCupsGone) {
            QueueEvent(CFieldEvent::kBonusGameRound);
        }
        break;
    }
    case kBlinker: {
        if (Blinker.IsNull())
            return;
        CBlinkerGame& game = *Blinker;
        const int32_t result = game.Update(dt);
        if (result == CBlinkerGame::kCatch) {
            // A missing card puts the popup at 0, 0. The card's position is read before
            // ConfirmCatch is called.
            const CSharedPtr<CGridCell> card = game.OpenCardCell();
            const float x = card.IsNull() ? 0.0f : card->X;
            const float y = card.IsNull() ? 0.0f : card->Y;
            game.ConfirmCatch();
            popup(500, x, y);
            QueueEvent(CFieldEvent::kBonusGameFinished);
        } else if (result == CBlinkerGame::kMiss) {
            game.ConfirmMiss();
            PlayCue(SoundBank, ESound::Wrong);
            QueueEvent(CFieldEvent::kMessage, 2);
        } else if (result == CBlinkerGame::kCardsGone) {
            QueueEvent(CFieldEvent::kBonusGameRound);
        }
        break;
    }
    default:
        break;
    }
}

void CPlayField::RunNoMoveTest(float dt) {
    if (GameMode < 0 || GameMode > 2 || Busy || !InputOpen || LevelOver ||
        FieldState != kMainBoard)
        return;
    // The timer advances only while every condition above holds, and it resets to zero when it
    // fires, dropping the excess. For example, if the period were 0.25, three frames of 0.1 would
    // reach 0.3, run the test and restart from 0.
    NoMoveTimer += dt;
    if (NoMoveTimer < kNoMoveTestPeriod)
        return;
    NoMoveTimer = 0.0f;
    // The matrix is built only on an idle board, and kNoMoves is queued only when the board has
    // neither a run nor a move.
    if (!IsIdle(true))
        return;
    BuildMatchMatrix();
    if (!MatrixHasRun() && !MatrixHasMove())
        QueueEvent(CFieldEvent::kNoMoves);
}

void CPlayField::Update(float dt, float pointerX, float pointerY) {
    UpdateShake(dt);
    ClipToBoard();
    LandFinishedMotions(dt, pointerX, pointerY);
    CheckSwaps();

    if (!CapSlot.IsNull())
        CapSlot->Update(dt);
    if (!Store.IsNull())
        Store->Fade.Update(dt);

    // Sand box states are acted on only in game mode 0, but the dune itself updates in every mode.
    if (GameMode == 0)
        UpdateSandbox(dt);
    if (!Dune.IsNull())
        Dune->Update(dt);
    if (!GemsBar.IsNull())
        GemsBar->Update(dt);

    // Totem actions run before the terminators update, so removals they start advance in the same
    // frame. Scoring runs before RunRefillStep because the refill gives up while Finished is not
    // empty.
    if (Totems.Update(dt) > 0)
        ApplyTotemActions();

    if (!Terminators.IsNull()) {
        Terminators->Update(dt);
        if (!Terminators->Finished.empty())
            ScoreFinishedGroups();
    }

    RunRefillStep();

    if (!Bonuses.IsNull()) {
        Bonuses->Update(dt);
        ApplyBonusRequests();
    }

    // The adviser and the idle, move and tutorial timers advance only while input is open. A
    // negative adviser result shows every move.
    if (InputOpen) {
        if (Adviser.Update(dt) < 0)
            ShowAllMoves();
        IdleTimer += dt;
        MoveTimer += dt;
        TutorialTimer += dt;
    }

    RunChallenges(dt);

    if (!CapsManager.IsNull())
        CapsManager->SetLightPoint(pointerX, pointerY);

    RunNoMoveTest(dt);

    // Queued removal sounds play last, after every removal of the frame has been queued.
    if (!Terminators.IsNull())
        Terminators->PlayQueuedSounds();
}

// Off the board, only the totems and bonuses advance. Pending bonus requests are discarded instead
// of being applied as Update does.
void CPlayField::UpdateOffBoard(float dt) {
    Totems.Update(dt);
    if (!Bonuses.IsNull()) {
        Bonuses->Update(dt);
        Bonuses->Pending.clear();
    }
}
