#!/usr/bin/env python3
"""The chaos soak: the real Zedtap.exe, driven with X mouse clicks and keys like a user, run after
run against a desktop of key recorders and Wine's Notepad and WordPad, with every processor kept
busy, while a driver makes one event at a random moment in some of the runs.

  soak.py --launcher wine-run --time-scale N --zedtap Zedtap.exe --probe probe.exe
          --recorder KeyRecorder.exe --spinner Spinner.exe [--deliveries N] [--seed S]

After every run it checks what the recorders took and what the report box said (see check_run);
over the soak, that Zedtap's object and handle counts stay flat within each start of the
program. It prints one table and exits nonzero when any check failed.

The recorders are the targets (they log every key their threads take). Notepad and WordPad are
bystanders that take the front in some events: their text is typed at the start and read back
after every run that brought them forward, and every tenth run, since a Ctrl+Z would undo it.
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import threading
import time
from collections import Counter
from contextlib import contextmanager

from zedtap_drive import (close_report, CTRL_Z_CHAR, PATHS, PROBE_FAILURE, RELEASES, TITLE, VK_CONTROL, VK_SHIFT, VK_Z,
                          Recorder, app_title, ask_probe, centre, click, find_x_window, key, launch, probe, report_box,
                          named_stray, report_parts, scaled, z_presses,
                          wait_for, wine_env, xdotool)

VK_MENU = 0x12
EXTENDED = 1 << 24  # lParam bit of the right-hand Ctrl, the one the user holds here
NOTEPAD_TEXT = "notepad bystander"
WORDPAD_TEXT = "wordpad bystander"

# Each event, its chance in a run, and the reasons the report may give when it was made, each
# true of it: a run with no event gets no report. None stands for no report (the event came too
# late to matter, or ended before it did). The load beside the soak allows nothing: a busy machine
# is no reason for a run to fall short, nor for an untrue reason.
EVENTS = {
    # Another window in front: the target was not brought forward, or lost the front.
    "front-after-target": (0.04, {None, "stolen", "late"}),
    "front-mid-batch": (0.04, {None, "stolen", "late"}),
    # The target closes itself: gone, or not in front as it went.
    "close": (0.03, {None, "gone", "stolen", "late"}),
    "minimize": (0.03, {None, "minimized", "stolen", "late"}),
    "hide": (0.03, {None, "stolen", "late"}),
    # Its dialog takes the front and the focus of the target's thread: outside the target.
    "modal": (0.03, {None, "blocked", "program", "stolen", "late", "focusout"}),
    # Another top-level window of the target's thread takes the front and the focus, at once or
    # as the thread reads one of the batch's keys.
    "own-window": (0.03, {None, "program"}),
    # The focus moves from one of its edits to the other: it stays inside.
    "focus": (0.03, {None}),
    # Its thread takes nothing from its queue for up to 3 s: less than the system calls hung.
    "hang": (0.04, {None, "unread", "stolen"}),
    "hang-for-good": (0.02, {None, "hung", "stolen"}),
    # Its thread opens a popup menu, its system menu, or its menu bar from the keyboard, or moves
    # its window from the keyboard, each closed again after up to 2 s; the keys read inside such
    # a loop never reach a control.
    "menu": (0.03, {None, "menu"}),
    "sysmenu": (0.03, {None, "menu"}),
    "menubar": (0.03, {None, "menu"}),
    "moveloop": (0.03, {None, "moving"}),
    # It drops its focus whenever it is activated, for up to 3 s or for good: in front with no
    # control focused.
    "nofocus": (0.03, {None, "nofocus"}),
    "nofocus-for-good": (0.01, {None, "nofocus"}),
    "hold-key": (0.04, {None, "key"}),
    "click-button": (0.04, {None, "stolen", "late"}),
    "click-other": (0.03, {None, "stolen", "late"}),
}
LEFT_ALONE = {None}
# The target program's window that each event puts in front, by its name in the recorder's log:
# keys the target's thread read there are allowed only when the report names that window.
PROGRAM_WINDOW = {"modal": "dialog", "own-window": "own"}
TARGETS = 3  # recorder targets on the desktop at a time
QUIET_END = 20  # s without a key after which a run with no report is over
REPORT_GRACE = 2  # s a run whose target has every key is given to show a report
# The events the target makes itself, by the recorder's command of that word; with the range of
# milliseconds it lasts, for those that end by themselves (0 stands for good).
TARGET_COMMANDS = {"close": None, "minimize": None, "hide": None, "modal": None, "focus": None,
                   "hang": (200, 3000), "hang-for-good": (0, 0), "menu": (100, 2000), "sysmenu": (100, 2000),
                   "menubar": (100, 2000), "moveloop": (100, 2000), "nofocus": (200, 3000),
                   "nofocus-for-good": (0, 0), "own-window": None}
# Events after which the target is of no more use: it is ended and another takes its place.
RETIRES = {"close", "hang-for-good", "nofocus-for-good", "own-window"}
# own <when>: at once, or as the thread reads Ctrl down, Z down or Z up.
OWN_MOMENT_NAMES = ("at once", "as Ctrl down is read", "as Z down is read", "as Z up is read")
OWN_MOMENTS = len(OWN_MOMENT_NAMES)


def command_word(event):
    return "own" if event == "own-window" else event.removesuffix("-for-good")


def count_for(rng):
    """A run's count: most runs ask for a few, some for dozens."""
    r = rng.random()
    if r < 0.5:
        return rng.randint(1, 9)
    if r < 0.85:
        return rng.randint(10, 39)
    return rng.randint(40, 99)


