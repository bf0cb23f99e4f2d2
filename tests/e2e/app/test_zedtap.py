#!/usr/bin/env python3
"""End-to-end tests of the real Zedtap.exe under Wine, driven only with X mouse clicks and keys.

The probe reads Zedtap's window from outside (rows, button, spin box, focus, with screen
coordinates); every action on Zedtap is real X input through xdotool. Two key recorders in
processes of their own stand beside it: the target, whose row is clicked, and a decoy that must
receive nothing.

  test_zedtap.py --launcher wine-run --bits 64|32 [--time-scale N]
                 --zedtap Zedtap.exe --probe probe.exe --recorder KeyRecorder.exe [unittest args]

The launcher starts a Windows program of the build's width (scripts/wine-run, scripts/wine32-run);
the same tests run for both builds. The time scale stretches every wait, for the emulated build.
Needs DISPLAY (an X server with a window manager) and the prefix, as scripts/test provides.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from zedtap_drive import (close_report, named_stray, report_parts, z_presses, APP_TITLE, BUTTON_CAPTION, CTRL_Z_CHAR, PATHS,
                          PROBE_FAILURE, REASONS, RELEASES,
                          TITLE, VK_CONTROL, VK_SHIFT, VK_Z, Recorder, RecorderError, ask_probe, centre, click,
                          ctrl_z_presses, find_x_window, key, launch, probe, report_box, scaled, wait_for, wine_env,
                          windows_path, xdotool, app_title)

TARGET_TITLE = "Zedtap e2e target"
DECOY_TITLE = "Zedtap e2e decoy"
HIGH_TITLE = "Zedtap e2e high handle"
FAULT_TITLE = "Zedtap e2e fault"
NEVER_HIGH = "the desktop never handed out a window handle above 2^31"


def pressed_since(records):
    """The records without the releases of keys that went down before the first of them. Keys
    pressed through X by an earlier test (the Alt of the Alt+F4 that closed a window, a Shift let
    go) are released into whichever window has the focus when Wine reads the release, which after
    a window closed can be seconds later, in the next test. Ctrl and Z, the keys Zedtap sends,
    always count: a release of them that nothing pressed would be Zedtap's."""
    down, kept = set(), []
    for record in records:
        message, code = record[0], record[1]
        if message in ("WM_KEYDOWN", "WM_SYSKEYDOWN"):
            down.add(code)
        elif message in ("WM_KEYUP", "WM_SYSKEYUP") and code not in (VK_CONTROL, VK_Z):
            if code not in down:
                continue
            down.discard(code)
        kept.append(record)
    return kept


def z_without_ctrl(fields):
    """The Z key-downs, of the recorder's key lines given, that its window read with Ctrl up: each
    a plain Z, which an editor types as a "z"."""
    return [f for f in fields if f[0] == "WM_KEYDOWN" and int(f[1], 16) == VK_Z and "ctrl" not in f[4:]]


class TimedResult(unittest.TextTestResult):
    """Each test's seconds after its verdict: where the tier's time goes. A failure's message is
    printed as it happens too, so that a tier ended by its timeout still says what failed."""

    def startTest(self, test):
        self.started = time.monotonic()
        super().startTest(test)

    def _now(self, kind, test, err):
        self.stream.writeln(f"\n{kind}: {test}\n{self._exc_info_to_string(err, test)}")
        self.stream.flush()

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self._now("FAIL", test, err)

    def addError(self, test, err):
        super().addError(test, err)
        self._now("ERROR", test, err)

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is not None:
            self._now("FAIL" if issubclass(err[0], test.failureException) else "ERROR", subtest, err)

    def stopTest(self, test):
        super().stopTest(test)
        self.stream.writeln(f"  ({time.monotonic() - self.started:.1f} s)")
        self.stream.flush()


class PressedSinceTest(unittest.TestCase):
    """What a test counts of a recorder's log: no window needed."""

    def test_only_releases_of_keys_pressed_before_the_mark_are_left_out(self):
        alt, f4, shift = 0x12, 0x73, 0x10
        cases = [
            # The Alt of an earlier Alt+F4, then a whole Ctrl+Z.
            ([("WM_SYSKEYUP", alt), ("WM_KEYDOWN", VK_CONTROL), ("WM_KEYUP", VK_CONTROL)],
             [("WM_KEYDOWN", VK_CONTROL), ("WM_KEYUP", VK_CONTROL)]),
            # F4 and Alt let go late, Shift pressed and let go in the test.
            ([("WM_KEYUP", f4), ("WM_KEYDOWN", shift), ("WM_SYSKEYUP", alt), ("WM_KEYUP", shift)],
             [("WM_KEYDOWN", shift), ("WM_KEYUP", shift)]),
            # A key pressed and released twice keeps both releases; a third release is left out.
            ([("WM_KEYDOWN", shift), ("WM_KEYUP", shift), ("WM_KEYDOWN", shift), ("WM_KEYUP", shift),
              ("WM_KEYUP", shift)],
             [("WM_KEYDOWN", shift), ("WM_KEYUP", shift), ("WM_KEYDOWN", shift), ("WM_KEYUP", shift)]),
            # Releases of Ctrl and Z without a press are Zedtap's and stay.
            ([("WM_KEYUP", VK_Z), ("WM_KEYUP", VK_CONTROL)], [("WM_KEYUP", VK_Z), ("WM_KEYUP", VK_CONTROL)]),
            # Characters and presses always stay.
            ([("WM_SYSKEYDOWN", alt), ("WM_SYSCHAR", 0x61), ("WM_SYSKEYUP", alt)],
             [("WM_SYSKEYDOWN", alt), ("WM_SYSCHAR", 0x61), ("WM_SYSKEYUP", alt)]),
        ]
        for log, counted in cases:
            with self.subTest(log=log):
                self.assertEqual(pressed_since(log), counted)


