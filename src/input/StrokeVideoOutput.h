#pragma once
// What the stroke recorder needs of the video writer that captures a playback: the writer
// (with its file and compression dialogs) implements it in the window layer.

#include <string>

namespace quillora {

class IStrokeVideoOutput {
public:
    virtual ~IStrokeVideoOutput() = default;
    // Frame size in pixels; the writer rounds it down to its block size.
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    // Asks for the file (starting in initialDir) and opens it: false when the user cancelled;
    // any failure is raised.
    virtual bool CreateAVIFile(const std::string& initialDir) = 0;
    // Closes the file; with userAbort the file is deleted.
    virtual void CloseAVIFile(bool userAbort) = 0;
};

} // namespace quillora
