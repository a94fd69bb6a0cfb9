#include "HeadlessDisplay.h"

#include <X11/Xlib.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
std::atomic<bool> finished { false };
std::atomic<pid_t> serverForSignals { -1 };
char tempDirForSignals[4096] {};

// A fresh server has not interned every atom a toolkit asks about; Xlib's
// default handler would end the process over such harmless errors.
int tolerateXErrors (Display*, XErrorEvent*) { return 0; }

void removeTreeFromSignal()
{
    if (tempDirForSignals[0] == '\0')
        return;

    if (const auto child = fork(); child == 0)
    {
        execl ("/bin/rm", "rm", "-rf", tempDirForSignals, static_cast<char*> (nullptr));
        _exit (127);
    }
    else if (child > 0)
    {
        int status = 0;
        waitpid (child, &status, 0);
    }
}

void endGroupAndDie (int signalNumber)
{
    signal (signalNumber, SIG_DFL);
    signal (SIGTERM, SIG_IGN);
    if (const auto server = serverForSignals.load(); server > 0)
        kill (server, SIGKILL);
    kill (-getpgrp(), SIGTERM);
    removeTreeFromSignal();
    kill (-getpgrp(), SIGKILL);
}

void stopServer (pid_t server)
{
    kill (server, SIGTERM);
    for (int i = 0; i < 50; ++i)
    {
        if (waitpid (server, nullptr, WNOHANG) == server)
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    kill (server, SIGKILL);
    waitpid (server, nullptr, 0);
}

void endGroup()
{
    const auto previous = signal (SIGTERM, SIG_IGN);
    kill (-getpgrp(), SIGTERM);

    for (int i = 0; i < 50 && ! HeadlessDisplay::otherGroupMembers().empty(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (100));

    for (const auto pid : HeadlessDisplay::otherGroupMembers())
        kill (pid, SIGKILL);

    while (waitpid (-1, nullptr, WNOHANG) > 0)
    {
    }
    signal (SIGTERM, previous);
}

int startServer (pid_t& serverPid)
{
    int fds[2];
    if (pipe (fds) != 0)
        throw std::runtime_error ("pipe failed");

    serverPid = fork();
    if (serverPid == 0)
    {
        close (fds[0]);
        if (const auto quiet = open ("/dev/null", O_WRONLY); quiet >= 0)
            dup2 (quiet, STDERR_FILENO);
        const auto fd = std::to_string (fds[1]);
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", static_cast<char*> (nullptr));
        _exit (127);
    }
    close (fds[1]);

    std::string number;
    pollfd p { fds[0], POLLIN, 0 };
    while (poll (&p, 1, 20000) > 0)
    {
        char c = 0;
        if (read (fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close (fds[0]);

    if (number.empty())
        throw std::runtime_error ("Xvfb did not report a display");

    return std::stoi (number);
}
} // namespace

HeadlessDisplay::HeadlessDisplay (std::chrono::seconds watchdog)
{
    setpgid (0, 0);

    const auto base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "halvorine-test-XXXXXX").string();
    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary directory");
    tempDir = pattern;
    std::snprintf (tempDirForSignals, sizeof (tempDirForSignals), "%s", pattern.c_str());
    setenv ("TMPDIR", pattern.c_str(), 1);

    // A web view helper that dies closes its pipe; the writer must see an
    // error rather than be killed by SIGPIPE.
    signal (SIGPIPE, SIG_IGN);

    for (const auto s : { SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGABRT, SIGBUS, SIGFPE })
        signal (s, endGroupAndDie);

    std::array<char, 32> displayText {};
    std::snprintf (displayText.data(), displayText.size(), ":%d", startServer (serverPid));
    name = displayText.data();
    serverForSignals = serverPid;
    setenv ("DISPLAY", name.c_str(), 1);

    XInitThreads();
    XSetErrorHandler (tolerateXErrors);

    std::thread ([watchdog]
                 {
                     const auto deadline = std::chrono::steady_clock::now() + watchdog;
                     while (! finished && std::chrono::steady_clock::now() < deadline)
                         std::this_thread::sleep_for (std::chrono::milliseconds (200));

                     if (! finished)
                     {
                         std::fputs ("Watchdog expired: ending the test's process group\n", stderr);
                         endGroupAndDie (SIGKILL);
                     }
                 })
        .detach();
}

HeadlessDisplay::~HeadlessDisplay()
{
    finished = true;
    serverForSignals = -1;
    stopServer (serverPid);
    endGroup();
    std::error_code ignored;
    std::filesystem::remove_all (tempDir, ignored);
    tempDirForSignals[0] = '\0';
}

std::vector<pid_t> HeadlessDisplay::otherGroupMembers()
{
    std::vector<pid_t> members;
    const auto self = getpid();
    const auto group = getpgrp();

    for (const auto& entry : std::filesystem::directory_iterator ("/proc"))
    {
        const auto pidText = entry.path().filename().string();
        if (pidText.find_first_not_of ("0123456789") != std::string::npos)
            continue;

        std::array<char, 1024> content {};
        const auto fd = open ((entry.path() / "stat").c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        const auto length = read (fd, content.data(), content.size() - 1);
        ::close (fd);
        if (length <= 0)
            continue;

        const auto* nameEnd = std::strrchr (content.data(), ')');
        char state = 0;
        int parent = 0, pgrp = 0;
        if (nameEnd == nullptr || std::sscanf (nameEnd + 1, " %c %d %d", &state, &parent, &pgrp) != 3)
            continue;

        const auto pid = static_cast<pid_t> (std::stoi (pidText));
        if (pgrp == group && pid != self && state != 'Z')
            members.push_back (pid);
    }
    return members;
}
