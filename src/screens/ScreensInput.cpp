// Menu input: presses and clicks on the forms' controls (the menus the screens
// run by themselves, and the ids handed on to the game), the player list, the
// new-player name entry with its keys and characters, the message-box answers
// by purpose and the website link.
#include "screens/ScreensManager.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "audio/SoundBank.h"
#include "engine/ObjectLog.h"
#include "engine/StringTable.h"
#include "engine/TextFormat.h"
#include "engine/TextIds.h"
#include "engine/TextSprite.h"
#include "platform/os/OpenUrl.h"
#include "platform/os/SafeWrite.h"
#include "platform/os/Window.h"
#include "playerdata/ProfileList.h"
#include "playerdata/ScoreTable.h"
#include "screens/ControlIds.h"
#include "ui/UxButton.h"
#include "ui/UxForm.h"
#include "ui/UxFormsManager.h"
#include "ui/UxScroller.h"
#include "ui/UxStatic.h"

namespace {

// Id of the player list's last row. Row ids run on without gaps from kProfilesRow0, so if
// kProfileRows were 5 the rows would be kProfilesRow0 to kProfilesRow0 + 4.
constexpr int32_t kLastRowId = ctl::kProfilesRow0 + CScreensManager::kProfileRows - 1;
// Scroll position at which the new-player row stands at the top.
constexpr int32_t kNewPlayerRow = -1;

// The character code OnChar treats as erasing the last typed letter (ASCII backspace), before the
// control-character check would drop it.
constexpr uint32_t kBackspace = 8;
// Below it the control characters, which are keys, not letters.
constexpr uint32_t kFirstPrintable = 0x20;
// Together with kFirstPrintable this bounds printable ASCII, 0x20 to 0x7E. OnChar refuses anything
// above it, and IsValidNameChar may refuse more inside it.
constexpr uint32_t kLastPrintableAscii = 0x7E;
// Drawn after the typed name to mark where the next letter goes. It is also counted when OnChar
// tests whether a letter still fits on the line.
constexpr const char* kCaret = "|";
// The shortcut file os::OpenUrlFile reads the link from.
constexpr const char* kWebsiteFile = "website.url";

// Sets the form's Active flag, which NameEntryOpen and ShownForms read. A null form is ignored. It
// freezes the form under a message box and gives input back once the box is answered.
void TakeInput(const CSharedPtr<CUxForm>& form, bool on) {
    if (!form.IsNull())
        form->Active = on ? 1 : 0;
}

// Gives 0 when the window is null or is not a scroller, so a missing slider reads as silent.
float SliderValue(const CSharedPtr<CUxWindow>& w) {
    const auto* s = dynamic_cast<const CUxScroller*>(w.Get());
    return s ? s->Value : 0.0f;
}

// The link named in the shortcut, when it is a web address, goes to the
// desktop's browser. Nothing from the file ever reaches a shell.
void OpenWebsite(const os::Launcher& launch) {
    // A launcher supplied by the caller takes the link's arguments. Without one, the fallback
    // below is used.
    if (launch) {
        os::OpenUrlFile(kWebsiteFile, launch);
        return;
    }
    os::OpenUrlFile(kWebsiteFile, [](const std::vector<std::string>& argv) {
        // The fallback accepts only exactly two arguments, the address being the second. It
        // reports success only when SDL_OpenURL returns 0.
        return argv.size() == 2 && SDL_OpenURL(argv[1].c_str()) == 0;
    });
}

} // namespace

// Queues an event for the game. Both pointer handlers clear Events first, so their returned count
// covers only the current press or release.
void CScreensManager::PassOn(int32_t kind, int32_t id) {
    CUxEvent e;
    e.Kind = kind;
    e.Id = id;
    Events.push_back(e);
}

