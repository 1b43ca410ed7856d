// The play field's events, drained once per frame after its update, and the
// message popups over the board.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/GameChallenges.h"
#include "app/GameEvents.h"
#include "app/GamePlayAids.h"
#include "app/GameScreens.h"
#include "app/GameTutorial.h"
#include "audio/SoundBank.h"
#include "engine/StringTable.h"
#include "engine/TextIds.h"
#include "playfield/BlinkerGame.h"
#include "playfield/ComboStyles.h"
#include "playfield/PopupList.h"

namespace {

constexpr float kMessageTime = 1.5f;
// "NO MOVES!" shows while the caps tremble; then they fall and the board is
// built again under "SHUFFLING...", which follows it.
constexpr float kNoMovesTime = 1.5f;
constexpr int32_t kRebuildPathKeys = 30;

void Play(const CGame& g, ESound sound) {
    if (!g.SoundBank.IsNull())
        g.SoundBank->PlaySample(g.SoundBank->Group(sound), 0, 0);
}

// The frenzy's bar is full: the box empties (the full bar fades out as it
// is), and frenzy n + 1 of the level gains less from the sand than the one
// before.
void FinishFrenzy(CGame& g) {
    g.Field->SetDuneActive(false);
    g.GamePlayAids().NoteFrenzyFilled();
    g.GameFlow().AwardStar();
}

} // namespace

CGameEvents::CGameEvents(CGame& game) : Game(game) {}

void CGameEvents::DispatchFieldEvents() {
    if (Game.Field.IsNull())
        return;
    Game.Field->ReorderEvents();
    // The handlers may call into the field, which may queue new events: those
    // wait for the next frame.
    std::vector<CFieldEvent> events;
    Game.Field->TakeEvents(events);
    for (const CFieldEvent& e : events)
        HandleFieldEvent(e);
    if (!events.empty() && Game.GameFlow().Mode() == kModeLevel &&
        Game.GameFlow().SubState() == kSubPlay)
        Game.CheckPlayTrophies(1);
}

void CGameEvents::HandleFieldEvent(const CFieldEvent& e) {
    if (Game.Field.IsNull())
        return;
    CPlayField& field = *Game.Field;
    const bool playing =
        Game.GameFlow().Mode() == kModeLevel && Game.GameFlow().SubState() == kSubPlay;
    const bool onMainBoard = playing || Game.GameFlow().Mode() == kModeLevelIntro;
    switch (e.Kind) {
    case CFieldEvent::kCombo:
    case CFieldEvent::kSandFull:
    case CFieldEvent::kTimeWon:
    case CFieldEvent::kLevelComplete:
    case CFieldEvent::kBonusGameFinished:
    case CFieldEvent::kBonusGameRound:
        SinceAction = 0.0f;
        break;
    default:
        break;
    }

    switch (e.Kind) {
    case CFieldEvent::kRemovalFinished:
        // The field has already counted the points; the HUD follows the
        // totals every frame.
        Game.GameScreens().RefreshHud();
        break;

    case CFieldEvent::kCombo: {
        // The field plays the combo sound with every step of the chain.
        if (e.Value < 2 || !onMainBoard)
            break;
        const int32_t id = txt::kComboGood + std::min(e.Value, 5) - 2;
        Game.GameScreens().PopMessage(GetString(id), kMessageTime,
                                      e.Value >= 4 ? CGameScreens::kMsgOrange
                                                   : CGameScreens::kMsgGold,
                                      CGameScreens::kMsgScale);
        break;
    }

    case CFieldEvent::kSandFull:
        Play(Game, ESound::ScoreFrenzy);
        Game.GameScreens().PopMessage(GetString(txt::kScoreFrenzy), 2.0f, CGameScreens::kMsgSky,
                                      58.0f, true);
        break;

    case CFieldEvent::kTimeWon:
        if (!playing || !(e.Amount > 0.0f) || !std::isfinite(e.Amount))
            break;
        Game.GameFlow().AddTime(e.Amount);
        Play(Game, ESound::TimeAdd);
        break;

    case CFieldEvent::kLevelComplete:
        Game.GameFlow().WinLevel();
        break;

    case CFieldEvent::kSandRunOut:
        if (playing)
            FinishFrenzy(Game);
        break;

    case CFieldEvent::kNoMoves: {
        if (!onMainBoard || Game.GameTutorial().ReopenWhenIdle())
            break;
        ShowMessageId(txt::kNoMoves, kNoMovesTime);
        // The caps fall as "SHUFFLING..." takes its place.
        const float shuffled = Game.GameScreens().PopMessage(
            GetString(txt::kShuffling), kMessageTime, CGameScreens::kMsgSky, 48.0f);
        field.RebuildBoard(std::max(shuffled - kMessageTime - Game.GameClock, 0.0f),
                           kRebuildPathKeys);
        Game.GameTutorial().ReopenBoardWhenIdle();
        break;
    }

    case CFieldEvent::kBonusGameFinished:
        Game.GameChallenges().OnBonusGameFinished(e);
        break;

    case CFieldEvent::kBonusGameRound:
        Game.GameChallenges().OnBonusRoundOver(e);
        break;

    case CFieldEvent::kSandFullMemory:
        // The Memory challenge fills the box with every pair; a full box
        // changes nothing there.
        break;

    case CFieldEvent::kScorePopup: {
        if (e.Value == 0)
            break;
        field.CountPoints(e.Value);
        CSharedPtr<CPopup> popup;
        field.GetPopups().SpawnNumberPopup(popup, e.Value, 0, e.X, e.Y,
                                           field.GetPopups().StyleTable().Depth);
        Game.GameScreens().RefreshHud();
        break;
    }

    case CFieldEvent::kMessage:
        if (e.Value == 1) {
            ShowMessageId(txt::kWhere);
        } else if (e.Value == 2) {
            ShowMessageId(txt::kMiss);
            Game.GameScreens().PopMessage(GetString(txt::kReactionPenalty), kMessageTime,
                                          CGameScreens::kMsgRed, 40.0f);
            const float penalty = field.GetBlinker().IsNull() ? 0.0f : field.GetBlinker()->Penalty;
            Game.GameChallenges().LoseBonusTime(penalty);
        }
        break;

    case CFieldEvent::kTutorialTip:
        if (e.Extra < 1 || Game.GameTutorial().TipState() == kTipShown ||
            Game.GameTutorial().TipState() == kTipPointing)
            break;
        if (Game.GameFlow().Mode() == kModeLevelIntro) {
            // Shown when the play begins: the first page asked for.
            Game.GameTutorial().HoldTipForPlay(e.Extra, e.Value);
            break;
        }
        if (!playing) {
            // The level is over: the tip is dropped and the box runs again.
            field.CloseTutorialTip(0);
            break;
        }
        Game.GameTutorial().ShowTip(e.Extra, e.Value);
        break;

    default:
        break;
    }
}

float CGameEvents::ShowMessage(const std::string& text, float duration) {
    const float d = std::isfinite(duration) ? std::max(duration, 0.0f) : kMessageTime;
    MessageEndTime =
        Game.GameScreens().PopMessage(text, d, CGameScreens::kMsgGold, CGameScreens::kMsgScale);
    return MessageEndTime;
}

float CGameEvents::ShowMessageId(int32_t textId, float duration) {
    return ShowMessage(GetString(textId), duration);
}

void CGameEvents::AgeAction(float dt) {
    SinceAction += dt;
}

bool CGameEvents::BoardLocked() const {
    return SinceAction < Game.Paths.ActionInputLock;
}
