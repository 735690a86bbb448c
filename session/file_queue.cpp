/*
 * Works through a list of paths from the front: the window begins a run, then takes files while
 * any wait.
 */
#include "session/file_queue.h"

#include "session/window_texts.h"

namespace quarvel {

void FileQueue::BeginChosen(const std::string& path) {
    waiting_ = {path};
    count_ = 1;
    given_ = false;
}

void FileQueue::BeginGiven(const std::vector<std::string>& paths) {
    waiting_.assign(paths.begin(), paths.end());
    count_ = static_cast<int>(paths.size());
    given_ = true;
}

FileQueue::File FileQueue::TakeNext() {
    // Needs a waiting file. A given path is made absolute only when its turn comes.
    running_ = given_ ? absolute_(waiting_.front()) : waiting_.front();
    waiting_.pop_front();
    return {running_, given_};
}

std::string FileQueue::Position() const {
    // Three files with one still waiting: 3 - 1 = 2, so the second is running.
    return QueuePosition(count_ - static_cast<int>(waiting_.size()), count_, running_);
}

std::vector<std::string> FileQueue::DropRest() {
    std::vector<std::string> dropped(waiting_.begin(), waiting_.end());
    waiting_.clear();
    return dropped;
}

} // namespace quarvel
