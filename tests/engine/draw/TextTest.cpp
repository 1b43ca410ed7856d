// Text sprites: layout, wrapping, colours, fades and pulse, and the text layer's
// grouping by font.
#include <gtest/gtest.h>

#include <string>

#include "engine/BitmapFont.h"
#include "engine/TextLayer.h"
#include "engine/TextSprite.h"
#include "engine/Texture.h"
#include "engine/draw/DrawFixture.h"

namespace {

// Every glyph 1 unit wide and tall, advance 1; a few differ.
CSharedPtr<CBitmapFont> MakeFont(CSharedPtr<CTexture> texture = {}) {
    CSharedPtr<CBitmapFont> font(new CBitmapFont(texture));
    for (int c = 0; c < 256; ++c) {
        CFontGlyph& g = font->Glyphs[c];
        g = CFontGlyph{};
        g.Width = 1.0f;
        g.Height = 1.0f;
        g.Advance = 1.0f;
        g.Top = 1.0f;
        g.URight = 1.0f;
        g.VBottom = 1.0f;
    }
    font->Glyphs['a'].Advance = 0.5f;
    font->Glyphs['a'].Left = 0.1f;
    font->Glyphs['a'].Width = 0.4f;
    font->Glyphs['b'].Advance = 0.6f;
    font->Glyphs['b'].Left = 0.05f;
    font->Glyphs['W'].Advance = 5.0f;
    font->SpaceAdvance = 1.0f;
    font->CellWidth = 2.0f;
    return font;
}

CSharedPtr<CTextSprite> MakeText(const std::string& text, float scale = 1.0f, int align = 0) {
    CSharedPtr<CTextSprite> t(new CTextSprite(MakeFont()));
    t->ScaleX = t->ScaleY = scale;
    t->Alignment = align;
    t->SetText(text);
    return t;
}

// With scale 20, 'a' starts at its Left 0.1 × 20 = 2, and 'b' at the advance of 'a' (0.5 × 20 =
// 10) plus its own Left (0.05 × 20 = 1), so 11. The right extent is (0.5 + 0.6) × 20 = 22, and the
// bottom is one line of 1.5 units × 20 = 30 below the pen.
TEST(TextLayout, AlignmentExtentsAndSnapping) {
    auto left = MakeText("ab", 20.0f);
    ASSERT_EQ(left->GlyphCount(), 2u);
    EXPECT_NEAR(left->GetGlyphs()[0].Pen.X, 2.0f, 1e-5);
    EXPECT_NEAR(left->GetGlyphs()[1].Pen.X, 11.0f, 1e-5);
    EXPECT_NEAR(left->ExtentRight, 22.0f, 1e-5);
    EXPECT_EQ(left->ExtentLeft, 0.0f);
    EXPECT_NEAR(left->ExtentBottom, -30.0f, 1e-5);

    // Right alignment shifts the whole line left by its width of 22, and centring shifts it by
    // half of that, 11.
    auto right = MakeText("ab", 20.0f, CTextSprite::AlignRight);
    EXPECT_NEAR(right->GetGlyphs()[0].Pen.X, -22.0f + 2.0f, 1e-5);
    EXPECT_NEAR(right->ExtentLeft, -22.0f, 1e-5);

    auto centre = MakeText("ab", 20.0f, CTextSprite::AlignCentre);
    EXPECT_NEAR(centre->GetGlyphs()[0].Pen.X, -11.0f + 2.0f, 1e-5);
    EXPECT_NEAR(centre->ExtentLeft, -11.0f, 1e-5);
    EXPECT_NEAR(centre->ExtentRight, 11.0f, 1e-5);
    // On a unit grid the centred start of -11 is already whole, so rebuilding leaves the pen where
    // it was.
    centre->SetSnapGrid(1.0f, 1.0f);
    centre->Rebuild();
    EXPECT_NEAR(centre->GetGlyphs()[0].Pen.X, -11.0f + 2.0f, 1e-5);
    centre->Build(21.0f, 21.0f);  // width 23.1: the start snaps to -11, not -11.55
    EXPECT_NEAR(centre->ExtentLeft, -11.0f, 1e-5);
    EXPECT_NEAR(centre->GetGlyphs()[0].ScaledU.X, 21.0f, 1e-5);

    // With FixedPitch each glyph gets a cell of CellWidth 2. The 0.4-wide 'a' centres at (2 - 0.4)
    // / 2 = 0.8, and the 1-wide 'W' at 2 + 0.5 = 2.5, so its advance of 5 is ignored and the two
    // cells end at 4.
    auto fixed = MakeText("aW", 1.0f);
    fixed->FixedPitch = 1;
    fixed->Rebuild();
    EXPECT_NEAR(fixed->GetGlyphs()[0].Pen.X, 0.8f, 1e-5) << "centred in its cell";
    EXPECT_NEAR(fixed->GetGlyphs()[1].Pen.X, 2.5f, 1e-5);
    EXPECT_NEAR(fixed->ExtentRight, 4.0f, 1e-5);

    // The expected extent of 1.6 is the 1.1 of advances plus 0.25 twice, so the spacing is added
    // after each glyph, the last one included.
    auto spaced = MakeText("ab", 1.0f);
    spaced->LetterSpacing = 0.25f;
    spaced->Rebuild();
    EXPECT_NEAR(spaced->ExtentRight, 1.6f, 1e-5);
}

TEST(TextLayout, LinesBreaksAndEmptyText) {
    // At scale 2 each line drops 1.5 × 2 = 3, and a line's first 'a' sits at its Left of 0.1 × 2 =
    // 0.2.
    auto t = MakeText("ab\nab\nab", 2.0f);
    EXPECT_EQ(t->GlyphCount(), 6u) << "breaks make no glyphs";
    EXPECT_NEAR(t->ExtentBottom, -3 * 1.5f * 2.0f, 1e-5);
    EXPECT_NEAR(t->GetGlyphs()[2].Pen.Y, -3.0f, 1e-5);
    EXPECT_NEAR(t->GetGlyphs()[4].Pen.Y, -6.0f, 1e-5);
    EXPECT_NEAR(t->GetGlyphs()[4].Pen.X, 0.2f, 1e-5);

    // A soft break starts a new line just as a newline does, here 1.5 lower at scale 1.
    auto soft = MakeText("a\vb");
    EXPECT_EQ(soft->GlyphCount(), 2u);
    EXPECT_NEAR(soft->GetGlyphs()[1].Pen.Y, -1.5f, 1e-5);

    // Empty text is stored as a single blank, so the sprite still lays out one glyph of code 32.
    auto empty = MakeText("");
    EXPECT_EQ(empty->GetText(), " ");
    ASSERT_EQ(empty->GlyphCount(), 1u);
    EXPECT_EQ(empty->GetGlyphs()[0].Code, 32u);

    auto high = MakeText("\xE9");
    EXPECT_EQ(high->GetGlyphs()[0].Code, 0xE9u) << "read as an unsigned byte";

    auto snapped = MakeText("", 1.0f);
    snapped->LineSpacing = 0.4f;
    snapped->SetSnapGrid(1.0f, 1.0f);
    snapped->SetText("a\na\na");
    // Steps of 0.4 snap to 0, 0 and 1 with the carry.
    EXPECT_NEAR(snapped->GetGlyphs()[1].Pen.Y, 0.0f, 1e-5);
    EXPECT_NEAR(snapped->GetGlyphs()[2].Pen.Y, 0.0f, 1e-5);
    EXPECT_NEAR(snapped->ExtentBottom, -1.0f, 1e-5);
}

// BoxWidth 10 against a line of five unit advances leaves 5 units of slack. The single blank in
// "ww ww" grows from 1 to 6, so the third 'w' lands at 2 + 6 = 8. Blanks count as glyphs (15 for
// the three lines), but breaks do not.
TEST(TextLayout, JustifiedLinesStretchOnlyBeforeASoftBreak) {
    auto t = MakeText("", 1.0f, CTextSprite::AlignJustify);
    t->BoxWidth = 10.0f;
    t->SetText("ww ww\vww ww\nww ww");
    const auto& g = t->GetGlyphs();
    ASSERT_EQ(g.size(), 15u);
    EXPECT_NEAR(g[3].Pen.X, 8.0f, 1e-5) << "the one blank takes the slack";
    EXPECT_NEAR(g[4].Pen.X, 9.0f, 1e-5) << "the line fills the box exactly";
    EXPECT_NEAR(g[8].Pen.X, 3.0f, 1e-5) << "a line ending at a newline keeps its blanks";
    EXPECT_NEAR(g[13].Pen.X, 3.0f, 1e-5) << "so does the last line";
    EXPECT_NEAR(t->ExtentRight, 10.0f, 1e-5);

    // In "w w w" the slack is 10 - 5 = 5, so each blank grows to 3.5. Snapped with the carry, the
    // first is 3 and the second 4, which puts glyph 2 at 1 + 3 = 4 and glyph 4 at 5 + 4 = 9.
    t->SetSnapGrid(1.0f, 1.0f);
    t->SetText("w w w\vw");  // two blanks share 7 units: 3.5 each, snapped 3 then 4
    EXPECT_NEAR(t->GetGlyphs()[2].Pen.X, 4.0f, 1e-5);
    EXPECT_NEAR(t->GetGlyphs()[4].Pen.X, 9.0f, 1e-5);
}

TEST(TextWrap, SoftBreaksBlanksNewlinesAndLongWords) {
    // WrapText writes its result into out and takes the box width from BoxWidth. It replaces a
    // blank at a break with a soft break and leaves hard newlines as they are.
    auto t = MakeText("x");
    std::string out;
    t->BoxWidth = 10.0f;
    t->WrapText("wwww wwww wwww", out);
    EXPECT_EQ(out, "wwww wwww\vwwww");
    t->WrapText("wwww wwwwww", out);
    EXPECT_EQ(out, "wwww\vwwwwww") << "the blank before the break goes";
    t->WrapText("ww\nwww", out);
    EXPECT_EQ(out, "ww\nwww");
    t->WrapText("", out);
    EXPECT_EQ(out, "");
    t->WrapText("/www/wwwww/ww", out);
    EXPECT_EQ(out, "/www/\vwwwww/ww") << "a path breaks after a slash";

    // In a box of 4, a word with no blanks is split three 'w' to a line, although four have
    // advances that sum to exactly 4.
    t->BoxWidth = 4.0f;
    t->WrapText("wwwwwwwwww", out);
    EXPECT_EQ(out, "www\vwww\vwww\vw");
    t->WrapText("ww wwwwwwww", out);
    EXPECT_EQ(out, "ww\vwww\vwww\vww");
    // 'W' has an advance of 5, more than the box of 4. It is put on a line of its own, with a soft
    // break after it.
    t->WrapText("W", out);
    EXPECT_EQ(out, "W\v") << "a character as wide as the box stands alone";
    t->WrapText("wW", out);
    EXPECT_EQ(out, "w\vW\v");
}

TEST(TextColour, StaticMovingPremultipliedAndPulsing) {
    // The alpha of 0x80 times the multiplier 0.5 gives 0x40, and the colour channels stay
    // untouched while DestBlend is InvSrcAlpha.
    auto t = MakeText("abcdef");
    t->Colour = 0x80FF8040;
    t->AlphaMultiplier = 0.5f;
    t->ApplyColour();
    EXPECT_EQ(t->GetGlyphs()[0].Colour, 0x40FF8040u);
    // With InvSrcColor the channels are premultiplied by the alpha: 0xFF × 0x40 / 255 = 0x40, 0x80
    // → 0x20 and 0x40 → 0x10.
    t->DestBlend = gpu::Blend::InvSrcColor;
    t->ApplyColour();
    EXPECT_EQ(t->GetGlyphs()[0].Colour, 0x40402010u);

    t->DestBlend = gpu::Blend::InvSrcAlpha;
    t->Colour = 0xFFFFFFFF;
    t->AlphaMultiplier = 1.0f;
    // While moving, FadeAlpha scales the alpha: 255 × 0.5 = 127.5 is stored as 0x7F.
    t->SetMoving(true);
    t->FadeAlpha = 0.5f;
    t->ApplyColour();
    EXPECT_EQ(t->GetGlyphs()[5].Colour, 0x7FFFFFFFu);

    t->SetMoving(false);
    // A pulse spreads the wave over the glyphs, so glyph 0 shows colour A, glyph 5 is close to
    // opaque red, and glyph 2's blue lies between the two.
    t->SetPulsing(true);
    t->ApplyColour();
    EXPECT_EQ(t->GetGlyphs()[0].Colour, 0xFFFFFFFFu) << "wave 0: colour A";
    const uint32_t b = t->GetGlyphs()[5].Colour;  // half a wave on: colour B
    EXPECT_GE(b >> 24, 254u);
    EXPECT_GE((b >> 16) & 0xFF, 254u);
    EXPECT_LE((b >> 8) & 0xFF, 1u);
    EXPECT_LE(b & 0xFF, 1u);
    EXPECT_GT(t->GetGlyphs()[2].Colour & 0xFF, 0x40u);
    EXPECT_LT(t->GetGlyphs()[2].Colour & 0xFF, 0xC0u) << "between the two";
    t->DestBlend = gpu::Blend::InvSrcColor;
    // The premultiply also applies to pulsed colours: white at alpha 0x80 gives 0x80 in each
    // channel.
    t->Colour = 0x80FFFFFF;
    t->ApplyColour();
    EXPECT_EQ(t->GetGlyphs()[0].Colour, 0x80808080u);
}

TEST(TextUpdate, FadeCurvesMotionAndPulsePhase) {
    auto out = MakeText("a");
    // Update returns 1 while the text lives and 0 once it is done.
    EXPECT_EQ(out->Update(5.0f), 1) << "neither moving nor pulsing: unchanged";
    out->SetMoving(true);
    // After 0.9 s at 10 units per second the text has moved 9. The fade has not begun by then, and
    // from 1.0 s it drops 2 per second: at 1.25 s it is 0.5, and at 1.49 s it is 0.02. It reaches
    // zero before the lifetime ends.
    out->Velocity = CVector3(10.0f, -4.0f, 0.0f);
    EXPECT_EQ(out->Update(0.9f), 1);
    EXPECT_EQ(out->FadeAlpha, 1.0f);
    EXPECT_NEAR(out->Position.X, 9.0f, 1e-5);
    EXPECT_EQ(out->Update(0.35f), 1);
    EXPECT_NEAR(out->FadeAlpha, 0.5f, 1e-4);
    EXPECT_EQ(out->GetGlyphs()[0].Colour >> 24, 127u);
    EXPECT_EQ(out->Update(0.24f), 1);
    EXPECT_NEAR(out->FadeAlpha, 0.02f, 1e-4);
    EXPECT_EQ(out->Update(0.1f), 0) << "faded out before its lifetime";
    EXPECT_EQ(out->FadeAlpha, 0.0f);

    auto inOut = MakeText("a");
    // A negative FadeRate fades in from FadeStart 0: after 0.25 s the alpha is 0.5, and it holds
    // at 1. It then fades out over the last half second before the Lifetime of 3, so it is 0.5 at
    // 2.75 s.
    inOut->SetMoving(true);
    inOut->FadeRate = -2.0f;
    inOut->FadeStart = 0.0f;
    inOut->Lifetime = 3.0f;
    inOut->Update(0.25f);
    EXPECT_NEAR(inOut->FadeAlpha, 0.5f, 1e-5);
    inOut->Update(1.25f);
    EXPECT_EQ(inOut->FadeAlpha, 1.0f);
    inOut->Update(1.25f);
    EXPECT_NEAR(inOut->FadeAlpha, 0.5f, 1e-4);
    EXPECT_EQ(inOut->Update(0.25f), 0) << "the lifetime is reached";

    auto pulse = MakeText("a");
    // The phase advances 4 × 2 = 8 and wraps once by 2π.
    pulse->SetPulsing(true);
    pulse->PulseSpeed = 4.0f;
    pulse->Update(2.0f);
    EXPECT_NEAR(pulse->PulsePhase, 8.0f - 6.2831855f, 1e-4);
}

TEST(TextVertices, GlyphQuadsHangFromThePenLine) {
    // At scale 10 the quad's left edge is the position 100 plus the Left 0.1 × 10, and its right
    // edge adds the width 0.4 × 10. The top is 50 - Top × 10 and the bottom is a further 10 lower.
    // The indices are offset by the base vertex 20, so the second quad starts at 24.
    auto t = MakeText("ab", 10.0f);
    t->Position = CVector3(100.0f, 50.0f, 3.0f);
    gpu::Vertex v[8];
    uint16_t idx[12];
    t->WriteVertices(v, idx, 20);
    EXPECT_FLOAT_EQ(v[0].x, 101.0f);
    EXPECT_FLOAT_EQ(v[0].y, 40.0f) << "the top offset lowers the picture";
    EXPECT_FLOAT_EQ(v[1].x, 105.0f);
    EXPECT_FLOAT_EQ(v[2].y, 30.0f);
    EXPECT_FLOAT_EQ(v[0].z, 3.0f);
    EXPECT_FLOAT_EQ(v[2].u0, 1.0f);
    EXPECT_EQ(idx[6], 24);
    EXPECT_EQ(idx[11], 27);
}

class TextLayerTest : public drawtest::DrawFixture {};

TEST_F(TextLayerTest, DrawsByFontGroupThenListOrderAndFiltersByTag) {
    auto f1 = MakeFont(MakeTexture("F1"));
    auto f2 = MakeFont(MakeTexture("F2"));
    CTextLayer layer(device, vb, ib);
    // Each text is added with its pass tag, and the handle the layer returns is kept for later
    // checks.
    auto make = [&](CSharedPtr<CBitmapFont> font, const std::string& s, int32_t tag) {
        CSharedPtr<CTextSprite> t(new CTextSprite(font));
        t->SetText(s);
        t->PassTag = tag;
        return layer.Add(t);
    };
    auto t1 = make(f1, "a", -1);
    auto t2 = make(f2, "bb", -1);
    auto t3 = make(f1, "ccc", -1);
    auto top = make(f2, "dddd", 12345);
    auto hidden = make(f1, "eeeee", -1);
    hidden->Visible = 0;

    // Texts are drawn grouped by font and then in list order, with one draw per text: f1's "a" (2
    // triangles), f1's "ccc" (6), then f2's "bb" (4). The hidden text and the one tagged 12345 are
    // left out.
    BeginFrame();
    layer.Render(-1);
    EndFrame();
    const auto& draws = rec->Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].primCount, 2u);
    EXPECT_EQ(draws[1].primCount, 6u) << "the second text of the first font";
    EXPECT_EQ(draws[2].primCount, 4u);
    EXPECT_EQ(draws[0].state.textures[0], f1->Texture->GetTexture());
    EXPECT_EQ(draws[1].state.textures[0], f1->Texture->GetTexture());
    EXPECT_EQ(draws[2].state.textures[0], f2->Texture->GetTexture());
    EXPECT_EQ(draws[0].state.renderStates[gpu::Rs::AlphaTestEnable], 1u);

    // Rendering with tag 12345 draws only the matching text: 4 glyphs give 8 triangles.
    BeginFrame();
    layer.Render(12345);
    EndFrame();
    ASSERT_EQ(rec->Draws().size(), 1u);
    EXPECT_EQ(rec->Draws()[0].primCount, 8u);

    // Removing t3 drops the layer's reference to it, and removing an empty pointer finds no match.
    layer.Remove(t3);
    layer.Remove(CSharedPtr<CTextSprite>());  // no empty entry: nothing happens
    EXPECT_EQ(layer.Count(), 4u);
    EXPECT_EQ(t3.UseCount(), 1u);
}