// The press path: finish forms fading in, let the forms manager hit-test, then turn its control
// events into game events. Slider moves carry the new value. Presses click audibly and either act
// here (quest check, player rows) or are passed on. Returns how many events the game should read
// from Events.
int32_t CScreensManager::HandleButtonDown(float x, float y) {
    Events.clear();
    if (FormsManager.IsNull())
        return 0;
    // Done before the hit test so that a form still fading in takes the press, as ShownForms
    // already reports it taking input.
    FinishShownFadeIns();
    const int32_t n = FormsManager->PointerDown(x, y, 0);
    // Only a press no form heard is explained in the log.
    if (n == 0)
        TellUnheardPress(x, y);
    // Bounded by both the reported count and the list's real size, so a count larger than the list
    // cannot index past it.
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(FormsManager->Events.size()); ++i) {
        const CUxControlEvent c = FormsManager->Events[static_cast<size_t>(i)];
        if (c.Kind == CUxControlEvent::kValueChanged &&
            (c.Id == ctl::kOptionsSound || c.Id == ctl::kOptionsMusic)) {
            CUxEvent e;
            e.Kind = CUxEvent::kValueChanged;
            e.Id = c.Id;
            // The value is read from the slider window itself, not from the control event.
            e.Value = SliderValue(c.Id == ctl::kOptionsSound ? SoundSlider : MusicSlider);
            Events.push_back(e);
            continue;
        }
        if (c.Kind != CUxControlEvent::kPressed)
            continue;
        // Only buttons, checkboxes and scrollers click audibly. The sound gets the press's x.
        if (c.WindowType == CUxWindow::kButtonWindow ||
            c.WindowType == CUxWindow::kCheckboxWindow ||
            c.WindowType == CUxWindow::kScrollerWindow)
            PlaySound(ESound::Click, x, true);
        switch (c.Id) {
        // On press the quest check appears unchecked; Click checks it on release and passes the
        // release on too.
        case ctl::kQuestMenu:
            SetWindowVisible(QuestCheckControl, true);
            SetWindowChecked(QuestCheckControl, 0);
            PassOn(CUxEvent::kPressed, c.Id);
            break;
        case ctl::kGameMenuResume:
        case ctl::kTutorialTipOk:
        case ctl::kOptionsFullScreen:
        case ctl::kOptionsCursor:
        case ctl::kOptionsTips:
            PassOn(CUxEvent::kPressed, c.Id);
            break;
        default:
            // Row ids become 0-based row numbers, for example kProfilesRow0 + 2 gives row 2.
            if (c.Id >= ctl::kProfilesRow0 && c.Id <= kLastRowId)
                PressProfileRow(c.Id - ctl::kProfilesRow0);
            break;
        }
    }
    return static_cast<int32_t>(Events.size());
}

// Row 0 while the scroll is -1 is the new-player row, which opens name entry with the default
// name. Any other row picks player ProfileScroll + row; with the scroll at -1, row 3 is player 2.
void CScreensManager::PressProfileRow(int32_t row) {
    if (row == 0 && ProfileScroll == kNewPlayerRow) {
        PrepareNewProfileForm(GetString(txt::kDefaultPlayer).c_str(), 1);
        Change(EScreen::kPlayers, EScreen::kNewPlayer);
        return;
    }
    const int32_t selected = ProfileScroll + row;
    // A row without a player takes no input; a stale press must not select it.
    if (ProfileList.IsNull() || selected < 0 || selected >= ProfileList->Count())
        return;
    ProfileSelected = selected;
    // Exactly the row showing the selected player is checked; every other row is cleared.
    for (int32_t k = 0; k < static_cast<int32_t>(ProfileRows.size()); ++k)
        SetWindowChecked(ProfileRows[static_cast<size_t>(k)],
                         ProfileScroll + k == selected ? 1 : 0);
}

