#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// The helper process that runs a web view's engine, watched from the plug-in.
// JUCE's side of the web view assumes the helper outlives it: once the helper
// is gone, its reader thread spins on the closed pipe and the view's
// destructor waits for that thread forever, and a command sent to the helper
// raises SIGPIPE. So the watch holds its own ends of both pipes while the view
// lives: the helper's replies never reach their end and commands always have
// a reader. Once the helper has stopped, a thread of the watch reads and drops
// whatever is sent to it, so that no command, however long, blocks its sender
// on a full pipe. Destroy the watch after the web view.
class WebEngineProcess
{
public:
    // Runs createView, which starts the helper, and returns the watch over the
    // helper it started; null where no helper could be found or held.
    static std::unique_ptr<WebEngineProcess> startedBy (const std::function<void()>& createView);

    ~WebEngineProcess();

    WebEngineProcess (const WebEngineProcess&) = delete;
    WebEngineProcess& operator= (const WebEngineProcess&) = delete;

    // True once the helper has exited or was killed.
    bool hasStopped() const noexcept { return stopped; }

private:
    WebEngineProcess (int helperExitFd, int repliesWriteEnd, int commandsReadEnd, int wakeFd);
    void dropCommandsOnceStopped();

    int helperExitFd;
    int repliesWriteEnd;
    int commandsReadEnd;
    int wakeFd;
    std::atomic<bool> stopped { false };
    std::thread drainer;
};
