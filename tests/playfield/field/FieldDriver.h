#pragma once
// A stand-in for the game object around one play field: it builds the field on
// the recording back end with its managers, writes and loads level files,
// places exact boards, feeds clicks and swaps, runs frames with a fixed time
// step from a fixed seed, and dispatches the field's events as the game would.
// The rule tests extend it (playfield/rules/RulesDriver.h).
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bonuses/BonusManager.h"
#include "effects/DuneEffect.h"
#include "effects/QuestFieldLayout.h"
#include "effects/Sandbox.h"
#include "engine/IndexBuffer.h"
#include "engine/RenderDevice.h"
#include "engine/VertexBuffer.h"
#include "platform/Rand15.h"
#include "playerdata/QuestState.h"
#include "playfield/CapSlot.h"
#include "playfield/CapsManager.h"
#include "playfield/GemsBar.h"
#include "playfield/LevelDesc.h"
#include "playfield/PlayField.h"
#include "playfield/TerminatorManager.h"
#include "support/CapturedLog.h"
#include "support/RecordingScene.h"
#include "totems/LevelParams.h"

namespace fieldtest {

// A board written as 8 rows of 8 characters: '0'..'6' a cap of that colour,
// 's' steel, '.' an empty cell.
using BoardRows = std::array<std::string, 8>;

// Colour (c + 3 r) mod 5 in every cell: no ready row and no move at all.
inline BoardRows DeadBoard() {
    return {"01234012", "34012340", "12340123", "40123401",
            "23401234", "01234012", "34012340", "12340123"};
}

class FieldDriver {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    explicit FieldDriver(uint32_t seed = 12345) {
        Rand15::Global().Seed(seed);

        api_ = testsupport::MakeRecordingApi();
        device_ = CSharedPtr<CRenderDevice>(new CRenderDevice(api_.get(), 0));
        testsupport::CreateWindowed(*device_);
        caps_ = CSharedPtr<CCapsManager>(
            new CCapsManager(device_, CSharedPtr<CVertexBuffer>(), CSharedPtr<CIndexBuffer>()));

        params_.Speed = 0.0f;  // no draining sand box unless a test asks
        field_.reset(new CPlayField(caps_, &layout_, &motion_, &params_, &aux_));
        terminators_ = CSharedPtr<CTerminatorManager>(new CTerminatorManager(
            1.0f, field_->CapListForTerminators(), CSharedPtr<CParticleSystemsManager>(),
            CSharedPtr<CQuadLayer>(), CSharedPtr<CQuadLayer>(), CSharedPtr<CSpriteLayer>()));
        field_->AttachTerminators(terminators_);
        field_->AttachBonuses(CSharedPtr<CBonusManager>(new CBonusManager(
            CBonusContext{bonusConfigs_.Gems, bonusConfigs_.Bonus, field_->Grid()})));
        field_->AttachGemsBar(CSharedPtr<CGemsBar>(new CGemsBar()));
        field_->AttachCapSlot(CSharedPtr<CCapSlot>(new CCapSlot()));
    }

    virtual ~FieldDriver() {
        field_.reset();
        terminators_ = CSharedPtr<CTerminatorManager>();
        caps_ = CSharedPtr<CCapsManager>();
        device_ = CSharedPtr<CRenderDevice>();
        api_.reset();
    }
    FieldDriver(const FieldDriver&) = delete;
    FieldDriver& operator=(const FieldDriver&) = delete;

    CPlayField& Field() { return *field_; }
    CLevelParams& Params() { return params_; }
    CFieldMotion& Motion() { return motion_; }
    CGameAux& Aux() { return aux_; }
    const CQuestFieldLayout& Layout() const { return layout_; }
    CTerminatorManager& Terminators() { return *terminators_; }
    CBonusManager& Bonuses() { return *field_->GetBonuses(); }
    testsupport::TempDir& Dir() { return dir_; }
    CSandbox* Sandbox() { return field_->GetDune().IsNull() ? nullptr : field_->GetDune()->Sandbox.Get(); }

    // The level start of the game object: colours, level file (when given),
    // reset, board shown and play opened.
    int32_t StartLevel(int32_t level, const std::string& levelText = std::string(),
                       int32_t hard = 0) {
        CPlayField& f = *field_;
        f.StartLevel({.Level = level, .HardMode = hard});
        int32_t read = 1;
        if (!levelText.empty())
            read = f.LoadLevel(dir_.Write("l" + std::to_string(level) + ".lvl", levelText));
        f.Reset(0);
        f.Show(true, 1, 0.0f);
        f.SetActive(false);
        return read;
    }

