// What a window says, whatever toolkit draws it: the error box's text rule and the status
// strip's texts. Texts are UTF-8; names in them are shown, never obeyed (see ShownName):
// control characters and bytes that are not UTF-8 appear as \xHH.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace quarvel {

// The title of a program whose executable is at path (UTF-8): its file name cut at the
// first period, every character after the first in lowercase ("TOOL.V2.EXE" gives "Tool").
// Lowercase here covers the Latin, Greek and Cyrillic capitals; other characters stay.
std::string ApplicationTitle(const std::string& executablePath);

// An error message as the error box shows it: with a period added when the message is
// not empty and its last character's code is above the period's.
std::string ErrorBoxText(const std::string& message);

// Why a listing's showing stopped short of its end while memory was still left: the text
// area would have needed more than the memory to spare allows it.
inline constexpr const char* kTooLongToShow = "too long for the memory left";

// The message of a failure, for the error box and the status strip, names shown.
std::string FailureMessage(const std::exception_ptr& failure);

// 12345 as "12,345".
std::string WithThousands(std::uint64_t number);

// A status strip's text with the path apart: where the strip is too narrow, only the path
// is shortened, so that what happened, the byte count and the reason stay whole.
struct StatusText {
    std::string before, path, after;
    std::string Whole() const { return before + path + after; }
    friend bool operator==(const StatusText&, const StatusText&) = default;
};

// The status strip after a conversion.
StatusText SavedStatus(const std::string& listingPath, std::uint64_t bytes);
// ... when the listing was saved but the text area could not take all of it.
StatusText SavedNotAllShownStatus(const std::string& listingPath, std::uint64_t bytes,
                                  const std::exception_ptr& displayFailure);
// ... with a saved listing's label note (see LabelNameOf) added, and how to choose a name.
StatusText WithLabelNote(StatusText status, const std::string& labelNote);
// ... when it failed: for an input that changed while it was read, what that means for the
// listing shown; else the error box's text, naming the file.
StatusText FailedStatus(const std::string& inputPath, const std::exception_ptr& failure);
// ... with the folders given with the files named, which are not converted: "...; folders
// not converted: photos, docs"; the text alone when status is empty (only folders given),
// status as it is when there are none.
StatusText WithFoldersNotConverted(StatusText status, const std::vector<std::string>& folders);
// ... when it was cancelled, with how many more files of a queue were not converted.
StatusText CancelledStatus(int filesNotConverted);

// What became of one file of a run of several.
struct FileVerdict {
    std::string path;          // the input
    bool saved = false;        // its listing is in place
    std::string reason;        // why it was not converted, or not all of it shown; else empty
    std::string statusLine;    // its own status, whole
    bool labelsDiffer = false; // its labels could not hold its name as it is
};
// The strip after a run of several files: "3 of 4 saved; not converted: nope.bin (File not
// found)", with "; not all shown: big.bin (Out of memory)" for listings saved but not all
// shown, and "; labels differ from the name: 日本.bin" for names the labels could not hold.
// Files of the run that never started count as not converted.
StatusText RunSummary(const std::vector<FileVerdict>& files, int count);

// The strip's text within width, as measure (the width of a UTF-8 text) finds it: whole
// where it fits; else the path shortened in its middle with "\u2026" and the rest whole;
// where even that does not fit, the path is the ellipsis alone and the toolkit cuts the end.
std::string FitStatus(const StatusText& status, int width,
                      const std::function<int(const std::string&)>& measure);

// What the progress shows beside the bar while file `number` (from 1) of `count` converts:
// "2 of 3: rom.bin"; nothing for a single file.
std::string QueuePosition(int number, int count, const std::string& path);

// What the progress shows once the listing is saved and its text is still on its way to
// the text area: "Saved rom.bin.hex; showing 45%".
std::string ShowingProgress(const std::string& listingPath, int percent);

// What assistive technology (a screen reader) is told the window's parts are: the text
// area's name and description, never its content, and the names of the progress bar and
// the status strip.
inline constexpr const char* kListingAccessibleName = "Listing";
inline constexpr const char* kListingAccessibleDescription =
    "The hex listing of the file converted last, as saved beside it";
inline constexpr const char* kProgressAccessibleName = "Conversion progress";
inline constexpr const char* kStatusAccessibleName = "Status";

// The progress bar's name for assistive technology: what the bar says ("2 of 3: rom.bin  45%",
// "Waiting for data from fifo"), its plain name while it says nothing. A screen reader reads
// no text beside a bar's value, only its name.
std::string ProgressAccessibleName(const std::string& progressText);

} // namespace quarvel
