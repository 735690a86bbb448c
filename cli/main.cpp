// quarvel-cli: hex listings from the command line, on the window's engine.
#include "cli/options.h"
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

using quarvel::cli::kProgram;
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
    std::string labelNote;
    const bool converted = RunOne(path, [&](const quarvel::JobControl& control) {
        quarvel::StreamedLines lines(
            [&](const std::string& listingPath) { return OpenOutput(listingPath, toStdout); });
        labelNote = quarvel::Convert(path, lines, control, convert).labelNote;
    });
    if (!labelNote.empty()) // once the progress is off the terminal's line
        Report(path, labelNote + "; -n NAME lists it under another name");
    return converted;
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

// The last output of a run (help, version): written as listings are to standard output, so
// that a closed or full one is seen; it is reported and gives false.
bool WriteToStandardOutput(const std::string& text) {
    try {
        quarvel::OutputFile out = quarvel::OutputFile::StandardOutput();
        out.Write(text);
        out.Commit();
        return true;
    } catch (const std::exception& e) {
        Report(std::string(quarvel::OutputFile::kStandardOutput), e.what());
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    quarvel::ReserveStandardStreams();
    quarvel::RemoveTemporaryFilesOnSignals();
    quarvel::UseBinaryStandardStreams();
    const auto parsed = quarvel::cli::ParseOptions(quarvel::ProgramArguments(argc, argv));
    if (const auto* exit = std::get_if<quarvel::CommandLineExit>(&parsed)) {
        if (exit->status == 0)
            return WriteToStandardOutput(exit->text) ? 0 : 1;
        quarvel::WriteStandardError(exit->text);
        return exit->status;
    }
    const Options& options = std::get<Options>(parsed);

    bool allDone = true;
    for (const auto& file : options.files) {
        const bool done = options.action == Options::Action::kDecode ? DecodeOne(file, options)
                                                                     : ConvertOne(file, options);
        allDone = done && allDone;
    }
    return allDone ? 0 : 1;
}
