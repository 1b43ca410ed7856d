/*
 * Keeps two parallel vectors, Names and Values, with one row per level; a 1-based level maps to
 * row level-1. The constructor sizes both vectors, and Load then reads exactly that many rows in
 * order. If the file is missing or a row is damaged, Load spreads the values evenly and keeps the
 * names it has already read. Save serialises every row into a byte buffer and writes it through
 * CSafeFile, which must be committed.
 */
#include "playerdata/LevelBestTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/StringTable.h"
#include "engine/TextIds.h"
#include "platform/os/Path.h"
#include "playerdata/BinaryIo.h"
#include "playerdata/FileFault.h"
#include "playerdata/SafeFile.h"

namespace {

constexpr int32_t kFallbackLow = 10000;
constexpr int32_t kFallbackHigh = 410000;
constexpr int32_t kDefaultScoreLow = 20000;
constexpr int32_t kDefaultScoreHigh = 420000;
constexpr int32_t kFirstSteppedRow = 8;
constexpr int32_t kSteppedBase = 50000;
constexpr int32_t kSteppedStep = 5000;

} // namespace

CLevelBestTable::CLevelBestTable(int32_t rows) {
    // A negative row count gives an empty table.
    rows = std::max(rows, 0);
    std::string name = GetString(txt::kBestHolder);
    if (name.size() > kMaxDefaultName)
        name.resize(kMaxDefaultName);
    Names.assign(static_cast<size_t>(rows), name);
    Values.assign(static_cast<size_t>(rows), 0);
}

void CLevelBestTable::FillEvenly(int32_t low, int32_t high) {
    const int32_t rows = Rows();
    if (rows < 1)
        return;
    // Example: 41 rows from 10000 to 410000 give a step of 10000, so the values are 10000, 20000,
    // …, 410000. A single row gets `low`.
    const float step =
        rows > 1 ? static_cast<float>(high - low) / static_cast<float>(rows - 1) : 0.0f;
    float v = static_cast<float>(low);
    for (int32_t& value : Values) {
        value = static_cast<int32_t>(std::floor(v));
        v += step;
    }
}

void CLevelBestTable::SetDefaultScores() {
    FillEvenly(kDefaultScoreLow, kDefaultScoreHigh);
    // With 41 rows the even fill has a step of 10000, so rows 0-7 keep 20000..90000; row 8
    // restarts at 50000 and row 40 ends at 210000.
    for (int32_t i = kFirstSteppedRow; i < Rows(); ++i)
        Values[static_cast<size_t>(i)] = kSteppedBase + kSteppedStep * (i - kFirstSteppedRow);
}

int32_t CLevelBestTable::Load(const std::string& path) {
    CByteReader in(os::Open(path, "rb"));
    // A missing file is not logged; it only gets the fallback values.
    if (!in.IsOpen()) {
        FillEvenly(kFallbackLow, kFallbackHigh);
        return 0;
    }
    for (size_t i = 0; i < Values.size(); ++i) {
        int32_t length = 0;
        std::string reason;
        // Lengths are checked against this buffer's size before any read, so a name never overruns
        // it.
        char name[kMaxNameBytes];
        int32_t value = 0;
        if (!in.Int(length))
            reason = "the file ends before a name length";
        // A negative length is as damaged as a long one: it must never size
        // a read.
        else if (length < 0 || length > kMaxNameBytes)
            reason = "name length " + std::to_string(length);
        else if (!in.Bytes(name, static_cast<size_t>(length)))
            reason = "the file ends inside a name";
        else if (!in.Int(value))
            reason = "the file ends before a value";
        // The fallback overwrites every value, but the names read before the damage stay.
        if (!reason.empty()) {
            LogFileFault("Error loading", path, in.Offset(), reason);
            FillEvenly(kFallbackLow, kFallbackHigh);
            return 0;
        }
        // The name is the text up to its first zero byte.
        Names[i] = std::string(name, static_cast<size_t>(length)).c_str();
        Values[i] = value;
    }
    return 1;
}

int32_t CLevelBestTable::Save(const std::string& path) const {
    CByteWriter out;
    for (size_t i = 0; i < Values.size(); ++i) {
        const std::string& name = Names[i];
        // Longer names are cut to the limit Load accepts, so the file always reads back.
        const size_t length = std::min(name.size(), static_cast<size_t>(kMaxNameBytes));
        out.Int(static_cast<int32_t>(length));
        out.Bytes(name.data(), length);
        out.Int(Values[i]);
    }
    CSafeFile file(path);
    // Each step runs only if the previous one succeeded, and the result is 1 only when open, write
    // and commit all succeed.
    return file.Open() != nullptr && file.Write(out.Data.data(), out.Data.size()) && file.Commit()
               ? 1
               : 0;
}

int32_t CLevelBestTable::IsHigher(int32_t value, int32_t level) const {
    // An equal value does not count; a level outside 1..Rows() gives 0.
    return HasLevel(level) && value > Values[static_cast<size_t>(level - 1)] ? 1 : 0;
}

int32_t CLevelBestTable::IsLower(int32_t value, int32_t level) const {
    return HasLevel(level) && value < Values[static_cast<size_t>(level - 1)] ? 1 : 0;
}

void CLevelBestTable::SetRecord(int32_t value, int32_t level, const std::string& name) {
    if (!HasLevel(level))
        return;
    Values[static_cast<size_t>(level - 1)] = value;
    // The name is cut to kMaxNameBytes, the same limit Load enforces.
    Names[static_cast<size_t>(level - 1)] = name.substr(0, kMaxNameBytes);
}

std::string FormatRecordTime(int32_t seconds) {
    char text[32];
    // Example: 125 seconds gives "2:05".
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}
