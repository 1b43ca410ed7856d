/*
 * Runs the blinker challenge on the board. Cards drop into a grid, then one random card at a time
 * opens for OpenTime and closes for DarkTime, and the player must click while a token card, not a
 * blank, is open. SetUp deals the cards. Update advances dealing, flashing, judging and clearing,
 * and returns kCatch or kMiss for the caller to answer with ConfirmCatch or ConfirmMiss. Each
 * catch speeds the flashing up, and once Catches reaches CatchesNeeded the cards fly out and
 * Update reports kCardsGone a single time.
 */
#include "playfield/BlinkerGame.h"

#include <algorithm>
#include <cmath>

#include "engine/Random.h"

namespace {

constexpr int32_t kTokenColours = 7;
constexpr int32_t kGridColumns = 6;
constexpr int32_t kFirstGridRow = 2;
constexpr int32_t kGridRows = 3;
constexpr int32_t kDropRows = 10;
constexpr float kOpenTimeBase = 0.85f;
constexpr float kOpenTimeGroupStep = 0.1f;
constexpr float kDefaultDarkTime = 0.25f;
constexpr float kCatchPause = 1.0f;
constexpr float kMissPause = 3.0f;
constexpr float kMissPenalty = 3.0f;
constexpr float kOpenSpeedUp = 0.95f;
constexpr float kDarkSpeedUp = 0.98f;
constexpr int kMaxRedraws = 1000;

} // namespace

CBlinkerGame::CBlinkerGame() {
    Cards.reserve(16);
}

CBlinkerGame::~CBlinkerGame() {
    ResetGrid();
    Cards.clear();
}

CSharedPtr<CGridCell> CBlinkerGame::OpenCardCell() const {
    if (OpenCard < 0 || static_cast<size_t>(OpenCard) >= Cards.size())
        return CSharedPtr<CGridCell>();
    return Cards[static_cast<size_t>(OpenCard)];
}

void CBlinkerGame::SetUp(int32_t group) {
    Cards.clear();
    ResetGrid();
    Timer = 0.0f;
    Phase = 0;
    OpenCard = -1;
    BlanksInARow = 0;
    Catches = 0;
    // Group 1 opens each card for 0.85 s, and each later group 0.1 s less, so group 3 gives 0.65
    // s.
    OpenTime = kOpenTimeBase - static_cast<float>(group - 1) * kOpenTimeGroupStep;
    DarkTime = kDefaultDarkTime;
    AfterCatchPause = kCatchPause;
    AfterMissPause = kMissPause;
    Penalty = kMissPenalty;

    // Twelve tokens of random colours on random places; the rest stay blank.
    int32_t places[kCardCount] = {};
    for (int32_t n = 0; n < kTokenCards; ++n) {
        // Redraws while the place is taken, at most kMaxRedraws times, before falling back to
        // probing.
        int32_t p = RandomIndex(kCardCount);
        for (int attempt = 0; places[p] != 0 && attempt < kMaxRedraws; ++attempt)
            p = RandomIndex(kCardCount);
        if (places[p] != 0) {
            // Unlucky draws: take the next empty place.
            for (int32_t q = 0; q < kCardCount; ++q)
                if (places[(p + q) % kCardCount] == 0) {
                    p = (p + q) % kCardCount;
                    break;
                }
        }
        // Stored as colour plus one, so 0 keeps meaning blank.
        places[p] = 1 + RandomIndex(kTokenColours);
    }

    for (int32_t r = 0; r < kGridRows; ++r) {
        const int32_t gridRow = kFirstGridRow + r;
        // Places grid rows 2..4 below OriginY, and each card starts kDropRows rows higher. For
        // grid row 2, y = OriginY - 2.5 × CellHeight and startY = OriginY + 7.5 × CellHeight.
        const float y = OriginY - (static_cast<float>(gridRow) + 0.5f) * CellHeight;
        const float startY =
            OriginY - (static_cast<float>(gridRow - kDropRows) + 0.5f) * CellHeight;
        for (int32_t c = 1; c <= kGridColumns; ++c) {
            // Without a board no card is made and Cards stays empty, though the state still
            // becomes kDealing.
            if (Board.IsNull())
                continue;
            // Columns run 1..6, so grid column 0 stays free, and r × 6 + c - 1 indexes places
            // 0..17.
            const int32_t value = places[r * kGridColumns + c - 1];
            const int32_t kind = value == 0 ? kBlankKind : value - 1;
            const float x = OriginX + (static_cast<float>(c) + 0.5f) * CellWidth;
            CSharedPtr<CGridCell> card = Board->CreateCell(kind, x, startY, Z, Layer);
            card->SetGlowLevel(0);
            card->GlowValue = 0.0f;
            card->StartFlight(x, startY, Z, x, y, Z, kFlightTime, CGridCell::kFlyingIn);
            Cards.push_back(card);
        }
    }
    State = kDealing;
}

int32_t CBlinkerGame::OnClick() {
    // A click only stops the flashing. The verdict comes from Update once the board is at rest.
    if (State == kFlashing) {
        State = kJudging;
        Timer = 0.0f;
        Phase = kJudge;
    }
    return kNothing;
}

