// The texts the game ships: Data/TextID.dat and Data/Txt/Strings.txt, loaded the
// way the game loads them, checked against what the code and the forms ask for.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/BitmapFont.h"
#include "engine/SharedPtr.h"
#include "engine/StringTable.h"
#include "engine/TextTokenizer.h"
#include "engine/Texture.h"
#include "support/CapturedLog.h"

namespace fs = std::filesystem;

namespace {

// Every path here is under the source tree named by the GV_SOURCE_DIR build definition, so the
// checks read the data folder there.
const std::string kSourceDir = GV_SOURCE_DIR;
const std::string kStringFile = kSourceDir + "/data/Data/Txt/Strings.txt";
const std::string kDefineFile = kSourceDir + "/data/Data/TextID.dat";

// The two files read token by token on their own, so that the checks can walk
// every name: the loader keeps only the texts, not the lists.
struct ShippedTexts {
    // Each define in file order: the name with its quotes stripped and the number as atoi reads
    // it. A token that is no number gives 0, and the positive-id check then fails on it.
    std::vector<std::pair<std::string, int>> defines;
    std::vector<std::string> idNames;   // first section of Strings.txt
    std::vector<std::string> formNames; // after UXF
    // These are kept index for index with formNames, since both are pushed in the same pass.
    // AllTexts relies on that.
    std::vector<std::string> formTexts; // their texts, unescaped as the game shows them
};

// TextID.dat is read as repeated "define name number" triples, and reading stops quietly at the
// first token that breaks the pattern; a short list then fails the count check in
// BothFilesLoadWithoutALogLine. Strings.txt is read as name and text pairs: the first name equal
// to UXF ends the numbered section and is not stored, and every pair after it is a form text. A
// file that cannot be opened leaves its lists empty.
ShippedTexts ReadShippedTexts() {
    ShippedTexts out;
    CTextTokenizer tokens;
    std::string token;
    if (tokens.Open(kDefineFile) == 0) {
        while (tokens.NextToken(token)) {
            std::string name, number;
            if (token != "define" || !tokens.NextToken(name) || !tokens.NextToken(number))
                break;
            out.defines.emplace_back(StripQuotes(name), std::atoi(number.c_str()));
        }
    }
    // The first token of Strings.txt is read and not kept, so the pairs start after it. The same
    // tokenizer is reopened on the second file.
    if (tokens.Open(kStringFile) == 0 && tokens.NextToken(token)) {
        bool forms = false;
        std::string name, text;
        while (tokens.NextToken(name)) {
            // Only the first UXF switches sections; a later one is taken as a form text name.
            if (!forms && name == "UXF") {
                forms = true;
                continue;
            }
            // A name without a text after it ends the read, so the name and text lists never get
            // out of step.
            if (!tokens.NextToken(text))
                break;
            (forms ? out.formNames : out.idNames).push_back(StripQuotes(name));
            if (forms)
                out.formTexts.push_back(UnescapeText(StripQuotes(text)));
        }
    }
    return out;
}

// A name token of the tokenizer: a letter or '_', then letters, digits and '_'.
bool IsWord(const std::string& text) {
    // An empty text is no word. "_a1" passes, "1a" fails on its first character, and "a-b" fails
    // in the loop.
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
        return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

// The first argument of every call of `function` in `code` that is written as a
// literal: digits for GetString (a number followed by ',' or ')'), the text
// between the quotes for FindStringDefine. Calls with other arguments are skipped.
std::vector<std::string> LiteralArguments(const std::string& code, const std::string& function) {
    // Trace for GetString: "GetString( 13 )" skips the blanks around 13 and gives "13".
    // "GetString(id)" has no digits, and "GetString(8 + row)" has '+' after its digits, so both
    // are skipped. For FindStringDefine, "FindStringDefine("MapPlay")" gives MapPlay, and a quote
    // that is never closed gives nothing. The search resumes one past each hit, so every
    // occurrence is tried.
    std::vector<std::string> out;
    for (size_t at = code.find(function); at != std::string::npos;
         at = code.find(function, at + 1)) {
        size_t i = at + function.size();
        auto blanks = [&] {
            while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i])))
                ++i;
        };
        blanks();
        // The post-increment consumes the '(' so the scan goes on with the argument.
        if (i >= code.size() || code[i++] != '(')
            continue;
        blanks();
        if (i < code.size() && code[i] == '"') {
            const size_t close = code.find('"', i + 1);
            if (close != std::string::npos)
                out.push_back(code.substr(i + 1, close - i - 1));
            continue;
        }
        const size_t digits = i;
        while (i < code.size() && std::isdigit(static_cast<unsigned char>(code[i])))
            ++i;
        const std::string number = code.substr(digits, i - digits);
        blanks();
        // Requiring ',' or ')' after the digits keeps out expressions that only begin with a
        // number.
        if (!number.empty() && i < code.size() && (code[i] == ',' || code[i] == ')'))
            out.push_back(number);
    }
    return out;
}

