// libFuzzer target for the listing decoder. Whatever it accepts must be, byte for byte,
// the listing Convert writes for the bytes it gave back: so an over-lenient parse shows as
// surely as a crash. Only the name in the labels and the line ends (LF or CR LF, a last one
// missing) may differ; both are brought to Convert's form before comparing.
#include "engine/decode.h"
#include "engine/listing.h"
#include "platform/errors.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view listing(reinterpret_cast<const char*>(data), size);
    const std::string in = scratch.File("in.hex");
    const std::string decoded = scratch.File("x");
    WriteFile(in, listing);
    try {
        quarvel::Decode(in, [&] { return quarvel::OutputFile(decoded); });
    } catch (const quarvel::Exception&) {
        return 0; // refused: fine, whatever the reason
    }
    quarvel::StringList lines;
    quarvel::Convert(decoded, lines);
    const std::string expected = Normalized(listing);
    const std::string again = ReadFile(decoded + ".hex");
    if (again != expected) {
        std::fprintf(stderr,
                     "accepted a listing Convert does not write:\n%s\nConvert writes:\n%s\n",
                     expected.c_str(), again.c_str());
        std::abort();
    }
    return 0;
}
