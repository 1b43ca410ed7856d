// Loading the screens: the texture list, the 26 forms with their bound
// controls, the logos, the story pages, and forms that lack what the screens
// need failing with their message.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "ScreensFixture.h"
#include "engine/SpriteQuad.h"
#include "engine/Texture.h"
#include "support/PoolHeld.h"
#include "ui/UxForm.h"
#include "ui/UxFormsManager.h"

namespace {

namespace fs = std::filesystem;

// The forms folder copied to the scratch folder, one form changed by `edit`.
std::string EditedForms(const testsupport::TempDir& scratch, const std::string& form,
                        const std::function<std::string(std::string)>& edit) {
    const fs::path from = fs::path(GV_GAME_DIR) / "Data" / "Forms";
    for (const auto& f : fs::directory_iterator(from))
        scratch.Write("Forms/" + f.path().filename().string(),
                      testsupport::ReadFile(f.path().string()));
    const std::string path = scratch.Path("Forms/" + form + ".uxf");
    testsupport::WriteFile(path, edit(testsupport::ReadFile(path)));
    return scratch.Path("Forms/");
}

// The text with the last `n` "INTERRUPT <code>" lines given another code.
std::function<std::string(std::string)> Unbind(int code, int n) {
    return [code, n](std::string text) {
        const std::string key = "INTERRUPT " + std::to_string(code) + "\n";
        for (int i = 0; i < n; ++i) {
            const size_t at = text.rfind(key);
            if (at != std::string::npos)
                text.replace(at, key.size(), "INTERRUPT 9999\n");
        }
        return text;
    };
}

// The text with the last control that has "INTERRUPT <code>" there twice
// (the copy without its ID): one control more of that code.
std::string OneMore(int code, std::string text) {
    const size_t at = text.rfind("  INTERRUPT " + std::to_string(code) + "\n");
    const size_t start = text.rfind("ELEMENT ", at);
    const size_t end = text.find("}\n", at) + 2;
    std::string copy = text.substr(start, end - start);
    if (const size_t id = copy.find(" ID "); id < copy.find('\n'))
        copy.erase(id, copy.find(' ', id + 4) - id);
    return text.insert(end, copy);
}

} // namespace

