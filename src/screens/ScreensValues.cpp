// Values and texts put into the forms' controls: the level-screen counter and
// lives, captions, the message box, sliders, the high-score table, the
// profile rows, panels and HUD, and the intro texture.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/ObjectLog.h"
#include "engine/RenderDevice.h"
#include "engine/StringTable.h"
#include "engine/TextFormat.h"
#include "engine/TextIds.h"
#include "engine/TextSprite.h"
#include "engine/Texture.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Path.h"
#include "platform/os/SafeWrite.h"
#include "playerdata/ProfileList.h"
#include "playerdata/ProfileSettings.h"
#include "playerdata/ScoreTable.h"
#include "screens/ControlIds.h"
#include "screens/ScreensManager.h"
#include "totems/LevelRules.h"
#include "ui/UxButton.h"
#include "ui/UxForm.h"
#include "ui/UxScroller.h"
#include "ui/UxStatic.h"

namespace {

// The new entry in white, every other row in the menus' warm gold.
constexpr uint32_t kRowHighlight = 0xFFFFFFFFu;
constexpr uint32_t kRowNormal = 0xFFF8DC8Au;
// Between a message box's title and its text.
constexpr float kMessageBoxGap = 12.0f;

// Statistics code 13 (index 12): the line shown for a new record.
constexpr size_t kNewRecordLabel = 12;
// The level panel holds the card's title, then its text.
constexpr size_t kCardTitle = 0;
constexpr size_t kCardText = 1;

} // namespace

// Null entries are skipped, so a list with gaps can be passed whole.
void CScreensManager::SetWindowsAlpha(const CWindowList& windows, float a) {
    for (const CSharedPtr<CUxWindow>& w : windows)
        if (!w.IsNull())
            w->SetAlpha(a);
}

// A null window is ignored. The flag is passed through as given; the callers here pass 0 and 1.
void CScreensManager::SetWindowVisible(const CSharedPtr<CUxWindow>& window, int32_t flag) {
    if (!window.IsNull())
        window->SetVisible(flag);
}

void CScreensManager::SetWindowsVisible(const CWindowList& windows, int32_t flag) {
    for (const CSharedPtr<CUxWindow>& w : windows)
        SetWindowVisible(w, flag);
}

// Null entries are skipped, as in the other list helpers.
void CScreensManager::ResetWindowsPointerState(const CWindowList& windows) {
    for (const CSharedPtr<CUxWindow>& w : windows)
        if (!w.IsNull())
            w->ResetPointerState();
}

// Only a CUxStatic takes text. For any other kind of window, or a null one, dynamic_cast yields
// null and the call changes nothing.
void CScreensManager::SetWindowText(const CSharedPtr<CUxWindow>& window, std::string_view text) {
    if (auto* s = dynamic_cast<CUxStatic*>(window.Get()))
        s->SetText(text);
}

std::string CScreensManager::WindowText(const CSharedPtr<CUxWindow>& window) {
    return WindowText(window.Get());
}

// Returns the main text sprite's string. A window that is not a static, or one without a main
// text, gives an empty string.
std::string CScreensManager::WindowText(const CUxWindow* window) {
    const auto* s = dynamic_cast<const CUxStatic*>(window);
    const CTextSprite* text = s ? s->MainText() : nullptr;
    if (!text)
        return std::string();
    std::string t = text->GetText();
    // Every '\v' becomes a space, so "A\vB" comes back as "A B".
    std::replace(t.begin(), t.end(), '\v', ' ');
    return t;
}

// Only checkboxes change; any other window ignores the call.
void CScreensManager::SetWindowChecked(const CSharedPtr<CUxWindow>& window, int32_t checked) {
    if (auto* c = dynamic_cast<CUxCheckbox*>(window.Get()))
        c->SetChecked(checked);
}

// Clamps into [0, 1]: 1.4 is stored as 1 and -0.2 as 0.
void CScreensManager::SetClampedFraction(float f) {
    EasedTarget = std::clamp(f, 0.0f, 1.0f);
}

// While CountersFrozen is set, nothing happens, not even the store of value. With animate, the
// counter eases towards value and the label shows Counter.Shown, which may still be the old
// figure. Without it, the counter jumps and the label shows the new value at once.
void CScreensManager::SetCounter(int32_t value, int32_t animate) {
    if (CountersFrozen)
        return;
    CounterValue = value;
    if (animate)
        Counter.SetTarget(value);
    else
        Counter.Set(value);
    SetWindowText(CounterLabel, FormatText("%d", {Counter.Shown}));
}

