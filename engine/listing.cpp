#include "engine/listing.h"

#include "common/common.h"
#include "platform/input_file.h"

#include <array>
#include <cstring>
#include <string_view>

namespace quarvel {
namespace {

// "0xHH," for every byte value, made once from Quarvel2. Each is padded to 8 characters
// so that appending one is a single fixed-size copy.
struct ItemText {
    static constexpr std::size_t kLength = 5;
    char text[8] = {};
};

const std::array<ItemText, 256>& ItemTexts() {
    static const std::array<ItemText, 256> items = [] {
        std::array<ItemText, 256> texts;
        for (std::uint32_t value = 0; value < 256; ++value) {
            const std::string item = Quarvel2(value) + ",";
            std::memcpy(texts[value].text, item.data(), ItemText::kLength);
        }
        return texts;
    }();
    return items;
}

// One data line being built, in a fixed buffer: the hot loop appends 5 characters per byte.
class DataLine {
public:
    void Assign(std::string_view opener) {
        std::memcpy(text_, opener.data(), opener.size());
        length_ = opener.size();
    }
    void Append(const ItemText& item) {
        std::memcpy(text_ + length_, item.text, sizeof item.text);
        length_ += ItemText::kLength;
    }
    void Append(char c) { text_[length_++] = c; }
    std::string_view View() const { return {text_, length_}; }

private:
    // "CDATA", a tab, 16 items, "_", and room for the padding of the last item's copy.
    char text_[6 + kItemsPerLine * ItemText::kLength + 1 + 8];
    std::size_t length_ = 0;
};

} // namespace

void Convert(const std::string& s, TStrings& lines, const JobControl& job) {
    const auto& items = ItemTexts();
    lines.Clear();

    InputFile fIn(InputFile::kMaxSize, job.cancel);
    fIn.Open(s); // fIn closes itself if anything below fails

    const std::string sLabelFix = ";" + ListingName(s) + "_"; // the front of every label
    lines.Add(sLabelFix + "0:");

    std::int32_t iPos = 0;
    int iLine = 0;
    DataLine sOut;
    while (!fIn.AtEnd()) {
        if (iLine == 0) {
            sOut.Assign("CDATA\t");
            iLine = 1;
        } else {
            sOut.Assign("\t");
        }
        for (int aTel = 1; aTel <= kItemsPerLine; ++aTel) {
            if (!fIn.AtEnd()) {
                std::uint8_t aByte;
                fIn.ReadByte(aByte);
                ++iPos;
                const ItemText& sHex = items[aByte]; // Quarvel2(aByte) and ","
                sOut.Append(sHex);
            }
        }
        if (iPos % kLabelEvery == 0) {
            const std::string sLabelVar = std::to_string(iPos);
            lines.Add(sLabelFix + sLabelVar + ":");
        }
        sOut.Append('_');
        lines.Add(sOut.View());
        if (job.progress && iPos % kProgressStep == 0)
            job.progress(iPos);
    }

    // Drops the final "," and "_" (or, for an empty input, the label's "0:").
    const int last = lines.Count() - 1;
    std::string sLast = lines.Get(last);
    sLast.resize(sLast.size() - 2);
    lines.Put(last, sLast);

    fIn.Close();
    lines.SaveToFile(ListingPath(s));
}

} // namespace quarvel
