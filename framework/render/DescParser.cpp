/*
 * Turns descriptor text into command trees and hands them to the subclass. ReadDescriptorFile
 * gathers one command at a time into currentCommand; RunCommandText tokenizes it through
 * ParseElements and ParseList and calls InterpretCommand. Names stay unresolved in that tree: the
 * ArgTo helpers look them up in defines, which the parser itself never fills, when a command asks
 * for its arguments. Failures travel back as false, and one false ends the file.
 */
#include "framework/render/DescParser.h"

#include "framework/base/PakFileHelpers.h"
#include "framework/base/StringHelpers.h"

namespace Dovra {

namespace {

bool IsQuote(char16_t c) { return c == u'\'' || c == u'"'; }
bool IsSeparator(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u','; }

const std::u16string& TextOf(const DataElement& e) {
    return static_cast<const SingleDataElement&>(e).value;
}

std::u16string DereferenceError(const std::u16string& name) {
    return u"Unable to Dereference \"" + name + u"\"";
}

} // namespace

// Only the first character counts: "3x" and "-" pass as values, while ".5" is taken for a name and
// looked up.
bool LooksLikeLiteral(const std::u16string& text) {
    if (text.empty()) return false;
    const char16_t c = text[0];
    return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || IsQuote(c);
}

bool DescParser::ReportError(const std::u16string& text) {
    errorText = text;
    return false;
}

// The key is searched in upper case, so a define stored under a name with lower-case letters would
// never be found. The map keeps ownership of the result.
DataElement* DescParser::FindDefine(const std::u16string& name) {
    auto it = defines.find(UpperCasedWide(name));
    return it == defines.end() ? nullptr : it->second.get();
}

// ---- Splitting a file into commands ------------------------------------------------------------

bool DescParser::ReadDescriptorFile(const std::string& path) {
    PakFile* file = PakOpen(path.c_str(), "rb");
    if (!file) return false;

    int lineCounter = 0;
    bool ok = true;
    // State of the command being read; fresh for every command.
    bool atLineStart = true;
    bool inSingle = false;
    bool inDouble = false;
    bool pendingBackslash = false;
    bool inComment = false;
    bool lineBeganWithBlank = false;
    bool holding = false;
    char16_t held = 0;

    currentCommand.clear();
    auto append = [&](char16_t c) {
        // The first kept character fixes the line number: with two line ends counted before it,
        // currentLine becomes 3. Leading blanks and comments are thus not taken for the command's
        // start.
        if (currentCommand.empty()) currentLine = lineCounter + 1;
        currentCommand += c;
    };

    for (;;) {
        bool fileEnded = false;
        bool commandEnded = false;
        char16_t c = 0;
        if (holding) {
            c = held;
            holding = false;
        } else {
            const uint16_t v = PakGetWideChar(file);
            if (v == 0xFFFF)
                fileEnded = true;
            else
                c = char16_t(v);
        }

        if (!fileEnded) {
            bool handled = false;
            // Dropped before any line state is touched, which makes "\r\n" behave exactly like
            // "\n".
            if (c == u'\r') continue;
            if (c == u'\n') ++lineCounter;
            // Leading blanks and empty lines vanish on continuation lines too, even inside open
            // quotes, and a '#' found first there still starts a comment.
            if (atLineStart) {
                if (c == u' ' || c == u'\t' || c == u'\n') {
                    if (c != u'\n') lineBeganWithBlank = true;
                    continue;
                }
                // The character just read already belongs to the next command, so it is held back
                // and read again after the reset; currentCommand is empty by then, so it cannot
                // end a command twice.
                if ((flags & EndAtUnindentedLine) && !lineBeganWithBlank &&
                    !currentCommand.empty()) {
                    // This line starts the next command.
                    holding = true;
                    held = c;
                    commandEnded = true;
                    handled = true;
                } else {
                    if (c == u'#') inComment = true;
                    atLineStart = false;
                }
            }
            if (handled) {
            } else if (c == u'\n') {
                lineBeganWithBlank = false;
                atLineStart = true;
                if (inComment)
                    inComment = false;
                else
                    append(c);
            } else if (inComment) {
                // dropped
            } else if (c == u'\\') {
                // Outside quotes the backslash goes straight through for the tokenizer. Inside, it
                // waits for the next character, because only then is it known whether a quote is
                // escaped or closes.
                if (!inSingle && !inDouble) {
                    append(c);
                } else if (pendingBackslash) {
                    append(u'\\');
                    append(u'\\');
                    pendingBackslash = false;
                } else {
                    pendingBackslash = true;
                }
            } else if (IsQuote(c)) {
                bool& mine = c == u'\'' ? inSingle : inDouble;
                const bool inOther = c == u'\'' ? inDouble : inSingle;
                if (pendingBackslash) {
                    append(u'\\');
                    append(c);
                    pendingBackslash = false;
                } else if (inOther) {
                    append(c);
                } else {
                    mine = !mine;
                    append(c);
                }
            } else if (c == u';' && !inSingle && !inDouble && (flags & EndAtSemicolon)) {
                commandEnded = true;
            } else {
                if (pendingBackslash) {
                    append(u'\\');
                    pendingBackslash = false;
                }
                append(c);
            }
        }

        if (!fileEnded && !commandEnded) continue;
        // The command runs before the clear, since ReportError and InterpretCommand may read
        // currentCommand and currentLine. At the end of the file this also runs a last command
        // that lacks its ';'.
        if (!currentCommand.empty() && !RunCommandText(currentCommand)) {
            ok = false;
            break;
        }
        currentCommand.clear();
        if (fileEnded) break;
        // A ';' also restarts the line state, so a '#' after it on the same line, blanks aside,
        // opens a comment.
        atLineStart = true;
        inSingle = inDouble = pendingBackslash = inComment = lineBeganWithBlank = false;
    }
    currentCommand.clear();
    currentLine = 0;
    PakClose(file);
    return ok;
}

bool DescParser::RunCommandText(const std::u16string& text) {
    ListDataElement command;
    if (!ParseElements(text, command, false, nullptr)) return false;
    // Text of separators alone is a valid empty command; one that opens with a list, such as "(a)
    // b", has no name to run and is refused.
    if (command.Size() == 0) return true;
    if (command[0].isList) return ReportError(u"Missing Command");
    return InterpretCommand(command);
}

// ---- Tokenizing ------------------------------------------------------------------------------------

bool DescParser::ParseElements(const std::u16string& text, ListDataElement& into, bool inList,
                               int* position) {
    // On success a caller's position ends just past the closing ')' of the list, or at the end of
    // the text, so parsing can carry on from there. inList means the '(' has already been
    // consumed, hence depth 1.
    int local = 0;
    return ParseList(text, into, inList, position ? *position : local, inList ? 1 : 0);
}

bool DescParser::ParseList(const std::u16string& text, ListDataElement& into, bool inList,
                           int& position, int depth) {
    bool inSingle = false;
    bool inDouble = false;
    bool escape = false;
    SingleDataElement* token = nullptr;
    auto add = [&](char16_t c) {
        // A value comes into being with its first character, so "a,,b" gives two values and no
        // empty one. token stays good while the list grows because the vector moves the owners,
        // not the elements.
        if (!token)
            token = static_cast<SingleDataElement*>(
                    into.Append(std::make_unique<SingleDataElement>()));
        token->value += c;
    };
    while (position >= 0 && size_t(position) < text.size()) {
        const char16_t c = text[size_t(position++)];
        if (escape) {
            escape = false;
            add(c);
        } else if (c == u'\\') {
            escape = true;
        } else if ((c == u'\'' && !inDouble) || (c == u'"' && !inSingle)) {
            (c == u'\'' ? inSingle : inDouble) ^= true;
            // The quotes stay in the value so that later steps can tell text from names. In
            // 'it''s' the second quote closes and the third reopens, so it remains one token.
            add(c);
        } else if (inSingle || inDouble) {
            add(c);
        } else if (c == u')') {
            if (inList) return true;
            return ReportError(u"Unexpected List End");
        } else if (c == u'(') {
            if (token) return ReportError(u"Unexpected List Start");
            // The top level is depth 0, so 64 lists may be open at once and the 65th is refused
            // before the recursion goes deeper.
            if (depth >= kMaxListDepth) return ReportError(u"Lists Nested Too Deeply");
            auto* list =
                    static_cast<ListDataElement*>(into.Append(std::make_unique<ListDataElement>()));
            if (!ParseList(text, *list, true, position, depth + 1)) return false;
        } else if (IsSeparator(c)) {
            token = nullptr;
        } else {
            add(c);
        }
    }
    if (inSingle) return ReportError(u"Unterminated Single Quotes");
    if (inDouble) return ReportError(u"Unterminated Double Quotes");
    if (inList) return ReportError(u"Unterminated List");
    return true;
}

// ---- Values -------------------------------------------------------------------------------------------

std::u16string DescParser::StripQuotes(const std::u16string& text) {
    if (text.empty() || !IsQuote(text[0])) return text;
    const char16_t q = text[0];
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != q || (i > 0 && text[i - 1] == q)) out += text[i];
    }
    return out;
}