// CounterValue is written here before SetCounter, so it still holds the new value when frozen
// counters make SetCounter return early.
void CScreensManager::InitHudCounters(int32_t value, int32_t lives, float timeFraction) {
    CounterValue = value;
    SetCounter(value, 0);
    LivesShown = lives;
    SetWindowText(LivesLabel, FormatText("%d", {lives}));
    SetTimerDial(timeFraction, 1);
    // The second quest marker is hidden only when the list holds at least two, so a shorter list
    // is never indexed past its end.
    if (QuestMarkers.size() >= 2)
        QuestMarkers[1]->SetVisible(0);
}

// Hides every background blink window and restarts the blink timer from zero.
void CScreensManager::HideOverlayList() {
    SetWindowsVisible(BackgroundBlinkWindows, 0);
    BackgroundBlinkTimer = 0.0f;
}

void CScreensManager::SetLevelText(int32_t level) {
    std::string text;
    // Frozen counters use the plain caption with the raw level. Otherwise SplitLevel fills a stage
    // and a place within it; both start at 1 in case it leaves them untouched.
    if (CountersFrozen) {
        text = FormatText(GetString(txt::kLevelCaptionPlain), {level});
    } else {
        int32_t stage = 1, inStage = 1;
        CLevelRules::SplitLevel(level, stage, inStage);
        text = FormatText(GetString(txt::kLevelCaption), {stage, inStage});
    }
    SetWindowText(NewLevelCaption, text);
}

// A null text clears the caption.
void CScreensManager::SetNewLevelText(const char* text) {
    SetWindowText(NewLevelCaption, text ? text : "");
}

void CScreensManager::SetupMemoryTexts(int32_t n, int32_t round, int32_t rounds) {
    SetWindowText(MemoryCaption, FormatText(GetString(txt::kBonusLevel), {n}));
    SetWindowText(MemoryRoundCaption, FormatText(GetString(txt::kRound), {round, rounds}));
}

void CScreensManager::SetupArcadeTexts(int32_t n) {
    SetWindowText(ArcadeCaption, FormatText(GetString(txt::kBonusLevel), {n}));
}

void CScreensManager::SetupThimblesTexts(int32_t n, int32_t round, int32_t rounds) {
    SetWindowText(ThimblesCaption, FormatText(GetString(txt::kBonusLevel), {n}));
    SetWindowText(ThimblesRoundCaption, FormatText(GetString(txt::kRound), {round, rounds}));
    // The thimbles screen starts with its third control hidden each time its texts are set up.
    SetWindowVisible(ThimblesControl3, 0);
}

void CScreensManager::SetupBlinkerTexts(int32_t n) {
    SetWindowText(BlinkerCaption, FormatText(GetString(txt::kBonusLevel), {n}));
    // The blinker's three controls are shown again each time its texts are set up.
    for (const CSharedPtr<CUxWindow>& w : {BlinkerControl2, BlinkerControl3, BlinkerControl4})
        SetWindowVisible(w, 1);
}

bool CScreensManager::TextInk(const CSharedPtr<CUxWindow>& window, CScreenBox& ink) {
    return TextInk(window.Get(), ink);
}

// Unions the layout boxes of the window's text sprites into ink. Null sprites are skipped, and so
// are sprites made only of spaces, newlines and vertical tabs. When none count, it returns false
// and leaves ink untouched. The first counted box replaces ink; later boxes only widen it.
bool CScreensManager::TextInk(const CUxWindow* window, CScreenBox& ink) {
    bool any = false;
    if (window == nullptr)
        return false;
    for (const CSharedPtr<CTextSprite>& t : window->Texts) {
        if (t.IsNull() || t->GetText().find_first_not_of(" \n\v") == std::string::npos)
            continue;
        const CTextSprite::Box b = t->LayoutBox();
        // For example, a first box L0 B0 R10 T5 and a second L-2 B1 R8 T9 give L-2 B0 R10 T9.
        ink = any ? CScreenBox{std::min(ink.L, b.Left), std::min(ink.B, b.Bottom),
                               std::max(ink.R, b.Right), std::max(ink.T, b.Top)}
                  : CScreenBox{b.Left, b.Bottom, b.Right, b.Top};
        any = true;
    }
    return any;
}

