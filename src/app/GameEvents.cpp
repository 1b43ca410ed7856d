// The play field's events, drained once per frame after its update, and the
// message popups over the board.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/GameChallenges.h"
#include "app/GameEvents.h"
#include "app/GameFlow.h"
#include "app/GamePlayAids.h"
#include "app/GameScreens.h"
#include "app/GameTrophies.h"
#include "app/GameTutorial.h"
#include "audio/SoundBank.h"
#include "engine/DataPaths.h"
#include "engine/StringTable.h"
#include "engine/TextIds.h"
#include "playfield/BlinkerGame.h"
#include "playfield/ComboStyles.h"
#include "playfield/PlayField.h"
#include "playfield/PopupList.h"

namespace {

constexpr float kMessageTime = 1.5f;
// "NO MOVES!" shows while the caps tremble; then they fall and the board is
// built again under "SHUFFLING...", which follows it.
constexpr float kNoMovesTime = 1.5f;
constexpr int32_t kRebuildPathKeys = 30;

// The frenzy's bar is full: the box empties (the full bar fades out as it
// is), and frenzy n + 1 of the level gains less from the sand than the one
// before.
void FinishFrenzy(CPlayField& field, CGamePlayAids& playAids, CGameFlow& flow) {
    field.SetDuneActive(false);
    playAids.NoteFrenzyFilled();
    flow.AwardStar();
}

} // namespace

CGameEvents::CGameEvents(const CSharedPtr<CPlayField>& field,
                         const CSharedPtr<CSoundBank>& soundBank, const CDataPaths& paths,
                         const float& clock, CGameFlow& flow, CGameScreens& hud,
                         CGameChallenges& challenges, CGameTutorial& tutorial,
                         CGamePlayAids& playAids, CGameTrophies& gameTrophies)
    : Field(field), SoundBank(soundBank), Paths(paths), Clock(clock), Flow(flow), Hud(hud),
      Challenges(challenges), Tutorial(tutorial), PlayAids(playAids), GameTrophies(gameTrophies) {}

void CGameEvents::DispatchFieldEvents() {
    if (Field.IsNull())
        return;
    Field->ReorderEvents();
    // The handlers may call into the field, which may queue new events: those
    // wait for the next frame.
    std::vector<CFieldEvent> events;
    Field->TakeEvents(events);
    for (const CFieldEvent& e : events)
        HandleFieldEvent(e);
    if (!events.empty() && Flow.Mode() == kModeLevel &&
        Flow.SubState() == kSubPlay)
        GameTrophies.CheckPlayTrophies(1);
}

void CGameEvents::HandleFieldEvent(const CFieldEvent& e) {
    if (Field.IsNull())
        return;
    CPlayField& field = *Field;
    const bool playing =
        Flow.Mode() == kModeLevel && Flow.SubState() == kSubPlay;
    const bool onMainBoard = playing || Flow.Mode() == kModeLevelIntro;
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
        Hud.RefreshHud();
        break;

    case CFieldEvent::kCombo: {
        // The field plays the combo sound with every step of the chain.
        if (e.Value < 2 || !onMainBoard)
            break;
        const int32_t id = txt::kComboGood + std::min(e.Value, 5) - 2;
        Hud.PopMessage(GetString(id), kMessageTime,
                                      e.Value >= 4 ? CGameScreens::kMsgOrange
                                                   : CGameScreens::kMsgGold,
                                      CGameScreens::kMsgScale);
        break;
    }

    case CFieldEvent::kSandFull:
        PlayCue(SoundBank, ESound::ScoreFrenzy);
        Hud.PopMessage(GetString(txt::kScoreFrenzy), 2.0f, CGameScreens::kMsgSky,
                                      58.0f, true);
        break;

    case CFieldEvent::kTimeWon:
        if (!playing || !(e.Amount > 0.0f) || !std::isfinite(e.Amount))
            break;
        Flow.AddTime(e.Amount);
        PlayCue(SoundBank, ESound::TimeAdd);
        break;

    case CFieldEvent::kLevelComplete:
        Flow.WinLevel();
        break;

    case CFieldEvent::kSandRunOut:
        if (playing)
            FinishFrenzy(field, PlayAids, Flow);
        break;

    case CFieldEvent::kNoMoves: {
        if (!onMainBoard || Tutorial.ReopenWhenIdle())
            break;
        ShowMessageId(txt::kNoMoves, kNoMovesTime);
        // The caps fall as "SHUFFLING..." takes its place.
        const float shuffled = Hud.PopMessage(
            GetString(txt::kShuffling), kMessageTime, CGameScreens::kMsgSky, 48.0f);
        field.RebuildBoard(std::max(shuffled - kMessageTime - Clock, 0.0f),
                           kRebuildPathKeys);
        Tutorial.ReopenBoardWhenIdle();
        break;
    }

    case CFieldEvent::kBonusGameFinished:
        Challenges.OnBonusGameFinished(e);
        break;

    case CFieldEvent::kBonusGameRound:
        Challenges.OnBonusRoundOver(e);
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
        Hud.RefreshHud();
        break;
    }

    case CFieldEvent::kMessage:
        if (e.Value == 1) {
            ShowMessageId(txt::kWhere);
        } else if (e.Value == 2) {
            ShowMessageId(txt::kMiss);
            Hud.PopMessage(GetString(txt::kReactionPenalty), kMessageTime,
                                          CGameScreens::kMsgRed, 40.0f);
            const float penalty = field.GetBlinker().IsNull() ? 0.0f : field.GetBlinker()->Penalty;
            Challenges.LoseBonusTime(penalty);
        }
        break;

    case CFieldEvent::kTutorialTip:
        if (e.Extra < 1 || Tutorial.TipState() == kTipShown ||
            Tutorial.TipState() == kTipPointing)
            break;
        if (Flow.Mode() == kModeLevelIntro) {
            // Shown when the play begins: the first page asked for.
            Tutorial.HoldTipForPlay(e.Extra, e.Value);
            break;
        }
        if (!playing) {
            // The level is over: the tip is dropped and the box runs again.
            field.CloseTutorialTip(0);
            break;
        }
        Tutorial.ShowTip(e.Extra, e.Value);
        break;

    default:
        break;
    }
}

float CGameEvents::ShowMessage(const std::string& text, float duration) {
    const float d = std::isfinite(duration) ? std::max(duration, 0.0f) : kMessageTime;
    MessageEndTime =
        Hud.PopMessage(text, d, CGameScreens::kMsgGold, CGameScreens::kMsgScale);
    return MessageEndTime;
}

float CGameEvents::ShowMessageId(int32_t textId, float duration) {
    return ShowMessage(GetString(textId), duration);
}

void CGameEvents::AgeAction(float dt) {
    SinceAction += dt;
}

bool CGameEvents::BoardLocked() const {
    return SinceAction < Paths.ActionInputLock;
}
