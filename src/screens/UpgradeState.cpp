/*
 * Holds the shop's per-item upgrade state in parallel vectors indexed by item, which the
 * constructor fills from kItemTable, plus three text tables read from a file. SetOfferedTiers
 * turns a quest level into the highest tier on sale for each item. ApplyToLevel and WriteTiers
 * copy the bought tiers out to the level parameters and to the totem colours. ClampTiers brings
 * tiers read back from a save into each item's range.
 */
#include "screens/UpgradeState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/ObjectLog.h"
#include "platform/os/Path.h"
#include "totems/LevelParams.h"
#include "totems/LevelRules.h"

namespace {

// One row per item: its kind, the object it stands for, its tier count and the first quest level
// of each tier.
struct ItemRow {
    int32_t kind;
    int32_t object;
    int32_t tiers;
    int32_t from[CUpgradeState::kMaxTiers]; // first level of tiers 1..4 (0: none)
};

// Items 0..15: what each stands for and from which quest level each tier is
// for sale.
constexpr ItemRow kItemTable[CUpgradeState::kItems] = {
    {CUpgradeState::kTotem, 6, 4, {9, 17, 27, 39}},         // violet
    {CUpgradeState::kTotem, 5, 4, {11, 19, 26, 36}},        // white
    {CUpgradeState::kTotem, 3, 3, {21, 29, 37, 0}},         // blue
    {CUpgradeState::kTotem, 1, 4, {7, 18, 23, 31}},         // yellow
    {CUpgradeState::kTotem, 4, 4, {6, 14, 28, 35}},         // orange
    {CUpgradeState::kTotem, 2, 4, {4, 15, 24, 32}},         // red
    {CUpgradeState::kLevelProperty, 0, 4, {3, 16, 26, 38}}, // level time
    {CUpgradeState::kLevelProperty, 1, 4, {5, 15, 25, 37}}, // seconds value
    {CUpgradeState::kLevelProperty, 2, 4, {2, 11, 20, 32}}, // gem count
    {CUpgradeState::kTotem, 0, 4, {10, 19, 30, 39}},        // green
    {CUpgradeState::kBonus, 2, 3, {2, 13, 28, 0}},          // TNT
    {CUpgradeState::kBonus, 6, 3, {8, 17, 30, 0}},          // Score
    {CUpgradeState::kBonus, 4, 3, {7, 22, 34, 0}},          // Time
    {CUpgradeState::kBonus, 3, 3, {5, 9, 21, 0}},           // Flash
    {CUpgradeState::kBonus, 7, 3, {3, 18, 29, 0}},          // Solidarity
    {CUpgradeState::kBonus, 5, 3, {12, 23, 33, 0}},         // Adviser
};

// The level's bonus-tier slots (bonus type - 2) and the item selling each.
constexpr int32_t kBonusItemOfType[CLevelParams::kBonusTypes] = {10, 13, 12, 15, 11, 14};

// fgets stores at most one byte less than this, so a longer line arrives in pieces, and the pieces
// are appended to the same text one after another.
constexpr size_t kTextLineBytes = 4095 + 2; // a line, its end and the terminator

} // namespace

// Each item gets tierCount + 2 text entries, so an entry index is the tier plus 1: the blue
// totem's 3 tiers give entries 0..4 for tiers -1..3.
CUpgradeState::CUpgradeState()
    : tier(kItems, -1), offered(kItems, -1), kind(kItems), object(kItems), tierCount(kItems) {
    for (int32_t i = 0; i < kItems; ++i) {
        kind[ItemIndex(i)] = kItemTable[i].kind;
        object[ItemIndex(i)] = kItemTable[i].object;
        tierCount[ItemIndex(i)] = kItemTable[i].tiers;
    }
    for (auto& table : texts) {
        table.resize(kItems);
        for (int32_t i = 0; i < kItems; ++i)
            table[ItemIndex(i)].assign(ItemIndex(tierCount[ItemIndex(i)] + 2), std::string());
    }
}

void CUpgradeState::ResetForNewQuest() {
    tier.assign(kItems, -1);
    // Items 6, 7 and 8 are the level-property rows of kItemTable, and 0 is also the floor
    // ClampTiers keeps for them.
    tier[kItemLevelTime] = tier[kItemSeconds] = tier[kItemCount] = 0;
}

int32_t CUpgradeState::FirstLevel(int32_t item, int32_t t) {
    if (!IsItem(item) || t < 1 || t > kItemTable[item].tiers)
        return 0;
    return kItemTable[item].from[t - 1];
}

