#!/usr/bin/env python3
"""The soak's verdict on one run, from recorder logs and report texts written out by hand."""
import unittest

from soak import Verdict, judge, judge_ctrl

T, D = "Zedtap soak target 1", "Zedtap soak decoy"
# message, code, lParam, Ctrl down as the thread read it (the recorder's "ctrl")
CTRL_DOWN = ("WM_KEYDOWN", 0x11, 0x001D0001, True)
Z_DOWN = ("WM_KEYDOWN", 0x5A, 0x002C0001, True)
CHAR = ("WM_CHAR", 0x1A, 0x002C0001, True)
Z_UP = ("WM_KEYUP", 0x5A, 0xC02C0001, True)
CTRL_UP = ("WM_KEYUP", 0x11, 0xC01D0001, False)
PRESS = [CTRL_DOWN, Z_DOWN, CHAR, Z_UP, CTRL_UP]
# The four records read in order with Ctrl up at each: a plain Z, whose character is "z".
PLAIN_PRESS = [("WM_KEYDOWN", 0x11, 0x001D0001, False), ("WM_KEYDOWN", 0x5A, 0x002C0001, False),
               ("WM_CHAR", 0x7A, 0x002C0001, False), ("WM_KEYUP", 0x5A, 0xC02C0001, False),
               ("WM_KEYUP", 0x11, 0xC01D0001, False)]
# Ctrl let go between Ctrl down and Z down as the thread saw it; the character was still made
# from Ctrl+Z's state when the message was translated.
Z_ALONE_PRESS = [CTRL_DOWN, ("WM_KEYDOWN", 0x5A, 0x002C0001, False), CHAR, Z_UP, CTRL_UP]
RIGHT_CTRL_DOWN = ("WM_KEYDOWN", 0x11, 0x011D0001, True)  # extended: the key the user holds
SHIFT_DOWN = ("WM_KEYDOWN", 0x10, 0x002A0001, False)
A_DOWN = ("WM_KEYDOWN", 0x41, 0x001E0001, False)


def at(window, *keys):
    return [(m, c, l, window, ctrl) for m, c, l, ctrl in keys]


def report(delivered, asked, why, perhaps=False, stray=None):
    named = (f'\nThe Ctrl+Z after them may have gone, whole or in part, to another window of its program, "{stray}".'
             if stray else "")
    return (f'{delivered} of {asked} Ctrl+Z reached the window "{T}"{", and perhaps one more" if perhaps else ""}.'
            f'{named}\n\n{why}')


def in_front(window):
    return f'Another window of its program, "{window}", is in front.'


STOLEN = "Another window came to the front during the delivery."
BLOCKED = "A dialog of its own blocks the window."
LATE = "The window did not come to the front."
NO_FOCUS = "The window came to the front, but no control in it has the keyboard focus."
OUTSIDE = "The window came to the front, but the keyboard focus is outside it."
MENU = "A menu of the window is open."
MOVING = "The window is being moved or resized."
UNREAD = "The window did not get to its messages in time."
HUNG = "The window stopped responding."
DISABLED = "The window is disabled and takes no input."
GONE = "The window was closed, or its handle now names another program's window."

