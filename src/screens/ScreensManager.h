#pragma once
// The game's menu layer over the window toolkit. One object for the whole run:
// it loads the texture list and the 26 forms at start-up, keeps a handle to
// every control the menus, pages, counters, dials and the shop address (bound
// by the controls' INTERRUPT codes), shows and hides forms only through its
// fade queue, runs the level screen's counter, timer dial and alarm, handles
// the menus itself and hands every other control to the game object as a
// UI event. The renderer draws its forms through IFormsDrawer.
//
// Coordinates: virtual screen (origin at the centre, y up). The game opens
// and closes screens by name (EScreen); each fades at its row's speed in
// kScreens: 2.0 alpha per second (menus), 4.0 (the message box, the tips) or
// 5.0 (help).
//
// The methods live in several files:
//   ScreensManager.cpp   construction, LoadForms, the story pages,
//                        window-group effects
//   ScreensBindings.cpp  the table of controls bound by code, and what each
//                        form must give
//   ScreensUpdate.cpp    Update, fades, alarm, tutorial pointer, blinking
//   ScreensValues.cpp    counters, captions, message box, sliders, tables,
//                        panels, intro texture
//   ScreensDials.cpp     the two sector dials
//   ScreensInput.cpp     button dispatch, profile list, name entry, keys
//                        (who acts on which control: ControlIds.h)
//   ScreensPages.cpp     newspaper and help pages, the map, screen texts,
//                        tutorial arrow and pointers
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screens/NotSaved.h"
#include "screens/ScreenChange.h"
#include "audio/SoundBank.h"
#include "engine/PictureTicket.h"
#include "engine/RenderLayers.h"
#include "engine/SharedPtr.h"
#include "platform/os/OpenUrl.h"
// The control ids its events carry and its dispatch acts on.
#include "screens/ControlIds.h"
#include "screens/EasedCounter.h"
#include "screens/ScreenIds.h"

class CBitmapFont;
struct CDataPaths;
class CIndexBuffer;
class CProfileList;
class CQuestFieldLayout;
class CRenderDevice;
class CScoreTable;
class CSpriteQuad;
class CTextLayer;
class CTexture;
class CUxButton;
class CUxForm;
class CUxFormFile;
class CUxFormsManager;
class CUxWindow;
class CVertexBuffer;

// What the screens hand the game object after each update, press and release.
struct CUxEvent {
    enum Kind : int32_t {
        kReleased = 0,      // a control was clicked; Id says which
        kPressed = 1,       // a control was pressed
        kValueChanged = 13, // a volume slider moved; Value holds it
        kFadedOut = 14,     // Sender's fade-out ended; it is hidden now
        kFadedIn = 15       // Sender's fade-in ended; it takes input now
    };
    int32_t Kind = kReleased;
    int32_t Id = 0;
    int32_t Word1 = 0; // not filled by the screens
    int32_t Word2 = 0;
    CSharedPtr<CUxWindow> Sender;
    float Value = 0.0f;
};

using CWindowList = std::vector<CSharedPtr<CUxWindow>>;

// How far a fade has come and where it goes.
struct CFadeState {
    int32_t Direction = 0; // 1 fading in, 0 fading out
    float Alpha = 0.0f;    // now
    float Speed = 0.0f;    // alpha per second
    int32_t Stop = 0;
    float Target = 0.0f; // 1.0 in, 0.0 out
    // Towards fully shown (1) or hidden (0) at `speed`, from where it stands.
    void Aim(int32_t direction, float speed) {
        Direction = direction;
        Speed = speed;
        Stop = 0;
        Target = direction ? 1.0f : 0.0f;
    }
};

// Windows that fade as one. Forms that keep groups fill only Windows; the
// fade is set when the group is handed to the effect operations.
struct CWindowGroup : CFadeState {
    CWindowList Windows;
};

// One window of the fade queue.
struct CFadeEntry : CFadeState {
    CSharedPtr<CUxWindow> Window;
    // The screen change it fades for: it stands (a window coming is not
    // shown yet, one going stays as it is) until that change's opening
    // begins.
    uint32_t Opening = 0;
};

// A read-only look at a list the screens keep: each item reads through
// `Look`, which gives controls as const controls, so nothing the screens show
// changes through it.
template <class List, class Item, Item (*Look)(const typename List::value_type&)>
class CReadOnlyList {
public:
    CReadOnlyList(const List& list) : Items(&list) {}
    size_t size() const { return Items->size(); }
    bool empty() const { return Items->empty(); }
    Item operator[](size_t i) const { return Look((*Items)[i]); }
    Item front() const { return Look(Items->front()); }
    Item back() const { return Look(Items->back()); }
    struct Iterator {
        using iterator_category = std::forward_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Item;
        typename List::const_iterator At;
        Item operator*() const { return Look(*At); }
        Iterator& operator++() {
            ++At;
            return *this;
        }
        Iterator operator++(int) { return {At++}; }
        bool operator==(const Iterator& other) const { return At == other.At; }
        difference_type operator-(const Iterator& other) const { return At - other.At; }
    };
    Iterator begin() const { return {Items->begin()}; }
    Iterator end() const { return {Items->end()}; }

private:
    const List* Items;
};

inline const CUxWindow* LookAtWindow(const CSharedPtr<CUxWindow>& w) {
    return w.Get();
}
// Controls of a list, one by one.
using CWindowsView = CReadOnlyList<CWindowList, const CUxWindow*, &LookAtWindow>;
inline CWindowsView LookAtList(const CWindowList& list) {
    return list;
}
// The windows of a group that fades as one.
struct CGroupView {
    CWindowsView Windows;
};
inline CGroupView LookAtGroup(const CWindowGroup& group) {
    return {group.Windows};
}
using CGroupsView = CReadOnlyList<std::vector<CWindowGroup>, CGroupView, &LookAtGroup>;
template <size_t N>
using CListsView = CReadOnlyList<std::array<CWindowList, N>, CWindowsView, &LookAtList>;

struct CScreenPoint {
    float X = 0.0f;
    float Y = 0.0f;
};

// An upright rectangle of the virtual screen, y up.
struct CScreenBox {
    float L = 0.0f, B = 0.0f, R = 0.0f, T = 0.0f;
};