// Runs only when a press reached no control. It logs why the form under the point ignored it, or
// stays quiet when that form takes input.
void CScreensManager::TellUnheardPress(float x, float y) const {
    // The nearest form showing something under the point tells; one that
    // takes input heard the press (on none of its controls).
    const std::vector<CSharedPtr<CUxForm>>& forms = FormsManager->Forms;
    // Walks from the back of the manager's list, so the form added last is asked first; only the
    // first form found under the point is considered.
    for (size_t i = forms.size(); i > 0; --i) {
        const CUxForm* form = forms[i - 1].Get();
        // ShowsAt works in the form's own coordinates, hence the offset is taken off the screen
        // point.
        if (!form->Holds(x, y) || !form->ShowsAt(x - form->Offset.X, y - form->Offset.Y))
            continue;
        if (form->TakesInput())
            return;
        const CFadeEntry* fade = FadeEntryOf(form);
        // The reason follows the form's fade entry: none means it is simply inactive; an opening
        // that stands means it waits; Direction 0 means it is fading out; otherwise it is fading
        // in.
        const char* why = fade == nullptr         ? "it takes no input"
                          : Stands(fade->Opening) ? "it waits for the pictures of a change"
                          : fade->Direction == 0  ? "it fades out"
                                                  : "it fades in, not yet far enough";
        std::string name;
        // The name is found by scanning the form slots and stays empty for a form in none of them.
        for (int32_t n = 0; n < kFormCount && name.empty(); ++n)
            if (Form(static_cast<FormNumber>(n)).Get() == form)
                name = FormName(n);
        LogObject("Press dropped (at " + std::to_string(x) + ", " + std::to_string(y) +
                  ") on the form " + name + ": " + why + ".\n");
        return;
    }
}

// The release path: the forms manager reports clicks, each button click becomes the one held lit,
// and Click acts on every clicked id. Returns the count of events queued for the game.
int32_t CScreensManager::HandleButtonUp(float x, float y) {
    Events.clear();
    if (FormsManager.IsNull())
        return 0;
    // A negative count is taken as 0 and the copy is capped at the list's size.
    const int32_t n = FormsManager->PointerUp(x, y, 0);
    // Acting on a click may fade forms and so change what the manager holds.
    const std::vector<CUxControlEvent> clicks(
        FormsManager->Events.begin(),
        FormsManager->Events.begin() +
            std::min<size_t>(static_cast<size_t>(std::max(n, 0)), FormsManager->Events.size()));
    for (const CUxControlEvent& c : clicks) {
        if (c.Kind != CUxControlEvent::kClick)
            continue;
        // The changes the click asks for, here or in the game before the
        // next update: while any stands, the button stays lit.
        if (c.WindowType == CUxWindow::kButtonWindow) {
            // The previously held button loses its held look first, so only the latest clicked
            // button is held.
            if (ClickedButton != nullptr)
                ClickedButton->HoldLook(false);
            // Null when the clicked window is not a CUxButton.
            ClickedButton = dynamic_cast<CUxButton*>(c.Window);
            ClickedFrom = NextOpening;
            ClickedTo = 0;
        }
        Click(c.Id, x);
    }
    return static_cast<int32_t>(Events.size());
}

