#!/usr/bin/env python3
"""The real Zedtap.exe as on Windows 7 and Vista: OlderSystem.dll's hook makes the program's
GetProcAddress answer NULL for the density entry points those systems lack, and Wine tells the
program it runs on Windows 7. Run by scripts/oldersystems once at 96 and once at 144 dpi, with the
prefix's density set to --dpi; the rest as test_zedtap.py.

  test_older_systems.py --dpi 96|144 --older-host OlderSystemHost.exe [test_zedtap.py's arguments]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

import test_zedtap as z

# The entry points the program looks up at run time, all of which these systems lack.
LOOKED_UP = {"AdjustWindowRectExForDpi", "GetDpiForWindow", "GetDpiForMonitor", "GetSystemMetricsForDpi"}
CONTROLS = ["Panel1", "Panel2", "Button1", "Panel4", "Label1", "SpinEdit1", "Label2", "Panel3", "ListView1"]
# The form's client size, each control's left, top, width and height in its parent, the list's
# client width, its columns and the font height: the geometry tests' table rows for these sizes.
GEOMETRY = {
    96: ((1394, 624),
         [(0, 0, 1394, 624), (3, 555, 1388, 66), (4, 4, 1265, 58), (1272, 1, 115, 64), (3, 3, 109, 13),
          (3, 22, 109, 22), (3, 48, 109, 13), (0, 0, 1394, 552), (3, 3, 1388, 546)],
         1384, [630, 629, 75, 50], -11),
    144: ((1200, 700),
          [(0, 0, 1200, 700), (5, 596, 1190, 99), (6, 6, 1005, 87), (1016, 1, 173, 97), (5, 5, 163, 20),
           (5, 35, 163, 33), (5, 72, 163, 20), (0, 0, 1200, 591), (5, 5, 1190, 581)],
          1186, [531, 530, 75, 50], -17),
}
ARGS = argparse.Namespace()


def named_controls(lines):
    """The form's line, its controls by their names in the form description, and the list's line."""
    form = next(l for l in lines if l["kind"] == "form")
    controls = [l for l in lines if l["kind"] == "control"]
    children = lambda parent, cls: [c for c in controls if c["parent"] == parent["hwnd"] and c["class"] == cls]
    named = {}
    [named["Panel1"]] = children(form, "TPanel")
    outer = children(named["Panel1"], "TPanel")
    [named["Panel2"]] = [p for p in outer if children(p, "Button")]
    [named["Panel3"]] = [p for p in outer if children(p, "SysListView32")]
    [named["Button1"]] = children(named["Panel2"], "Button")
    [named["Panel4"]] = children(named["Panel2"], "TPanel")
    labels = children(named["Panel4"], "Static")
    [named["Label1"]] = [l for l in labels if l["text"] == "Number of loops:"]
    [named["Label2"]] = [l for l in labels if l["text"] == "(limited from 1 to 99)"]
    [named["SpinEdit1"]] = children(named["Panel4"], "Edit")
    [named["ListView1"]] = children(named["Panel3"], "SysListView32")
    return form, named, next(l for l in lines if l["kind"] == "list")


class OlderSystemTest(z.DeliveryPromiseTest):
    @classmethod
    def setUpClass(cls):
        cls.log_folder = tempfile.TemporaryDirectory(prefix="zedtap-older-")
        cls.log = os.path.join(cls.log_folder.name, "older.log")
        os.environ["ZEDTAP_OLDER_SYSTEM_LOG"] = z.windows_path(cls.log)
        cls.host = subprocess.Popen(z.launch(ARGS.older_host), env=z.wine_env(), stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = cls.host.stdout.readline()
        if line != "ready\n":
            cls._end_host()
            raise AssertionError(f"the hook host did not start: {line!r}, exit code {cls.host.poll()}")
        try:
            super().setUpClass()
        except Exception:
            cls._end_host()
            raise

    @classmethod
    def _end_host(cls):
        cls.host.stdin.close()
        try:
            cls.host.wait(z.scaled(10))
        except subprocess.TimeoutExpired:
            cls.host.kill()
            cls.host.wait(z.scaled(10))
        cls.log_folder.cleanup()

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            cls._end_host()

    def setUp(self):
        # Each test's program writes its own lines.
        if os.path.exists(self.log):
            os.remove(self.log)
        super().setUp()

    def log_lines(self):
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def ask(self, command, done):
        """Has the host pass `command` to the window and waits for the hook's line `done`."""
        before = len(self.log_lines())
        self.host.stdin.write(command + "\n")
        self.host.stdin.flush()
        self.assertEqual(self.host.stdout.readline(), "posted\n", f"the host could not post {command!r}")
        self.assertTrue(z.wait_for(lambda: done in self.log_lines()[before:], 20), f"no {done!r} in the log")
        return self.log_lines()[before:]

    def test_the_program_is_told_windows_7_and_finds_none_of_the_newer_density_calls(self):
        lines = self.log_lines()
        self.assertNotIn("unpatched", lines)
        versions = [l for l in lines if l.startswith("version ")]
        self.assertEqual(len(versions), 1, lines)
        self.assertTrue(versions[0].startswith("version 6.1."), versions[0])
        hidden = {l.split()[1] for l in lines if l.startswith("hidden ")}
        self.assertEqual(hidden, LOOKED_UP)
        print(f"\n  {versions[0]}; hidden {sorted(hidden)}; given "
              f"{sorted({l.split()[1] for l in lines if l.startswith('given ')})}", file=sys.stderr)

    def test_geometry_fonts_and_columns_are_the_designed_table(self):
        client, rects, list_width, columns, font = GEOMETRY[ARGS.dpi]
        if ARGS.dpi != 96:
            # The design scaled does not fit the test's screen: sized as the geometry tests do.
            self.ask(f"size {client[0]} {client[1]}", "sized")
        lines = [json.loads(l) for l in self.ask("dump", "dumped") if l.startswith("{")]
        form, named, listed = named_controls(lines)
        self.assertEqual(tuple(form["client"]), client)
        self.assertEqual({n: tuple(named[n]["rect"]) for n in CONTROLS}, dict(zip(CONTROLS, rects)))
        self.assertEqual(listed["client_width"], list_width)
        self.assertEqual(listed["columns"], columns)
        self.assertEqual({n: (named[n]["font"], named[n]["face"]) for n in CONTROLS},
                         {n: (font, "Tahoma") for n in CONTROLS})
        self.assertEqual((form["font"], form["face"]), (font, "Tahoma"))

    def test_a_run_delivers_exactly_the_count(self):
        self.assertEqual(self.send_run(3), (3, None))

    @z.target_options("disabled")
    def test_a_short_run_shows_its_report(self):
        self.assertEqual(self.send_run(2), (0, "disabled"))


# Only the tier's own tests run here.
for _name in dir(z.DeliveryPromiseTest):
    if _name.startswith("test"):
        setattr(OlderSystemTest, _name, None)


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--dpi", type=int, choices=sorted(GEOMETRY), required=True)
    parser.add_argument("--older-host", required=True)
    known, rest = parser.parse_known_args()
    ARGS.__dict__.update(vars(known))
    sys.argv = [sys.argv[0], *rest]
    z.main()


if __name__ == "__main__":
    main()