TEST_F(ScreensTest, LoadsEveryFormWithItsControlsTexturesLogosAndStory) {
    ASSERT_EQ(Load(), 1) << Log->Text();
    const CScreensManager& s = *Screens;
    ASSERT_EQ(s.FormKeeper()->Forms.size(), size_t(CScreensManager::kFormCount));
    // Later forms also lie nearer, so that the depth test never lets a lower
    // form show through one above it.
    for (size_t i = 1; i < s.FormKeeper()->Forms.size(); ++i) {
        const CUxForm &below = *s.FormKeeper()->Forms[i - 1], &above = *s.FormKeeper()->Forms[i];
        EXPECT_GE(below.ZOrder, above.ZOrder);
        if (below.ZOrder > above.ZOrder) {
            EXPECT_GT(below.Offset.Z, above.Offset.Z) << i;
        }
    }
    for (const auto& f : s.FormKeeper()->Forms)
        EXPECT_EQ(f->Visible, 0);
    EXPECT_EQ(s.Form(CScreensManager::kQuest)->ZOrder, -30);
    EXPECT_EQ(s.Form(CScreensManager::kMsgBox)->ZOrder, -550);
    EXPECT_EQ(s.TimerDial().size(), 4u);
    EXPECT_EQ(s.ProfileLines().size(), 6u);
    EXPECT_EQ(s.HighScoreScoreTexts().size(), 10u);
    EXPECT_EQ(CScreensManager::WindowText(s.VersionLine()), "Ver.1.08");
    EXPECT_EQ(s.MapMarkers()[4].size(), 12u);
    EXPECT_EQ(s.MapMarkers()[0].front()->Visible, 0);
    EXPECT_FALSE(s.ClickHerePoints().empty());
    EXPECT_EQ(s.MapPictureHolder()->Visible, 0);
    // Every row of the binding table finds its controls in the shipped forms
    // (the backdrop form has no windows that blink; the screens would blink
    // any a form file gave it).
    const auto rows = CScreensManager::Bindings();
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row].Form != CScreensManager::kBackground) {
            EXPECT_GT(s.BoundControls(row), 0)
                << CScreensManager::FormName(rows[row].Form) << " codes " << rows[row].First
                << " to " << rows[row].Last;
        }

    // Textures their owners fill later stay registered without video memory.
    for (const char* name : {"Intro", "Trophies", "MapDiff3"}) {
        ASSERT_FALSE(Device->GetTexture(name).IsNull()) << name;
        EXPECT_FALSE(Device->GetTexture(name)->HasTexture()) << name;
    }
    // The rest wait, their size known, for the first screen that shows them.
    const CSharedPtr<CTexture> controls = Device->GetTexture("MenuCtrls");
    EXPECT_TRUE(controls->Deferred() && controls->GetWidth() > 0);
    ASSERT_TRUE(Open(EScreen::kMainMenu));
    EXPECT_TRUE(controls->HasTexture());
    // Each change waits for its own pictures only, whenever and in whatever
    // order the changes are asked: two asked in one frame, each waiting on a
    // ticket of its own held on a busy pool, each begin as their own ticket's
    // pictures are made (here, on this thread), the other standing; what
    // closes with a change stands until it begins.
    if (os::WorkerPool::Shared().Count() > 1) {
        const CSharedPtr<CUxWindow> menu = s.Form(CScreensManager::kMainMenu);
        const CSharedPtr<CUxForm> map = s.Form(CScreensManager::kMap);
        const CSharedPtr<CUxForm> options = s.Form(CScreensManager::kOptions);
        ASSERT_TRUE(Open(EScreen::kOptions));
        Screens->Close(EScreen::kOptions);
        std::vector<CSharedPtr<CTexture>> waited;
        const std::function<void(const CUxWindow&)> gather = [&](const CUxWindow& w) {
            for (const CSharedPtr<CSpriteQuad>& p : w.Pictures)
                if (!p.IsNull() && !p->Texture.IsNull() && p->Texture->Deferred())
                    waited.push_back(p->Texture);
            for (const CSharedPtr<CUxWindow>& c : w.Children)
                gather(*c);
        };
        gather(*map);
        ASSERT_FALSE(waited.empty());
        testsupport::PoolHeld held(std::chrono::minutes(1));
        std::vector<CSharedPtr<CTexture>> unmade;
        for (const CSharedPtr<CTexture>& t : Device->GetTextures())
            if (t->Deferred() && std::find(waited.begin(), waited.end(), t) == waited.end())
                unmade.push_back(t);
        ASSERT_GE(unmade.size(), 9u);
        Run(10, 0.1f); // the menu fully shown
        for (const bool closingFirst : {true, false}) {
            SCOPED_TRACE(closingFirst ? "the menu's change asked first" : "asked second");
            const CSharedPtr<CTexture> texA = unmade.back();
            unmade.pop_back();
            const CSharedPtr<CTexture> texB = unmade.back();
            unmade.pop_back();
            bool begunA = false, begunB = false;
            CScreenChange a, b;
            a.Close(EScreen::kMainMenu).Wait(Device->Pictures().Request({texA}), "A");
            a.Then([&] { begunA = true; });
            b.Wait(Device->Pictures().Request({texB}), "B").Then([&] { begunB = true; });
            if (closingFirst) {
                Screens->Change(std::move(a));
                Screens->Change(std::move(b));
            } else {
                Screens->Change(std::move(b));
                Screens->Change(std::move(a));
            }
            Run(3, 0.1f);
            EXPECT_FALSE(begunA || begunB) << "a change began before its pictures were made";
            EXPECT_TRUE(menu->Visible && menu->Alpha == 1.0f) << "the menu went before its change";
            // The second ticket's pictures first in one round, the first's in
            // the other.
            CTexture& first = closingFirst ? *texB : *texA;
            Device->Pictures().MakeNow(first);
            Run(1, 0.1f);
            EXPECT_EQ(begunA, !closingFirst) << "A waited for B's pictures, or began without its own";
            EXPECT_EQ(begunB, closingFirst) << "B waited for A's pictures, or began without its own";
            EXPECT_EQ(menu->Alpha == 1.0f, closingFirst) << "the menu's close did not wait for A alone";
            Device->Pictures().MakeNow(closingFirst ? *texA : *texB);
            Run(20, 0.1f);
            EXPECT_TRUE(begunA && begunB);
            EXPECT_EQ(menu->Visible, 0) << "the menu stood on after its change began";
            ASSERT_TRUE(Open(EScreen::kMainMenu));
            Run(10, 0.1f);
        }
        // Changes that later ones take back, or that open a screen another
        // brings: the first of each row waits on pictures held; each marks
        // `ran` as it begins (Then a letter, With its capital).
        using C = CScreenChange;
        const EScreen kMenu = EScreen::kMainMenu, kOpts = EScreen::kOptions;
        std::string ran;
        const auto mark = [&ran](char c) { return [&ran, c] { ran += c; }; };
        const struct {
            const char* what;
            std::vector<CScreenChange> asked;
            const char *before, *after; // `ran` before the pictures come, after
            bool menu, options;        // shown at the end
        } rows[] = {
            {"opened, then closed before it came",
             {C().Open(kOpts).Then(mark('a')).With(mark('A')), C().Close(kOpts)}, "", "", 1, 0},
            {"closed, then opened again", {C().Close(kMenu).Then(mark('a')), C().Open(kMenu)}, "",
             "", 1, 0},
            {"one of its two screens taken back: it still begins",
             {C().Close(kMenu).Open(kOpts).Then(mark('a')), C().Open(kMenu)}, "", "a", 1, 1},
            {"opened again while it comes: the second begins with it",
             {C().Open(kOpts).Then(mark('a')), C().Close(kMenu).Open(kOpts).Then(mark('b'))}, "",
             "ab", 0, 1},
            {"opened twice while it comes, then closed: neither begins",
             {C().Open(kOpts).Then(mark('a')), C().Open(kOpts).Then(mark('b')), C().Close(kOpts)},
             "", "", 1, 0},
            {"opened, closed, and opened again by a third",
             {C().Open(kOpts).Then(mark('a')), C().Close(kOpts), C().Open(kOpts).Then(mark('c'))},
             "c", "c", 1, 1},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.what);
            const CSharedPtr<CTexture> tex = unmade.back();
            unmade.pop_back();
            std::vector<CScreenChange> asked = row.asked;
            asked[0].Wait(Device->Pictures().Request({tex}), "t");
            ran.clear();
            for (CScreenChange& c : asked)
                Screens->Change(std::move(c));
            Run(3, 0.1f);
            EXPECT_EQ(ran, row.before);
            EXPECT_TRUE(menu->Visible && menu->Alpha == 1.0f) << "the menu went before the pictures";
            Device->Pictures().MakeNow(*tex);
            Run(20, 0.1f);
            EXPECT_EQ(ran, row.after);
            EXPECT_EQ(menu->Visible == 1, row.menu);
            EXPECT_EQ(options->Visible == 1, row.options);
            Screens->Close(kOpts);
            ASSERT_TRUE(Open(kMenu));
            Run(10, 0.1f);
        }
        Screens->Open(EScreen::kMap);
        Run(20, 0.1f);
        EXPECT_TRUE(Screens->Coming(EScreen::kMap) && !map->Visible)
            << "the map showed without its pictures";
        // Pictures that do not come (a hung read) hold their screen only so
        // long: late, the map opens without them, says so once in the log,
        // and shows each picture once it is made.
        Device->Pictures().SetLateAfter(std::chrono::steady_clock::duration::zero());
        Run(20, 0.1f);
        EXPECT_TRUE(map->TakesInput() && !Screens->Coming(EScreen::kMap))
            << "the map waited on for pictures that do not come";
        EXPECT_TRUE(waited.front()->Deferred());
        const std::string log = Log->Text(),
                          told = "Pictures of the form Map are late: it opens without them.\n";
        EXPECT_TRUE(log.find(told) != std::string::npos && log.find(told) == log.rfind(told))
            << log;
        held.Release();
        testsupport::WaitForThePool();
        Device->Pictures().BeginFrame();
        Device->Pictures().MakeStaged(1e9); // as each frame of the game does
        for (const CSharedPtr<CTexture>& t : waited)
            EXPECT_TRUE(t->HasTexture()) << t->GetName();
        EXPECT_TRUE(Open(EScreen::kMap));
        Device->Pictures().SetLateAfter(CPictureMaker::kLate);
    }
    // The story's picture, asked for again, is made on the worker pool.
    EXPECT_EQ(Screens->RecreateIntroTexture(1), 1);
    testsupport::WaitForThePool();
    Device->Pictures().BeginFrame();
    Device->Pictures().MakeStaged(1e9);
    EXPECT_TRUE(Device->GetTexture("Intro")->HasTexture());
    EXPECT_EQ(Screens->RecreateIntroTexture(0), 1);
    EXPECT_FALSE(Device->GetTexture("Intro")->HasTexture());

    // The game ships no website link, so no logos: the link stays hidden.
    EXPECT_TRUE(s.LogoTexture().IsNull());
    EXPECT_EQ(s.WebsiteLink()->Visible + s.LogoNA()->Visible + s.LogoA()->Visible, 0);

    ASSERT_EQ(s.Story().size(), 40u);
    EXPECT_FALSE(s.Story()[0].empty());
    EXPECT_FALSE(s.Story()[39].empty());
}

