// The files a window converts one after another. Used on the window's thread only.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quarvel {

// A run of files to convert in turn: one chosen in the dialog, or several given to the
// window (dropped on it, or on its command line). Knows which of them runs and what is
// left; the window starts each conversion, and after a failure the next file follows.
class FileQueue {
public:
    // A path as the system's own calls make it absolute (GetFullPathNameW on Windows).
    using AbsoluteFn = std::function<std::string(const std::string& path)>;

    struct File {
        std::string path;
        // Given to the window, not chosen in the dialog: the path is absolute, and the
        // dialog takes it as its last file.
        bool given = false;
    };

    explicit FileQueue(AbsoluteFn absolute) : absolute_(std::move(absolute)) {}

    // A new run of one file chosen in the dialog, as the dialog gave it.
    void BeginChosen(const std::string& path);
    // A new run of the files given, in this order.
    void BeginGiven(const std::vector<std::string>& paths);

    bool HasNext() const { return !waiting_.empty(); }
    // Files in the run.
    int Count() const { return count_; }
    // The next file, the running one from now on.
    File TakeNext();
    // What the progress says of the running file: "2 of 3: rom.bin"; nothing in a run of one.
    std::string Position() const;
    // Ends the run (a cancel, the window closing): drops the files not started yet and
    // tells which they were.
    std::vector<std::string> DropRest();

private:
    AbsoluteFn absolute_;
    std::deque<std::string> waiting_;
    int count_ = 0; // files in the run
    bool given_ = false;
    std::string running_;
};

} // namespace quarvel
