// quillora-defaultcfg <data/Default/Norvik.cfg>: writes the factory main settings file from the
// settings model (run by hand after changing Settings.rows; the output is committed).
#include "params/DefaultSettingsFile.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillora-defaultcfg OUT.cfg\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << quillora::DefaultSettingsFileText();
    out.close();
    return out ? 0 : 1;
}
