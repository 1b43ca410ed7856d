/*
 * Keeps the ten-row high score table in memory and moves it to and from its keyed file. Load
 * decodes each row, checks its score range and then the byte sum, and falls back to default rows
 * through ResetRows. Save builds the same layout, scrambles it and appends the keyed sum. Insert
 * and Raises both rely on FindRank over rows kept in descending order, and on RowOf to find a
 * quest's row by GUID, so a quest submitted again moves its own row instead of adding a second
 * one.
 */
#include "playerdata/ScoreTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/StringTable.h"
#include "engine/TextIds.h"
#include "platform/os/Path.h"
#include "playerdata/BinaryIo.h"
#include "playerdata/SafeFile.h"

namespace {

constexpr uint32_t kKeyWord = 0x9D9D9D9Du;

// The table as it lies on disk, before the checksum.
void Scramble(uint8_t* data, size_t size) {
    // XOR is its own inverse, so the same call scrambles for Save and unscrambles in Load.
    for (size_t i = 0; i < size; ++i)
        data[i] ^= CScoreTable::kKeyByte;
}

// The sum of 320 bytes is at most 320 × 255 = 81600, so the 32-bit total never wraps.
uint32_t ByteSum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    return sum;
}

} // namespace

int32_t IsValidNameChar(unsigned char c) {
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-' || c == ' ')
               ? 1
               : 0;
}

CScoreTable::CScoreTable() {
    ResetRows(0, kRows - 1);
}

void CScoreTable::ResetRows(int32_t first, int32_t last) {
    // step is 10000 / 10 = 1000, so row 0 gets 10 × 1000 = 10000 and row 9 gets 1 × 1000 = 1000.
    // The first and last rows to reset are clamped to the table.
    const float step = static_cast<float>(kTopScore) / static_cast<float>(kRows);
    for (int32_t i = std::max(first, 0); i <= std::min(last, kRows - 1); ++i) {
        Row& row = Rows[static_cast<size_t>(i)];
        row.Score = static_cast<int32_t>(std::floor(static_cast<float>(kRows - i) * step));
        row.Name.fill(' ');
        // Names from the string table longer than twelve bytes are cut, and shorter ones keep the
        // blank padding.
        const std::string name = GetString(txt::kHighScoreName0 + i);
        std::memcpy(row.Name.data(), name.data(),
                    std::min(name.size(), static_cast<size_t>(kNameWidth)));
        row.Id = os::NewGuid();
    }
}

int32_t CScoreTable::Load(const std::string& path) {
    // The path is kept even when the read fails, so a later Save creates the file there.
    Path = path;
    CByteReader in(os::Open(path, "rb"));
    if (!in.IsOpen()) {
        ResetRows(0, kRows - 1);
        return 0;
    }
    uint8_t data[kFileBytes];
    for (int32_t i = 0; i < kRows; ++i) {
        // raw keeps the scrambled bytes in data because the checksum is taken over the bytes as
        // stored, not over the decoded ones.
        uint8_t* raw = data + static_cast<size_t>(i) * kRowBytes;
        if (!in.Bytes(raw, kRowBytes)) {
            ResetRows(i, kRows - 1);
            return 0;
        }
        uint8_t plain[kRowBytes];
        std::memcpy(plain, raw, kRowBytes);
        Scramble(plain, kRowBytes);
        int32_t score;
        // After decoding, a row is twelve name bytes, then the four score bytes at offset 12, then
        // the GUID bytes.
        std::memcpy(&score, plain + kNameWidth, sizeof score);
        // A score outside 1..kMaxScore marks the row as damaged. Rows already read stay, and this
        // row and every row below it get defaults.
        if (score < 1 || score > kMaxScore) {
            ResetRows(i, kRows - 1);
            return 0;
        }
        Row& row = Rows[static_cast<size_t>(i)];
        std::memcpy(row.Name.data(), plain, kNameWidth);
        row.Score = score;
        std::memcpy(&row.Id, plain + kNameWidth + sizeof score, sizeof row.Id);
    }
    uint32_t checksum = 0;
    // A missing or wrong sum discards every row, including the rows that decoded well.
    if (!in.Word(checksum) ||
        (checksum ^ kKeyWord) != ByteSum(data, static_cast<size_t>(kRows) * kRowBytes)) {
        ResetRows(0, kRows - 1);
        return 0;
    }
    // The order in the file is not relied on, so the rows are sorted again before use.
    SortDescending();
    return 1;
}