class CScreensManager : public IFormsDrawer {
    // The shop and trophy pages of the menus drive their forms' controls.
    friend class CShopScreen;
    friend class CTrophies;

public:
    // The forms, in loading order (the form number of each).
    enum FormNumber : int32_t {
        kMainMenu = 0,
        kQuest,
        kStatistics,
        kBackground,
        kShop,
        kMap,
        kNewLevel,
        kGameMenu,
        kMemory,
        kArcade,
        kThimbles,
        kBlinker,
        kSplash,
        kProfiles,
        kNewProfile,
        kMsgBox,
        kStartQuest,
        kTutorial,
        kWin,
        kOptions,
        kHighScores,
        kNewspaper,
        kIntro,
        kTrophies,
        kHelp,
        kWinBox,
        kFormCount
    };
    static constexpr int32_t kStoryPages = 40;
    // The screens' picture behind the trophies, made only when they are shown.
    static constexpr const char* kTrophiesPicture = "Trophies";
    static constexpr int32_t kProfileRows = 6;
    static constexpr int32_t kHighScoreRows = 10;
    static constexpr int32_t kButtonSets = 5;
    static constexpr int32_t kTutorialGroups = 7;
    static constexpr int32_t kDialQuarters = 4;
    static constexpr int32_t kMapStages = 5;
    // Fade speeds (alpha per second).
    static constexpr float kMenuFade = 2.0f;
    static constexpr float kBoxFade = 4.0f;
    static constexpr float kHelpFade = 5.0f;
    // Each screen the game opens by name: its form and the speed it fades
    // at. One row per EScreen, in its order.
    struct ScreenSpec {
        EScreen Screen;
        FormNumber Form;
        float Fade;
    };
    static constexpr std::array<ScreenSpec, static_cast<size_t>(EScreen::kCount)> kScreens = {{
        {EScreen::kMainMenu, kMainMenu, kMenuFade},
        {EScreen::kLevel, kQuest, kMenuFade},
        {EScreen::kResults, kStatistics, kMenuFade},
        {EScreen::kShop, kShop, kMenuFade},
        {EScreen::kMap, kMap, kMenuFade},
        {EScreen::kLevelTitle, kNewLevel, kMenuFade},
        {EScreen::kLevelMenu, kGameMenu, kMenuFade},
        {EScreen::kMemory, kMemory, kMenuFade},
        {EScreen::kArcade, kArcade, kMenuFade},
        {EScreen::kThimbles, kThimbles, kMenuFade},
        {EScreen::kBlinker, kBlinker, kMenuFade},
        {EScreen::kPlayers, kProfiles, kMenuFade},
        {EScreen::kNewPlayer, kNewProfile, kMenuFade},
        {EScreen::kMessageBox, kMsgBox, kBoxFade},
        {EScreen::kStartQuest, kStartQuest, kMenuFade},
        {EScreen::kTip, kTutorial, kBoxFade},
        {EScreen::kQuestEnd, kWin, kMenuFade},
        {EScreen::kOptions, kOptions, kMenuFade},
        {EScreen::kHighScores, kHighScores, kMenuFade},
        {EScreen::kNewspaper, kNewspaper, kMenuFade},
        {EScreen::kStory, kIntro, kMenuFade},
        {EScreen::kTrophies, kTrophies, kMenuFade},
        {EScreen::kHelp, kHelp, kHelpFade},
    }};
    static constexpr const ScreenSpec& Spec(EScreen screen) {
        return kScreens[static_cast<size_t>(screen)];
    }
    // The speed the screen fades at, for what fades with it.
    static constexpr float FadeOf(EScreen screen) { return Spec(screen).Fade; }
    // How far a screen fades in before a press finishes its fade.
    static constexpr float kPressableAlpha = 0.5f;
    // A change whose screens were drawn unseen first (their pictures just
    // made) begins with the first update after that which steps no more than
    // kQuickStep, or with the kUnseenUpdates-th after it on a machine whose
    // every frame is slower.
    static constexpr float kQuickStep = 1.0f / 15.0f;
    static constexpr int32_t kUnseenUpdates = 4;
    // The low-time alarm: four blinks a second for 0.75 s.
    static constexpr float kCueRate = 25.132742f;
    static constexpr float kCueDuration = 0.75f;
    static constexpr float kDialSpeed = 0.5f; // timer-dial fraction per second
    static constexpr float kPageBlinkPeriod = 2.0f;
    static constexpr float kBackgroundBlinkPeriod = 3.0f;
    static constexpr float kBlinkFade = 1.0f;
    static constexpr const char* kVersionText = "Ver.1.08";
    // Interrupt codes of the main menu's logos and website button.
    static constexpr int32_t kCodeWebsite = 11111;
    static constexpr int32_t kCodeLogoA = 11112;
    static constexpr int32_t kCodeLogoNA = 11113;

    // The font list must hold at least one font.
    CScreensManager(CSharedPtr<CRenderDevice> device, CSharedPtr<CVertexBuffer> vertexBuffer,
                    CSharedPtr<CIndexBuffer> indexBuffer, CSharedPtr<CTextLayer> textLayer,
                    const std::vector<CSharedPtr<CBitmapFont>>& fontList);
    ~CScreensManager() override;
    CScreensManager(const CScreensManager&) = delete;
    CScreensManager& operator=(const CScreensManager&) = delete;

    // IFormsDrawer: every shown form, through the forms manager.
    bool HasFormsManager() const override;
    bool BoxShown() const override;
    void Draw(int passTag, int part) override;

    // What a form must give one row of the binding table; a row without a
    // count or a code to match needs nothing.
    struct Need {
        int32_t Count = 0;
        const char* What = ""; // in the load failure's message
        bool Exactly = false;  // no more than Count either
        bool Pictures = false; // every control of the row with a picture
        // As many as the form has controls of this code, at least.
        int32_t PerCode = -1;
        const char* PerWhat = "";
    };
    // One row of the binding table: a control of form `Form` whose interrupt
    // code lies in First..Last is handed to Store with its code less First.
    struct Binding {
        int32_t Form;
        int32_t First;
        int32_t Last;
        void (*Store)(CScreensManager&, size_t, const CSharedPtr<CUxWindow>&);
        Need Needs = {};
    };
    static std::span<const Binding> Bindings();
    // The form's file name without ".uxf"; empty for no form.
    static std::string FormName(int32_t form);
    // How many controls row `row` of the table has bound so far.
    int32_t BoundControls(size_t row) const;
    // The form of that number; empty until LoadForms has made it.
    const CSharedPtr<CUxForm>& Form(FormNumber form) const;
    // What the forms show and which take input, two bits a form (drawn, and
    // taking input): it changes as a fade starts, a form waiting for its
    // pictures shows, a form coming in gets far enough for a press, a modal
    // box takes the input; not as a fade ends.
    uint64_t ShownForms() const;
    const CSharedPtr<CUxForm>& Form(EScreen screen) const { return Form(Spec(screen).Form); }

    // ---- Loading (ScreensManager.cpp) ----
    // Textures.lst, the forms manager, the 26 forms with their controls, the
    // story. 1 loaded; 0 failed (the reason is in the object log). Once.
    int32_t LoadForms(CDataPaths* paths, CQuestFieldLayout* layout);
    // The 40 story pages; 1 read, 0 when the file cannot be opened (the pages
    // then stay empty).
    int32_t LoadStory(const char* path);
    // Starts (or turns round) a fade-in or fade-out of a whole group.
    void AddWindowEffect(const CWindowGroup& group, float speed);
    void RemoveWindowEffect(const CWindowGroup& group, float speed);

