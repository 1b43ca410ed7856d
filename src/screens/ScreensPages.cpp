// Pages and the map: the newspaper and help pictures switched in one
// registered texture each, the quest map (label, story, stage pictures,
// markers, flag), the map overlays kept in video memory for the current stage
// only, the tutorial arrow box and pointers, and the few screen texts.
#include "screens/ScreensManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "effects/QuestFieldLayout.h"
#include "engine/DataPaths.h"
#include "engine/ObjectLog.h"
#include "engine/RenderDevice.h"
#include "engine/SpriteQuad.h"
#include "engine/StringTable.h"
#include "engine/TextFormat.h"
#include "engine/TextIds.h"
#include "engine/Texture.h"
#include "playerdata/ProfileList.h"
#include "screens/ControlIds.h"
#include "totems/LevelRules.h"
#include "ui/UxForm.h"
#include "ui/UxStatic.h"

namespace {

// Four newspaper pages, files Newspaper1.jpg to Newspaper4.jpg; both ShowNewspaperPage and
// StageMapTextures clamp to 0..3, so the page staged ahead is the page that will be shown.
constexpr int32_t kNewspaperPages = 4;
// Story page i tells of quest level i + 2.
constexpr int32_t kFirstStoryLevel = 2;
// Entries of MapLists2, one per stage picture: picture k belongs to stage k + 2, and the last one
// also stands for every stage from kMapStages on.
constexpr int32_t kMapStagePictures = 4;

// Moves `w` to the offset (x, y) inside `form`, keeping its depth.
void PlaceChild(const CSharedPtr<CUxWindow>& form, const CSharedPtr<CUxWindow>& w, float x,
                float y) {
    // Does nothing when either window is null, so callers can pass controls the form file may
    // lack.
    if (!form.IsNull() && !w.IsNull())
        form->SetChildOffset(w, x, y, w->Offset.Z);
}

// Window 0 of the group at (x, y); the others keep their places relative to it
// as the form file laid them out (`points` recorded at load, in group order).
void PlaceGroup(const CSharedPtr<CUxWindow>& form, const std::vector<CSharedPtr<CUxWindow>>& group,
                const std::vector<CScreenPoint>& points, float x, float y) {
    // An empty group places nothing; otherwise only as many windows as both lists cover are moved.
    // Example: points[0] = (10, 20), points[1] = (15, 50), (x, y) = (100, 100) puts window 1 at
    // (105, 130).
    if (group.empty())
        return;
    PlaceChild(form, group[0], x, y);
    for (size_t k = 1; k < points.size() && k < group.size(); ++k)
        PlaceChild(form, group[k], x + points[k].X - points[0].X, y + points[k].Y - points[0].Y);
}

// Of plaques laid from one top edge, the shortest that holds a text whose
// letters reach `depth` below that edge and keeps `keep` free under them; the
// first (the tallest) when none does.
size_t ShortestPlaque(const CWindowList& plaques, float depth, float keep) {
    // Allows half a unit of rounding, so a plaque that fits exactly is not turned down.
    constexpr float kSlack = 0.5f;
    size_t pick = 0;
    // A plaque replaces the pick only if it fits and is shorter than the current pick. Example:
    // heights 200, 150, 120 with depth + keep = 140 gives index 1, since 140 > 120.5 rules out the
    // last.
    for (size_t k = 0; k < plaques.size(); ++k)
        if (depth + keep <= plaques[k]->Height + kSlack &&
            plaques[k]->Height < plaques[pick]->Height)
            pick = k;
    return pick;
}

const char* HelpPageFile(int32_t page) {
    // Page 1 gives HelpPage1.jpg and any other page gives HelpPage2.jpg.
    return page == 1 ? "HelpPage1.jpg" : "HelpPage2.jpg";
}

float TopOf(const CUxWindow& w) {
    // Position is the window's centre, and a larger Y is higher here, so the upper edge is half
    // the height above it.
    return w.Position.Y + w.Height / 2.0f;
}

} // namespace

