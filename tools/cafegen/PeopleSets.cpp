/*
 * Builds the sprite sheets of the people, of the things they hold and of the props from nodes of
 * the art catalogue. Each builder checks its node first, then opens an animation on a
 * SheetBuilder, paints every frame on a fresh canvas, adds it and closes the animation before the
 * next. The people's animations come from fixed tables, whose rows pair a name and timing with a
 * function that sets the pose for a moment of the animation. The finished sheets reach the sample
 * files only through the Emit call at the end, so a builder that returns false has written nothing
 * and has put the reason in `error`.
 */
#include <cmath>
#include <vector>

#include "tools/cafegen/ArtSets.h"
#include "tools/cafegen/FigurePainter.h"
#include "tools/cafegen/PropPainter.h"
#include "tools/cafegen/SheetBuilder.h"

namespace {

// One row of an animation table. The name ends the full animation name, after the part, skin and
// facing; the rate and mode go to the SheetBuilder unchanged.
struct PersonAnim {
    const char* name;
    int frames;
    int fps;
    int mode;
    // A plain function pointer, so the lambdas in the tables must capture nothing. The phase
    // starts at 0 and stays below 1, and the pose arrives fresh for each frame, so a function sets
    // only what differs from the defaults.
    void (*pose)(Pose& pose, double phase);
};

void Breathe(Pose& p, double t) { p.breathe = t; }
void Walk(Pose& p, double t) { p.walk = t; }

// In these rows "full" goes with carryFirst and "second" with carrySecond. BuildHeldSet repeats
// four of these names for the things in the hands, so a renamed row must be renamed there too.
const PersonAnim BOSS_ANIMS[] = {
        {"boss_move_empty", 8, 12, 0, Walk},
        {"boss_move_second", 8, 12, 0,
         [](Pose& p, double t) {
             p.walk = t;
             p.carrySecond = true;
         }},
        {"boss_move_full", 8, 12, 0,
         [](Pose& p, double t) {
             p.walk = t;
             p.carryFirst = true;
         }},
        {"boss_move_full_second", 8, 12, 0,
         [](Pose& p, double t) {
             p.walk = t;
             p.carryFirst = p.carrySecond = true;
         }},
        {"boss_idle_empty1", 4, 4, 0,
         [](Pose& p, double t) {
             p.breathe = t;
             p.mood = Mood::Happy;
         }},
        {"boss_idle_empty2", 6, 6, 0,
         [](Pose& p, double t) {
             p.breathe = t;
             // Six frames have the phases 0, 0.17, 0.33, 0.5, 0.67 and 0.83, so the hand goes up
             // on the third frame and stays there to the last.
             p.handOnChin = t > 0.3;
             p.mood = Mood::Thinking;
         }},
        {"boss_idle_second", 4, 4, 0,
         [](Pose& p, double t) {
             p.breathe = t;
             p.carrySecond = true;
         }},
        {"boss_idle_full", 4, 4, 0,
         [](Pose& p, double t) {
             p.breathe = t;
             p.carryFirst = true;
         }},
        {"boss_idle_full_second", 4, 4, 0,
         [](Pose& p, double t) {
             p.breathe = t;
             p.carryFirst = p.carrySecond = true;
         }},
};

// Fades the figure while it walks. With the eight frames of the go_ rows the last phase is 0.875,
// so alpha ends at 1 - 0.875 * 0.9 = 0.2125 and the figure is still faintly there on the last
// frame.
void Leave(Pose& p, double t) {
    p.walk = t;
    p.alpha = 1 - t * 0.9;
}

// Serves both "client" and "client_sit". The rows say nothing of sitting: BuildPeopleSet sets it
// before the pose function runs and takes it back for the rows that walk.
const PersonAnim CLIENT_ANIMS[] = {
        {"direct_green", 6, 10, 1,
         [](Pose& p, double t) {
             p.wave = t;
             p.mood = Mood::Happy;
         }},
        {"direct_yellow", 6, 10, 1,
         [](Pose& p, double t) {
             p.wave = t;
             p.mood = Mood::Calm;
         }},
        {"idle_green", 4, 4, 0,
         [](Pose& p, double t) {
             p.breathe = t;
             p.mood = Mood::Happy;
         }},
        {"idle_yellow", 4, 4, 0, Breathe},
        {"discontent", 4, 4, 0,
         [](Pose& p, double t) {
             p.breathe = t;
             p.armsCrossed = true;
             p.mood = Mood::Unhappy;
         }},
        {"scandal", 6, 10, 1,
         [](Pose& p, double t) {
             p.armsUp = t;
             p.mood = Mood::Angry;
             p.shakeX = std::sin(t * 6 * M_PI) * 2;
         }},
        {"idle_thinking", 4, 4, 0,
         [](Pose& p, double t) {
             p.breathe = t;
             p.handOnChin = true;
             p.mood = Mood::Thinking;
         }},
        {"eating_process", 6, 6, 0,
         [](Pose& p, double t) {
             p.eat = t;
             p.mood = Mood::Happy;
         }},
        {"go_happy", 8, 10, 1,
         [](Pose& p, double t) {
             Leave(p, t);
             p.mood = Mood::Happy;
         }},
        {"go_unhappy", 8, 10, 1,
         [](Pose& p, double t) {
             Leave(p, t);
             p.mood = Mood::Unhappy;
         }},
        {"go_sitting", 8, 10, 1, Leave},
};

void Cook(Pose& p, double t) {
    p.work = t;
    p.mood = Mood::Calm;
}

const PersonAnim WORKER_ANIMS[] = {
        {"idle_green", 4, 4, 0,
         [](Pose& p, double t) {
             p.breathe = t;
             p.mood = Mood::Happy;
         }},
        {"idle_red", 4, 4, 0,
         [](Pose& p, double t) {
             p.breathe = t;
             p.slumped = true;
             p.mood = Mood::Tired;
         }},
        {"idle_broken_workplace", 4, 4, 0,
         [](Pose& p, double t) {
             p.breathe = t;
             p.armsCrossed = true;
             p.mood = Mood::Unhappy;
         }},
        {"switch_idle", 4, 8, 1, Breathe},
        {"switch_work", 4, 8, 1, Cook},
        {"ready_green_begin", 4, 8, 1,
         [](Pose& p, double t) {
             p.wave = t;
             p.mood = Mood::Happy;
         }},
        {"ready_green_end", 4, 8, 1,
         [](Pose& p, double t) {
             p.breathe = t;
             p.mood = Mood::Happy;
         }},
        {"ready_green_action", 6, 8, 0,
         [](Pose& p, double t) {
             p.wave = t;
             p.mood = Mood::Happy;
         }},
        {"cooking_idle", 4, 6, 0, Cook},
        {"cooking_process_01", 6, 8, 0, Cook},
        {"cooking_process_02", 6, 10, 0, Cook},
        {"cooking_process_03", 6, 12, 0, Cook},
        {"direct_character", 4, 8, 1,
         [](Pose& p, double t) {
             p.wave = t;
             p.mood = Mood::Happy;
         }},
};

// Takes the row count from the array's type, so a row added to a table is picked up with no count
// to keep in step.
template <size_t N>
std::vector<PersonAnim> ListOf(const PersonAnim (&anims)[N]) {
    return std::vector<PersonAnim>(anims, anims + N);
}

// Reads a colour written in hex, so "ff8000" gives 0xFF8000. The fallback covers only an absent
// attribute: one that is present must start with a hex number, as std::stoul throws on text it
// cannot convert.
uint32_t HexAttr(const pugi::xml_node& node, const char* name, uint32_t fallback) {
    pugi::xml_attribute attr = node.attribute(name);
    return attr ? static_cast<uint32_t>(std::stoul(attr.value(), nullptr, 16)) : fallback;
}

// Passes each colour's current value as the fallback, so a colour the node leaves out keeps
// FigureLook's own default. The apron is the exception and falls back to 0.
FigureLook LookOf(const pugi::xml_node& node) {
    FigureLook look;
    look.skin = HexAttr(node, "tone", look.skin);
    look.hair = HexAttr(node, "hair", look.hair);
    look.top = HexAttr(node, "top", look.top);
    look.bottom = HexAttr(node, "bottom", look.bottom);
    look.apron = HexAttr(node, "apron", 0);
    look.hat = node.attribute("hat").as_int(0);
    look.hairStyle = node.attribute("hair_style").as_int(0);
    look.build = node.attribute("build").as_double(1.0);
    look.height = node.attribute("height").as_double(1.0);
    return look;
}

// Where a hand holds its things in a facing: the first hand is the figure's right.
void HandAt(int facing, bool first, double& x, double& y) {
    // Facings are eighths of a turn. Facing 0 gives side 0 and front -1, facing 2 gives side 1 and
    // front about 0, facing 4 gives side 0 and front 1.
    double angle = facing * M_PI / 4;
    double side = std::sin(angle), front = -std::cos(angle);
    double sign = first ? 1 : -1;
    // The hands are 19 pixels from the middle at facings 0 and 4, and 13 in the side views, where
    // both also shift 10 towards the facing. At facing 0 the first hand is at the middle - 19, at
    // facing 2 at the middle + 23. The limit of -0.1 instead of 0 matters at facings 2 and 6,
    // where the cosine is only a rounding error whose sign would otherwise decide the mirroring.
    x = FIGURE_WIDTH / 2.0 + sign * (13 + 6 * (1 - std::fabs(side))) * (front < -0.1 ? -1 : 1) +
        side * 10;
    y = FIGURE_FEET_Y - 58 + (front < -0.1 ? -4 : 0);
}

} // namespace

