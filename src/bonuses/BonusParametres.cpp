/*
 * Reads Gems.cfg and Bonus.cfg into their parameter structs. A file-local Reader wraps the INI
 * helpers with typed reads, each carrying the default text used when a key is absent. It also
 * converts values: half-turns to radians, and top-left screen pixels to centred, y-up points. Each
 * Load reads every key first, then rebuilds derived data such as the TNT wires. Last, it checks
 * the values later used as divisors and replaces any that are not above 0 with the value from a
 * default-built struct. CBonusConfigs::Load reads the gems file, then the bonus file.
 */
#include "bonuses/BonusParametres.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/Constants.h"
#include "engine/IniHelpers.h"
#include "engine/ObjectLog.h"
#include "engine/Random.h"

namespace {

// One reader per file: the typed reads of its keys with their default texts.
class Reader {
public:
    // Holds only a reference to the file name, so that string must outlive the reader; each Load
    // builds one from its own argument.
    explicit Reader(const std::string& file) : file_(file) {}

    float Float(const char* section, const char* key, const char* def) const {
        return GetIniFloat(file_, section, key, def);
    }
    // A float given in half-turns, in radians.
    float HalfTurns(const char* section, const char* key, const char* def) const {
        // A value of "2" gives 2π, about 6.283.
        return Float(section, key, def) * kPi;
    }
    int32_t Int(const char* section, const char* key, const char* def) const {
        return GetIniInt(file_, section, key, def);
    }
    // "255 255 128 255" as ARGB.
    uint32_t Colour(const char* section, const char* key, const char* def) const {
        return GetIniColour(file_, section, key, def);
    }
    // Up to eight hexadecimal digits.
    uint32_t Hex(const char* section, const char* key, const char* def) const {
        std::string text;
        GetIniString(text, file_, section, key, def);
        return ParseHex(text);
    }
    // 0 when the value begins with the character 0, else 1.
    int32_t Flag(const char* section, const char* key, const char* def) const {
        std::string text;
        GetIniString(text, file_, section, key, def);
        // An empty value also gives 1, so only a leading '0' turns a flag off.
        return !text.empty() && text[0] == '0' ? 0 : 1;
    }
    // Blank-separated floats; a field the text leaves out keeps its default.
    void Floats(float* out, int n, const char* section, const char* key, const char* def) const {
        float defaults[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // The default text is parsed here first, so any field the file's value leaves out holds
        // its default; sscanf stops at the first field it cannot read, leaving the later ones 0.
        std::sscanf(def, "%f %f %f %f", &defaults[0], &defaults[1], &defaults[2], &defaults[3]);
        for (int i = 0; i < n; ++i)
            out[i] = defaults[i];
        // The callers here pass 2, 3 or 4; a count of 4, or any other count, uses the four-field
        // read.
        switch (n) {
        case 2:
            GetIniFloat2(out, file_, section, key, def);
            break;
        case 3:
            GetIniFloat3(out, file_, section, key, def);
            break;
        default:
            GetIniFloat4(out, file_, section, key, def);
            break;
        }
    }
    // A point in pixels of the screen (top left, y down), in virtual-screen units.
    void ScreenPoint(float* out, const char* section, const char* key, const char* def) const {
        Floats(out, 3, section, key, def);
        // "114 94 -60" becomes (-398, 290, -60): x is shifted by 512 and y is measured up from
        // 384, while z is kept.
        out[0] -= 512.0f;
        out[1] = 384.0f - out[1];
    }

    // A value that something is divided by: 0 or less (or no number) keeps the
    // fallback, with a log line.
    void Divisor(float& field, const char* section, const char* key, float fallback) const {
        // Only finite values above 0 pass; NaN, infinity, 0 and negatives fall through to the
        // warning.
        if (std::isfinite(field) && field > 0.0f)
            return;
        char used[32];
        // The fallback goes into the log line as text via %g; for example, 0.1 prints as "0.1".
        std::snprintf(used, sizeof used, "%g", static_cast<double>(fallback));
        WarnIniValue(file_, section, key, IniKeyLine(file_, section, key), "must be above 0", used);
        field = fallback;
    }

private:
    const std::string& file_;
};

// Builds keys such as "Color3" from a printf pattern; snprintf cuts a key longer than 63
// characters.
std::string Indexed(const char* pattern, int i) {
    char key[64];
    std::snprintf(key, sizeof key, pattern, i);
    return key;
}

} // namespace

// ---------------------------------------------------------------------------
// Gems.cfg

int32_t CGemsParametres::Load(const std::string& file) {
    const Reader r(file);
    // A default-built struct supplies the fallback values for the Divisor checks at the end.
    const CGemsParametres defaults;

    r.Floats(Gems.TargetPos, 3, "Gems", "TargetPos", "-480 0 -150");
    Gems.TargetZOrder = r.Int("Gems", "TargetZOrder", "-150");
    Gems.FlyTime = r.Float("Gems", "FlyTime", "1");
    Gems.Size = r.Float("Gems", "Size", "48");
    for (int i = 0; i < kGemColours; ++i)
        Gems.ParticleColor[i] = r.Hex("Gems", Indexed("ParticleColor%d", i).c_str(), "FFFFFF");

    Halo.Size = r.Float("Halo", "Size", "128");
    Halo.T = r.HalfTurns("Halo", "T", "2");
    Halo.Intensity = r.Float("Halo", "Intensity", "1");
    Halo.MinIntensity = r.Float("Halo", "MinIntensity", "0");
    Halo.Method = r.Flag("Halo", "Method", "0");
    for (int i = 0; i < kGemColours; ++i)
        Halo.Color[i] = r.Hex("Halo", Indexed("Color%d", i).c_str(), "FFFFFF") | 0xFF000000u;

    SmallFlares.Size = r.Float("SmallFlares", "Size", "8");
    SmallFlares.LifeTime = r.Float("SmallFlares", "LifeTime", "1");
    SmallFlares.W = r.HalfTurns("SmallFlares", "W", "1");
    // Unlike Halo.T, this value is stored as read, without the half-turn conversion.
    SmallFlares.T = r.Float("SmallFlares", "T", "0.1");
    SmallFlares.Intensity = r.Float("SmallFlares", "Intensity", "1");
    for (int i = 0; i < kGemColours; ++i)
        r.Floats(SmallFlares.OriginSize[i], 2, "SmallFlares",
                 Indexed("OriginSize%d", i).c_str(), "28 28");

    BigFlares.Size = r.Float("BigFlares", "Size", "64");
    BigFlares.Intensity = r.Float("BigFlares", "Intensity", "1");
    BigFlares.T = r.Float("BigFlares", "T", "1.5");
    BigFlares.W = r.HalfTurns("BigFlares", "W", "0.5");
    BigFlares.Method = r.Flag("BigFlares", "Method", "0");
    for (int i = 0; i < kGemColours; ++i)
        r.Floats(BigFlares.OriginSize[i], 2, "BigFlares", Indexed("OriginSize%d", i).c_str(),
                 "26 26");

    Standard.Radius = r.Float("Standard", "Radius", "38");

    // These checks run after every read, so a 0 or negative value from the file is replaced. For
    // example, Halo.T read as 0 becomes the default struct's Halo.T, with a warning logged.
    r.Divisor(Halo.T, "Halo", "T", defaults.Halo.T);
    r.Divisor(SmallFlares.T, "SmallFlares", "T", defaults.SmallFlares.T);
    r.Divisor(BigFlares.T, "BigFlares", "T", defaults.BigFlares.T);
    r.Divisor(Standard.Radius, "Standard", "Radius", defaults.Standard.Radius);
    return 1;
}

void CGemsParametres::RandomFlareOffset(int32_t colour, int32_t big, float* dx, float* dy) const {
    // A colour outside 0..kGemColours-1 uses colour 0's sizes.
    if (colour < 0 || colour >= kGemColours)
        colour = 0;
    // The big and small flares each have their own per-colour ellipse size.
    const float* size = big ? BigFlares.OriginSize[colour] : SmallFlares.OriginSize[colour];
    const float a = RandomFloat();
    // Taking the square root of a uniform value spreads the points evenly over the area, not
    // bunched at the centre. With the 0.5 factor, dx stays within ±size[0]/2 and dy within
    // ±size[1]/2.
    const float r = 0.5f * std::sqrt(RandomFloat());
    *dx = std::cos(2.0f * kPi * a) * r * size[0];
    *dy = std::sin(2.0f * kPi * a) * r * size[1];
}

// ---------------------------------------------------------------------------
// Bonus.cfg

CBonusParametres::TntSection::TntSection() {
    // All three rings start from the same line, (63,25) to (62,102) in picture pixels, and the
    // wires are derived from them at once.
    for (auto& w : WireRing) {
        w[0] = 63.0f;
        w[1] = 25.0f;
        w[2] = 62.0f;
        w[3] = 102.0f;
    }
    BuildWires();
}

void CBonusParametres::TntSection::BuildWires() {
    for (int i = 0; i < 3; ++i) {
        // Centred on the 128 by 128 picture, y up.
        const float x0 = WireRing[i][0] - 64.0f, y0 = 64.0f - WireRing[i][1];
        const float x1 = WireRing[i][2] - 64.0f, y1 = 64.0f - WireRing[i][3];
        CTntWire& w = Wire[i];
        // Worked example: the line (63,25)-(62,102) becomes (-1,39)-(-2,-38), giving Centre (-1.5,
        // 0.5) and Half (-0.5, -38.5). With width 20, the normal is (38.5, -0.5) scaled by
        // 10/38.503, about (10.0, -0.13).
        w.Centre[0] = 0.5f * (x0 + x1);
        w.Centre[1] = 0.5f * (y0 + y1);
        w.Centre[2] = 0.0f;
        w.Half[0] = 0.5f * (x1 - x0);
        w.Half[1] = 0.5f * (y1 - y0);
        w.Half[2] = 0.0f;
        // The half vector a quarter turn on, WireRingWidth / 2 long; a wire of
        // no length has no direction and keeps a zero normal.
        const float nx = -w.Half[1], ny = w.Half[0];
        const float len = std::sqrt(nx * nx + ny * ny);
        const float k = len > 0.0f && std::isfinite(len) ? 0.5f * WireRingWidth[i] / len : 0.0f;
        w.Normal[0] = nx * k;
        w.Normal[1] = ny * k;
        // The z of every normal is set to 0.9, including the zero normal of a wire with no length.
        w.Normal[2] = 0.9f;
    }
}

int32_t CBonusParametres::Load(const std::string& file) {
    const Reader r(file);
    const CBonusParametres defaults;

    // The three rings read their endpoints and widths under indexed keys (WireRing0,
    // WireRingWidth0, ...).
    for (int i = 0; i < 3; ++i) {
        r.Floats(TNT.WireRing[i], 4, "TNT", Indexed("WireRing%d", i).c_str(), "63 25 62 102");
        TNT.WireRingWidth[i] = r.Float("TNT", Indexed("WireRingWidth%d", i).c_str(), "20");
    }
    // Must follow the ring reads, or Wire would still describe the earlier ring values.
    TNT.BuildWires();
    TNT.SparkerW = r.Float("TNT", "SparkerW", "0.25");
    TNT.LifeTime = r.Float("TNT", "LifeTime", "1");
    TNT.RingColor = r.Colour("TNT", "RingColor", "255 255 128 255");
    static const char* const kRingSizes[4] = {"3", "4.2", "5", "6.2"};
    for (int i = 0; i < 4; ++i)
        TNT.RingSize[i] = r.Float("TNT", Indexed("RingSize%d", i).c_str(), kRingSizes[i]);
    TNT.RingExpandTime = r.Float("TNT", "RingExpandTime", "0.4");
    TNT.HaloColor = r.Colour("TNT", "HaloColor", "255 128 128 255");
    TNT.HaloSizeFactor = r.Float("TNT", "HaloSizeFactor", "0.9");
    TNT.HaloW = r.HalfTurns("TNT", "HaloW", "0.5");
    // The mask drops the alpha byte, so only the RGB from the file is kept.
    TNT.ExpSparkColor = r.Colour("TNT", "ExpSparkColor", "128 128 255 255") & 0x00FFFFFFu;
    TNT.ExpSparkCount = r.HalfTurns("TNT", "ExpSparkCount", "20");
    TNT.ExpSparkSize = r.HalfTurns("TNT", "ExpSparkSize", "8");
    TNT.ExpSparkFading = r.HalfTurns("TNT", "ExpSparkFading", "1");
    TNT.ExpSparkSpeed = r.HalfTurns("TNT", "ExpSparkSpeed", "100");
    TNT.ExpSparkGravity = r.HalfTurns("TNT", "ExpSparkGravity", "100");

    Flash.Radius = r.Float("Flash", "Radius", "30");
    Flash.BoltWidth = r.Float("Flash", "BoltWidth", "16");
    Flash.W = r.HalfTurns("Flash", "W", "1");
    Flash.Speed = r.Float("Flash", "Speed", "30");
    Flash.CoreSize = r.Float("Flash", "CoreSize", "16");
    {
        const float intensity = r.Float("Flash", "Intensity", "0.5");
        // An intensity of 0.5 gives floor(127.5) = 127. Values are clamped to 0..255 and NaN
        // becomes 0, so the colour here is 0x7FFFFFFF: alpha taken from the file, white RGB.
        float a = std::floor(intensity * 255.0f);
        a = std::isfinite(a) ? std::fmin(std::fmax(a, 0.0f), 255.0f) : 0.0f;
        Flash.Intensity = (static_cast<uint32_t>(a) << 24) | 0x00FFFFFFu;
    }
    Flash.LifeTime = r.Float("Flash", "LifeTime", "0.25");

    // The default "114 94 -60" is stored as (-398, 290, -60).
    r.ScreenPoint(Time.Target, "Time", "Target", "114 94 -60");
    Time.TwirlZOrder = r.Int("Time", "TwirlZOrder", "-60");
    Time.PreFlyTime = r.Float("Time", "PreFlyTime", "0.25");
    Time.FlyTime = r.Float("Time", "FlyTime", "0.15");
    Time.PostFlyTime = r.Float("Time", "PostFlyTime", "0.2");
    Time.DigitsSize = r.Float("Time", "DigitsSize", "24");
    Time.StarColor = r.Colour("Time", "StarColor", "73 246 8 128");
    Time.TwirlColor = r.Colour("Time", "TwirlColor", "73 246 8 255");

    {
        float global[2], rim[2], glass[2];
        r.Floats(global, 2, "Adviser", "GlobalShift", "0 0");
        r.Floats(rim, 2, "Adviser", "RimShift", "-1 -1");
        r.Floats(glass, 2, "Adviser", "GlassShift", "3 -6");
        // Rim and glass shifts are added to the global shift, and every y is negated. With the
        // defaults, GlobalShift is (0, 0), RimShift (-1, 1) and GlassShift (3, 6).
        Adviser.GlobalShift[0] = global[0];
        Adviser.GlobalShift[1] = -global[1];
        Adviser.RimShift[0] = global[0] + rim[0];
        Adviser.RimShift[1] = -global[1] - rim[1];
        Adviser.GlassShift[0] = global[0] + glass[0];
        Adviser.GlassShift[1] = -global[1] - glass[1];
    }
    Adviser.GlassW = r.HalfTurns("Adviser", "GlassW", "1");
    // The default "160 352 -60" is stored as (-352, 32, -60).
    r.ScreenPoint(Adviser.Target, "Adviser", "Target", "160 352 -60");
    Adviser.ZOrder = r.Int("Adviser", "ZOrder", "-60");
    Adviser.Speed = r.Float("Adviser", "Speed", "1000");
    Adviser.TailColor = r.Colour("Adviser", "TailColor", "255 255 80 128");

    Score.CoinOrbitRadius = r.Float("Score", "CoinOrbitRadius", "42");
    Score.CoinFPS = r.Float("Score", "CoinFPS", "30");
    Score.CoinW = r.HalfTurns("Score", "CoinW", "2");
    Score.CoinOutSpeed = r.Float("Score", "CoinOutSpeed", "400");
    Score.TailColor = r.Colour("Score", "TailColor", "80 255 80 255");

    // Short names for the sections; the writes go straight into the members.
    SolidaritySection& s = Solidarity;
    s.RingColor = r.Colour("Solidarity", "RingColor", "255 255 255 255");
    s.RingR = r.Float("Solidarity", "RingR", "24");
    s.RingExpandSpeed = r.Float("Solidarity", "RingExpandSpeed", "48");
    s.RingLifeTime = r.Float("Solidarity", "RingLifeTime", "1");
    s.RingT = r.Float("Solidarity", "RingT", "0.4");
    s.RingW = r.HalfTurns("Solidarity", "RingW", "0.5");
    s.CenterColor = r.Colour("Solidarity", "CenterColor", "255 255 255 255");
    s.CenterSize = r.Float("Solidarity", "CenterSize", "32");
    // The default of -0.5 half-turns gives -π/2.
    s.CenterW = r.HalfTurns("Solidarity", "CenterW", "-0.5");
    s.TailColor = r.Colour("Solidarity", "TailColor", "255 255 255 255");
    r.Floats(s.TailSize, 2, "Solidarity", "TailSize", "32 16");
    s.TailTLen = r.Float("Solidarity", "TailTLen", "0.25");
    s.TailTSpeed = r.Float("Solidarity", "TailTSpeed", "0.5");
    s.TailW = r.Float("Solidarity", "TailW", "0.125");
    s.BoltColor = r.Colour("Solidarity", "BoltColor", "255 200 200 255");
    s.BoltLength = r.Float("Solidarity", "BoltLength", "1000");
    s.BoltWidth = r.Float("Solidarity", "BoltWidth", "64");
    s.BoltSpeed = r.Float("Solidarity", "BoltSpeed", "1200");
    s.BoltTFactor = r.Float("Solidarity", "BoltTFactor", "256");
    s.BoltTSpeed = r.Float("Solidarity", "BoltTSpeed", "1");
    s.TermTime = r.Float("Solidarity", "TermTime", "0.25");

    AdviserInterfaceSection& ai = AdviserInterface;
    ai.HaloW = r.HalfTurns("AdviserInterface", "HaloW", "0.25");
    ai.Z = r.Float("AdviserInterface", "Z", "-50");
    ai.ZOrder = r.Int("AdviserInterface", "ZOrder", "-10");
    ai.ArrowW = r.HalfTurns("AdviserInterface", "ArrowW", "2");
    ai.ArrowR = r.Float("AdviserInterface", "ArrowR", "4");
    ai.Refresh = r.Float("AdviserInterface", "Refresh", "0.25");

    // Only these keys get the above-0 check; the other times and speeds keep whatever the file
    // gives.
    const CBonusParametres& d = defaults;
    r.Divisor(TNT.RingExpandTime, "TNT", "RingExpandTime", d.TNT.RingExpandTime);
    r.Divisor(TNT.ExpSparkSpeed, "TNT", "ExpSparkSpeed", d.TNT.ExpSparkSpeed);
    r.Divisor(Time.PreFlyTime, "Time", "PreFlyTime", d.Time.PreFlyTime);
    r.Divisor(Time.FlyTime, "Time", "FlyTime", d.Time.FlyTime);
    r.Divisor(Time.PostFlyTime, "Time", "PostFlyTime", d.Time.PostFlyTime);
    r.Divisor(Adviser.Speed, "Adviser", "Speed", d.Adviser.Speed);
    r.Divisor(s.RingLifeTime, "Solidarity", "RingLifeTime", d.Solidarity.RingLifeTime);
    r.Divisor(s.RingT, "Solidarity", "RingT", d.Solidarity.RingT);
    r.Divisor(s.BoltSpeed, "Solidarity", "BoltSpeed", d.Solidarity.BoltSpeed);
    return 1;
}

int32_t CBonusConfigs::Load(const std::string& gemsFile, const std::string& bonusFile) {
    // The gems result is not used; the return value comes from the bonus load, and both loads as
    // shown return 1.
    Gems.Load(gemsFile);
    return Bonus.Load(bonusFile);
}
