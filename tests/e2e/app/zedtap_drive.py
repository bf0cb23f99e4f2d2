"""What the end-to-end tests and the soak share to drive the real Zedtap.exe under Wine from
outside: the launcher of Windows programs, X input through xdotool, the probe's readings of a
window, the key recorders and their logs, and the report box's sentence.

PATHS holds the launcher, the time scale and the programs' paths; the caller fills it in.
"""
import argparse
import atexit
import json
import os
import queue
import re
import subprocess
import threading
import time

TITLE = "Zedtap v0.0.0.1"
BUTTON_CAPTION = "Send CTRL-Z to selected"
APP_TITLE = "Zedtap"  # the error report's caption: the executable's name
VK_CONTROL, VK_Z, CTRL_Z_CHAR = 0x11, 0x5A, 0x1A

PATHS = argparse.Namespace()
PROBE_FAILURE = [None]  # why the last reading failed, for the failure messages


def launch(*args):
    """The command line that starts a Windows program of the build under test."""
    return [PATHS.launcher, *map(str, args)]


def scaled(seconds):
    return seconds * PATHS.time_scale


def wine_env():
    env = dict(os.environ)
    env["WINEDEBUG"] = "-all"
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    return env


def windows_path(path):
    # Wine maps the whole Unix file system on drive Z:.
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wait_for(condition, timeout, interval=0.05):
    """Polls condition() until it gives a true value or the time is up; returns its last value."""
    end = time.monotonic() + scaled(timeout)
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value
        time.sleep(interval)


def xdotool(*args, timeout=20):
    # Scaled as every wait is: "windowactivate --sync" waits for the program's own answer to the
    # window manager, which under emulation and a heavy load took more than 20 s.
    done = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=scaled(timeout))
    if done.returncode != 0:
        raise AssertionError(f"xdotool {' '.join(map(str, args))} failed: {done.stderr.strip()}")
    return done.stdout


def find_x_window(name_pattern, timeout):
    """The X window of a visible window with that name, or None when none appears in time."""
    end = time.monotonic() + scaled(timeout)
    while time.monotonic() < end:
        # A window that vanishes while xdotool walks the tree fails the search with BadWindow.
        try:
            done = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", name_pattern],
                                  capture_output=True, text=True, timeout=max(1, end - time.monotonic()))
        except subprocess.TimeoutExpired:
            return None
        ids = done.stdout.split()
        if done.returncode == 0 and ids:
            return ids[0]
        time.sleep(0.05)
    return None


def click(x, y):
    # The server takes the move before the press; "mousemove --sync" would wait for good when the
    # pointer is there already.
    xdotool("mousemove", x, y, "click", 1)


def key(*names):
    xdotool("key", "--clearmodifiers", *names)


def centre(rect):
    left, top, right, bottom = rect
    return (left + right) // 2, (top + bottom) // 2


class Snapshot:
    """One reading of Zedtap's window by the probe."""

    def __init__(self, lines):
        self.window = next(l for l in lines if l["kind"] == "window")
        self.controls = [l for l in lines if l["kind"] == "control"]
        self.columns = [l for l in lines if l["kind"] == "column"]
        self.rows = [l for l in lines if l["kind"] == "row"]
        self.order = next((l for l in lines if l["kind"] == "order"), None)
        self.resources = next((l for l in lines if l["kind"] == "resources"), None)

    def only(self, class_name):
        found = [c for c in self.controls if c["class"].lower() == class_name.lower()]
        if len(found) != 1:
            raise AssertionError(f"expected one {class_name} control, found {len(found)}: {found}")
        return found[0]

    @property
    def button(self):
        return self.only("Button")

    @property
    def spin_edit(self):
        return self.only("Edit")

    @property
    def list_view(self):
        return self.only("SysListView32")

    def describe(self):
        focus = next((f"{c['class']} {c['text']!r}" for c in self.controls if c["hwnd"] == self.window["focus"]),
                     self.window["focus"])
        controls = [f"{c['class']} {c['text']!r} enabled={c['enabled']}" for c in self.controls
                    if c["class"] in ("Button", "Edit")]
        return f"focus: {focus}; selected rows: {self.selected_rows()}; {'; '.join(controls)}"

    def rows_titled(self, title):
        return [r for r in self.rows if r["texts"][1] == title]

    def selected_rows(self):
        return [r["index"] for r in self.rows if r["selected"]]


