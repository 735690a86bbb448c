#include "engine/decode.h"

#include "engine/shown_name.h"
#include "platform/code_page.h"
#include "platform/input_file.h"

#include <array>
#include <bit>
#include <cstring>
#include <span>

namespace quarvel {
namespace {

constexpr int kEnd = 256; // Current() past the last byte

// The value of each uppercase hex digit, -1 for every other byte and for kEnd.
constexpr std::array<std::int8_t, kEnd + 1> kHexValues = [] {
    std::array<std::int8_t, kEnd + 1> values{};
    values.fill(-1);
    for (int c = 0; c < 256; ++c)
        values[c] = kHexDigitValues[c];
    return values;
}();

static_assert(kDataLineOpener.size() == 1, "the opener after the first is one character");

// Full lines are checked a word at a time, the words read as little-endian numbers.
static_assert(std::endian::native == std::endian::little);

// The byte that two uppercase hex digits stand for, indexed by the two characters as a
// little-endian 16-bit word; 0x100 for every pair that is not two such digits.
constexpr std::array<std::uint16_t, 1 << 16> kHexPairValues = [] {
    std::array<std::uint16_t, 1 << 16> values{};
    values.fill(0x100);
    for (int high = 0; high < 16; ++high) {
        for (int low = 0; low < 16; ++low) {
            const auto first = static_cast<unsigned char>(hexjes[high]);
            const auto second = static_cast<unsigned char>(hexjes[low]);
            values[second << 8 | first] = static_cast<std::uint16_t>(high << 4 | low);
        }
    }
    return values;
}();

// An item in a 64-bit little-endian word read at its start: the bytes that every item has
// in the same place (the prefix and the closing ","), and a mask of them. The digits follow
// the prefix.
struct ItemForm {
    std::uint64_t bytes = 0;
    std::uint64_t mask = 0;
};
constexpr ItemForm kItemForm = [] {
    static_assert(kItemLength <= sizeof(std::uint64_t));
    ItemForm form;
    const auto put = [&form](std::size_t at, char c) {
        form.bytes |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * at);
        form.mask |= std::uint64_t{0xFF} << (8 * at);
    };
    for (std::size_t i = 0; i < kHexPrefix.size(); ++i)
        put(i, kHexPrefix[i]);
    put(kItemLength - 1, kItemEnd);
    return form;
}();

// What a message says was expected where an item's prefix or its end is not.
const std::string kExpectedPrefix = "\"" + std::string(kHexPrefix) + "\"";
const std::string kExpectedItemEnd = "\"" + std::string(1, kItemEnd) + "\"";

// A label of the listing as a message shows it: a hostile label stays on its line.
std::string Quoted(const std::string& ansi) {
    // Appended, not "\"" + ...: GCC 12's -O3 warns of a restrict overlap in the operator+
    // it inlines (a false alarm, its bug 105329), which fails a Release build.
    std::string quoted(1, '"');
    quoted.append(ShownName(FromAnsi(ansi))) += '"';
    return quoted;
}

// The listing file one byte at a time, knowing the line and column of the current byte.
class ListingReader {
public:
    ListingReader(const std::string& path, bool standardInput, const CancelFlag* cancel)
        : file_(INT64_MAX, cancel) {
        if (standardInput)
            file_.OpenStandardInput();
        else
            file_.Open(path);
        Advance();
    }

