// quillora-defaultcfg <data/Default/Norvik.cfg> [data/Default/Brush.cfg]: writes the factory main
// settings file from the settings model, and the factory brush presets (run by hand after
// changing Settings.rows; the output is committed).
#include "params/DefaultSettingsFile.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: quillora-defaultcfg Norvik.cfg [Brush.cfg]\n");
        return 2;
    }
    auto write = [](const char* fileName, const std::string& text) {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        return bool(out);
    };
    if (!write(argv[1], quillora::DefaultSettingsFileText())) return 1;
    return argc == 3 && !write(argv[2], quillora::FactoryBrushSetText()) ? 1 : 0;
}