// Returns 0 with no device, no texture registered under `name`, or a negative result from Remake.
// It returns 1 without reloading when the texture already holds a picture from the same path. The
// path is GfxPath + file, or the file alone when there are no data paths.
int32_t CScreensManager::SwitchPageTexture(const char* name, const std::string& file) {
    if (Device.IsNull())
        return 0;
    CSharedPtr<CTexture> texture = Device->GetTexture(name);
    if (texture.IsNull())
        return 0;
    const std::string path = (DataPaths ? DataPaths->GfxPath : std::string()) + file;
    if (texture->GetPath() == path && texture->HasTexture())
        return 1;
    return Device->Pictures().Remake(*texture, path) < 0 ? 0 : 1;
}

int32_t CScreensManager::ShowNewspaperPage(int32_t n) {
    // Only the four pages the form has.
    n = std::clamp(n, 0, kNewspaperPages - 1);
    // Example: n = 5 is clamped to 3 and loads Newspaper4.jpg into the shared "Newspaper5"
    // texture. The page groups and blink windows are updated even if the switch fails; the failure
    // is only logged and returned.
    const int32_t ok = SwitchPageTexture("Newspaper5", FormatText("Newspaper%d.jpg", {n + 1}));
    for (int32_t k = 0; k < static_cast<int32_t>(NewspaperGroups.size()); ++k)
        SetWindowsVisible(NewspaperGroups[static_cast<size_t>(k)].Windows, k == n);
    SetWindowsVisible(NewspaperBlinkWindows, false);
    // Each page starts with its blink windows hidden and the blink timer at zero.
    PageBlinkTimer = 0.0f;
    if (!ok)
        LogObject("Error switching newspaper texture\n");
    return ok;
}

int32_t CScreensManager::ShowFinalNewspaper() {
    // Loads the final page into the same registered texture the numbered pages use, then hides the
    // win blink windows and restarts the blink timer.
    const int32_t ok = SwitchPageTexture("Newspaper5", "Newspaper5.jpg");
    SetWindowsVisible(WinBlinkWindows, false);
    PageBlinkTimer = 0.0f;
    if (!ok)
        LogObject("Error switching newspaper texture\n");
    return ok;
}

int32_t CScreensManager::ShowHelpPage(int32_t page) {
    // The previous and next buttons stop at the first and the last page.
    const int32_t pages = std::max<int32_t>(1, static_cast<int32_t>(HelpGroups.size()));
    // With no help groups `pages` is still 1, so the clamp range is never empty.
    page = std::clamp(page, 1, pages);
    // The other page is staged into the same texture: page 1 stages HelpPage2.jpg and any other
    // page stages HelpPage1.jpg.
    const int32_t ok = SwitchPageTexture("HelpPage", HelpPageFile(page));
    // The page a flip shows next is made ready while this one is read.
    if (pages > 1 && !Device.IsNull())
        Device->Pictures().StageRemake(Device->GetTexture("HelpPage"),
                            (DataPaths ? DataPaths->GfxPath : std::string()) +
                                HelpPageFile(page == 1 ? 2 : 1));
    // The clamped page is kept, and only group page - 1 is made visible.
    HelpPage = page;
    for (int32_t k = 0; k < static_cast<int32_t>(HelpGroups.size()); ++k)
        SetWindowsVisible(HelpGroups[static_cast<size_t>(k)].Windows, k + 1 == page);
    return ok;
}