    // Puts caps exactly as written; every placed cap rests in its cell. The
    // board is laid as the game lays an exact one, from a saved quest's
    // record: taken in by the refill step (the fills after it are drawn at
    // random), the caps dropped in with play held so that nothing of the case
    // happens before its own first step, and the cells written empty cleared
    // by single-cell removals run to their end. With `chain`, the board is
    // left as a cascade of that many groups leaves it, counted as the frame
    // counts them: groups of three laid in columns 0 and 1, up to four at a
    // time, resolved and scored with play held, before the cells they emptied
    // take what is written. The case's random sequence stays as it was.
    void PlaceBoard(const BoardRows& rows, int32_t chain = 0) {
        CPlayField& f = *field_;
        const uint32_t random = Rand15::Global().State();
        const bool open = f.GetInputOpen() != 0 && f.GetBusy() == 0;
        if (f.GetCapList().Count() != 0)
            f.ClearBonusGames();
        // A cell written empty first takes the dead board's cap.
        BoardRows board = rows;
        std::vector<std::pair<int32_t, int32_t>> empty;
        for (int32_t r = 0; r < 8; ++r) {
            std::string& line = board[static_cast<size_t>(r)];
            line.resize(8, '.');
            for (int32_t c = 0; c < 8; ++c)
                if (line[static_cast<size_t>(c)] == '.') {
                    empty.emplace_back(c, r);
                    line[static_cast<size_t>(c)] = DeadBoard()[static_cast<size_t>(r)][static_cast<size_t>(c)];
                }
        }
        for (;;) {
            const int32_t groups = std::min(chain, 4);
            BoardRows laid = board;
            for (int32_t g = 0; g < groups; ++g)
                for (int32_t r = 3 * (g / 2); r < 3 * (g / 2) + 3; ++r)
                    laid[static_cast<size_t>(r)][static_cast<size_t>(g % 2)] = g == 0 || g == 3 ? '5' : '6';
            Fill(laid);
            if (groups == 0)
                break;
            if (f.RecheckBoard() != groups)
                ADD_FAILURE() << "the chain's groups were not found";
            RunHeldRemovals();
            chain -= groups;
        }
        for (const auto& [c, r] : empty)
            f.RemoveSingleCell(c, r, 1);
        RunHeldRemovals();
        if (open)
            f.SetActive(false);
        if (!AllLanded() || f.GetSource() != CPlayField::kRandomFill)
            ADD_FAILURE() << "the board was not laid";
        Rand15::Global().Seed(random);
    }

    CSharedPtr<CCap> Cap(int32_t c, int32_t r) { return field_->CapAt(c, r); }

    // One frame of the game object: update, reorder, dispatch, empty.
    void Frame(float dt = kDt) {
        CPlayField& f = *field_;
        f.Update(dt, 10000.0f, 10000.0f);
        f.ReorderEvents();
        for (const CFieldEvent& e : f.GetEvents()) {
            events.push_back(e);
            if (e.Kind == CFieldEvent::kNoMoves && rebuildOnNoMoves) {
                f.RebuildBoard(rebuildDelay, 30);
                reopenIn = rebuildDelay + 0.05f;
            }
            if (e.Kind == CFieldEvent::kLevelComplete)
                ++levelsCompleted;
        }
        f.DropEvents();
        if (reopenIn > 0.0f) {
            reopenIn -= dt;
            if (reopenIn <= 0.0f)
                f.SetActive(false);
        }
        ++frames;
    }

    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }

    // True when nothing moves, no removal runs and every cell holds a cap.
    virtual bool Settled() {
        CPlayField& f = *field_;
        if (!f.IsIdle(true))
            return false;
        for (const auto& cap : f.GetCapList().GetCaps())
            if (!cap.IsNull() && cap->Kind == CBoardElement::kBoardCap && cap->Landed == 0)
                return false;
        f.BuildMatchMatrix();
        return f.GetMatchFinder().HasRun(3, 0) == 0;
    }

    // Runs frames until the board settles; false when it does not within the
    // limit.
    bool RunUntilSettled(int maxFrames = 3000) {
        for (int i = 0; i < maxFrames; ++i) {
            Frame();
            if (Settled() && reopenIn <= 0.0f)
                return true;
        }
        return false;
    }

