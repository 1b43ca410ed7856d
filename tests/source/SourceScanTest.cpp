// No function of the game's sources runs over 250 lines: a longer one is
// split into functions named for what each part does. And no two source files
// of one library define one file-local name (a constant, a helper, a type of
// an unnamed namespace): the sanitized and fuzz builds compile a library a
// few files to a unit, grouped differently in each build and shifted by every
// file added, and two such names clash there whichever files share a unit.
// The sources are read with a brace counter that knows comments, literals,
// the preprocessor (only the first branch of a conditional counts),
// namespaces and classes, tables and constructor initialisers; a file it
// cannot balance fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kMaxLines = 250;

// Folders whose functions may still run longer while they are being split
// on their own (none now). An exception is used only by a function over the
// limit; one that no function uses any more is reported, to be removed.
constexpr std::array<const char*, 0> kExceptions{};

struct Function {
    std::string Name;
    int Line = 0;  // of the opening brace, from 1
    int Lines = 0; // opening to closing brace, both counted
};

struct Scan {
    std::vector<Function> Functions;
    // The names defined at namespace scope that a file's neighbour in a unit
    // must not define too: the file-local ones and the types (`Own`), and the
    // functions the other files call (`Shared`), whatever their namespace
    // (a using-directive may bring two together).
    std::vector<std::string> Own, Shared;
    std::string Fault; // empty when the braces balance
};

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The text with comments, the insides of literals and preprocessor lines
// blanked (line ends kept), and the #elif and #else branches left out.
std::string Blank(const std::string& in) {
    std::string out = in;
    auto blank = [&out](size_t from, size_t to) {
        for (size_t k = from; k < to && k < out.size(); ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    std::vector<bool> skipping; // per open conditional: in a later branch
    bool skipped = false;       // in a later branch of any of them
    bool lineStart = true;
    for (size_t i = 0; i < in.size();) {
        const char c = in[i];
        if (lineStart && (c == ' ' || c == '\t')) {
            ++i;
            continue;
        }
        const bool wasLineStart = lineStart;
        lineStart = c == '\n';
        if (wasLineStart && c == '#') {
            size_t end = i;
            while (end < in.size() && in[end] != '\n')
                end += in[end] == '\\' && end + 1 < in.size() ? 2 : 1;
            std::istringstream words(in.substr(i + 1, end - i - 1));
            std::string directive;
            words >> directive;
            if (directive.rfind("if", 0) == 0)
                skipping.push_back(false);
            else if ((directive == "else" || directive == "elif") && !skipping.empty())
                skipping.back() = true;
            else if (directive == "endif" && !skipping.empty())
                skipping.pop_back();
            blank(i, end);
            i = end;
            skipped = std::find(skipping.begin(), skipping.end(), true) != skipping.end();
            continue;
        }
        if (skipped) {
            if (c != '\n')
                out[i] = ' ';
            ++i;
            continue;
        }
        size_t end = i + 1;
        if (c == '/' && i + 1 < in.size() && in[i + 1] == '/') {
            end = in.find('\n', i);
            end = end == std::string::npos ? in.size() : end;
        } else if (c == '/' && i + 1 < in.size() && in[i + 1] == '*') {
            end = in.find("*/", i + 2);
            end = end == std::string::npos ? in.size() : end + 2;
        } else if (c == '"' && i > 0 && in[i - 1] == 'R' && (i < 2 || !IsWordChar(in[i - 2]))) {
            const size_t open = in.find('(', i);
            const std::string close = ")" + in.substr(i + 1, open - i - 1) + "\"";
            end = in.find(close, open);
            end = end == std::string::npos ? in.size() : end + close.size();
            blank(i + 1, end - 1);
            i = end;
            continue;
        } else if (c == '"' || c == '\'') {
            // A quote inside a number is a digit separator (1'000).
            size_t word = i;
            while (word > 0 && (IsWordChar(in[word - 1]) || in[word - 1] == '\''))
                --word;
            if (c == '\'' && word < i && std::isdigit(static_cast<unsigned char>(in[word]))) {
                ++i;
                continue;
            }
            while (end < in.size() && in[end] != c && in[end] != '\n')
                end += in[end] == '\\' ? 2 : 1;
            blank(i + 1, end);
            i = end + 1;
            continue;
        } else {
            ++i;
            continue;
        }
        blank(i, end);
        lineStart = end < in.size() && in[end] == '\n';
        i = end;
    }
    return out;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\n");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\n") - a + 1);
}

