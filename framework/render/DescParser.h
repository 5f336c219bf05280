#pragma once
// The language of font descriptor files and the machinery that reads it. A subclass gives the
// meaning of the commands (InterpretCommand) and may show errors its own way (ReportError).
//
// A file is 16-bit little-endian text without a byte-order mark. It splits into commands:
// - ';' outside quotes ends a command (flag bit 0, always set); so does the end of the file;
// - a line whose first non-blank character is '#' is a comment (a '#' later on a line is text);
// - quotes of either kind protect ';' and each other; inside quotes a backslash escapes the next
//   quote, and the splitter keeps the backslashes for the tokenizer;
// - with flag bit 1 (nothing sets it) a line that does not begin with a blank also ends the
//   command before it.
// A command then splits into values at ' ', '\t', '\n' and ',', with '(' … ')' making nested
// lists. Quotes stay on the values they delimit; a backslash takes the next character literally
// and is dropped. Names that are not values (LooksLikeLiteral false) are dereferenced through the
// defines when the value is used, and quoted values are unquoted then (StripQuotes).
//
// Errors name what went wrong ("Unterminated List", "Unexpected List End", ...) through
// ReportError while currentLine and currentCommand still describe the command. Lists nest at most
// kMaxListDepth deep ("Lists Nested Too Deeply"), so no file can exhaust the stack.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/render/DataElement.h"

namespace Dovra {

// True when the text is a value rather than the name of a define: its first character is a digit,
// '-', '+' or a quote.
bool LooksLikeLiteral(const std::u16string& text);

class DescParser {
public:
    enum : int { EndAtSemicolon = 1, EndAtUnindentedLine = 2 };
    static constexpr int kMaxListDepth = 64;

    int flags = EndAtSemicolon;
    std::u16string errorText;
    int currentLine = 0; // 1-based line of the command being read or run; 0 outside a file
    std::u16string currentCommand;
    std::map<std::u16string, std::unique_ptr<DataElement>> defines; // upper-cased names

    DescParser() = default;
    DescParser(const DescParser&) = delete;
    DescParser& operator=(const DescParser&) = delete;
    virtual ~DescParser() = default;

    // Keeps the text as errorText; always false.
    virtual bool ReportError(const std::u16string& text);
    // The define of the name (any letter case), or null.
    virtual DataElement* FindDefine(const std::u16string& name);
    virtual bool InterpretCommand(ListDataElement& command) = 0;

    // Reads and runs a whole file through the archive file helpers; false when it cannot be
    // opened (no error reported) or a command failed (reading stops there).
    bool ReadDescriptorFile(const std::string& path);
    bool RunCommandText(const std::u16string& text);
    // The tokenizer; position is the index of the next character (from 0 when null).
    bool ParseElements(const std::u16string& text, ListDataElement& into, bool inList,
                       int* position);
    // Names dereferenced (deep copies of their defines), quoted texts unquoted, empty texts left
    // out, lists resolved recursively.
    bool ResolveList(const ListDataElement& source, ListDataElement& into);

    // Argument helpers (see the .cpp for what each accepts).
    bool ArgToList(const DataElement& arg, ListDataElement& into);
    bool ArgToStrings(const DataElement& arg, std::vector<std::u16string>& into);
    bool ArgToInts(const DataElement& arg, std::vector<int>& into);
    bool ArgToDoubles(const DataElement& arg, std::vector<double>& into);
    bool ArgToString(const DataElement& arg, std::u16string& into);

    // A text beginning with a quote q loses every q except one that directly follows another q:
    // 'it''s' → it's. Other texts are returned unchanged.
    static std::u16string StripQuotes(const std::u16string& text);
    // A single value's text; a list as "(a, b, (c, d))".
    static std::u16string ElementToText(const DataElement& element);

private:
    bool ParseList(const std::u16string& text, ListDataElement& into, bool inList, int& position,
                   int depth);
    bool ResolveListAt(const ListDataElement& source, ListDataElement& into, int depth);
};

} // namespace Dovra