void CScreensManager::SetMapLevelLabel(int32_t level, int32_t beforeStep) {
    int32_t stage = 1, inStage = 1;
    // Levels below 1 are split as level 1, and the label reads "stage-inStage", for example "2-3".
    CLevelRules::SplitLevel(std::max(level, 1), stage, inStage);
    SetWindowText(MapControl10, FormatText("%d-%d", {stage, inStage}));

    // Story page 0 belongs to level 2. Levels below 2, or past kStoryPages or the loaded
    // StoryPages, get an empty story.
    const int32_t storyIndex = level - kFirstStoryLevel;
    const std::string_view story =
        storyIndex >= 0 && storyIndex < kStoryPages &&
                storyIndex < static_cast<int32_t>(StoryPages.size())
            ? std::string_view(StoryPages[static_cast<size_t>(storyIndex)])
            : std::string_view();
    SetWindowText(MapControl1, story);
    // An empty dark box reads as a fault: it shows only with a page to tell.
    SetWindowVisible(MapStoryBox, story.find_first_not_of(" \t\r\n") != std::string_view::npos);

    // Example: stage 3 shows picture 1 only. Stage 1 shows none, and any stage from kMapStages on
    // shows the last picture.
    for (int32_t k = 0; k < kMapStagePictures; ++k)
        SetWindowsVisible(MapLists2[static_cast<size_t>(k)],
                          k == stage - 2 || (k == kMapStagePictures - 1 && stage >= kMapStages));

    // Markers for levels already passed in the stage: inStage 3 shows two, or one when the flag is
    // still to step forward. Only the current stage's markers are shown, with the last stage
    // standing in for any stage past it.
    const int32_t shown = inStage - 1 - (beforeStep ? 1 : 0);
    for (int32_t k = 0; k < kMapStages; ++k) {
        const auto& markers = MapStageMarkers[static_cast<size_t>(k)];
        const bool current = k == stage - 1 || (k == kMapStages - 1 && stage >= kMapStages);
        for (int32_t i = 0; i < static_cast<int32_t>(markers.size()); ++i)
            SetWindowVisible(markers[static_cast<size_t>(i)], current && i < shown);
    }

    // Past the last map stage there is no marker to stand on, so the flag (MapControl31) and its
    // shadow (MapControl30) are hidden.
    if (stage > kMapStages) {
        SetWindowVisible(MapControl30, false);
        SetWindowVisible(MapControl31, false);
    } else {
        float fx = 0.0f, fy = 0.0f;
        // Before a step the flag waits on the previous level, where StepMapFlag starts its move.
        // If no spot is found, the flag is still shown where it last stood.
        if (MapFlagSpot(beforeStep ? level - 1 : level, &fx, &fy))
            PlaceMapFlag(fx, fy);
        SetWindowVisible(MapControl30, true);
        SetWindowVisible(MapControl31, true);
    }

    // Both lists show their first stage - 1 entries: stage 3 shows two of each, stage 1 none.
    for (int32_t i = 0; i < static_cast<int32_t>(MapList11.size()); ++i)
        SetWindowVisible(MapList11[static_cast<size_t>(i)], i < stage - 1);
    for (int32_t i = 0; i < static_cast<int32_t>(MapList21.size()); ++i)
        SetWindowVisible(MapList21[static_cast<size_t>(i)], i < stage - 1);
}

bool CScreensManager::MapFlagSpot(int32_t flagLevel, float* x, float* y) const {
    int32_t flagStage = 1, flagInStage = 1;
    // Levels below 2 stay at stage 1, position 1, the first marker.
    if (flagLevel >= 2)
        CLevelRules::SplitLevel(flagLevel, flagStage, flagInStage);
    if (flagStage > kMapStages || QuestLayout == nullptr)
        return false;
    const auto& markers = MapStageMarkers[static_cast<size_t>(flagStage - 1)];
    const size_t at = static_cast<size_t>(flagInStage - 1);
    // There is no spot when the stage is past the map, the layout is missing, or the stage has no
    // such marker. Otherwise the spot is the marker's offset plus FlagShift.
    if (at >= markers.size() || markers[at].IsNull())
        return false;
    *x = markers[at]->Offset.X + QuestLayout->FlagShift[0];
    *y = markers[at]->Offset.Y + QuestLayout->FlagShift[1];
    return true;
}

