#include <cstdio>

#include "foundation/Version.h"

int main()
{
    using namespace quillora;
    std::printf("%s %s (built %s)\n", ProgramName().c_str(), ProgramVersion().c_str(), BuildDate().c_str());
    return 0;
}