// Routes a released control id. Menu moves the screens run themselves happen here; message-box
// answers go to AnswerMessageBox; the game's own ids are queued as kReleased. Shop buy and sell
// ids fall through the switch to the range check at the end.
void CScreensManager::Click(int32_t id, float x) {
    switch (id) {
    case ctl::kMainMenuHelp:
        ShowHelpPage(1);
        // The menu goes and comes back at the help's pace.
        Change(CScreenChange().Close(EScreen::kMainMenu, kHelpFade).Open(EScreen::kHelp));
        return;
    case ctl::kMainMenuHighScores:
        // The table is filled for the current index before its screen opens.
        FillHighScoreTable(HighScoreTableIndex);
        Change(EScreen::kMainMenu, EScreen::kHighScores);
        return;
    case ctl::kMainMenuPlayers:
        // The selected player's name is remembered so that Cancel can find that player again by
        // name after the list has changed.
        SelectedProfileName = ProfileName(ProfileSelected);
        RefreshProfileList();
        Change(EScreen::kMainMenu, EScreen::kPlayers);
        return;
    case ctl::kQuestMenu:
        SetWindowChecked(QuestCheckControl, 1);
        PassOn(CUxEvent::kReleased, id);
        return;
    case ctl::kMapPage1:
    case ctl::kMapPage2:
    case ctl::kMapPage3:
    case ctl::kMapPage4:
        // The page ids are consecutive, so kMapPage1 shows page 0 and kMapPage4 shows page 3.
        ShowNewspaperPage(id - ctl::kMapPage1);
        Change(EScreen::kMap, EScreen::kNewspaper);
        return;
    case ctl::kProfilesOk:
        // Keeps the choice on screen: if it lies below the last visible row it becomes the last
        // row. With 5 rows, scroll -1 and player 6 selected, 7 > 4, so the scroll becomes 2 and
        // rows show players 2 to 6.
        if (ProfileSelected - ProfileScroll > kProfileRows - 1)
            ProfileScroll = ProfileSelected - (kProfileRows - 1);
        RefreshProfileList();
        UpdateWelcomeText();
        Change(EScreen::kPlayers, EScreen::kMainMenu);
        PassOn(CUxEvent::kReleased, id);
        return;
    case ctl::kProfilesCancel:
        CancelProfileChoice();
        return;
    case ctl::kProfilesDelete:
        // The question carries the player's name. MsgBoxPurpose is set to kPurposeDeletePlayer so
        // AnswerMessageBox knows what Yes or Cancel means.
        ShowMessageBox(
            FormatText(GetString(txt::kDeletePlayer), {ProfileName(ProfileSelected)}).c_str(), "",
            kSetYesCancel, kPurposeDeletePlayer);
        Open(EScreen::kMessageBox);
        // The list takes no input until the box is answered; AnswerMessageBox or
        // DeleteSelectedProfile give it back.
        TakeInput(ProfilesForm, false);
        return;
    case ctl::kProfilesUp:
        // The lowest scroll is -1, where the new-player row stands at the top.
        if (ProfileScroll >= 0) {
            --ProfileScroll;
            RefreshProfileList();
        }
        return;
    case ctl::kProfilesDown:
        // Scrolls only while players lie past the last row. With 7 players, 5 rows and scroll 2, 7
        // - 2 = 5 is not above 5, so it stops.
        if (!ProfileList.IsNull() && ProfileList->Count() - ProfileScroll > kProfileRows) {
            ++ProfileScroll;
            RefreshProfileList();
        }
        return;
    case ctl::kNewProfileOk:
        // Only the first player's creation is reported to the game.
        if (ConfirmNewProfile(true, x) == kFirstPlayerMade)
            PassOn(CUxEvent::kReleased, id);
        return;
    case ctl::kNewProfileCancel:
        RefreshProfileList();
        Change(EScreen::kNewPlayer, EScreen::kPlayers);
        return;
    case ctl::kMsgBoxOk:
    case ctl::kMsgBoxCancel:
    case ctl::kMsgBoxYes:
    case ctl::kMsgBoxNo:
        AnswerMessageBox(id);
        return;
    case ctl::kStartQuestNew:
        ShowMessageBox(GetString(txt::kNewQuestQuestion).c_str(), "", kSetYesNo, kPurposeNewQuest);
        TakeInput(StartQuestForm, false);
        Open(EScreen::kMessageBox);
        return;
    case ctl::kStartQuestContinue:
        // The game closes the form with the screen Continue leads to.
        PassOn(CUxEvent::kReleased, id);
        return;
    case ctl::kStartQuestBack:
        Change(EScreen::kStartQuest, EScreen::kMainMenu);
        return;
    case ctl::kHighScoresBack:
        Change(EScreen::kHighScores, EScreen::kMainMenu);
        return;
    case ctl::kHelpBack:
        Change(CScreenChange().Close(EScreen::kHelp).Open(EScreen::kMainMenu, kHelpFade));
        return;
    case ctl::kHelpPrevious:
        ShowHelpPage(HelpPage - 1);
        return;
    case ctl::kHelpNext:
        ShowHelpPage(HelpPage + 1);
        return;
    case ctl::kMainMenuWebsite:
        OpenWebsite(WebsiteLauncher);
        return;
    // The ids the game acts on itself, the shop items' too (below).
    case ctl::kMainMenuPlay:
    case ctl::kMainMenuOptions:
    case ctl::kMainMenuQuit:
    case ctl::kGameMenuResume:
    case ctl::kGameMenuOptions:
    case ctl::kGameMenuSaveQuit:
    case ctl::kMainMenuTrophies:
    case ctl::kStatisticsContinue:
    case ctl::kShopDone:
    case ctl::kMapPlay:
    case ctl::kMapMenu:
    case ctl::kNewspaperContinue:
    case ctl::kIntroNext:
    case ctl::kWinContinue:
    case ctl::kIntroSkip:
    case ctl::kOptionsOk:
    case ctl::kTrophiesClose:
        PassOn(CUxEvent::kReleased, id);
        return;
    default:
        break;
    }
    // Buy and sell ids each form a range of 16 consecutive ids.
    if ((id >= ctl::kShopBuy0 && id <= ctl::kShopBuy15) ||
        (id >= ctl::kShopSell0 && id <= ctl::kShopSell15))
        PassOn(CUxEvent::kReleased, id);
}

