// The rules of the listing file that more than one part of the program needs.
#pragma once

#include "common/common.h"
#include "platform/output_file.h"

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel {

// An item: a byte's hex text, Quarvel2's "0x" and two uppercase digits, and ",". Every
// item of a data line ends in it, the last item of the listing's last line excepted.
inline constexpr char kItemEnd = ',';
inline constexpr std::size_t kItemLength = kHexPrefix.size() + 2 + 1;

// The item of byte: "0x", its two digits and ",".
std::string ItemText(std::uint8_t byte);

// Items on a full data line, and the byte count at whose multiples a count label stands.
inline constexpr int kItemsPerLine = 16;
inline constexpr int kLabelEvery = 128;

// What opens a data line: "CDATA" and a tab the first, a tab every other. Every data line
// but the last is closed by "_" after the "," of its last item.
inline constexpr std::string_view kFirstDataLineOpener = "CDATA\t";
inline constexpr std::string_view kDataLineOpener = "\t";
inline constexpr char kDataLineCloser = '_';

// A label is ";", the name in the labels, "_", the count of bytes listed before it and ":".
// The listing of an empty input is its opening label's front alone.
inline constexpr char kLabelStart = ';';
inline constexpr char kLabelCountStart = '_';
inline constexpr char kLabelEnd = ':';

// The longest opening label a listing may have, in bytes of its code page: a reader needs
// a bound to keep memory flat on a file without line ends. It leaves a name of at most
// kMaxLabelName bytes beside ";" and "_0:".
inline constexpr std::size_t kMaxLabelLength = 4096;
inline constexpr std::size_t kMaxLabelName = kMaxLabelLength - 4;

// The front every label of a listing shares: ";", name and "_".
inline std::string LabelFront(std::string_view name) {
    return std::string(1, kLabelStart).append(name) += kLabelCountStart;
}

// The count labels of one listing, written and read: only the count is written anew for
// each label, after the front made once.
class CountLabel {
public:
    explicit CountLabel(std::string_view front)
        : text_(std::string(front).append(kMaxCountLength, '\0')), front_(front.size()) {}
    std::string_view Front() const { return {text_.data(), front_}; }
    // The label of count: valid until the next call. (A narrower count converts faster.)
    template <std::integral Count> std::string_view Of(Count count) {
        char* const digits = text_.data() + front_;
        char* const end = std::to_chars(digits, digits + kMaxCountLength - 1, count).ptr;
        *end = kLabelEnd;
        return {text_.data(), static_cast<std::size_t>(end + 1 - text_.data())};
    }

private:
    static constexpr std::size_t kMaxCountLength = 21; // a sign, 19 digits and ":"
    std::string text_;
    const std::size_t front_;
};

// The file name written into labels: what follows the path's last folder separator (see
// FileNameStart), as LabelNameOf holds it.
std::string ListingName(const std::string& path);

// Why name cannot stand in labels as it is given, or "" when it can: a label is one line
// of the listing's code page, so it holds no control character, only characters that
// code page has, and at most kMaxLabelName bytes of it. A name the user gives is refused
// for it; a file's own name is listed as LabelNameOf has it.
std::string LabelNameProblem(const std::string& name);

// A name as the labels of a listing hold it.
struct LabelName {
    std::string held; // UTF-8, as read back from the listing file
    // Where held differs from the name asked for: what the user is told, e.g. 'the labels
    // say "??.bin", as the name cannot stand in them: ...'. Else empty.
    std::string note;
};

// name in labels: control characters as "?", so that a label stays one line, and each character the
// code page lacks as the code page has it (see ToAnsi), so that the text shown of a listing is the
// file's. Kept rather than refused: a file's name is not the user's choice at the time.
LabelName LabelNameOf(const std::string& name);

// The extension that names a listing file.
inline constexpr std::string_view kListingExtension = ".hex";

// Where the listing of the file at path is saved: the whole path and ".hex".
std::string ListingPath(const std::string& path);

// Where the bytes of the listing at listingPath go: the path less its final ".hex".
// Raises Exception when the file name does not end in ".hex" or is nothing else.
std::string DecodedPath(const std::string& listingPath);

// About how many bytes the listing of an input of inputBytes named name takes, each line
// end counted as lineEndBytes: for reserving room ahead.
std::uint64_t ListingSizeEstimate(std::uint64_t inputBytes, const std::string& name,
                                  std::uint64_t lineEndBytes);
// At least as many lines as the listing of an input of inputBytes has.
std::uint64_t ListingLinesEstimate(std::uint64_t inputBytes);

// What ends every line of a listing file.
inline constexpr std::string_view kLineEnd = "\r\n";

// Starts a listing file: the code page's byte-order mark, where it has one.
void WriteListingStart(OutputFile& out);

// Writes one line of a listing file: the text in the listing's code page, then the line end.
void WriteListingLine(OutputFile& out, std::string_view utf8);

} // namespace quarvel