// The printf conversions of a text, in order: "Level %d-%d" gives "dd".
std::string Conversions(const std::string& text) {
    std::string out;
    // Each '%' takes the character after it and skips over it, so "Round %d/%d" gives "dd" and
    // "%%" gives "%". A '%' at the very end gives '?'.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%')
            out.push_back(++i < text.size() ? text[i] : '?');
    return out;
}

// The string table is loaded once for the whole suite, and every test reads it through GetString
// and FindStringDefine. The log is captured only during the load, so an empty log_ means the
// loader itself said nothing.
class ShippedTextsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        {
            const testsupport::CapturedLog log;
            loadResult_ = LoadStringTable(kStringFile, kDefineFile);
            log_ = log.Text();
        }
        // The token-by-token read runs after the load and separately from it. It feeds the checks
        // that must walk every name.
        files_ = ReadShippedTexts();
    }

    static int loadResult_;
    static std::string log_;
    static ShippedTexts files_;
};

int ShippedTextsTest::loadResult_ = 0;
std::string ShippedTextsTest::log_;
ShippedTexts ShippedTextsTest::files_;

// A result of 1 from LoadStringTable is taken as success. The size comparison pairs the numbered
// section with TextID.dat: 150 defines need 150 numbered texts.
TEST_F(ShippedTextsTest, BothFilesLoadWithoutALogLine) {
    EXPECT_EQ(loadResult_, 1);
    EXPECT_EQ(log_, "") << "the loader complained";
    EXPECT_GT(files_.defines.size(), 100u);
    EXPECT_EQ(files_.idNames.size(), files_.defines.size()) << "every define has one text";
}

// Checks both directions between the files. Each define has a unique name, a unique positive
// number and a non-empty text. Each numbered text has a define, and no name, numbered or form,
// appears twice. Two defines with one number report both names through the map entry already
// there.
TEST_F(ShippedTextsTest, EveryNameAndNumberIsDefinedOnceAndHasAText) {
    std::set<std::string> names;
    std::map<int, std::string> numbers;
    for (const auto& [name, id] : files_.defines) {
        EXPECT_TRUE(names.insert(name).second) << name << " is defined twice";
        const auto [at, fresh] = numbers.emplace(id, name);
        EXPECT_TRUE(fresh) << name << " and " << at->second << " share the number " << id;
        EXPECT_GT(id, 0) << name;
        // Throughout these tests, an empty string from GetString is taken as a missing text.
        EXPECT_NE(GetString(id), "") << name << " (" << id << ") has no text";
    }
    std::set<std::string> texts;
    for (const std::string& name : files_.idNames) {
        EXPECT_TRUE(names.count(name)) << name << " has a text but no number";
        EXPECT_TRUE(texts.insert(name).second) << name << " has two texts";
    }
    std::set<std::string> forms;
    for (const std::string& name : files_.formNames)
        EXPECT_TRUE(forms.insert(name).second) << "form text " << name << " is given twice";
}

// Every number the game's code asks for, with what it is for.
struct UsedId {
    int id;
    const char* use;
};
// These are numbers written in the game's own calls, with what each is used for. This list only
// checks that they exist; exact wording is checked in TextsTheGameQuotesAreKeptWordForWord.
const UsedId kUsedIds[] = {
    {8, "level caption"},           {9, "level caption, frozen counters"},
    {10, "time is up"},             {11, "seconds label of the shop"},
    {12, "shuffling"},              {13, "no moves"},
    {14, "shop help line"},         {15, "bonus level caption"},
    {16, "round caption"},          {17, "accuracy challenge failed"},
    {18, "accuracy challenge start"}, {20, "attention: choose"},
    {21, "attention: right"},       {22, "default player name"},
    {23, "miss"},                   {24, "reaction: catch"},
    {25, "welcome prefix"},         {26, "new-player row"},
    {27, "name hint"},              {28, "name in use"},
    {29, "name empty"},             {30, "reaction penalty"},
    {31, "delete player question"}, {32, "Normal"},
    {33, "Hard"},                   {34, "new quest question"},
    {35, "good combo"},             {36, "excellent combo"},
    {37, "impressive combo"},       {38, "incredible combo"},
    {39, "level complete"},         {44, "life lost title"},
    {45, "life lost"},              {46, "game over title"},
    {47, "game over"},              {48, "high score title"},
    {49, "high score"},             {59, "shop: stars left"},
    {60, "shop: no stars"},         {62, "shop: stars in the bank"},
    {63, "veteran: try Hard?"},     {81, "best record holder"},
};

