// libFuzzer target for the listing decoder. Whatever it accepts must be, byte for byte,
// the listing Convert writes for the bytes it gave back: so an over-lenient parse shows as
// surely as a crash. Only the name in the labels and the line ends (LF or CR LF, a last one
// missing) may differ; both are brought to Convert's form before comparing.
//
// A run saves nothing: the decoded bytes and the listing's lines stay in memory, and only
// the two inputs are written, unsynced, to a scratch folder, so that a minute makes many
// runs. The saves have their own tests.
#include "engine/decode.h"
#include "engine/line_list.h"
#include "engine/listing.h"
#include "platform/errors.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// A scratch folder in $TMPDIR, else in memory where there is room, removed at a normal
// exit (libFuzzer's ending on a fault or a time limit skips that: give it a TMPDIR).
class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmpdir = std::getenv("TMPDIR");
        const std::string parent = tmpdir && *tmpdir                 ? tmpdir
                                   : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                                     : "/tmp";
        path_ = parent + "/quarvel-fuzz-XXXXXX";
        if (!::mkdtemp(path_.data()))
            std::abort();
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    std::string File(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

const ScratchFolder scratch;

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The listing as Convert would have written it for a file named "x": CR LF after every
// line, and the label front of the first line replaced wherever a line starts with it.
std::string Normalized(std::string_view listing) {
    const std::string_view first = listing.substr(0, listing.find_first_of("\r\n"));
    const std::string_view front = first.substr(0, first.rfind('_') + 1);
    std::string text;
    while (!listing.empty()) {
        const std::size_t end = std::min(listing.find('\n'), listing.size());
        std::string_view line = listing.substr(0, end);
        listing.remove_prefix(std::min(end + 1, listing.size()));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.starts_with(front)) {
            text += ";x_";
            line.remove_prefix(front.size());
        }
        text.append(line).append("\r\n");
    }
    return text;
}

// The lines of a listing, kept in memory: Save writes nothing.
class LinesInMemory : public quarvel::StringList {
public:
    std::uint64_t Save() override { return 0; }
    // The listing file's text: every line and CR LF (the name "x" is the same in every code
    // page, and a listing starts with a byte-order mark only where it is UTF-8).
    std::string Text() const {
        std::string text;
        for (int i = 0; i < Count(); ++i)
            text.append(Get(i)).append(quarvel::kLineEnd);
        return text;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view listing(reinterpret_cast<const char*>(data), size);
    const std::string in = scratch.File("in.hex");
    const std::string decoded = scratch.File("x");
    WriteFile(in, listing);
    std::string bytes;
    try {
        quarvel::DecodeTo(in, [&](std::string_view some) { bytes.append(some); });
    } catch (const quarvel::Exception&) {
        return 0; // refused: fine, whatever the reason
    }
    WriteFile(decoded, bytes);
    LinesInMemory lines;
    quarvel::Convert(decoded, lines);
    const std::string expected = Normalized(listing);
    const std::string again = lines.Text();
    if (again != expected) {
        std::fprintf(stderr,
                     "accepted a listing Convert does not write:\n%s\nConvert writes:\n%s\n",
                     expected.c_str(), again.c_str());
        std::abort();
    }
    return 0;
}