// A null title or text counts as empty. Only an empty text makes the title split into head and
// body. Then only the button set numbered buttonSet is shown, the OK buttons are relabelled, the
// purpose is stored and the captions are centred.
void CScreensManager::ShowMessageBox(const char* title, const char* text, int32_t buttonSet,
                                     int32_t purpose, std::string_view okText) {
    std::string head = title ? title : "", body = text ? text : "";
    if (body.empty()) {
        // The question's first line, or else its first sentence, heads it.
        size_t end = head.find('\n');
        // With no newline, the title is scanned for '!', '?' or '.' followed by a space. A mark in
        // the last position is never taken, because k + 1 must stay inside the string.
        if (end == std::string::npos)
            for (size_t k = head.find_first_of("!?.");
                 k != std::string::npos && k + 1 < head.size();
                 k = head.find_first_of("!?.", k + 1))
                if (head[k + 1] == ' ') {
                    end = k + 1;
                    break;
                }
        // The split needs text after the break, so a title that ends with its newline stays whole.
        // "Quit? All is lost." gives end 5, head "Quit?" and body "All is lost."; the space at
        // position 5 is dropped.
        if (end != std::string::npos && end + 1 < head.size()) {
            body = head.substr(end + 1);
            head.resize(end);
        }
    }
    SetWindowText(MsgBoxTitle, head);
    SetWindowText(MsgBoxText, body);
    // Exactly one set is shown, the one whose index equals buttonSet; an index out of range hides
    // every set.
    for (int32_t g = 0; g < kButtonSets; ++g)
        SetWindowsVisible(MsgBoxButtonSets[static_cast<size_t>(g)], g == buttonSet ? 1 : 0);
    // The first custom okText saves the label of the first OK button found into MsgBoxOkText.
    // While a label is saved, every OK button in every set shows okText, or the saved label when
    // okText is empty. The saved label is then dropped, so the next custom text saves afresh.
    for (const CWindowList& set : MsgBoxButtonSets)
        for (const CSharedPtr<CUxWindow>& button : set) {
            if (button.IsNull() || button->Id != ctl::kMsgBoxOk)
                continue;
            if (!okText.empty() && !MsgBoxOkText)
                MsgBoxOkText = WindowText(button);
            if (MsgBoxOkText)
                SetWindowText(button, okText.empty() ? *MsgBoxOkText : okText);
        }
    if (okText.empty())
        MsgBoxOkText.reset(); // its own words back
    MsgBoxPurpose = purpose;
    CentreMessageBoxText();
}

// Logs the failure line and builds a note. The note names the kind of file through the text id
// offset by what, then the folder of the resolved write target, then the reason. The note joins
// NotSavedText and the whole text is shown in an OK-only box on the message-box screen.
void CScreensManager::TellNotSaved(ENotSaved what, const std::string& gamePath, int error) {
    const std::string target = os::ResolveWriteTarget(gamePath);
    const size_t slash = target.rfind('/');
    // The folder is everything before the last '/': "a/b/save.dat" gives "a/b". With no slash, the
    // whole target is used.
    const std::string folder = slash == std::string::npos ? target : target.substr(0, slash);
    const std::string reason = error != 0 ? os::WriteErrorText(error) : "";
    LogObject(os::NotSavedLine(gamePath, error));
    // Why, below the folder: a full disk in the game's words, else the system's.
    const std::string head =
        GetString(txt::kNotSavedPlayer + static_cast<int32_t>(what)) + "\n" + folder;
    std::string note = head;
    if (error == ENOSPC || error == EDQUOT)
        note += "\n" + GetString(txt::kNotSavedDiskFull);
    else if (error != 0)
        note += "\n" + FormatText(GetString(txt::kNotSavedReason), {reason});
    // Notes accumulate only while the box on show is a not-saved one; any other purpose starts a
    // fresh list.
    if (MsgBoxPurpose != kPurposeNotSaved)
        NotSavedText.clear();
    // A note already there for the same file kind and folder stands, with
    // its reason (one failure can fail the next write of it too).
    if (NotSavedText.find(head + "\n") == std::string::npos &&
        (NotSavedText.size() < head.size() ||
         NotSavedText.compare(NotSavedText.size() - head.size(), head.size(), head) != 0))
        NotSavedText += (NotSavedText.empty() ? "" : "\n") + note;
    // Passed as the box's text, the notes are never split off the title by ShowMessageBox.
    ShowMessageBox(GetString(txt::kNotSavedTitle).c_str(), NotSavedText.c_str(), kSetOk,
                   kPurposeNotSaved);
    Open(EScreen::kMessageBox);
}