TEST_F(ShippedTextsTest, EveryIdTheGameNamesHasAText) {
    for (const UsedId& used : kUsedIds)
        EXPECT_NE(GetString(used.id), "") << used.id << " (" << used.use << ")";
    // Rows 0 to 9 read texts 82 to 91, the same range whose length
    // TextsFitTheBuffersAndFieldsTheyGoInto limits to 12.
    for (int row = 0; row < 10; ++row)
        EXPECT_NE(GetString(82 + row), "") << "default high-score name of row " << row;
    // Stages 1 to 5 read texts 92 to 96, right after the last high-score name.
    for (int stage = 1; stage <= 5; ++stage)
        EXPECT_NE(GetString(91 + stage), "") << "name of stage " << stage;
    // Bonus kinds 1-4 (Memory, Accuracy, Attention, Reaction): 70 + kind is the
    // challenge's name, 75 + kind its instruction; 70 and 75 are won and lost.
    const char* kChallenges[] = {"Memory", "Accuracy", "Attention", "Reaction"};
    // Kind 1 must read exactly "Memory challenge" at 71, and its instruction sits at 76.
    for (int kind = 1; kind <= 4; ++kind) {
        EXPECT_EQ(GetString(70 + kind), std::string(kChallenges[kind - 1]) + " challenge");
        EXPECT_NE(GetString(75 + kind), "") << "instruction of bonus kind " << kind;
    }
    EXPECT_NE(GetString(70), "");
    EXPECT_NE(GetString(75), "");
}

// Worked example: tip 7 at step 10 reads 100 + 70 + 5 = 175, and its title is 179. Integer
// division makes steps 0 and 1 share one text, so step 6 of tip 7 reads 173.
TEST_F(ShippedTextsTest, EveryTutorialStepHasATextAndEveryTipATitle) {
    // Tip t at step s reads 100 + 10 t + s / 2; its title is 100 + 10 t + 9.
    const std::map<int, std::vector<int>> kSteps = {
        {1, {0, 4}}, {2, {0}}, {3, {0}},  {4, {0}},        {5, {0}},
        {6, {0, 4}}, {7, {0, 2, 6, 10}}, {8, {0}}, {9, {0}}, {10, {0}},
    };
    for (const auto& [tip, steps] : kSteps) {
        EXPECT_NE(GetString(100 + 10 * tip + 9), "") << "title of tip " << tip;
        for (int step : steps)
            EXPECT_NE(GetString(100 + 10 * tip + step / 2), "") << "tip " << tip << " step " << step;
    }
}

TEST_F(ShippedTextsTest, TextsTheGameQuotesAreKeptWordForWord) {
    // These texts are compared in full, so any change of wording, case, punctuation or line break
    // fails. A \n inside an entry is a line break within the text.
    const std::pair<int, const char*> kExact[] = {
        {8, "Level %d-%d"},
        {9, "Level %d"},
        {10, "TIME IS UP!"},
        {11, "%d sec"},
        {12, "SHUFFLING..."},
        {13, "NO MOVES!"},
        {15, "Bonus Level %d"},
        {16, "Round %d/%d"},
        {18, "CLICK THEM ALL!!!"},
        {20, "Where?"},
        {21, "RIGHT!"},
        {22, "Player"},
        {23, "MISS"},
        {24, "CATCH!"},
        {27, "Enter from 1 to 12 Chars"},
        {28, "That Name is Already In Use"},
        {29, "Name Cannot Be Empty"},
        {31, "Delete %s?\nWarning: All Player Data Will Be Lost If Player Is Deleted."},
        {32, "Normal"},
        {33, "Hard"},
        {35, "GOOD\nCOMBO"},
        {36, "EXCELLENT\nCOMBO"},
        {37, "IMPRESSIVE\nCOMBO"},
        {38, "INCREDIBLE\nCOMBO"},
        {59, "You still have some Golden Stars to spend. Are you sure you're done purchasing "
             "upgrades?"},
        {60, "You don't have any Golden Stars left. You can sell unwanted upgrades to obtain a "
             "Golden Star."},
        {63, "You're a skilled player! Do you want to try the Hard difficulty mode?"},
        {81, "expert"},
        // A text cannot hold a double quote, so the signs stand in single quotes.
        {14, "Click '+' to upgrade an item. Click '-' to downgrade an item. Or just drag and "
             "drop Golden Stars to and from items."},
    };
    for (const auto& [id, text] : kExact)
        EXPECT_EQ(GetString(id), text) << "text " << id;
}