bool HasWord(const std::string& text, const std::string& word) {
    std::istringstream words(text);
    for (std::string w; words >> w;)
        if (w == word)
            return true;
    return false;
}

// The names a declaration at namespace scope defines, from its text before
// its braces (`braced`) or its semicolon: the type of a class or enum, else
// each variable before its `=` or its end (arrays' brackets skipped). None for
// what cannot clash: forward and function declarations, aliases (which may
// repeat), using-directives, members defined out of their class.
std::vector<std::string> DefinedNames(const std::string& declaration, bool braced) {
    const std::string text = Trim(declaration);
    std::istringstream words(text);
    std::string first, second;
    words >> first >> second;
    if (first == "struct" || first == "class" || first == "union" || first == "enum") {
        if (second == "class" || second == "struct")
            words >> second;
        return braced ? std::vector<std::string>{second.substr(0, second.find_first_of(":<"))}
                      : std::vector<std::string>{};
    }
    if (first == "using" || first == "typedef" || first == "namespace" || first == "extern" ||
        first == "template" || first == "friend" || first.rfind("static_assert", 0) == 0)
        return {};
    // The declarators, split at the commas outside brackets and, before a
    // declarator's `=`, outside a template's angles.
    std::vector<std::string> parts{" "};
    int depth = 0, angles = 0;
    for (const char c : text) {
        depth += c == '(' || c == '[' || c == '{' ? 1 : c == ')' || c == ']' || c == '}' ? -1 : 0;
        const bool valued = parts.back().find('=') != std::string::npos;
        angles += valued ? 0 : c == '<' ? 1 : c == '>' ? -1 : 0;
        if (c == ',' && depth == 0 && angles == 0)
            parts.push_back(" ");
        else
            parts.back() += c;
    }
    std::vector<std::string> names;
    for (const std::string& part : parts) {
        const size_t equals = part.find('=');
        if (equals == std::string::npos && part.find('(') != std::string::npos)
            return {};
        size_t end =
            part.find_last_not_of(" \t\n", equals == std::string::npos ? equals : equals - 1) + 1;
        while (end > 0 && part[end - 1] == ']')
            end = std::min(part.rfind('[', end - 1), end - 1);
        size_t start = end;
        while (start > 0 && IsWordChar(part[start - 1]))
            --start;
        if (start > 0 && start < end && part[start - 1] != ':')
            names.push_back(part.substr(start, end - start));
    }
    return names;
}

// What the braces opened after `header` enclose.
enum class Block { Scope, Function, Initialiser, Other };