TEST_F(ScreensTest, TextureListFlagsClampsAndFailures) {
    // Mip levels clamped to 0..2; 'a' asks for an alpha format, "A" does not;
    // a cut-short last entry is ignored; then the forms are missing.
    Paths.FormsPath = Scratch.Folder();
    Scratch.Write("Textures.lst", "\"Menu\\SkinBack.jpg\" Five x 5\n"
                                  "# a comment\n"
                                  "\"Menu\\SkinBack.jpg\" Minus x -3\n"
                                  "\"Menu\\Controls.png\" Alpha alpha 1\n"
                                  "\"Menu\\Controls.png\" Plain A 1\n"
                                  "\"Menu\\SkinBack.jpg\" Cut a\n");
    EXPECT_EQ(Load(), 0);
    EXPECT_EQ(Device->GetTexture("Five")->GetMipLevels(), 2u);
    EXPECT_EQ(Device->GetTexture("Minus")->GetMipLevels(),
              Device
                  ->LoadTexture(Paths.GfxPath + "Menu\\SkinBack.jpg", "Zero", 0, 0,
                                gpu::Pool::Managed, gpu::Fmt::Unknown)
                  ->GetMipLevels());
    const uint32_t alpha = Device->GetTexture("Alpha")->GetFormat();
    EXPECT_TRUE(alpha == gpu::Fmt::A1R5G5B5 || alpha == gpu::Fmt::A4L4 ||
                alpha == gpu::Fmt::A8R3G3B2 || alpha == gpu::Fmt::A4R4G4B4 ||
                alpha == gpu::Fmt::A8L8 || alpha == gpu::Fmt::A8R8G8B8)
        << alpha;
    EXPECT_TRUE(Device->GetTexture("Cut").IsNull());
    EXPECT_NE(Log->Text().find("Error loading Form MainMenu:  Unable to open file"),
              std::string::npos)
        << Log->Text();

    // An empty list loads nothing and goes on; a missing list or picture fails.
    const struct {
        const char* list;
        const char* logged;
    } cases[] = {{nullptr, "Unable to open Textures.lst"},
                 {"\"NoSuch.jpg\" Missing x 0\n", "Unable to load texture Missing"},
                 {"", "Error loading Form MainMenu"}};
    for (const auto& c : cases) {
        fs::remove(Scratch.Path("Textures.lst"));
        if (c.list)
            Scratch.Write("Textures.lst", c.list);
        Log->Clear();
        EXPECT_EQ(Load(), 0);
        EXPECT_NE(Log->Text().find(c.logged), std::string::npos) << Log->Text();
    }
}