# count, event, target's log, decoy's log, report text; taken, reason, the start of each failure,
# the tally.
CASES = [
    ("all three, no report", 3, None, at("edit", *PRESS * 3), [], None,
     3, None, [], {}),
    ("two of three, no report", 3, None, at("edit", *PRESS * 2), [], None,
     2, None, ["no report, but the target took 2 of 3"], {"unreported shortfalls": 1}),
    ("the one more arrived", 5, "front-mid-batch", at("edit", *PRESS * 3), [], report(2, 5, STOLEN, True),
     3, "stolen", [], {}),
    ("two more than said", 5, "front-mid-batch", at("edit", *PRESS * 4), [], report(2, 5, STOLEN, True),
     4, "stolen", ["the report says (2, 3), the target took 4"], {"miscounts": 1}),
    ("a press in the decoy", 2, None, at("edit", *PRESS * 2), at("edit", CTRL_DOWN, Z_DOWN), None,
     2, None, ["keys reached other windows"], {"keys elsewhere": 2}),
    ("releases in the decoy", 2, "front-mid-batch", at("edit", *PRESS, CTRL_DOWN, Z_DOWN),
     at("edit", Z_UP, CTRL_UP), report(1, 2, STOLEN, True),
     2, "stolen", [], {}),
    ("the user's keys anywhere", 1, "hold-key", at("edit", SHIFT_DOWN, *PRESS), at("main", RIGHT_CTRL_DOWN), None,
     1, None, [], {}),
    ("a stray key in the target", 1, None, at("edit", *PRESS, A_DOWN), [], None,
     1, None, ["keys other than Ctrl and Z reached the target"], {}),
    ("blocked with no dialog opened", 4, None, at("edit", *PRESS), [], report(1, 4, BLOCKED),
     1, "blocked", ["reason 'blocked' after event none"], {"wrong reasons": 1}),
    # Nothing fought the run: a busy machine is no reason to fall short, whatever the report says.
    ("left alone, called not in front", 4, None, at("edit", *PRESS), [], report(1, 4, LATE),
     1, "late", ["reason 'late' after event none"], {"wrong reasons": 1}),
    ("left alone, called hung", 4, None, at("edit", *PRESS), [], report(1, 4, HUNG, True),
     1, "hung", ["reason 'hung' after event none"], {"wrong reasons": 1}),
    ("left alone, called unread", 4, None, at("edit", *PRESS), [], report(1, 4, UNREAD, True),
     1, "unread", ["reason 'unread' after event none"], {"wrong reasons": 1}),
    ("a hang of seconds, called hung", 4, "hang", at("edit", *PRESS), [], report(1, 4, HUNG, True),
     1, "hung", ["reason 'hung' after event hang"], {"wrong reasons": 1}),
    ("a hang of seconds, unread", 4, "hang", at("edit", *PRESS * 2), [], report(1, 4, UNREAD, True),
     2, "unread", [], {}),
    ("a hang for good, called hung", 4, "hang-for-good", at("edit", *PRESS), [], report(1, 4, HUNG),
     1, "hung", [], {}),
    # A menu or a move loop of the target's thread reads the keys itself: none reach its loop.
    ("a menu open, reported", 5, "menu", at("edit", *PRESS * 2), [], report(2, 5, MENU),
     2, "menu", [], {}),
    ("a menu took presses, no report", 5, "sysmenu", at("edit", *PRESS * 3), [], None,
     3, None, ["no report, but the target took 3 of 5"], {"unreported shortfalls": 1}),
    ("a menu opened after the keys went in", 5, "menubar", at("edit", *PRESS * 2), [], report(2, 5, MENU, True),
     2, "menu", [], {}),
    ("a move loop called a menu", 4, "moveloop", at("edit", *PRESS), [], report(1, 4, MENU),
     1, "menu", ["reason 'menu' after event moveloop"], {"wrong reasons": 1}),
    ("a move loop, reported", 4, "moveloop", at("edit", *PRESS), [], report(1, 4, MOVING),
     1, "moving", [], {}),
    ("no focus, reported", 3, "nofocus", [], [], report(0, 3, NO_FOCUS),
     0, "nofocus", [], {}),
    ("no focus, called not in front", 3, "nofocus-for-good", [], [], report(0, 3, LATE),
     0, "late", ["reason 'late' after event nofocus-for-good"], {"wrong reasons": 1}),
    ("the focus in its own dialog", 4, "modal", at("edit", *PRESS), [], report(1, 4, OUTSIDE),
     1, "focusout", [], {}),
    ("the focus moved inside, called outside", 4, "focus", at("edit", *PRESS), [], report(1, 4, OUTSIDE),
     1, "focusout", ["reason 'focusout' after event focus"], {"wrong reasons": 1}),
    # A Z read with Ctrl up is a plain Z, whatever else the log says.
    ("a press read with Ctrl up", 3, None, at("edit", *PRESS * 2, *PLAIN_PRESS), [], None,
     2, None, ["keys other than Ctrl and Z reached the target", "1 Z reached the target with Ctrl up",
               "no report, but the target took 2 of 3"], {"Z read with Ctrl up": 1, "unreported shortfalls": 1}),
    ("a Z read with Ctrl up, in a reported run", 4, "hide", at("edit", *PRESS, *Z_ALONE_PRESS), [],
     report(2, 4, STOLEN),
     1, "stolen", ["1 Z reached the target with Ctrl up", "the report says (2,), the target took 1"],
     {"Z read with Ctrl up": 1, "miscounts": 1}),
    ("closed, taken for blocked", 4, "close", at("edit", *PRESS), [], report(1, 4, BLOCKED),
     1, "blocked", ["reason 'blocked' after event close"], {"wrong reasons": 1}),
    ("closed, taken for disabled", 4, "close", at("edit", *PRESS), [], report(1, 4, DISABLED),
     1, "disabled", ["reason 'disabled' after event close"], {"wrong reasons": 1}),
    ("closed, reported as closed", 4, "close", at("edit", *PRESS), [], report(1, 4, GONE),
     1, "gone", [], {}),
    # A window of the target's own thread may read the press the report names for it, and only that.
    ("the press in the target's dialog, named", 4, "modal", at("edit", *PRESS) + at("dialog", *PRESS), [],
     report(1, 4, in_front(f"{T} dialog"), stray=f"{T} dialog"),
     1, "program", [], {"presses read by another window of the target's program": 1, "... named by the report": 1}),
    ("the press in the target's dialog, unnamed", 4, "modal", at("edit", *PRESS) + at("dialog", *PRESS), [],
     report(1, 4, STOLEN, True),
     1, "stolen", ["keys reached other windows"],
     {"presses read by another window of the target's program": 1, "keys elsewhere": 3}),
    ("two presses in the target's dialog", 4, "modal", at("edit", *PRESS) + at("dialog", *PRESS * 2), [],
     report(1, 4, in_front(f"{T} dialog"), stray=f"{T} dialog"),
     1, "program", ["keys reached other windows", "more than the one press named for"],
     {"presses read by another window of the target's program": 1, "keys elsewhere": 6}),
    ("a press in the dialog with no perhaps", 4, "modal", at("edit", *PRESS) + at("dialog", *PRESS), [],
     report(1, 4, BLOCKED),
     1, "blocked", ["keys reached other windows"],
     {"presses read by another window of the target's program": 1, "keys elsewhere": 3}),
    # The named press went to the target: its thread read it before it moved its focus.
    ("the named press in the target", 4, "own-window", at("edit", *PRESS * 2), [],
     report(1, 4, in_front(f"{T} own"), stray=f"{T} own"),
     2, "program", [], {"named presses that reached the target": 1}),
    ("the named press in both", 4, "own-window", at("edit", *PRESS * 2) + at("own", *PRESS), [],
     report(1, 4, in_front(f"{T} own"), stray=f"{T} own"),
     2, "program", ["more than the one press named for"],
     {"presses read by another window of the target's program": 1, "... named by the report": 1}),
    ("a press in the own window, the dialog named", 4, "own-window", at("edit", *PRESS) + at("own", *PRESS), [],
     report(1, 4, in_front(f"{T} own"), stray=f"{T} dialog"),
     1, "program", ["keys reached other windows", "the report names"],
     {"presses read by another window of the target's program": 1, "keys elsewhere": 3, "wrong reasons": 1}),
    ("the own window in front, called stolen", 4, "own-window", at("edit", *PRESS), [], report(1, 4, STOLEN),
     1, "stolen", ["reason 'stolen' after event own-window"], {"wrong reasons": 1}),
    ("a window of its program named with no event", 4, None, at("edit", *PRESS), [], report(1, 4, in_front(f"{T} own")),
     1, "program", ["the report names", "reason 'program' after event none"], {"wrong reasons": 2}),
    ("the report names another count", 5, "hang", at("edit", *PRESS * 2), [], report(2, 6, UNREAD),
     2, "unread", ["the report names 6 and"], {}),
    ("a report that does not parse", 2, None, at("edit", *PRESS), [], "Something went wrong.",
     1, "?", ["a report that does not read as one", "reason '?' after event none"], {"wrong reasons": 1}),
]