// Restores the player that was selected when the list opened and passes Cancel. If that player no
// longer exists, the game is told Ok instead, taking the list's current choice.
void CScreensManager::CancelProfileChoice() {
    const int32_t i = FindProfileExact(SelectedProfileName);
    int32_t passed = ctl::kProfilesOk;
    if (i >= 0) {
        ProfileSelected = i;
        // Only a player below the first rows moves the scroll, so that it stands on the last row;
        // with 5 rows, player 6 gives scroll 2.
        if (i >= kProfileRows - 1)
            ProfileScroll = i - (kProfileRows - 1);
        passed = ctl::kProfilesCancel;
    }
    UpdateWelcomeText();
    Change(EScreen::kPlayers, EScreen::kMainMenu);
    PassOn(CUxEvent::kReleased, passed);
}

// Reads the purpose ShowMessageBox stored. Ok answers are routed by purpose alone; Yes, No and
// Cancel are routed by their pairing with a purpose. Any pairing not listed does nothing.
void CScreensManager::AnswerMessageBox(int32_t id) {
    const int32_t purpose = MsgBoxPurpose;
    const bool answer = id == ctl::kMsgBoxYes || id == ctl::kMsgBoxNo;
    if (id == ctl::kMsgBoxOk) {
        switch (purpose) {
        // These notices go at the menus' pace, slower than the box's own.
        case kPurposeShopNotice:
            Close(EScreen::kMessageBox, kMenuFade);
            if (!ShopForm.IsNull())
                ShopForm->SetEnabled(1);
            return;
        case kPurposeLifeLost:
        case kPurposeLevelNotice:
        case kPurposeGameOver:
            Close(EScreen::kMessageBox, kMenuFade);
            PassOn(CUxEvent::kReleased, id);
            return;
        case kPurposeNoStars:
            Close(EScreen::kMessageBox);
            if (!ShopForm.IsNull())
                ShopForm->SetEnabled(1);
            return;
        case kPurposeHighScore:
            // The box gives way to the high-score screen in one change.
            Change(EScreen::kMessageBox, EScreen::kHighScores);
            return;
        case kPurposeNotice:
            // The box is not closed here; only the game is told.
            PassOn(CUxEvent::kReleased, id);
            return;
        case kPurposeNotSaved:
            // The stored text is dropped before the box closes.
            NotSavedText.clear();
            Close(EScreen::kMessageBox);
            return;
        default:
            return;
        }
    }
    // Cancelling a deletion just gives the player list its input back.
    if (id == ctl::kMsgBoxCancel && purpose == kPurposeDeletePlayer) {
        Close(EScreen::kMessageBox);
        TakeInput(ProfilesForm, true);
    } else if (id == ctl::kMsgBoxYes && purpose == kPurposeDeletePlayer) {
        DeleteSelectedProfile();
    } else if (id == ctl::kMsgBoxYes && purpose == kPurposeNewQuest) {
        Close(EScreen::kMessageBox);
        PassOn(CUxEvent::kReleased, id);
    } else if (id == ctl::kMsgBoxNo && purpose == kPurposeNewQuest) {
        Close(EScreen::kMessageBox);
        TakeInput(StartQuestForm, true);
    } else if (answer && purpose == kPurposeLeaveShop) {
        Close(EScreen::kMessageBox);
        if (!ShopForm.IsNull())
            ShopForm->SetEnabled(1);
        PassOn(CUxEvent::kReleased, id);
    } else if (answer && purpose == kPurposeDifficulty) {
        // The game closes the quest's form with the story it leads to.
        Close(EScreen::kMessageBox);
        PassOn(CUxEvent::kReleased, id);
    }
}