std::u16string DescParser::ElementToText(const DataElement& element) {
    if (!element.isList) return TextOf(element);
    const auto& list = static_cast<const ListDataElement&>(element);
    std::u16string out = u"(";
    for (size_t i = 0; i < list.Size(); ++i) {
        if (i) out += u", ";
        out += ElementToText(list[i]);
    }
    return out + u")";
}

bool DescParser::ResolveList(const ListDataElement& source, ListDataElement& into) {
    return ResolveListAt(source, into, 1);
}

bool DescParser::ResolveListAt(const ListDataElement& source, ListDataElement& into, int depth) {
    // Source and target must be different lists, as this empties the target first. After a failure
    // the target keeps what was resolved so far.
    into.elements.clear();
    for (const auto& e : source.elements) {
        if (e->isList) {
            auto* list =
                    static_cast<ListDataElement*>(into.Append(std::make_unique<ListDataElement>()));
            if (!ResolveListAt(static_cast<const ListDataElement&>(*e), *list, depth + 1))
                return false;
            continue;
        }
        const std::u16string& text = TextOf(*e);
        if (text.empty()) continue;
        // Tested before LooksLikeLiteral, which accepts quotes too and would let them through
        // unstripped.
        if (IsQuote(text[0])) {
            into.Append(std::make_unique<SingleDataElement>(StripQuotes(text)));
        } else if (!LooksLikeLiteral(text)) {
            DataElement* value = FindDefine(text);
            if (!value) return ReportError(DereferenceError(text));
            // The clone leaves the define intact for later uses. Names inside it are not resolved
            // again here.
            into.Append(value->Clone());
        } else {
            into.Append(std::make_unique<SingleDataElement>(text));
        }
    }
    return true;
}