    // ---- The frame (ScreensUpdate.cpp) ----
    // One frame of every timed behaviour; the number of records in Events.
    int32_t Update(float x, float y, float dt);
    // The only way screens are shown and hidden: one screen change, its
    // fades beginning together once what it waits for is there (see
    // CScreenChange). A running fade of a window turns round where it stands,
    // and leaves its change for this one.
    // True when nothing is waited for: its fades run from the next update.
    bool Change(CScreenChange change);
    // One-line forms: the screen's form faded in (Open) or out (Close) at the
    // screen's own speed, or at `speed` where it goes with another screen's
    // fade; one screen giving way to another.
    void Open(EScreen screen, float speed = CScreenChange::kOwnSpeed) {
        Change(CScreenChange().Open(screen, speed));
    }
    void Close(EScreen screen, float speed = CScreenChange::kOwnSpeed) {
        Change(CScreenChange().Close(screen, speed));
    }
    void Change(EScreen from, EScreen to) { Change(CScreenChange().Close(from).Open(to)); }
    // Whether the screen is drawn (fading in or out, or shown) or asked to
    // open and waiting for its change to begin.
    bool IsOpen(EScreen screen) const;
    // Whether the screen was asked to open and its change has not begun:
    // it is not drawn yet.
    bool Coming(EScreen screen) const;
    // Starts (non-zero) or stops the low-time alarm.
    void ToggleSoundCue(int32_t on);
    // Tutorial group 4 placed so that its pointer tip stands at (x, y).
    void PlaceClickHerePointer(float x, float y);

    // ---- Values and captions (ScreensValues.cpp) ----
    void SetClampedFraction(float f);
    static void SetWindowsAlpha(const CWindowList& windows, float a);
    static void SetWindowsVisible(const CWindowList& windows, int32_t flag);
    // Shows (non-zero) or hides one control; an empty handle is left.
    static void SetWindowVisible(const CSharedPtr<CUxWindow>& window, int32_t flag);
    static void ResetWindowsPointerState(const CWindowList& windows);
    // Text of a static (or button); other windows and empty handles are left.
    static void SetWindowText(const CSharedPtr<CUxWindow>& window, std::string_view text);
    // The text a static shows (soft line breaks as blanks); empty for others.
    static std::string WindowText(const CSharedPtr<CUxWindow>& window);
    static std::string WindowText(const CUxWindow* window);
    static void SetWindowChecked(const CSharedPtr<CUxWindow>& window, int32_t checked);
    void SetCounter(int32_t value, int32_t animate);
    void InitHudCounters(int32_t value, int32_t lives, float timeFraction);
    void HideOverlayList();
    void SetLevelText(int32_t level);
    void SetNewLevelText(const char* text);
    void SetupMemoryTexts(int32_t n, int32_t round, int32_t rounds);
    void SetupArcadeTexts(int32_t n);
    void SetupThimblesTexts(int32_t n, int32_t round, int32_t rounds);
    void SetupBlinkerTexts(int32_t n);
    // A question handed over whole as the title (no text) heads the box with
    // its first line (or sentence); the rest is asked below it in the body
    // face. Its OK button says `okText`, or else what its form says.
    void ShowMessageBox(const char* title, const char* text, int32_t buttonSet, int32_t purpose,
                        std::string_view okText = {});
    // Tells the player in the message box (OK closes it) that `what` could not
    // be written to the game file `gamePath`, naming the folder it was to go to
    // and why (`error`, an errno value; 0: no reason known).
    // Notices that come while the box is open are added to it.
    void TellNotSaved(ENotSaved what, const std::string& gamePath, int error);
    // Where the letters of a control's text lie; false when it shows none.
    static bool TextInk(const CSharedPtr<CUxWindow>& window, CScreenBox& ink);
    static bool TextInk(const CUxWindow* window, CScreenBox& ink);
    // The message box's title and text as one block, in the middle of the
    // room the text's control spans (from the frame's top to the buttons).
    void CentreMessageBoxText();
    void SetVolumeSliders(float sound, float music);
    // The shop's line that tells of the item under the pointer, and its
    // count of the stars in the bank.
    void SetShopHelpText(std::string_view text);
    void SetShopStarsText(std::string_view text);
    // The options form's boxes: ticked (1) or not (0). A box the form has
    // not reads empty; an empty value leaves its box as it is.
    struct OptionTicks {
        std::optional<int32_t> FullScreen;
        std::optional<int32_t> GraphicalCursor;
        std::optional<int32_t> Tips;
    };
    // The options form's boxes ticked as the game's options stand.
    void TickOptions(const OptionTicks& ticks);
    // What the player left ticked on the options form.
    OptionTicks TickedOptions() const;
    void FillHighScoreTable(int32_t tableIndex);
    void ShowCountIcons(int32_t n);
    void ShowIntroPage(int32_t page);
    // The story's page `page` (0 up, within its pages) with its text fading
    // in at `textFade`; the text of the page shown fading out.
    void TurnStoryPage(int32_t page, float textFade);
    void FadeOutStoryText(float speed);
    void HideTutorialGroups();
    void ShowTutorialGroup(int32_t group);
    // The level's results: its figures, the figures beside their labels,
    // and the line of a new record.
    void ShowResults(std::span<const std::string> values, std::span<const std::string> more,
                     bool newRecord);
    // The level card's title and text.
    void SetLevelPanelTexts(const std::string& title, const std::string& text);
    void ShowLevelPanel(int32_t skip, int32_t visible);
    void ShowLevelHud(int32_t visible);
    void RefreshProfileList();
    // create != 0: the "Intro" texture loaded again; 0: its memory freed. 1,
    // or 0 when it is not registered or cannot be loaded.
    int32_t RecreateIntroTexture(int32_t create);
    // Starts making the story's pictures on the worker pool, ahead of it.
    void StageStory();
    // Starts making the trophies' pictures on the worker pool, ahead of them.
    void StageTrophies();
    // The button the pointer came onto since the last call (0 for none).
    int32_t TakeEnteredButton();

    // ---- Dials (ScreensDials.cpp) ----
    // The level timer; with setTarget the dial also stops at the fraction.
    void SetTimerDial(float fraction, int32_t setTarget);
    void SetTimeUpgradeDial(float fraction);

    // Starts making the pictures of the level's own screens (its panel, its
    // card, its tips) on the worker pool, as the player heads for a level.
    void StageLevelScreens();

    // ---- Input (ScreensInput.cpp) ----
    // A press first finishes the fade-in of every screen that is at least
    // half shown, so that a button the player can see is pressed (a screen
    // takes no input while it fades). Below that the press is still taken
    // for the tail of the click that opened the screen, and is dropped.
    int32_t HandleButtonDown(float x, float y);
    int32_t HandleButtonUp(float x, float y);
    // 3 when Enter ended the first-run name entry, else 0.
    int32_t HandleProfileKey(int32_t key);
    // A typed character (a code point): on the name field, a letter a name
    // cannot hold is refused and told on the line under the field.
    void OnChar(uint32_t ch);