// Deletes the selected player, if it exists. An empty list then leads straight to name entry;
// otherwise the first player is selected and the list scrolls back to the new-player row.
void CScreensManager::DeleteSelectedProfile() {
    // By index: another folder may differ from this one in letter case only.
    if (!ProfileList.IsNull() && ProfileSelected >= 0 && ProfileSelected < ProfileList->Count())
        ProfileList->DeleteProfileAt(ProfileSelected);
    // With no player left, name entry replaces both the box and the list in one change.
    if (ProfileList.IsNull() || ProfileList->Count() == 0) {
        PrepareNewProfileForm(GetString(txt::kDefaultPlayer).c_str(), 0);
        Change(CScreenChange()
                   .Close(EScreen::kMessageBox)
                   .Close(EScreen::kPlayers)
                   .Open(EScreen::kNewPlayer));
        return;
    }
    ProfileSelected = 0;
    ProfileScroll = kNewPlayerRow;
    RefreshProfileList();
    Close(EScreen::kMessageBox);
    TakeInput(ProfilesForm, true);
}

// Exact, case-sensitive comparison; -1 when there is no list or no match.
int32_t CScreensManager::FindProfileExact(const std::string& name) const {
    if (ProfileList.IsNull())
        return -1;
    for (int32_t i = 0; i < ProfileList->Count(); ++i)
        if (ProfileList->Profiles[static_cast<size_t>(i)]->Name == name)
            return i;
    return -1;
}

// Trims the typed name and refuses an empty or taken one with a note and the wrong sound.
// Otherwise it creates the player (carrying on even if saving fails), selects it and scrolls it
// into view. Returns kFirstPlayerMade only when entry had no way back to the list.
int32_t CScreensManager::ConfirmNewProfile(bool atX, float x) {
    // Blanks at either end would make a second name that looks the same.
    const std::string name = TrimProfileName(TypedProfileName);
    TypedProfileName = name;
    if (name.empty()) {
        SetWindowText(NewProfileControl3, GetString(txt::kNameEmpty));
        PlaySound(ESound::Wrong, x, atX);
        return 0;
    }
    // A name FindByName already finds counts as taken.
    if (ProfileList.IsNull() || ProfileList->FindByName(name) >= 0) {
        SetWindowText(NewProfileControl3, GetString(txt::kNameInUse));
        PlaySound(ESound::Wrong, x, atX);
        return 0;
    }
    // A folder that cannot be made is told, and the player plays on unsaved
    // (the list keeps him): asking again would only fail again.
    const bool saved = ProfileList->CreateProfile(name) != 0;
    if (!saved) {
        LogObject("Error! Unable to create Profile!");
        LogObject(name);
        LogObject("\n");
        TellNotSaved(ENotSaved::NewPlayer, ProfileList->FolderOf(name), os::TakeWriteError());
    }
    // The new player is found again by exact name; if it is not found, nothing more changes and 0
    // is returned.
    const int32_t i = FindProfileExact(name);
    if (i < 0)
        return 0;
    ProfileSelected = i;
    // Scrolls just far enough: a player above the window becomes the top row, one below it the
    // last. With 5 rows, scroll -1 and index 8, 9 > 4, so the scroll becomes 4.
    if (i < ProfileScroll)
        ProfileScroll = i;
    else if (i - ProfileScroll > kProfileRows - 1)
        ProfileScroll = i - (kProfileRows - 1);
    RefreshProfileList();
    int32_t result = 0;
    // The back control showing means entry came from the player list, so it returns there.
    // Otherwise this was the first player and the main menu follows.
    if (!NewProfileControl2.IsNull() && NewProfileControl2->Visible) {
        Change(EScreen::kNewPlayer, EScreen::kPlayers);
    } else {
        UpdateWelcomeText();
        Change(EScreen::kNewPlayer, EScreen::kMainMenu);
        result = kFirstPlayerMade;
    }
    return result;
}

