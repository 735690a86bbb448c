// A conversion run on a worker thread while the window goes on handling events.
#pragma once

#include "platform/input_file.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class QEventLoop;

// The engine converts on a worker thread and writes the listing file as the lines are
// made; the finished text comes to this (the user-interface) thread in chunks, which
// `append` adds to the text area a few at a time between other events.
class TBackgroundConversion : public QObject {
    Q_OBJECT

public:
    using PrepareFn = std::function<void()>;
    using AppendFn = std::function<void(std::string_view text)>;
    using ProgressFn = std::function<void(std::int64_t bytesRead)>;

    // prepare runs on the worker thread before the conversion, and whatever it leaves is
    // seen by append, which runs with the first text on this thread.
    TBackgroundConversion(PrepareFn prepare, AppendFn append, ProgressFn progress);
    ~TBackgroundConversion() override;
    TBackgroundConversion(const TBackgroundConversion&) = delete;
    TBackgroundConversion& operator=(const TBackgroundConversion&) = delete;

    // Converts the file at path and returns once its whole listing has been appended and
    // saved, handling events meanwhile. The job's failure is raised here; after Cancel,
    // or when the application quits meanwhile, that is ECancelled and nothing is saved.
    void Run(const std::string& path);
    void Cancel();

    // Most text waiting for the user-interface thread; the engine waits beyond it, so
    // memory stays bounded when the text area is slower than the engine.
    static constexpr std::size_t kMaxQueued = 64 << 20;

private:
    friend class TListingFeed;

    void Work(const std::string& path);
    void Push(std::string&& chunk, bool last = false); // worker thread
    void Finish(std::exception_ptr failure);
    void PostDrainLocked();
    void Drain(); // user-interface thread

    const PrepareFn prepare_;
    const AppendFn append_;
    const ProgressFn progress_;
    quarvel::CancelFlag cancel_{false};
    std::atomic<std::int64_t> bytesRead_{0};

    std::mutex mutex_; // guards the members below
    std::condition_variable roomFreed_;
    std::deque<std::string> chunks_;
    std::size_t queuedBytes_ = 0;
    bool sealed_ = false; // the last chunk is queued
    bool drainPosted_ = false;
    bool finished_ = false;
    std::exception_ptr failure_;

    QEventLoop* loop_ = nullptr;
    std::thread worker_;
};
