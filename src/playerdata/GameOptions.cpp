// Reading and writing the game's sections of "Options.ini".
#include "playerdata/GameOptions.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/IniHelpers.h"
#include "platform/os/Ini.h"

namespace {

// Only ASCII letters are changed, so the result does not depend on the locale; "on", "On" and "ON"
// all compare equal.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The default is passed through, so a missing key reads as `def`.
std::string ReadKey(const std::string& path, const char* section, const char* key,
                    const char* def) {
    std::string out;
    GetIniString(out, path, section, key, def);
    return out;
}

// "%.3f" without the locale's decimal separator getting in the way.
std::string Fixed3(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    // Scans the whole buffer; a comma decimal separator becomes a dot, so 0.5 is always written as
    // "0.500".
    for (char& c : buf)
        if (c == ',')
            c = '.';
    return buf;
}

} // namespace

void CGraphicsOptions::Load(const std::string& iniPath) {
    // Any value other than "graphical" in any case selects the standard cursor.
    GraphicalCursor = Upper(ReadKey(iniPath, "Graphics", "Cursor", "STANDARD")) == "GRAPHICAL";
    Effects = GetIniFloatClamped(iniPath, "Graphics", "Effects", "1.0", 0.25f, 1.0f);
    Gamma = GetIniFloatClamped(iniPath, "Graphics", "Gamma", "0.5", 0.0f, 1.0f);
}

void CSoundOptions::Load(const std::string& iniPath) {
    // Only "on" in some case turns sound on; "yes" or "1" turn it off.
    SoundOn = Upper(ReadKey(iniPath, "Sound", "Sound", "ON")) == "ON";
    SoundVolume = GetIniFloatClamped(iniPath, "Sound", "SoundVolume", "0.5", 0.0f, 1.0f);
    // The pan factor has no real upper bound, and SetIn never writes it back.
    PanFactor = GetIniFloatClamped(iniPath, "Sound", "SoundPanFactor", "0.75", 0.01f, FLT_MAX);
    MusicOn = Upper(ReadKey(iniPath, "Sound", "Music", "ON")) == "ON";
    MusicVolume = GetIniFloatClamped(iniPath, "Sound", "MusicVolume", "0.5", 0.0f, 1.0f);
    MusicAmplify = GetIniIntClamped(iniPath, "Sound", "MusicAmplify", "75", 5, 100);
}

bool CSoundOptions::Save(const std::string& iniPath) const {
    // All keys are collected first and written in one go.
    os::ProfileWrites writes;
    SetIn(writes);
    return writes.Write(iniPath);
}

void CSoundOptions::SetIn(os::ProfileWrites& writes) const {
    // "On"/"Off" are read back by Load's case-insensitive compare.
    writes.Set("Sound", "Sound", SoundOn ? "On" : "Off");
    writes.Set("Sound", "SoundVolume", Fixed3(SoundVolume));
    writes.Set("Sound", "Music", MusicOn ? "On" : "Off");
    writes.Set("Sound", "MusicVolume", Fixed3(MusicVolume));
    writes.Set("Sound", "MusicAmplify", std::to_string(MusicAmplify));
}

void CProfileOptions::Load(const std::string& iniPath, const std::string& defaultProfile) {
    const std::string def = defaultProfile.empty() ? std::string("Player") : defaultProfile;
    Profile = ReadKey(iniPath, "Game", "Profile", def.c_str());
    // Any non-zero number counts as on; text that is not a number gives 0, so off.
    // CapsLockTutorial, by contrast, is on only when it is exactly 1.
    FastExpTerm = std::atoi(ReadKey(iniPath, "Game", "FastExpTerm", "1").c_str()) != 0;
    CapsLockTutorial = GetIniInt(iniPath, "Game", "CapsLockTutorial", "1") == 1;
}

bool CProfileOptions::Save(const std::string& iniPath) const {
    // The entries point into Profile's own buffer, which lives until the write returns.
    const os::ProfileEntry entries[] = {{"Game", "Profile", Profile.c_str()},
                                        {"Game", "FastExpTerm", FastExpTerm ? "1" : "0"},
                                        {"Game", "CapsLockTutorial", CapsLockTutorial ? "1" : "0"}};
    return os::WriteProfileStrings(entries, iniPath);
}
