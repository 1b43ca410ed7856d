// The game object on the offscreen GL back end: Init on the assembled game
// folder, the desktop gamma after a failed Init, the cursor's virtual units,
// the splash's timeline and the main loop's dispatch.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/Game.h"
#include "app/GameLoader.h"
#include "app/GameMenus.h"
#include "app/GamePlayerData.h"
#include "app/MainLoop.h"
#include "app/core/AppTestSupport.h"
#include "backgrounds/BackgroundsManager.h"
#include "engine/PlayFieldStore.h"
#include "engine/RenderDevice.h"
#include "engine/SpriteQuad.h"
#include "engine/TextSprite.h"
#include "engine/Texture.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/os/Path.h"
#include "platform/sound/SdlAudio.h"
#include "playfield/CapsManager.h"
#include "screens/ScreensManager.h"
#include "support/PoolHeld.h"
#include "support/TempDir.h"
#include "ui/UxForm.h"
#include "ui/UxFormsManager.h"

using namespace apptest;

namespace {

gpu::GammaRamp DeviceRamp(const CRenderer& renderer) {
    gpu::GammaRamp ramp{};
    renderer.GetDevice()->GetDevice()->GetGammaRamp(&ramp);
    return ramp;
}

bool SameRamp(const gpu::GammaRamp& a, const gpu::GammaRamp& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The textures the window and the windows in it draw with.
void GatherTextures(const CUxWindow& w, std::set<const CTexture*>& out) {
    for (const CSharedPtr<CSpriteQuad>& p : w.Pictures)
        if (!p.IsNull() && !p->Texture.IsNull())
            out.insert(p->Texture.Get());
    for (const CSharedPtr<CUxWindow>& c : w.Children)
        GatherTextures(*c, out);
}

int CountBoardCaps(const CPlayField& field) {
    int n = 0;
    for (const auto& row : field.GetBoard())
        for (const auto& cap : row)
            if (!cap.IsNull())
                ++n;
    return n;
}

} // namespace

TEST(GameInit, LoadsTheAssembledGameAndRunsTheFirstLevel) {
    GameCopy copy;
    if (!copy.Missing().empty())
        GTEST_SKIP() << copy.Missing();
    // A profile name that would lead out of the players' folder is not used.
    std::ofstream(copy.Path() / "Data" / "Config" / "Options.ini", std::ios::app)
        << "\n[Game]\nProfile=..\\..\\Elsewhere\n";
    // The splash pictures in place, as the game ships them.
    fs::copy(fs::path(GV_GAME_DIR) / "fsdata", copy.Path() / "fsdata",
             fs::copy_options::recursive);
    EnterDir enter(copy.Path());
    // On GL, the draw states compiled aside from the splash on, then made
    // ready here a share a frame, none all at once.
    testsupport::ScopedEnv renderer("GLORVANE_RENDERER", "gl");
    GlStack gl;
    ASSERT_EQ(gl.Problem(), "");
    auto* glDevice = dynamic_cast<gpu::GlDevice*>(gl.Renderer()->GetDevice()->GetDevice());
    ASSERT_NE(glDevice, nullptr);
    const auto statesLeft = [&] { return glDevice ? glDevice->WarmUp().Left() : 0; };
    if (glDevice)
        glDevice->WarmUp().SetMsCap(0.0);
    // Which of the list's states each screen draws: the start's lead it, so
    // that they are compiled aside first, and its first pictures wait for them.
    gpu::GlWarmUp& warm = glDevice->WarmUp();
    warm.SetCheck(true);
    const auto found = [&] { return ::testing::PrintToString(warm.Found()); };

    auto game = std::make_unique<CGame>(gl.Renderer(), gl.Window(),
                                        CSharedPtr<snd::Audio>(new snd::SdlAudio()));
    ASSERT_EQ(game->PreInit(), 1) << game->LastError();
    ASSERT_TRUE(game->HasSplash());
    game->StartSplash();
    size_t most = 0; // draw states made in one frame
    const auto steps = [&] { // a frame's time cut into steps
        for (int step = 0; step < 4; ++step)
            game->Update(0.004f);
    };
    {
        // Every worker of the pool busy with other work from the start. The
        // player's first click, on the splash's first picture, ends it and
        // the loading runs: at its end the fonts' and the main menu's
        // pictures wait for the pool, the loading screen meanwhile drawn
        // frame after frame (as the main loop runs them), and the menus come
        // once the pool has made them, with no second click.
        testsupport::PoolHeld held(std::chrono::minutes(1));
        CMainLoop loop(*gl.Window(), *game, MainLoopLimits::Unheld(1));
        gpu::FrameProbe& probe = *gl.Renderer()->Probe();
        size_t left = statesLeft();
        // Nor while the loading screen's (the next) is still to be compiled.
        warm.HoldAsidesAt(gpu::kStartStates - 1);
        ASSERT_TRUE(WaitUntil([&] { return warm.AsidesPast() + 1 == gpu::kStartStates; },
                              [&] { loop.Run(); }))
            << "the contexts aside never came to the loading screen's state";
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
             std::chrono::steady_clock::now() < until;)
            loop.Run();
        EXPECT_EQ(probe.FramesShown(), 0u) << "the splash came before the loading screen's state";
        warm.HoldAsidesAt(SIZE_MAX);
        ASSERT_TRUE(WaitUntil([&] { return probe.FramesShown() > 0; },
                              [&] {
                                  left = statesLeft();
                                  loop.Run();
                                  EXPECT_LE(left - statesLeft(), 1u)
                                      << "draw states made in a frame of the splash";
                              }))
            << "the splash's first picture never came";
        EXPECT_EQ(warm.DrawsAhead(), 0u) << "draws of the splash before its states were made";
        for (const uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = SDL_GetWindowID(gl.Window()->Sdl());
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = 512;
            e.button.y = 384;
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        left = statesLeft();
        loop.Run(); // the click read, then one frame
        EXPECT_LE(left - statesLeft(), 1u) << "draw states made in the loading's steps";
        EXPECT_EQ(game->SplashIndex, 2)
            << "the first click was dropped: the splash still shows its picture "
            << game->SplashIndex + 1;
        // The loading screen stands as its last step showed it: the frames
        // waiting for the pool draw it again only once the window lost it.
        EXPECT_TRUE(!warm.Found().empty() && *warm.Found().rbegin() < gpu::kStartStates &&
                    warm.Misses().empty() && warm.DrawsAhead() == 0)
            << "the splash and the loading screen drew " << found() << " of the list ("
            << warm.DrawsAhead() << " before they were made), and "
            << ::testing::PrintToString(warm.Misses());
        const uint64_t draws = probe.DrawCalls();
        int presented = 0;
        for (int i = 0; i < 10; ++i)
            presented += game->Frame(16) >= 0 ? 1 : 0;
        EXPECT_EQ(game->GetInitResult(), -1)
            << "the loading ended with the pool busy: its last pictures were made on this thread";
        EXPECT_EQ(presented, 10) << "frames of the loading's last step that failed";
        EXPECT_EQ(probe.DrawCalls() - draws, 0u) << "draws of the loading screen as it stood";
        SDL_Event exposed{};
        exposed.type = SDL_WINDOWEVENT;
        exposed.window.windowID = SDL_GetWindowID(gl.Window()->Sdl());
        exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
        ASSERT_EQ(SDL_PushEvent(&exposed), 1) << SDL_GetError();
        for (os::Message m; gl.Window()->PollMessage(&m);) {
        }
        const uint64_t shown = probe.FramesShown();
        game->Frame(16);
        game->Frame(16);
        EXPECT_EQ(probe.FramesShown() - shown, 1u) << "loading screens shown after the window was uncovered";
        // Pictures that never come (a hung read under the main menu's
        // backdrop) hold the loading, the backdrop and the menu only so long:
        // late, the menus come over their own backdrop, each picture drawing
        // nothing until made, and the log says so once for each wait.
        game->Device->Pictures().SetLateAfter(std::chrono::steady_clock::duration::zero());
        // Nor do the draw states compiling aside: the menus come in the next
        // frame (never in a step of one), the states after a share a frame
        // (of no time here: one), none made in a step, none compiled here.
        steps();
        EXPECT_EQ(game->GetInitResult(), -1) << "the loading's end polled in a step of a frame";
        left = statesLeft();
        game->Frame(16);
        EXPECT_EQ(game->GetInitResult(), 1)
            << "the loading waited on for draw states compiling aside, " << statesLeft()
            << " of them, or for pictures that do not come";
        most = left - statesLeft();
        EXPECT_EQ(game->Backgrounds->GetCurrentId(), CBackgroundsManager::kMainMenu)
            << "the main menu's backdrop waited on for pictures that do not come";
        // (No player yet: the name entry comes in the main menu's place.)
        EXPECT_TRUE(game->Screens->Form(EScreen::kNewPlayer)->Visible)
            << "the menus waited on for pictures that do not come";
        const std::string log = copy.Log(),
                          told = "Pictures of the loading's end are late";
        EXPECT_TRUE(log.find(told) != std::string::npos && log.find(told) == log.rfind(told))
            << log;
        EXPECT_TRUE(held.Held()) << "the loading waited for the busy pool";
        game->Device->Pictures().SetLateAfter(CPictureMaker::kLate);
    }
    size_t inSteps = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (statesLeft() > 0 && std::chrono::steady_clock::now() < giveUp) {
        const size_t left = statesLeft();
        steps();
        inSteps = std::max(inSteps, left - statesLeft());
        game->Frame(16);
        most = std::max(most, left - statesLeft());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(statesLeft(), 0u) << "draw states never made ready";
    EXPECT_EQ(inSteps, 0u) << "draw states made by the steps of a frame";
    EXPECT_LE(most, 1u) << "draw states made in one frame";
    EXPECT_EQ(glDevice->WarmUp().MadeHere(), 0u) << "draw states compiled on the frames' thread";
    ASSERT_TRUE(WaitUntil([&] { return game->GetInitResult() == 1; }, [&] { game->Frame(16); }))
        << "the loading's last step did not end once the pool was free";
    EXPECT_TRUE(game->GameLoader().Errors().empty()) << game->LastError();

    // The parts are made and handed to the renderer and the field.
    CRenderer& r = *gl.Renderer();
    for (int i = 0; i < CGame::kParticleManagers; ++i)
        EXPECT_FALSE(r.GetParticleLayer(i).IsNull()) << "particle layer " << i;
    for (int i = 0; i < CGame::kQuadLayers; ++i)
        EXPECT_FALSE(r.GetQuadLayer(i).IsNull()) << "quad layer " << i;
    EXPECT_FALSE(r.GetTextLayer().IsNull());
    EXPECT_FALSE(game->Fonts.empty());
    ASSERT_FALSE(game->Field.IsNull());
    EXPECT_FALSE(game->Field->GetTerminators().IsNull());
    EXPECT_FALSE(game->Field->GetBonuses().IsNull());
    EXPECT_FALSE(game->Field->GetGemsBar().IsNull());
    EXPECT_FALSE(game->Field->GetCapSlot().IsNull());
    ASSERT_EQ(game->Field->GetStore()->Textures.size(), 2u);
    EXPECT_EQ(game->Field->GetStore()->Textures[0], GameTexture(game->Device, "FieldFrame"));
    EXPECT_EQ(game->Field->GetStore()->Textures[1], GameTexture(game->Device, "FieldBack"));
    EXPECT_EQ(game->GameLoader().Steps(), 17);
    EXPECT_EQ(game->ProfileOptions.Profile.find(".."), std::string::npos);
    EXPECT_EQ(game->Motion.ProfilePath.find(".."), std::string::npos);
    EXPECT_EQ(game->GammaApplied, 1);
    EXPECT_EQ(copy.Log().find("Unable to"), std::string::npos) << copy.Log();

    // The flow starts on the menus (a first player is asked for); a quest
    // started from them fills the board of level 1 within a few seconds of
    // frames, and every frame renders.
    EXPECT_EQ(game->GameFlow().Mode(), kModeMenu);
    EXPECT_EQ(game->GamePlayerData().Profile(), nullptr);
    // The forms' pictures take memory once a screen shows them: at the
    // first menus, none that only hidden screens draw is made.
    for (int i = 0; i < 60; ++i)
        ASSERT_GE(game->Frame(16), 0);
    // The first screen's nine states come next in the list, before any it does
    // not draw. (Which of them it drew by now is not asked: on a busy machine a
    // picture still on its way draws nothing, nor asks for its state.)
    constexpr size_t kFirstScreenStates = 9;
    EXPECT_TRUE(*warm.Found().rbegin() < gpu::kStartStates + kFirstScreenStates &&
                warm.Misses().empty())
        << "the start and the first screen drew " << found() << " of the list, and "
        << ::testing::PrintToString(warm.Misses());
    std::set<const CTexture*> shown, hidden;
    for (const CSharedPtr<CUxForm>& f : game->Screens->FormKeeper()->Forms)
        GatherTextures(*f, f->Visible ? shown : hidden);
    std::ifstream list(os::ResolveReadPath(game->Paths.FormsPath + "Textures.lst"));
    std::string file, name, flag, mips;
    std::vector<std::string> made;
    size_t waiting = 0;
    while (list >> std::quoted(file, '"', '\x01') >> name >> flag >> mips) {
        const CSharedPtr<CTexture> t = game->Device->GetTexture(name.c_str());
        if (t.IsNull() || shown.count(t.Get()) || !hidden.count(t.Get()))
            continue;
        ++waiting;
        if (t->HasTexture())
            made.push_back(name);
    }
    EXPECT_GT(waiting, 10u);
    // Nor do the loading screen's and the splash's pictures stay.
    for (const char* over : {"Loading", "splash1.jpg", "splash2.jpg"})
        if (const CSharedPtr<CTexture> t = game->Device->GetTexture(over); !t.IsNull())
            made.push_back(over);
    EXPECT_TRUE(made.empty()) << ::testing::PrintToString(made);
    game->GameMenus().BeginNewQuest(0);
    StartQuestLevel(*game, game->GameFlow().Level());
    int frames = 0;
    for (; frames < 900 && CountBoardCaps(*game->Field) < 64; ++frames)
        ASSERT_GE(game->Frame(16), 0) << "frame " << frames;
    EXPECT_EQ(game->GameFlow().Level(), 1);
    EXPECT_EQ(CountBoardCaps(*game->Field), 64) << "after " << frames << " frames";
    for (int i = 0; i < 60; ++i)
        ASSERT_GE(game->Frame(16), 0);

    // F5's figure is a text of the top pass, hidden until toggled.
    ASSERT_FALSE(game->FpsText.IsNull());
    EXPECT_EQ(game->FpsText->Visible, 0);
    game->SetFps(59.5f);
    game->ToggleFpsDisplay();
    EXPECT_EQ(game->FpsText->Visible, 1);
    EXPECT_EQ(game->FpsText->GetText(), "FPS: 59.5");

    game->RestoreGamma();
    EXPECT_EQ(game->GammaApplied, 0);
    game.reset();
    // What the game handed the renderer left with it.
    EXPECT_TRUE(r.GetParticleLayer(0).IsNull());
    EXPECT_TRUE(r.GetTextLayer().IsNull());
}

TEST(GameInit, TheMainMenusPicturesAreMadeWhileTheLaterStepsRunWithTheNicedWorkersBusy) {
    GameCopy copy;
    if (!copy.Missing().empty())
        GTEST_SKIP() << copy.Missing();
    EnterDir enter(copy.Path());
    GlStack gl;
    ASSERT_EQ(gl.Problem(), "");
    // The loading's end waits for the fonts' and the main menu backdrop's
    // pictures: the workers at the game's priority make them while the steps
    // after theirs run, whatever holds the niced ones (beside busy programs,
    // they crawl), so that the loading's last frames have little left.
    testsupport::PoolHeld niced(std::chrono::minutes(2), testsupport::PoolHeld::Threads::kNiced);
    CGame game(gl.Renderer(), gl.Window(), CSharedPtr<snd::Audio>());
    bool madeBeforeTheLastStep = false;
    game.StopRequested = [&] {
        if (game.GameLoader().Steps() == 16 && !madeBeforeTheLastStep)
            madeBeforeTheLastStep = WaitUntil([&] { return !game.Device->Pictures().Coming(); },
                                              [] {});
        return false;
    };
    ASSERT_EQ(game.PreInit(), 1);
    ASSERT_EQ(game.Init(), 1) << game.LastError();
    EXPECT_TRUE(madeBeforeTheLastStep)
        << "the main menu's pictures were left to the niced workers until the loading's end";
    EXPECT_TRUE(niced.Held()) << "the loading waited for the niced workers";
}

TEST(GameInit, DesktopGammaComesBackAfterAFailedInit) {
    GameCopy copy;
    if (!copy.Missing().empty())
        GTEST_SKIP() << copy.Missing();
    fs::remove(copy.Path() / "Data" / "Fonts" / "Font.tga");
    std::ofstream(copy.Path() / "Data" / "Config" / "Options.ini", std::ios::app)
        << "\n[Graphics]\nGamma=0.9\n";
    EnterDir enter(copy.Path());
    GlStack gl;
    ASSERT_EQ(gl.Problem(), "");
    const gpu::GammaRamp desktop = DeviceRamp(*gl.Renderer());

    {
        CGame game(gl.Renderer(), gl.Window(), CSharedPtr<snd::Audio>());
        ASSERT_EQ(game.PreInit(), 1);
        EXPECT_EQ(game.Init(), 0);
        EXPECT_EQ(game.GetInitResult(), 0);
        EXPECT_EQ(game.LastError(), "Unable to load Font Texture");
        EXPECT_NE(copy.Log().find("Unable to load Font Texture!\n"), std::string::npos);
        // The configured gamma was applied before the failure...
        EXPECT_FALSE(SameRamp(DeviceRamp(*gl.Renderer()), desktop));
        game.RestoreGamma();
        EXPECT_TRUE(SameRamp(DeviceRamp(*gl.Renderer()), desktop));
        // ...and restoring it twice changes nothing.
        game.RestoreGamma();
        EXPECT_TRUE(SameRamp(DeviceRamp(*gl.Renderer()), desktop));
    }
    {
        // Leaving without an explicit restore: the game's end restores it.
        CGame game(gl.Renderer(), gl.Window(), CSharedPtr<snd::Audio>());
        ASSERT_EQ(game.PreInit(), 1);
        EXPECT_EQ(game.Init(), 0);
        EXPECT_FALSE(SameRamp(DeviceRamp(*gl.Renderer()), desktop));
    }
    EXPECT_TRUE(SameRamp(DeviceRamp(*gl.Renderer()), desktop));
}

TEST(GameInit, CursorPixelsBecomeCentredVirtualUnits) {
    GlStack gl;
    ASSERT_EQ(gl.Problem(), "");
    CGame game(gl.Renderer(), gl.Window(), CSharedPtr<snd::Audio>());
    const float w = static_cast<float>(gl.Renderer()->GetWidth());
    const float h = static_cast<float>(gl.Renderer()->GetHeight());
    ASSERT_GT(h, 0.0f);
    float x = 1, y = 1;
    game.PixelsToVirtual(static_cast<int32_t>(w / 2), static_cast<int32_t>(h / 2), &x, &y);
    EXPECT_NEAR(x, 0.0f, 1.0f);
    EXPECT_NEAR(y, 0.0f, 1.0f);
    game.PixelsToVirtual(0, 0, &x, &y);
    EXPECT_NEAR(x, -0.5f * w * 768.0f / h, 1e-3f);
    EXPECT_NEAR(y, 384.0f, 1e-3f);  // y grows upwards
    game.PixelsToVirtual(0, static_cast<int32_t>(h), &x, &y);
    EXPECT_NEAR(y, -384.0f, 1e-3f);
}

TEST(GameSplash, PicturesFadeInHoldFadeOutThenInitRuns) {
    // No renderer: the splash's clock runs alone, and the Init it starts fails.
    CGame game(CSharedPtr<CRenderer>(), nullptr, CSharedPtr<snd::Audio>());
    game.SplashPictures[0] = CSharedPtr<CTexture>(new CTexture());
    game.SplashPictures[1] = CSharedPtr<CTexture>(new CTexture());
    ASSERT_TRUE(game.HasSplash());
    game.StartSplash();
    EXPECT_EQ(game.GameFlow().Mode(), kModeSplash);

    struct Step {
        float dt;
        int picture;
        float brightness;
    };
    // (the frame step never advances more than half a second at once)
    const Step steps[] = {
        {0.5f, 0, 0.5f},  {0.5f, 0, 1.0f},   {0.5f, 0, 1.0f},  {0.5f, 0, 1.0f},
        {0.5f, 0, 1.0f},  {0.5f, 0, 1.0f},   {0.25f, 0, 0.75f}, {0.5f, 0, 0.25f},
        {0.25f, 1, 0.0f}, {0.5f, 1, 0.5f},
    };
    float clock = 0.0f;
    for (const Step& s : steps) {
        game.Update(s.dt);
        clock += s.dt;
        EXPECT_EQ(game.SplashIndex, s.picture) << "at " << clock << " s";
        EXPECT_NEAR(game.SplashBrightness, s.brightness, 1e-4f) << "at " << clock << " s";
    }
    EXPECT_EQ(game.GetInitResult(), -1) << "Init waits for the end of the splash";
    // Frames longer than half a second count as half a second.
    game.Update(5.0f);
    EXPECT_EQ(game.SplashIndex, 1);
    EXPECT_NEAR(game.SplashBrightness, 1.0f, 1e-4f);  // 1.0 s into the picture

    game.SkipSplash();
    game.Update(0.01f);
    EXPECT_EQ(game.SplashIndex, 2);
    EXPECT_EQ(game.GetInitResult(), 0) << "Init ran (and failed without a renderer)";
    EXPECT_EQ(game.LastError(), "Unable to initialise the game");
}

TEST(MainLoop, DispatchClosesSkipsTheSplashAndTogglesTheFigure) {
    GlStack gl;
    ASSERT_NE(gl.Window(), nullptr) << gl.Problem();
    CGame game(CSharedPtr<CRenderer>(), nullptr, CSharedPtr<snd::Audio>());
    game.SplashPictures[0] = CSharedPtr<CTexture>(new CTexture());
    game.SplashPictures[1] = CSharedPtr<CTexture>(new CTexture());
    game.StartSplash();
    CMainLoop loop(*gl.Window(), game);

    os::Message m;
    m.kind = os::MessageKind::KeyDown;
    m.key = os::Vk::F5;
    EXPECT_TRUE(loop.Dispatch(m));
    EXPECT_TRUE(game.IsFpsShown());
    EXPECT_TRUE(loop.Dispatch(m));
    EXPECT_FALSE(game.IsFpsShown());

    m = os::Message();
    m.kind = os::MessageKind::LButtonDown;
    EXPECT_TRUE(loop.Dispatch(m));
    EXPECT_EQ(game.SplashIndex, 2) << "a click ends the splash";

    m = os::Message();
    m.kind = os::MessageKind::Close;
    EXPECT_FALSE(loop.Dispatch(m));
}