void CScreensManager::PlaceMapFlag(float x, float y) {
    // The flag goes to the spot and its shadow to the spot plus ShadowShift; nothing moves without
    // the flag window or the layout.
    if (MapControl31.IsNull() || QuestLayout == nullptr)
        return;
    PlaceChild(MapForm, MapControl31, x, y);
    PlaceChild(MapForm, MapControl30, x + QuestLayout->ShadowShift[0],
               y + QuestLayout->ShadowShift[1]);
}

void CScreensManager::StepMapFlag(int32_t level, float t) {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    // Moves straight from the spot of level - 1 to that of `level`; if either spot is missing, the
    // flag stays put.
    if (!MapFlagSpot(level - 1, &x0, &y0) || !MapFlagSpot(level, &x1, &y1))
        return;
    // Example: t = 0.25 with x0 = 100 and x1 = 140 puts the flag at x = 110; t outside 0..1 stops
    // at an end.
    const float k = std::clamp(t, 0.0f, 1.0f);
    PlaceMapFlag(x0 + (x1 - x0) * k, y0 + (y1 - y0) * k);
}

namespace {

// Every map overlay name, which RecreateMapDiffTextures checks for release.
constexpr const char* kMapDiffs[] = {"MapDiff3", "MapDiff4_1", "MapDiff4_2", "MapDiff5_1",
                                     "MapDiff5_2"};

// The pictures laid over the map for the places a stage has reached.
std::vector<std::string> MapDiffsOf(int32_t stage) {
    // Stage 5 keeps MapDiff4_1 but drops MapDiff3 and MapDiff4_2. The default case covers every
    // value other than 1 to 4.
    switch (stage) {
    case 1:
    case 2:
        return {};
    case 3:
        return {"MapDiff3"};
    case 4:
        return {"MapDiff4_1", "MapDiff4_2"};
    default:
        return {"MapDiff4_1", "MapDiff5_1", "MapDiff5_2"};
    }
}

} // namespace

void CScreensManager::RecreateMapDiffTextures(int32_t stage) {
    if (Device.IsNull())
        return;
    const std::vector<std::string> shown = MapDiffsOf(stage);
    // Overlays not listed for the stage are released if loaded or deferred. Releasing comes first,
    // so the old stage's pictures are freed before the new ones load.
    for (const char* n : kMapDiffs) {
        CSharedPtr<CTexture> t = Device->GetTexture(n);
        // `n` is a C string and `shown` holds std::string, so std::find compares by content.
        if (!t.IsNull() && (t->HasTexture() || t->Deferred()) &&
            std::find(shown.begin(), shown.end(), n) == shown.end())
            t->ReleaseTexture();
    }
    for (const std::string& n : shown) {
        CSharedPtr<CTexture> t = Device->GetTextureByString(n);
        // Only overlays that have no picture yet are remade. A failure is logged and the rest
        // still load.
        if (!t.IsNull() && !t->HasTexture() && Device->Pictures().Remake(*t) < 0)
            LogObject("Error! Recreation " + n + "\n");
    }
}

void CScreensManager::StageMapTextures(int32_t stage, int32_t newspaperPage) {
    if (Device.IsNull())
        return;
    // The stage's overlays are staged ahead rather than remade at once.
    for (const std::string& n : MapDiffsOf(stage))
        Device->Pictures().StageRemake(Device->GetTextureByString(n));
    // A negative page stages no newspaper. Otherwise the page is clamped as ShowNewspaperPage
    // does, and the page file is staged into the shared "Newspaper5" texture along with the
    // newspaper form's textures.
    if (newspaperPage >= 0 && !NewspaperForm.IsNull()) {
        const int32_t n = std::clamp(newspaperPage, 0, kNewspaperPages - 1);
        Device->Pictures().StageRemake(Device->GetTexture("Newspaper5"),
                            (DataPaths ? DataPaths->GfxPath : std::string()) +
                                FormatText("Newspaper%d.jpg", {n + 1}));
        StageTexturesOf(*NewspaperForm);
    }
    if (!MapForm.IsNull())
        StageTexturesOf(*MapForm);
}