void CBlinkerGame::SpeedUp() {
    // The factors compound: after one catch, 0.85 s open becomes 0.8075 s and 0.25 s dark becomes
    // 0.245 s.
    OpenTime *= kOpenSpeedUp;
    DarkTime *= kDarkSpeedUp;
}

// The caller makes this call after Update has returned kCatch. Until then the judge phase keeps
// returning the verdict.
void CBlinkerGame::ConfirmCatch() {
    ++Catches;
    SpeedUp();
    Phase = kAfterCatch;
    Timer = 0.0f;
}

// The counterpart for kMiss changes no speed and leads to the longer pause.
void CBlinkerGame::ConfirmMiss() {
    Phase = kAfterMiss;
    Timer = 0.0f;
}

void CBlinkerGame::ResumeFlashing() {
    Timer = 0.0f;
    Phase = kDark;
    State = kFlashing;
    // Whatever was open has been judged, closed or broken: a click in the dark
    // phase must find no card open.
    OpenCard = -1;
}

void CBlinkerGame::FlashNextCard() {
    const int32_t n = static_cast<int32_t>(Cards.size());
    // With no cards, nothing is flashed. The phase stays dark, and the next Update tries again.
    if (n == 0)
        return;
    const bool anyToken =
        std::any_of(Cards.begin(), Cards.end(),
                    [](const CSharedPtr<CGridCell>& c) { return !c.IsNull() && !IsBlank(*c); });
    // Blanks are refused only while some token card is left and BlanksInARow has reached
    // BlankLimit. With no token cards, every draw is accepted.
    auto tooManyBlanks = [&](int32_t i) {
        const CGridCell* card = Cards[static_cast<size_t>(i)].Get();
        return anyToken && (!card || IsBlank(*card)) && BlanksInARow >= BlankLimit;
    };
    int32_t i = RandomIndex(n);
    // Retries up to kMaxRedraws times. If every retry fails, the last draw stands even if it is
    // blank.
    for (int attempt = 0; tooManyBlanks(i) && attempt < kMaxRedraws; ++attempt)
        i = RandomIndex(n);
    CGridCell* card = Cards[static_cast<size_t>(i)].Get();
    // A null slot leaves the phase dark, so the next Update draws again.
    if (!card)
        return;
    // Counts consecutive blank flashes, and a token flash restarts the count.
    BlanksInARow = IsBlank(*card) ? BlanksInARow + 1 : 0;
    card->SetSelected(true);
    Timer = 0.0f;
    OpenCard = i;
    Phase = kOpen;
    PlayAt(ESound::BonusClick, card->X);
}

int32_t CBlinkerGame::Update(float dt) {
    UpdateBoard(dt);
    switch (State) {
    case kDealing:
        // Flashing starts only once every dealt card has landed.
        if (AllAtRest()) {
            ResumeFlashing();
            Play(ESound::Drop);
        }
        return kNothing;

    case kFlashing:
        Timer += dt;
        if (Phase == kDark) {
            if (Timer >= DarkTime)
                FlashNextCard();
        } else if (Timer >= OpenTime) {
            if (CSharedPtr<CGridCell> card = OpenCardCell(); !card.IsNull()) {
                card->SetSelected(false);
                PlayAt(ESound::BonusClick, card->X);
            }
            Timer = 0.0f;
            OpenCard = -1;
            Phase = kDark;
        }
        return kNothing;

    case kJudging:
        if (Phase == kJudge) {
            if (!AllAtRest())
                return kNothing;
            // Returned on every call while the phase is kJudge. ConfirmCatch or ConfirmMiss ends
            // it.
            const CSharedPtr<CGridCell> card = OpenCardCell();
            return !card.IsNull() && !IsBlank(*card) ? kCatch : kMiss;
        }
        Timer += dt;
        if (Phase == kAfterMiss) {
            if (Timer >= AfterMissPause) {
                // After a miss, every card left glowing is deselected before flashing resumes.
                for (const CSharedPtr<CGridCell>& c : Cards)
                    if (!c.IsNull() && c->GlowLevel != 0)
                        c->SetSelected(false);
                ResumeFlashing();
            }
        } else if (Phase == kAfterCatch) {
            if (Timer >= AfterCatchPause) {
                Timer = 0.0f;
                // With enough catches the cards fly out. Otherwise flashing resumes with the
                // shorter times.
                if (Catches >= CatchesNeeded) {
                    FlyOut();
                    Phase = 0;
                    State = kClearingAway;
                } else {
                    ResumeFlashing();
                }
            }
        }
        return kNothing;

    case kClearingAway:
        // Waits for the board to report no cards left after FlyOut.
        if (Phase == 0 && CardsOnBoard() == 0) {
            // Reported once: the game is over.
            State = kIdle;
            return kCardsGone;
        }
        return kNothing;

    default:
        return kNothing;
    }
}

void CBlinkerGame::FlyOut() {
    for (const CSharedPtr<CGridCell>& card : Cards) {
        if (card.IsNull())
            continue;
        // Each card flies straight up kDropRows rows, the reverse of the drop in SetUp.
        card->StartFlight(card->X, card->Y, card->Z, card->X,
                          card->Y + static_cast<float>(kDropRows) * CellHeight, card->Z,
                          kFlightTime, CGridCell::kFlyingOut);
    }
    // The list is emptied at once, so the end of the game waits on CardsOnBoard instead.
    Cards.clear();
    OpenCard = -1;
}