bool CScoreTable::Save() const {
    // The path is empty until Load has run, so there is nowhere to write.
    if (Path.empty())
        return false;
    CByteWriter out;
    for (const Row& row : Rows) {
        out.Bytes(row.Name.data(), kNameWidth);
        out.Int(row.Score);
        out.Bytes(&row.Id, sizeof row.Id);
    }
    // Only the row bytes are scrambled. The sum is taken over the scrambled bytes, which is how
    // Load checks it, and is then keyed itself.
    Scramble(out.Data.data(), out.Data.size());
    out.Word(ByteSum(out.Data.data(), out.Data.size()) ^ kKeyWord);
    CSafeFile file(Path);
    // The checks short-circuit: a failed Open skips Write, and a failed Write skips Commit.
    return file.Open() != nullptr && file.Write(out.Data.data(), out.Data.size()) && file.Commit();
}

void CScoreTable::SortDescending() {
    // Only strictly smaller scores are swapped, so equal scores keep their order.
    for (int32_t end = kRows - 1; end > 0; --end)
        for (int32_t i = 0; i < end; ++i)
            if (Rows[static_cast<size_t>(i)].Score < Rows[static_cast<size_t>(i + 1)].Score)
                std::swap(Rows[static_cast<size_t>(i)], Rows[static_cast<size_t>(i + 1)]);
}

int32_t CScoreTable::FindRank(int32_t value) const {
    // Walks up from the bottom while the row above scores less. Over the default rows, 5500 passes
    // rows 9..5 and gives 5, 5000 gives 6 (below the equal row), and 500 gives kRows.
    int32_t r = kRows;
    while (r > 0 && Rows[static_cast<size_t>(r - 1)].Score < value)
        --r;
    return r;
}

int32_t CScoreTable::RowOf(const os::Guid& id) const {
    // Searches from the bottom, so with a repeated GUID the lowest row is found.
    for (int32_t i = kRows - 1; i >= 0; --i)
        if (Rows[static_cast<size_t>(i)].Id == id)
            return i;
    return -1;
}

bool CScoreTable::Raises(int32_t value, const os::Guid& id) const {
    const int32_t own = RowOf(id);
    if (own < 0)
        return FindRank(value) < kRows;
    // The test is strictly greater, so submitting the same score again reports nothing.
    return std::clamp(value, 1, kMaxScore) > Rows[static_cast<size_t>(own)].Score;
}

int32_t CScoreTable::Insert(int32_t value, const std::string& name, const os::Guid& id) {
    // A score the file could not hold back would wipe its row and all below.
    value = std::clamp(value, 1, kMaxScore);
    // r counts the quest's own row when that row scores at least value, and the branches below
    // allow for this.
    const int32_t r = FindRank(value);
    const int32_t e = RowOf(id);
    auto at = [&](int32_t i) -> Row& { return Rows[static_cast<size_t>(i)]; };
    if (e < 0) {
        if (r >= kRows)
            return r;
        // A new row pushes the rows below it down one, and the last row falls off.
        for (int32_t i = kRows - 1; i > r; --i)
            at(i) = at(i - 1);
        Store(r, value, name, id);
        return r;
    }
    // The own row already sits where the value belongs (at the rank or just above it), so it is
    // updated in place.
    if (e == r || e == r - 1) {
        Store(e, value, name, id);
        return e;
    }
    // The score went down: the rows in between move up one, and the quest lands at r - 1 because
    // its old place no longer counts. Own row 2 with 3500 over the default rows gives r = 7, so
    // the quest ends at row 6.
    if (e < r - 1) {
        for (int32_t i = e; i < r - 1; ++i)
            at(i) = at(i + 1);
        Store(r - 1, value, name, id);
        return r - 1;
    }
    // The score went up: rows r..e-1 shift down one over the old own row, and the quest takes row
    // r.
    for (int32_t i = e; i > r; --i)
        at(i) = at(i - 1);
    Store(r, value, name, id);
    return r;
}

void CScoreTable::Store(int32_t row, int32_t value, const std::string& name, const os::Guid& id) {
    Row& target = Rows[static_cast<size_t>(row)];
    target.Score = value;
    target.Name.fill(' ');
    // Copying stops at the width or at a NUL byte, and any byte outside the name set becomes a
    // blank.
    for (size_t i = 0; i < name.size() && i < static_cast<size_t>(kNameWidth); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == 0)
            break;
        target.Name[i] = IsValidNameChar(c) ? static_cast<char>(c) : ' ';
    }
    target.Id = id;
}

std::string CScoreTable::GetName(int32_t row) const {
    // A row out of range gives an empty string.
    if (row < 0 || row >= kRows)
        return std::string();
    const Row& r = Rows[static_cast<size_t>(row)];
    return std::string(r.Name.data(), kNameWidth);
}