void CScreensManager::AssignScreenTextures(CSharedPtr<CTexture> a, CSharedPtr<CTexture> b) {
    // `a` also becomes the first picture of QuestControl9, and `b` the first picture of the last
    // window in trophy group 0. Each is skipped if that window or picture is absent.
    MapPictureTexture = a;
    if (!QuestControl9.IsNull() && !QuestControl9->Pictures.empty())
        QuestControl9->Pictures[0]->Texture = a;
    if (!TrophyGroups100.empty() && !TrophyGroups100[0].Windows.empty()) {
        const CSharedPtr<CUxWindow>& last = TrophyGroups100[0].Windows.back();
        if (!last.IsNull() && !last->Pictures.empty())
            last->Pictures[0]->Texture = b;
    }
}

std::string CScreensManager::ProfileName(int32_t index) const {
    // Gives an empty name with no profile list or an index out of range, including no selection (a
    // negative index).
    if (ProfileList.IsNull() || index < 0 || index >= ProfileList->Count())
        return std::string();
    return ProfileList->Profiles[static_cast<size_t>(index)]->Name;
}

void CScreensManager::UpdateWelcomeText() {
    // With no valid selection the greeting appears alone.
    SetWindowText(MainMenuControl1, GetString(txt::kWelcome) + ProfileName(ProfileSelected));
}

void CScreensManager::PrepareNewProfileForm(const char* name, int32_t cancelAllowed) {
    // A null name starts the form empty, and the shown text is the typed name followed by "|".
    TypedProfileName = name ? name : "";
    SetWindowText(NewProfileControl1, TypedProfileName + "|");
    // Controls 2 and 4 show only when cancel is allowed, 5 only when it is not, so just one set is
    // visible.
    SetWindowVisible(NewProfileControl2, cancelAllowed != 0);
    SetWindowVisible(NewProfileControl4, cancelAllowed != 0);
    SetWindowVisible(NewProfileControl5, cancelAllowed == 0);
    SetWindowText(NewProfileControl3, GetString(txt::kNameHint));
}

void CScreensManager::SetStartQuestText(int32_t level, int32_t mode) {
    int32_t stage = 1, inStage = 1;
    CLevelRules::SplitLevel(std::max(level, 1), stage, inStage);
    // Example: stage 2, position 3 in hard mode reads "2-3" with the hard text on the next line;
    // any mode other than 1 counts as normal.
    SetWindowText(StartQuestControl1, FormatText("%d-%d\n", {stage, inStage}) +
                                          GetString(mode == 1 ? txt::kHard : txt::kNormal));
}

void CScreensManager::ClearStartQuestText() {
    SetWindowText(StartQuestControl1, "");
}

void CScreensManager::PlaceTutorialArrowWindow(float x, float y) {
    // A y of zero or more chooses the upward arrow.
    PlaceTutorialArrowWindow(x, y, y >= 0.0f);
}

