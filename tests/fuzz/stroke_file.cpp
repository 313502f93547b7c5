// Stroke files: any text is read or refused with EStrokeFileError; what was read writes back as
// text that reads as the same frames after one round (numbers settle at five decimals).

#include "FuzzInput.h"
#include "input/StrokeFile.h"

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TStrokeFrameList frames;
    try {
        frames = ParseStrokeFileText(fuzz::Text(data, size), "fuzz");
    } catch (const EStrokeFileError&) {
        return 0;
    }
    if (frames.Empty()) return 0;
    const TStrokeFrameList once = ParseStrokeFileText(StrokeFileText(frames, 0, frames.Count() - 1, "t"), "once");
    const TStrokeFrameList twice = ParseStrokeFileText(StrokeFileText(once, 0, once.Count() - 1, "t"), "twice");
    QUILLORA_FUZZ_CHECK(once.Count() == frames.Count());
    QUILLORA_FUZZ_CHECK(twice == once);
    return 0;
}
