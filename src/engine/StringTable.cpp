/*
 * Keeps two process-wide tables, texts by numeric ID and form texts by name, and answers lookups
 * from them. LoadInto reads the string file first. ReadStringFile expects the keyword STRINGS,
 * then name/text pairs up to UXF, then the form pairs. LoadInto then reads the define file's
 * "define NAME NUMBER" lines and joins each named text to its number. A bad file stops the load
 * with a LoadResult that LogFailure writes to the object log. Lookups copy into caller buffers
 * through CopyOut, which always terminates the text.
 */
#include "engine/StringTable.h"

#include <cstring>
#include <map>
#include <new>

#include "engine/ObjectLog.h"
#include "engine/TextNumbers.h"
#include "engine/TextTokenizer.h"

namespace {

// As a function-local static, the table is built on its first use.
std::map<int32_t, std::string>& IdTexts() {
    static std::map<int32_t, std::string> table;
    return table;
}

FormTextMap& FormTexts() {
    static FormTextMap table;
    return table;
}

enum class LoadFailure { None, Open, BadFormat };

// What went wrong where, for the log.
struct LoadResult {
    LoadFailure failure = LoadFailure::None;
    int line = 0;
    std::string reason;
};

// The line is the tokenizer's line at the point where reading failed.
LoadResult Bad(const CTextTokenizer& tokens, std::string reason) {
    return LoadResult{LoadFailure::BadFormat, tokens.LineNumber(), std::move(reason)};
}

// The returned count leaves out the terminator. "hello" into a buffer of 4 gives "hel" and 3, and
// a size of 1 gives the empty text and 0.
int CopyOut(const std::string& text, char* buffer, int size) {
    if (!buffer || size < 1)
        return 0;
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// Reads name/text pairs until the end of the file or, when stopAtUxf is set, the
// keyword UXF (which must then come).
template <class Map> LoadResult ReadPairs(CTextTokenizer& tokens, Map& into, bool stopAtUxf) {
    std::string token;
    for (;;) {
        // Running out inside the ID section is an error; in the form section it is the normal end.
        if (!tokens.NextToken(token)) {
            if (stopAtUxf)
                return Bad(tokens, "the file ends before the keyword UXF");
            return {};
        }
        // UXF is matched case-sensitively, while STRINGS is uppercased before its comparison.
        if (stopAtUxf && token == "UXF")
            return {};
        std::string name = StripQuotes(token);
        if (!tokens.NextToken(token))
            return Bad(tokens,
                       "the file ends after the name " + QuoteToken(name) + ", its text expected");
        // emplace leaves an existing name alone, so the first text read for a name stays.
        into.emplace(std::move(name), UnescapeText(StripQuotes(token)));
    }
}

LoadResult ReadStringFile(const std::string& path, std::map<std::string, std::string>& named,
                          FormTextMap* forms) {
    CTextTokenizer tokens;
    // A nonzero result from Open is treated as failure.
    if (tokens.Open(path))
        return LoadResult{LoadFailure::Open, 0, "the file cannot be opened"};
    std::string token;
    if (!tokens.NextToken(token))
        return Bad(tokens, "the file is empty, the keyword STRINGS expected");
    StrToUpper(token);
    if (token != "STRINGS")
        return Bad(tokens, "the keyword STRINGS expected, found " + QuoteToken(token));
    LoadResult result = ReadPairs(tokens, named, true);
    // Without `forms`, whatever follows UXF is never read.
    if (result.failure == LoadFailure::None && forms != nullptr)
        result = ReadPairs(tokens, *forms, false);
    return result;
}

LoadResult ReadDefineFile(const std::string& path, std::map<std::string, int32_t>& ids) {
    CTextTokenizer tokens;
    if (tokens.Open(path))
        return LoadResult{LoadFailure::Open, 0, "the file cannot be opened"};
    std::string token;
    while (tokens.NextToken(token)) {
        if (token != "define")
            return Bad(tokens, "\"define\" expected, found " + QuoteToken(token));
        if (!tokens.NextToken(token))
            return Bad(tokens, "the file ends inside a define line, a name expected");
        std::string name = StripQuotes(token);
        if (!tokens.NextToken(token))
            return Bad(tokens, "the file ends inside the define line of " + QuoteToken(name) +
                                   ", a number expected");
        // For a name defined twice, the first number stays.
        ids.emplace(std::move(name), ParseDecimalInt(token.c_str()));
    }
    return {};
}

void LogFailure(const LoadResult& result, const std::string& path) {
    LogObject(result.failure == LoadFailure::Open ? "Unable to open file " : "Bad file format");
    LogObject(path);
    LogObject("\n");
    LogFileFault(path, result.line, result.reason);
}

} // namespace

std::string UnescapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash at the very end has no following character and is kept as it is.
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'n' || next == 't' || next == '\\') {
                out.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : '\\');
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