TEST_F(TextLayerTest, BlendingFogAndExpiry) {
    auto font = MakeFont(MakeTexture("F"));
    CTextLayer layer(device, vb, ib);
    CSharedPtr<CTextSprite> plain(new CTextSprite(font));
    plain->SetText("a");
    // Blending 0 turns alpha blending off for this text's draw.
    plain->Blending = 0;
    CSharedPtr<CTextSprite> glow(new CTextSprite(font));
    glow->SetText("a");
    glow->DestBlend = gpu::Blend::One;
    layer.Add(plain);
    layer.Add(glow);

    // During the additive draw the fog colour is set to 0, and afterwards the device's own fog
    // colour is back.
    device->SetRenderState(gpu::Rs::FogEnable, 1);
    device->SetRenderState(gpu::Rs::FogColor, 0x00123456);
    BeginFrame();
    layer.Render(-1);
    EndFrame();
    const auto& draws = rec->Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].state.renderStates[gpu::Rs::AlphaBlendEnable], 0u);
    EXPECT_EQ(draws[1].state.renderStates[gpu::Rs::AlphaBlendEnable], 1u);
    EXPECT_EQ(draws[1].state.renderStates[gpu::Rs::DestBlend], gpu::Blend::One);
    EXPECT_EQ(draws[1].state.renderStates[gpu::Rs::FogColor], 0u) << "no fog tint on a glow";
    EXPECT_EQ(RenderState(gpu::Rs::FogColor), 0x00123456u) << "restored";

    // After 0.4 s the glow is still within its lifetime of 0.5, and after 0.6 s the layer has
    // dropped it.
    glow->SetMoving(true);
    glow->Lifetime = 0.5f;
    layer.Update(0.4f);
    EXPECT_EQ(layer.Count(), 2u);
    layer.Update(0.2f);
    ASSERT_EQ(layer.Count(), 1u);
    EXPECT_TRUE(layer.GetItems()[0] == plain);

    // A text too long for the buffers fails its lock and ends the pass cleanly.
    CSharedPtr<CTextSprite> huge(new CTextSprite(font));
    // One glyph more than a quarter of vertexCapacity needs more than the capacity at four
    // vertices per glyph. Only "plain" is drawn, and the vertex buffer is not left locked.
    huge->SetText(std::string(vertexCapacity / 4 + 1, 'a'));
    layer.Add(huge);
    BeginFrame();
    layer.Render(-1);
    EndFrame();
    EXPECT_EQ(rec->Draws().size(), 1u);
    EXPECT_EQ(vb->GetLockCount(), 0u);
}

} // namespace
