// What a window says, whatever toolkit draws it: the error box's text rule and the status
// strip's texts. Texts are UTF-8; names in them are shown, never obeyed (see ShownName):
// control characters and bytes that are not UTF-8 appear as \xHH.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace quarvel {

// The title of a program whose executable is at path (UTF-8): its file name cut at the
// first period, every character after the first in lowercase ("TOOL.V2.EXE" gives "Tool").
// Lowercase here covers the Latin, Greek and Cyrillic capitals; other characters stay.
std::string ApplicationTitle(const std::string& executablePath);

// An error message as the error box shows it: with a period added when the message is
// not empty and its last character's code is above the period's.
std::string ErrorBoxText(const std::string& message);

// The message of a failure, for the error box and the status strip, names shown.
std::string FailureMessage(const std::exception_ptr& failure);

// 12345 as "12,345".
std::string WithThousands(std::uint64_t number);

// The status strip after a conversion.
std::string SavedStatus(const std::string& listingPath, std::uint64_t bytes);
// ... when the listing was saved but the text area could not take all of it.
std::string SavedNotAllShownStatus(const std::string& listingPath, std::uint64_t bytes,
                                   const std::exception_ptr& displayFailure);
// ... when it failed: for an input that changed while it was read, what that means for the
// listing shown; else the error box's text, naming the file.
std::string FailedStatus(const std::string& inputPath, const std::exception_ptr& failure);
// ... when it was cancelled, with how many more files of a queue were not converted.
std::string CancelledStatus(int filesNotConverted);

// What the progress shows beside the bar while file `number` (from 1) of `count` converts:
// "2 of 3: rom.bin"; nothing for a single file.
std::string QueuePosition(int number, int count, const std::string& path);

} // namespace quarvel