// Splits at spaces, tabs and line feeds. A run of them gives no empty words, and blank text gives
// an empty list, which BuildHeldSet refuses and BuildPropSet replaces by one empty name.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n') {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no separator after it, so the loop has not stored it yet.
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

bool BuildPeopleSet(const pugi::xml_node& node, SampleFiles& out, std::string& error) {
    std::string part = node.attribute("part").value();
    std::string kind = node.attribute("kind").value();
    std::vector<PersonAnim> anims;
    if (kind == "boss") {
        anims = ListOf(BOSS_ANIMS);
    } else if (kind == "worker") {
        anims = ListOf(WORKER_ANIMS);
    } else if (kind == "client" || kind == "client_sit") {
        anims = ListOf(CLIENT_ANIMS);
    } else {
        error = "art\\catalogue.xml: people \"" + part + "\": unknown kind \"" + kind + "\"";
        return false;
    }
    if (part.empty() || !node.child("look")) {
        error = "art\\catalogue.xml: people \"" + part + "\": needs a part name and a look";
        return false;
    }
    SheetBuilder sheets("images\\anm\\" + part);
    // Each look repeats all facings and animations under its own skin, so the looks of one part
    // need different "skin" values to get different names. A client look makes 8 * 11 = 88
    // animations with 8 * 64 = 512 frames.
    for (pugi::xml_node lookNode : node.children("look")) {
        FigureLook look = LookOf(lookNode);
        std::string skin = lookNode.attribute("skin").value();
        for (int facing = 0; facing < 8; ++facing) {
            for (const PersonAnim& anim : anims) {
                sheets.BeginAnimation(part + skin + FacingName(facing) + anim.name, FIGURE_WIDTH,
                                      anim.mode, anim.fps);
                for (int f = 0; f < anim.frames; ++f) {
                    Canvas canvas(FIGURE_WIDTH, FIGURE_HEIGHT);
                    Pose pose;
                    pose.sitting = kind == "client_sit";
                    // Dividing by the count and not by the count less one keeps the last frame
                    // short of phase 1: eight frames run from 0 to 0.875. A cyclic pose then
                    // doesn't show the same moment twice when it starts again.
                    anim.pose(pose, static_cast<double>(f) / anim.frames);
                    // Nobody walks seated, so a seated guest stands up for the go_ animations. The
                    // test must follow the pose function, which sets `walk`, and must count 0 as
                    // walking, since that is the phase of a walk's first frame.
                    if (pose.walk >= 0 && pose.sitting) {
                        pose.sitting = false;
                    }
                    DrawFigure(canvas, look, facing, pose);
                    sheets.AddFrame(canvas);
                }
                sheets.EndAnimation();
            }
        }
    }
    sheets.Emit(out, "data", "anm\\" + part + ".anm");
    return true;
}

