#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// A private X server for tests that open windows or a web view. The test
// process becomes its own process group so that everything it starts (the X
// server, the web view's helper and engine processes) can be ended together:
// on normal exit, on a fatal signal and when the watchdog fires. Temporary
// helper files go to a private directory that is removed as well.
class HeadlessDisplay
{
public:
    explicit HeadlessDisplay (std::chrono::seconds watchdog);
    ~HeadlessDisplay();

    HeadlessDisplay (const HeadlessDisplay&) = delete;
    HeadlessDisplay& operator= (const HeadlessDisplay&) = delete;

    const std::string& displayName() const noexcept { return name; }
    const std::filesystem::path& temporaryDirectory() const noexcept { return tempDir; }

    // Pids of the other live processes of this test's process group.
    static std::vector<pid_t> otherGroupMembers();

private:
    std::string name;
    std::filesystem::path tempDir;
    pid_t serverPid = -1;
};