// Keys and characters are ignored unless the name form is both visible and taking input.
bool CScreensManager::NameEntryOpen() const {
    return !NewProfileForm.IsNull() && NewProfileForm->Visible && NewProfileForm->Active;
}

void CScreensManager::ShowTypedName() {
    SetWindowText(NewProfileControl1, TypedProfileName + kCaret);
    // The note on a refused letter is about that letter alone: the next key
    // the field takes puts the hint back. What Enter said stays until the
    // next Enter.
    if (WindowText(NewProfileControl3) == GetString(txt::kNameRefused))
        SetWindowText(NewProfileControl3, GetString(txt::kNameHint));
}

void CScreensManager::EraseTypedLetter() {
    if (!TypedProfileName.empty())
        TypedProfileName.pop_back();
    ShowTypedName();
}

// Left erases like backspace. Return confirms without placing the sound at x. Escape leaves only
// when the back control shows. Only Return can return non-zero.
int32_t CScreensManager::HandleProfileKey(int32_t key) {
    if (!NameEntryOpen())
        return 0;
    switch (key) {
    case os::Vk::Left:
        EraseTypedLetter();
        return 0;
    case os::Vk::Return:
        return ConfirmNewProfile(false, 0.0f);
    case os::Vk::Escape:
        if (!NewProfileControl2.IsNull() && NewProfileControl2->Visible) {
            RefreshProfileList();
            Change(EScreen::kNewPlayer, EScreen::kPlayers);
        }
        return 0;
    default:
        return 0;
    }
}

// Checks run in order: backspace erases; other control characters are dropped silently; letters
// outside printable ASCII or refused by IsValidNameChar get the refusal note; the length cap and
// the one-line fit then drop silently.
void CScreensManager::OnChar(uint32_t ch) {
    if (!NameEntryOpen())
        return;
    if (ch == kBackspace) {
        EraseTypedLetter();
        return;
    }
    if (ch < kFirstPrintable)
        return;
    // A name holds only what every place that shows it can draw; a letter
    // beyond that is refused where it is typed, not dropped without a word.
    if (ch > kLastPrintableAscii || IsValidNameChar(static_cast<unsigned char>(ch)) == 0) {
        SetWindowText(NewProfileControl3, GetString(txt::kNameRefused));
        PlaySound(ESound::Wrong, 0.0f, false);
        return;
    }
    // A full name drops further letters without a note.
    if (TypedProfileName.size() >= CProfileList::kMaxNameLength)
        return;
    const char c = static_cast<char>(ch);
    // Only what fits on the field's one line.
    if (const auto* field = dynamic_cast<const CUxStatic*>(NewProfileControl1.Get())) {
        if (const CTextSprite* text = field->MainText()) {
            std::string wrapped;
            text->WrapText(TypedProfileName + c + kCaret, wrapped);
            if (wrapped.find('\v') != std::string::npos || wrapped.find('\n') != std::string::npos)
                return;
        }
    }
    TypedProfileName += c;
    ShowTypedName();
}
