// quarvel-cli: hex listings from the command line, on the window's engine.
#include "engine/decode.h"
#include "engine/listing.h"
#include "platform/process.h"
#include "platform/standard_error.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "quarvel-cli";

constexpr const char* kHelp = R"(Usage: quarvel-cli [--stdout] FILE...
       quarvel-cli --decode [--stdout] [--force] LISTING...
Writes the hex listing of each FILE to FILE.hex, as the Quarvel window saves it:
every byte as 0xHH, sixteen to a line, with a label line every 128 bytes.
With --decode, turns each LISTING.hex back into its bytes, saved as LISTING.

Options:
  --stdout    write the listings to standard output instead of FILE.hex
              (with --decode: the bytes, instead of LISTING)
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
  quarvel-cli -- -odd-name.bin
  quarvel-cli --decode rom.bin.hex    writes rom.bin, if there is none
  quarvel-cli --decode -f rom.bin.hex writes rom.bin, replacing it
  quarvel-cli --decode --stdout rom.bin.hex | cmp - rom.bin

Exit status: 0 when every file converted or decoded, 1 when any failed,
2 for a usage error.
)";

struct Options {
    bool toStdout = false;
    bool decode = false;
    bool force = false;
    std::vector<std::string> files;
};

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

int UsageError(const std::string& message) {
    PrintError("%s: %s\nTry '%s --help' for more information.\n", kProgram, message.c_str(),
               kProgram);
    return 2;
}

// Shows how far a conversion has got once it has run for a second, on a terminal only.
class Progress {
public:
    Progress(const std::string& path, bool enabled) : path_(path), enabled_(enabled) {
        std::error_code error;
        const std::filesystem::path file(std::u8string(path.begin(), path.end())); // UTF-8
        if (enabled && std::filesystem::is_regular_file(file, error))
            size_ = static_cast<std::int64_t>(std::filesystem::file_size(file, error));
    }
    ~Progress() {
        if (lastShown_ >= 0)
            PrintError("\r\033[K");
    }

    void Report(std::int64_t bytesRead) {
        if (!enabled_ || Clock::now() - start_ < std::chrono::seconds(1))
            return;
        // Percent of a file's size, or MiB read of a stream; redrawn only when it changes.
        const std::int64_t shown = size_ > 0 ? bytesRead * 100 / size_ : bytesRead >> 20;
        if (shown == lastShown_)
            return;
        lastShown_ = shown;
        PrintError(size_ > 0 ? "\r%s: %s: %3lld%%" : "\r%s: %s: %lld MiB", kProgram, path_.c_str(),
                   static_cast<long long>(shown));
    }

private:
    using Clock = std::chrono::steady_clock;
    const std::string path_;
    const bool enabled_;
    const Clock::time_point start_ = Clock::now();
    std::int64_t size_ = 0;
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
        job({.progress = [&](std::int64_t done) { progress.Report(done); }});
        return true;
    } catch (const std::exception& e) {
        PrintError("%s: %s: %s\n", kProgram, path.c_str(), e.what());
        return false;
    }
}

bool ConvertOne(const std::string& path, bool toStdout) {
    return RunOne(path, [&](const quarvel::JobControl& control) {
        quarvel::TStreamedLines lines(
            [&](const std::string& listingPath) { return OpenOutput(listingPath, toStdout); });
        quarvel::Convert(path, lines, control);
    });
}

bool DecodeOne(const std::string& path, const Options& options) {
    return RunOne(path, [&](const quarvel::JobControl& control) {
        const std::string target = options.toStdout ? "" : quarvel::DecodedPath(path);
        const auto existing =
            options.force ? quarvel::Existing::kReplace : quarvel::Existing::kRefuse;
        try {
            quarvel::Decode(
                path, [&] { return OpenOutput(target, options.toStdout, existing); }, control);
        } catch (const quarvel::EFileExists& e) {
            throw quarvel::Exception(std::string(e.what()) + " (--force replaces it)");
        }
    });
}

// Writes text to standard output and closes it; a failure (a full device, say) is
// reported and gives false.
bool ShowText(const char* text) {
    const bool written = std::fputs(text, stdout) >= 0;
    const bool closed = std::fclose(stdout) == 0;
    if (written && closed)
        return true;
    PrintError("%s: %s: %s\n", kProgram, quarvel::OutputFile::kStandardOutput.data(),
               quarvel::OsReason(errno).c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    quarvel::RemoveTemporaryFilesOnSignals();
    quarvel::UseBinaryStandardStreams();
    Options options;
    bool optionsEnded = false;
    for (const std::string& arg : quarvel::ProgramArguments(argc, argv)) {
        if (optionsEnded || arg == "-" || arg.rfind("-", 0) != 0)
            options.files.push_back(arg);
        else if (arg == "--")
            optionsEnded = true;
        else if (arg == "--stdout")
            options.toStdout = true;
        else if (arg == "--decode")
            options.decode = true;
        else if (arg == "--force" || arg == "-f")
            options.force = true;
        else if (arg == "--help")
            return ShowText(kHelp) ? 0 : 1;
        else if (arg == "--version")
            return ShowText("quarvel-cli " QUARVEL_VERSION "\n") ? 0 : 1;
        else
            return UsageError("unknown option '" + arg + "'");
    }
    if (options.files.empty())
        return UsageError("no input file");

    bool allDone = true;
    for (const auto& file : options.files) {
        const bool done =
            options.decode ? DecodeOne(file, options) : ConvertOne(file, options.toStdout);
        allDone = done && allDone;
    }
    return allDone ? 0 : 1;
}
