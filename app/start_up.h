// What can keep the window from ever showing: a display Qt cannot open, no room for the
// threads Qt starts. Each ends the program with one line on standard error and exit
// status 1, where Qt would abort with several lines of its own or wait forever for a
// thread that never started.
#pragma once

namespace quarvel {

// First of all: large blocks of memory (the text area's room for a long listing) are to
// come in 2 MiB pages, which the system fills five times faster than 4 KiB ones. glibc
// asks for them when its tunable glibc.malloc.hugetlb is 1, and reads its tunables only as
// a program starts: where they do not set it yet, the program starts itself again (the same
// process, argv and environment, the tunable added). Where that cannot be, it goes on.
void TakeLargeBlocksInHugePages(char** argv);

// Before any thread starts: under an address-space limit (ulimit -v), every thread shares
// one heap. Each thread's heap of its own reserves 64 MiB of address space, and a few of
// them left too little under such a limit for the window to paint.
void ShareOneHeapUnderAnAddressLimit();

// From before the application object is made until EndStartUpWatch: a display that cannot
// be opened or a thread that cannot be started ends the program at once.
void WatchStartUp();

// Starts every thread of Qt's painting pool now and keeps them for the program's life, so
// that painting never waits later for a thread that could not be started.
void KeepPaintingThreads();

// Before the window is first painted: ends the program where there is too little memory
// left to paint it.
void EndIfNoRoomToPaint();

// Once the window is made and shown: passes on what Qt said about the display meanwhile.
void EndStartUpWatch();

} // namespace quarvel