// Returns early unless both captions are statics with a non-zero vertical scale, since the shifts
// below divide by ScaleY.
void CScreensManager::CentreMessageBoxText() {
    auto* title = dynamic_cast<CUxStatic*>(MsgBoxTitle.Get());
    auto* text = dynamic_cast<CUxStatic*>(MsgBoxText.Get());
    if (title == nullptr || text == nullptr || title->ScaleY == 0.0f || text->ScaleY == 0.0f)
        return;
    // Both captions span the room between the frame's top and the buttons;
    // each starts its first line at the middle of it.
    title->SetNoteShift(0.0f, 0.0f);
    text->SetNoteShift(0.0f, 0.0f);
    // The room comes from the text caption alone: its centre plus and minus half its height.
    const float top = text->Position.Y + text->Height / 2.0f;
    const float bottom = text->Position.Y - text->Height / 2.0f;
    CScreenBox head, body;
    const bool hasHead = TextInk(MsgBoxTitle, head), hasBody = TextInk(MsgBoxText, body);
    const float headH = hasHead ? head.T - head.B : 0.0f, bodyH = hasBody ? body.T - body.B : 0.0f;
    const float gap = hasHead && hasBody ? kMessageBoxGap : 0.0f;
    // Centres head, gap and body as one block. With top 100, bottom 0, headH 20, gap 12 and bodyH
    // 40, blockTop is (100 + 0 + 72) / 2 = 86. The block then spans 86 down to 14, around the
    // centre at 50.
    const float blockTop = (top + bottom + headH + gap + bodyH) / 2.0f;
    // Screen-unit offsets are divided by ScaleY into each caption's own units. The body starts
    // below the head's height plus the gap.
    if (hasHead)
        title->SetNoteShift(0.0f, (blockTop - head.T) / title->ScaleY);
    if (hasBody)
        text->SetNoteShift(0.0f, (blockTop - headH - gap - body.T) / text->ScaleY);
}

// Each slider is set only if its window is a scroller.
void CScreensManager::SetVolumeSliders(float sound, float music) {
    if (auto* s = dynamic_cast<CUxScroller*>(SoundSlider.Get()))
        s->SetValue(sound);
    if (auto* m = dynamic_cast<CUxScroller*>(MusicSlider.Get()))
        m->SetValue(music);
}

void CScreensManager::SetShopHelpText(std::string_view text) {
    SetWindowText(ShopControl1, text);
}

void CScreensManager::SetShopStarsText(std::string_view text) {
    SetWindowText(ShopStarCount, text);
}

// Only the options present in ticks are applied; an empty optional leaves that checkbox as it is.
// The pairs refer to the member windows rather than holding copies of them.
void CScreensManager::TickOptions(const OptionTicks& ticks) {
    const std::pair<const CSharedPtr<CUxWindow>&, std::optional<int32_t>> boxes[] = {
        {OptionsControl3, ticks.FullScreen},
        {OptionsControl4, ticks.GraphicalCursor},
        {OptionsControl5, ticks.Tips}};
    for (const auto& [box, ticked] : boxes)
        if (ticked)
            SetWindowChecked(box, *ticked);
}

// An option whose window is not a checkbox comes back empty, so passing the result to TickOptions
// leaves that option unchanged.
CScreensManager::OptionTicks CScreensManager::TickedOptions() const {
    const auto ticked = [](const CSharedPtr<CUxWindow>& box) -> std::optional<int32_t> {
        if (const auto* c = dynamic_cast<const CUxCheckbox*>(box.Get()))
            return c->Checked;
        return std::nullopt;
    };
    return {ticked(OptionsControl3), ticked(OptionsControl4), ticked(OptionsControl5)};
}

// The row is stored, then the table numbered HighScoreTableIndex is redrawn at once with it.
void CScreensManager::MarkNewHighScore(int32_t row) {
    HighScoreNewRow = row;
    FillHighScoreTable(HighScoreTableIndex);
}