    // ---- Pages, map and texts (ScreensPages.cpp) ----
    int32_t ShowNewspaperPage(int32_t page);
    int32_t ShowFinalNewspaper();
    int32_t ShowHelpPage(int32_t page);
    void SetMapLevelLabel(int32_t level, int32_t beforeStep);
    // The map step after a won level: the flag (with its shadow) `t` of the
    // way (0 to 1) from the marker of level - 1 to that of `level`; nothing
    // past the map's last stage.
    void StepMapFlag(int32_t level, float t);
    void RecreateMapDiffTextures(int32_t stage);
    // Starts making on the worker pool the pictures the map shows at the
    // stage (and, for a page >= 0, that newspaper page's), ahead of the map.
    void StageMapTextures(int32_t stage, int32_t newspaperPage);
    // Starts making the deferred textures the window draws with on the
    // worker pool.
    void StageTexturesOf(const CUxWindow& window);
    // The deferred textures the screen's form (loaded) draws with: what its
    // opening would wait for, for whoever asks for them ahead of it.
    std::vector<CSharedPtr<CTexture>> TexturesToMake(EScreen screen) const;
    void AssignScreenTextures(CSharedPtr<CTexture> mapPicture, CSharedPtr<CTexture> trophy);
    void UpdateWelcomeText();
    void PrepareNewProfileForm(const char* name, int32_t cancelAllowed);
    void SetStartQuestText(int32_t level, int32_t mode);
    // No saved quest to go on with: the start form names no level.
    void ClearStartQuestText();
    // The tip box with its pointer's tip at (x, y): pointing up out of the
    // box below it in the upper half of the screen, down out of the box
    // above it in the lower half; or as `up` says.
    void PlaceTutorialArrowWindow(float x, float y);
    void PlaceTutorialArrowWindow(float x, float y, bool up);
    // The tip box's plaque as short as its text allows (its button and the
    // "no more tips" row rise with its bottom; TipRaise says by how much).
    void FitTipBox();
    // The tip box with its plaque centred at (x, y).
    void CentreTipBox(float x, float y);
    // The level card's plaque as short as its texts allow, the card centred
    // where the form puts it.
    void FitLevelPanel();
    // The box of the level card's plaque while it is shown.
    bool LevelPanelBox(CScreenBox& box) const;
    void PlaceSwapThesePointer(float x, float y);
    // The Tutorial form's groups.
    enum : size_t {
        kTipBoxGroup = 1,    // the box: picture, title, text, OK, then the two arrows
        kCellAGroup = 2,     // a marker on the first cell of the pointed swap
        kCellBGroup = 3,     // and on the second
        kClickHereGroup = 4, // the bobbing "click here" pointer
        kNoTipsGroup = 5,    // "don't show tips"
        kSwapTheseGroup = 6, // the "swap these" pointer
    };
    // The tip box as the form lays it out, with its title and text; its OK
    // and the "don't show tips" box only where the tip waits for them.
    void SetUpTipBox(const std::string& title, const std::string& text, bool withOk);
    // The "don't show tips" box stays where the form puts it in the tip's
    // box, wherever the box has gone since `from`.
    void KeepNoTipsInBox(const CScreenPoint& from);
    // Tutorial group `group` shown, each of its windows placed at (x, y).
    void ShowTutorialGroupAt(size_t group, float x, float y);

