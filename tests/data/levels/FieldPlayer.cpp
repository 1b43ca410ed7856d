/*
 * Drives one real play field through a whole level for the level tests. Start loads the level file
 * into the field; Play then alternates between running frames until the board rests and letting
 * the bot pick a swap from the field's match finder. Frame is the only place that reads field
 * events, so it alone counts rebuilds and notices completion. Start must come before Play, and
 * Field lets a test step the same field itself.
 */
#include "FieldPlayer.h"

#include <algorithm>

#include "bonuses/BonusManager.h"
#include "playfield/CapSlot.h"
#include "playfield/GemsBar.h"
#include "playfield/PlayField.h"
#include "playfield/TerminatorManager.h"
#include "playfield/field/FieldDriver.h"

namespace levels {

namespace {

// A board that does not come to rest within this much simulated time is stuck.
constexpr double kSettleSeconds = 30.0;

} // namespace

// The field driver and the random state used for the bot's tie breaks both come from the one seed.
FieldPlayer::FieldPlayer(uint32_t seed)
    : Driver_(std::make_unique<fieldtest::FieldDriver>(seed)),
      TieState_(seed * 0x9E3779B97F4A7C15ull + 3) {}

FieldPlayer::~FieldPlayer() = default;

CPlayField& FieldPlayer::Field() {
    return Driver_->Field();
}

// Returns what LoadLevel reported for the file, which the tests expect to be 1. A level number
// below 1, such as the totem level's 0, is started as level 1. The run state is cleared here, so a
// player can be started again.
int32_t FieldPlayer::Start(const LoadedLevel& level, bool hard) {
    CPlayField& f = Driver_->Field();
    f.StartLevel({.Level = level.Level > 0 ? level.Level : 1, .HardMode = hard ? 1 : 0});
    const int32_t read = f.LoadLevel(LevelPath(level.Name));
    f.Reset(0);
    f.Show(true, 1, 0.0f);
    f.SetActive(false);
    Complete_ = false;
    NoMoves_ = 0;
    ReopenIn_ = 0.0f;
    return read;
}

// Each event of this update is handled once and then dropped. A no-moves event starts a rebuild
// and keeps ReopenIn_ above zero for 0.3 s, counted down by dt each frame.
void FieldPlayer::Frame(float dt) {
    CPlayField& f = Driver_->Field();
    f.Update(dt, 10000.0f, 10000.0f);
    f.ReorderEvents();
    for (const CFieldEvent& e : f.GetEvents()) {
        if (e.Kind == CFieldEvent::kNoMoves) {
            // The game shows "NO MOVES!" and rebuilds; play reopens after it.
            f.RebuildBoard(0.25f, 30);
            ReopenIn_ = 0.3f;
            ++NoMoves_;
        } else if (e.Kind == CFieldEvent::kLevelComplete) {
            Complete_ = true;
        }
    }
    f.DropEvents();
    if (ReopenIn_ > 0.0f) {
        ReopenIn_ -= dt;
        if (ReopenIn_ <= 0.0f)
            f.SetActive(false);
    }
}

bool FieldPlayer::Settled() {
    // Play is open again and the board is at rest.
    return ReopenIn_ <= 0.0f && Driver_->Field().GetInputOpen() != 0 && Driver_->Settled();
}

// Advances t by kDt a frame until the board rests. Completion, a reached goal or the limit also
// return true, so Play's loop can end on its own test. Only 30 simulated seconds without rest is a
// failure, with the reason in Trouble_: from t = 100 it waits at most until t = 130.
bool FieldPlayer::RunUntilSettled(double& t, double limit) {
    const double until = t + kSettleSeconds;
    while (!Settled()) {
        if (Complete_ || Driver_->Field().GetGemsToCollect() <= 0 || t >= limit)
            return true;
        if (t >= until) {
            Trouble_ = "the board did not come to rest within " + std::to_string(kSettleSeconds) +
                       " simulated seconds";
            return false;
        }
        Frame(kDt);
        t += kDt;
    }
    return true;
}

std::string FieldPlayer::Describe() const {
    const CPlayField& f = Driver_->Field();
    std::string out;
    for (int32_t r = 0; r < f.GetRows(); ++r) {
        for (int32_t c = 0; c < f.GetColumns(); ++c) {
            const CSharedPtr<CCap>& cap = f.CapAt(c, r);
            if (cap.IsNull()) {
                out += ".  ";
                continue;
            }
            // Three characters a cell: the colour digit or 's', then '*' for a gem, else the chain
            // count capped at 9, else a blank. A steel cap with 12 chains prints "s9 ".
            out += cap->IsSteel() ? 's' : static_cast<char>('0' + cap->Colour);
            out += cap->Gem ? '*' : cap->LockCount > 0 ? static_cast<char>('0' + std::min(cap->LockCount, 9)) : ' ';
            out += ' ';
        }
        out += '\n';
    }
    out += "gems to collect " + std::to_string(f.GetGemsToCollect()) + ", in the pool " + std::to_string(f.GetGemPool()) + "\n";
    return out;
}

SimResult FieldPlayer::Play(double secondsLimit, const SimTiming& timing, SimBot bot) {
    CPlayField& f = Driver_->Field();
    SimResult out;
    out.GemsGoal = f.GetGemsToCollect();
    out.BoardBuilt = true;
    // Returns a double in [0, 1): the state steps by a fixed constant, is mixed by shifts and
    // multiplications, and the top bits left after the shift by 11 are scaled below 1.
    auto random = [this] {
        uint64_t z = (TieState_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
    };

    double t = 0.0;
    // If the first board never rests, only GemsGoal and BoardBuilt are filled in.
    if (!RunUntilSettled(t, secondsLimit))
        return out;
    for (const auto& row : f.GetBoard())
        for (const auto& cap : row) {
            if (cap.IsNull())
                continue;
            out.StartGems += cap->Gem ? 1 : 0;
            out.StartChains += cap->LockCount > 0 ? 1 : 0;
            out.StartSteel += cap->IsSteel() ? 1 : 0;
        }

    while (!Complete_ && f.GetGemsToCollect() > 0 && t < secondsLimit) {
        if (!RunUntilSettled(t, secondsLimit))
            break;
        if (Complete_ || f.GetGemsToCollect() <= 0 || t >= secondsLimit)
            break;
        // The match matrix is built from the settled board before the bot reads the match finder.
        f.BuildMatchMatrix();
        GemMap gems{};
        for (int32_t r = 0; r < kBoardSide; ++r)
            for (int32_t c = 0; c < kBoardSide; ++c) {
                const CSharedPtr<CCap>& cap = f.CapAt(c, r);
                if (!cap.IsNull() && cap->Gem)
                    gems[static_cast<size_t>(r)][static_cast<size_t>(c)] = cap->LockCount > 0 ? 2 : 1;
            }
        CMatchMove move;
        if (!ChooseBotMove(f.GetMatchFinder(), gems, bot, random, move)) {
            // No move: the field's own test reports it and the board is rebuilt.
            Frame(kDt);
            t += kDt;
            continue;
        }
        t += timing.ThinkSeconds;
        f.SwapCaps(move.Column1, move.Row1, move.Column2, move.Row2, 0);
        ++out.Moves;
        Frame(kDt);
        t += kDt;
    }
    out.Seconds = t;
    // Clamped at zero so that an overshoot cannot count more than GemsGoal. SecondsToGoal is
    // written only when the goal was reached.
    out.GemsCollected = out.GemsGoal - std::max(f.GetGemsToCollect(), 0);
    if (f.GetGemsToCollect() <= 0)
        out.SecondsToGoal = t;
    out.Rebuilds = NoMoves_;
    return out;
}

} // namespace levels
