/* A library whose initialiser changes the floating-point rounding mode, as some device
   libraries do; the loader must undo it. */
#include <fenv.h>

static int RoundingSet = -1;

__attribute__((constructor)) static void ChangeRounding(void)
{
    fesetround(FE_UPWARD);
    RoundingSet = fegetround();
}

int FpModuleRoundingSet(void) { return RoundingSet; }