    // ---- What the game and its pages read ----
    // The records the last Update, press or release left.
    const std::vector<CUxEvent>& UiEvents() const { return Events; }
    const CSharedPtr<CRenderDevice>& RenderDevice() const { return Device; }
    // The forms manager, every form in its drawing order.
    const CSharedPtr<CUxFormsManager>& FormKeeper() const { return FormsManager; }
    const CSharedPtr<CSoundBank>& Sounds() const { return SoundBank; }
    // The story's pages as read from its file.
    const std::vector<std::string>& Story() const { return StoryPages; }
    // The players' folder as the profile list reads it.
    const CSharedPtr<CProfileList>& Profiles() const { return ProfileList; }
    const CUxWindow* WelcomeLine() const { return MainMenuControl1.Get(); }
    const CUxWindow* VersionLine() const { return VersionLabel.Get(); }
    const CSharedPtr<CTexture>& LogoTexture() const { return LogoTextureA; }
    const CUxWindow* WebsiteLink() const { return WebsiteButton.Get(); }
    const CUxWindow* LogoA() const { return LogoPictureA.Get(); }
    const CUxWindow* LogoNA() const { return LogoPictureNA.Get(); }
    // The adviser's counter and its checkbox on the level screen.
    const CSharedPtr<CUxWindow>& AdviserCounter() const { return QuestControl1; }
    const CSharedPtr<CUxWindow>& AdviserCheck() const { return QuestCheckControl; }
    // The timer dial's quarters and its hands (shadow, hand).
    CWindowsView TimerDial() const { return TimerDialQuads; }
    CWindowsView TimerHands() const { return TimerDialHands; }
    const CUxWindow* CounterText() const { return CounterLabel.Get(); }
    const CUxWindow* LivesText() const { return LivesLabel.Get(); }
    CWindowsView AlarmMarkers() const { return QuestMarkers; }
    const CUxWindow* MapPictureHolder() const { return QuestControl9.Get(); }
    // The level card: its title and text, its plaques and the one shown.
    CWindowsView LevelPanelTexts() const { return LevelPanelWindows; }
    CWindowsView LevelPanelPlaques() const { return LevelPanelFrames; }
    const CUxWindow* LevelPanelPlaque() const { return LevelPanelFrame.Get(); }
    CWindowsView HudParts() const { return HudWindows; }
    CWindowsView LastLifeMarks() const { return LastLifeMarkers; }
    const CUxWindow* HudCard() const { return HudControl203.Get(); }
    // The timer dial's fraction shown and the one it eases to.
    float DialShown() const { return EasedCurrent; }
    float DialTarget() const { return EasedTarget; }
    int32_t CounterShown() const { return CounterValue; }
    const CEasedCounter& CounterEasing() const { return Counter; }
    // The level's results: labels and values (codes 1..13), the figures.
    CReadOnlyList<std::array<CSharedPtr<CUxWindow>, 13>, const CUxWindow*, &LookAtWindow>
    ResultsLabels() const {
        return StatisticsControls;
    }
    CWindowsView ResultsFigures() const { return StatisticsList200; }
    // The shop form's controls the shop page drives.
    const CUxWindow* ShopMist() const { return ShopBackground.Get(); }
    const CUxWindow* ShopHelpText() const { return ShopControl1.Get(); }
    const CUxWindow* ShopRays() const { return ShopControl6.Get(); }
    const CUxWindow* ShopBank() const { return ShopControl7.Get(); }
    const CUxWindow* ShopStars() const { return ShopStarCount.Get(); }
    CGroupsView ShopCountGroups() const { return ShopGroups100; }
    CGroupsView ShopBonusGroups() const { return ShopGroups60; }
    CWindowsView ShopSellButtons() const { return ShopItemList20; }
    CWindowsView ShopBuyButtons() const { return ShopItemList40; }
    CWindowsView ShopItemPictures() const { return ShopItemList200; }
    CWindowsView ShopItemFrames() const { return ShopItemList220; }
    CWindowsView ShopTintedA() const { return ShopTintWindowsA; }
    const std::vector<uint32_t>& ShopTintsA() const { return ShopTintColoursA; }
    CWindowsView ShopTintedB() const { return ShopTintWindowsB; }
    const std::vector<uint32_t>& ShopTintsB() const { return ShopTintColoursB; }
    CWindowsView ShopTintedC() const { return ShopTintWindowsC; }
    const std::vector<uint32_t>& ShopTintsC() const { return ShopTintColoursC; }
    const CUxWindow* MapStoryText() const { return MapControl1.Get(); }
    const CUxWindow* MapLevelLabel() const { return MapControl10.Get(); }
    const CUxWindow* MapStoryFrame() const { return MapStoryBox.Get(); }
    CListsView<4> MapStageSeals() const { return MapLists2; }
    CListsView<kMapStages> MapMarkers() const { return MapStageMarkers; }
    CWindowsView MapStageNames() const { return MapList11; }
    const CUxWindow* MapFlagShadow() const { return MapControl30.Get(); }
    const CUxWindow* MapFlag() const { return MapControl31.Get(); }
    const CUxWindow* LevelCaption() const { return NewLevelCaption.Get(); }
    const CUxWindow* MemoryTitle() const { return MemoryCaption.Get(); }
    const CUxWindow* MemoryRound() const { return MemoryRoundCaption.Get(); }
    const CUxWindow* ArcadeTitle() const { return ArcadeCaption.Get(); }
    const CUxWindow* ThimblesTitle() const { return ThimblesCaption.Get(); }
    const CUxWindow* BlinkerTitle() const { return BlinkerCaption.Get(); }
    CWindowsView ProfileLines() const { return ProfileRows; }
    int32_t ProfileTop() const { return ProfileScroll; }
    int32_t SelectedProfile() const { return ProfileSelected; }
    const CUxWindow* NameField() const { return NewProfileControl1.Get(); }
    const CUxWindow* NameNote() const { return NewProfileControl3.Get(); }
    const CUxWindow* NameBack() const { return NewProfileControl2.Get(); }
    const CUxWindow* NameFirst() const { return NewProfileControl5.Get(); }
    const std::string& TypedName() const { return TypedProfileName; }
    const CUxWindow* MessageBoxTitle() const { return MsgBoxTitle.Get(); }
    const CUxWindow* MessageBoxText() const { return MsgBoxText.Get(); }
    CListsView<kButtonSets> MessageBoxButtons() const { return MsgBoxButtonSets; }
    int32_t MessageBoxPurpose() const { return MsgBoxPurpose; }
    const std::string& NotSavedNotice() const { return NotSavedText; }
    const CUxWindow* StartQuestText() const { return StartQuestControl1.Get(); }
    CGroupsView TutorialParts() const { return TutorialGroups; }
    const std::vector<CScreenPoint>& TipBoxPoints() const { return TutorialPoints1; }
    CWindowsView TipPlaqueList() const { return TipPlaques; }
    size_t TipPlaqueShown() const { return TipPlaque; }
    float TipRaised() const { return TipRaise; }
    const CUxWindow* TipText() const { return TutorialControl101.Get(); }
    const CUxWindow* TipArrowUp() const { return TutorialControl200.Get(); }
    const CUxWindow* TipArrowDown() const { return TutorialControl201.Get(); }
    const std::vector<CScreenPoint>& ClickHerePoints() const { return TutorialPoints4; }
    const CUxWindow* NoTipsBox() const { return TutorialControl105.Get(); }
    const CUxWindow* SoundVolumeSlider() const { return SoundSlider.Get(); }
    const CUxWindow* MusicVolumeSlider() const { return MusicSlider.Get(); }
    const CUxWindow* FullScreenBox() const { return OptionsControl3.Get(); }
    const CUxWindow* CursorBox() const { return OptionsControl4.Get(); }
    const CUxWindow* TipsBox() const { return OptionsControl5.Get(); }
    CWindowsView HighScorePlaces() const { return HighScoreRows; }
    CWindowsView HighScoreNameTexts() const { return HighScoreNames; }
    CWindowsView HighScoreScoreTexts() const { return HighScoreScores; }
    int32_t HighScoreNew() const { return HighScoreNewRow; }
    CGroupsView NewspaperParts() const { return NewspaperGroups; }
    CWindowsView StoryTexts() const { return IntroPages; }
    int32_t StoryPage() const { return IntroPage; }
    const CUxWindow* TrophiesBack() const { return TrophiesControl0.Get(); }
    CWindowsView TrophyIconList() const { return TrophyIcons; }
    CGroupsView TrophyVeils() const { return TrophyGroups100; }
    CGroupsView TrophyMedals() const { return TrophyGroups200; }
    const std::vector<CScreenPoint>& TrophyIconSpots() const { return TrophyIconPositions; }
    CGroupsView HelpParts() const { return HelpGroups; }
    int32_t HelpPageShown() const { return HelpPage; }
    const CQuestFieldLayout* Layout() const { return QuestLayout; }
    const std::vector<CFadeEntry>& FadeQueue() const { return Fades; }
    const std::vector<CWindowGroup>& GroupFades() const { return WindowEffects; }
    int32_t AlarmOn() const { return CueActive; }
    // Where the "click here" pointer bobs.
    CScreenPoint ClickHereSpot() const { return {TutorialX, TutorialY}; }

    // ---- What the game sets ----
    // The screens stay silent until the game hands them its sound bank.
    void UseSoundBank(CSharedPtr<CSoundBank> bank) { SoundBank = bank; }
    // The game's score tables, one per index, for the high-score page.
    void UseScoreTables(CScoreTable* tables) { ScoreTable = tables; }
    // Non-zero: the level screen shows the counters of a level played
    // outside the quest (its caption names the level by number).
    void FreezeCounters(int32_t frozen) { CountersFrozen = frozen; }
    // The profile the list shows selected (-1 for none).
    void SelectProfile(int32_t index) { ProfileSelected = index; }
    // The lives the level screen shows, with their icons; nothing when it
    // shows them already.
    void ShowLives(int32_t lives);
    // The high-score table with the row just won marked (-1 for none).
    void MarkNewHighScore(int32_t row);
    // Where the "click here" pointer bobs from now on.
    void AimClickHere(float x, float y) {
        TutorialX = x;
        TutorialY = y;
    }

private:
    // ==== Members ====

    // ---- Engine ----
    CSharedPtr<CRenderDevice> Device;
    CSharedPtr<CVertexBuffer> VertexBuffer;
    CSharedPtr<CIndexBuffer> IndexBuffer;
    CSharedPtr<CTextLayer> TextLayer;
    CSharedPtr<CBitmapFont> DefaultFont;
    float DefaultFontHeight = 0.0f;
    std::vector<CSharedPtr<CBitmapFont>> Fonts;
    std::vector<float> FontHeights;
    CSharedPtr<CUxFormsManager> FormsManager;
    std::vector<CUxEvent> Events;

