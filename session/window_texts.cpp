/*
 * Builds the words a window shows, from paths, counts and failures, and keeps no state between
 * calls. A status travels as three parts: one function makes it, others may lengthen its last
 * part, and FitStatus joins the parts for display, giving up characters of the path alone.
 * Failures arrive as exception pointers and are rethrown here to choose the wording, so these
 * pointers must not be null. Paths put into a status or a progress text go through ShownName
 * first, the shorter texts with just the file name.
 */
#include "session/window_texts.h"

#include "engine/shown_name.h"
#include "platform/errors.h"
#include "platform/path.h"

#include <new>
#include <string_view>
#include <vector>

namespace quarvel {
namespace {

// Small letters are these capitals' code points plus a fixed step, or the next code point
// where capitals and small letters alternate.
char32_t ToLower(char32_t c) {
    // The excluded codes inside these ranges are no capitals: 0xD7 is the multiplication sign and
    // 0x3A2 is unassigned. É, 0xC9, becomes 0xE9.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    // 0x130, the dotted capital I, is left alone: setting its low bit would give 0x131, the
    // dotless small i, a different letter.
    if ((c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177))
        return c | 1; // capital even, small odd
    // Adding the low bit moves an odd capital up by one, 0x139 to 0x13A, and leaves an even small
    // letter where it is.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return c + (c & 1); // capital odd, small even
    if (c == 0x178)
        return 0xFF;
    return c;
}

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Every letter above is one byte or two in UTF-8, and stays so in lowercase; anything else,
// valid UTF-8 or not, is copied as it is.
std::string ToLowerUtf8(std::string_view text) {
    std::string lower;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Leads 0xC0 and 0xC1 are not accepted below, since they occur only in overlong, invalid
        // sequences. The bytes of longer characters pass through the last branch one at a time.
        if (lead < 0x80) {
            lower += static_cast<char>(ToLower(lead));
        } else if (lead >= 0xC2 && lead <= 0xDF && i + 1 < text.size() &&
                   IsContinuation(text[i + 1])) {
            // The increment consumes the second byte, so the loop does not see it again. É is C3
            // 89: 3 << 6 | 9 is 0xC9, lowered to 0xE9 and written back as C3 A9.
            const char32_t c = ToLower(((lead & 0x1Fu) << 6) | (text[++i] & 0x3Fu));
            lower += static_cast<char>(0xC0 | (c >> 6));
            lower += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            lower += text[i];
        }
    }
    return lower;
}

} // namespace

std::string ApplicationTitle(const std::string& executablePath) {
    std::string_view name = FileName(executablePath);
    // Without a period find gives npos and the whole name stays; a name that begins with a period
    // leaves an empty title.
    name = name.substr(0, name.find('.'));
    std::size_t first = name.empty() ? 0 : 1; // the first character, however many bytes
    while (first < name.size() && IsContinuation(name[first]))
        ++first;
    return std::string(name.substr(0, first)) + ToLowerUtf8(name.substr(first));
}

std::string ErrorBoxText(const std::string& message) {
    // The cast matters where char is signed: the last byte of a non-ASCII letter would be negative
    // there and the period would be left out.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

std::string FailureMessage(const std::exception_ptr& failure) {
    try {
        // std::bad_alloc derives from std::exception, so its handler has to come first to be
        // reached.
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& e) {
        return ShownName(e.what());
    } catch (...) {
        return "Unexpected error";
    }
}

std::string WithThousands(std::uint64_t number) {
    std::string digits = std::to_string(number);
    // Commas go in from the right, so the places still to come do not move: 1234567 becomes
    // 1234,567 and then 1,234,567. Stopping at 3 keeps a comma from leading the number.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ','); // (a string would trip GCC 12's -Wrestrict at -O3)
    return digits;
}

StatusText SavedStatus(const std::string& listingPath, std::uint64_t bytes) {
    return {"Saved ", ShownName(listingPath), " (" + WithThousands(bytes) + " bytes)"};
}

StatusText SavedNotAllShownStatus(const std::string& listingPath, std::uint64_t bytes,
                                  const std::exception_ptr& displayFailure) {
    StatusText text = SavedStatus(listingPath, bytes);
    text.after += "; not all of it is shown: " + FailureMessage(displayFailure);
    return text;
}

StatusText WithLabelNote(StatusText status, const std::string& labelNote) {
    // The window takes no name: the command-line program's -n gives one.
    status.after += "; " + labelNote + "; quarvel-cli -n NAME lists it under another name";
    return status;
}

StatusText WithFoldersNotConverted(StatusText status, const std::vector<std::string>& folders) {
    if (folders.empty())
        return status;
    std::string names;
    for (const std::string& folder : folders)
        names += (names.empty() ? "" : ", ") + ShownName(FileName(folder));
    const char* what = folders.size() == 1 ? "older not converted: " : "olders not converted: ";
    // The shared wording lacks its first letter because the case depends on what precedes it: a
    // capital opens the text, a small letter follows the semicolon.
    status.after += status.Whole().empty() ? std::string("F") + what + names
                                           : std::string("; f") + what + names;
    return status;
}

StatusText FailedStatus(const std::string& inputPath, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EInOutError& e) {
        // An EInOutError with another code leaves the try block and meets all other failures at
        // the general wording below.
        if (e.ErrorCode == kErrChanged)
            return {"", ShownName(inputPath),
                    " changed while it was read: the listing shown is incomplete and was not "
                    "saved"};
    } catch (...) {
    }
    return {"Could not convert ", ShownName(inputPath),
            ": " + ErrorBoxText(FailureMessage(failure))};
}

