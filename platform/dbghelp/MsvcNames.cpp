// Decorated C++ symbol names from a map file's lines turned into readable declarations, the way
// UnDecorateSymbolName does, so the crash report's stack lines name functions as their source does.
//
// Rules kept here:
// - The simple forms only: a function name with its scopes ("?Serve@QCBoss@@"), constructors and
//   destructors (?0, ?1), member functions of any access (public, protected, private; plain,
//   static or virtual; const or not) and free functions, with the calling conventions __cdecl,
//   __stdcall, __fastcall and __thiscall, the built-in types, pointers and references (const
//   or not), classes, structs, enums and argument back-references. Anything else is not
//   undecorated (false), and the caller keeps the stored name.
// - The flags are UnDecorateSymbolName's: UNDNAME_NO_ACCESS_SPECIFIERS (0x80) drops "public: ",
//   UNDNAME_NO_MEMBER_TYPE (0x200) drops "static " and "virtual ", UNDNAME_NO_MS_KEYWORDS (0x2)
//   drops the calling convention; 0x100 (throw signatures) and 0x8 (allocation model) name
//   parts these forms never print.
#include "platform/dbghelp/MsvcNames.h"

#include <vector>

namespace dbghelp {

namespace {

constexpr unsigned NoMsKeywords = 0x0002;
constexpr unsigned NoAccessSpecifiers = 0x0080;
constexpr unsigned NoMemberType = 0x0200;

class Reader {
public:
    explicit Reader(const char* text) : at(text) {}
    char Peek() const { return *at; }
    char Take() { return *at ? *at++ : '\0'; }
    bool TakeIf(char c) {
        if (*at != c) return false;
        ++at;
        return true;
    }
    bool AtEnd() const { return *at == '\0'; }

    // A name fragment ending in '@', or a back-reference digit to one seen before.
    bool Fragment(std::string& out) {
        if (Peek() >= '0' && Peek() <= '9') {
            const size_t index = static_cast<size_t>(Take() - '0');
            if (index >= names.size()) return false;
            out = names[index];
            return true;
        }
        out.clear();
        while (!AtEnd() && Peek() != '@') out += Take();
        if (!TakeIf('@') || out.empty()) return false;
        if (names.size() < 10) names.push_back(out);
        return true;
    }

    // Scopes up to "@": returned innermost last ("QCBoss", "Game" -> "Game::QCBoss").
    bool Scopes(std::vector<std::string>& scopes) {
        while (!TakeIf('@')) {
            std::string part;
            if (AtEnd() || !Fragment(part)) return false;
            scopes.insert(scopes.begin(), part);
        }
        return true;
    }

    bool Type(std::string& out) {
        const char c = Take();
        switch (c) {
        case 'X':
            out = "void";
            return true;
        case 'C':
            out = "signed char";
            return true;
        case 'D':
            out = "char";
            return true;
        case 'E':
            out = "unsigned char";
            return true;
        case 'F':
            out = "short";
            return true;
        case 'G':
            out = "unsigned short";
            return true;
        case 'H':
            out = "int";
            return true;
        case 'I':
            out = "unsigned int";
            return true;
        case 'J':
            out = "long";
            return true;
        case 'K':
            out = "unsigned long";
            return true;
        case 'M':
            out = "float";
            return true;
        case 'N':
            out = "double";
            return true;
        case 'O':
            out = "long double";
            return true;
        case '_':
            switch (Take()) {
            case 'N':
                out = "bool";
                return true;
            case 'J':
                out = "__int64";
                return true;
            case 'K':
                out = "unsigned __int64";
                return true;
            case 'W':
                out = "wchar_t";
                return true;
            default:
                return false;
            }
        case 'P': // pointer: A plain, B const, C volatile, D const volatile
        case 'Q':
        case 'A': { // reference
            const char cv = Take();
            if (cv < 'A' || cv > 'D') return false;
            std::string pointee;
            if (!Type(pointee)) return false;
            if (cv == 'B' || cv == 'D') pointee += " const";
            if (cv == 'C' || cv == 'D') pointee += " volatile";
            out = pointee + (c == 'A' ? " &" : " *");
            if (c == 'Q') out += " const";
            return true;
        }
        case 'V':
        case 'U':
        case 'T': {
            std::vector<std::string> scopes;
            if (!Scopes(scopes)) return false;
            out = c == 'V' ? "class " : (c == 'U' ? "struct " : "union ");
            out += Join(scopes);
            return true;
        }
        case 'W': {
            if (Take() != '4') return false;
            std::vector<std::string> scopes;
            if (!Scopes(scopes)) return false;
            out = "enum " + Join(scopes);
            return true;
        }
        default:
            if (c >= '0' && c <= '9') {
                const size_t index = static_cast<size_t>(c - '0');
                if (index >= argTypes.size()) return false;
                out = argTypes[index];
                return true;
            }
            return false;
        }
    }