    // ---- MainMenu ----
    CSharedPtr<CUxForm> MainMenuForm;
    CSharedPtr<CUxWindow> MainMenuControl1; // welcome line
    CSharedPtr<CUxWindow> VersionLabel;
    CSharedPtr<CTexture> LogoTextureA;
    CSharedPtr<CTexture> LogoTextureNA;
    CSharedPtr<CUxWindow> WebsiteButton;
    CSharedPtr<CUxWindow> LogoPictureA;
    CSharedPtr<CUxWindow> LogoPictureNA;

    // ---- Quest (the level screen) ----
    CSharedPtr<CUxForm> QuestForm;
    CSharedPtr<CUxWindow> QuestControl1;
    CSharedPtr<CUxWindow> QuestCheckControl;
    CWindowList TimerDialQuads;
    CWindowList TimerDialHands = CWindowList(2); // shadow, hand
    CSharedPtr<CUxWindow> CounterLabel;
    CSharedPtr<CUxWindow> LivesLabel;
    CWindowList QuestMarkers;
    CSharedPtr<CUxWindow> QuestControl9;
    CWindowList LevelPanelWindows;
    // The card's plaques, one per length of its text (the longest first),
    // and the one shown.
    CWindowList LevelPanelFrames;
    CSharedPtr<CUxWindow> LevelPanelFrame;
    // Where the form file puts the plaques, then the texts (offsets).
    std::vector<CScreenPoint> LevelPanelLayout;
    CWindowList LifeIcons;
    CWindowList HudWindows;
    CWindowList LastLifeMarkers;
    CSharedPtr<CUxWindow> HudControl203;
    float EasedCurrent = 0.0f;
    float EasedTarget = 0.0f;
    float EasedSpeed = kDialSpeed;
    // The timer dial's face within its texture (u0, v0, u1, v1): the frame
    // the form gave the quarter pictures.
    std::array<float, 4> DialFace = {0.0f, 0.0f, 1.0f, 1.0f};
    int32_t CounterValue = 0;
    int32_t LivesShown = 0;

    // ---- Statistics ----
    CSharedPtr<CUxForm> StatisticsForm;
    std::array<CSharedPtr<CUxWindow>, 13> StatisticsControls; // codes 1..13
    CSharedPtr<CUxWindow> StatisticsControl0;
    CWindowList StatisticsList100;
    CWindowList StatisticsList200;
    CWindowList StatisticsList300;

    // ---- Background ----
    CSharedPtr<CUxForm> BackgroundForm;
    CWindowList BackgroundBlinkWindows;
    float BackgroundBlinkTimer = 0.0f;

    // ---- Shop ----
    CSharedPtr<CUxForm> ShopForm;
    CSharedPtr<CUxWindow> ShopBackground; // the drifting mist (code 0)
    CSharedPtr<CUxWindow> ShopControl6;
    CSharedPtr<CUxWindow> ShopControl1;
    CSharedPtr<CUxWindow> ShopControl2;
    CWindowList ShopDialQuads;
    CWindowList ShopDialHands;
    CSharedPtr<CUxWindow> ShopControl5;
    std::vector<CWindowGroup> ShopGroups100 = std::vector<CWindowGroup>(5);
    std::vector<CWindowGroup> ShopGroups60 = std::vector<CWindowGroup>(6);
    CWindowList ShopItemList20;
    CWindowList ShopItemList40;
    CWindowList ShopItemList200;
    CWindowList ShopItemList220;
    CSharedPtr<CUxWindow> ShopControl7;
    CSharedPtr<CUxWindow> ShopStarCount; // the bank's count of stars (code 8)
    CWindowList ShopTintWindowsA;
    std::vector<uint32_t> ShopTintColoursA;
    CWindowList ShopTintWindowsB;
    std::vector<uint32_t> ShopTintColoursB;
    CWindowList ShopTintWindowsC;
    std::vector<uint32_t> ShopTintColoursC;

    // ---- Map ----
    CSharedPtr<CUxForm> MapForm;
    CSharedPtr<CUxWindow> MapControl1;  // story text
    CSharedPtr<CUxWindow> MapControl10; // level label
    CSharedPtr<CUxWindow> MapStoryBox;  // the story's box, shown with a story
    std::array<CWindowList, 4> MapLists2;
    std::array<CWindowList, kMapStages> MapStageMarkers;
    CWindowList MapList11;
    CWindowList MapList21;
    std::vector<std::string> StoryPages;
    CSharedPtr<CUxWindow> MapControl30; // flag shadow
    CSharedPtr<CUxWindow> MapControl31; // flag

    // ---- NewLevel, GameMenu and the bonus-level forms ----
    CSharedPtr<CUxForm> NewLevelForm;
    CSharedPtr<CUxWindow> NewLevelCaption;
    CSharedPtr<CUxForm> GameMenuForm;
    CSharedPtr<CUxForm> MemoryForm;
    CSharedPtr<CUxWindow> MemoryCaption;
    CSharedPtr<CUxWindow> MemoryRoundCaption;
    CSharedPtr<CUxForm> ArcadeForm;
    CSharedPtr<CUxWindow> ArcadeCaption;
    CSharedPtr<CUxForm> ThimblesForm;
    CSharedPtr<CUxWindow> ThimblesCaption;
    CSharedPtr<CUxWindow> ThimblesRoundCaption;
    CSharedPtr<CUxWindow> ThimblesControl3;
    CSharedPtr<CUxForm> BlinkerForm;
    CSharedPtr<CUxWindow> BlinkerCaption;
    CSharedPtr<CUxWindow> BlinkerControl2;
    CSharedPtr<CUxWindow> BlinkerControl3;
    CSharedPtr<CUxWindow> BlinkerControl4;

    // ---- Splash ----
    CSharedPtr<CUxForm> SplashForm;
    CWindowList SplashList1000;
    CWindowList SplashList0;
    std::vector<CWindowGroup> SplashGroups; // code n into group n - 1

    // ---- Profiles and NewProfile ----
    CSharedPtr<CUxForm> ProfilesForm;
    CWindowList ProfileRows;
    int32_t ProfileScroll = -1;
    int32_t ProfileSelected = -1;
    std::string SelectedProfileName;
    CSharedPtr<CProfileList> ProfileList;
    CSharedPtr<CUxForm> NewProfileForm;
    CSharedPtr<CUxWindow> NewProfileControl1; // name field
    CSharedPtr<CUxWindow> NewProfileControl3; // message line
    CSharedPtr<CUxWindow> NewProfileControl2; // shown when opened from the list
    CSharedPtr<CUxWindow> NewProfileControl4;
    CSharedPtr<CUxWindow> NewProfileControl5;
    std::string TypedProfileName;

    // ---- MsgBox and StartQuest ----
    CSharedPtr<CUxForm> MsgBoxForm;
    CSharedPtr<CUxWindow> MsgBoxTitle;
    CSharedPtr<CUxWindow> MsgBoxText;
    std::array<CWindowList, kButtonSets> MsgBoxButtonSets;
    int32_t MsgBoxPurpose = 0;
    std::optional<std::string> MsgBoxOkText; // the form's own while a box says others
    // The open notice of failed writes; empty when none is open.
    std::string NotSavedText;
    CSharedPtr<CUxForm> StartQuestForm;
    CSharedPtr<CUxWindow> StartQuestControl1;