    int Current() const { return current_; }
    std::int64_t Line() const { return line_; }
    std::int64_t BytesRead() const { return position_; }
    JobProgress Progress() const {
        return {.bytesRead = position_, .totalBytes = file_.KnownSize()};
    }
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
        throw ListingError(line_, position_ - lineStart_, expected);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void FailAtColumn(std::int64_t column,
                                                             const std::string& expected) const {
        throw ListingError(line_, column, expected);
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

    // A whole data line after its first data line, with the label before it when label is
    // not empty, taken at once when it is all buffered and exactly in form: a tab, 16 items
    // each followed by ",", "_" and a line end. Its bytes go to bytes. Anything else, and a
    // line that runs past the buffer, is left to the byte-by-byte reading, which takes the
    // same lines and tells what is wrong with the others.
    bool TakeFullLine(std::string_view label, char* bytes) {
        const std::span<const std::uint8_t> ahead = file_.Buffered();
        if (ahead.size() < MaxTaken(label) ||
            current_ != (label.empty() ? kDataLineOpener[0] : kLabelStart))
            return false;
        const std::uint8_t* p = ahead.data(); // the byte after Current()
        int lineEnds = 0;
        if (!label.empty()) {
            if (std::memcmp(p, label.data() + 1, label.size() - 1) != 0)
                return false;
            p += label.size() - 1;
            if (!TakeLineEnd(p))
                return false;
            ++lineEnds;
            if (*p++ != kDataLineOpener[0])
                return false;
        }
        p = TakeItems(p, bytes);
        if (!p || *p++ != kDataLineCloser || !TakeLineEnd(p))
            return false;
        ++lineEnds;
        const auto taken = static_cast<std::size_t>(p - ahead.data());
        line_ += lineEnds;
        lineStart_ = position_ + static_cast<std::int64_t>(taken); // at the line feed
        // What Advance does, knowing that the next byte is buffered too.
        current_ = *p;
        file_.Skip(taken + 1);
        position_ = lineStart_ + 1;
        return true;
    }

    void Close() { file_.Close(); }
    std::optional<FileIdentity> Identity() const { return file_.Identity(); }

private:
    // Bytes after Current() that a full line may take: the rest of the label, CR LF and a
    // tab, when there is a label; 16 items, "_", CR LF and the next line's first byte. The
    // last item's 8-byte read stays within them.
    static std::size_t MaxTaken(std::string_view label) {
        const std::size_t labelBytes = label.empty() ? 0 : label.size() - 1 + 2 + 1;
        return labelBytes + kItemsPerLine * kItemLength + 1 + 2 + 1;
    }

    static bool TakeLineEnd(const std::uint8_t*& p) {
        p += *p == '\r';
        return *p++ == '\n';
    }

    // 16 items, each in form and ending in ",", their bytes put in bytes.
    // Returns where they end, or null when any byte is out of form: one test for the line,
    // as every such byte leaves bits in `wrong` or `wrongDigits`.
    static const std::uint8_t* TakeItems(const std::uint8_t* item, char* __restrict bytes) {
        std::uint64_t wrong = 0;
        unsigned wrongDigits = 0;
#pragma GCC unroll 8
        for (int i = 0; i < kItemsPerLine; ++i, item += kItemLength) {
            std::uint64_t word;
            std::memcpy(&word, item, sizeof word);
            wrong |= word ^ kItemForm.bytes;
            std::uint16_t digits;
            std::memcpy(&digits, item + kHexPrefix.size(), sizeof digits);
            const unsigned value = kHexPairValues[digits];
            wrongDigits |= value;
            bytes[i] = static_cast<char>(value);
        }
        return (wrong & kItemForm.mask) == 0 && wrongDigits <= 0xFF ? item : nullptr;
    }

    InputFile file_; // no 2 GiB limit: listings of inputs near 2 GiB run to about 11 GB
    int current_ = kEnd;
    std::int64_t position_ = 0; // of the current byte in the file, from 1
    std::int64_t line_ = 1;
    std::int64_t lineStart_ = 0; // position_ of the byte before the line's first
};

// The first line: the front every count label shares (";" N "_") and "0:", or the front
// alone for an empty file. N may hold "_" and ":" itself, so the line is taken apart from
// its end. Returns the front, or "" for the listing of an empty file.
std::string ReadOpeningLabel(ListingReader& in) {
    // Where listings are written in UTF-8 they start with its byte-order mark, which starts
    // no listing otherwise: taken on every system, whatever its own code page.
    const std::string_view mark = ByteOrderMark(kUtf8CodePage);
    if (in.Current() == static_cast<unsigned char>(mark[0])) {
        for (const char c : mark)
            in.Expect(c, "the byte-order mark");
    }
    in.Expect(kLabelStart, "\";\"");
    std::string text(1, kLabelStart);
    while (!in.AtLineEnd()) {
        if (text.size() == kMaxLabelLength)
            in.Fail("line end");
        text += static_cast<char>(in.Current());
        in.Advance();
    }
    const auto countStart = text.rfind(kLabelCountStart);
    if (countStart == std::string::npos)
        in.Fail("\"_0:\"");
    if (countStart + 1 == text.size())
        return "";
    CountLabel opening(std::string_view(text).substr(0, countStart + 1));
    if (opening.Of(0) != text)
        in.FailAtColumn(static_cast<std::int64_t>(countStart) + 2, "\"0:\"");
    return text.substr(0, countStart + 1);
}

void ReadCountLabel(ListingReader& in, std::string_view label) {
    for (const char c : label) {
        if (in.Current() != static_cast<unsigned char>(c))
            in.Fail(Quoted(std::string(label)));
        in.Advance();
    }
    in.EndLine();
}

void ReadOpener(ListingReader& in, bool firstDataLine) {
    if (!firstDataLine) {
        in.Expect(kDataLineOpener[0], "a tab");
        return;
    }
    for (const char c : kFirstDataLineOpener)
        in.Expect(c, "\"CDATA\" and a tab");
}

[[gnu::always_inline]] inline int HexDigit(ListingReader& in) {
    const int value = kHexValues[in.Current()];
    if (value < 0)
        in.Fail("an uppercase hex digit");
    in.Advance();
    return value;
}

// An item less its end: the prefix and two hex digits.
[[gnu::always_inline]] inline char ReadItem(ListingReader& in) {
    for (const char c : kHexPrefix)
        in.Expect(c, kExpectedPrefix.c_str());
    const int high = HexDigit(in);
    return static_cast<char>(high << 4 | HexDigit(in));
}

// Decoded bytes gathered before they go to the output: a line gives only 16.
class ByteBatch {
public:
    explicit ByteBatch(const ByteSink& out) : out_(out) {}
    // Room for one line's bytes; Took(n) after putting n there.
    char* Room() {
        if (size_ > sizeof bytes_ - kItemsPerLine)
            Flush();
        return bytes_ + size_;
    }
    void Took(std::size_t n) { size_ += n; }
    void Flush() {
        out_({bytes_, size_});
        size_ = 0;
    }

private:
    const ByteSink& out_;
    char bytes_[4096];
    std::size_t size_ = 0;
};

[[gnu::cold, gnu::noinline]] void TellProgress(const ListingReader& in, const ProgressFn& progress,
                                               std::int64_t& nextProgress) {
    if (progress)
        progress(in.Progress());
    nextProgress += kProgressStep;
}

// After every data line: the test stays in the loop, the telling out of it.
[[gnu::always_inline]] inline void
ReportProgress(const ListingReader& in, const ProgressFn& progress, std::int64_t& nextProgress) {
    if (in.BytesRead() >= nextProgress) [[unlikely]]
        TellProgress(in, progress, nextProgress);
}

// The data lines after the opening label, each written out as soon as it is read.
void DecodeDataLines(ListingReader& in, const std::string& labelFront, const ByteSink& out,
                     const ProgressFn& progress) {
    std::int64_t count = 0;
    std::int64_t nextProgress = kProgressStep;
    CountLabel label(labelFront); // the count label due before this line, if any
    ByteBatch batch(out);
    for (bool firstDataLine = true;; firstDataLine = false) {
        if (in.Current() == kEnd)
            in.Fail("a data line");
        // A full line that brings the count to a multiple of 128 has its label before it.
        const std::int64_t dataLine = in.Line();
        const bool labelDue = (count + kItemsPerLine) % kLabelEvery == 0;
        const std::string_view dueLabel = labelDue ? label.Of(count + kItemsPerLine) : "";
        char* const bytes = batch.Room();
        if (!firstDataLine && in.TakeFullLine(dueLabel, bytes)) {
            count += kItemsPerLine;
            batch.Took(kItemsPerLine);
            ReportProgress(in, progress, nextProgress);
            continue;
        }
        const bool labelled = labelDue && in.Current() == kLabelStart;
        if (labelled)
            ReadCountLabel(in, dueLabel);

        ReadOpener(in, firstDataLine);
        int n = 0;
        bool closed = false;
        for (;;) {
            bytes[n++] = ReadItem(in);
            if (in.Current() != static_cast<unsigned char>(kItemEnd) &&
                (!labelled || n == kItemsPerLine))
                break; // the last line: no comma after its last item
            in.Expect(kItemEnd, kExpectedItemEnd.c_str());
            if (n == kItemsPerLine) {
                in.Expect(kDataLineCloser, "\"_\"");
                closed = true;
                break;
            }
        }
        if (labelDue && !labelled && n == kItemsPerLine)
            throw ListingError(dataLine, 1, Quoted(std::string(dueLabel)));

        count += n;
        batch.Took(n);
        ReportProgress(in, progress, nextProgress);
        if (!closed) {
            batch.Flush();
            return in.EndLastLine();
        }
        in.EndLine();
    }
}

// The whole listing, from its first byte to its end, its bytes handed to out; closes it.
void DecodeListing(ListingReader& in, const ByteSink& out, const ProgressFn& progress) {
    if (progress)
        progress({.bytesRead = 0, .totalBytes = in.Progress().totalBytes});
    const std::string labelFront = ReadOpeningLabel(in);
    if (labelFront.empty()) {
        in.EndLastLine();
    } else {
        in.EndLine();
        DecodeDataLines(in, labelFront, out, progress);
    }
    in.Close();
}

} // namespace

ListingError::ListingError(std::int64_t line, std::int64_t column, const std::string& expected)
    : Exception("line " + std::to_string(line) + ", column " + std::to_string(column) +
                ": expected " + expected),
      Line(line), Column(column) {}

void Decode(const std::string& listingPath, const std::function<OutputFile()>& open,
            const JobControl& job, const DecodeOptions& options) {
    ListingReader in(listingPath, options.standardInput, job.cancel);
    OutputFile out = open();
    if (const auto input = in.Identity())
        out.RefuseToOverwrite(*input);
    DecodeListing(
        in, [&out](std::string_view bytes) { out.Write(bytes); }, job.progress);
    out.Commit();
}

void DecodeTo(const std::string& listingPath, const ByteSink& write, const JobControl& job,
              const DecodeOptions& options) {
    ListingReader in(listingPath, options.standardInput, job.cancel);
    DecodeListing(in, write, job.progress);
}

} // namespace quarvel