Block Classify(std::string header, std::string& name) {
    header = Trim(header);
    // template <...> before a declaration
    while (header.rfind("template", 0) == 0 && header.find('<') != std::string::npos) {
        int angles = 0;
        size_t k = header.find('<');
        for (; k < header.size(); ++k) {
            angles += header[k] == '<' ? 1 : header[k] == '>' ? -1 : 0;
            if (angles == 0)
                break;
        }
        header = Trim(header.substr(std::min(k + 1, header.size())));
    }
    std::istringstream words(header);
    std::string first;
    words >> first;
    // Where the parentheses at the top level open and close, and its colons.
    size_t firstParen = std::string::npos, lastClose = std::string::npos;
    bool initColon = false, assigned = false;
    int depth = 0;
    for (size_t k = 0; k < header.size(); ++k) {
        const char c = header[k];
        if (c == '(' && depth++ == 0 && firstParen == std::string::npos)
            firstParen = k;
        else if (c == ')' && --depth == 0)
            lastClose = k;
        else if (depth == 0 && c == '=' && firstParen == std::string::npos)
            assigned = true;
        else if (depth == 0 && c == ':' && lastClose != std::string::npos &&
                 (k + 1 >= header.size() || header[k + 1] != ':') && header[k - 1] != ':')
            initColon = true;
    }
    const bool scopeWord =
        first == "extern" || first == "class" || first == "struct" || first == "union";
    if (first == "namespace" || (first == "inline" && header.find("namespace") == 7) ||
        (scopeWord && firstParen == std::string::npos))
        return Block::Scope;
    if (first == "enum" || firstParen == std::string::npos)
        return Block::Other;
    const bool isOperator = header.find("operator") != std::string::npos;
    if (assigned && !isOperator) {
        const std::string value = Trim(header.substr(header.find('=') + 1));
        if (value.empty() || value[0] != '[')
            return Block::Other;
    }
    if (initColon && header.back() != ')' && header.back() != '}')
        return Block::Initialiser;
    std::string before = Trim(header.substr(0, firstParen));
    if (before.size() >= 8 && before.compare(before.size() - 8, 8, "operator") == 0)
        before = Trim(header.substr(0, header.find('(', header.find(')', firstParen))));
    if (assigned && !isOperator)
        before = Trim(header.substr(0, header.find('=')));
    const size_t space = before.find_last_of(" \t\n*&");
    name = space == std::string::npos ? before : before.substr(space + 1);
    return Block::Function;
}

Scan ScanSource(const std::string& source) {
    const std::string text = Blank(source);
    Scan scan;
    struct Open {
        Block Kind;
        int Line;
        std::string Name;
        bool KeepHeader; // braces inside a declaration's own text
        bool Namespace;  // a namespace or extern block: its body is at namespace scope
        bool Unnamed;    // inside an unnamed namespace
    };
    std::vector<Open> open;
    size_t headerStart = 0;
    int parens = 0, line = 1;
    auto inCode = [&open] { return !open.empty() && open.back().Kind != Block::Scope; };
    auto atNamespaceScope = [&open] { return open.empty() || open.back().Namespace; };
    // Notes the names a declaration defines that another file's would clash
    // with: a type's, and a function's or a variable's of this file alone.
    enum class Kind { Type, Function, Variable };
    auto note = [&](const std::string& header, const std::vector<std::string>& names, Kind kind) {
        const bool own = (!open.empty() && open.back().Unnamed) || HasWord(header, "static") ||
                         (kind == Kind::Variable && !HasWord(header, "inline") &&
                          (HasWord(header, "const") || HasWord(header, "constexpr")));
        for (const std::string& name : names)
            if (!name.empty() && name.find("::") == std::string::npos &&
                name.find("operator") == std::string::npos && (kind != Kind::Variable || own))
                (kind == Kind::Type || own ? scan.Own : scan.Shared).push_back(name);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (c == '{') {
            if (inCode() || parens > 0) {
                open.push_back({Block::Other, line, {}, !inCode(), false, false});
                continue;
            }
            std::string name;
            const std::string header = text.substr(headerStart, i - headerStart);
            const Block kind = Classify(header, name);
            const bool outer = atNamespaceScope();
            bool unnamed = !open.empty() && open.back().Unnamed;
            const std::string first = Trim(header).substr(0, Trim(header).find_first_of(" \t\n"));
            const bool isNamespace =
                kind == Block::Scope && (first == "extern" || HasWord(header, "namespace"));
            if (isNamespace && first != "extern") {
                unnamed = unnamed || Trim(header.substr(header.find("namespace") + 9)).empty();
            } else if (outer && kind == Block::Function) {
                const bool lambda = header.find('=') < header.find('(');
                note(header, {name}, lambda ? Kind::Variable : Kind::Function);
            } else if (outer && kind != Block::Initialiser) {
                note(header, DefinedNames(header, true),
                     kind == Block::Scope || first == "enum" ? Kind::Type : Kind::Variable);
            }
            open.push_back({kind, line, name, kind == Block::Initialiser, isNamespace, unnamed});
            if (kind == Block::Scope)
                headerStart = i + 1;
        } else if (c == '}') {
            if (open.empty()) {
                scan.Fault = "a '}' closes nothing at line " + std::to_string(line);
                return scan;
            }
            const Open closed = open.back();
            open.pop_back();
            if (closed.Kind == Block::Function)
                scan.Functions.push_back({closed.Name, closed.Line, line - closed.Line + 1});
            if (!inCode() && !closed.KeepHeader) {
                headerStart = i + 1;
                parens = 0;
            }
        } else if (!inCode() && (c == '(' || c == ')')) {
            parens += c == '(' ? 1 : -1;
        } else if (!inCode() && c == ';' && parens == 0) {
            if (atNamespaceScope()) {
                const std::string statement = text.substr(headerStart, i - headerStart);
                note(statement, DefinedNames(statement, false), Kind::Variable);
            }
            headerStart = i + 1;
        }
    }
    if (!open.empty())
        scan.Fault = "the '{' at line " + std::to_string(open.back().Line) + " is never closed";
    return scan;
}

