// quarvel-cli: hex listings from the command line, on the window's engine.
#include "engine/decode.h"
#include "engine/listing.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kProgram = "quarvel-cli";

constexpr const char* kHelp = R"(Usage: quarvel-cli [--stdout] FILE...
       quarvel-cli --decode [--stdout] LISTING...
Writes the hex listing of each FILE to FILE.hex, as the Quarvel window saves it:
every byte as 0xHH, sixteen to a line, with a label line every 128 bytes.
With --decode, turns each LISTING.hex back into its bytes, saved as LISTING.

Options:
  --stdout    write the listings to standard output instead of FILE.hex
              (with --decode: the bytes, instead of LISTING)
  --decode    read listings and write the bytes they list; a listing that is
              not in the form quarvel-cli writes is refused with the line and
              column of the fault, and no file is written for it (with
              --stdout, bytes before the fault may already have gone out)
  --help      show this help and exit
  --version   show the version and exit
  --          end of options; every later argument is a file

Examples:
  quarvel-cli rom.bin                 writes rom.bin.hex
  quarvel-cli a.bin b.bin             writes a.bin.hex and b.bin.hex
  quarvel-cli --stdout logo.png | head
  quarvel-cli -- -odd-name.bin
  quarvel-cli --decode rom.bin.hex    writes rom.bin
  quarvel-cli --decode --stdout rom.bin.hex | cmp - rom.bin

Exit status: 0 when every file converted or decoded, 1 when any failed,
2 for a usage error.
)";

struct Options {
    bool toStdout = false;
    bool decode = false;
    std::vector<std::string> files;
};

int UsageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                 message.c_str(), kProgram);
    return 2;
}

// Shows how far a conversion has got once it has run for a second, on a terminal only.
class Progress {
public:
    Progress(const std::string& path, bool enabled) : path_(path), enabled_(enabled) {
        struct stat st;
        if (enabled && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            size_ = st.st_size;
    }
    ~Progress() {
        if (lastShown_ >= 0)
            std::fputs("\r\033[K", stderr);
    }

    void Report(std::int64_t bytesRead) {
        if (!enabled_ || Clock::now() - start_ < std::chrono::seconds(1))
            return;
        // Percent of a file's size, or MiB read of a stream; redrawn only when it changes.
        const std::int64_t shown = size_ > 0 ? bytesRead * 100 / size_ : bytesRead >> 20;
        if (shown == lastShown_)
            return;
        lastShown_ = shown;
        std::fprintf(stderr, size_ > 0 ? "\r%s: %s: %3lld%%" : "\r%s: %s: %lld MiB", kProgram,
                     path_.c_str(), static_cast<long long>(shown));
    }

private:
    using Clock = std::chrono::steady_clock;
    const std::string path_;
    const bool enabled_;
    const Clock::time_point start_ = Clock::now();
    std::int64_t size_ = 0;
    std::int64_t lastShown_ = -1;
};

quarvel::OutputFile OpenOutput(const std::string& path, bool toStdout) {
    return toStdout ? quarvel::OutputFile::StandardOutput() : quarvel::OutputFile(path);
}

// Runs the job for one file; a failure becomes "quarvel-cli: <path>: <message>".
bool RunOne(const std::string& path, const std::function<void(const quarvel::JobControl&)>& job) {
    try {
        Progress progress(path, ::isatty(STDERR_FILENO) == 1);
        job({.progress = [&](std::int64_t done) { progress.Report(done); }});
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), e.what());
        return false;
    }
}

bool ConvertOne(const std::string& path, bool toStdout) {
    return RunOne(path, [&](const quarvel::JobControl& control) {
        quarvel::TStreamedLines lines(
            [&] { return OpenOutput(quarvel::ListingPath(path), toStdout); });
        quarvel::Convert(path, lines, control);
    });
}

bool DecodeOne(const std::string& path, bool toStdout) {
    return RunOne(path, [&](const quarvel::JobControl& control) {
        const std::string target = toStdout ? "" : quarvel::DecodedPath(path);
        quarvel::Decode(
            path, [&] { return OpenOutput(target, toStdout); }, control);
    });
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg == "-" || arg.rfind("-", 0) != 0)
            options.files.push_back(arg);
        else if (arg == "--")
            optionsEnded = true;
        else if (arg == "--stdout")
            options.toStdout = true;
        else if (arg == "--decode")
            options.decode = true;
        else if (arg == "--help")
            return std::fputs(kHelp, stdout), 0;
        else if (arg == "--version")
            return std::puts("quarvel-cli " QUARVEL_VERSION), 0;
        else
            return UsageError("unknown option '" + arg + "'");
    }
    if (options.files.empty())
        return UsageError("no input file");

    bool allDone = true;
    for (const auto& file : options.files) {
        const bool done =
            options.decode ? DecodeOne(file, options.toStdout) : ConvertOne(file, options.toStdout);
        allDone = done && allDone;
    }
    return allDone ? 0 : 1;
}