    // ---- Tutorial ----
    CSharedPtr<CUxForm> TutorialForm;
    std::vector<CWindowGroup> TutorialGroups = std::vector<CWindowGroup>(kTutorialGroups);
    std::vector<CScreenPoint> TutorialPoints1;
    // The tip box's plaques, one per length of its text (the longest
    // first), the one shown, its title, and the box's offsets as the form
    // file lays it out.
    CWindowList TipPlaques;
    size_t TipPlaque = 0;
    float TipRaise = 0.0f;
    CSharedPtr<CUxWindow> TipTitle;
    std::vector<CScreenPoint> TipBoxLayout;
    float TipTextHeight = 0.0f, TipTextShift = 0.0f;
    CSharedPtr<CUxWindow> TutorialControl100;
    CSharedPtr<CUxWindow> TutorialControl101;
    CSharedPtr<CUxWindow> TutorialControl200; // up arrow
    CSharedPtr<CUxWindow> TutorialControl201; // down arrow
    std::vector<CScreenPoint> TutorialPoints4;
    CSharedPtr<CUxWindow> TutorialControl105;
    std::vector<CScreenPoint> TutorialPoints6;
    float TutorialAngle = 0.0f;
    float TutorialX = 0.0f;
    float TutorialY = 0.0f;

    // ---- Win, Options, HighScores ----
    CSharedPtr<CUxForm> WinForm;
    CWindowList WinBlinkWindows;
    float PageBlinkTimer = 0.0f; // shared by the Win and Newspaper blinking
    CSharedPtr<CUxForm> OptionsForm;
    CSharedPtr<CUxWindow> SoundSlider;
    CSharedPtr<CUxWindow> MusicSlider;
    CSharedPtr<CUxWindow> OptionsControl3;
    CSharedPtr<CUxWindow> OptionsControl4;
    CSharedPtr<CUxWindow> OptionsControl5;
    CSharedPtr<CUxForm> HighScoresForm;
    CWindowList HighScoreRows;
    CWindowList HighScoreNames;
    CWindowList HighScoreScores;
    int32_t HighScoreTableIndex = 0;
    int32_t HighScoreState = 0;
    int32_t HighScoreNewRow = -1;

    // ---- Newspaper, Intro, Trophies, Help, WinBox ----
    CSharedPtr<CUxForm> NewspaperForm;
    CWindowList NewspaperBlinkWindows;
    std::vector<CWindowGroup> NewspaperGroups = std::vector<CWindowGroup>(4);
    CSharedPtr<CUxForm> IntroForm;
    CWindowList IntroPages;
    int32_t IntroPage = 0;
    CSharedPtr<CUxForm> TrophiesForm;
    CSharedPtr<CUxWindow> TrophiesControl0;
    CWindowList TrophyIcons;
    std::vector<CWindowGroup> TrophyGroups100 = std::vector<CWindowGroup>(9);
    std::vector<CWindowGroup> TrophyGroups200 = std::vector<CWindowGroup>(9);
    std::vector<CScreenPoint> TrophyIconPositions;
    CSharedPtr<CUxForm> HelpForm;
    std::vector<CWindowGroup> HelpGroups = std::vector<CWindowGroup>(3);
    int32_t HelpPage = 1;
    CSharedPtr<CUxForm> WinBoxForm;