// Every define is checked, not only the listed ones. A text outside kFormats must contain no '%'
// at all. A listed text must have exactly the given conversions in order, such as 240 with a
// number and then a string.
TEST_F(ShippedTextsTest, OnlyFormattedTextsCarryPlaceholdersAndTheRightOnes) {
    // What the game prints into each text; every other text is shown as it is.
    const std::map<int, std::string> kFormats = {
        {8, "dd"}, {9, "d"},  {11, "d"}, {15, "d"},   {16, "dd"}, {31, "s"},
        {42, "d"}, {61, "d"}, {62, "d"}, {240, "ds"}, {255, "s"}, {261, "d"},
    };
    for (const auto& [name, id] : files_.defines) {
        const auto format = kFormats.find(id);
        EXPECT_EQ(Conversions(GetString(id)), format == kFormats.end() ? "" : format->second)
            << name << " (" << id << ")";
    }
}

TEST_F(ShippedTextsTest, TextsFitTheBuffersAndFieldsTheyGoInto) {
    // Each pair is a text number and the most characters its text may have. 22, the default player
    // name, may have at most 12, matching the range text 27 states.
    const std::pair<int, size_t> kBuffers[] = {
        {8, 127}, {9, 127}, {11, 79}, {15, 255}, {16, 255}, {26, 510},
        {81, 38}, {22, 12},
    };
    for (const auto& [id, limit] : kBuffers)
        EXPECT_LE(GetString(id).size(), limit) << "text " << id;
    // High-score names are cut to 12 characters: none should need cutting.
    for (int id = 82; id <= 91; ++id)
        EXPECT_LE(GetString(id).size(), 12u) << "text " << id;
    // The default player name becomes a profile folder: only name characters.
    const std::string player = GetString(22);
    // Only letters, digits, '_', '-' and blanks may appear in the default name.
    for (char c : player)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ')
            << "'" << c << "' in the default player name";
    // Popups and captions stay on one or two lines.
    for (int id : {10, 12, 13, 17, 18, 20, 21, 23, 24, 30, 35, 36, 37, 38, 39, 40, 41, 70, 75})
        EXPECT_LE(GetString(id).size(), 24u) << "popup " << id;
}