def event_for(rng, only=None):
    if only:
        return only
    r = rng.random()
    for name, (chance, _) in EVENTS.items():
        if r < chance:
            return name
        r -= chance
    return None


def user_key(message, code, lparam):
    """A key the user pressed (Shift, Alt, right Ctrl) rather than one Zedtap typed."""
    return code in (VK_SHIFT, VK_MENU) or (code == VK_CONTROL and lparam & EXTENDED)


def logged(recorder):
    """(message, code, lParam, window, Ctrl held) of every key message the recorder logged."""
    return [(m, c, l, w, ctrl) for (m, c, l, w, _), (_, _, ctrl) in zip(recorder.entries(), recorder.ctrl_states())]


def unix_fds(pid):
    """The files the Wine process holds open on the Unix side: what of its handles shows there."""
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return -1

class Verdict:
    def __init__(self):
        self.taken = 0
        self.reason = None
        self.failures = []
        self.notes = []
        self.tally = Counter()


TARGET_WINDOWS = ("edit", "edit2", "main")  # the target window and its controls, in its log




def judge(count, event, target_title, entries, text):
    """The verdict on one run of `count` to the recorder titled target_title, with the event made
    (or None), from every recorder's new log entries (title: [(message, code, lParam, window,
    Ctrl held)]) and the report box's text (None when there was none)."""
    v = Verdict()
    target_keys = [(m, c, l, ctrl) for m, c, l, w, ctrl in entries[target_title] if w in TARGET_WINDOWS]
    strays = [(m, c) for m, c, l, _ in target_keys
              if c not in (VK_CONTROL, VK_Z, CTRL_Z_CHAR) and not user_key(m, c, l)]
    if strays:
        v.failures.append(f"keys other than Ctrl and Z reached the target: {strays}")
    z_downs = [ctrl for m, c, _, ctrl in target_keys if c == VK_Z and m in ("WM_KEYDOWN", "WM_SYSKEYDOWN")]
    # A Z its thread read with Ctrl up is a plain Z, which types a "z" in an editor: not a Ctrl+Z.
    v.taken = sum(z_downs)
    if len(z_downs) > v.taken:
        v.tally["Z read with Ctrl up"] += len(z_downs) - v.taken
        v.failures.append(f"{len(z_downs) - v.taken} Z reached the target with Ctrl up")
    parts = report_parts(text) if text is not None else None
    stray = parts[4] if parts else None
    elsewhere = {}
    for title, log in entries.items():
        for m, c, l, w, _ in log:
            if (title == target_title and w in TARGET_WINDOWS) or (m, c) in RELEASES or user_key(m, c, l):
                continue
            elsewhere.setdefault(title if title != target_title else f"{title} {w}", []).append((m, c))
    # What another window of the target's program read, apart: the key the thread read there
    # after it moved its focus, which only a report that names that window allows.
    own = {name: keys for name, keys in elsewhere.items() if name.startswith(target_title + " ")}
    for name, keys in own.items():
        v.tally["presses read by another window of the target's program"] += 1
        if named_stray(keys, name, stray):
            v.tally["... named by the report"] += 1
            del elsewhere[name]
    if elsewhere:
        v.tally["keys elsewhere"] += sum(len(k) for k in elsewhere.values())
        v.failures.append(f"keys reached other windows: {elsewhere}")
    allowed = EVENTS[event][1] if event else LEFT_ALONE
    if text is None:
        if v.taken != count:
            v.tally["unreported shortfalls"] += 1
            v.failures.append(f"no report, but the target took {v.taken} of {count} (event {event or 'none'})")
        return v
    said = ()
    if not parts:
        v.failures.append(f"a report that does not read as one: {text!r}")
        v.reason = "?"
    else:
        delivered, asked, title, perhaps, _, v.reason, front = parts
        # The press the report says may have gone to another window of its program went to the
        # target or there, or was cut short before its Z.
        said = (delivered, delivered + 1) if perhaps or stray else (delivered,)
        went = sum(z_presses(k) for n, k in own.items() if n == stray)
        if stray and v.taken + went > delivered + 1:
            v.failures.append(f"more than the one press named for {stray!r}: the target took {v.taken}, "
                              f"that window {went}: {text!r}")
        elif stray and v.taken == delivered + 1:
            v.tally["named presses that reached the target"] += 1
        for named in {stray, front} - {None}:
            if named != f"{target_title} {PROGRAM_WINDOW.get(event, '?')}":
                v.tally["wrong reasons"] += 1
                v.failures.append(f"the report names {named!r} after event {event or 'none'}: {text!r}")
        if asked != count or title != target_title:
            v.failures.append(f"the report names {asked} and {title!r}, the run was {count} to {target_title!r}")
        if delivered >= count:
            v.failures.append(f"a report of a run that delivered everything: {text!r}")
    if v.reason not in allowed:
        v.tally["wrong reasons"] += 1
        v.failures.append(f"reason {v.reason!r} after event {event or 'none'}: {text!r}")
    if parts and v.taken not in said:
        v.tally["miscounts"] += 1
        v.failures.append(f"the report says {said}, the target took {v.taken}: {text!r}")
    return v