namespace {

// The texts of a string file by the numbers of its define file, added to
// `into` (the first text of an ID stays); the form texts go to `forms` when
// given. 1 on success, 0 on failure (logged).
int LoadInto(std::string_view stringFile, std::string_view defineFile,
             std::map<int32_t, std::string>& into, FormTextMap* forms) {
    const std::string stringPath(stringFile);
    const std::string definePath(defineFile);
    // The catch handler uses this to name the file that was being read when the exception came.
    const std::string* reading = &stringPath;
    try {
        std::map<std::string, std::string> named;
        LoadResult result = ReadStringFile(stringPath, named, forms);
        if (result.failure != LoadFailure::None) {
            LogFailure(result, stringPath);
            return 0;
        }
        reading = &definePath;
        std::map<std::string, int32_t> ids;
        result = ReadDefineFile(definePath, ids);
        if (result.failure != LoadFailure::None) {
            LogFailure(result, definePath);
            return 0;
        }
        // A named text with no define is warned about and skipped; a define with no text simply
        // gets no entry.
        for (const auto& [name, text] : named) {
            const auto id = ids.find(name);
            if (id == ids.end()) {
                LogObject("Warning! Unable to find string ID ");
                LogObject(QuoteToken(name, "", ""));
                LogObject("\n");
                continue;
            }
            // Names are visited in sorted order, so when two names share one number, the text of
            // the name that sorts first stays.
            into.emplace(id->second, text);
        }
        return 1;
    } catch (...) {
        // Only `into` is emptied here; form texts already added stay.
        into.clear();
        LogObject("Unknown error loading");
        LogObject(*reading);
        LogObject("\n");
        LogFileFault(*reading, 0, "out of memory");
        return 0;
    }
}

} // namespace

int LoadStringTable(std::string_view stringFile, std::string_view defineFile) {
    // Form texts are not cleared here, so they accumulate over loads. The ID table stays empty
    // after a failure, because texts are joined in only once both files have been read.
    IdTexts().clear();
    return LoadInto(stringFile, defineFile, IdTexts(), &FormTexts());
}

std::map<int32_t, std::string> ReadStringIds(std::string_view stringFile,
                                             std::string_view defineFile, FormTextMap* forms) {
    std::map<int32_t, std::string> texts;
    // `forms` is emptied both before the load and after a failure, so a failed read leaves nothing
    // half-filled.
    if (forms != nullptr)
        forms->clear();
    if (LoadInto(stringFile, defineFile, texts, forms) == 0) {
        texts.clear();
        if (forms != nullptr)
            forms->clear();
    }
    return texts;
}

int GetString(int32_t id, char* buffer, int size) {
    const auto it = IdTexts().find(id);
    if (it == IdTexts().end())
        return CopyOut(std::string(), buffer, size);
    return CopyOut(it->second, buffer, size);
}

std::string GetString(int32_t id) {
    const auto it = IdTexts().find(id);
    return it == IdTexts().end() ? std::string() : it->second;
}

int FindStringDefine(std::string_view name, char* buffer, int size) {
    // The transparent comparator lets the string_view be looked up without building a string.
    const auto it = FormTexts().find(name);
    if (it == FormTexts().end())
        return CopyOut(std::string(), buffer, size);
    return CopyOut(it->second, buffer, size);
}

std::string FindStringDefine(std::string_view name) {
    const auto it = FormTexts().find(name);
    return it == FormTexts().end() ? std::string() : it->second;
}