class JudgeTest(unittest.TestCase):
    def test_cases(self):
        for name, count, event, target, decoy, text, taken, reason, failures, tally in CASES:
            with self.subTest(name):
                v = judge(count, event, T, {T: target, D: decoy}, text)
                self.assertEqual(v.taken, taken)
                self.assertEqual(v.reason, reason)
                self.assertEqual(len(v.failures), len(failures), v.failures)
                for got, start in zip(v.failures, failures):
                    self.assertTrue(got.startswith(start), f"{got!r} does not start with {start!r}")
                self.assertEqual(dict(v.tally), tally)


# Zedtap's Ctrl released once more than it was pressed, as Wine 10's X driver did after a window
# shown again took the X focus; the user's right Ctrl is not Zedtap's.
EXTRA_CTRL_UP = ("WM_KEYUP", 0x11, 0xC0000001, False)
RIGHT_CTRL_UP = ("WM_KEYUP", 0x11, 0xC11D0001, False)

# the target's entries; the tally.
CTRL_CASES = [
    ("a press and a release for each delivery", at("edit", *PRESS * 2), {}),
    ("a release never pressed", at("edit", *PRESS, EXTRA_CTRL_UP), {"Ctrl releases more than presses": 1}),
    ("the user's right Ctrl let go", at("edit", *PRESS, RIGHT_CTRL_UP), {}),
    ("a release in a window not the target's", at("other", *PRESS, EXTRA_CTRL_UP), {}),
]


class CtrlTest(unittest.TestCase):
    def test_cases(self):
        for name, entries, tally in CTRL_CASES:
            with self.subTest(name):
                v = Verdict()
                judge_ctrl(v, entries)
                self.assertEqual(v.failures, [])
                self.assertEqual(dict(v.tally), tally)


if __name__ == "__main__":
    unittest.main(verbosity=2)