// The exception (a path prefix under src/) that allows a long function at
// `path`, or null.
const char* ExceptionFor(const std::string& path) {
    for (const char* prefix : kExceptions)
        if (path.rfind(prefix, 0) == 0)
            return prefix;
    return nullptr;
}

std::string Lengths(const Scan& scan) {
    std::string out = scan.Fault;
    for (const Function& f : scan.Functions)
        out += (out.empty() ? "" : " ") + f.Name + ":" + std::to_string(f.Lines);
    return out;
}

std::string Names(const Scan& scan) {
    std::string out;
    for (const std::string& name : scan.Own)
        out += (out.empty() ? "" : " ") + name;
    for (const std::string& name : scan.Shared)
        out += (out.empty() ? "" : " ") + ("shared " + name);
    return out;
}

TEST(FunctionLength, TheCounterFindsFunctionsThroughWhatLooksLikeBraces) {
    const struct {
        const char* source;
        const char* found; // name:lines of each function, in closing order
        const char* names; // defined at namespace scope: the file's own, then the shared
    } cases[] = {
        {"void f() {\n}\n", "f:2", "shared f"},
        // Comments, literals, digit separators and raw strings hold no braces.
        {"int f() { // }\n /* } */ return '}' + \"}\\\"}\"[0] + 1'000; }\n", "f:2", "shared f"},
        {"const char* f() { return R\"x(}\n)\")x\"; }\n", "f:2", "shared f"},
        // Only the first branch of a conditional counts; directives go whole.
        {"#if A\nvoid f() {\n#else\nvoid g() {\n#endif\n}\n#define X {\n", "f:5", "shared f"},
        // Namespaces, classes and their inline members, nested types.
        {"namespace a {\nstruct S : B {\n  struct T {};\n  int g() const { return 0; }\n};\n}",
         "g:1", "S"},
        {"extern \"C\" {\nvoid h(int x = int{}) {\n}\n}\n", "h:2", "shared h"},
        // Tables, enums and lambdas inside functions are not functions.
        {"enum E { A };\nint t[] = {1, {2}};\nstruct { int x; } k[] = {{1}};\n"
         "void f() {\n auto l = [] {\n };\n}\n",
         "f:4", "E shared f"},
        // Constructor initialisers with braces, operators, templates, lambdas.
        {"X::X() : a{1}, b(2), c{} {\n}\n", "X::X:2", ""},
        {"template <typename T = int>\nbool operator==(T a, T b) { return a == b; }\n"
         "auto X::operator()(int) -> std::map<int, int> {\n}\n",
         "operator==:1 X::operator():2", ""},
        {"const auto kTable = [](int n) {\n return n;\n};\n", "kTable:3", "kTable"},
        {"void f() {\n", "the '{' at line 1 is never closed", "shared f"},
        {"}\n", "a '}' closes nothing at line 1", ""},
        // What an unnamed namespace or `static` keeps to its file, and the
        // constants; what is declared only, aliased or defined elsewhere is
        // no definition of a name of its own.
        {"namespace gen {\nnamespace {\nconstexpr int kSuper = 4, kGutter{2};\n"
         "const std::map<int, int> kUp{{0, 1}};\nfloat Ramp(float x) { return x; }\n"
         "struct Face {\n};\nusing Cell = int;\n}\n}\nnamespace fs = std::filesystem;\n"
         "class CTexture;\nstatic int Count(int);\nstatic std::vector<int> counts[2];\n"
         "int Shared();\nconst float CFoo::kX = 1;\nextern const int kY;\nusing namespace gen;\n"
         "float Blend(float a) { return a; }\n",
         "Ramp:1 Blend:1", "kSuper kGutter kUp Ramp Face counts shared Blend"},
    };
    for (const auto& c : cases) {
        const Scan scan = ScanSource(c.source);
        EXPECT_EQ(Lengths(scan), c.found) << c.source;
        EXPECT_EQ(Names(scan), c.names) << c.source;
    }
}

