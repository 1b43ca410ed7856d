/*
 * Runs a shell game on the board. SetUp deals the cups open, and Update then closes them, performs
 * SwapCount arcing swaps, waits for OnClick, reveals and flies the cups out. Cups is indexed by
 * cup and is never reordered, while Places maps each place to the cup standing there; a swap
 * changes only Places, so the token stays in cup kTokenCup wherever it moves. State and Phase
 * select the step, Timer times it, and Update returns the event code the caller acts on.
 */
#include "playfield/ThimblesGame.h"

#include <algorithm>
#include <cmath>

#include "engine/Random.h"

namespace {

constexpr int32_t kTokenPictures = 7;
constexpr float kSwapTimeBase = 0.75f;
constexpr float kSwapTimeGroupStep = 0.1f;
constexpr float kSwapPauseBase = 0.25f;
constexpr float kSpeedUpFactor = 0.85f;
// Beyond this many wins the swaps are as fast as they will get (0.85^64 is
// far below a frame).
constexpr int32_t kMaxSpeedUps = 64;
constexpr float kRestRowCells = 3.5f; // the rest row, in cell heights below the origin
constexpr float kArcCells = 1.5f;     // height of a swap arc, in cell heights
constexpr int kMaxThimbleRedraws = 100;

} // namespace

CThimblesGame::CThimblesGame() {
    Cups.reserve(kCupCount);
}

CThimblesGame::~CThimblesGame() {
    ResetGrid();
    Cups.clear();
    Places.clear();
}

float CThimblesGame::PlaceX(int32_t place) const {
    // Places stand two cell widths apart from OriginX: place 0 is at OriginX + 2 CellWidth, place
    // 2 at OriginX + 6 CellWidth.
    return OriginX + 2.0f * static_cast<float>(place + 1) * CellWidth;
}

float CThimblesGame::RestY() const {
    return OriginY - kRestRowCells * CellHeight;
}

CSharedPtr<CGridCell> CThimblesGame::Cup(int32_t i) const {
    // Out-of-range indices give an empty handle; this includes every index once FlyOut has emptied
    // Cups.
    if (i < 0 || static_cast<size_t>(i) >= Cups.size())
        return CSharedPtr<CGridCell>();
    return Cups[static_cast<size_t>(i)];
}

void CThimblesGame::SetUp(int32_t /*round*/, int32_t group) {
    Cups.clear();
    ResetGrid();
    Timer = 0.0f;
    const int32_t wins = std::max(Wins, 0);
    SwapCount = wins + 3;
    Phase = 0;
    SwapsDone = 0;
    // Group 1 starts at 0.75 s per swap, and each later group takes 0.1 s less. Each win, up to
    // kMaxSpeedUps, then scales both swap and pause by 0.85. For example, group 1 with 2 wins
    // gives 0.75 × 0.7225 = 0.541875 s per swap and a pause of 0.180625 s.
    SwapTime = kSwapTimeBase - static_cast<float>(group - 1) * kSwapTimeGroupStep;
    SwapPause = kSwapPauseBase;
    for (int32_t i = 0; i < std::min(wins, kMaxSpeedUps); ++i) {
        SwapTime *= kSpeedUpFactor;
        SwapPause *= kSpeedUpFactor;
    }

    Places.assign(kCupCount, 0);
    const float startY = OriginY + kRestRowCells * CellHeight;
    for (int32_t i = 0; i < kCupCount; ++i) {
        // Only cup kTokenCup gets a random one of the kTokenPictures pictures; every other cup
        // shows kEmptyPicture.
        const int32_t kind = i == kTokenCup ? RandomIndex(kTokenPictures) : kEmptyPicture;
        Places[static_cast<size_t>(i)] = i;
        // Without a board, Places is still filled but no cups are made, so Cups stays empty.
        if (Board.IsNull())
            continue;
        const float x = PlaceX(i);
        CSharedPtr<CGridCell> cup = Board->CreateCell(kind, x, startY, Z, Layer);
        // The cups come in open, showing what they hold.
        cup->SetGlowLevel(CGridCell::kOpenLevel);
        cup->GlowValue = 4.0f;
        // Each cup flies within its own column, from the start row to the rest row kRestRowCells
        // cell heights on the other side of OriginY.
        cup->StartFlight(x, startY, Z, x, RestY(), Z, kFlightTime, CGridCell::kFlyingIn);
        Cups.push_back(cup);
    }
    State = kDealing;
}