class _Probe:
    """A probe started once (--serve) and asked one question a line, since under emulated Wine a
    start of it costs more than its look; started again after any failure."""

    def __init__(self):
        self.process = None
        self.lines = None

    def stop(self):
        if self.process:
            self.process.kill()
            self.process.wait()
            self.process = None

    def _start(self):
        self.process = subprocess.Popen(launch(PATHS.probe, "--serve"), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=wine_env(), text=True, encoding="utf-8",
                                        bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, args=(self.process.stdout, self.lines), daemon=True).start()

    @staticmethod
    def _read(stream, lines):
        for line in stream:
            lines.put(line)
        lines.put(None)

    def ask(self, verb, title, timeout):
        """(exit code, JSON lines) of one question; (None, why) when no answer came in time."""
        if self.process is None or self.process.poll() is not None:
            self._start()
        try:
            self.process.stdin.write(f"{verb}\t{title}\n")
            self.process.stdin.flush()
        except OSError as error:
            self.stop()
            return None, f"the probe could not be asked: {error}"
        end = time.monotonic() + timeout
        got = []
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                self.stop()
                return None, "the probe timed out"
            if line is None:
                code = self.process.wait()
                self.process = None
                return None, f"the probe ended with exit code {code}: {json.dumps(got)[-400:]!r}"
            if not line.startswith("{"):
                continue
            record = json.loads(line)
            if record["kind"] == "done":
                return record["code"], got
            got.append(record)


class _Probes:
    """As many probes as questions asked at once (the soak asks from two threads), each kept for
    the next question."""

    def __init__(self):
        self.lock = threading.Lock()
        self.idle = []
        self.every = []
        atexit.register(self.stop)

    def ask(self, verb, title, timeout):
        with self.lock:
            if not self.idle:
                self.every.append(_Probe())
                self.idle.append(self.every[-1])
            one = self.idle.pop()
        try:
            return one.ask(verb, title, timeout)
        finally:
            with self.lock:
                self.idle.append(one)

    def stop(self):
        for one in self.every:
            one.stop()


PROBES = _Probes()


def ask_probe(verb, title):
    """The probe's exit code and lines for one question, or (None, why)."""
    return PROBES.ask(verb, title, scaled(30))


def probe(title=TITLE):
    """Reads Zedtap's window (or another top-level window of that title); None while it does not
    exist or does not answer."""
    code, lines = ask_probe("read", title)
    if code is None:
        PROBE_FAILURE[0] = lines
        return None
    if code != 0:
        PROBE_FAILURE[0] = f"the probe's exit code {code}: {json.dumps(lines)[-400:]!r}"
        return None
    return Snapshot(lines)


class RecorderError(AssertionError):
    def __init__(self, title, code):
        super().__init__(f"recorder {title!r} did not start (exit code {code})")
        self.code = code


