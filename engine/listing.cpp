#include "engine/listing.h"

#include "platform/code_page.h"
#include "platform/input_file.h"
#include "platform/path.h"

#include <array>
#include <cstring>
#include <string_view>

namespace quarvel {
namespace {

// The item of every byte value, made once. Each is padded to 8 characters so that
// appending one is a single fixed-size copy.
struct PaddedItem {
    static_assert(kItemLength <= 8);
    char text[8] = {};
};

const std::array<PaddedItem, 256>& ItemTexts() {
    static const std::array<PaddedItem, 256> items = [] {
        std::array<PaddedItem, 256> texts;
        for (int value = 0; value < 256; ++value) {
            const std::string item = ItemText(static_cast<std::uint8_t>(value));
            std::memcpy(texts[value].text, item.data(), kItemLength);
        }
        return texts;
    }();
    return items;
}

// One data line being built, in a fixed buffer: the hot loop appends one item per byte.
// The opener is placed right before the first item, so that items always start at the
// same place and a full line's copies go to fixed addresses.
class DataLine {
public:
    void Assign(std::string_view opener) {
        start_ = kItemsAt - opener.size();
        std::memcpy(text_ + start_, opener.data(), opener.size());
        end_ = kItemsAt;
    }
    void Append(const PaddedItem& item) {
        std::memcpy(text_ + end_, item.text, sizeof item.text);
        end_ += kItemLength;
    }
    // Right after Assign: the items of a full line's bytes.
    void AppendFullLine(const std::array<PaddedItem, 256>& items, const std::uint8_t* bytes) {
#pragma GCC unroll 16
        for (int i = 0; i < kItemsPerLine; ++i)
            std::memcpy(text_ + kItemsAt + i * kItemLength, items[bytes[i]].text,
                        sizeof(PaddedItem::text));
        end_ = kItemsAt + kItemsPerLine * kItemLength;
    }
    void Append(char c) {
        text_[end_++] = c;
    }
    std::string_view View() const {
        return {text_ + start_, end_ - start_};
    }

private:
    static constexpr std::size_t kItemsAt = kFirstDataLineOpener.size(); // after either opener
    static_assert(kDataLineOpener.size() <= kItemsAt);
    // The openers, 16 items, "_", and room for the padding of the last item's copy.
    char text_[kItemsAt + kItemsPerLine * kItemLength + 1 + 8];
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

} // namespace

static_assert(kProgressStep % kLabelEvery == 0, "progress is told on labelled lines");

SavedListing Convert(const std::string& s, TStrings& lines, const JobControl& job,
                     const ConvertOptions& options) {
    const auto& items = ItemTexts();
    const std::string listingPath =
        options.listingPath.empty() ? ListingPath(s) : options.listingPath;
    lines.Clear();

    InputFile fIn(InputFile::kMaxSize, job.cancel);
    if (options.standardInput) // fIn closes itself if anything below fails
        fIn.OpenStandardInput();
    else
        fIn.Open(s);
    lines.WillReadFrom(fIn.Identity());
    fIn.Limit(options.offset, options.length);
    lines.WillSaveTo(listingPath);
    const std::int64_t totalBytes = fIn.KnownSize();
    if (job.progress)
        job.progress({.bytesRead = 0, .totalBytes = totalBytes});

    const LabelName name = LabelNameOf(options.name            ? *options.name
                                       : options.standardInput ? "stdin"
                                                               : std::string(FileName(s)));
    CountLabel label(LabelFront(name.held));
    const bool asciiLabels = IsAscii(label.Front()); // the name is their only part that may not be
    const auto addLabel = [&](std::int32_t count) {
        if (asciiLabels)
            lines.AddAscii(label.Of(count));
        else
            lines.Add(label.Of(count));
    };
    addLabel(0);

    std::int32_t iPos = 0;
    int iLine = 0;
    DataLine sOut;
    while (!fIn.AtEnd()) {
        if (iLine == 0) {
            sOut.Assign(kFirstDataLineOpener);
            iLine = 1;
        } else {
            sOut.Assign(kDataLineOpener);
        }
        if (fIn.Buffered().size() >= kItemsPerLine) {
            // With 16 bytes buffered, all 16 end-of-file tests are false: the passes read
            // and append one byte each, all at once.
            sOut.AppendFullLine(items, fIn.Buffered().data());
            fIn.Skip(kItemsPerLine);
            iPos += kItemsPerLine;
        } else {
            for (int aTel = 1; aTel <= kItemsPerLine; ++aTel) {
                if (!fIn.AtEnd()) {
                    std::uint8_t aByte;
                    fIn.ReadByte(aByte);
                    ++iPos;
                    const PaddedItem& sHex = items[aByte]; // ItemText(aByte)
                    sOut.Append(sHex);
                }
            }
        }
        const bool labelled = iPos % kLabelEvery == 0;
        if (labelled)
            addLabel(iPos);
        sOut.Append(kDataLineCloser);
        lines.AddAscii(sOut.View()); // items, opener and closer are ASCII
        if (labelled && iPos % kProgressStep == 0 && job.progress) // steps are labelled
            job.progress({.bytesRead = iPos, .totalBytes = totalBytes});
    }

    // Drops the final "," and "_" (or, for an empty input, the label's "0:").
    const int last = lines.Count() - 1;
    std::string sLast = lines.Get(last);
    sLast.resize(sLast.size() - 2);
    lines.Put(last, sLast);

    fIn.Close();
    return {.path = listingPath, .bytes = lines.Save(), .labelNote = name.note};
}

} // namespace quarvel
