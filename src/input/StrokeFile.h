#pragma once
// Stroke files (.qst: a text file of frame lines under a five-line header) and painting
// recordings (.qpt: a ZIP archive holding a stroke file and a copy of the user's settings
// folder). Every reader validates all of a file before it hands back a frame list; every
// writer writes beside the target and renames over it only when the whole file is written.

#include <cstdint>
#include <string>
#include <string_view>

#include "input/StrokeFrame.h"

namespace quillora {

inline constexpr std::string_view StrokeFileHeaderLine = "# Quillora Stroke File v0.6";

// Limits of what a reader accepts; beyond them a file is damaged or hostile, not a recording.
inline constexpr std::int64_t MaxStrokeFileBytes = std::int64_t(256) << 20;   // about three hours of frames
inline constexpr std::int64_t MaxSettingsEntryBytes = std::int64_t(16) << 20;
inline constexpr std::int64_t MaxSettingsTotalBytes = std::int64_t(64) << 20;
inline constexpr std::int64_t MaxArchiveEntries = 4096;
// The memory a recording's frames may take (TStrokeFrameList's compact form, counted from the
// text before anything is allocated): hours of painting take a tenth of it.
inline constexpr std::int64_t MaxRecordingFrameBytes = std::int64_t(256) << 20;

// True for a first line of the 0.3 or 0.4 layout, whose poses are stored x, y, z.
bool IsOldStrokeFileVersion(std::string_view firstLine);

// The whole text of a stroke file: the five header lines (recordTime on the second) and the
// lines of frames startFrame..EndFrame, every line ending in CR LF. A range starting beyond
// frame 1 begins one frame earlier, so the in-air pose before a selected stroke comes along.
// Indices are bounded to the list.
std::string StrokeFileText(const TStrokeFrameList& frames, int startFrame, int endFrame, std::string_view recordTime);
// Local time as "yyyy-mm-dd hh:nn:ss", the record-time text of new files.
std::string StrokeFileRecordTime();

// Parses a stroke file's text into a new list; throws EStrokeFileError naming source and the
// line at the first bad line, or naming the limit when the frames would take more than
// MaxRecordingFrameBytes (then before allocating them).
TStrokeFrameList ParseStrokeFileText(std::string_view text, std::string_view source);
// Reads and parses a stroke file; throws EStrokeFileError (missing, too large, malformed).
TStrokeFrameList ReadStrokeFile(const std::string& fileName);

// Writes text to a temporary file in fileName's folder and renames it over fileName; on any
// failure throws EStrokeFileError and fileName is as it was.
void WriteStrokeFile(const std::string& fileName, std::string_view text);

// The stroke entry of a painting recording: the archive's file name with the extension ".QST".
std::string PaintingRecordingStrokeEntry(const std::string& archiveFileName);

// Writes a painting recording: "Settings/<name>" for every regular file directly inside
// settingsFolder ("" packs none), and strokeText as the stroke entry, all deflated. The
// archive replaces fileName only once complete; nothing else beside it is touched. Throws
// EStrokeFileError "Error saving <file>: <cause> [<error class>]".
void WritePaintingRecording(const std::string& fileName, const std::string& settingsFolder, std::string_view strokeText);

// Reads a painting recording: parses its stroke entry (the one named after the archive, else
// its only root ".QST" entry) and writes its settings entries into the existing folder
// settingsFolder. Entry names are checked first: an absolute name or one with a ".." part
// refuses the whole archive before anything is written; other entries are ignored. Sizes are
// capped, and every settings entry is read before the first is written, so an archive refused
// for its sizes writes nothing either. Throws EStrokeFileError.
TStrokeFrameList ReadPaintingRecording(const std::string& fileName, const std::string& settingsFolder);

} // namespace quillora
