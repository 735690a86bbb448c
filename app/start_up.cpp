#include "app/start_up.h"

#include "engine/shown_name.h"
#include "platform/memory.h"
#include "session/showing_limits.h"

#include <QByteArrayView>
#include <QSemaphore>
#include <QStringList>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quarvel {
namespace {

QtMessageHandler qtHandler = nullptr;
std::mutex watchMutex;
bool watching = false;
// Qt's words about the display while it starts, held back: if it fails, one line says it all.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage> heldMessages;

[[noreturn]] void End(const QString& problem) {
    const std::string line = "quarvel: " + ShownName(problem.toStdString()) + '\n';
    std::fputs(line.c_str(), stderr);
    std::_Exit(1);
}

QString DisplayProblem(const QString& fatal) {
    QStringList reasons;
    for (const HeldMessage& message : heldMessages) {
        QString reason = message.text.trimmed();
        if (reason.endsWith('.'))
            reason.chop(1);
        if (!reasons.contains(reason))
            reasons << reason;
    }
    if (reasons.isEmpty())
        reasons << fatal.section('\n', 0, 0);
    return "no display could be opened (" + reasons.join("; ") +
           "); quarvel-cli converts files without one";
}

void Watch(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    {
        std::lock_guard lock(watchMutex);
        if (watching) {
            if (type == QtFatalMsg)
                End(DisplayProblem(text));
            // Said by the thread that asked for the new thread, which may now wait for it.
            static const QLatin1String threadFailure("QThread::start: Thread creation error");
            if (text.startsWith(threadFailure))
                End("the window could not start a thread " +
                    text.mid(threadFailure.size()).trimmed());
            if (QByteArrayView(context.category).startsWith("qt.qpa")) {
                heldMessages.append({type, context.category, text});
                return;
            }
        }
    }
    qtHandler(type, context, text);
}

} // namespace

void TakeLargeBlocksInHugePages(char** argv) {
    constexpr std::string_view kTunable = "glibc.malloc.hugetlb";
    const char* before = std::getenv("GLIBC_TUNABLES");
    // (A program with privileges of its own has its tunables dropped: it would start again
    // and again.)
    if ((before && std::string_view(before).find(kTunable) != std::string_view::npos) ||
        ::getauxval(AT_SECURE) != 0)
        return;
    const std::string earlier = before ? before : "";
    const std::string tunables =
        (earlier.empty() ? "" : earlier + ":") + std::string(kTunable) + "=1";
    if (::setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0)
        return;
    ::execv("/proc/self/exe", argv);
    if (before) // it could not start again: as it was
        ::setenv("GLIBC_TUNABLES", earlier.c_str(), 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
}

void ShareOneHeapUnderAnAddressLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        ::mallopt(M_ARENA_MAX, 1);
}

void WatchStartUp() {
    watching = true;
    qtHandler = qInstallMessageHandler(Watch);
}

void KeepPaintingThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    // Each task holds its thread until all have started, so that each needs a thread of its
    // own. (Kept past the return: a thread may still be leaving release.acquire() then.)
    static QSemaphore started;
    static QSemaphore release;
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            started.release();
            release.acquire();
        });
    started.acquire(threads);
    release.release(threads);
}

void EndIfNoRoomToPaint() {
    const std::uint64_t spare = SpareMemory();
    if (spare < kRoomToPaint)
        End(QString("not enough memory for the window (%1 MiB left, it needs %2 MiB)")
                .arg(spare >> 20)
                .arg(kRoomToPaint >> 20));
}

void EndStartUpWatch() {
    QList<HeldMessage> held;
    {
        std::lock_guard lock(watchMutex);
        watching = false;
        held.swap(heldMessages);
    }
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qtHandler(message.type, context, message.text);
    }
}

} // namespace quarvel
