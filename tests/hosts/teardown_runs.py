#!/usr/bin/env python3
"""Closes the plug-in's editor and unloads the plug-in the way hosts do, at the
moments that race the web engine, and checks that the host survives each one:
no X error, no crash, no hang.

  - the editor closed and the plug-in unloaded 0, 10, 50, 200 and 1000 ms after
    the editor opened;
  - the web engine's processes killed while the editor is open, then the editor
    closed and the plug-in unloaded: done within 5 s, nothing left busy;
  - SIGINT to the host's whole process group, as Ctrl-C in a terminal sends:
    the host exits within 10 s;
  - the engine's helper stopped for 2.5 s while the editor closes, so it quits
    later than JUCE waits for it: the host exits within 10 s.

Run it under run-under-xvfb.sh (a private X display with no window manager).
    teardown_runs.py vst3 <halvorine-teardown-host>
    teardown_runs.py lv2 <directory holding Halvorine.lv2> <plug-in URI>
HALVORINE_TEARDOWN_REPEATS sets the runs per delay (default 3).
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jalv_editor  # noqa: E402  (the screen helpers)

DELAYS_MS = [0, 10, 50, 200, 1000]
SESSION_LIMIT_S = 10
CLOSE_AFTER_KILL_LIMIT_S = 5
PAGE_LIMIT_S = 40
# What the host prints when the X server refused one of the plug-in's
# requests (Xlib's words) or the process crashed. The web engine's helper
# process shares the host's output; its own warnings are not the host's faults.
FAULT_WORDS = re.compile(r"X Error of failed request|Gdk-ERROR|Segmentation fault|Aborted|core dumped")


def repeats():
    return max(1, int(os.environ.get("HALVORINE_TEARDOWN_REPEATS", "3")))


def cpu_seconds(pid):
    """User and system time of a live process, from /proc."""
    try:
        fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def parent_of(pid):
    try:
        return int(open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[1])
    except OSError:
        return None


def descendants(root):
    parents = {int(entry): parent_of(entry) for entry in os.listdir("/proc") if entry.isdigit()}
    found = {root}
    grew = True
    while grew:
        grew = False
        for pid, parent in parents.items():
            if parent in found and pid not in found:
                found.add(pid)
                grew = True
    found.discard(root)
    return found


def print_stacks(pid):
    """Where a hung host's threads wait, when gdb is at hand."""
    if shutil.which("gdb") is None:
        return
    stacks = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt 12"],
                            capture_output=True, text=True, timeout=60).stdout
    for line in stacks.splitlines():
        if line.startswith(("Thread ", "#")):
            print("    " + line[:200])


