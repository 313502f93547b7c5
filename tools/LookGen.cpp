// quillora-lookgen DIR: writes the look gallery's scenes (tools/LookScenes.h) as stroke
// recordings DIR/<name>.qst, and DIR/scenes.txt with one "name<TAB>label" line each, for
// tools/look-gallery to render and label.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "LookScenes.h"

int main(int argc, char** argv)
{
    using namespace quillora;
    if (argc != 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        std::fputs("Usage: quillora-lookgen DIR\nWrites the look gallery's scenes as DIR/<name>.qst and DIR/scenes.txt.\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        std::ofstream list(dir / "scenes.txt");
        for (const look::TScene& scene : look::Scenes()) {
            TRecordingWriter d;
            scene.Make(d);
            d.Write((dir / (std::string(scene.Name) + ".qst")).string());
            list << scene.Name << '\t' << scene.Label << '\n';
        }
        // Single passes of chosen colours, measured by the look tests, not shown in the gallery.
        for (const look::TChosenColour& c : look::ChosenColours) {
            std::ofstream pass(dir / (std::string("pass-") + c.Name + ".qst"), std::ios::binary);
            pass << look::ColourPassText(c);
            if (!pass) throw std::runtime_error("cannot write the pass of " + std::string(c.Name));
        }
        if (!list) throw std::runtime_error("cannot write " + (dir / "scenes.txt").string());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillora-lookgen: %s\n", e.what());
        return 1;
    }
}
