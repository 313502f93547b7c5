// quillora-defaultcfg <data/Default/Norvik.cfg> [data/Default/Brush.cfg]: writes the factory main
// settings file from the settings model, and the factory brush presets (run by hand after
// changing Settings.rows; the output is committed).
#include "params/DefaultSettingsFile.h"

#include <cstdio>
#include <cstring>
#include <fstream>

int main(int argc, char** argv)
{
    const char* usage = "usage: quillora-defaultcfg Norvik.cfg [Brush.cfg]\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    // An option is never taken for a file name: writing "--help" or "-x" into the working folder
    // would leave a stray settings file behind.
    bool option = false;
    for (int i = 1; i < argc; ++i) option = option || argv[i][0] == '-';
    if ((argc != 2 && argc != 3) || option) {
        std::fputs(usage, stderr);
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