TEST_F(ScreensTest, FormsLackingWhatTheScreensUseFailWithTheirMessage) {
    // Each form with rows of the binding table that need controls, the codes
    // of all those rows taken out: the message names every row. Then a form
    // file that does not parse.
    struct Case {
        std::vector<int> codes;
        std::vector<std::string> logged;
    };
    std::map<std::string, Case> cases;
    for (const CScreensManager::Binding& b : CScreensManager::Bindings()) {
        if (b.Needs.Count == 0 && b.Needs.PerCode < 0)
            continue;
        Case& c = cases[CScreensManager::FormName(b.Form)];
        for (int code = b.First; code <= b.Last; ++code)
            c.codes.push_back(code);
        c.logged.push_back(std::string(b.Needs.What) + " (code");
    }
    EXPECT_EQ(cases.size(), 7u);
    for (auto& [form, c] : cases) {
        Paths.FormsPath = EditedForms(Scratch, form, [&c](std::string text) {
            for (int code : c.codes)
                text = Unbind(code, 1000)(text);
            return text;
        });
        Log->Clear();
        EXPECT_EQ(Load(), 0) << form;
        const std::string log = Log->Text();
        EXPECT_NE(log.find("Error loading Form " + form + ": "), std::string::npos) << log;
        for (const std::string& what : c.logged)
            EXPECT_NE(log.find(what), std::string::npos) << what << "\n" << log;
        // The next line names the file for whoever fixes it.
        EXPECT_NE(log.find(form + ".uxf"), std::string::npos) << log;
    }

    // A list the screens fill row by row, with one row more than they fill
    // (a row that would show stale or nothing): told, as too few are.
    int more = 0;
    for (const CScreensManager::Binding& b : CScreensManager::Bindings()) {
        if (!b.Needs.Exactly)
            continue;
        ++more;
        const std::string form = CScreensManager::FormName(b.Form);
        Paths.FormsPath = EditedForms(Scratch, form, [&](std::string t) { return OneMore(b.First, t); });
        Log->Clear();
        EXPECT_EQ(Load(), 0) << form << " " << b.Needs.What;
        const std::string log = Log->Text();
        EXPECT_NE(log.find("Error loading Form " + form + ": "), std::string::npos) << log;
        EXPECT_NE(log.find("exactly " + std::to_string(b.Needs.Count) + " " + b.Needs.What),
                  std::string::npos)
            << log;
    }
    EXPECT_EQ(more, 4); // the players' rows and the high scores' three columns

    Paths.FormsPath =
        EditedForms(Scratch, "Help", [](std::string t) { return t + "ELEMENT BOGUS {\n"; });
    Log->Clear();
    EXPECT_EQ(Load(), 0);
    EXPECT_NE(Log->Text().find("Error loading Form Help: "), std::string::npos) << Log->Text();
    EXPECT_NE(Log->Text().find("Unexpected token \"BOGUS\""), std::string::npos) << Log->Text();
}

