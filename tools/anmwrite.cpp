// anmwrite <description file> <output.anm>: writes an ANM animation set from its text description
// (the statements are listed in tools/anm/AnmWriter.h).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/anm/AnmWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: anmwrite <description file> <output.anm>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "anmwrite: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<AnmSourceAnimation> animations;
    std::string error;
    if (!ParseAnmDescription(text.str(), animations, error)) {
        std::fprintf(stderr, "anmwrite: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!SaveAnmSet(argv[2], animations)) {
        std::fprintf(stderr, "anmwrite: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
