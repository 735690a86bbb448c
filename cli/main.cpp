// quarvel-cli: hex listings from the command line, on the window's engine.
#include "cli/options.h"
#include "common/version.h"
#include "engine/decode.h"
#include "engine/listing.h"
#include "engine/shown_name.h"
#include "platform/process.h"
#include "platform/standard_error.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace {

constexpr const char* kProgram = "quarvel-cli";

constexpr const char* kHelp =
    R"(Usage: quarvel-cli [--stdout | -o OUT] [-n NAME] [-s OFFSET] [-l LENGTH] FILE...
       quarvel-cli --decode [--stdout | -o OUT] [--force] LISTING...
Writes the hex listing of each FILE to FILE.hex, as the Quarvel window saves it:
every byte as 0xHH, sixteen to a line, with a label line every 128 bytes.
With --decode, turns each LISTING.hex back into its bytes, saved as LISTING.
A FILE of "-" is standard input, its listing written to standard output.

Options:
  --stdout    write the listings to standard output instead of FILE.hex
              (with --decode: the bytes, instead of LISTING)
  -o, --output OUT
              write the listing (with --decode: the bytes) of the one FILE to
              OUT, saved as FILE.hex would be; "-o -" is standard output; an
              existing FIFO or character device is written into, as cat
              would; a block device, socket or folder is refused
  -n, --name NAME
              the name in the labels instead of FILE's name ("stdin" for
              standard input); no control characters, only characters the
              listing's code page has, and at most 4092 bytes of it
  -s, --offset OFFSET
              start at byte OFFSET of FILE (decimal or 0x hexadecimal); the
              labels count from 0 there; past the end: an empty listing
  -l, --length LENGTH
              convert at most LENGTH bytes (decimal or 0x hexadecimal)
  --decode    read listings and write the bytes they list; a listing that is
              not in the form quarvel-cli writes is refused with the line and
              column of the fault, and no file is written for it (with
              --stdout, bytes before the fault may already have gone out);
              an existing LISTING file is left alone and reported
  -f, --force with --decode: replace an existing file (in one step, as
              listings are replaced)
  --help      show this help and exit
  --version   show the version and exit
  --          end of options; every later argument is a file

Examples:
  quarvel-cli rom.bin                 writes rom.bin.hex
  quarvel-cli a.bin b.bin             writes a.bin.hex and b.bin.hex
  quarvel-cli --stdout logo.png | head
  quarvel-cli -o src/font.hex font.bin
                                      writes src/font.hex
  quarvel-cli -n font -o font.hex tmp/x1234.bin
                                      labels ;font_0:, ;font_128:...
  quarvel-cli -s 0x100 -l 512 rom.bin writes bytes 256 to 767 to rom.bin.hex
  head -c 64 /dev/urandom | quarvel-cli -n key - > key.hex
  quarvel-cli -- -odd-name.bin
  quarvel-cli --decode rom.bin.hex    writes rom.bin, if there is none
  quarvel-cli --decode -f rom.bin.hex writes rom.bin, replacing it
  quarvel-cli --decode -o copy.bin rom.bin.hex
  quarvel-cli --decode --stdout rom.bin.hex | cmp - rom.bin

Exit status: 0 when every file converted or decoded, 1 when any failed,
2 for a usage error.
)";

using quarvel::cli::Options;