// Names the form files write after TEXT, by form.
const char* const kFormTextNames[] = {
    "MainMenuPlay", "MainMenuOptions", "MainMenuTrophies", "MainMenuHelp", "MainMenuHighScores",
    "MainMenuPlayers", "MainMenuQuit", "MainMenuWebsite",
    "QuestMenu", "QuestScore", "QuestLives", "QuestTime", "QuestGems", "QuestPanelTitle",
    "QuestPanelText",
    "StatsTitle", "StatsLevelScore", "StatsTimeBonus", "StatsQuestScore", "StatsLevelTime",
    "StatsBestScore", "StatsBestTime", "StatsHolder", "StatsChain", "StatsRows", "StatsTokens",
    "StatsFrenzies", "StatsNewRecord", "StatsContinue",
    "ShopTitle", "ShopDone", "ShopBuy", "ShopSell", "ShopTotems", "ShopBonuses",
    "ShopGear", "ShopTotemGreen", "ShopTotemYellow", "ShopTotemRed", "ShopTotemBlue",
    "ShopTotemOrange", "ShopTotemWhite", "ShopTotemViolet", "ShopLevelTime", "ShopFrenzyTime",
    "ShopGemCount", "ShopBonusTnt", "ShopBonusFlash", "ShopBonusTime", "ShopBonusAdviser",
    "ShopBonusScore", "ShopBonusSolidarity",
    "MapTitle", "MapPlay", "MapMenu", "MapStage1", "MapStage2", "MapStage3", "MapStage4",
    "MapStage5",
    "NewLevelGetReady",
    "GameMenuTitle", "GameMenuResume", "GameMenuSaveQuit",
    "MemoryTitle", "MemoryHow", "ArcadeTitle", "ArcadeHow", "ThimblesTitle", "ThimblesHow",
    "BlinkerTitle", "BlinkerHow1", "BlinkerHow2", "BlinkerHow3",
    "SplashLoading", "SplashClick",
    "ProfilesTitle", "ProfilesOk", "ProfilesCancel", "ProfilesDelete",
    "NewProfileTitle", "NewProfilePrompt", "NewProfileOk", "NewProfileCancel",
    "MsgBoxOk", "MsgBoxCancel", "MsgBoxYes", "MsgBoxNo",
    "StartQuestTitle", "StartQuestSaved", "StartQuestContinue", "StartQuestNew",
    "StartQuestBack", "StartQuestNormalHint", "StartQuestHardHint",
    "TutorialClickHere", "TutorialSwapThese", "TutorialOk", "TutorialNoTips",
    "WinTitle", "WinDate", "WinText", "WinText2", "WinContinue",
    "OptionsTitle", "OptionsSound", "OptionsMusic", "OptionsFullScreen", "OptionsCursor",
    "OptionsTips", "OptionsOk", "OptionsCancel",
    "HighScoresTitle", "HighScoresBack",
    "NewspaperContinue", "NewspaperMasthead", "NewspaperHeadline1", "NewspaperHeadline2",
    "NewspaperHeadline3", "NewspaperHeadline4", "NewspaperDate1", "NewspaperDate2",
    "NewspaperDate3", "NewspaperDate4", "NewspaperStory1a", "NewspaperStory1b",
    "NewspaperStory2a", "NewspaperStory2b", "NewspaperStory3a", "NewspaperStory3b",
    "NewspaperStory4a", "NewspaperStory4b", "IntroContinue", "IntroSkip",
    "TrophiesTitle", "TrophiesHint", "TrophiesClose", "Trophy0", "Trophy1", "Trophy2",
    "Trophy3", "Trophy4", "Trophy5", "Trophy6", "Trophy7", "Trophy8",
    "HelpTitle", "HelpPrevious", "HelpNext", "HelpClose", "HelpPage1Title", "HelpPage1Text",
    "HelpPage2Title", "HelpPage2Text", "HelpPage3Title", "HelpPage3Text",
    "WinBoxText",
};

// An empty result from FindStringDefine means the form text is absent. The four challenge titles
// must match texts 71 to 74 word for word, and every stored form text name must pass IsWord.
TEST_F(ShippedTextsTest, TheFormTextSectionHasEveryNameTheFormsUse) {
    for (const char* name : kFormTextNames)
        EXPECT_NE(FindStringDefine(name), "") << name;
    // The challenge forms name the challenges as the level flow does.
    EXPECT_EQ(FindStringDefine("MemoryTitle"), GetString(71));
    EXPECT_EQ(FindStringDefine("ArcadeTitle"), GetString(72));
    EXPECT_EQ(FindStringDefine("ThimblesTitle"), GetString(73));
    EXPECT_EQ(FindStringDefine("BlinkerTitle"), GetString(74));
    // A form text must be a word: the form reader takes any other token literally.
    for (const std::string& name : files_.formNames)
        EXPECT_TRUE(IsWord(name)) << "form text name " << name;
}

// Every byte a text may hold: printable ASCII and the line break.
bool IsPlainByte(unsigned char c) { return c == '\n' || (c >= 32 && c < 127); }

// Pairs each define with its looked-up text, then each form name with the stored text at the same
// index. ReadShippedTexts fills formNames and formTexts in step.
std::vector<std::pair<std::string, std::string>> AllTexts(const ShippedTexts& files) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, id] : files.defines)
        out.emplace_back(name, GetString(id));
    for (size_t i = 0; i < files.formNames.size(); ++i)
        out.emplace_back(files.formNames[i], files.formTexts[i]);
    return out;
}

