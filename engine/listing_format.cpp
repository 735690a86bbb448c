/*
 * Turns bytes, names and sizes into the parts of a listing, and writes its text to an output. A
 * name is first made fit for labels; only when that changes it is the reason looked up for the
 * user's note. The path functions add and strip the extension, the estimates work from counts
 * alone, and a listing's start must be written before its lines.
 */
#include "engine/listing_format.h"

#include "engine/shown_name.h"
#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/path.h"

namespace quarvel {

std::string ItemText(std::uint8_t byte) {
    return Quarvel2(byte) + kItemEnd;
}

std::string ListingName(const std::string& path) {
    return LabelNameOf(std::string(FileName(path))).held;
}

std::string LabelNameProblem(const std::string& name) {
    if (ShownName(name) != name)
        return "it holds control characters or bytes that are not UTF-8";
    const std::string ansi = ToAnsi(name);
    if (FromAnsi(ansi) != name)
        return "the listing's code page cannot hold all of its characters";
    // Measured after conversion, as the limit counts code page bytes, not UTF-8 ones.
    if (ansi.size() > kMaxLabelName)
        return "it is longer than " + std::to_string(kMaxLabelName) +
               " bytes in the listing's code page";
    return "";
}

LabelName LabelNameOf(const std::string& name) {
    std::string held = name;
    for (char& c : held) {
        // Without the cast, bytes of multi-byte characters would be negative where char is signed,
        // and become "?" too.
        if (static_cast<unsigned char>(c) < 32)
            c = '?';
    }
    if (!IsAscii(held))
        held = FromAnsi(ToAnsi(held));
    if (held == name)
        return {held, ""};
    // A changed name always fails one of the first two tests of LabelNameProblem, so the reason is
    // never empty.
    return {held, "the labels say \"" + ShownName(held) +
                      "\", as the name cannot stand in them: " + LabelNameProblem(name)};
}

std::string ListingPath(const std::string& path) {
    return path + std::string(kListingExtension);
}

std::string DecodedPath(const std::string& listingPath) {
    const std::size_t nameStart = FileNameStart(listingPath);
    const std::size_t nameLength = listingPath.size() - nameStart;
    // The match is case-sensitive: "a.hex" gives "a", while "a.HEX" and a bare ".hex" raise.
    if (nameLength <= kListingExtension.size() || !listingPath.ends_with(kListingExtension))
        throw Exception("not a listing name: it should end in \"" + std::string(kListingExtension) +
                        "\"");
    return listingPath.substr(0, listingPath.size() - kListingExtension.size());
}

std::uint64_t ListingSizeEstimate(std::uint64_t inputBytes, const std::string& name,
                                  std::uint64_t lineEndBytes) {
    // A full data line: a tab, 16 items, "_" and a line end.
    const std::uint64_t dataLineBytes = 1 + kItemsPerLine * kItemLength + 1 + lineEndBytes;
    // A label: ";", the name, "_", up to ten digits, ":" and a line end.
    const std::uint64_t labelBytes = name.size() + 13 + lineEndBytes;
    // The divisions round down; the 1 is the label at count 0, and the 100 leaves room for a
    // partial last line and "CDATA".
    return inputBytes / kItemsPerLine * dataLineBytes +
           (inputBytes / kLabelEvery + 1) * labelBytes + 100;
}

std::uint64_t ListingLinesEstimate(std::uint64_t inputBytes) {
    // The 2 covers the opening label and a partial last line: 17 bytes give 1 + 0 + 2 = 3 lines.
    return inputBytes / kItemsPerLine + inputBytes / kLabelEvery + 2;
}

void WriteListingStart(OutputFile& out) {
    out.Write(ListingByteOrderMark());
}

// The text must come without a line end, as one is added regardless.
void WriteListingLine(OutputFile& out, std::string_view utf8) {
    if (IsAscii(utf8))
        out.Write(utf8);
    else
        out.Write(ToAnsi(utf8));
    out.Write(kLineEnd);
}

} // namespace quarvel