// printf to standard error, through the platform, which shows every character of a name
// on a Windows console.
[[gnu::format(printf, 1, 2)]] void PrintError(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    std::string text(static_cast<std::size_t>(std::vsnprintf(nullptr, 0, format, args)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    va_end(args);
    quarvel::WriteStandardError(text);
}

// "quarvel-cli: <about>: <message>" on standard error, both shown, never obeyed: a name
// holding escape sequences or line ends cannot paint the terminal or forge a second line.
// Written through the platform, which shows every character on a Windows console.
void Report(const std::string& about, const std::string& message) {
    quarvel::WriteStandardError(std::string(kProgram) + ": " + quarvel::ShownName(about) + ": " +
                                quarvel::ShownName(message) + "\n");
}

int ReportUsageError(const std::string& message) {
    quarvel::WriteStandardError(std::string(kProgram) + ": " + quarvel::ShownName(message) +
                                "\nTry '" + kProgram + " --help' for more information.\n");
    return 2;
}

// Shows how far a conversion has got once it has run for a second, on a terminal only.
class Progress {
public:
    Progress(const std::string& path, bool enabled)
        : path_(quarvel::ShownName(path)), enabled_(enabled) {}
    ~Progress() {
        if (lastShown_ >= 0)
            PrintError("\r\033[K");
    }

    void Report(const quarvel::JobProgress& progress) {
        if (!enabled_ || Clock::now() - start_ < std::chrono::seconds(1))
            return;
        // Percent of a file's size, or MiB read of a stream; redrawn only when it changes.
        const std::int64_t size = progress.totalBytes;
        const std::int64_t shown =
            size > 0 ? progress.bytesRead * 100 / size : progress.bytesRead >> 20;
        if (shown == lastShown_)
            return;
        lastShown_ = shown;
        PrintError(size > 0 ? "\r%s: %s: %3lld%%" : "\r%s: %s: %lld MiB", kProgram, path_.c_str(),
                   static_cast<long long>(shown));
    }

private:
    using Clock = std::chrono::steady_clock;
    const std::string path_; // as shown
    const bool enabled_;
    const Clock::time_point start_ = Clock::now();
    std::int64_t lastShown_ = -1;
};

quarvel::OutputFile OpenOutput(const std::string& path, bool toStdout,
                               quarvel::Existing existing = quarvel::Existing::kReplace) {
    return toStdout ? quarvel::OutputFile::StandardOutput() : quarvel::OutputFile(path, existing);
}

// Runs the job for one file; a failure becomes "quarvel-cli: <path>: <message>".
bool RunOne(const std::string& path, const std::function<void(const quarvel::JobControl&)>& job) {
    try {
        Progress progress(path, quarvel::StandardErrorIsTerminal());
        job({.progress = [&](const quarvel::JobProgress& done) { progress.Report(done); }});
        return true;
    } catch (const std::exception& e) {
        Report(path, e.what());
        return false;
    }
}

// What standard input gives goes to standard output, unless -o names a file.
bool WritesToStandardOutput(const std::string& path, const Options& options) {
    return options.toStdout || (path == "-" && !options.output);
}

bool ConvertOne(const std::string& path, const Options& options) {
    const bool toStdout = WritesToStandardOutput(path, options);
    const quarvel::ConvertOptions convert = {.name = options.name,
                                             .standardInput = path == "-",
                                             .offset = options.offset,
                                             .length = options.length,
                                             .listingPath = options.output.value_or("")};
    return RunOne(path, [&](const quarvel::JobControl& control) {
        quarvel::StreamedLines lines(
            [&](const std::string& listingPath) { return OpenOutput(listingPath, toStdout); });
        quarvel::Convert(path, lines, control, convert);
    });
}

bool DecodeOne(const std::string& path, const Options& options) {
    const bool toStdout = WritesToStandardOutput(path, options);
    return RunOne(path, [&](const quarvel::JobControl& control) {
        const std::string target = toStdout         ? ""
                                   : options.output ? *options.output
                                                    : quarvel::DecodedPath(path);
        const auto existing =
            options.force ? quarvel::Existing::kReplace : quarvel::Existing::kRefuse;
        try {
            quarvel::Decode(path, [&] { return OpenOutput(target, toStdout, existing); }, control,
                            {.standardInput = path == "-"});
        } catch (const quarvel::FileExistsError& e) {
            throw quarvel::Exception(std::string(e.what()) + " (--force replaces it)");
        }
    });
}

// The last output of a run (help, version): writes text and closes standard output, so
// that a failure to write it (a full device, say) is seen; it is reported and gives false.
bool WriteAndCloseStandardOutput(const char* text) {
    const bool written = std::fputs(text, stdout) >= 0;
    const bool closed = std::fclose(stdout) == 0;
    if (written && closed)
        return true;
    Report(std::string(quarvel::OutputFile::kStandardOutput), quarvel::OsReason(errno));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    quarvel::ReserveStandardStreams();
    quarvel::RemoveTemporaryFilesOnSignals();
    quarvel::UseBinaryStandardStreams();
    const auto parsed = quarvel::cli::ParseOptions(quarvel::ProgramArguments(argc, argv));
    if (const auto* error = std::get_if<quarvel::cli::UsageError>(&parsed))
        return ReportUsageError(error->message);
    const Options& options = std::get<Options>(parsed);
    if (options.action == Options::Action::kHelp)
        return WriteAndCloseStandardOutput(kHelp) ? 0 : 1;
    if (options.action == Options::Action::kVersion)
        return WriteAndCloseStandardOutput("quarvel-cli " QUARVEL_VERSION "\n") ? 0 : 1;

    bool allDone = true;
    for (const auto& file : options.files) {
        const bool done = options.action == Options::Action::kDecode ? DecodeOne(file, options)
                                                                     : ConvertOne(file, options);
        allDone = done && allDone;
    }
    return allDone ? 0 : 1;
}
