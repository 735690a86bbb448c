#include "engine/decode.h"

#include "platform/code_page.h"
#include "platform/input_file.h"
#include "platform/path.h"

#include <array>

namespace quarvel {
namespace {

constexpr int kEnd = 256; // Current() past the last byte
// A real opening label holds one file name; the bound keeps memory flat on a file that
// has no line ends at all.
constexpr std::size_t kMaxLabelLength = 4096;

// The value of each uppercase hex digit, -1 for every other byte and for kEnd.
constexpr std::array<std::int8_t, kEnd + 1> kHexValues = [] {
    std::array<std::int8_t, kEnd + 1> values{};
    values.fill(-1);
    for (int digit = 0; digit < 16; ++digit)
        values["0123456789ABCDEF"[digit]] = static_cast<std::int8_t>(digit);
    return values;
}();

std::string Quoted(const std::string& ansi) {
    return "\"" + FromAnsi(ansi) + "\"";
}

// The listing file one byte at a time, knowing the line and column of the current byte.
class ListingReader {
public:
    ListingReader(const std::string& path, const CancelFlag* cancel) : file_(INT64_MAX, cancel) {
        file_.Open(path);
        Advance();
    }

    int Current() const { return current_; }
    std::int64_t Line() const { return line_; }
    std::int64_t BytesRead() const { return position_; }
    bool AtLineEnd() const { return current_ == '\r' || current_ == '\n' || current_ == kEnd; }

    void Advance() {
        ++position_;
        if (file_.AtEnd()) [[unlikely]] {
            current_ = kEnd;
            return;
        }
        std::uint8_t byte;
        file_.ReadByte(byte);
        current_ = byte;
    }