class ZedtapTest(unittest.TestCase):
    # The window with a high handle costs many windows made and dropped; only the tests of the
    # list and its handles need it.
    with_high_handle = True

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="zedtap-e2e-")
        cls.recorders = []
        try:
            cls.target = Recorder(TARGET_TITLE, 60, 700, cls.folder.name)
            cls.recorders.append(cls.target)
            cls.decoy = Recorder(DECOY_TITLE, 480, 700, cls.folder.name)
            cls.recorders.append(cls.decoy)
            # Many windows are made and dropped before the one with a high handle.
            cls.high, cls.high_error = None, None
            if cls.with_high_handle:
                try:
                    cls.high = Recorder(HIGH_TITLE, 900, 700, cls.folder.name, "high", timeout=180)
                    cls.recorders.append(cls.high)
                except RecorderError as error:
                    cls.high_error = error
        except Exception:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        for recorder in cls.recorders:
            recorder.stop()
        cls.folder.cleanup()

    def setUp(self):
        # The list is a snapshot taken at start, so every test starts Zedtap after the recorders.
        self.target_before = len(self.target.messages())
        self.high_before = len(self.high.messages()) if self.high else 0
        self.zedtap = subprocess.Popen(launch(PATHS.zedtap), env=wine_env(), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        self.addCleanup(self._stop_zedtap)
        self.xid = find_x_window("^" + re.escape(TITLE) + "$", 30)
        self.assertIsNotNone(self.xid, "Zedtap's window did not appear")
        self.activate()
        self.first = wait_for(probe, 20)
        self.assertIsNotNone(self.first, f"the probe could not read Zedtap's window: {PROBE_FAILURE[0]}")

    def _stop_zedtap(self):
        if self.zedtap.poll() is None:
            try:
                self.close_window()
                self.zedtap.wait(scaled(10))
            except Exception:
                pass
        if self.zedtap.poll() is None:
            self.zedtap.kill()
            self.zedtap.wait(scaled(10))

    def activate(self):
        xdotool("windowactivate", "--sync", self.xid)

    def close_window(self):
        self.activate()
        key("alt+F4")

    def read(self, condition=lambda s: True, timeout=10, what="Zedtap's window to change"):
        """The first probe reading that meets condition, within the timeout."""
        last = [None]

        def attempt():
            snapshot = probe()
            last[0] = snapshot or last[0]
            return snapshot if snapshot and condition(snapshot) else None

        snapshot = wait_for(attempt, timeout)
        if snapshot is None:
            self.fail(f"timed out waiting for {what}; last reading: {last[0] and last[0].describe()}")
        return snapshot

    def target_row(self, snapshot, recorder=None):
        recorder = recorder or self.target
        rows = [r for r in snapshot.rows_titled(recorder.title) if r["texts"][3] == str(recorder.pid)]
        self.assertEqual(len(rows), 1, f"one row for {recorder.title!r}: {snapshot.rows}")
        return rows[0]

    def select_target(self, recorder=None):
        row = self.target_row(self.first, recorder)
        click(*centre(row["rect"]))
        # The list selects the row when the button goes down and takes the focus once it is up
        # again: the click is over only then.
        return self.read(lambda s: s.selected_rows() == [row["index"]] and s.button["enabled"]
                         and s.window["focus"] == s.list_view["hwnd"],
                         what="the target's row to be selected, the button enabled and the list focused")

    def type_loops(self, text):
        click(*centre(self.first.spin_edit["rect"]))
        self.read(lambda s: s.window["focus"] == s.spin_edit["hwnd"], what="the spin box to take the focus")
        # Two characters at most fit, so two backspaces from the end empty it.
        key("End", "BackSpace", "BackSpace")
        xdotool("type", "--delay", 20, "--", text)
        self.read(lambda s: s.spin_edit["text"] == text, what=f"the spin box to show {text!r}")

    def send_and_count(self, expected, recorder=None):
        """Clicks the button and returns the Ctrl+Z presses the target got from that click."""
        recorder = recorder or self.target
        before = self.high_before if recorder is self.high else self.target_before
        click(*centre(self.first.button["rect"]))
        new = lambda: pressed_since(recorder.messages()[before:])
        wait_for(lambda: new().count(("WM_KEYUP", VK_CONTROL)) >= expected, 15)
        # Every key came: the last hand-back brings Zedtap to the front, and the recorder's log
        # stops growing.
        after = self.read(lambda s: s.window["foreground"] == s.window["hwnd"], timeout=15,
                          what="the foreground to come back to Zedtap")
        wait_for(lambda: self._quiet(new), 5)
        self.assertEqual(z_without_ctrl(recorder.key_fields()[before:]), [], "a Z was read with Ctrl up: a plain Z")
        return ctrl_z_presses(new()), after

    def _quiet(self, new, settle=0.3):
        size = len(new())
        time.sleep(settle)
        return len(new()) == size

    def test_window_opens_filled_sorted_and_idle(self):
        s = self.first
        self.assertTrue(s.window["visible"])
        self.assertEqual([c["text"] for c in s.columns], ["Executable", "Title", "Handle", "PID"])
        self.assertGreaterEqual(len(s.rows), 3, "the recorders and Zedtap itself have rows")
        self.assertTrue(s.order["ok"], f"rows out of lstrcmpW order at {s.order['bad']}: "
                                       f"{[r['texts'][0] for r in s.rows]}")
        self.assertEqual(s.selected_rows(), [])
        self.assertEqual(s.order["selected"], -1)
        self.assertEqual(s.button["text"], BUTTON_CAPTION)
        self.assertFalse(s.button["enabled"])
        self.assertEqual(s.spin_edit["text"], "1")
        for recorder in (self.target, self.decoy):
            rows = [r for r in s.rows_titled(recorder.title) if r["texts"][3] == str(recorder.pid)]
            self.assertEqual(len(rows), 1, recorder.title)
            self.assertEqual(rows[0]["texts"][0], windows_path(PATHS.recorder))
            self.assertEqual(rows[0]["texts"][2], str(recorder.handle))
        # Its own window exists, hidden, while the survey runs, so it has a row of its own.
        own = [r for r in s.rows_titled(TITLE) if r["texts"][2] == s.window["hwnd"]]
        self.assertEqual(len(own), 1, f"Zedtap's own row: {s.rows}")
        self.assertEqual(own[0]["texts"][0], windows_path(PATHS.zedtap))
        self.assertEqual(own[0]["texts"][3], str(s.window["pid"]))

    def test_clicking_a_row_enables_the_button_and_blank_list_disables_it(self):
        s = self.select_target()  # and the list has the focus
        self.assertEqual(s.button["text"], BUTTON_CAPTION)
        # A click in the list below the last row clears the selection.
        left, _, right, bottom = s.list_view["rect"]
        below = s.rows[-1]["rect"][3] + 20
        self.assertLess(below, bottom - 20, "no blank room below the rows")
        click((left + right) // 2, below)
        s = self.read(lambda r: r.selected_rows() == [], what="the selection to clear")
        self.assertFalse(s.button["enabled"])

    def test_tab_moves_the_focus_nowhere(self):
        # Keys reach the focus in order, so a key after Tab that still lands shows where the focus
        # stayed: an arrow key still moving the list's selection, a digit still typed into the box.
        s = self.select_target()
        row = self.target_row(s)["index"]
        near = row + 1 if row + 1 < len(s.rows) else row - 1
        key("Tab", "shift+Tab", "Down" if near > row else "Up")
        after = self.read(lambda r: r.selected_rows() == [near], what="the arrow key to move the selection")
        self.assertEqual(after.window["focus"], after.list_view["hwnd"])
        self.assertTrue(after.button["enabled"], "moving the selection with the keys disabled the button")

        click(*centre(s.spin_edit["rect"]))
        self.read(lambda r: r.window["focus"] == r.spin_edit["hwnd"], what="the spin box to take the focus")
        key("End", "Tab", "shift+Tab")
        xdotool("type", "2")
        after = self.read(lambda r: r.spin_edit["text"] == "12", what="the digit to reach the spin box")
        self.assertEqual(after.window["focus"], after.spin_edit["hwnd"])

    def test_typed_count_delivers_exactly_that_many_ctrl_z_to_the_target_only(self):
        self.select_target()
        self.type_loops("3")
        presses, after = self.send_and_count(3)
        self.assertEqual(presses, 3)
        self.assertEqual(pressed_since(self.decoy.messages()), [], "the decoy received keys")
        self.assertEqual(after.spin_edit["text"], "3")
        self.assertEqual(after.selected_rows(), [self.target_row(after)["index"]])

    def test_minus_five_is_clamped_to_one_when_the_button_takes_the_focus(self):
        self.select_target()
        self.type_loops("-5")
        presses, after = self.send_and_count(1)
        self.assertEqual(presses, 1)
        self.assertEqual(after.spin_edit["text"], "1")
        self.assertEqual(pressed_since(self.decoy.messages()), [], "the decoy received keys")

    @staticmethod
    def handle_text(raw):
        """The "Handle" text of the build under test for a handle that the recorder wrote unsigned."""
        if PATHS.bits == 32:
            return str(raw)
        return str(raw - 2**64 if raw >= 2**63 else raw)

    def test_handle_column_is_the_builds_decimal_form(self):
        # 32-bit: unsigned decimal of the 32-bit handle; 64-bit: signed decimal of the 64-bit one.
        form = r"^(0|[1-9][0-9]*)$" if PATHS.bits == 32 else r"^(0|-?[1-9][0-9]*)$"
        low, high = (0, 2**32) if PATHS.bits == 32 else (-2**63, 2**63)
        for row in self.first.rows:
            self.assertRegex(row["texts"][2], form, row)
            self.assertTrue(low <= int(row["texts"][2]) < high, row)
        for recorder in self.recorders:
            self.assertEqual(self.target_row(self.first, recorder)["texts"][2], self.handle_text(recorder.handle))

    def test_window_with_a_handle_above_2_31_is_listed_and_reached(self):
        if self.high is None:
            if self.high_error.code == Recorder.NO_HIGH_HANDLE:
                self.skipTest(NEVER_HIGH)
            raise self.high_error
        self.assertGreaterEqual(self.high.handle & 0xFFFFFFFF, 2**31)
        text = self.target_row(self.first, self.high)["texts"][2]
        print(f"\n  the window with the high handle 0x{self.high.handle:X} is listed as {text}", file=sys.stderr)
        self.assertEqual(text, self.handle_text(self.high.handle))
        if PATHS.bits == 32:
            self.assertGreater(int(text), 2**31 - 1, "a 32-bit handle above 2^31 written as a signed number")
        self.select_target(self.high)
        self.type_loops("2")
        presses, _ = self.send_and_count(2, self.high)
        self.assertEqual(presses, 2)
        self.assertEqual(pressed_since(self.decoy.messages()), [], "the decoy received keys")

    def test_closing_the_window_exits_with_code_0(self):
        self.close_window()
        self.assertEqual(self.zedtap.wait(scaled(15)), 0)


class SurveyErrorTest(unittest.TestCase):
    """An error raised inside the survey's enumeration: a desktop-wide hook makes Zedtap run out
    of memory right after it has read the title of one window (ListFault.cpp)."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="zedtap-e2e-")
        self.addCleanup(self.folder.cleanup)
        self.target = Recorder(TARGET_TITLE, 60, 700, self.folder.name)
        self.addCleanup(self.target.stop)
        self.host = subprocess.Popen(launch(PATHS.fault_host), env=wine_env(), stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(self._end, self.host)
        line = self.host.stdout.readline()
        self.assertTrue(line.startswith("ready "), f"the fault host did not start: {line!r}, "
                                                   f"exit code {self.host.poll()}")

    def _end(self, process):
        if process.poll() is None:
            process.kill()
        process.wait(scaled(10))

    def test_error_in_the_enumeration_is_reported_and_the_program_goes_on(self):
        zedtap = subprocess.Popen(launch(PATHS.zedtap), env=wine_env(), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        self.addCleanup(self._end, zedtap)
        box = find_x_window("^" + re.escape(APP_TITLE) + "$", 60)
        self.assertIsNotNone(box, f"no error report appeared; Zedtap's exit code: {zedtap.poll()}")
        report = wait_for(lambda: probe(APP_TITLE), 20)
        self.assertIsNotNone(report, "the probe could not read the error report")
        texts = [c["text"] for c in report.controls]
        self.assertIn("std::bad_alloc", texts)
        ok = [c for c in report.controls if c["class"].lower() == "button" and c["text"].replace("&", "") == "OK"]
        self.assertEqual(len(ok), 1, report.controls)
        xdotool("windowactivate", "--sync", box)
        click(*centre(ok[0]["rect"]))

        xid = find_x_window("^" + re.escape(TITLE) + "$", 30)
        self.assertIsNotNone(xid, f"Zedtap's window did not appear after the report; exit code {zedtap.poll()}")
        s = wait_for(probe, 20)
        self.assertIsNotNone(s, f"the probe could not read Zedtap's window: {PROBE_FAILURE[0]}")
        self.assertTrue(s.window["visible"])
        self.assertEqual(s.rows_titled(FAULT_TITLE), [], "the window whose listing failed got a row")
        for row in s.rows:
            self.assertEqual(len(row["texts"]), 4, row)
            self.assertTrue(all(row["texts"]), f"a half-made row: {row}")
        self.assertIsNone(zedtap.poll(), "Zedtap ended after the error report")
        xdotool("windowactivate", "--sync", xid)
        key("alt+F4")
        self.assertEqual(zedtap.wait(scaled(15)), 0)


CHOSEN_TITLE = "Zedtap e2e chosen"
# A title with no break in it, far longer than the list's 255 units, and the beginning of it that
# the report quotes: 60 units and an ellipsis.
LONG_TITLE = "Zedtap-e2e-long-" + "0123456789" * 498 + "ABCD"
LONG_QUOTED = "Zedtap-e2e-long-01234567890123456789012345678901234567890123\u2026"


def target_options(*options):
    """The chosen target of a DeliveryPromiseTest starts with these KeyRecorder options."""
    def mark(test):
        test.target_options = options
        return test
    return mark


def target_title(title, quoted):
    """The chosen target of a DeliveryPromiseTest has this title, which its report quotes as
    `quoted`."""
    def mark(test):
        test.target_title = (title, quoted)
        return test
    return mark


class DeliveryPromiseTest(ZedtapTest):
    """A run puts exactly the asked-for Ctrl+Z into the chosen window and into no other, or stops
    and says how many reached it and why. Every test checks the same three things: no key but
    the release of one pressed in the target reached another window, the target's count is what
    the report says, and the report appears exactly when the count fell short."""

    with_high_handle = False

    def setUp(self):
        test = getattr(self, self._testMethodName)
        options = getattr(test, "target_options", ())
        title, self.chosen_quoted = getattr(test, "target_title", (CHOSEN_TITLE, CHOSEN_TITLE))
        self.chosen = Recorder(title, 900, 700, self.folder.name, edit=True, options=options)
        self.addCleanup(self.chosen.stop)
        self.others = [self.target, self.decoy]  # the class's two recorders stand by as bystanders
        self.marks = {}
        super().setUp()

    def start_bystander(self, title, *options, x=1240, y=700):
        r = Recorder(title, x, y, self.folder.name, edit=True, options=options)
        self.addCleanup(r.stop)
        self.others.append(r)
        return r

    def select(self, recorder):
        # The list shows a title's first 255 units: characters, in the tests' ASCII titles.
        rows = [r for r in self.first.rows_titled(recorder.title[:255]) if r["texts"][3] == str(recorder.pid)]
        self.assertEqual(len(rows), 1, f"one row for {recorder.title!r}: {self.first.rows}")
        click(*centre(rows[0]["rect"]))
        self.read(lambda s: s.selected_rows() == [rows[0]["index"]] and s.button["enabled"],
                  what="the row to be selected and the button enabled")

    def report(self):
        return report_box()

    def taken(self):
        return sum(1 for m, c, w, _ in self.new_records(self.chosen) if (m, c) == ("WM_KEYDOWN", VK_Z))

    def run_ends(self, loops, timeout=120):
        """Waits for the run to end: its report, or the target having had every key. Zedtap answers
        the probe during a run too (it takes the messages sent to it), so an answer says nothing
        of the run's end; a run that fell short without a report is one after which no key came
        for 15 s, longer than any delivery waits between two keys (up to 4 s for the target's way,
        twice for a window shown again, and the asks on the way)."""
        end = time.monotonic() + scaled(timeout)
        seen, since = -1, time.monotonic()
        while time.monotonic() < end:
            found = self.report()
            if found:
                return found
            if self.taken() >= loops:
                return self.report()
            now = len(self.chosen.records())
            if now != seen:
                seen, since = now, time.monotonic()
            elif time.monotonic() - since > scaled(15):
                return self.report()
        self.fail(f"the run did not end; the target took {self.taken()} of {loops}")

    def note_logs(self):
        self.marks = {id(r): len(r.records()) for r in [self.chosen, *self.others]}

    def new_records(self, recorder):
        return pressed_since(recorder.records()[self.marks.get(id(recorder), 0):])

    def settle(self):
        """Waits until no recorder's log grows any more."""
        def quiet():
            sizes = [len(r.records()) for r in [self.chosen, *self.others]]
            time.sleep(0.4)
            return sizes == [len(r.records()) for r in [self.chosen, *self.others]]
        wait_for(quiet, 10)

    def click_send(self):
        click(*centre(self.first.button["rect"]))

    def send_run(self, loops, before=None, during=None, allowed_in_target=(), after=None, make_click=None):
        """One run of `loops` from one click; checks the promise and returns (Ctrl+Z the target
        took, the reason key of the report or None). `after` runs once the run has ended, before
        anything is looked at or clicked; `make_click` makes the click in place of a plain one."""
        self.select(self.chosen)
        self.type_loops(str(loops))
        self.note_logs()
        if before:
            before()
        (make_click or self.click_send)()
        if during:
            during()
        found = self.run_ends(loops)
        if after:
            after()
        self.settle()
        target_keys = [(m, c) for m, c, w, _ in self.new_records(self.chosen) if w in ("edit", "main")]
        strays = [(m, c) for m, c in target_keys
                  if (m, c) not in allowed_in_target and c not in (VK_CONTROL, VK_Z, CTRL_Z_CHAR)]
        self.assertEqual(strays, [], "keys other than Ctrl and Z reached the target")
        taken = sum(1 for m, c in target_keys if (m, c) == ("WM_KEYDOWN", VK_Z))
        counted = [f for f in self.chosen.key_fields()[self.marks.get(id(self.chosen), 0):] if f[3] in ("edit", "main")]
        self.assertEqual(z_without_ctrl(counted), [], "a Z was read with Ctrl up: a plain Z")
        parts = report_parts(found[0]) if found else None
        self.assertTrue(parts or not found, f"the report: {found and found[0]!r}")
        stray = parts[4] if parts else None
        # Every window but the target's own: the other recorders, and the target program's other
        # windows, which may have only the one press the report names for them.
        elsewhere = {r.title: [(m, c) for m, c, w, _ in self.new_records(r) if (m, c) not in RELEASES
                               and (m, c) not in allowed_in_target]
                     for r in self.others}
        for m, c, w, _ in self.new_records(self.chosen):
            if w not in ("edit", "main") and (m, c) not in RELEASES:
                elsewhere.setdefault(f"{self.chosen.title} {w}", []).append((m, c))
        self.program_windows = {k: v for k, v in elsewhere.items() if k.startswith(self.chosen.title + " ") and v}
        for k, v in self.program_windows.items():
            if named_stray(v, k, stray):
                del elsewhere[k]
        self.assertEqual({k: v for k, v in elsewhere.items() if v}, {}, "keys reached other windows")
        reason = None
        self.last_report = parts
        if found:
            text = found[0]
            delivered, asked, title, perhaps, _, reason, front = parts
            self.assertEqual(asked, loops)
            self.assertEqual(title, self.chosen_quoted)
            self.assertNotEqual(reason, "?", f"the report: {text!r}")
            # "and perhaps one more": the stopping delivery's Z went down while the target was in
            # front, and whether its thread read it before the change cannot be seen from outside.
            # One named for another window of its program went there or to the target, or was cut
            # short before its Z.
            said = (delivered, delivered + 1) if perhaps or stray else (delivered,)
            self.assertIn(taken, said, f"the report says {delivered}, the target took {taken}: {text!r}")
            if stray:
                went = sum(z_presses(v) for k, v in self.program_windows.items() if k == stray)
                self.assertLessEqual(taken + went, delivered + 1, f"the named press reached two windows: {text!r}")
            self.assertLess(delivered, loops, "a report of a run that delivered everything")
            self.assertTrue(close_report(), "the report did not close")
        else:
            self.assertEqual(taken, loops, "the run fell short and said nothing")
        print(f"\n  {taken} of {loops} taken, report: {reason or 'none'}", file=sys.stderr)
        return taken, reason

    def test_thief_taking_the_front_at_random_moments_gets_no_key(self):
        thief = self.start_bystander("Zedtap e2e thief", f"thief={self.chosen.handle}")
        taken, reason = self.send_run(99)
        self.assertIn(reason, (None, "stolen", "late"))

    @target_options("close-after=5")
    def test_target_closing_itself_mid_run_stops_the_run_and_says_so(self):
        taken, reason = self.send_run(20)
        self.assertEqual(self.chosen.process.wait(scaled(15)), 0)
        self.assertIn(reason, ("gone", "stolen", "late"))
        self.assertLessEqual(taken, 5)

    @target_options("close-after=1")
    @target_title(LONG_TITLE, LONG_QUOTED)
    def test_report_on_a_5000_character_title_fits_on_the_screen_and_names_its_beginning(self):
        self.assertIsNotNone(probe(LONG_TITLE), "no window has the whole title")
        frames = []
        taken, reason = self.send_run(2, after=lambda: frames.append(self.report_frame()))
        self.assertIn(reason, ("gone", "stolen", "late"))
        left, top, right, bottom = frames[0]
        print(f"  the report's frame: {frames[0]}, {right - left} pixels wide", file=sys.stderr)
        screen = [0, 0, *map(int, xdotool("getdisplaygeometry").split())]
        self.assertTrue(screen[0] <= left < right <= screen[2] and screen[1] <= top < bottom <= screen[3],
                        f"the report's frame {frames[0]} is not inside the screen {screen}")
        self.assertLess(right - left, 1024, "the report would not fit on a 1,024-pixel screen")

    def report_frame(self):
        """The report box's frame on the screen, or None while there is none."""
        box = probe(app_title())
        return box.window["rect"] if box else None

    @target_options("second")
    def test_second_window_of_the_target_program_taking_the_front_gets_no_key_and_is_named(self):
        # It takes the front each time the target is activated, before the target's thread could
        # read a key: nothing is sent, and the report names it.
        taken, reason = self.send_run(10)
        self.assertEqual((taken, reason), (0, "program"))
        self.assertEqual(self.last_report[6], f"{CHOSEN_TITLE} second")

    @target_options("commands")
    def test_own_window_opened_mid_batch_gets_at_most_the_press_the_report_names(self):
        # Run after run, the target's thread gives the front and the focus to another window of
        # its own as it reads the third delivery's Ctrl press, Z press or Z release.
        own = f"{CHOSEN_TITLE} own"
        for moment in (1, 2, 3, 1, 2, 3):
            with self.subTest(moment=moment):
                taken, reason = self.send_run(
                    6, during=lambda: wait_for(lambda: self.taken() >= 2, 20) and self.chosen.command(f"own {moment}"))
                self.assertEqual(reason, "program")
                self.assertEqual(self.last_report[6], own, "the window in front")
                if moment == 3:
                    # The Z press was read in the target before: it counts, and nothing is named.
                    self.assertIsNone(self.last_report[4])
                    self.assertEqual(self.program_windows, {})
                elif self.program_windows:
                    self.assertEqual(self.last_report[4], own, "a press reached the own window unnamed")
                hidden = self.chosen.carried_out().count("ownaway")
                self.chosen.command("ownaway")
                self.assertTrue(wait_for(lambda: self.chosen.carried_out().count("ownaway") > hidden, 10))

    @target_options("minimized")
    def test_minimized_target_is_restored_and_takes_every_key_in_its_edit(self):
        self.assertTrue(probe(CHOSEN_TITLE).window["iconic"], "the target did not start minimized")
        taken, reason = self.send_run(3)
        self.assertIsNone(reason)
        self.assertEqual([w for _, _, w, _ in self.new_records(self.chosen)], ["edit"] * 15)
        self.assertFalse(probe(CHOSEN_TITLE).window["iconic"])

    @target_options("modal")
    def test_target_blocked_by_its_modal_dialog_gets_nothing_and_is_reported(self):
        self.assertFalse(probe(CHOSEN_TITLE).window["enabled"])
        taken, reason = self.send_run(3)
        self.assertEqual((taken, reason), (0, "blocked"))

    @target_options("disabled")
    def test_target_disabled_with_no_dialog_gets_nothing_and_is_reported_as_disabled(self):
        self.assertFalse(probe(CHOSEN_TITLE).window["enabled"])
        taken, reason = self.send_run(3)
        self.assertEqual((taken, reason), (0, "disabled"))

    @target_options("hang-after=2")
    def test_target_that_stops_answering_for_good_is_reported_as_not_responding(self):
        # Its thread stops inside the second delivery, once it has read its Ctrl up; the next run
        # finds it not answering before anything is shown, and Zedtap is not held by it.
        taken, reason = self.send_run(5)
        self.assertEqual((taken, reason), (2, "hung"))
        taken, reason = self.send_run(3)
        self.assertEqual((taken, reason), (0, "hung"))
        self.assertIsNotNone(probe(), "Zedtap does not answer")

    @target_options("hang-on-file")
    def test_target_that_stops_answering_just_before_the_click_is_reported_at_once(self):
        # Well before the system would call it hung, and before anything is shown or sent.
        hang = lambda: open(self.chosen.log + ".hang", "w").close()
        taken, reason = self.send_run(3, before=lambda: (hang(), time.sleep(0.3)))
        self.assertEqual((taken, reason), (0, "hung"))
        self.assertIsNotNone(probe(), "Zedtap does not answer")

    # What the chosen recorder does 0.4 s into a run (its command, for this long), the report's
    # reason, and the thread's GetGUIThreadInfo flag its loop shows from inside. The run is long,
    # 99 loops, so that a command that reaches the recorder late on a busy machine (its file
    # waits on the disk) still falls inside it; the loop or the lost focus ends it within 0.5 s.
    MID_RUN = [("menu", 1.5, "menu", 0x4), ("sysmenu", 1.5, "menu", 0x4), ("menubar", 1.5, "menu", 0x4),
               ("moveloop", 1.5, "moving", 0x2), ("nofocus", 4, "nofocus", None)]

    @target_options("commands")
    def test_a_loop_or_a_lost_focus_mid_run_stops_the_run_with_its_reason(self):
        def lines(first, word):
            with open(self.chosen.log) as f:
                return [l.split() for l in f.read().split("\n")[1:-1] if l.split()[:2] == [first, word]]
        for word, seconds, reason, flag in self.MID_RUN:
            with self.subTest(event=word):
                carried, closed = len(lines("cmd", word)), len(lines("loop", word))

                def mid_run():
                    time.sleep(scaled(0.4))
                    self.chosen.command(f"{word} {int(scaled(seconds) * 1000)}")

                def ended():
                    # A menu holds the mouse: the report's OK is clicked once the loop has closed.
                    if flag is None:
                        time.sleep(scaled(seconds))
                    else:
                        self.assertTrue(wait_for(lambda: len(lines("loop", word)) > closed, seconds + 10),
                                        f"the {word} loop did not close")
                taken, said = self.send_run(99, during=mid_run, after=ended)
                self.assertEqual(len(lines("cmd", word)), carried + 1, f"the recorder did not carry out {word}")
                self.assertEqual(said, reason)
                if flag is not None:
                    # What the system said of the thread, from inside the loop.
                    flags = int(lines("loop", word)[-1][2], 16)
                    self.assertTrue(flags & flag, f"the {word} loop showed GetGUIThreadInfo flags {flags:#x}")

    def test_zedtap_is_never_hung_in_the_systems_eyes_through_a_99_loop_run(self):
        # The system calls a thread hung once it has not looked at its queue for 5 s; a 99-loop
        # run lasts longer. Another process asks the system about Zedtap's window every 0.5 s.
        samples, done, clicked = [], threading.Event(), []

        def watch():
            while not done.is_set():
                code, lines = ask_probe("hung", TITLE)
                answer = next((l for l in lines if l.get("kind") == "hung"), None) if code == 0 else None
                if answer is not None:
                    zs = sum(1 for m, c, _, _ in self.new_records(self.chosen) if (m, c) == ("WM_KEYDOWN", VK_Z))
                    samples.append((time.monotonic() - clicked[0] if clicked else None, answer["hung"], zs))
                done.wait(0.5)
        watcher = threading.Thread(target=watch, daemon=True)
        try:
            taken, reason = self.send_run(99, before=watcher.start, during=lambda: clicked.append(time.monotonic()))
        finally:
            done.set()
            watcher.join(scaled(30))
        self.assertEqual((taken, reason), (99, None))
        self.assertEqual([s for s in samples if s[1]], [], "the system called Zedtap hung")
        # Asked while the run went on, past the point where Wine had called it hung before.
        late = [s for s in samples if s[0] is not None and s[0] >= 6 and s[2] < 99]
        self.assertTrue(late, f"no answer came more than 6 s into the run: {samples}")
        print(f"\n  {len(samples)} answers, none hung, the latest during the run {late[-1][0]:.1f} s in",
              file=sys.stderr)

    def test_own_row_gets_no_keys_and_the_report_says_why(self):
        rows = [r for r in self.first.rows_titled(TITLE) if r["texts"][3] == str(self.first.window["pid"])]
        self.assertEqual(len(rows), 1, f"Zedtap's own row: {self.first.rows}")
        click(*centre(rows[0]["rect"]))
        self.read(lambda s: s.selected_rows() == [rows[0]["index"]] and s.button["enabled"],
                  what="the own row to be selected and the button enabled")
        self.type_loops("3")
        self.note_logs()
        self.click_send()
        found = wait_for(self.report, 30)
        self.assertIsNotNone(found, "no report")
        text, ok = found
        self.assertEqual(text, f'0 of 3 Ctrl+Z reached the window "{TITLE}".\n\n{REASONS["own"]}')
        click(*ok)
        self.assertTrue(wait_for(lambda: self.report() is None, 15), "the report did not close")
        after = self.read(lambda s: s.window["foreground"] == s.window["hwnd"],
                          what="Zedtap to be in front after its report")
        self.assertEqual(after.selected_rows(), [rows[0]["index"]])
        self.settle()
        self.assertEqual({r.title: self.new_records(r) for r in [self.chosen, *self.others] if self.new_records(r)}, {},
                         "keys reached a recorder")

    def send_run_with_shift_held(self, loops, seconds):
        """A run whose click is made with Shift down, released `seconds` after the click. One
        xdotool command makes all of it: on a busy machine a process start of its own can take
        longer than the sender waits for a held key."""
        x, y = centre(self.first.button["rect"])
        held_click = lambda: xdotool("keydown", "shift", "mousemove", x, y, "click", 1, "sleep", seconds,
                                     "keyup", "shift")
        try:
            return self.send_run(loops, make_click=held_click,
                                 allowed_in_target={("WM_KEYDOWN", VK_SHIFT), ("WM_KEYUP", VK_SHIFT)})
        finally:
            xdotool("keyup", "shift")

    def test_shift_held_through_the_click_stops_the_run_with_nothing_sent(self):
        taken, reason = self.send_run_with_shift_held(3, 2)  # the sender gives up after 0.5 s
        self.assertEqual((taken, reason), (0, "key"))

    def test_shift_released_soon_after_the_click_is_waited_for(self):
        taken, reason = self.send_run_with_shift_held(2, 0.15)
        self.assertIsNone(reason)
        self.assertEqual([s for m, c, _, s in self.new_records(self.chosen) if c == VK_Z], [False] * 4,
                         "Shift was down with Z")

    def test_extra_clicks_during_a_run_start_no_more_runs(self):
        def impatient():
            for _ in range(5):
                time.sleep(0.2)
                self.click_send()
        taken, reason = self.send_run(20, during=impatient)
        self.assertIn(reason, (None, "stolen", "late"))
        time.sleep(3)  # a queued click would have started another run by now
        self.settle()
        more = sum(1 for m, c, _, _ in self.new_records(self.chosen) if (m, c) == ("WM_KEYDOWN", VK_Z))
        self.assertEqual(more, taken, "a click made during the run made another run")



# The window's own tests run once, in ZedtapTest.
for _name in dir(ZedtapTest):
    if _name.startswith("test"):
        setattr(DeliveryPromiseTest, _name, None)


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--bits", type=int, choices=(32, 64), required=True)
    parser.add_argument("--time-scale", type=float, default=1)
    parser.add_argument("--zedtap", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--recorder", required=True)
    parser.add_argument("--fault-host", required=True)
    known, rest = parser.parse_known_args()
    PATHS.__dict__.update(vars(known))
    for var in ("DISPLAY", "WINEPREFIX" if PATHS.bits == 64 else "WINEPREFIX32"):
        if not os.environ.get(var):
            sys.exit(f"{var} is not set: run through scripts/test, which starts the display and the prefix")
    # scripts/test -k NAME: only the tests whose names hold NAME.
    if os.environ.get("ZEDTAP_TEST_FILTER"):
        rest += ["-k", os.environ["ZEDTAP_TEST_FILTER"]]
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2,
                  testRunner=unittest.TextTestRunner(resultclass=TimedResult, verbosity=2))


if __name__ == "__main__":
    main()