StatusText CancelledStatus(int filesNotConverted) {
    std::string text = "Cancelled: nothing saved";
    if (filesNotConverted == 1)
        text += "; 1 more file not converted";
    else if (filesNotConverted > 1)
        text += "; " + std::to_string(filesNotConverted) + " more files not converted";
    return {text, "", ""};
}

StatusText RunSummary(const std::vector<FileVerdict>& files, int count) {
    int saved = 0;
    std::string notConverted, notAllShown, labelsDiffer;
    const auto add = [](std::string& list, const FileVerdict& file) {
        list +=
            (list.empty() ? "" : ", ") + ShownName(FileName(file.path)) + " (" + file.reason + ")";
    };
    for (const FileVerdict& file : files) {
        // A file that was not saved goes into one list only, while a saved one may appear both as
        // not all shown and as having differing labels.
        if (!file.saved) {
            add(notConverted, file);
            continue;
        }
        ++saved;
        if (!file.reason.empty()) // saved, not all shown
            add(notAllShown, file);
        if (file.labelsDiffer)
            labelsDiffer += (labelsDiffer.empty() ? "" : ", ") + ShownName(FileName(file.path));
    }
    std::string text = std::to_string(saved) + " of " + std::to_string(count) + " saved";
    if (!notConverted.empty())
        text += "; not converted: " + notConverted;
    if (!notAllShown.empty())
        text += "; not all shown: " + notAllShown;
    if (!labelsDiffer.empty())
        text += "; labels differ from the name: " + labelsDiffer;
    return {text, "", ""};
}

namespace {

// Byte offsets of the code points of UTF-8 text (a byte that is not UTF-8 counts as one).
std::vector<std::size_t> CodePointStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    // The first byte counts as a start even if it is a continuation byte, so text that is not
    // empty has a first entry of 0.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!IsContinuation(text[i]) || i == 0)
            starts.push_back(i);
    return starts;
}

} // namespace

std::string FitStatus(const StatusText& status, int width,
                      const std::function<int(const std::string&)>& measure) {
    std::string whole = status.Whole();
    // A status without a path has nothing to shorten and is returned whole even when it is too
    // wide.
    if (status.path.empty() || measure(whole) <= width)
        return whole;
    static constexpr const char* kEllipsis = "\xE2\x80\xA6";
    const std::vector<std::size_t> starts = CodePointStarts(status.path);
    const auto shortened = [&](std::size_t kept) { // code points kept, head and tail
        // The head gets the odd code point: of 10 with 5 kept, the first 3 and the last 2 remain.
        const std::size_t head = (kept + 1) / 2, tail = kept / 2;
        const std::size_t headEnd = head < starts.size() ? starts[head] : status.path.size();
        // With no tail the index would be starts.size(), one past the last entry, so that case
        // takes the path's end instead.
        const std::size_t tailStart = tail == 0 ? status.path.size() : starts[starts.size() - tail];
        return status.before + status.path.substr(0, headEnd) + kEllipsis +
               status.path.substr(tailStart) + status.after;
    };
    // The most code points of the path that fit: fewer always fit where more do.
    std::size_t low = 0, high = starts.empty() ? 0 : starts.size() - 1;
    // The whole text was already too wide, so at least one code point goes. mid rounds up because
    // low = mid must make progress: with low 3 and high 4, rounding down would try 3 forever.
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (measure(shortened(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    // If low is still 0 this text was never measured and may be wider than width.
    return shortened(low);
}

std::string QueuePosition(int number, int count, const std::string& path) {
    if (count <= 1)
        return {};
    return std::to_string(number) + " of " + std::to_string(count) + ": " +
           ShownName(FileName(path));
}

std::string ShowingProgress(const std::string& listingPath, int percent) {
    return "Saved " + ShownName(FileName(listingPath)) + "; showing " + std::to_string(percent) +
           "%";
}

std::string ProgressAccessibleName(const std::string& progressText) {
    return progressText.empty() ? kProgressAccessibleName : progressText;
}

} // namespace quarvel
