#pragma once
// The rules of the words the player reads (cfg\loc.xml), checked against the play:
// - one word for one thing: every text calls a thing of the café by the one word the others use
//   (a guest, never a client; the bucket of the wash stand, never a cloth; the bonus row, never
//   the top row; a product, never a thing);
// - the words of a day name what the day brings: a career day's book line ("breif_l<day>") and
//   briefing ("breif_text_l%02d"), the tutorial's hints on day 1 ("tutorial<n>") and a survival
//   café's briefing ("ebreif_text_l%02d") name only the kinds of guest (lady, gent, student) and
//   the products (cake, coffee, sandwich, juice) its level brings; and a sentence that names
//   guests and products together pairs them as the level does: each product named is wished by
//   a guest of a kind named, and each kind named wishes a product named.
// - the boxes the escape menu asks with in a career day and in survival alike ("restlvl",
//   "exitmenu") speak of neither a day nor a run or stage;
// - the help page that explains the bonus row ("lbl_help<n>" naming it) names every kind of item
//   (coin, sponge, snowflake, heart, lightning bolt) a level's row can bring: one with a weight
//   above 0 in the level's "partparams".
// What a level brings is read from its events: the clients of its time points and their orders,
// and for survival the clients of its stages' templates with the orders of their order
// templates. Each broken rule is reported with the text's id.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

class WordRules {
public:
    using Report = std::function<void(const std::string& file, const std::string& element,
                                      const std::string& what)>;
    // The root element of a level document ("cfg\l1.xml"), or none when the data lacks it.
    using LevelRoot = std::function<pugi::xml_node(const std::string& file)>;

    WordRules(const pugi::xml_node& locRoot, LevelRoot levels, Report report);
    void Run();

    // The kinds of guest a level brings, each with the products it wishes (bit k: the product of
    // the mask's k-th character).
    static std::map<std::string, unsigned> GuestWishes(const pugi::xml_node& level);

    // The words of a text in lower case: runs of letters and digits (any character beyond ASCII
    // counts as a letter).
    static std::vector<std::string> Words(const std::string& text);
    // Whether the words of `phrase` stand in a run among `words` (a text's Words).
    static bool HoldsPhrase(const std::vector<std::string>& words, const std::string& phrase);
    // The characters of an order's mask, one for each product.
    static constexpr int PRODUCT_COUNT = 4;
    // The products of an order's mask (bit k: its k-th character; "1000" a cake, "0100" a
    // coffee, "0010" a sandwich, "0001" a juice); none for anything else ("sit").
    static unsigned MaskBits(const std::string& name);
    // The product of bit k of a mask ("cake", "coffee", "sandwich", "juice").
    static const char* ProductName(int bit);
    // The kind of guest (a client type: "lady", "gent", "student") a word names ("ladies",
    // "gentleman", ...), or null.
    static const char* GuestOfWord(const std::string& word);

private:
    void CheckOneWord();
    // The escape menu's boxes, asked in both modes, name neither mode's own words.
    void CheckBothModes();
    // The help page of the bonus row names every kind of item the row of some level brings.
    void CheckRowHelp();
    // The text `id`, if the data has it, against what the level `file` brings.
    void CheckDayWords(const std::string& id, const std::string& file);

    std::map<std::string, std::string> texts_;
    LevelRoot levels_;
    Report report_;
};