TEST_F(ScreensTest, StoryPagesSplitAtHashLines) {
    Screens =
        CSharedPtr<CScreensManager>(new CScreensManager(Device, Vertices, Indices, Texts, Fonts));
    const std::string story = Scratch.Write("Story.txt", "# header\nHello\r\n#\nWorld\n");
    EXPECT_EQ(Screens->LoadStory(story.c_str()), 1);
    ASSERT_EQ(Screens->Story().size(), 40u);
    EXPECT_EQ(Screens->Story()[0], "Hello\n");
    EXPECT_EQ(Screens->Story()[1], "World\n");
    EXPECT_EQ(Screens->Story()[2], "");

    Screens =
        CSharedPtr<CScreensManager>(new CScreensManager(Device, Vertices, Indices, Texts, Fonts));
    EXPECT_EQ(Screens->LoadStory(Scratch.Path("None.txt").c_str()), 0);
    EXPECT_EQ(Screens->Story().size(), 40u);
    EXPECT_NE(Log->Text().find("Warning! Story loading error."), std::string::npos);
}

TEST_F(ScreensTest, TheLinkShowsOnlyWithBothLogos) {
    // Any picture serves as a logo; with one of the two the link and both
    // logos stay hidden, and pointing at the menu without a sound bank is
    // harmless.
    const std::string logo =
        testsupport::ReadFile(std::string(GV_GAME_DIR) + "/Data/Gfx/Menu/Cursor.png");
    const std::string game = std::string(GV_GAME_DIR) + "/";
    for (std::string* p : {&Paths.GfxPath, &Paths.TxtPath, &Paths.FormsPath})
        *p = game + *p;
    testsupport::ScopedCwd inScratch(Scratch.Path());
    for (const char* file : {"fsdata/logo_a.png", "fsdata/logo_na.png"}) {
        Scratch.Write(file, logo);
        ASSERT_EQ(Load(), 1) << Log->Text();
        CScreensManager& s = *Screens;
        const bool both = std::string(file) == "fsdata/logo_na.png";
        EXPECT_EQ(s.LogoTexture().IsNull(), !both);
        EXPECT_EQ(s.WebsiteLink()->Visible, both ? 1 : 0);
        EXPECT_EQ(s.LogoNA()->Visible, both ? 1 : 0);
        EXPECT_EQ(s.LogoA()->Visible, 0);
        if (both) {
            // Sized as the picture, 16 design pixels from the bottom-right corner.
            const float w = static_cast<float>(s.LogoTexture()->GetWidth());
            const float h = static_cast<float>(s.LogoTexture()->GetHeight());
            EXPECT_NEAR(s.LogoNA()->Width, w, 0.01f);
            EXPECT_NEAR(s.LogoNA()->Position.X, 496.0f - w / 2.0f, 1.0f);
            EXPECT_NEAR(s.LogoNA()->Position.Y, -368.0f + h / 2.0f, 1.0f);
        }
        s.Form(CScreensManager::kMainMenu)->SetVisible(1);
        for (float x = -512.0f; x < 512.0f; x += 16.0f)
            s.Update(x, -x * 0.7f, 0.05f);
    }
}
