// Decorated C++ symbol names from a map file's lines turned into readable declarations, the way
// UnDecorateSymbolName does, so the crash report's stack lines name functions as their source does.
//
// Rules kept here:
// - The forms read: a function name with its scopes ("?Serve@QCBoss@@"), constructors and
//   destructors (?0, ?1), member functions of any access (public, protected, private; plain,
//   static or virtual; const or not) and free functions, with the calling conventions __cdecl,
//   __stdcall, __fastcall and __thiscall, the built-in types, pointers and references (const
//   or not), classes, structs, enums, a class returned by value ("?AV...") and the name and
//   argument back-references; templates ("?$Timer@H@" is "Timer<int>", with type and integer
//   arguments and back-references of their own) as a function, a scope or a type, and anonymous
//   namespaces ("?A0x1234abcd@" is "`anonymous namespace'"). Anything else is not undecorated
//   (false), and the caller keeps the stored name: a wrong declaration is worse than none. A
//   name is read to its last character: one followed by anything after its end is not read.
// - The flags are UnDecorateSymbolName's: UNDNAME_NO_ACCESS_SPECIFIERS (0x80) drops "public: ",
//   UNDNAME_NO_MEMBER_TYPE (0x200) drops "static " and "virtual ", UNDNAME_NO_MS_KEYWORDS (0x2)
//   drops the calling convention; 0x100 (throw signatures) and 0x8 (allocation model) name
//   parts these forms never print.
#include "platform/dbghelp/MsvcNames.h"

#include <cstdint>
#include <string>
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
    char PeekNext() const { return *at ? at[1] : '\0'; }
    char Take() { return *at ? *at++ : '\0'; }
    bool TakeIf(char c) {
        if (*at != c) return false;
        ++at;
        return true;
    }
    bool AtEnd() const { return *at == '\0'; }

    // A name fragment ending in '@', a back-reference digit to one seen before, a template's
    // name with its arguments ("?$Timer@H@" reads "Timer<int>"), or in a scope an anonymous
    // namespace ("?A0x1234abcd@"). Each new name is remembered for the back-references.
    bool Fragment(std::string& out, bool scope) {
        if (Peek() >= '0' && Peek() <= '9') {
            const size_t index = static_cast<size_t>(Take() - '0');
            if (index >= names.size()) return false;
            out = names[index];
            return true;
        }
        out.clear();
        if (TakeIf('?')) {
            if (TakeIf('$')) {
                if (!TemplateName(out)) return false;
            } else if (scope && TakeIf('A')) {
                while (!AtEnd() && Peek() != '@') Take();
                if (!TakeIf('@')) return false;
                out = "`anonymous namespace'";
            } else {
                return false;
            }
        } else {
            while (!AtEnd() && Peek() != '@' && Peek() != '?') out += Take();
            if (!TakeIf('@') || out.empty()) return false;
        }
        Remember(out);
        return true;
    }

    // After "?$": the name, then the arguments up to '@'. The name and the arguments have
    // back-references of their own, which end with the template.
    bool TemplateName(std::string& out) {
        std::vector<std::string> outerNames;
        std::vector<std::string> outerTypes;
        names.swap(outerNames);
        argTypes.swap(outerTypes);
        const bool read = TemplateNameInside(out);
        names.swap(outerNames);
        argTypes.swap(outerTypes);
        return read;
    }

    bool TemplateNameInside(std::string& out) {
        if (!Fragment(out, false)) return false;
        std::string arguments;
        while (!TakeIf('@')) {
            if (AtEnd()) return false;
            std::string argument;
            if (TakeIf('$')) {
                if (!TakeIf('0') || !Number(argument)) return false;
            } else if (!Argument(argument)) {
                return false;
            }
            if (!arguments.empty()) arguments += ",";
            arguments += argument;
        }
        // A closing bracket never touches another: "A<B<int> >".
        out += "<" + arguments + (!arguments.empty() && arguments.back() == '>' ? " >" : ">");
        return true;
    }

    // A template's integer argument: an optional '?' for the minus sign, then a digit for 1 to
    // 10, or hexadecimal digits A..P ended by '@'.
    bool Number(std::string& out) {
        const bool negative = TakeIf('?');
        uint64_t value = 0;
        if (Peek() >= '0' && Peek() <= '9') {
            value = static_cast<uint64_t>(Take() - '0') + 1;
        } else {
            int digits = 0;
            while (Peek() >= 'A' && Peek() <= 'P') {
                if (++digits > 16) return false;
                value = value * 16 + static_cast<uint64_t>(Take() - 'A');
            }
            if (!TakeIf('@')) return false;
        }
        out = (negative && value != 0 ? "-" : "") + std::to_string(value);
        return true;
    }

    // Scopes up to "@": returned innermost last ("QCBoss", "Game" -> "Game::QCBoss").
    bool Scopes(std::vector<std::string>& scopes) {
        while (!TakeIf('@')) {
            std::string part;
            if (AtEnd() || !Fragment(part, true)) return false;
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

    // A return type; a class, struct or union returned by value comes after "?A" (or "?B"
    // const, "?C" volatile, "?D" const volatile).
    bool Result(std::string& out) {
        if (!TakeIf('?')) return Type(out);
        const char cv = Take();
        if (cv < 'A' || cv > 'D' || !Type(out)) return false;
        if (cv == 'B' || cv == 'D') out += " const";
        if (cv == 'C' || cv == 'D') out += " volatile";
        return true;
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
    void Remember(const std::string& name) {
        if (names.size() < 10) names.push_back(name);
    }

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
    if (r.Peek() == '?' && r.PeekNext() != '$') {
        r.Take();
        const char s = r.Take();
        if (s != '0' && s != '1') return false;
        special = s - '0';
    } else if (!r.Fragment(name, false)) {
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
    if (!r.TakeIf('@') && !r.Result(result)) return false;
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
    // The name ends there: text after it (a damaged or run-together map line) means the name is
    // not the one read, and it keeps its stored text.
    r.TakeIf('Z');
    if (!r.AtEnd()) return false;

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
