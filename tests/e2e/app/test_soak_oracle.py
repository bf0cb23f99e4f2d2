#!/usr/bin/env python3
"""The soak's verdict on one run, from recorder logs and report texts written out by hand."""
import unittest

from soak import judge

T, D = "Zedtap soak target 1", "Zedtap soak decoy"
CTRL_DOWN = ("WM_KEYDOWN", 0x11, 0x001D0001)
Z_DOWN = ("WM_KEYDOWN", 0x5A, 0x002C0001)
CHAR = ("WM_CHAR", 0x1A, 0x002C0001)
Z_UP = ("WM_KEYUP", 0x5A, 0xC02C0001)
CTRL_UP = ("WM_KEYUP", 0x11, 0xC01D0001)
PRESS = [CTRL_DOWN, Z_DOWN, CHAR, Z_UP, CTRL_UP]
RIGHT_CTRL_DOWN = ("WM_KEYDOWN", 0x11, 0x011D0001)  # extended: the key the user holds
SHIFT_DOWN = ("WM_KEYDOWN", 0x10, 0x002A0001)
A_DOWN = ("WM_KEYDOWN", 0x41, 0x001E0001)


def at(window, *keys):
    return [(m, c, l, window, False) for m, c, l in keys]


def report(delivered, asked, why, perhaps=False):
    return f'{delivered} of {asked} Ctrl+Z reached the window "{T}"{", and perhaps one more" if perhaps else ""}.\n\n{why}'


STOLEN = "Another window came to the front during the delivery."
BLOCKED = "A dialog of its own blocks the window."
LATE = "The window did not come to the front within 0.5 s."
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
    ("slow to come forward under load", 4, None, at("edit", *PRESS), [], report(1, 4, LATE),
     1, "late", [], {}),
    ("not answering with no hang made", 4, None, at("edit", *PRESS), [], report(1, 4, HUNG, True),
     1, "hung", [], {"untrue reasons allowed": 1}),
    ("closed, taken for blocked", 4, "close", at("edit", *PRESS), [], report(1, 4, BLOCKED),
     1, "blocked", ["reason 'blocked' after event close"], {"wrong reasons": 1}),
    ("closed, taken for disabled", 4, "close", at("edit", *PRESS), [], report(1, 4, DISABLED),
     1, "disabled", ["reason 'disabled' after event close"], {"wrong reasons": 1}),
    ("closed, reported as closed", 4, "close", at("edit", *PRESS), [], report(1, 4, GONE),
     1, "gone", [], {}),
    ("the uncertain press in the target's dialog", 4, "modal", at("edit", *PRESS) + at("dialog", *PRESS), [],
     report(1, 4, STOLEN, True),
     1, "stolen", [], {"uncertain press taken by the target's dialog": 1}),
    ("two presses in the target's dialog", 4, "modal", at("edit", *PRESS) + at("dialog", *PRESS * 2), [],
     report(1, 4, STOLEN, True),
     1, "stolen", ["keys reached other windows"], {"keys elsewhere": 6}),
    ("a press in the dialog with no perhaps", 4, "modal", at("edit", *PRESS) + at("dialog", *PRESS), [],
     report(1, 4, BLOCKED),
     1, "blocked", ["keys reached other windows"], {"keys elsewhere": 3}),
    ("the report names another count", 5, "hang", at("edit", *PRESS * 2), [], report(2, 6, HUNG),
     2, "hung", ["the report names 6 and"], {}),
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


if __name__ == "__main__":
    unittest.main(verbosity=2)