class Recorder:
    """A KeyRecorder in a process of its own; its log holds every key message its window took."""

    # The recorder's exit code when no window handle above 2^31 came its way.
    NO_HIGH_HANDLE = 7

    def __init__(self, title, x, y, folder, *flags, edit=False, options=(), timeout=30):
        self.title = title
        # Named after the title's beginning: a long title would make too long a file name.
        self.log = os.path.join(folder, re.sub(r"\W+", "-", title)[:60] + ".log")
        if os.path.exists(self.log):  # an earlier recorder's: its ready line is not this one's
            os.remove(self.log)
        self.process = subprocess.Popen(launch(PATHS.recorder, windows_path(self.log), title,
                                               *(["edit"] if edit else []), *flags, x, y, *options),
                                        env=wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ready = wait_for(lambda: self._ready() or self.process.poll() is not None, timeout)
        if ready is True:
            ready = self._ready()
        if not ready:
            code = self.process.poll()
            self.stop()
            raise RecorderError(title, code)
        self.handle, self.pid = ready

    def _ready(self):
        try:
            with open(self.log) as f:
                first = f.readline()
        except FileNotFoundError:
            return None
        fields = first.split()
        if first.endswith("\n") and len(fields) == 3 and fields[0] == "ready":
            return int(fields[1]), int(fields[2])
        return None

    def messages(self):
        """(message, code) of every key message recorded so far."""
        return [(m, code) for m, code, _, _ in self.records()]

    def records(self):
        """(message, code, window, shift held) of every key message recorded so far."""
        return [(m, code, window, shift) for m, code, _, window, shift in self.entries()]

    def key_fields(self):
        """The fields of every key message line recorded so far."""
        with open(self.log) as f:
            # Commands carried out ("cmd ...") and loops closed ("loop ...") are not key messages; a
            # line not yet ended is not whole.
            return [line.split() for line in f.read().split("\n")[1:-1] if line.startswith("WM_")]

    def entries(self):
        """(message, code, lParam, window, shift held) of every key message recorded so far."""
        return [(f[0], int(f[1], 16), int(f[2], 16), f[3], "shift" in f[4:]) for f in self.key_fields()]

    def ctrl_states(self):
        """(message, code, Ctrl held) of every key message recorded so far."""
        return [(f[0], int(f[1], 16), "ctrl" in f[4:]) for f in self.key_fields()]

    def carried_out(self):
        """The commands the recorder's window thread has carried out, in order."""
        with open(self.log) as f:
            return [line.split()[1] for line in f.read().split("\n")[:-1] if line.startswith("cmd ")]

    def command(self, text):
        """Hands the recorder (started with the "commands" option) one command, whole."""
        part = self.log + ".cmd.part"
        with open(part, "w") as f:
            f.write(text + "\n")
        os.replace(part, self.log + ".cmd")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(scaled(10))


def ctrl_z_presses(messages):
    """Splits recorded key messages into Ctrl+Z presses; raises when anything else is in them."""
    press = [("WM_KEYDOWN", VK_CONTROL), ("WM_KEYDOWN", VK_Z), ("WM_CHAR", CTRL_Z_CHAR), ("WM_KEYUP", VK_Z),
             ("WM_KEYUP", VK_CONTROL)]
    count = len(messages) // len(press)
    if messages != press * count:
        raise AssertionError(f"not a run of whole Ctrl+Z presses (Ctrl down, Z down, char 0x1A, Z up, Ctrl up): "
                             f"{messages}")
    return count


def app_title():
    """The application's Title, which captions its reports: the program file's name."""
    return os.path.splitext(os.path.basename(PATHS.zedtap))[0]


REPORT = re.compile(r'^(\d+) of (\d+) Ctrl\+Z reached the window "([^\n]*)"(, and perhaps one more)?\.'
                    r'(?:\nThe Ctrl\+Z after them may have gone, whole or in part, to another window of its program, "([^\n]*)"\.)?'
                    r'\n\n(.*)$', re.S)
# The reason that names a window of the target's program in front: its title.
PROGRAM_IN_FRONT = re.compile(r'^Another window of its program, "(.*)", is in front\.$', re.S)
REASONS = {
    "gone": "The window was closed, or its handle now names another program's window.",
    "hung": "The window stopped responding.",
    "minimized": "The window is minimized and could not be restored.",
    "blocked": "A dialog of its own blocks the window.",
    "late": "The window did not come to the front.",
    "nofocus": "The window came to the front, but no control in it has the keyboard focus.",
    "focusout": "The window came to the front, but the keyboard focus is outside it.",
    "menu": "A menu of the window is open.",
    "moving": "The window is being moved or resized.",
    "drag": "The window's program is in the middle of a drag with the mouse.",
    "unread": "The window did not get to its messages in time.",
    "stolen": "Another window came to the front during the delivery.",
    "key": "A key was held down (Shift, Ctrl, Alt or Windows).",
    "disabled": "The window is disabled and takes no input.",
    "own": "Zedtap does not send keys to its own windows.",
    "refused": "Windows refused the keys.",
}


def report_parts(text):
    """(delivered, asked, title, perhaps, stray window's title or None, reason's key, the window the
    reason names or None) of a report's text, or None when it does not read as one."""
    match = REPORT.match(text)
    if not match:
        return None
    why = match[6]
    front = PROGRAM_IN_FRONT.match(why)
    reason = "program" if front else next((k for k, r in REASONS.items() if r == why), "?")
    return (int(match[1]), int(match[2]), match[3], bool(match[4]), match[5], reason, front[1] if front else None)


def z_presses(keys):
    """How many of the (message, code) keys are presses of Z."""
    return sum(1 for m, c in keys if m in ("WM_KEYDOWN", "WM_SYSKEYDOWN") and c == VK_Z)


def named_stray(keys, window_title, stray):
    """Whether the keys, read by the window of the target's program titled window_title, are the
    one press the report said may have gone there (stray: the title it named, or None): at most
    one Ctrl press, one Z press and what Z typed."""
    return (window_title == stray and all(c in (VK_CONTROL, VK_Z, CTRL_Z_CHAR) for _, c in keys)
            and z_presses(keys) <= 1 and sum(1 for m, c in keys if m == "WM_KEYDOWN" and c == VK_CONTROL) <= 1)


# Keys that follow a keystroke cut short wherever the foreground went: the releases.
RELEASES = {("WM_KEYUP", VK_CONTROL), ("WM_KEYUP", VK_Z)}
VK_SHIFT = 0x10


def report_box():
    """The report box's text and the centre of its OK button, or None while there is none."""
    box = probe(app_title())
    if not box:
        return None
    texts = [c["text"] for c in box.controls if c["class"].lower() == "static" and c["text"]]
    ok = [c for c in box.controls if c["class"].lower() == "button"]
    if len(texts) != 1 or len(ok) != 1:
        return None
    return texts[0].replace("\r\n", "\n"), centre(ok[0]["rect"])


def close_report():
    """Clicks the report's OK; whether the box went. Another window may have come in front of it,
    or a menu loop just closed may still hold the pointer: the user brings the box forward first,
    and clicks again where its OK is now while it stays open, up to three times (at a load of 60 one
    box was still open 15 s after its one click)."""
    for _ in range(3):
        box = find_x_window("^" + re.escape(app_title()) + "$", 5)
        if box:
            xdotool("windowactivate", "--sync", box)
        shown = report_box()
        if shown is None:
            return True
        click(*shown[1])
        if wait_for(lambda: report_box() is None, 5):
            return True
    return False