    // Out of line, so that the checks on every byte stay small.
    [[noreturn, gnu::cold, gnu::noinline]] void Fail(const std::string& expected) const {
        throw EListingError(line_, position_ - lineStart_, expected);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void FailAtColumn(std::int64_t column,
                                                             const std::string& expected) const {
        throw EListingError(line_, column, expected);
    }

    void Expect(char c, const char* expected) {
        if (current_ != static_cast<unsigned char>(c))
            Fail(expected);
        Advance();
    }

    // A line that more lines must follow: CR LF or LF.
    void EndLine() {
        if (current_ == '\r') {
            Advance();
            if (current_ != '\n')
                Fail("line feed");
        } else if (current_ != '\n') {
            Fail("line end");
        }
        ++line_;
        lineStart_ = position_;
        Advance();
    }

    // The last line: its line end may be missing, as in a listing edited elsewhere.
    void EndLastLine() {
        if (current_ != kEnd)
            EndLine();
        if (current_ != kEnd)
            Fail("end of file");
    }

    void Close() { file_.Close(); }

private:
    InputFile file_; // no 2 GiB limit: listings of inputs near 2 GiB run to about 11 GB
    int current_ = kEnd;
    std::int64_t position_ = 0; // of the current byte in the file, from 1
    std::int64_t line_ = 1;
    std::int64_t lineStart_ = 0; // position_ of the byte before the line's first
};

// The first line: ";" N "_0:", or ";" N "_" alone for an empty file. N may hold "_" and
// ":" itself, so the line is taken apart from its end. Returns the front ";" N "_" that
// every count label shares, or "" for the listing of an empty file.
std::string ReadOpeningLabel(ListingReader& in) {
    // Where listings are written in UTF-8, they start with its byte-order mark.
    const std::string_view mark = ListingByteOrderMark();
    if (!mark.empty() && in.Current() == static_cast<unsigned char>(mark[0])) {
        for (const char c : mark)
            in.Expect(c, "the byte-order mark");
    }
    in.Expect(';', "\";\"");
    std::string text = ";";
    while (!in.AtLineEnd()) {
        if (text.size() == kMaxLabelLength)
            in.Fail("line end");
        text += static_cast<char>(in.Current());
        in.Advance();
    }
    const auto underscore = text.rfind('_');
    if (underscore == std::string::npos)
        in.Fail("\"_0:\"");
    const std::string count = text.substr(underscore + 1);
    if (count.empty())
        return "";
    if (count != "0:")
        in.FailAtColumn(static_cast<std::int64_t>(underscore) + 2, "\"0:\"");
    return text.substr(0, underscore + 1);
}

void ReadCountLabel(ListingReader& in, const std::string& label) {
    for (const char c : label) {
        if (in.Current() != static_cast<unsigned char>(c))
            in.Fail(Quoted(label));
        in.Advance();
    }
    in.EndLine();
}

void ReadOpener(ListingReader& in, bool firstDataLine) {
    if (!firstDataLine) {
        in.Expect('\t', "a tab");
        return;
    }
    for (const char c : std::string_view("CDATA\t"))
        in.Expect(c, "\"CDATA\" and a tab");
}

[[gnu::always_inline]] inline int HexDigit(ListingReader& in) {
    const int value = kHexValues[in.Current()];
    if (value < 0)
        in.Fail("an uppercase hex digit");
    in.Advance();
    return value;
}

// "0x" and two hex digits.
[[gnu::always_inline]] inline char ReadItem(ListingReader& in) {
    in.Expect('0', "\"0x\"");
    in.Expect('x', "\"0x\"");
    const int high = HexDigit(in);
    return static_cast<char>(high << 4 | HexDigit(in));
}

// The data lines after the opening label, each written out as soon as it is read.
void DecodeDataLines(ListingReader& in, const std::string& labelFront, OutputFile& out,
                     const ProgressFn& progress) {
    std::int64_t count = 0;
    std::int64_t nextProgress = kProgressStep;
    for (bool firstDataLine = true;; firstDataLine = false) {
        if (in.Current() == kEnd)
            in.Fail("a data line");
        // A full line that brings the count to a multiple of 128 has its label before it.
        const std::int64_t dataLine = in.Line();
        const bool labelDue = (count + kItemsPerLine) % kLabelEvery == 0;
        const std::string label =
            labelDue ? labelFront + std::to_string(count + kItemsPerLine) + ":" : "";
        const bool labelled = labelDue && in.Current() == ';';
        if (labelled)
            ReadCountLabel(in, label);

        ReadOpener(in, firstDataLine);
        char bytes[kItemsPerLine];
        int n = 0;
        bool closed = false;
        for (;;) {
            bytes[n++] = ReadItem(in);
            if (in.Current() != ',' && (!labelled || n == kItemsPerLine))
                break; // the last line: no comma after its last item
            in.Expect(',', "\",\"");
            if (n == kItemsPerLine) {
                in.Expect('_', "\"_\"");
                closed = true;
                break;
            }
        }
        if (labelDue && !labelled && n == kItemsPerLine)
            throw EListingError(dataLine, 1, Quoted(label));

        count += n;
        out.Write({bytes, static_cast<std::size_t>(n)});
        if (progress && in.BytesRead() >= nextProgress) {
            progress(in.BytesRead());
            nextProgress += kProgressStep;
        }
        if (!closed)
            return in.EndLastLine();
        in.EndLine();
    }
}

} // namespace

EListingError::EListingError(std::int64_t line, std::int64_t column, const std::string& expected)
    : Exception("line " + std::to_string(line) + ", column " + std::to_string(column) +
                ": expected " + expected),
      Line(line), Column(column) {}

std::string DecodedPath(const std::string& listingPath) {
    const std::string_view extension = ".hex";
    const std::size_t nameStart = FileNameStart(listingPath);
    const std::size_t nameLength = listingPath.size() - nameStart;
    if (nameLength <= extension.size() || !listingPath.ends_with(extension))
        throw Exception("not a listing name: it should end in \".hex\"");
    return listingPath.substr(0, listingPath.size() - extension.size());
}

void Decode(const std::string& listingPath, const std::function<OutputFile()>& open,
            const JobControl& job) {
    ListingReader in(listingPath, job.cancel);
    OutputFile out = open();
    const std::string labelFront = ReadOpeningLabel(in);
    if (labelFront.empty()) {
        in.EndLastLine();
    } else {
        in.EndLine();
        DecodeDataLines(in, labelFront, out, job.progress);
    }
    in.Close();
    out.Commit();
}

} // namespace quarvel