class Session:
    """A host process in a process group of its own, its output in a file."""

    def __init__(self, command, env=None):
        self.log = tempfile.TemporaryFile("w+")
        self.started = time.monotonic()
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True)

    def output(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def wait(self, limit_s):
        """The exit status, or None after limit_s; a hung host is told apart
        from a spinning one by its CPU time over a second, then killed."""
        try:
            return self.process.wait(timeout=limit_s)
        except subprocess.TimeoutExpired:
            before = cpu_seconds(self.process.pid)
            time.sleep(1)
            after = cpu_seconds(self.process.pid)
            if before is not None and after is not None:
                print(f"    hung, using {after - before:.2f} s of CPU a second")
            print_stacks(self.process.pid)
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
            return None

    def stop_group(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def interrupt_group(session):
    """Ctrl-C in a terminal: SIGINT to every process of the group."""
    try:
        os.killpg(session.process.pid, signal.SIGINT)
    except ProcessLookupError:
        pass  # ended already; its status tells why


def judge(name, session, status, allowed_statuses=(0,), shown=True):
    text = session.output()
    fault = FAULT_WORDS.search(text)
    elapsed = time.monotonic() - session.started
    if not shown:
        problem = "the editor never showed its page"
    elif status is None:
        problem = "did not end in time"
    elif status not in allowed_statuses:
        problem = f"ended with status {status}"
    elif fault:
        problem = f"reported {fault.group(0)!r}"
    else:
        return elapsed, None
    print(f"FAIL {name}: {problem} after {elapsed:.1f} s\n" + "".join("    | " + line + "\n" for line in text.splitlines()[-25:]))
    session.stop_group()
    return elapsed, problem


class Vst3Host:
    def __init__(self, host):
        self.host = host

    def close_after(self, delay_ms):
        session = Session([self.host, "close-after", str(delay_ms)])
        return judge(f"close after {delay_ms} ms", session, session.wait(SESSION_LIMIT_S))

    def kill_engine(self):
        session = Session([self.host, "kill-engine"])
        status = session.wait(2 * PAGE_LIMIT_S + SESSION_LIMIT_S)
        elapsed, problem = judge("engine killed", session, status)
        unloaded = re.search(r"unloaded in ([\d.]+) ms", session.output())
        if problem is None and (unloaded is None or float(unloaded.group(1)) > CLOSE_AFTER_KILL_LIMIT_S * 1000):
            problem = "closing after the engine was killed took too long: " + (unloaded.group(0) if unloaded else "never")
            print(f"FAIL engine killed: {problem}")
        return (float(unloaded.group(1)) / 1000 if unloaded else elapsed), problem

    def slow_engine(self):
        session = Session([self.host, "slow-engine"])
        return judge("engine slow to quit", session, session.wait(PAGE_LIMIT_S + SESSION_LIMIT_S))

    def interrupt(self):
        session = Session([self.host, "until-interrupted"])
        deadline = time.monotonic() + PAGE_LIMIT_S
        while "page drawn" not in session.output() and session.process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.2)
        sent = time.monotonic()
        interrupt_group(session)
        status = session.wait(SESSION_LIMIT_S)
        _, problem = judge("interrupted", session, status)
        return time.monotonic() - sent, problem

    def close(self):
        pass


class JalvHost:
    """jalv shows the LV2's editor as soon as it starts; SIGTERM closes the
    editor and unloads the plug-in, as its window's close button does."""

    def __init__(self, lv2_dir, uri):
        self.uri = uri
        lv2_dir = os.path.abspath(lv2_dir)
        self.home = tempfile.TemporaryDirectory(prefix="halvorine-teardown-")
        home = self.home.name
        server = f"halvorine-{os.getpid()}"
        self.env = dict(os.environ, HOME=home, LV2_PATH=lv2_dir, JACK_DEFAULT_SERVER=server,
                        JACK_NO_AUDIO_RESERVATION="1", XDG_CONFIG_HOME=os.path.join(home, "config"),
                        XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=home)
        self.jack = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "1024"],
                                     env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["jack_wait", "-w", "-t", "20"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def start(self):
        session = Session(["jalv.gtk3", self.uri], env=self.env)
        return session

    @staticmethod
    def wait_for_window(session):
        deadline = time.monotonic() + PAGE_LIMIT_S
        while time.monotonic() < deadline and session.process.poll() is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(session.process.pid)],
                                   capture_output=True, text=True).stdout.split()
            if found:
                return True
            time.sleep(0.02)
        return False

    @staticmethod
    def wait_for_page(session):
        deadline = time.monotonic() + PAGE_LIMIT_S
        while time.monotonic() < deadline and session.process.poll() is None:
            raw, _, _ = jalv_editor.screen_rgb()
            if jalv_editor.count_dial_paper(raw) > jalv_editor.DRAWN_PIXELS:
                return True
            time.sleep(0.5)
        return False

    def close_after(self, delay_ms):
        session = self.start()
        if not self.wait_for_window(session):
            return judge(f"close after {delay_ms} ms", session, None, shown=False)
        time.sleep(delay_ms / 1000)
        session.process.send_signal(signal.SIGTERM)
        return judge(f"close after {delay_ms} ms", session, session.wait(SESSION_LIMIT_S))

    def kill_engine(self):
        session = self.start()
        if not self.wait_for_page(session):
            return judge("engine killed", session, None, shown=False)
        for pid in descendants(session.process.pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        sent = time.monotonic()
        session.process.send_signal(signal.SIGTERM)
        status = session.wait(CLOSE_AFTER_KILL_LIMIT_S)
        _, problem = judge("engine killed", session, status)
        return time.monotonic() - sent, problem

    def slow_engine(self):
        session = self.start()
        if not self.wait_for_page(session):
            return judge("engine slow to quit", session, None, shown=False)
        helpers = [pid for pid in descendants(session.process.pid) if parent_of(pid) == session.process.pid]
        for pid in helpers:
            os.kill(pid, signal.SIGSTOP)
        sent = time.monotonic()
        session.process.send_signal(signal.SIGTERM)
        time.sleep(2.5)
        for pid in helpers:
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass
        status = session.wait(SESSION_LIMIT_S)
        _, problem = judge("engine slow to quit", session, status)
        return time.monotonic() - sent, problem

    def interrupt(self):
        session = self.start()
        if not self.wait_for_page(session):
            return judge("interrupted", session, None, shown=False)
        sent = time.monotonic()
        interrupt_group(session)
        status = session.wait(SESSION_LIMIT_S)
        _, problem = judge("interrupted", session, status)
        return time.monotonic() - sent, problem

    def close(self):
        self.jack.send_signal(signal.SIGTERM)
        try:
            self.jack.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.jack.kill()
        self.home.cleanup()


def main():
    sys.stdout.reconfigure(line_buffering=True)
    if sys.argv[1:2] == ["vst3"] and len(sys.argv) == 3:
        host = Vst3Host(sys.argv[2])
    elif sys.argv[1:2] == ["lv2"] and len(sys.argv) == 4:
        for tool in ("jackd", "jack_wait", "jalv.gtk3", "import", "xdotool"):
            if shutil.which(tool) is None:
                print(f"missing {tool} (Debian packages jackd2, jalv, imagemagick, xdotool)")
                return 1
        host = JalvHost(sys.argv[2], sys.argv[3])
    else:
        print(__doc__)
        return 2

    runs = repeats()
    cases = [(f"close after {delay} ms", lambda delay=delay: host.close_after(delay)) for delay in DELAYS_MS for _ in range(runs)]
    cases += [("engine killed, then closed", host.kill_engine)] * max(1, runs // 3)
    cases += [("SIGINT to the process group", host.interrupt)] * max(1, runs // 3)
    cases += [("engine slow to quit", host.slow_engine)] * max(1, runs // 3)

    results = {}
    try:
        for name, run in cases:
            elapsed, problem = run()
            results.setdefault(name, []).append((elapsed, problem))
    finally:
        host.close()

    failed = 0
    for name, outcomes in results.items():
        failures = sum(1 for _, problem in outcomes if problem)
        failed += failures
        slowest = max(elapsed for elapsed, _ in outcomes)
        print(f"{name:32s} {len(outcomes) - failures}/{len(outcomes)} passed, slowest {slowest:.2f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