void CScreensManager::PlaceTutorialArrowWindow(float x, float y, bool up) {
    // Needs tutorial group 1, with its box windows, and the quest layout; otherwise nothing moves.
    if (TutorialGroups.size() < 2 || TutorialGroups[1].Windows.empty() || QuestLayout == nullptr)
        return;
    const auto& group = TutorialGroups[1].Windows;
    const CQuestFieldLayout& q = *QuestLayout;
    // The layout keeps y upwards, so the box's height is read back as written.
    const float prefX = q.ArrowWinPrefX, boxW = q.ArrowWinSize[0], boxH = -q.ArrowWinSize[1];
    const CSharedPtr<CUxWindow>& arrow = up ? TutorialControl200 : TutorialControl201;
    if (arrow.IsNull())
        return;
    // The layout keeps y upwards; these shifts are meant as the file writes them.
    const float sx = up ? q.ArrowUpShift[0] : q.ArrowDownShift[0];
    const float sy = -(up ? q.ArrowUpShift[1] : q.ArrowDownShift[1]);
    const float wA = arrow->Width, hA = arrow->Height;
    // The arrow's centre sits half its height to one side of the point, on the side set by `up`,
    // floored to whole units.
    const float ay = std::floor(up ? y - hA / 2.0f : y + hA / 2.0f);
    PlaceChild(TutorialForm, arrow, std::floor(x), ay);
    // The arrow's horizontal extent, widened on each side by the shift; the box must span it.
    const float left = x - wA / 2.0f - sx, right = x + wA / 2.0f + sx;
    // The box keeps its preferred left edge unless the arrow sticks out. Example: prefX = 100,
    // boxW = 200, right = 320 moves bx to 120.
    float bx = prefX;
    if (prefX > left)
        bx = left;
    else if (prefX + boxW < right)
        bx = right - boxW;
    // The plaque shown may be shorter than the first, from the same top edge.
    const float w1 = group[0]->Width, h1 = group[0]->Height;
    // Measured from the arrow's edge at ay + hA/2 plus the shift, then half the first plaque's
    // height, since group window 0 is placed by its centre. The downward case also adds the box
    // height and takes off TipRaise, the amount FitTipBox shortened the plaque by.
    const float by =
        up ? ay + hA / 2.0f + sy - h1 / 2.0f : ay + hA / 2.0f + sy + boxH - TipRaise - h1 / 2.0f;
    PlaceGroup(TutorialForm, group, TutorialPoints1, std::floor(bx + w1 / 2.0f), by);
    // Only the arrow for this direction stays visible.
    SetWindowVisible(TutorialControl200, up);
    SetWindowVisible(TutorialControl201, !up);
}

void CScreensManager::FitTipBox() {
    auto* text = dynamic_cast<CUxStatic*>(TutorialControl101.Get());
    if (TutorialGroups.size() < 2 || TipPlaques.empty() || text == nullptr)
        return;
    const CWindowList& group = TutorialGroups[1].Windows;
    // The first call records the form file's layout, the text's base height and its note shift.
    // Every later fit starts from these, not from a box already shrunk.
    if (TipBoxLayout.empty()) {
        TipBoxLayout = TutorialPoints1;
        TipTextHeight = text->BaseHeight;
        TipTextShift = text->NoteShift.Y;
    }
    // The box as the form file lays it out, where it stands now.
    TutorialForm->SetChildSize(TutorialControl101, text->BaseWidth, TipTextHeight);
    text->SetNoteShift(text->NoteShift.X, TipTextShift);
    PlaceGroup(TutorialForm, group, TipBoxLayout, group[0]->Offset.X, group[0]->Offset.Y);
    // What lies below the text (the button) keeps its room above the bottom;
    // without it the text keeps the margin the title keeps from the top.
    const CUxWindow& tall = *TipPlaques.front();
    float keep = TipTitle.IsNull() ? 0.0f : TopOf(tall) - TopOf(*TipTitle);
    // group.size() marks the button or the text as not found.
    size_t ok = group.size(), body = group.size();
    for (size_t k = 0; k < group.size() && k < TipBoxLayout.size(); ++k) {
        if (group[k] == TutorialControl101)
            body = k;
        // A visible OK button replaces the title margin: the room from its upper edge down to the
        // tall plaque's bottom must stay free.
        if (group[k]->Id == ctl::kTutorialTipOk && group[k]->Visible) {
            ok = k;
            keep = TopOf(*group[k]) - (TopOf(tall) - tall.Height);
        }
    }
    CScreenBox ink;
    // If the text's ink cannot be measured, the tallest plaque is used.
    TipPlaque = TextInk(TutorialControl101, ink)
                    ? ShortestPlaque(TipPlaques, TopOf(tall) - ink.B, keep)
                    : 0;
    // The button rises with the bottom, and the text's box ends above it,
    // its text staying where it stands (with no button, the box still ends
    // above the bottom).
    TipRaise = tall.Height - TipPlaques[TipPlaque]->Height;
    TutorialPoints1 = TipBoxLayout;
    if (ok < TutorialPoints1.size())
        TutorialPoints1[ok].Y += TipRaise;
    // The text box is resized only when both the button and the text are in the group.
    if (ok < TutorialPoints1.size() && body < TutorialPoints1.size()) {
        TutorialPoints1[body].Y += TipRaise / 2.0f;
        TutorialForm->SetChildSize(TutorialControl101, text->BaseWidth, TipTextHeight - TipRaise);
        text->SetNoteShift(text->NoteShift.X, TipTextShift - TipRaise / 2.0f);
    }
    PlaceGroup(TutorialForm, group, TutorialPoints1, group[0]->Offset.X, group[0]->Offset.Y);
    // Plaque visibility carries over: if any plaque was shown, only the chosen one is; if none
    // was, all stay hidden.
    bool shown = false;
    for (const CSharedPtr<CUxWindow>& w : TipPlaques)
        shown = shown || w->Visible;
    for (size_t k = 0; k < TipPlaques.size(); ++k)
        TipPlaques[k]->SetVisible(shown && k == TipPlaque ? 1 : 0);
}