TEST(FunctionLength, NoFunctionInTheSourcesRunsOver250Lines) {
    const fs::path src = fs::path(GV_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    size_t functions = 0;
    std::set<std::string> used;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc"))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        const std::string source = read.str();
        const std::string path = entry.path().lexically_relative(src).generic_string();
        const Scan scan = ScanSource(source);
        EXPECT_EQ(scan.Fault, "") << "src/" << path;
        functions += scan.Functions.size();
        for (const Function& f : scan.Functions) {
            if (f.Lines <= kMaxLines)
                continue;
            if (const char* prefix = ExceptionFor(path))
                used.insert(prefix);
            else
                ADD_FAILURE() << "src/" << path << ":" << f.Line << ": " << f.Name << " runs "
                              << f.Lines << " lines, over " << kMaxLines
                              << "; split it into functions named for what each part does";
        }
    }
    for (const char* prefix : kExceptions)
        if (!used.count(prefix))
            std::printf("No function under src/%s runs over %d lines now: its exception in "
                        "tests/source/FunctionLengthTest.cpp can go.\n",
                        prefix, kMaxLines);
    EXPECT_GT(functions, 1000u);
}

// The library a source file (relative to the repository's root) is built
// into: src/engine/..., src/platform/os/..., src/platform/Rand15.cpp,
// tools/gen/...
std::string LibraryOf(const fs::path& path) {
    std::vector<std::string> parts(path.begin(), path.end());
    const size_t depth = parts.size() > 3 && parts[1] == "platform" ? 3 : 2;
    std::string library = parts[0];
    for (size_t k = 1; k < depth && k + 1 < parts.size(); ++k)
        library += "/" + parts[k];
    return library;
}

TEST(FileLocalNames, NoTwoFilesOfALibraryDefineOne) {
    const fs::path root(GV_SOURCE_DIR);
    // By library and name, the files that define it, and whether one keeps it its own.
    std::map<std::string, std::map<std::string, std::pair<std::set<std::string>, bool>>> defined;
    size_t names = 0;
    for (const char* top : {"src", "tools"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream read;
            read << in.rdbuf();
            const fs::path path = entry.path().lexically_relative(root);
            const Scan scan = ScanSource(read.str());
            names += scan.Own.size();
            for (const auto* list : {&scan.Own, &scan.Shared})
                for (const std::string& name : *list) {
                    auto& [files, own] = defined[LibraryOf(path)][name];
                    files.insert(path.filename().string());
                    own = own || list == &scan.Own;
                }
        }
    }
    for (const auto& [library, byName] : defined)
        for (const auto& [name, where] : byName)
            if (where.second && where.first.size() > 1) {
                std::string list;
                for (const std::string& file : where.first)
                    list += (list.empty() ? "" : ", ") + file;
                ADD_FAILURE() << library << ": " << name << " is defined in " << list
                              << "; a value they share belongs in one header, a file's own "
                                 "name is told apart from the others'";
            }
    EXPECT_GT(names, 1000u);
}

} // namespace
