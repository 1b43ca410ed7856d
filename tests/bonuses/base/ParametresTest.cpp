// "Gems.cfg" and "Bonus.cfg": the defaults, the conversions made while
// reading, and values that would divide by zero.
#include <cmath>

#include "BonusTestSupport.h"

namespace bonustest {
namespace {

class ParametresTest : public BonusFixture {
protected:
    // A non-empty text is written to Gems.cfg or Bonus.cfg in the scratch folder. An empty one
    // passes the path of a file that is never written, so that block is read from a missing file.
    int32_t Load(const std::string& gems, const std::string& bonus) {
        return configs.Load(gems.empty() ? dir_.Path("none.cfg") : dir_.Write("Gems.cfg", gems),
                            bonus.empty() ? dir_.Path("none.cfg") : dir_.Write("Bonus.cfg", bonus));
    }
};

TEST_F(ParametresTest, MissingFilesGiveTheDefaults) {
    // Reading two missing files still returns 1 and leaves every value at its default.
    ASSERT_EQ(Load("", ""), 1);
    const CBonusParametres& b = configs.Bonus;
    const CGemsParametres& g = configs.Gems;
    EXPECT_FLOAT_EQ(b.TNT.ExpSparkCount, 62.831856f);
    EXPECT_EQ(b.Flash.Intensity, 0x7FFFFFFFu);
    EXPECT_EQ(b.TNT.RingColor, 0xFFFFFF80u);
    EXPECT_EQ(b.TNT.ExpSparkColor, 0x008080FFu);  // alpha dropped
    EXPECT_EQ(b.Time.StarColor, 0x8049F608u);
    EXPECT_FLOAT_EQ(b.TNT.RingSize[3], 6.2f);
    EXPECT_FLOAT_EQ(b.Adviser.Target[0], -352.0f);
    EXPECT_FLOAT_EQ(b.Adviser.Target[1], 32.0f);
    EXPECT_FLOAT_EQ(b.Adviser.Target[2], -60.0f);
    EXPECT_FLOAT_EQ(b.Adviser.RimShift[1], 1.0f);
    EXPECT_FLOAT_EQ(b.Adviser.GlassShift[1], 6.0f);
    EXPECT_FLOAT_EQ(b.AdviserInterface.Refresh, 0.25f);
    // A full halo pulse takes 2π seconds, which GemTest relies on.
    EXPECT_FLOAT_EQ(g.Halo.T, 2.0f * 3.1415927f);
    EXPECT_EQ(g.Halo.Color[5], 0xFFFFFFFFu);
    EXPECT_EQ(g.Gems.ParticleColor[5], 0x00FFFFFFu);
    EXPECT_FLOAT_EQ(g.SmallFlares.OriginSize[7][1], 28.0f);
    EXPECT_FLOAT_EQ(g.Gems.TargetPos[0], -480.0f);

    // Each fuse wire runs from (63, 25) to (62, 102) of the picture, 20 wide:
    // centred on the picture with y up, its normal a quarter turn on, 10 long.
    for (int i = 0; i < 3; ++i) {
        // The wire's midpoint (62.5, 63.5) minus the picture centre 64, with y flipped, gives
        // (-1.5, 0.5). Its half vector with y up is (-0.5, -38.5), which a quarter turn makes
        // (38.5, -0.5), scaled to length 10, half the width of 20.
        const CTntWire& w = b.TNT.Wire[i];
        EXPECT_FLOAT_EQ(w.Centre[0], -1.5f);
        EXPECT_FLOAT_EQ(w.Centre[1], 0.5f);
        EXPECT_NEAR(w.Normal[0], 10.0f * 38.5f / std::hypot(38.5f, 0.5f), 1e-4f);
        EXPECT_NEAR(w.Normal[1], -10.0f * 0.5f / std::hypot(38.5f, 0.5f), 1e-4f);
        EXPECT_FLOAT_EQ(w.Normal[2], 0.9f);
    }
    // Default screen targets are stored with x shifted by -512; the conversion is traced at the
    // Time target below.
    EXPECT_FLOAT_EQ(b.Time.Target[0], 114.0f - 512.0f);
    EXPECT_EQ(b.Adviser.TailColor, 0x80FFFF50u);
    EXPECT_EQ(b.Solidarity.BoltColor, 0xFFFFC8C8u);

    // Every bonus's scale is its size over 38.
    CBonusPlain bonus(CBonus::kTnt, context);
    bonus.Place(0.0f, 0.0f, 50.0f, 39.0f, 0, 0);
    // The scale is 39 / 38 = 1.0263158.
    EXPECT_FLOAT_EQ(bonus.Scale, 1.0263158f);
    // The defaults produce no warnings.
    EXPECT_EQ(Log().find("must be above"), std::string::npos);
}

TEST_F(ParametresTest, ValuesAreConvertedAsTheirFormsSay) {
    Load("[Halo]\nColor3=00FF00\nMethod=0.5\n"
         "[Gems]\nParticleColor3=00FF00\nTargetPos=10 20\n"
         "[BigFlares]\nMethod=yes\nW=2\nOriginSize2=40 10\n"
         "[Standard]\nRadius=76\n",
         "[TNT]\nWireRing0=64 0 64 128\nWireRingWidth0=10\nExpSparkColor=1 2 3 4\n"
         "[Flash]\nIntensity=1\nRadius=wide\n"
         "[Time]\nTarget=0 0 5\n"
         "[Adviser]\nGlobalShift=10 20\nRimShift=1 2\n");
    const CGemsParametres& g = configs.Gems;
    const CBonusParametres& b = configs.Bonus;
    // A six-digit colour gets alpha FF in the halo, but a particle colour keeps alpha 00.
    EXPECT_EQ(g.Halo.Color[3], 0xFF00FF00u);
    EXPECT_EQ(g.Gems.ParticleColor[3], 0x0000FF00u);
    EXPECT_EQ(g.Halo.Method, 0);
    EXPECT_EQ(g.BigFlares.Method, 1);
    // W = 2 is stored multiplied by 2π.
    EXPECT_FLOAT_EQ(g.BigFlares.W, 2.0f * 3.1415927f);
    EXPECT_FLOAT_EQ(g.BigFlares.OriginSize[2][0], 40.0f);
    // A triple given two numbers keeps the default third.
    EXPECT_FLOAT_EQ(g.Gems.TargetPos[1], 20.0f);
    EXPECT_FLOAT_EQ(g.Gems.TargetPos[2], -150.0f);
    // With Standard Radius = 76 the reference size becomes 76, so a bonus's scale is its size over
    // 76.
    EXPECT_FLOAT_EQ(CBonusPlain(CBonus::kTnt, context).ReferenceSize(), 76.0f);

    // A vertical wire through the middle: its normal points along x.
    const CTntWire& w = b.TNT.Wire[0];
    EXPECT_FLOAT_EQ(w.Centre[0], 0.0f);
    EXPECT_FLOAT_EQ(w.Centre[1], 0.0f);
    // The wire from (64, 0) to (64, 128) is centred at (0, 0), with its half vector flipped to y
    // -64 and a normal of length 5, half of width 10.
    EXPECT_FLOAT_EQ(w.Half[1], -64.0f);
    EXPECT_FLOAT_EQ(w.Normal[0], 5.0f);
    EXPECT_FLOAT_EQ(w.Normal[1], 0.0f);
    EXPECT_FLOAT_EQ(w.Normal[2], 0.9f);
    // "1 2 3 4" packs the first three numbers as bytes; the fourth goes with the dropped alpha.
    EXPECT_EQ(b.TNT.ExpSparkColor, 0x00010203u);

    // Intensity = 1 becomes 0xFFFFFFFF, against the default 0x7FFFFFFF.
    EXPECT_EQ(b.Flash.Intensity, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(b.Flash.Radius, 0.0f);  // no number reads as 0
    // Target (0, 0, 5) becomes (0 - 512, 384 - 0): x is shifted by -512 and y is flipped about
    // 384.
    EXPECT_FLOAT_EQ(b.Time.Target[0], -512.0f);
    EXPECT_FLOAT_EQ(b.Time.Target[1], 384.0f);
    EXPECT_FLOAT_EQ(b.Adviser.GlobalShift[1], -20.0f);
    // RimShift (1, 2) becomes (1 + 10, -(2 + 20)): the global shift is added and then y is
    // negated.
    EXPECT_FLOAT_EQ(b.Adviser.RimShift[0], 11.0f);
    EXPECT_FLOAT_EQ(b.Adviser.RimShift[1], -22.0f);
    EXPECT_FLOAT_EQ(b.Adviser.GlassShift[0], 13.0f);  // default 3 on the global shift
}

TEST_F(ParametresTest, DivisorsOfZeroOrLessKeepTheirDefaults) {
    // Thirteen entries are zero, negative or not a number. Each one is rejected with a single
    // "must be above 0" line and keeps its default.
    Load("[Halo]\nT=0\n[SmallFlares]\nT=-1\n[BigFlares]\nT=abc\n[Standard]\nRadius=0\n",
         "[TNT]\nRingExpandTime=0\nExpSparkSpeed=-3\n"
         "[Time]\nPreFlyTime=0\nFlyTime=0\nPostFlyTime=-1\n"
         "[Adviser]\nSpeed=0\n"
         "[Solidarity]\nBoltSpeed=0\nRingLifeTime=none\nRingT=0\n");
    const CGemsParametres& g = configs.Gems;
    const CBonusParametres& b = configs.Bonus;
    const CGemsParametres dg;
    const CBonusParametres db;
    EXPECT_FLOAT_EQ(g.Halo.T, dg.Halo.T);
    EXPECT_FLOAT_EQ(g.SmallFlares.T, 0.1f);
    EXPECT_FLOAT_EQ(g.BigFlares.T, 1.5f);
    EXPECT_FLOAT_EQ(g.Standard.Radius, 38.0f);
    EXPECT_FLOAT_EQ(b.TNT.RingExpandTime, 0.4f);
    EXPECT_FLOAT_EQ(b.TNT.ExpSparkSpeed, db.TNT.ExpSparkSpeed);
    EXPECT_FLOAT_EQ(b.Time.PreFlyTime, 0.25f);
    EXPECT_FLOAT_EQ(b.Time.FlyTime, 0.15f);
    EXPECT_FLOAT_EQ(b.Time.PostFlyTime, 0.2f);
    EXPECT_FLOAT_EQ(b.Adviser.Speed, 1000.0f);
    EXPECT_FLOAT_EQ(b.Solidarity.BoltSpeed, 1200.0f);
    EXPECT_FLOAT_EQ(b.Solidarity.RingLifeTime, 1.0f);
    EXPECT_FLOAT_EQ(b.Solidarity.RingT, 0.4f);
    const std::string log = Log();
    EXPECT_NE(log.find("[Halo] T: must be above 0"), std::string::npos) << log;
    EXPECT_NE(log.find("[Standard] Radius: must be above 0"), std::string::npos);
    EXPECT_NE(log.find("[Adviser] Speed: must be above 0"), std::string::npos);
    size_t lines = 0;
    for (size_t p = log.find("must be above"); p != std::string::npos;
         p = log.find("must be above", p + 1))
        ++lines;
    // One warning line for each of the thirteen rejected entries.
    EXPECT_EQ(lines, 13u);
}

TEST_F(ParametresTest, FlareOffsetsFallInsideTheColoursEllipse) {
    // OriginSize4 = 40 10 gives colour 4 an ellipse with half axes 20 and 5.
    Load("[SmallFlares]\nOriginSize4=40 10\n", "");
    for (int i = 0; i < 500; ++i) {
        float dx = 0.0f, dy = 0.0f;
        configs.Gems.RandomFlareOffset(4, 0, &dx, &dy);
        // Inside the ellipse of half axes 20 and 5.
        EXPECT_LE((dx / 20.0f) * (dx / 20.0f) + (dy / 5.0f) * (dy / 5.0f), 1.0001f);
    }
    // A colour outside the tables uses the first colour's ellipse.
    for (int colour : {-3, 8, 1000}) {
        float dx = 0.0f, dy = 0.0f;
        configs.Gems.RandomFlareOffset(colour, 1, &dx, &dy);
        EXPECT_LE(std::hypot(dx, dy), 13.0001f);
    }
}

} // namespace
} // namespace bonustest
