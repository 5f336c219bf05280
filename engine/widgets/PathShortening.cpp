#include "engine/widgets/PathShortening.h"

#include <algorithm>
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