// Besides the byte range, each text must have no two blanks in a row, no leading blank and no
// trailing line break. An empty text passes all three.
TEST_F(ShippedTextsTest, EveryCharacterHasAGlyph) {
    const auto texts = AllTexts(files_);
    for (const auto& [name, text] : texts) {
        for (unsigned char c : text)
            EXPECT_TRUE(IsPlainByte(c)) << name << " holds byte " << int(c);
        EXPECT_EQ(text.find("  "), std::string::npos) << name << " has a double blank";
        EXPECT_TRUE(text.empty() || (text.front() != ' ' && text.back() != '\n'))
            << name << " starts with a blank or ends with a line break";
    }
    // With the generated fonts at hand, ask them too: every font the forms may pick.
    const fs::path fonts = fs::path(GV_GAME_DIR) / "Data" / "Fonts";
    // The main font is always tried. The list file names further fonts, one per line; if it cannot
    // be opened, the getline loop reads nothing.
    std::vector<std::string> names = {"Font"};
    std::ifstream list(fonts / "AdditionalFonts.lst");
    for (std::string line; std::getline(list, line);) {
        // Trailing carriage returns are cut so CRLF lines read the same, and a line of only '\r'
        // becomes empty. Blanks, quotes and blanks again are then stripped, and the first empty
        // line ends the list.
        line = SkipBlanks(StripQuotes(SkipBlanks(line.substr(0, line.find_last_not_of("\r") + 1))));
        if (line.empty())
            break;
        names.push_back(line);
    }
    for (const std::string& font : names) {
        const fs::path file = fonts / (font + ".uxd");
        // A font whose description file is absent is skipped, so the glyph check runs only where
        // the generated fonts exist.
        if (!fs::exists(file))
            continue;
        // Only the description is loaded, with an empty texture pointer; the glyph table is all
        // that is checked.
        CBitmapFont description{CSharedPtr<CTexture>()};
        ASSERT_EQ(description.LoadDescription(file.string()), 1) << file;
        for (const auto& [name, text] : texts) {
            for (unsigned char c : text) {
                if (c == '\n' || c == ' ')
                    continue;
                const CFontGlyph& glyph = description.Glyphs[c];
                // Blanks and line breaks are skipped above. Every other byte needs a glyph with
                // both a width and an advance above zero.
                EXPECT_TRUE(glyph.Width > 0 && glyph.Advance > 0)
                    << font << " has no glyph for byte " << int(c) << " of " << name;
            }
        }
    }
}

// Whatever the code and the form files already ask for must be there: a number
// written in a GetString call, a name in a FindStringDefine call, and an unquoted
// word after TEXT in a form file.
TEST_F(ShippedTextsTest, CodeAndFormsAskOnlyForShippedTexts) {
    // Every .cpp and .h under src is read whole and searched for literal arguments. A number is
    // turned back into an int with atoi before the lookup.
    const fs::path src = fs::path(kSourceDir) / "src";
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        const std::string code = testsupport::ReadFile(entry.path());
        for (const std::string& id : LiteralArguments(code, "GetString"))
            EXPECT_NE(GetString(std::atoi(id.c_str())), "") << entry.path() << " asks for " << id;
        for (const std::string& name : LiteralArguments(code, "FindStringDefine"))
            EXPECT_NE(FindStringDefine(name), "") << entry.path() << " asks for " << name;
    }
    const fs::path forms = fs::path(kSourceDir) / "data" / "Data" / "Forms";
    // Without a forms folder the form check ends here; the source check above has already run.
    if (!fs::is_directory(forms))
        return;
    for (const auto& entry : fs::directory_iterator(forms)) {
        if (entry.path().extension() != ".uxf")
            continue;
        CTextTokenizer tokens;
        ASSERT_EQ(tokens.Open(entry.path().string()), 0) << entry.path();
        std::string token;
        while (tokens.NextToken(token)) {
            // The token is upper-cased so TEXT matches in any case. The name after it is read
            // fresh into the same string and keeps its own case for the lookup.
            StrToUpper(token);
            // A quoted text or a number is shown as written; a word names a form text.
            if (token != "TEXT" || !tokens.NextToken(token) || !IsWord(token))
                continue;
            // The message names the form file and the tokenizer's current line for the missing
            // name.
            EXPECT_NE(FindStringDefine(token), "")
                << entry.path().filename() << " line " << tokens.LineNumber() << ": " << token;
        }
    }
}

} // namespace
