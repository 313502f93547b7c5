// Numbers as files write them: decimals, settings texts, stroke-file lines, scrambled keys,
// hexadecimal and version strings. A number read is finite.

#include "FuzzInput.h"
#include "foundation/Formatting.h"
#include "foundation/QuilloraError.h"
#include "input/StrokeFrame.h"
#include "params/SettingsModel.h"

#include <cmath>

using namespace quillora;

// Feeds one input to each number parser in turn, with a separate try block for each one that may
// refuse by throwing, so a refusal never keeps the later parsers from running.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::Text(data, size);
    double value = 0;
    // Neither call sits in a try block: an exception from either ends the run as a finding.
    if (ParseDecimal(text, value)) QUILLORA_FUZZ_CHECK(std::isfinite(value));
    if (ParseSettingText(text, value)) QUILLORA_FUZZ_CHECK(std::isfinite(value));
    try {
        (void)HexStringToBytes(text);
    } catch (const EQuilloraError&) {
    }
    try {
        (void)VersionStringToNumber(text);
    } catch (const EQuilloraError&) {
    }
    try {
        (void)DecryptString(text, 719);
    } catch (const EQuilloraError&) {
    }
    for (const bool oldVersion : {false, true}) {
        TStrokeFrame frame;
        try {
            (void)ReadStrokeFrameLine(text, oldVersion, frame);
            // The call's result is dropped, so Params must be finite whatever it returned, unless
            // it threw.
            for (float p : frame.Params) QUILLORA_FUZZ_CHECK(std::isfinite(p));
            (void)RoundParam(frame.Params[0]);
        } catch (const EStrokeFileError&) {
        }
    }
    return 0;
}
