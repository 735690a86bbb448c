// The temporary files a save leaves to clean up when a console event ends the process
// (platform/windows/temporary_names.cpp).
#include "platform/windows/temporary_names.h"
#include "tests/windows/windows_test.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace quarvel {
namespace {

using test::CreateFileRefusingNewFiles;
using test::Fake;
using test::fake;
using test::NameOf;
using test::SystemCallsSwapped;
using test::Wide;
using test::WindowsTest;
using test::WriteBytes;

// What a console event does before the process ends: the temporary file, which nothing
// else may delete, goes through its handle (marked again: it was marked when made).
TEST_F(WindowsTest, AConsoleEventRemovesAnOpenTemporaryFile) {
    const SystemCallsSwapped swapped;
    windows::Calls().setFileInformation = test::SetFileInformationRecordingDispositions;
    test::dispositions.clear();
    {
        OutputFile out(dir.File("x.hex"));
        out.Write("new");
        const std::wstring temp = Wide(dir.Entries());
        windows::RemoveTemporaries();
        EXPECT_EQ(test::dispositions, L"+" + temp + L"|+" + temp + L"|");
    }
    EXPECT_EQ(dir.Entries(), "");
}

// A console event that arrives mid-copy: its handler runs on a thread of its own, as
// Windows runs it; the copy goes on for up to a second to give it every chance to end
// the process first.
struct ConsoleEvent {
    std::thread handler;
    std::atomic<bool> handled{false};
    bool handledMidCopy = false;
} event;

BOOL WINAPI WriteFileWithAConsoleEvent(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                                       LPOVERLAPPED overlapped) {
    if (NameOf(file) == fake.name && !event.handler.joinable()) {
        event.handler = std::thread([] {
            windows::RemoveTemporariesAndEnd(CTRL_CLOSE_EVENT);
            event.handled = true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!event.handled && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        event.handledMidCopy = event.handled;
    }
    return ::WriteFile(file, data, size, written, overlapped);
}

TEST_F(WindowsTest, AConsoleEventWaitsForTheCopyOverTheTarget) {
    const SystemCallsSwapped swapped;
    windows::Calls().createFile = CreateFileRefusingNewFiles;
    windows::Calls().writeFile = WriteFileWithAConsoleEvent;
    fake = Fake{};
    fake.name = L"in.bin.hex";
    WriteBytes(dir.File("in.bin.hex"), "earlier");
    EXPECT_EQ(ConvertBytes("in.bin", "A"), ";in.bin_0:\r\nCDATA\t0x41\r\n");
    ASSERT_TRUE(event.handler.joinable());
    event.handler.join();
    EXPECT_FALSE(event.handledMidCopy);
    EXPECT_TRUE(event.handled);
}

} // namespace
} // namespace quarvel