// Makes one still picture for each facing, hand state and mask: three masks give 8 * 4 * 3 = 96
// animations. The canvas has the size of a figure's frame, so the place HandAt gives is in the
// same coordinates as the figure.
bool BuildHeldSet(const pugi::xml_node& node, SampleFiles& out, std::string& error) {
    std::string part = node.attribute("part").value();
    std::vector<std::string> masks = Words(node.attribute("masks").value());
    if (part.empty() || masks.empty()) {
        error = "art\\catalogue.xml: held \"" + part + "\": needs a part name and masks";
        return false;
    }
    // The order matters: the loop takes the first two names for the first hand and the last two
    // for the second.
    const char* suffixes[4] = {"boss_move_full", "boss_idle_full", "boss_move_second",
                               "boss_idle_second"};
    SheetBuilder sheets("images\\anm\\" + part);
    for (int facing = 0; facing < 8; ++facing) {
        for (int s = 0; s < 4; ++s) {
            bool first = s < 2;
            double x = 0, y = 0;
            HandAt(facing, first, x, y);
            for (const std::string& mask : masks) {
                sheets.BeginAnimation(part + FacingName(facing) + mask + suffixes[s], FIGURE_WIDTH,
                                      0, 0);
                Canvas canvas(FIGURE_WIDTH, FIGURE_HEIGHT);
                PaintProduct(canvas, mask, x, y, 0.8);
                sheets.AddFrame(canvas);
                sheets.EndAnimation();
            }
        }
    }
    sheets.Emit(out, "data", "anm\\" + part + ".anm");
    return true;
}

