#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Random keyboard and mouse input for a running presslet window.

Started by random_input.sh, which makes the private X server, the program
and its private folders. This part only sends input through xdotool: clicks
in the tree, the tabs, the job list, its headings, the toolbar and the menu
bar, double and right clicks, the wheel, a drag now and then, and keys
(Delete, F2, F5, F6, Enter, Escape, arrows, Alt+letters, Ctrl+Tab, typing).
Menus and dialogs it opens get input of their own and are closed before they
stall the run; file choosers and the user-tools editor are closed at once,
so that no file outside the private folders is written and no program is
defined and run. Every so often it checks that the window still answers
(the Help menu must open).

  random_input.py --pid PID --seconds N --seed S [--log FILE]

Exit codes: 0 the time is up and the program still runs; 2 the window no
longer answers (or a dialog cannot be closed); 3 the program ended (the
caller tells a normal end from a crash by its exit status).
"""

import argparse
import os
import random
import subprocess
import sys
import time

# Titles of windows whose input could reach files or programs outside the
# run's private folders: closed as soon as they are seen.
CLOSE_AT_ONCE = ("open", "save", "program", "start in", "tool", "customize", "browse", "choose")
# How long the window may take to open a menu, or a dialog to go, before
# the run counts it as not answering. Generous: the sanitizer build on a
# loaded machine is slow, and a stalled server is allowed up to its limits.
ANSWER_SECONDS = 60
DIALOG_SECONDS = 120


class Hang(Exception):
    pass


class Ended(Exception):
    pass


class Driver:
    def __init__(self, pid, seed, log):
        self.pid = pid
        self.rng = random.Random(seed)
        self.log = log
        self.main = None
        self.dialog_seen = {}  # window id -> (first seen, steps)
        self.steps = 0

    # -- xdotool -----------------------------------------------------------
    def alive(self):
        try:
            os.kill(self.pid, 0)
        except OSError:
            return False
        # A zombie has ended too.
        try:
            with open(f"/proc/{self.pid}/stat") as f:
                return f.read().split(") ")[-1][:1] != "Z"
        except OSError:
            return False

    def xdo(self, *args, check_alive=True):
        if check_alive and not self.alive():
            raise Ended()
        try:
            r = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True,
                               timeout=30)
        except subprocess.TimeoutExpired:
            return ""
        return r.stdout

    def say(self, text):
        self.log.write(f"{time.monotonic():.2f} {self.steps} {text}\n")
        self.log.flush()

    def windows(self):
        """Visible windows of the program: (id, name, x, y, w, h)."""
        out = []
        for wid in self.xdo("search", "--onlyvisible", "--pid", self.pid).split():
            name = self.xdo("getwindowname", wid).strip()
            geo = {}
            for line in self.xdo("getwindowgeometry", "--shell", wid).splitlines():
                if "=" in line:
                    k, v = line.split("=", 1)
                    geo[k] = int(v) if v.lstrip("-").isdigit() else 0
            if geo.get("WIDTH", 0) > 1 and geo.get("HEIGHT", 0) > 1:
                out.append((wid, name, geo.get("X", 0), geo.get("Y", 0), geo["WIDTH"],
                            geo["HEIGHT"]))
        return out

    def find_main(self, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for w in self.windows():
                if w[1] == "Presslet" and w[4] >= 500:
                    self.main = w[0]
                    return
            time.sleep(0.3)
        raise Hang("the main window did not appear")

    # -- input -------------------------------------------------------------
    def pick(self, table):
        total = sum(w for w, _ in table)
        r = self.rng.uniform(0, total)
        for w, f in table:
            r -= w
            if r <= 0:
                return f
        return table[-1][1]

    def text(self, n=None):
        chars = "abcdefghijklmnopqrstuvwxyz0123456789 "
        n = n or self.rng.randint(1, 8)
        return "".join(self.rng.choice(chars) for _ in range(n))

    def click_in(self, wid, x, y, button=1, repeat=1):
        self.xdo("mousemove", "--window", wid, int(x), int(y))
        if repeat > 1:
            self.xdo("click", "--repeat", repeat, "--delay", 60, button)
        else:
            self.xdo("click", button)

    def key(self, wid, *keys):
        self.xdo("windowfocus", wid)
        self.xdo("key", "--delay", 40, *keys)

    def main_action(self, geo):
        wid, _, _, _, W, H = geo
        rng = self.rng
        tree = lambda: (rng.uniform(8, 0.18 * W), rng.uniform(0.16 * H, 0.88 * H))
        jobs = lambda: (rng.uniform(0.19 * W, 0.99 * W), rng.uniform(0.16 * H, 0.94 * H))

        def click(area, button=1, repeat=1, what=""):
            x, y = area()
            self.say(f"{what} at {int(x)},{int(y)} button {button} x{repeat}")
            self.click_in(wid, x, y, button, repeat)

        def keys(*k):
            self.say("keys " + " ".join(k))
            self.key(wid, *k)

        def typing():
            t = self.text()
            self.say(f"type {t!r}")
            self.xdo("windowfocus", wid)
            self.xdo("type", "--delay", 30, t)

        def drag():
            x0, y0 = (tree if rng.random() < 0.5 else jobs)()
            x1, y1 = (tree if rng.random() < 0.5 else jobs)()
            self.say(f"drag {int(x0)},{int(y0)} -> {int(x1)},{int(y1)}")
            self.xdo("mousemove", "--window", wid, int(x0), int(y0))
            self.xdo("mousedown", 1)
            self.xdo("mousemove", "--window", wid, int((x0 + x1) / 2), int((y0 + y1) / 2))
            self.xdo("mousemove", "--window", wid, int(x1), int(y1))
            self.xdo("mouseup", 1)

        def wheel():
            x, y = (tree if rng.random() < 0.4 else jobs)()
            b = rng.choice([4, 5])
            self.say(f"wheel {b} at {int(x)},{int(y)}")
            self.xdo("mousemove", "--window", wid, int(x), int(y))
            self.xdo("click", "--repeat", rng.randint(1, 4), b)

        table = [
            (15, lambda: click(tree, what="click tree")),
            (4, lambda: click(tree, repeat=2, what="double-click tree")),
            (6, lambda: click(tree, button=3, what="right-click tree")),
            (12, lambda: click(jobs, what="click job list")),
            (3, lambda: click(jobs, repeat=2, what="double-click job list")),
            (6, lambda: click(jobs, button=3, what="right-click job list")),
            (5, lambda: click(lambda: (rng.choice([70, 165]) + rng.uniform(-25, 25), H - 42),
                              what="click tab")),
            (3, lambda: click(lambda: (rng.uniform(0.19 * W, 0.95 * W), 0.135 * H),
                              what="click heading")),
            (4, lambda: click(lambda: (rng.uniform(10, 470), 38), what="click toolbar")),
            (4, lambda: click(lambda: (rng.uniform(5, 400), 8), what="click menu bar")),
            (1, lambda: click(lambda: (rng.uniform(0, W), rng.uniform(0, H)), what="click")),
            (2, drag),
            (3, wheel),
            (4, lambda: keys("Delete")),
            (2, lambda: keys("F2")),
            (3, lambda: keys("F5")),
            (4, lambda: keys("F6")),
            (3, lambda: keys("Return")),
            (3, lambda: keys("Escape")),
            (12, lambda: keys(*[rng.choice(["Up", "Down", "Home", "End", "Prior", "Next", "Left",
                                            "Right"]) for _ in range(rng.randint(1, 4))])),
            (2, lambda: keys("space")),
            (2, lambda: keys(rng.choice(["Tab", "shift+Tab"]))),
            (3, lambda: keys(rng.choice(["ctrl+Tab", "ctrl+shift+Tab"]))),
            (6, lambda: keys("alt+" + rng.choice("fvrpdthfvrpdth" + "abcegiklmnos"))),
            (2, lambda: keys("ctrl+" + rng.choice("acdeinoprsvxz"))),
            (2, lambda: keys(rng.choice(["shift+F10", "Menu"]))),
            (3, typing),
        ]
        self.pick(table)()

    def popup_action(self, geo):
        wid, name, _, _, W, H = geo
        rng = self.rng
        choice = rng.random()
        if choice < 0.3:
            self.say("popup: Escape")
            self.xdo("key", "Escape")
        elif choice < 0.7:
            downs = ["Down"] * rng.randint(0, 8)
            self.say(f"popup: Down x{len(downs)} Return")
            self.xdo("key", "--delay", 40, *downs, "Return")
        elif choice < 0.9:
            x, y = rng.uniform(4, W - 4), rng.uniform(4, H - 4)
            self.say(f"popup: click {int(x)},{int(y)}")
            self.click_in(wid, x, y)
        else:
            k = rng.choice(["Right", "Left", "Up"])
            self.say(f"popup: {k}")
            self.xdo("key", k)

    def dialog_action(self, geo):
        wid, name, _, _, W, H = geo
        first, steps = self.dialog_seen.get(wid, (time.monotonic(), 0))
        steps += 1
        self.dialog_seen[wid] = (first, steps)
        if time.monotonic() - first > DIALOG_SECONDS:
            raise Hang(f"the dialog {name!r} could not be closed in {DIALOG_SECONDS} s")
        lower = name.lower()
        if any(word in lower for word in CLOSE_AT_ONCE):
            self.say(f"dialog {name!r}: closed at once")
            self.key(wid, "Escape")
            return
        rng = self.rng
        if steps > 12:
            k = rng.choice(["Escape", "Return", "alt+n", "alt+c", "space"])
            self.say(f"dialog {name!r} stays: {k}")
            self.key(wid, k)
            return
        if steps > 6:
            self.say(f"dialog {name!r}: Escape")
            self.key(wid, "Escape")
            return
        choice = rng.random()
        if choice < 0.35:
            x, y = rng.uniform(4, W - 4), rng.uniform(4, H - 4)
            self.say(f"dialog {name!r}: click {int(x)},{int(y)}")
            self.xdo("windowfocus", wid)
            self.click_in(wid, x, y)
        elif choice < 0.55:
            k = rng.choice(["Tab", "shift+Tab", "space", "Down", "Up", "Right", "Left"])
            self.say(f"dialog {name!r}: {k}")
            self.key(wid, k)
        elif choice < 0.7:
            t = self.text()
            self.say(f"dialog {name!r}: type {t!r}")
            self.xdo("windowfocus", wid)
            self.xdo("type", "--delay", 30, t)
        elif choice < 0.85:
            self.say(f"dialog {name!r}: Escape")
            self.key(wid, "Escape")
        else:
            self.say(f"dialog {name!r}: Return")
            self.key(wid, "Return")

    # -- the window still answers -------------------------------------------
    def answers(self):
        """Opens the Help menu and waits for it; True when it opened."""
        for attempt in range(2):
            others = [w for w in self.windows() if w[0] != self.main]
            if any(w[1] != "presslet" for w in others):
                return True  # a dialog is up: judged by the dialog rules
            self.key(self.main, "Escape", "Escape")
            before = {w[0] for w in self.windows()}
            self.say(f"check: Help menu (try {attempt + 1})")
            self.key(self.main, "alt+h")
            end = time.monotonic() + ANSWER_SECONDS / 2
            while time.monotonic() < end:
                now = self.windows()
                if any(w[0] not in before and w[1] == "presslet" for w in now):
                    self.xdo("key", "Escape")
                    return True
                if any(w[0] != self.main and w[1] != "presslet" for w in now):
                    return True  # something else opened: a dialog
                time.sleep(0.2)
        return False

    def step(self):
        self.steps += 1
        ws = self.windows()
        if self.main not in [w[0] for w in ws]:
            self.find_main()
            ws = self.windows()
        others = [w for w in ws if w[0] != self.main]
        dialogs = [w for w in others if w[1] != "presslet"]
        popups = [w for w in others if w[1] == "presslet"]
        for wid in list(self.dialog_seen):
            if wid not in [w[0] for w in dialogs]:
                del self.dialog_seen[wid]
        if dialogs:
            # The one shown last is on top: the highest id.
            self.dialog_action(max(dialogs, key=lambda w: int(w[0])))
        elif popups and self.rng.random() < 0.85:
            self.popup_action(max(popups, key=lambda w: int(w[0])))
        else:
            self.main_action(next(w for w in ws if w[0] == self.main))
        time.sleep(self.rng.uniform(0.03, 0.35))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pid", type=int, required=True)
    ap.add_argument("--seconds", type=float, required=True)
    ap.add_argument("--seed", type=int, required=True)
    ap.add_argument("--log", default="-")
    a = ap.parse_args()
    log = sys.stdout if a.log == "-" else open(a.log, "a")
    d = Driver(a.pid, a.seed, log)
    end = time.monotonic() + a.seconds
    next_check = time.monotonic() + 15
    try:
        d.find_main()
        d.say(f"start seed {a.seed}, main window {d.main}")
        while time.monotonic() < end:
            d.step()
            if time.monotonic() >= next_check:
                if not d.answers():
                    raise Hang(f"the Help menu did not open within {ANSWER_SECONDS} s")
                next_check = time.monotonic() + 15
    except Ended:
        d.say("the program ended")
        return 3
    except Hang as h:
        if not d.alive():
            d.say("the program ended")
            return 3
        d.say(f"HANG: {h}")
        print(f"random_input: {h}", file=sys.stderr)
        return 2
    d.say("time is up")
    return 0


if __name__ == "__main__":
    sys.exit(main())