// A missing table array, or an index outside [0, ScoreTableCount), is ignored. The number of rows
// filled is the smallest of kRows and the three window lists' sizes.
void CScreensManager::FillHighScoreTable(int32_t tableIndex) {
    if (!ScoreTable || tableIndex < 0 || tableIndex >= ScoreTableCount)
        return;
    const CScoreTable& table = ScoreTable[tableIndex];
    const size_t rows = std::min({static_cast<size_t>(CScoreTable::kRows), HighScoreRows.size(),
                                  HighScoreNames.size(), HighScoreScores.size()});
    for (size_t r = 0; r < rows; ++r) {
        const auto row = static_cast<int32_t>(r);
        SetWindowText(HighScoreNames[r], table.GetName(row));
        SetWindowText(HighScoreScores[r], FormatText("%d", {table.Rows[r].Score}));
        // A row is highlighted only in the current table and only at the new row. A
        // HighScoreNewRow of -1 leaves every row in the normal colour.
        const uint32_t colour = tableIndex == HighScoreTableIndex && row == HighScoreNewRow
                                    ? kRowHighlight
                                    : kRowNormal;
        // The row, name and score windows of a row share one colour.
        for (const CWindowList* list : {&HighScoreRows, &HighScoreNames, &HighScoreScores})
            (*list)[r]->SetTextColour(colour);
    }
}

// The first n icons are shown and the rest hidden. An n of 0 or less hides all of them; an n
// beyond the count shows all.
void CScreensManager::ShowCountIcons(int32_t n) {
    for (size_t i = 0; i < LifeIcons.size(); ++i)
        SetWindowVisible(LifeIcons[i], static_cast<int32_t>(i) < n ? 1 : 0);
}

// Returns a group holding the page's window, or an empty group for a page out of range.
CWindowGroup CScreensManager::StoryText(int32_t page) const {
    CWindowGroup group;
    if (page >= 0 && page < static_cast<int32_t>(IntroPages.size()))
        group.Windows.push_back(IntroPages[static_cast<size_t>(page)]);
    return group;
}

// page must be in range, because IntroPages is indexed directly here. The page is made visible at
// alpha 0, then faded in at textFade by the window effect.
void CScreensManager::TurnStoryPage(int32_t page, float textFade) {
    ShowIntroPage(page);
    IntroPages[static_cast<size_t>(page)]->SetAlpha(0.0f);
    CWindowGroup text = StoryText(page);
    AddWindowEffect(text, textFade);
}

// Fades out the page that ShowIntroPage last recorded.
void CScreensManager::FadeOutStoryText(float speed) {
    CWindowGroup text = StoryText(IntroPage);
    RemoveWindowEffect(text, speed);
}

// Records the page and shows only that one; a page out of range hides them all.
void CScreensManager::ShowIntroPage(int32_t page) {
    IntroPage = page;
    for (size_t i = 0; i < IntroPages.size(); ++i)
        SetWindowVisible(IntroPages[i], static_cast<int32_t>(i) == page ? 1 : 0);
}

void CScreensManager::HideTutorialGroups() {
    for (const CWindowGroup& g : TutorialGroups)
        SetWindowsVisible(g.Windows, 0);
}

// A group out of range shows nothing. Group 1 still picks its plaque by the TipPlaque member.
void CScreensManager::ShowTutorialGroup(int32_t group) {
    if (group >= 0 && group < static_cast<int32_t>(TutorialGroups.size()))
        SetWindowsVisible(TutorialGroups[static_cast<size_t>(group)].Windows, 1);
    // Of the tip box's plaques, only the one that fits its text.
    if (group == 1)
        for (size_t k = 0; k < TipPlaques.size(); ++k)
            SetWindowVisible(TipPlaques[k], k == TipPlaque ? 1 : 0);
}

void CScreensManager::ShowResults(std::span<const std::string> values,
                                  std::span<const std::string> more, bool newRecord) {
    for (size_t r = 0; r < StatisticsList200.size() && r < values.size(); ++r)
        SetWindowText(StatisticsList200[r], values[r]);
    // After list 300 is hidden, more[i] goes to control 2i + 1, so more[0] lands on 1 and more[5]
    // on 11. values fill list 200 up to the shorter of the two lengths.
    SetWindowsVisible(StatisticsList300, 0);
    // Codes 1 to 12 are label and value pairs; the values are the even ones.
    for (size_t i = 0; i < more.size(); ++i)
        SetWindowText(StatisticsControls[2 * i + 1], more[i]);
    const CSharedPtr<CUxWindow>& record = StatisticsControls[kNewRecordLabel];
    if (!record.IsNull())
        record->SetVisible(newRecord ? 1 : 0);
}

// Each text is set only if the panel has a window at that index.
void CScreensManager::SetLevelPanelTexts(const std::string& title, const std::string& text) {
    if (LevelPanelWindows.size() > kCardTitle)
        SetWindowText(LevelPanelWindows[kCardTitle], title);
    if (LevelPanelWindows.size() > kCardText)
        SetWindowText(LevelPanelWindows[kCardText], text);
}