    // One argument; types longer than one letter are remembered for back-references.
    bool Argument(std::string& out) {
        const char* start = at;
        if (!Type(out)) return false;
        if (at - start > 1 && argTypes.size() < 10) argTypes.push_back(out);
        return true;
    }

    static std::string Join(const std::vector<std::string>& scopes) {
        std::string joined;
        for (const std::string& s : scopes) {
            if (!joined.empty()) joined += "::";
            joined += s;
        }
        return joined;
    }

private:
    const char* at;
    std::vector<std::string> names;
    std::vector<std::string> argTypes;
};

const char* CallingConvention(char c) {
    switch (c) {
    case 'A':
        return "__cdecl";
    case 'E':
        return "__thiscall";
    case 'G':
        return "__stdcall";
    case 'I':
        return "__fastcall";
    default:
        return nullptr;
    }
}

} // namespace

bool UndecorateMsvcName(const char* decorated, unsigned flags, std::string& out) {
    if (decorated == nullptr || decorated[0] != '?') return false;
    Reader r(decorated + 1);

    // The function's own name: a plain fragment, or ?0 / ?1 for a constructor or destructor.
    int special = -1;
    std::string name;
    if (r.TakeIf('?')) {
        const char s = r.Take();
        if (s != '0' && s != '1') return false;
        special = s - '0';
    } else if (!r.Fragment(name)) {
        return false;
    }
    std::vector<std::string> scopes;
    if (!r.Scopes(scopes)) return false;
    if (special >= 0) {
        if (scopes.empty()) return false;
        name = (special == 1 ? "~" : "") + scopes.back();
    }

    // Access and kind: member functions A..V, free functions Y (and Z, far).
    const char kind = r.Take();
    std::string access;
    std::string member;
    bool instance = false;
    if (kind == 'Y' || kind == 'Z') {
        // free function
    } else if (kind >= 'A' && kind <= 'V') {
        const int group = (kind - 'A') / 8; // 0 private, 1 protected, 2 public
        const int form = (kind - 'A') % 8;  // 0,1 plain; 2,3 static; 4,5 virtual
        static const char* const accessNames[] = {"private: ", "protected: ", "public: "};
        access = accessNames[group];
        if (form == 2 || form == 3) {
            member = "static ";
        } else if (form == 4 || form == 5) {
            member = "virtual ";
            instance = true;
        } else if (form <= 1) {
            instance = true;
        } else {
            return false;
        }
    } else {
        return false;
    }
    std::string constness;
    if (instance) {
        const char cv = r.Take();
        if (cv == 'B') {
            constness = "const";
        } else if (cv != 'A') {
            return false;
        }
    }
    const char* convention = CallingConvention(r.Take());
    if (!convention) return false;

    // The return type ('@' for constructors and destructors, which have none), then the
    // arguments: 'X' alone for none, else a list ended by '@'; then 'Z' (no throw list).
    std::string result;
    if (!r.TakeIf('@') && !r.Type(result)) return false;
    std::string arguments;
    if (r.TakeIf('X')) {
        arguments = "void";
    } else {
        while (!r.TakeIf('@')) {
            if (r.AtEnd()) return false;
            if (r.TakeIf('Z')) { // "..." ends the list
                arguments += arguments.empty() ? "..." : ",...";
                break;
            }
            std::string argument;
            if (!r.Argument(argument)) return false;
            if (!arguments.empty()) arguments += ",";
            arguments += argument;
        }
    }
    if (!r.TakeIf('Z') && !r.AtEnd()) return false;

    out.clear();
    if (!(flags & NoAccessSpecifiers)) out += access;
    if (!(flags & NoMemberType)) out += member;
    if (!result.empty()) out += result + " ";
    if (!(flags & NoMsKeywords)) out += std::string(convention) + " ";
    scopes.push_back(name);
    out += Reader::Join(scopes) + "(" + arguments + ")" + constness;
    return true;
}

} // namespace dbghelp