// A list argument is resolved; a single argument must name a define holding a list, which is
// copied as stored. Anything else fails without a message.
bool DescParser::ArgToList(const DataElement& arg, ListDataElement& into) {
    if (arg.isList) return ResolveList(static_cast<const ListDataElement&>(arg), into);
    DataElement* value = FindDefine(TextOf(arg));
    if (!value || !value->isList) return false;
    into.AssignFrom(static_cast<const ListDataElement&>(*value));
    return true;
}

// The texts of a list of single values: a list argument resolved, or a define holding a list
// (used as stored). A nested list fails and leaves nothing.
bool DescParser::ArgToStrings(const DataElement& arg, std::vector<std::u16string>& into) {
    into.clear();
    ListDataElement resolved;
    const ListDataElement* list = nullptr;
    if (!arg.isList) {
        DataElement* value = FindDefine(TextOf(arg));
        // An unknown name is reported, while a define holding a single value fails silently.
        if (!value) return ReportError(DereferenceError(TextOf(arg)));
        if (!value->isList) return false;
        list = static_cast<const ListDataElement*>(value);
    } else {
        if (!ResolveList(static_cast<const ListDataElement&>(arg), resolved)) return false;
        list = &resolved;
    }
    for (const auto& e : list->elements) {
        if (e->isList) {
            into.clear();
            return false;
        }
        into.push_back(TextOf(*e));
    }
    return true;
}

// If the third text does not parse, the first two numbers remain in the output, so only a true
// result makes it usable.
bool DescParser::ArgToInts(const DataElement& arg, std::vector<int>& into) {
    into.clear();
    std::vector<std::u16string> texts;
    if (!ArgToStrings(arg, texts)) return false;
    for (const auto& t : texts) {
        int v = 0;
        if (!ParseWideInt(t, v)) return false;
        into.push_back(v);
    }
    return true;
}

bool DescParser::ArgToDoubles(const DataElement& arg, std::vector<double>& into) {
    into.clear();
    std::vector<std::u16string> texts;
    if (!ArgToStrings(arg, texts)) return false;
    for (const auto& t : texts) {
        double v = 0;
        if (!ParseWideDouble(t, v)) return false;
        into.push_back(v);
    }
    return true;
}

// A single argument: its define's single value, or its own text; unquoted. Lists fail.
bool DescParser::ArgToString(const DataElement& arg, std::u16string& into) {
    into.clear();
    if (arg.isList) return false;
    // The lookup goes first and a miss is no error: an unknown name stands for itself. Quotes are
    // part of the key searched, so 'Foo' does not match a define FOO.
    if (DataElement* value = FindDefine(TextOf(arg))) {
        if (value->isList) return false;
        into = StripQuotes(TextOf(*value));
    } else {
        into = StripQuotes(TextOf(arg));
    }
    return true;
}

} // namespace Dovra