void CUpgradeState::SetOfferedTiers(int32_t level) {
    for (int32_t i = 0; i < kItems; ++i) {
        // The loop keeps the last tier whose first level has been reached. At level 20 the violet
        // totem (9, 17, 27, 39) offers tier 2, and at level 5 it offers -1. The gem-count item
        // offers tier 0 at level 1 and tier 1 from level 2.
        int32_t best = kind[ItemIndex(i)] != kLevelProperty ? -1 : 0;
        for (int32_t t = 1; t <= tierCount[ItemIndex(i)]; ++t)
            if (level >= FirstLevel(i, t))
                best = t;
        offered[ItemIndex(i)] = best;
    }
}

void CUpgradeState::ApplyToLevel(CLevelParams& params) const {
    params.GemCeiling = tier[kItemCount] + kBaseCount;
    params.StepSeconds = CLevelRules::UpgradeStepValue(tier[kItemSeconds]);
    params.LevelTime = CLevelRules::UpgradeTierValue(tier[kItemLevelTime]);
    params.BonusTiers.resize(CLevelParams::kBonusTypes);
    // Slot k stands for bonus type k + 2: type 2 reads item 10 (TNT), type 3 reads item 13 (Flash)
    // and type 7 reads item 14 (Solidarity).
    for (int32_t k = 0; k < CLevelParams::kBonusTypes; ++k)
        params.BonusTiers[ItemIndex(k)] = tier[ItemIndex(kBonusItemOfType[k])];
}

void CUpgradeState::WriteTiers(std::array<int32_t, kTotemColours>& colourTiers) const {
    // The object number is the colour index, so the green totem (object 0) writes entry 0 and the
    // violet totem (object 6) writes entry 6.
    for (int32_t i = 0; i < kItems; ++i)
        if (kind[ItemIndex(i)] == kTotem && object[ItemIndex(i)] >= 0 &&
            object[ItemIndex(i)] < kTotemColours)
            colourTiers[ItemIndex(object[ItemIndex(i)])] = tier[ItemIndex(i)];
}

void CUpgradeState::ClampTiers() {
    // A saved tier of 7 on the blue totem (3 tiers) becomes 3, and a level property saved at -1
    // becomes 0.
    for (int32_t i = 0; i < kItems; ++i)
        tier[ItemIndex(i)] =
            std::clamp(tier[ItemIndex(i)], kind[ItemIndex(i)] == kLevelProperty ? 0 : -1,
                       tierCount[ItemIndex(i)]);
    stars = std::max(stars, 0);
}

const std::string& CUpgradeState::Text(int32_t table, int32_t item, int32_t index) const {
    // The returned reference points either into texts or at this static, so it stays valid while
    // the tables are not reloaded.
    static const std::string kNone;
    if (table < 0 || table >= kTextTables || !IsItem(item))
        return kNone;
    const auto& list = texts[ItemIndex(table)][ItemIndex(item)];
    return index >= 0 && ItemIndex(index) < list.size() ? list[ItemIndex(index)] : kNone;
}

int32_t CUpgradeState::LoadTexts(const char* path) {
    FILE* f = os::Open(path, "rb");
    if (!f) {
        LogObject("File");
        LogObject(path);
        LogObject("not found!\n");
        return 0;
    }
    std::vector<char> buffer(kTextLineBytes);
    int32_t lineNumber = 0;
    auto next = [&]() {
        if (!std::fgets(buffer.data(), static_cast<int>(buffer.size()), f))
            return false;
        ++lineNumber;
        // Texts keep their line ends; a Windows line end becomes '\n'.
        const size_t n = std::strlen(buffer.data());
        // A line cut short by the buffer limit has no '\n' and is left unchanged.
        if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
            buffer[n - 2] = '\n';
            buffer[n - 1] = '\0';
        }
        return true;
    };
    // Texts stored before a failure stay in place; the file is closed here, so every early return
    // goes through fail.
    auto fail = [&](const std::string& reason) {
        std::fclose(f);
        LogObject("Error loading description text\n");
        LogFileFault(path, lineNumber, reason);
        return 0;
    };
    // The first line is read only to show the file is not empty; its content is never kept.
    if (!next())
        return fail("the file is empty");
    // Texts follow item by item, then entry by entry, with one text per table for each entry, each
    // closed by a line starting with '#'. The 89 entries times 3 tables make 267 texts.
    for (int32_t i = 0; i < kItems; ++i) {
        const size_t entries = texts[0][ItemIndex(i)].size();
        for (size_t j = 0; j < entries; ++j) {
            for (auto& table : texts) {
                std::string text;
                for (;;) {
                    if (!next())
                        return fail("the file ends inside the texts of item " + std::to_string(i));
                    // The '#' line itself is dropped, and a '#' line right after the previous one
                    // gives an empty text.
                    if (buffer[0] == '#')
                        break;
                    text += buffer.data();
                }
                table[ItemIndex(i)][j] = std::move(text);
            }
        }
    }
    std::fclose(f);
    return 1;
}