int32_t CThimblesGame::OnClick(float x, float y) {
    if (State != kWaitingForClick)
        return kClickIgnored;
    for (int32_t i = 0; i < static_cast<int32_t>(Cups.size()); ++i) {
        CGridCell* cup = Cups[static_cast<size_t>(i)].Get();
        if (!cup)
            continue;
        // A hit means inside the square of HalfSize around a cup's centre; if cups overlap, the
        // first one in Cups wins. ClickedCup holds the cup index, not the place.
        if (std::fabs(x - cup->X) < cup->HalfSize && std::fabs(y - cup->Y) < cup->HalfSize) {
            cup->SetSelected(true);
            Timer = 0.0f;
            ClickedCup = i;
            Phase = 0;
            State = kRevealing;
            PlayAt(ESound::BonusClick, x);
            return kCupChosen;
        }
    }
    return kClickIgnored;
}

void CThimblesGame::PlaceCups() {
    // Puts every cup at its place's rest position according to Places, removing whatever offset
    // the swap arc left.
    for (int32_t p = 0; p < kCupCount && static_cast<size_t>(p) < Places.size(); ++p) {
        if (CSharedPtr<CGridCell> cup = Cup(Places[static_cast<size_t>(p)]); !cup.IsNull())
            cup->SetPosition(PlaceX(p), RestY(), Z);
    }
}

void CThimblesGame::DrawSwap() {
    const int32_t a = RandomIndex(kCupCount);
    int32_t b = RandomIndex(kCupCount);
    // The second place is redrawn up to kMaxThimbleRedraws times; if it still matches, the next
    // place is taken, so the two places always differ.
    for (int attempt = 0; b == a && attempt < kMaxThimbleRedraws; ++attempt)
        b = RandomIndex(kCupCount);
    if (b == a)
        b = (a + 1) % kCupCount;
    // FromPlace is the higher place, and its cup (MovingCupA) travels to ToPlace while the other
    // cup goes the opposite way. Places is swapped here, before the animation runs, while PlaceX
    // of FromPlace and ToPlace still give the start points.
    FromPlace = std::max(a, b);
    ToPlace = std::min(a, b);
    MovingCupA = Places[static_cast<size_t>(FromPlace)];
    MovingCupB = Places[static_cast<size_t>(ToPlace)];
    Places[static_cast<size_t>(FromPlace)] = MovingCupB;
    Places[static_cast<size_t>(ToPlace)] = MovingCupA;
}