bool BuildPropSet(const pugi::xml_node& node, SampleFiles& out, std::string& error) {
    std::string part = node.attribute("part").value();
    std::string painter = node.attribute("painter").value();
    int width = node.attribute("width").as_int(0);
    int height = node.attribute("height").as_int(0);
    std::string where = "art\\catalogue.xml: prop \"" + part + "\"";
    // A width or height that is absent or no number reads as 0 and is refused here, before any
    // canvas is made.
    if (part.empty() || width <= 0 || height <= 0 || width > 2048 || height > 2048) {
        error = where + ": needs a part name and a size between 1 and 2048";
        return false;
    }
    std::vector<std::string> skins = Words(node.attribute("skins").value());
    std::vector<std::string> orients = Words(node.attribute("orients").value());
    // One empty name makes the loops below run once and adds nothing to the animation's name.
    // Without it a prop with no skins or no orients would get no animations.
    if (skins.empty()) {
        skins.push_back("");
    }
    if (orients.empty()) {
        orients.push_back("");
    }
    SheetBuilder sheets("images\\anm\\" + part);
    for (const std::string& skin : skins) {
        for (const std::string& orient : orients) {
            for (const std::string& spec : Words(node.attribute("anims").value())) {
                // name[:frames[:fps[:mode]]]
                std::vector<std::string> fields;
                size_t start = 0;
                while (true) {
                    size_t colon = spec.find(':', start);
                    // At the last field `colon` is npos, so the length is far too large and substr
                    // cuts it at the end of the text. "open:6:12" gives "open", "6" and "12".
                    fields.push_back(spec.substr(start, colon - start));
                    if (colon == std::string::npos) {
                        break;
                    }
                    start = colon + 1;
                }
                // A bare name is one frame with rate 0 and mode 0. std::atoi gives 0 for text that
                // is no number, so "open:x" and "open::12" fail the check on the frames below.
                int frames = fields.size() > 1 ? std::atoi(fields[1].c_str()) : 1;
                int fps = fields.size() > 2 ? std::atoi(fields[2].c_str()) : 0;
                int mode = fields.size() > 3 ? std::atoi(fields[3].c_str()) : 0;
                if (fields[0].empty() || frames < 1 || frames > 64 || mode < 0 || mode > 2) {
                    error = where + ": bad animation \"" + spec + "\"";
                    return false;
                }
                sheets.BeginAnimation(part + skin + orient + fields[0], width, mode, fps);
                for (int f = 0; f < frames; ++f) {
                    Canvas canvas(width, height);
                    PropFrame what{painter,
                                   fields[0],
                                   f,
                                   frames,
                                   node.attribute("segments").as_int(1),
                                   node.attribute("look").as_int(1)};
                    // A false result is taken to mean that the painter's name is unknown. It ends
                    // the whole set, including the animations already added to `sheets`.
                    if (!PaintProp(canvas, what)) {
                        error = where + ": unknown painter \"" + painter + "\"";
                        return false;
                    }
                    sheets.AddFrame(canvas);
                }
                sheets.EndAnimation();
            }
        }
    }
    sheets.Emit(out, "data", "anm\\" + part + ".anm");
    return true;
}