void CScreensManager::CentreTipBox(float x, float y) {
    if (TutorialGroups.size() < 2 || TipPlaques.empty())
        return;
    const float h1 = TipPlaques.front()->Height, shown = TipPlaques[TipPlaque]->Height;
    // Example: a 300-high first plaque and a 220-high one shown put window 0 at y - 40. The shown
    // plaque shares its upper edge and is then centred on y.
    PlaceGroup(TutorialForm, TutorialGroups[1].Windows, TutorialPoints1, std::floor(x),
               std::floor(y + shown / 2.0f - h1 / 2.0f));
}

void CScreensManager::FitLevelPanel() {
    if (LevelPanelFrames.empty() || QuestForm.IsNull())
        return;
    // The frames come first, so index k of `card` matches frame k for every k below the frame
    // count.
    CWindowList card = LevelPanelFrames;
    card.insert(card.end(), LevelPanelWindows.begin(), LevelPanelWindows.end());
    // The first call records the form file's offsets, and each fit starts from them.
    if (LevelPanelLayout.empty())
        for (const CSharedPtr<CUxWindow>& w : card)
            LevelPanelLayout.push_back({w->Offset.X, w->Offset.Y});
    for (size_t k = 0; k < card.size() && k < LevelPanelLayout.size(); ++k)
        PlaceChild(QuestForm, card[k], LevelPanelLayout[k].X, LevelPanelLayout[k].Y);
    const CUxWindow& tall = *LevelPanelFrames.front();
    const float top = TopOf(tall), bottom = top - tall.Height;
    float depth = 0.0f, keep = tall.Height;
    for (const CSharedPtr<CUxWindow>& w : LevelPanelWindows) {
        // `keep` is the smallest gap between any window's bottom and the card's bottom. `depth` is
        // how far the deepest measured ink reaches below the top.
        keep = std::min(keep, TopOf(*w) - w->Height - bottom);
        CScreenBox ink;
        if (TextInk(w, ink))
            depth = std::max(depth, top - ink.B);
    }
    const size_t pick = ShortestPlaque(LevelPanelFrames, depth, keep);
    // The shorter card stays centred where the tallest stands.
    const float drop = (tall.Height - LevelPanelFrames[pick]->Height) / 2.0f;
    for (size_t k = 0; k < card.size(); ++k)
        if (k == pick || k >= LevelPanelFrames.size())
            PlaceChild(QuestForm, card[k], LevelPanelLayout[k].X, LevelPanelLayout[k].Y - drop);
    // Visibility passes from the frame shown before to the newly chosen one; all other frames are
    // hidden.
    const bool shown = LevelPanelFrame.IsNull() ? false : LevelPanelFrame->Visible != 0;
    LevelPanelFrame = LevelPanelFrames[pick];
    for (const CSharedPtr<CUxWindow>& frame : LevelPanelFrames)
        frame->SetVisible(shown && frame == LevelPanelFrame ? 1 : 0);
}

