#include <cstdio>

#include "foundation/GlobalPaths.h"
#include "foundation/Version.h"

int main()
{
    using namespace quillora;
    std::printf("%s %s (built %s)\n", ProgramName().c_str(), ProgramVersion().c_str(), BuildDateText().c_str());
    return 0;
}