// A non-zero skip leaves the panel as it is. Otherwise every panel window takes the flag. Of the
// frames, only LevelPanelFrame shows, and only when visible is set.
void CScreensManager::ShowLevelPanel(int32_t skip, int32_t visible) {
    if (skip)
        return;
    SetWindowsVisible(LevelPanelWindows, visible);
    for (const CSharedPtr<CUxWindow>& frame : LevelPanelFrames)
        SetWindowVisible(frame, visible && frame == LevelPanelFrame ? 1 : 0);
}

void CScreensManager::ShowLevelHud(int32_t visible) {
    SetWindowsVisible(HudWindows, visible);
    SetWindowVisible(HudControl203, visible);
    bool shown = false;
    // Walks the markers from the last down. Only the marker with the highest index whose life icon
    // is visible is shown: with icons 0 to 2 visible, only marker 2 appears. Hiding the HUD hides
    // every marker.
    for (size_t i = LastLifeMarkers.size(); i-- > 0;) {
        const bool here = visible && !shown && i < LifeIcons.size() && LifeIcons[i]->Visible;
        SetWindowVisible(LastLifeMarkers[i], here ? 1 : 0);
        shown = shown || here;
    }
}

// An unchanged count does nothing. Otherwise the label and icons are updated. ShowLevelHud then
// reruns with the HUD's present visibility, taken from its first window, or shown when it has
// none, so the last-life marker follows the new icons.
void CScreensManager::ShowLives(int32_t lives) {
    if (LivesShown != lives) {
        LivesShown = lives;
        SetWindowText(LivesLabel, std::to_string(lives));
        ShowCountIcons(lives);
        ShowLevelHud(HudWindows.empty() ? 1 : HudWindows.front()->Visible);
    }
}

// Clamps scroll and selection to n - 1; an empty or missing list makes both -1. Row k shows entry
// ProfileScroll + k, and entry -1 is the new-player row. With n 3, scroll -1 and four rows, the
// rows show new player, then entries 0, 1 and 2. Entries below -1, or at n and beyond, leave a row
// blank, unchecked and inactive.
void CScreensManager::RefreshProfileList() {
    const int32_t n = ProfileList.IsNull() ? 0 : ProfileList->Count();
    if (ProfileScroll >= n)
        ProfileScroll = n - 1;
    if (ProfileSelected >= n)
        ProfileSelected = n - 1;
    for (int32_t k = 0; k < static_cast<int32_t>(ProfileRows.size()); ++k) {
        const CSharedPtr<CUxWindow>& row = ProfileRows[static_cast<size_t>(k)];
        const int32_t e = ProfileScroll + k;
        if (e < n && (e >= 0 || e == -1)) {
            SetWindowText(row, e == -1 ? GetString(txt::kNewPlayerRow)
                                       : ProfileList->Profiles[static_cast<size_t>(e)]->Name);
            SetWindowChecked(row, e == ProfileSelected ? 1 : 0);
            row->Active = 1;
        } else {
            SetWindowText(row, "");
            SetWindowChecked(row, 0);
            row->Active = 0;
        }
    }
}

// Needs both the device and the intro form. Stages the "Intro" picture for remaking, then the
// form's own textures.
void CScreensManager::StageStory() {
    if (Device.IsNull() || IntroForm.IsNull())
        return;
    Device->Pictures().StageRemake(Device->GetTexture("Intro"));
    StageTexturesOf(*IntroForm);
}

void CScreensManager::StageTrophies() {
    if (Device.IsNull() || TrophiesForm.IsNull())
        return;
    Device->Pictures().StageRemake(Device->GetTexture(kTrophiesPicture));
    StageTexturesOf(*TrophiesForm);
}

// Returns 0 without a device or an "Intro" texture, or when a remake fails, and 1 otherwise. With
// create, an existing texture is kept and a missing one is remade. Without create, a texture that
// is made or deferred is released.
int32_t CScreensManager::RecreateIntroTexture(int32_t create) {
    if (Device.IsNull() || Device->FindTexture("Intro") < 0)
        return 0;
    CSharedPtr<CTexture> intro = Device->GetTexture("Intro");
    if (create) {
        if (!intro->HasTexture() && gpu::Failed(Device->Pictures().Remake(*intro))) {
            LogObject("Error recreating Intro Texture\n");
            return 0;
        }
    } else if (intro->HasTexture() || intro->Deferred()) {
        intro->ReleaseTexture(); // made or on its way: it is not shown again
    }
    return 1;
}