int32_t CThimblesGame::Update(float dt) {
    UpdateBoard(dt);
    switch (State) {
    case kDealing:
        if (AllAtRest()) {
            Timer = 0.0f;
            State = kShowing;
            Phase = 0;
            Play(ESound::Drop);
        }
        return kNothing;

    case kShowing:
        Timer += dt;
        if (Phase == 0) {
            if (Timer >= ShowTime) {
                Phase = 1;
                Timer = 0.0f;
                for (const CSharedPtr<CGridCell>& cup : Cups) {
                    if (cup.IsNull())
                        continue;
                    cup->SetSelected(false);
                    PlayAt(ESound::BonusClick, cup->X);
                }
            }
        } else if (AllAtRest() && Timer > kClosePause) {
            State = kShuffling;
            Timer = 0.0f;
            Phase = 0;
            SwapsDone = 0;
        }
        return kNothing;

    case kShuffling: {
        Timer += dt;
        if (Timer >= SwapTime && Phase == 0) {
            Play(ESound::Drop);
            PlaceCups();
            Phase = 1;
        }
        // SwapsDone < 1 starts the first swap on the first shuffling update. Later swaps start
        // only after the pause following a finished swap. SwapsDone counts swaps begun, so with
        // SwapCount 3 the fourth increment ends the shuffle after exactly three swaps.
        if (SwapsDone < 1 || (Timer >= SwapTime + SwapPause && Phase == 1)) {
            ++SwapsDone;
            if (SwapsDone > SwapCount) {
                State = kWaitingForClick;
                return kShuffleEnded;
            }
            DrawSwap();
            Timer = 0.0f;
            Phase = 0;
            return kNothing;
        }
        if (Timer < SwapTime && SwapTime > 0.0f) {
            // One cup arcs up, the other down, crossing in the middle.
            const float t = Timer / SwapTime;
            // h is 0 at t = 0 and t = 1 and peaks at 1 when t = 0.5. At mid-swap, cup A therefore
            // sits kArcCells cell heights to one side of the rest row and cup B the same distance
            // to the other side. When SwapTime is not positive, no arc is drawn and the cups only
            // jump at PlaceCups.
            const float h = 1.0f - 4.0f * (t - 0.5f) * (t - 0.5f);
            const float fromX = PlaceX(FromPlace), toX = PlaceX(ToPlace);
            if (CSharedPtr<CGridCell> a = Cup(MovingCupA); !a.IsNull())
                a->SetPosition(toX * t + fromX * (1.0f - t), RestY() + kArcCells * CellHeight * h,
                               Z);
            if (CSharedPtr<CGridCell> b = Cup(MovingCupB); !b.IsNull())
                b->SetPosition(fromX * t + toX * (1.0f - t), RestY() - kArcCells * CellHeight * h,
                               Z);
        }
        return kNothing;
    }

    case kRevealing:
        if (Phase == 0) {
            Timer += dt;
            const CSharedPtr<CGridCell> clicked = Cup(ClickedCup);
            // The answer waits both for kRevealPause and for the clicked cup to come to rest; a
            // missing cup does not hold it up.
            if (Timer > kRevealPause && (clicked.IsNull() || clicked->IsAtRest())) {
                Timer = 0.0f;
                // The token never leaves cup kTokenCup, so comparing cup indices tells whether the
                // right cup was chosen.
                if (ClickedCup == kTokenCup) {
                    Phase = 1;
                    return kCupOpen;
                }
                // A wrong cup: show what the other two hold.
                Phase = 2;
                float sumX = 0.0f;
                int32_t opened = 0;
                for (int32_t i = 0; i < static_cast<int32_t>(Cups.size()); ++i) {
                    CGridCell* cup = Cups[static_cast<size_t>(i)].Get();
                    if (i == ClickedCup || !cup)
                        continue;
                    cup->SetSelected(true);
                    sumX += cup->X;
                    ++opened;
                }
                if (opened > 0)
                    PlayAt(ESound::BonusClick, sumX / static_cast<float>(opened));
                return kCupOpen;
            }
        } else if (Phase == 1) {
            if (CardsOnBoard() == 0) {
                // Reported once: the round stays over until the next SetUp.
                State = kIdle;
                return kCupsGone;
            }
        } else {
            // Phase 2 waits until the other cups are open and at rest and kRevealPause has passed.
            // It then flies the cups out and hands over to Phase 1, which waits for the board to
            // empty.
            Timer += dt;
            if (Timer > kRevealPause && AllAtRest()) {
                FlyOut();
                Timer = 0.0f;
                Phase = 1;
            }
        }
        return kNothing;

    default:
        return kNothing;
    }
}

void CThimblesGame::FlyOut() {
    // Cups leave toward the row they were dealt from. Cups is cleared at once, so afterwards Cup
    // gives only empty handles and OnClick finds nothing.
    const float topY = OriginY + kRestRowCells * CellHeight;
    for (const CSharedPtr<CGridCell>& cup : Cups) {
        if (cup.IsNull())
            continue;
        cup->StartFlight(cup->X, cup->Y, cup->Z, cup->X, topY, cup->Z, kFlightTime,
                         CGridCell::kFlyingOut);
    }
    Cups.clear();
}