    // ---- Links into the game (not owned) ----
    CSharedPtr<CTexture> MapPictureTexture;
    CDataPaths* DataPaths = nullptr;
    CQuestFieldLayout* QuestLayout = nullptr;
    int32_t CountersFrozen = 0;
    std::vector<CFadeEntry> Fades;
    std::vector<CWindowGroup> WindowEffects;
    CSharedPtr<CSoundBank> SoundBank; // may stay empty: the screens are then silent
    // Starts the browser for the website link; empty: the desktop's own
    // opener. Only a web address ever reaches it.
    os::Launcher WebsiteLauncher;
    CEasedCounter Counter;
    int32_t CueActive = 0;
    float CuePhase = 0.0f;
    float CueRate = kCueRate;
    float CueElapsed = 0.0f;
    float CueDuration = kCueDuration;
    CScoreTable* ScoreTable = nullptr; // the game's tables, one per index
    int32_t ScoreTableCount = 1;

protected:
    // The sample once (at x when `atX`); nothing without a sound bank.
    void PlaySound(ESound slot, float x, bool atX) const;

private:
    // Which member keeps each form, by form number.
    using FormSlot = CSharedPtr<CUxForm> CScreensManager::*;
    static constexpr std::array<FormSlot, kFormCount> FormSlots() {
        return {&CScreensManager::MainMenuForm,   &CScreensManager::QuestForm,
                &CScreensManager::StatisticsForm, &CScreensManager::BackgroundForm,
                &CScreensManager::ShopForm,       &CScreensManager::MapForm,
                &CScreensManager::NewLevelForm,   &CScreensManager::GameMenuForm,
                &CScreensManager::MemoryForm,     &CScreensManager::ArcadeForm,
                &CScreensManager::ThimblesForm,   &CScreensManager::BlinkerForm,
                &CScreensManager::SplashForm,     &CScreensManager::ProfilesForm,
                &CScreensManager::NewProfileForm, &CScreensManager::MsgBoxForm,
                &CScreensManager::StartQuestForm, &CScreensManager::TutorialForm,
                &CScreensManager::WinForm,        &CScreensManager::OptionsForm,
                &CScreensManager::HighScoresForm, &CScreensManager::NewspaperForm,
                &CScreensManager::IntroForm,      &CScreensManager::TrophiesForm,
                &CScreensManager::HelpForm,       &CScreensManager::WinBoxForm};
    }
    struct FormSpec;
    int32_t LoadTextureList(const std::string& path);
    // A window of the Tutorial form placed at (x, y).
    void PlaceOnTutorial(const CSharedPtr<CUxWindow>& w, float x, float y);
    // The text of story page `page` as a group of its own (empty outside the
    // pages).
    CWindowGroup StoryText(int32_t page) const;
    // Both logo pictures decode: their textures, and the size of logo A.
    bool LoadLogos(float& width, float& height);
    int32_t LoadForm(const FormSpec& spec, bool logos, float logoW, float logoH);
    // The binding table and the rows that do more than keep the control
    // (ScreensBindings.cpp).
    static const Binding kBindings[];
    static void TipPart(CScreensManager& s, size_t, const CSharedPtr<CUxWindow>& c);
    static void OverTexts(CScreensManager& s, size_t, const CSharedPtr<CUxWindow>& c);
    // Stores an interrupt control of form `form` in its members by the
    // binding table (ScreensBindings.cpp).
    void Bind(int32_t form, int32_t code, const CSharedPtr<CUxWindow>& control);
    // What the table's rows of a form need and its file did not give; empty
    // when nothing is missing.
    std::string MissingControls(int32_t form) const;
    struct BindCount {
        int32_t Controls = 0;
        int32_t WithoutPicture = 0;
    };
    std::vector<BindCount> Bound; // per row of the binding table
    void SetUpForm(int32_t form);
    void SetUpDial(const CWindowList& quads, bool timer);
    // One frame of the fade queue and of the group fades.
    void RunFades(float dt);
    // The pictures staged ahead for screens still to come wait while a
    // screen fades, and are staged once none does.
    void HoldStagingWhileFading();
    void FinishShownFadeIns();
    // Whether a press finishes the fade: the window comes in, far enough to
    // be seen, and its change has begun.
    bool Pressable(const CFadeEntry& e) const;
    // A press that no form heard, on a form that takes none, says why in
    // the log.
    void TellUnheardPress(float x, float y) const;
    // A screen change asked and not begun: what it waits for, and what is
    // done when it begins.
    struct COpeningWait : CScreenChange::Awaited {
        const CUxWindow* Form = nullptr; // the form coming whose pictures these are
    };
    struct COpening {
        uint32_t Id = 0;
        std::vector<COpeningWait> Waits;
        // The screens it closes or opens that no later change took back: a
        // change left with none of those it had is dropped, undone.
        std::vector<const CUxWindow*> Screens;
        // The changes not begun that bring a screen it opens too: it begins
        // with them, not before.
        std::vector<uint32_t> After;
        std::vector<std::function<void()>> Begun;  // CScreenChange::Then
        std::vector<std::function<void()>> AtOnce; // CScreenChange::With
        // The updates it has stood since its windows coming were shown
        // unseen; -1 before that.
        int32_t Unseen = -1;
    };
    std::vector<COpening> Openings;
    uint32_t NextOpening = 1;
    // What the changes begun in this update do, at its end.
    std::vector<std::function<void()>> BegunNow;
    // A fade of the window for the change `opening`; a form coming that is
    // not shown adds the request for its pictures to its waits.
    void FadeIn(const CSharedPtr<CUxWindow>& window, float speed, COpening& opening);
    void FadeOut(const CSharedPtr<CUxWindow>& window, float speed, COpening& opening);
    // The window turned round by a later change is no longer the screen of
    // the changes not begun (nor, `coming`, its pictures waited for there).
    void TakeBack(const CUxWindow* window, bool coming);
    // Begins the changes whose pictures are all there (or late) and whose
    // windows coming were drawn unseen: their fades run from now, the
    // windows coming are shown.
    void BeginOpenings(float dt);
    // Whether the change still waits for any of its pictures, or for a
    // change it begins with.
    bool Awaits(COpening& opening) const;
    // Its fades run from now on, the windows coming shown; what it does is
    // done at the end of the update.
    void Begin(COpening& opening);
    // Shows the windows the change brings that are not shown yet, at the
    // alpha their fade stands at; whether there were any.
    bool ShowComing(const COpening& opening);
    bool Stands(uint32_t opening) const;
    const CFadeEntry* FadeEntryOf(const CUxWindow* window) const;
    // The button last clicked and the changes its click asked for (those
    // asked from ClickedFrom until the next update): it keeps its lit look
    // while any of them stands, as a sign the click was taken.
    CUxButton* ClickedButton = nullptr;
    uint32_t ClickedFrom = 0;
    uint32_t ClickedTo = 0;
    void KeepClickedButtonLit();
    void RunWindowEffects(float dt);
    void RunAlarm(float dt);
    void RunBlink(const CSharedPtr<CUxForm>& form, CWindowList& windows, float& timer, float period,
                  float dt);
    void RoutePointer(float x, float y, float dt);
    // The pointer entered (or left) a control the screens light up.
    void Hover(int32_t id, bool entered);
    int32_t EnteredButton = 0;
    // The sector of a dial: hands, quarters and the edge quarter.
    void DrawSector(const CWindowList& quads, const CWindowList& hands, float t, float handAngle,
                    bool atlas);

public:
    // Input, pages and menus
    // What the message box is open for: it decides what its buttons do.
    enum MsgBoxPurposeCode : int32_t {
        kPurposeDeletePlayer = 1, // yes/cancel: delete the selected player
        kPurposeNewQuest = 2,     // yes/no: a new quest replaces the saved one
        kPurposeShopNotice = 3,   // OK: back to the shop
        kPurposeLifeLost = 4,     // OK: handed on
        kPurposeLevelNotice = 5,  // OK: handed on
        kPurposeGameOver = 6,     // OK: handed on
        kPurposeLeaveShop = 7,    // yes/no: handed on, back to the shop
        kPurposeNoStars = 8,      // OK: back to the shop
        kPurposeHighScore = 9,    // OK: the high-score table follows
        kPurposeNotice = 10,      // OK: handed on, the box stays
        kPurposeDifficulty = 11,  // yes/no: handed on, the quest form goes
        kPurposeNotSaved = 12     // OK: the box goes, nothing else changes
    };
    // Button sets of the message box.
    static constexpr int32_t kSetOk = 0;
    static constexpr int32_t kSetYesNo = 2;
    static constexpr int32_t kSetYesCancel = 3;
    // HandleProfileKey's result when Enter named the first player.
    static constexpr int32_t kFirstPlayerMade = 3;

    // The name of profile `index`; empty for an index outside the list.
    std::string ProfileName(int32_t index) const;
    // The profile named exactly so (letter case counts), or -1.
    int32_t FindProfileExact(const std::string& name) const;

private:
    void PassOn(int32_t kind, int32_t id);
    void Click(int32_t id, float x);
    void PressProfileRow(int32_t row);
    void CancelProfileChoice();
    void AnswerMessageBox(int32_t id);
    void DeleteSelectedProfile();
    // The typed name confirmed (OK or Enter); kFirstPlayerMade when it made
    // the first player. The refusal sound pans to x when atX.
    int32_t ConfirmNewProfile(bool atX, float x);
    bool NameEntryOpen() const;
    void ShowTypedName();
    // Backspace and the left arrow: the last letter typed goes.
    void EraseTypedLetter();
    // Points the registered texture at a picture of the graphics folder: 1
    // when it shows it, 0 when there is no such texture or it will not load.
    int32_t SwitchPageTexture(const char* name, const std::string& file);
    // Where the flag stands on the marker of quest level `flagLevel` (a level
    // below 2 counts as the first); false when the map has no such marker.
    bool MapFlagSpot(int32_t flagLevel, float* x, float* y) const;
    // The flag at (x, y) of the map, its shadow beside it.
    void PlaceMapFlag(float x, float y);
};

inline const CSharedPtr<CUxForm>& CScreensManager::Form(FormNumber form) const {
    // One table for the whole run, not one built at every call.
    static constexpr std::array<FormSlot, kFormCount> kSlots = FormSlots();
    return this->*kSlots[form];
}

// Each row of the screens' table stands at its own id.
static_assert([] {
    for (size_t i = 0; i < CScreensManager::kScreens.size(); ++i)
        if (static_cast<size_t>(CScreensManager::kScreens[i].Screen) != i)
            return false;
    return true;
}());