def judge_ctrl(v, entries):
    """Counts the releases of Zedtap's Ctrl (the left one) that the target's thread read beyond
    its presses: Wine 10's X driver adds one when a window shown again takes the X focus.
    entries: the target's new judge() entries."""
    ours = [m for m, c, l, w, _ in entries if c == VK_CONTROL and not l & EXTENDED and w in TARGET_WINDOWS]
    extra = ours.count("WM_KEYUP") - ours.count("WM_KEYDOWN")
    if extra > 0:
        v.tally["Ctrl releases more than presses"] += extra


def last_lines(path):
    """What a program wrote to its log, its last lines, for a failure to quote."""
    try:
        with open(path, errors="replace") as log:
            lines = [line.rstrip() for line in log if line.strip()][-8:]
    except OSError:
        return ""
    return "; its output ended: " + " | ".join(lines) if lines else "; it wrote nothing"


class Failure(Exception):
    pass


class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.folder = tempfile.TemporaryDirectory(prefix="zedtap-soak-")
        self.serial = 0
        self.targets = []      # recorder targets, alive
        self.bystanders = []   # recorders that must get nothing: a thief and a decoy
        self.dead = []         # recorders ended by an event, still checked for strays
        self.spinners = []
        self.zedtap = None
        self.first = None
        self.session_runs = 0
        self.session_length = 0
        self.sessions = []     # (runs, resources at its 10th run, at its last run)
        self.session_res = [None, None]
        self.bystander_apps = {}  # name: (process, title, expected text)
        self.per_delivery = scaled(0.15)
        self.slowest = 0  # ms, Zedtap's slowest answer at a run's end
        self.tally = Counter()
        self.spent = Counter()  # s of the soak by stage: where a slow soak's time goes
        self.reasons = Counter()
        self.events = Counter()
        self.failures = []
        self.start = time.monotonic()

    # The desktop.

    def recorder(self, title, x, y, *options, edit=True):
        return Recorder(title, x, y, self.folder.name, edit=edit, options=("commands", *options), timeout=60)

    def new_target(self, slot):
        self.serial += 1
        x, y = 40 + 380 * slot, 620
        return self.recorder(f"Zedtap soak target {self.serial}", x, y)

    def set_up_desktop(self):
        # One spinner for each processor this run may use, and at least two.
        for _ in range(max(2, len(os.sched_getaffinity(0)))):
            self.spinners.append(subprocess.Popen(launch(PATHS.spinner, 100000), env=wine_env(),
                                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.targets = [self.new_target(i) for i in range(TARGETS)]
        self.thief = self.recorder("Zedtap soak thief", 1180, 620, edit=False)
        self.decoy = self.recorder("Zedtap soak decoy", 1180, 830)
        self.bystanders = [self.thief, self.decoy]
        self.start_bystander_app("notepad", r"^Untitled - Notepad$", NOTEPAD_TEXT)
        self.start_bystander_app(r"C:\Program Files\Windows NT\Accessories\wordpad.exe",
                                 r"^Document - Wine Wordpad$", WORDPAD_TEXT, name="wordpad")

    def start_bystander_app(self, program, title_pattern, text, name=None):
        name = name or program
        log = os.path.join(self.folder.name, f"{name}.log")
        # Once in a fresh run Notepad's window never came in 60 s, with no word of why: what Wine
        # says of it is kept, and a start that shows no window is given one more try.
        for attempt in (1, 2):
            with open(log, "ab") as out:
                process = subprocess.Popen(launch(program), env=wine_env(), stdout=out, stderr=out)
            xid = find_x_window(title_pattern, 60)
            if xid:
                break
            code = process.poll()
            process.kill()
            process.wait()
            words = last_lines(log)
            if attempt == 2:
                raise Failure(f"{name} did not open in two tries; exit code {code}{words}")
            print(f"note: {name} did not open in 60 s (exit code {code}{words}); starting it again", flush=True)
        self.bystander_apps[name] = (process, xdotool("getwindowname", xid).strip(), xid, text)
        # Beside the overload the emulated WordPad once took none of the text typed into it, 20 s
        # on: it is typed again over what it took, up to three times.
        for attempt in (1, 2, 3):
            xdotool("windowactivate", "--sync", xid)
            time.sleep(scaled(0.5))
            if attempt > 1:
                xdotool("key", "--clearmodifiers", "ctrl+a", "BackSpace")
            xdotool("type", "--delay", 30, text)
            if wait_for(lambda: self.bystander_text(name) == text, 20):
                break
            taken = self.bystander_text(name)
            if attempt == 3:
                raise Failure(f"{name} did not take its text in three tries: {taken!r}")
            print(f"note: {name} took {taken!r} of its text; typing it again", flush=True)

    def bystander_text(self, name):
        _, title, _, _ = self.bystander_apps[name]
        s = probe(title)
        if not s:
            return None
        texts = [c["text"] for c in s.controls if c["class"].lower() in ("edit", "richedit50w", "richedit20w")]
        return texts[0].replace("\r\n", "\n").rstrip("\n") if texts else None

    # Zedtap.

    def start_zedtap(self):
        # What Wine or the emulator says of the program's end, for a failure to quote.
        self.zedtap_log = os.path.join(self.folder.name, f"zedtap-{self.tally['starts'] + 1}.log")
        with open(self.zedtap_log, "wb") as out:
            self.zedtap = subprocess.Popen(launch(PATHS.zedtap), env=wine_env(), stdout=out, stderr=out)
        self.xid = find_x_window("^" + re.escape(TITLE) + "$", 60)
        if not self.xid:
            raise Failure(f"Zedtap's window did not appear; exit code {self.zedtap.poll()}{self.last_words()}")
        self.activate_zedtap()
        self.first = wait_for(probe, 30)
        if not self.first:
            raise Failure("the probe could not read Zedtap's window")
        self.selected = None
        self.session_runs = 0
        self.session_length = self.rng.randint(12, 40)
        self.session_res = [None, None]
        self.tally["starts"] += 1

    def last_words(self):
        return last_lines(self.zedtap_log)

    def stop_zedtap(self):
        if self.session_runs:
            self.sessions.append((self.session_runs, *self.session_res))
            tenth, last = self.session_res
            if tenth is not None and tenth != last:
                self.fail(f"a start of {self.session_runs} runs went from {tenth} (USER, GDI, handles, windows, "
                          f"fds) at its 10th run to {last} at its last")
        self.activate_zedtap()
        key("alt+F4")
        try:
            code = self.zedtap.wait(scaled(20))
        except subprocess.TimeoutExpired:
            self.zedtap.kill()
            self.zedtap.wait()
            code = "none: it did not end within 20 s"
        if code != 0:
            self.fail(f"Zedtap's exit code {code} on closing its window{self.last_words()}")
        self.zedtap = None

    def row_of(self, recorder):
        rows = [r for r in self.first.rows_titled(recorder.title) if r["texts"][3] == str(recorder.pid)]
        if len(rows) != 1:
            return None
        top, bottom = self.first.list_view["rect"][1], self.first.list_view["rect"][3]
        return rows[0] if top < rows[0]["rect"][1] and rows[0]["rect"][3] < bottom else None

    # One run.

    def fail(self, what):
        self.failures.append(f"run {self.tally['runs']}: {what}")
        print(f"FAIL run {self.tally['runs']}: {what}", flush=True)

    def activate_zedtap(self):
        """Zedtap's window in front, as the user clicks it forward. Beside a load of 30 to 60 the
        window manager twice did not make it active within xdotool's 20 s, and the soak ended
        there with nothing told: what was in front, whether a report was up and whether Zedtap
        answered is said, and it is tried twice more before the soak fails."""
        for attempt in (1, 2, 3):
            try:
                xdotool("windowactivate", "--sync", self.xid)
                return
            except subprocess.TimeoutExpired:
                front = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], capture_output=True,
                                       text=True).stdout.strip()
                seen = f"in front {front!r}, report up {self.report_up()}, Zedtap's answer {self.ping()}"
                if attempt == 3:
                    raise Failure(f"Zedtap's window did not come to the front in three tries: {seen}")
                self.tally["slow activations"] += 1
                print(f"note run {self.tally['runs']}: Zedtap's window not active 20 s on ({seen}); again",
                      flush=True)

    def set_up_run(self, target, count):
        row = self.row_of(target)

        def ready():
            s = probe()
            return s if (s and s.selected_rows() == [row["index"]] and s.button["enabled"]
                         and s.spin_edit["text"] == str(count)) else None
        for attempt in range(3):
            if attempt:
                # Once more from the start: a click can be lost while the window manager moves focus,
                # and a held key's release can be lost under load (a held Shift turns the digits into
                # what the spin box refuses), so the keys the events hold are let go first. Where
                # Wine still has one down that X has up, a release alone makes no event: the key is
                # pressed and let go, and a tapped Alt's menu mode is left with Escape.
                xdotool("keyup", "Shift_L", "Control_R", "Alt_L")
                self.selected = None
                self.activate_zedtap()
                down = self.keys_down()
                if down:
                    self.tally["modifiers Wine held down at a set-up"] += 1
                    print(f"note run {self.tally['runs']}: Wine had {down} down at the set-up; tapped", flush=True)
                    xdotool("key", *down)
                    if any(k.startswith("Alt") for k in down):
                        key("Escape")
            if self.selected is not target:
                click(*centre(row["rect"]))
            click(*centre(self.first.spin_edit["rect"]))
            # Two characters at most fit, so two backspaces from the end empty it.
            key("End", "BackSpace", "BackSpace")
            xdotool("type", "--delay", 20, "--", str(count))
            if wait_for(ready, 10):
                self.selected = target
                return
        s = probe()
        focus = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], capture_output=True,
                               text=True).stdout.strip()
        raise Failure(f"could not select {target.title!r} and type {count}; "
                      f"{s.describe() if s else 'no reading: ' + str(PROBE_FAILURE[0])}; the report: {report_box()}; "
                      f"the X focus: {focus!r}; down in Wine: {self.keys_down()}")

    def keys_down(self):
        """The modifiers Wine's server has down, by their X names; None when the probe did not say."""
        code, lines = ask_probe("keys", TITLE)
        record = next((line for line in lines if line["kind"] == "keys"), None) if code == 0 else None
        return record["down"] if record else None

    def marks(self):
        return {id(r): len(r.entries()) for r in self.recorders()}

    def recorders(self):
        return [*self.targets, *self.bystanders, *self.dead]

    def taken(self, target, marks):
        return sum(1 for m, c, _, w, _ in target.entries()[marks[id(target)]:]
                   if c == VK_Z and m in ("WM_KEYDOWN", "WM_SYSKEYDOWN") and w in ("edit", "edit2", "main"))

    def make_event(self, name, target, count, ended):
        """Makes the event at a random moment of the run, unless the run has ended by then;
        returns whether it was made."""
        span = max(0.05, count * self.per_delivery)
        at = self.rng.uniform(0, span)

        def wait():
            end = time.monotonic() + at
            while time.monotonic() < end:
                if ended.is_set():
                    return False
                time.sleep(0.005)
            return True
        if name == "front-after-target":
            return True  # armed before the click
        if not wait():
            return False
        if name == "front-mid-batch":
            which = self.rng.choice(["thief", "notepad", "wordpad"])
            if which == "thief":
                self.thief.command("front")
            else:
                self.touched.add(which)
                xdotool("windowactivate", self.bystander_apps[which][2])
        elif name == "own-window":
            moment = self.rng.randrange(OWN_MOMENTS)
            self.events[f"own-window, {OWN_MOMENT_NAMES[moment]}"] += 1
            target.command(f"own {moment}")
        elif name in TARGET_COMMANDS:
            span = TARGET_COMMANDS[name]
            if span is None:
                target.command(name)
            else:
                ms = self.rng.randint(*span)
                if ms:
                    self.busy_until = time.monotonic() + ms / 1000
                target.command(f"{command_word(name)} {ms}")
        elif name == "hold-key":
            name_ = self.rng.choice(["Shift_L", "Control_R", "Alt_L"])
            xdotool("keydown", name_)
            time.sleep(self.rng.uniform(0.1, 1.0))
            xdotool("keyup", name_)
        elif name == "click-button":
            # Only while at least one more delivery is to come and no report is up: a click after
            # the run's end is a new run, rightly.
            # Under load xdotool may start too late for that, so the press goes first and the
            # click is finished only if the run's last key was still to come once the server had
            # the press (getmouselocation is a round trip behind it on the same connection).
            # Otherwise the button is let go away from it, which clicks nothing; the press still
            # counts as the event, since it may have brought Zedtap forward.
            presses = 0
            for _ in range(self.rng.randint(1, 3)):
                if self.taken(target, self.run_marks) > count - 2 or self.report_up():
                    break
                xdotool("mousemove", *centre(self.first.button["rect"]), "mousedown", 1, "getmouselocation")
                presses += 1
                if self.taken(target, self.run_marks) >= count:
                    xdotool("mousemove", 1, 1, "mouseup", 1)
                    self.events["click-button, let go away: the run may have ended"] += 1
                    break
                xdotool("mouseup", 1)
                time.sleep(self.rng.uniform(0.05, 0.4))
            return presses > 0
        elif name == "click-other":
            which = self.rng.choice(["decoy", "notepad", "wordpad"])
            if which == "decoy":
                s = probe(self.decoy.title)
                if s:
                    click(*centre(s.window["rect"]))
            else:
                self.touched.add(which)
                out = xdotool("getwindowgeometry", "--shell", self.bystander_apps[which][2])
                g = dict(line.split("=") for line in out.split())
                click(int(g["X"]) + int(g["WIDTH"]) // 2, int(g["Y"]) + int(g["HEIGHT"]) // 2)
        return True

    def ping(self):
        """Zedtap's answer to a message with a 2 s limit (SMTO_ABORTIFHUNG), from the probe."""
        code, lines = ask_probe("ping", TITLE)
        if code is None:
            return None
        return next((line for line in lines if line["kind"] == "ping"), None)

    def report_up(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(app_title()) + "$"],
                              capture_output=True).returncode == 0

    def run_ends(self, target, count, marks):
        """The report, or None once the run is over without one. Zedtap answers the probe during a
        run too (it takes the messages sent to it), so an answer says nothing of the run's end: it
        is over at its report, 2 s after the target has had every key, or once no key has reached any
        recorder for longer than any one delivery waits between two keys (up to 4 s for the
        target's way, twice for a window shown again, and 5 s for an answer)."""
        began = time.monotonic()
        end = began + scaled(120)
        seen, since = None, time.monotonic()

        def spent(stage, start):
            self.spent[stage] += time.monotonic() - start
        while time.monotonic() < end:
            found = report_box()
            if found:
                spent("run, to its report", began)
                return found
            if self.taken(target, marks) >= count:
                spent("run, to every key", began)
                # A run that stopped with "perhaps one more" whose last press did arrive has every
                # key too: its report is on its way.
                every_key = time.monotonic()
                found = wait_for(report_box, REPORT_GRACE, interval=0.2)  # wait_for scales it
                spent("then for a report", every_key)
                return found
            now = [len(r.entries()) for r in self.recorders()]
            if now != seen:
                seen, since = now, time.monotonic()
            elif time.monotonic() - since > scaled(QUIET_END):
                found = report_box()
                spent("run, to no key for a while", began)
                return found
            if self.zedtap.poll() is not None:
                raise Failure(f"Zedtap ended during a run with exit code {self.zedtap.poll()}{self.last_words()}")
            time.sleep(0.05)
        raise Failure("the run did not end within 120 s")

    def settle(self):
        def quiet():
            sizes = [len(r.entries()) for r in self.recorders()]
            time.sleep(0.3)
            return sizes == [len(r.entries()) for r in self.recorders()]
        wait_for(quiet, 10)

    def one_run(self):
        alive = [t for t in self.targets if t.process.poll() is None and self.row_of(t)]
        target = self.rng.choice(alive)
        count = count_for(self.rng)
        event = event_for(self.rng, self.args.event)
        self.touched = set()
        self.busy_until = 0
        with self.stage("set-up"):
            self.set_up_run(target, count)
        marks = self.run_marks = self.marks()
        commands_before = len(target.carried_out())
        if event == "front-after-target":
            self.thief.command(f"steal-after {target.handle} {self.rng.randint(0, 30)} {self.rng.randint(1, count)}")
            time.sleep(0.05)  # the thief reads its commands every 5 ms
        ended = threading.Event()
        made = [False]
        clicked = time.monotonic()
        click(*centre(self.first.button["rect"]))
        worker = None
        if event:
            worker = threading.Thread(target=lambda: made.__setitem__(0, self.make_event(event, target, count,
                                                                                           ended)))
            worker.start()
        found = self.run_ends(target, count, marks)
        with self.stage("after the run, to the check"):
            answer = self.ping()
            ended.set()
            if worker:
                worker.join()
            if event == "front-after-target":
                # Disarmed, in case the target did not come to the front that often.
                self.thief.command("steal-after 0 0 0")
            made = made[0]
            if event == "click-button" and made:
                time.sleep(scaled(1.5))  # a click that started another run would have shown by now
            if made and self.busy_until:
                # A hang's unread keys arrive once it answers again; a menu or a move loop closes by
                # itself; a focus given up comes back: the run is judged after that.
                time.sleep(max(0, self.busy_until - time.monotonic()) + 0.2)
            self.settle()
            self.tally["runs"] += 1
            self.session_runs += 1
            self.tally["asked"] += count
            if made:
                self.events[event] += 1
                if event in TARGET_COMMANDS and command_word(event) not in target.carried_out()[commands_before:]:
                    self.events[f"{event}, not yet carried out at the check"] += 1
            if answer is None or not answer["answered"]:
                self.tally["no answer"] += 1
                self.fail(f"Zedtap did not answer within 2 s of the run's end: {answer}")
            else:
                self.slowest = max(self.slowest, answer["ms"])
        with self.stage("check"):
            self.check_run(target, count, event if made else None, marks, found, clicked)
        with self.stage("clean-up"):
            self.clean_up(target, event if made else None)
        # The run's time without an event tells how long a delivery takes now.
        if not event and not found:
            self.per_delivery = 0.8 * self.per_delivery + 0.2 * max(0.02, (time.monotonic() - clicked) / count)

    def check_run(self, target, count, event, marks, found, clicked):
        entries = {r.title: logged(r)[marks.get(id(r), 0):] for r in self.recorders()}
        text = found[0] if found else None
        v = judge(count, event, target.title, entries, text)
        judge_ctrl(v, entries[target.title])
        for failure in v.failures:
            self.fail(failure)
        for note in v.notes:
            print(f"note run {self.tally['runs']}: {note}", flush=True)
        self.tally.update(v.tally)
        taken = v.taken
        if found:
            self.reasons[v.reason] += 1
            if not close_report():
                self.fail("the report did not close")
        self.tally["made"] += taken
        # The full reading sends its messages with a 2 s limit each.
        s = wait_for(probe, 2, interval=0.2)
        if self.zedtap.poll() is not None:
            raise Failure(f"Zedtap ended with exit code {self.zedtap.poll()} after a run with event {event}"
                          f"{self.last_words()}")
        if not s:
            self.tally["no answer"] += 1
            self.fail("the probe could not read Zedtap's window after the run")
            return
        # A Ctrl+Z that reached Zedtap's own spin box would have undone the typed count.
        if s.spin_edit["text"] != str(count):
            self.fail(f"Zedtap's spin box shows {s.spin_edit['text']!r} after a run of {count}")
        res = s.resources
        counts = (res["user"], res["gdi"], res["handles"], res["windows"], unix_fds(self.zedtap.pid))
        if self.session_runs == 10:
            self.session_res[0] = counts
        self.session_res[1] = counts
        if self.tally["runs"] == 10:
            self.first_counts = counts
        self.last_counts = counts
        if self.touched or self.tally["runs"] % 10 == 0:
            for name in self.touched or self.bystander_apps:
                text = self.bystander_text(name)
                if text != self.bystander_apps[name][3]:
                    self.tally["keys elsewhere"] += 1
                    self.fail(f"{name}'s text changed to {text!r}")

    def clean_up(self, target, event):
        if event == "modal":
            target.command("endmodal")
        elif event in ("minimize", "hide"):
            target.command("restore")
        elif event in RETIRES:
            if event == "close" and target.process.wait(scaled(15)) != 0:
                self.fail("the target closed with a nonzero exit code")
            target.stop()
            slot = self.targets.index(target)
            self.dead.append(target)
            self.targets[slot] = self.new_target(slot)
            self.selected = None
        if event in ("modal", "minimize", "hide", "focus"):
            time.sleep(0.1)
        # Zedtap in front again for the next run's clicks, as a user's eyes would have it.
        self.activate_zedtap()

    # The whole soak.

    def run(self):
        self.first_counts = self.last_counts = None
        try:
            self.set_up_desktop()
            self.start_zedtap()
            # The set-up's way out of a modifier stuck in Wine rests on this question.
            if self.keys_down() is None:
                raise Failure("the probe did not say which keys are down")
            while self.tally["made"] < self.args.deliveries:
                listed = [t for t in self.targets if t.process.poll() is None and self.row_of(t)]
                if self.session_runs >= self.session_length or len(listed) < 2:
                    self.stop_zedtap()
                    self.start_zedtap()
                    if len([t for t in self.targets if self.row_of(t)]) < 2:
                        raise Failure(f"fewer than two targets in view in the list: {self.first.rows}")
                self.one_run()
                if self.tally["runs"] % 10 == 0:
                    self.progress()
            self.stop_zedtap()
        except Failure as error:
            self.fail(str(error))
        finally:
            self.tear_down()
        self.table()
        return 1 if self.failures else 0

    def progress(self):
        print(f"progress: {self.tally['runs']} runs, {self.tally['made']} of {self.tally['asked']} delivered, "
              f"{len(self.failures)} failures, {(time.monotonic() - self.start) / 60:.1f} min ({self.stages()})",
              flush=True)

    @contextmanager
    def stage(self, name):
        """Counts the time of the block to the soak's stage `name`."""
        began = time.monotonic()
        try:
            yield
        finally:
            self.spent[name] += time.monotonic() - began

    def stages(self):
        return ", ".join(f"{k} {v:.0f}" for k, v in self.spent.items()) + " s"

    def tear_down(self):
        if self.zedtap and self.zedtap.poll() is None:
            self.zedtap.kill()
            self.zedtap.wait()
        for r in self.recorders():
            r.stop()
        for process, *_ in self.bystander_apps.values():
            if process.poll() is None:
                process.kill()
            process.wait()
        for p in self.spinners:
            if p.poll() is None:
                p.kill()
            p.wait()
        self.folder.cleanup()

    def table(self):
        flat = [s for s in self.sessions if s[1] is not None]
        unflat = [s for s in flat if s[1] != s[2]]
        rows = [
            ("runs", self.tally["runs"]),
            ("Zedtap starts", self.tally["starts"]),
            ("deliveries asked", self.tally["asked"]),
            ("deliveries made", self.tally["made"]),
            *[(f"stops: {k}", v) for k, v in sorted(self.reasons.items(), key=lambda kv: str(kv[0]))],
            *[(f"events: {k}", v) for k, v in sorted(self.events.items())],
            ("keys elsewhere", self.tally["keys elsewhere"]),
            ("unreported shortfalls", self.tally["unreported shortfalls"]),
            ("wrong reasons", self.tally["wrong reasons"]),
            ("Z read with Ctrl up", self.tally["Z read with Ctrl up"]),
            ("presses read by another window of the target's program",
             self.tally["presses read by another window of the target's program"]),
            ("... of them named by the report", self.tally["... named by the report"]),
            ("named presses that reached the target instead", self.tally["named presses that reached the target"]),
            ("miscounts (report against target)", self.tally["miscounts"]),
            ("Ctrl releases more than presses", self.tally["Ctrl releases more than presses"]),
            ("no answer after a run", self.tally["no answer"]),
            ("Zedtap's window activated only on a second try", self.tally["slow activations"]),
            ("modifiers Wine held down at a set-up", self.tally["modifiers Wine held down at a set-up"]),
            ("slowest answer at a run's end (ms)", self.slowest),
            ("USER, GDI, handles, windows, fds at 10th run", self.first_counts),
            ("USER, GDI, handles, windows, fds at last run", self.last_counts),
            ("starts with 10+ runs, flat from 10th to last", f"{len(flat) - len(unflat)} of {len(flat)}"),
            ("minutes", f"{(time.monotonic() - self.start) / 60:.1f}"),
            ("of them in", self.stages()),
            ("failures", len(self.failures)),
        ]
        width = max(len(k) for k, _ in rows)
        print("== soak")
        for k, v in rows:
            print(f"  {k:<{width}}  {v}")
        for f in self.failures[:40]:
            print(f"  {f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--time-scale", type=float, default=1)
    parser.add_argument("--zedtap", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--recorder", required=True)
    parser.add_argument("--spinner", required=True)
    parser.add_argument("--deliveries", type=int, default=300)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--event", choices=sorted(EVENTS), help="make this event in every run")
    args = parser.parse_args()
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1 << 31)
    PATHS.__dict__.update(vars(args))
    if not os.environ.get("DISPLAY"):
        sys.exit("DISPLAY is not set: run through scripts/soak, which starts the display and the prefix")
    print(f"soak: seed {args.seed}, {args.deliveries} deliveries", flush=True)
    sys.exit(Soak(args).run())


if __name__ == "__main__":
    main()