    // A left click on a cell as the game handles it: select, or swap with the
    // selected neighbour.
    void Click(int32_t column, int32_t row) {
        CPlayField& f = *field_;
        const CVector3 p = f.CellToWorld(column, row, true);
        int32_t c = -1, r = -1;
        if (!f.WorldToCell(p.X, p.Y, c, r) || !f.IsCellSelectable(c, r))
            return;
        CCapSlot& slot = *f.GetCapSlot();
        if (slot.Cap.IsNull()) {
            slot.Select(f.CapAt(c, r));
            return;
        }
        const int32_t sc = slot.Cap->Column, sr = slot.Cap->Row;
        if (std::abs(sc - c) + std::abs(sr - r) == 1) {
            slot.Clear();
            f.SwapCaps(sc, sr, c, r, 0);
        } else {
            slot.Select(f.CapAt(c, r));
        }
    }

    int CountEvents(int32_t kind) const {
        int n = 0;
        for (const CFieldEvent& e : events)
            if (e.Kind == kind)
                ++n;
        return n;
    }
    const CFieldEvent* LastEvent(int32_t kind) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->Kind == kind)
                return &*it;
        return nullptr;
    }

    // Number of caps of the board for which the test holds.
    template <class Test> int CountCaps(Test test) {
        int n = 0;
        for (const auto& row : field_->GetBoard())
            for (const auto& cap : row)
                if (!cap.IsNull() && test(*cap))
                    ++n;
        return n;
    }

    std::vector<CFieldEvent> events;
    bool rebuildOnNoMoves = true;
    float rebuildDelay = 0.25f; // the board rebuild after "no moves"; play reopens 0.05 s later
    int levelsCompleted = 0;
    int frames = 0;
    float reopenIn = 0.0f;

protected:
    // The empty cells filled as written through the refill step, and the caps
    // dropped in with play held.
    void Fill(const BoardRows& rows) {
        CPlayField& f = *field_;
        placed_.ClearBoard();
        for (int32_t r = 0; r < 8; ++r)
            for (int32_t c = 0; c < 8; ++c) {
                const char ch = rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
                placed_.CellGrids[CQuestState::kColourGrid][static_cast<size_t>(r)][static_cast<size_t>(c)] =
                    ch == 's' ? CQuestState::kSteelCode : ch - '0' + 1;
            }
        // The refill waits for an idle totem panel: one the case keeps busy
        // is idle while the board is laid and busy again with what it held.
        CTotemPanel& panel = f.GetTotems();
        const int32_t ready = panel.Ready;
        const auto requests = panel.Requests;
        panel.Ready = 1;
        panel.ClearRequests();
        f.SetActive(false);
        f.RestoreSavedBoard(placed_, f.GetGemsToCollect(), f.GetGemPool());
        Settle(0.0f);
        panel.Ready = ready;
        panel.Requests = requests;
        f.SetActive(true);
        for (int i = 0; i < 600 && !AllLanded(); ++i)
            Settle(kDt);
    }
    // The removals under way run to their end and are scored, play held.
    void RunHeldRemovals() {
        for (int i = 0; i < 600 && !(terminators_->Live.empty() && terminators_->Finished.empty()); ++i)
            Settle(kDt);
    }
    // A frame of the field whose events are not the case's.
    void Settle(float dt) {
        field_->Update(dt, 10000.0f, 10000.0f);
        field_->DropEvents();
    }
    bool AllLanded() const {
        for (const auto& cap : field_->GetCapList().GetCaps())
            if (!cap.IsNull() && cap->Kind == CBoardElement::kBoardCap && cap->Landed == 0)
                return false;
        return true;
    }

    testsupport::TempDir dir_;
    testsupport::CapturedLog log_{dir_};
    testsupport::ApiPtr api_;
    CSharedPtr<CRenderDevice> device_;
    CSharedPtr<CCapsManager> caps_;
    CQuestFieldLayout layout_;
    CFieldMotion motion_;
    CLevelParams params_;
    CGameAux aux_;
    CBonusConfigs bonusConfigs_;
    std::unique_ptr<CPlayField> field_;
    CSharedPtr<CTerminatorManager> terminators_;
    CQuestState placed_;  // the record of the last board placed (read by the field's fill)
};

} // namespace fieldtest
