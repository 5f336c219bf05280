#include "engine/widgets/PathShortening.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <vector>

namespace {

// What stands in the place of a path's cut middle.
constexpr char16_t CUT_MARK[] = u"...";
constexpr size_t CUT_MARK_LENGTH = 3;

using Fits = std::function<bool(const std::u16string&)>;

// The places of a path's slashes, the first at its start.
using Slashes = std::vector<size_t>;

bool BeginsPath(const std::u16string& text, size_t at) {
    if (text[at] != u'/') {
        return false;
    }
    if (at == 0) {
        return true;
    }
    const char16_t before = text[at - 1];
    return before == u' ' || before == u'\t' || before == u'\n' || before == u'(' ||
           before == u'[' || before == u'"' || before == u'\'';
}

// Whether the text from `from` to `to` may lie between two slashes of one path.
bool InsideOnePath(const std::u16string& text, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        const char16_t c = text[i];
        if (c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'\n') {
            return false;
        }
        if ((c == u',' || c == u':' || c == u';') && i + 1 < to && text[i + 1] == u' ') {
            return false;
        }
    }
    return true;
}

// The code point that starts at `at` (half of a pair alone stands for itself).
char32_t CodePointAt(const std::u16string& text, size_t at) {
    const char16_t c = text[at];
    if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
        text[at + 1] <= 0xDFFF) {
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[at + 1] - 0xDC00);
    }
    return c;
}

// Where the code point that ends at `at` (> 0) starts.
size_t CodePointBefore(const std::u16string& text, size_t at) {
    const bool pair = at >= 2 && text[at - 1] >= 0xDC00 && text[at - 1] <= 0xDFFF &&
                      text[at - 2] >= 0xD800 && text[at - 2] <= 0xDBFF;
    return pair ? at - 2 : at - 1;
}

// Whether a code point belongs to the character before it: a combining mark (an accent written
// apart from its letter, as some systems store names; the voicing mark of kana), the vowel or the
// final of a Hangul syllable written in parts, a variation selector, an emoji's skin tone or tag,
// or a zero-width joiner.
bool JoinsTheOneBefore(char32_t c) {
    constexpr char32_t ranges[][2] = {
            {0x0300, 0x036F},   {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},   {0x20D0, 0x20FF},
            {0xFE20, 0xFE2F},   {0x3099, 0x309A}, {0x1160, 0x11FF},   {0xD7B0, 0xD7FF},
            {0xFE00, 0xFE0F},   {0x200D, 0x200D}, {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F},
            {0xE0100, 0xE01EF},
    };
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const char32_t(&range)[2]) { return c >= range[0] && c <= range[1]; });
}

bool IsRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Whether a cut before `at` would split a character: between the two halves of a code point, before
// a code point that joins the one before it, after a zero-width joiner, or inside a flag (a pair
// of regional indicators).
bool SplitsACharacter(const std::u16string& text, size_t at) {
    if (at == 0 || at >= text.size()) {
        return false;
    }
    if (text[at] >= 0xDC00 && text[at] <= 0xDFFF && text[at - 1] >= 0xD800 &&
        text[at - 1] <= 0xDBFF) {
        return true;
    }
    const char32_t next = CodePointAt(text, at);
    if (JoinsTheOneBefore(next) || CodePointAt(text, CodePointBefore(text, at)) == 0x200D) {
        return true;
    }
    if (!IsRegionalIndicator(next)) {
        return false;
    }
    // Regional indicators pair up from the first of a run: an odd count before the cut leaves a
    // pair's first one alone.
    size_t run = 0;
    for (size_t end = at; end > 0;) {
        const size_t start = CodePointBefore(text, end);
        if (!IsRegionalIndicator(CodePointAt(text, start))) {
            break;
        }
        ++run;
        end = start;
    }
    return run % 2 == 1;
}

std::vector<Slashes> PathsIn(const std::u16string& text) {
    std::vector<Slashes> paths;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!BeginsPath(text, i)) {
            continue;
        }
        Slashes path{i};
        for (size_t at; (at = text.find(u'/', path.back() + 1)) != std::u16string::npos &&
                        !BeginsPath(text, at) && InsideOnePath(text, path.back() + 1, at);) {
            path.push_back(at);
        }
        paths.push_back(path);
        i = path.back();
    }
    return paths;
}

// Where the end a path keeps begins when its last `keptParts` parts are kept; its start when it
// has no more parts than that.
size_t KeptEnd(const Slashes& path, size_t keptParts) {
    return path.size() > keptParts ? path[path.size() - keptParts] : path.front();
}

// Cuts the path out of the text from its start's first `kept` characters to its kept end, as far
// as lets the text fit; true when it fits. When even the root alone does not let it fit, the path
// is cut down to its root and false is given; a path too short to gain from a cut stays whole.
bool CutPath(std::u16string& text, const Slashes& path, size_t keptParts, const Fits& fits) {
    const size_t end = KeptEnd(path, keptParts);
    const size_t root = path.front() + 1;
    // A cut takes more than the mark puts back.
    if (end < root + CUT_MARK_LENGTH + 1) {
        return false;
    }
    auto cut = [&](size_t headEnd) {
        return text.substr(0, headEnd) + CUT_MARK + text.substr(end);
    };
    if (!fits(cut(root))) {
        text = cut(root);
        return false;
    }
    // The longest start that fits: the text only grows with it.
    size_t fitting = root;
    size_t tooLong = end - CUT_MARK_LENGTH;
    while (tooLong - fitting > 1) {
        const size_t middle = fitting + (tooLong - fitting) / 2;
        (fits(cut(middle)) ? fitting : tooLong) = middle;
    }
    // Whole folders' names read better than a name cut short, while one is kept after the root.
    for (size_t k = path.size(); k-- > 1;) {
        if (path[k] + 1 <= fitting) {
            fitting = path[k] + 1;
            break;
        }
    }
    // A name cut short still ends with a whole character: a shorter start fits too.
    while (fitting > root && SplitsACharacter(text, fitting)) {
        --fitting;
    }
    text = cut(fitting);
    return true;
}

} // namespace

std::u16string ShortenPathsToFit(const std::u16string& text, const Fits& fits) {
    if (fits(text)) {
        return text;
    }
    const std::vector<Slashes> paths = PathsIn(text);
    std::u16string shortened;
    for (size_t keptParts : {2, 1}) {
        shortened = text;
        // The longest first: a cut there gains the most and leaves the other paths whole.
        std::vector<size_t> order(paths.size());
        std::iota(order.begin(), order.end(), 0);
        auto cuttable = [&](size_t i) { return KeptEnd(paths[i], keptParts) - paths[i].front(); };
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return cuttable(a) > cuttable(b); });
        for (size_t index : order) {
            // A cut path stays one path, so the paths keep their places in the order.
            const std::vector<Slashes> now = PathsIn(shortened);
            if (index < now.size() && CutPath(shortened, now[index], keptParts, fits)) {
                return shortened;
            }
        }
    }
    return shortened;
}