bool CScreensManager::LevelPanelBox(CScreenBox& box) const {
    // There is no box when no frame is chosen, the frame is hidden, or the level screen is not
    // open. Otherwise the box's edges are the centre plus or minus half the size.
    if (LevelPanelFrame.IsNull() || !LevelPanelFrame->Visible || !IsOpen(EScreen::kLevel))
        return false;
    const CUxWindow& w = *LevelPanelFrame;
    box = CScreenBox{w.Position.X - w.Width / 2.0f, w.Position.Y - w.Height / 2.0f,
                     w.Position.X + w.Width / 2.0f, w.Position.Y + w.Height / 2.0f};
    return true;
}

void CScreensManager::PlaceOnTutorial(const CSharedPtr<CUxWindow>& w, float x, float y) {
    // Unlike PlaceChild, the tutorial form itself is not checked for null.
    if (!w.IsNull())
        TutorialForm->SetChildOffset(w, x, y, w->Offset.Z);
}

void CScreensManager::SetUpTipBox(const std::string& title, const std::string& text, bool withOk) {
    const CWindowList& box = TutorialGroups[kTipBoxGroup].Windows;
    // The box windows return to the current fitted layout before showing, and the arrows are
    // hidden.
    for (size_t k = 0; k < box.size() && k < TutorialPoints1.size(); ++k)
        PlaceOnTutorial(box[k], TutorialPoints1[k].X, TutorialPoints1[k].Y);
    ShowTutorialGroup(kTipBoxGroup);
    SetWindowVisible(TutorialControl200, false);
    SetWindowVisible(TutorialControl201, false);
    SetWindowText(TipTitle, title);
    SetWindowText(TutorialControl101, text);
    for (const CSharedPtr<CUxWindow>& w : box)
        if (w->Id == ctl::kTutorialTipOk)
            SetWindowVisible(w, withOk);
    // Fitting measures the ink, so it must follow the text being set and the OK button's
    // visibility.
    FitTipBox();
    if (withOk) {
        // The no-tips group and its cleared checkbox come only with an OK button.
        ShowTutorialGroup(kNoTipsGroup);
        SetWindowChecked(TutorialControl105, 0);
    }
}

void CScreensManager::KeepNoTipsInBox(const CScreenPoint& from) {
    const CSharedPtr<CUxWindow>& box = TutorialGroups[kTipBoxGroup].Windows.front();
    // The no-tips windows follow the box window 0's move from `from`. Example: from (100, 100) to
    // (130, 90) shifts each by (30, -10).
    const float dx = box->Offset.X - from.X, dy = box->Offset.Y - from.Y;
    for (const CSharedPtr<CUxWindow>& w : TutorialGroups[kNoTipsGroup].Windows)
        PlaceOnTutorial(w, w->Offset.X + dx, w->Offset.Y + dy);
}

void CScreensManager::ShowTutorialGroupAt(size_t group, float x, float y) {
    // Every window of the group gets the same offset (x, y), unlike PlaceGroup's relative layout.
    for (const CSharedPtr<CUxWindow>& w : TutorialGroups[group].Windows)
        PlaceOnTutorial(w, x, y);
    ShowTutorialGroup(static_cast<int32_t>(group));
}

void CScreensManager::PlaceSwapThesePointer(float x, float y) {
    // Needs tutorial group 6, with windows, and the quest layout.
    if (TutorialGroups.size() < 7 || TutorialGroups[6].Windows.empty() || QuestLayout == nullptr)
        return;
    const auto& group = TutorialGroups[6].Windows;
    const float sx = QuestLayout->SwapThesePoint[0];
    const float sy = -QuestLayout->SwapThesePoint[1]; // as written: down from the top
    const float w = group[0]->Width, h = group[0]->Height;
    // Window 0's left edge lands at x - sx and its upper edge at y + sy, so the spot given by
    // SwapThesePoint lands on (x, y). The rest follow TutorialPoints6.
    PlaceGroup(TutorialForm, group, TutorialPoints6, std::floor(x - sx + w / 2.0f),
               std::floor(y + sy - h / 2.0f));
}
