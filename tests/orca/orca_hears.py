#!/usr/bin/env python3
"""What a blind operator hears: the console and the line station run under Xvfb with Orca, the
screen reader, on a private D-Bus, against simulated converters; the keys go in as X key events
and the test reads what Orca said from its debug log's speech lines.

Run inside dbus-run-session:  orca_hears.py KURVIX7 KURVIX7_CLI LNZP_SIM en|ja
Exit 0 when every line was heard, 1 when one was not, 77 when the reader cannot run here.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
# Generous: a loaded two-core machine starts Orca in seconds, not milliseconds. Each wait ends
# as soon as its line is heard.
START_WAIT = 90
HEAR_WAIT = 45

# What is heard, per language: the console's texts in its language, Orca's own words in English.
TEXTS = {
    "en": {
        "scan": "Scan",
        "to_slot1": "SN-00001 to slot 1.",
        "to_slot2": "SN-00002 to slot 2.",
        "cannot_take": "cannot take a tag now",
        "pass1": "Slot 1, SN-00001, PASS.",
        "fail2": "Slot 2, SN-00002, FAIL: X5 refused (code 3).",
        "refused": "SN-12 does not match the job's pattern ^SN-[0-9]{5}$: nothing started.",
        "attempts": "Last attempts",
        "ports": "Communication ports",
        "ask_upload": "Do you want to upload the LNZP data on to the Main display?",
        "read_all": "50 of 50 values were read from LNZP.",
        "tab_list": "Main display page tab list",
        "upload_item": "Reading all values from LNZP",
        "set_value": "Set value setting display",
        "current": "Current set value",
        "range": "Setting range",
        "input_header": "Input(X axis)",
        "output_header": "Output(Y axis)",
        "history": "Job history",
        "tag": "Tag",
        "port": "Port",
        "outcome": "Outcome",
        "all": "All",
        "one_record": "1 record shown",
        "not_one_record": "1 records",
        "written": "Written",
        "load": "Load these values",
    },
    "ja": {
        "scan": "スキャン",
        "to_slot1": "SN-00001 → スロット 1。",
        "to_slot2": "SN-00002 → スロット 2。",
        "cannot_take": "今タグを受け付けられません",
        "pass1": "スロット 1、SN-00001、合格。",
        "fail2": "スロット 2、SN-00002、不合格: X5 拒否 (コード 3)。",
        "refused": "SN-12 はジョブのパターン ^SN-[0-9]{5}$ に一致しません。何も開始しません。",
        "attempts": "最近の実行",
        "ports": "通信ポート",
        "ask_upload": "LNZP の設定データを、メイン画面上にアップロードしますか？",
        "read_all": "LNZP から 50 個中 50 個の設定値を読み取りました。",
        "tab_list": "メイン画面 page tab list",
        "upload_item": "LNZP→全設定値読取り",
        "set_value": "設定値変更画面",
        "current": "現在の設定値",
        "range": "設定可能範囲",
        "input_header": "入力(X軸)",
        "output_header": "出力(Y軸)",
        "history": "ジョブ履歴",
        "tag": "タグ",
        "port": "ポート",
        "outcome": "結果",
        "all": "すべて",
        "one_record": "1 件の記録を表示",
        "not_one_record": None,
        "written": "書込み値",
        "load": "この値を読み込む",
    },
}

# The job history by keys alone, after its tag filter took SN-00001 (the station's passed job):
# what is pressed, what is heard then (a key of TEXTS, or the words themselves), what must not be
# heard on the way, and why. Orca's own words ("text", "check box") are English in both.
HISTORY_STEPS = [
    (("Tab",), ("port", " text"), None, "Tab to the port filter: named, not only text"),
    (("Tab",), "check box", None, "Tab to the since box"),
    (("Tab",), ("outcome", " combo box"), None, "Tab to the outcome filter"),
    ((), ("all",), None, "the outcome filter's value"),
    (("Tab",), "SN-00001", None, "Tab into the records table: its one row"),
    (("shift+Tab",), ("outcome", " combo box"), "table", "Shift+Tab out of the records table"),
    (("Tab",), "SN-00001", None, "Tab back into the records table"),
    (("Tab",), "X1", None, "Tab into the item table: its current cell, not the bare table"),
    (("Down",), "X2", None, "Down in the item table"),
    ((), ("written", " -0.5"), None, "the item's value said with its column"),
    (("Tab",), ("load",), "X3", "Tab out of the item table, not on to its next row"),
    (("shift+Tab",), "X2", None, "Shift+Tab back into the item table"),
    (("ctrl+Tab",), ("load",), "X3", "Ctrl+Tab out of the item table"),
    (("shift+Tab",), "X2", None, "Shift+Tab back into the item table again"),
    (("ctrl+shift+Tab",), "SN-00001", "Y25", "Ctrl+Shift+Tab back to the records table"),
    (("ctrl+Tab",), "X2", None, "Ctrl+Tab from the records table to the item table"),
]

# Orca writes its debug log through a block buffer: run it with that one file line-buffered, so
# each line can be read as it is said. Orca also refuses to start beside another Orca of the user
# (and --replace would kill that one, a desktop's reader or another test's): it looks for others
# in its own session only, which is the test's.
ORCA_LAUNCHER = """
import builtins, runpy, subprocess, sys
plain_popen = subprocess.Popen
class SessionPopen(plain_popen):
    def __init__(self, args, *more, **named):
        if isinstance(args, str) and args.startswith("pgrep -u ") and args.endswith(" -x orca"):
            args = "pgrep -s 0 -x orca"
        super().__init__(args, *more, **named)
subprocess.Popen = SessionPopen
log = sys.argv[1]
plain_open = builtins.open
def line_buffered(file, mode="r", buffering=-1, *args, **kwargs):
    if file == log and "w" in mode:
        buffering = 1
    return plain_open(file, mode, buffering, *args, **kwargs)
builtins.open = line_buffered
orca = sys.argv[2]
sys.argv = [orca] + sys.argv[3:]
runpy.run_path(orca, run_name="__main__")
"""

SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'(?:\{|\s*$)")


class Failure(Exception):
    pass


class Rig:
    def __init__(self, kurvix7, cli, sim, lang):
        self.kurvix7, self.cli, self.sim, self.lang = kurvix7, cli, sim, lang
        self.t = TEXTS[lang]
        self.work = tempfile.mkdtemp(prefix="kurvix-orca-")
        self.procs = []
        self.log = os.path.join(self.work, "orca.log")
        self.heard_upto = 0  # speech lines matched, the last one up to heard_offset
        self.heard_offset = 0
        self.transcript = []
        env = dict(os.environ)
        for key in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
            env.pop(key, None)
        env.update({
            "HOME": self.work,
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "XDG_DATA_HOME": os.path.join(self.work, "data"),
            "XDG_CACHE_HOME": os.path.join(self.work, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.work, "run"),
            "LANG": "C.UTF-8",
        })
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        self.env = env

    # --- processes ---------------------------------------------------------------------------
    def start(self, args, env=None, name="proc"):
        out = open(os.path.join(self.work, name + ".out"), "wb")
        p = subprocess.Popen(args, env=env or self.env, stdout=out, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL, start_new_session=True)
        self.procs.append(p)
        return p

    def stop(self, p):
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()

    def close(self):
        for p in reversed(self.procs):
            self.stop(p)
        shutil.rmtree(self.work, ignore_errors=True)

    def display(self):
        r, w = os.pipe()
        p = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1000x24",
                              "-nolisten", "tcp"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
        self.procs.append(p)
        os.close(w)
        number = b""
        deadline = time.time() + START_WAIT
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        if not number.strip():
            raise Failure("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def reader(self):
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], name="atspi")
        orca = shutil.which("orca")
        # Orca's own interpreter, the one its modules are installed for.
        with open(orca) as f:
            interpreter = f.readline()[2:].split()
        self.start(interpreter + ["-c", ORCA_LAUNCHER, self.log, orca,
                    "-u", os.path.join(self.work, "orca-prefs"),
                    "--debug-file", self.log], name="orca")
        self.hear("Screen reader on.", START_WAIT, "Orca starting")

    def app_env(self):
        env = dict(self.env)
        env.update({"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                    "QT_ACCESSIBILITY": "1",
                    "LANG": "ja_JP.UTF-8" if self.lang == "ja" else "en_US.UTF-8"})
        return env

    def focus_window_of(self, p, what, not_these=()):
        """Gives the X focus to the program's visible window (none of not_these); its id."""
        deadline = time.time() + START_WAIT
        while time.time() < deadline:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(p.pid)],
                               env=self.env, capture_output=True, text=True)
            ids = [i for i in r.stdout.split() if i not in not_these]
            if ids:
                subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], env=self.env,
                               capture_output=True, timeout=30)
                return ids[-1]
            if p.poll() is not None:
                raise Failure("%s ended before its window showed" % what)
            time.sleep(0.3)
        raise Failure("no window of %s" % what)

    # --- keys and speech ---------------------------------------------------------------------
    def keys(self, *names):
        for name in names:
            subprocess.run(["xdotool", "key", "--clearmodifiers", name], env=self.env, check=True)
            time.sleep(0.15)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "40", text], env=self.env, check=True)

    def speech(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        return [m.group(1) for m in map(SPEECH.search, lines) if m]

    def hear(self, wanted, timeout=HEAR_WAIT, what=None, alternatives=()):
        """Waits until Orca says wanted (or one of alternatives) after what was already matched,
        lines said together being one speech line; returns the line. Raises when it is not heard
        in time."""
        deadline = time.time() + timeout
        options = (wanted,) + tuple(alternatives)
        while time.time() < deadline:
            said = self.speech()
            for i in range(max(self.heard_upto - 1, 0), len(said)):
                rest = said[i][self.heard_offset:] if i == self.heard_upto - 1 else said[i]
                if i == self.heard_upto - 1 and not rest:
                    continue
                found = [(rest.find(o), o) for o in options if o in rest]
                if found:
                    at, option = min(found)
                    start = len(said[i]) - len(rest)
                    self.transcript.extend(said[self.heard_upto:i + 1])
                    self.heard_upto = i + 1
                    self.heard_offset = start + at + len(option)
                    return said[i]
            time.sleep(0.2)
        said = self.speech()
        raise Failure("not heard: %r (%s); Orca said after the last match:\n  %s" % (
            wanted, what or "", "\n  ".join(said[self.heard_upto:]) or "(nothing)"))

    def settle(self):
        """Waits for Orca to finish the current key's speech and takes all it said as heard."""
        time.sleep(1.5)
        said = self.speech()
        self.transcript.extend(said[self.heard_upto:])
        self.heard_upto, self.heard_offset = len(said), 0

    def not_heard_since(self, mark, unwanted):
        said = self.speech()[mark:self.heard_upto]
        for line in said:
            if unwanted in line:
                raise Failure("heard %r, which should not be said: %r" % (unwanted, line))

    def section(self, title):
        self.transcript.append("== " + title)

    # --- the two programs --------------------------------------------------------------------
    def converters(self):
        links = []
        for n, options in ((1, []), (2, ["--refuse", "1005"])):
            link = os.path.join(self.work, "x%d" % n)
            self.start([self.sim, "--link", link] + options, name="sim%d" % n)
            links.append(link)
        deadline = time.time() + START_WAIT
        while not all(os.path.exists(l) for l in links):
            if time.time() > deadline:
                raise Failure("the simulators made no terminals")
            time.sleep(0.1)
        conf_dir = os.path.join(self.env["XDG_CONFIG_HOME"], "VORTAL SYSTEMS")
        os.makedirs(conf_dir)
        with open(os.path.join(conf_dir, "KURVIX-7.conf"), "w") as f:
            f.write("[General]\nPort=COM1\n[Devices]\nCOM1=%s\nCOM2=%s\n" % tuple(links))
        return links

    def line_job(self, links):
        data = os.path.join(self.work, "line.dat")
        with open(data, "wb") as f:
            f.write(b'"LNZP"\r\n')
            for i in range(25):
                f.write(b"%d\r\n" % (i * 45 - 50))
            for i in range(25):
                f.write(b"%d\r\n" % (i * 40))
        job = os.path.join(self.work, "line.kxjob")
        subprocess.run([self.cli, "line-job", data, "--port", links[0], "--port", links[1],
                        "--pattern", "^SN-[0-9]{5}$", "-o", job],
                       env=self.env, check=True, capture_output=True)
        return job

    def scan_to(self, slot, tag, assigned):
        # The slot takes a tag once its converter has been seen: until then the scan is refused
        # and scanned again.
        deadline = time.time() + START_WAIT
        while True:
            self.type(str(slot))
            self.keys("Return")
            self.type(tag)
            self.keys("Return")
            line = self.hear(assigned, HEAR_WAIT, "scan of " + tag,
                             alternatives=(self.t["cannot_take"],))
            if assigned in line:
                return
            if time.time() > deadline:
                raise Failure("slot %d never took a tag" % slot)
            time.sleep(1)

    def station(self, links):
        t = self.t
        self.section("line station")
        job = self.line_job(links)
        p = self.start([self.kurvix7, "--station", job], env=self.app_env(), name="station")
        self.focus_window_of(p, "the station")
        self.hear(t["scan"], START_WAIT, "the scan field focused")
        self.scan_to(1, "SN-00001", t["to_slot1"])
        self.hear(t["pass1"], START_WAIT, "slot 1's verdict")
        self.type("SN-12")
        self.keys("Return")
        self.hear(t["refused"], HEAR_WAIT, "a refused scan")
        self.scan_to(2, "SN-00002", t["to_slot2"])
        self.hear(t["fail2"], START_WAIT, "slot 2's verdict with its reason")
        self.keys("Tab")
        self.hear(t["attempts"], HEAR_WAIT, "Tab out of the scan field")
        self.keys("shift+Tab")
        self.hear(t["scan"], HEAR_WAIT, "Shift+Tab back to the scan field")
        self.stop(p)

    def main_window(self):
        t = self.t
        self.section("main window")
        p = self.start([self.kurvix7], env=self.app_env(), name="console")
        opening = self.focus_window_of(p, "the opening screen")
        # The box has the focus from the start: its name is heard as the window is, or before.
        self.hear("COM1", START_WAIT, "the port box's value as it takes the focus")
        self.keys("Down")
        self.hear("COM2", HEAR_WAIT, "the port as Down changes it")
        self.keys("Up")
        self.hear("COM1", HEAR_WAIT, "the port as Up changes it")
        self.keys("Return")
        main = self.focus_window_of(p, "the main window", not_these=(opening,))
        self.hear(t["tab_list"], START_WAIT, "the main window focused")
        self.file_menu()
        self.keys("u")
        self.hear(t["ask_upload"], HEAR_WAIT, "the upload question")
        mark = self.heard_upto
        self.keys("Return")
        self.hear(t["read_all"], START_WAIT, "the end of the upload")
        time.sleep(1.5)
        # Whatever followed the end: not the tabs again, which had the focus before the menu.
        said = self.speech()
        self.transcript.extend(said[self.heard_upto:])
        self.heard_upto, self.heard_offset = len(said), 0
        self.not_heard_since(mark, "page tab list")
        # Tab on to the first button: no "layered pane" on the way. Xvfb has no window manager
        # to give the window back the keys the closed question had: the test does.
        subprocess.run(["xdotool", "windowfocus", "--sync", main], env=self.env,
                       capture_output=True, timeout=30)
        self.hear(t["tab_list"], HEAR_WAIT, "the main window focused again")
        mark = self.heard_upto
        self.keys("Tab")
        self.hear("push button", HEAR_WAIT, "Tab to the first button")
        self.not_heard_since(mark, "layered pane")
        # On to X1, and a digit typed there opens the set-value dialog.
        for _ in range(4):
            self.keys("Tab")
        self.hear("X1", HEAR_WAIT, "the point table's first cell")
        # The arrows inside the table. Up and Down: the cell moved to, then the rest of its row,
        # as Orca reads a row by default ("speak full row" for tables in applications).
        self.keys("Down")
        self.hear("X2", HEAR_WAIT, "Down to the next row's cell")
        self.settle()
        # Left and Right: the cell moved to with its column's header, and nothing else.
        mark = self.heard_upto
        self.keys("Right")
        self.hear(t["output_header"], HEAR_WAIT, "Right: the output column's header")
        self.hear("Y2", HEAR_WAIT, "Right to the output cell")
        self.settle()
        self.not_heard_since(mark, "X2")
        mark = self.heard_upto
        self.keys("Left")
        self.hear(t["input_header"], HEAR_WAIT, "Left: the input column's header")
        self.hear("X2", HEAR_WAIT, "Left back to the input cell")
        self.settle()
        self.not_heard_since(mark, "Y2")
        self.keys("Up")
        self.hear("X1", HEAR_WAIT, "Up back to the first cell")
        self.settle()
        self.type("1")
        # The opening says the current value, then the range; the entry is no read-only text.
        mark = self.heard_upto
        self.hear(t["set_value"], HEAR_WAIT, "the set-value dialog opening")
        self.hear(t["current"] + ": -5.0", HEAR_WAIT, "the current value at the opening")
        self.hear(t["range"] + ": -10.0", HEAR_WAIT, "the range after the current value")
        self.hear("text", HEAR_WAIT, "the entry focused")
        # The value the first key made, whole (not "0." as Qt's empty text runs made Orca say).
        self.hear("0.1.", HEAR_WAIT, "the entry's value as it opens")
        self.not_heard_since(mark, "read only")
        # Keys typed: the new value, whole, and nothing about a selection.
        self.type("2")
        self.hear("1.2", HEAR_WAIT, "the value after a key")
        self.type("3")
        self.hear("12.3.", HEAR_WAIT, "the value after another key, whole")
        self.settle()
        for unwanted in ("selected", "Selection deleted", "12. "):
            self.not_heard_since(mark, unwanted)
        # Cancel, two Shift+Tabs back along the keys, closes it with the table unchanged.
        self.keys("shift+Tab", "shift+Tab", "space")
        time.sleep(1.5)
        self.history(main)
        self.stop(p)

    def file_menu(self):
        """Opens the File menu, heard by its first item. The menus are given once the converter
        has been checked, and a key lost to a busy reader is pressed again."""
        for attempt in range(6):
            self.keys("alt+f")
            try:
                self.hear(self.t["upload_item"], 8 if attempt < 5 else HEAR_WAIT, "the File menu")
                return
            except Failure:
                if attempt == 5:
                    raise
                self.keys("Escape")

    def history(self, main):
        t = self.t
        self.section("job history")
        subprocess.run(["xdotool", "windowfocus", "--sync", main], env=self.env,
                       capture_output=True, timeout=30)
        self.settle()
        self.file_menu()
        mark = self.heard_upto
        self.keys("j")
        self.hear(t["history"], START_WAIT, "the job history opening")
        # The keys are in the tag field, and so is the reader: not the records table.
        self.hear(t["tag"] + " text", HEAR_WAIT, "the tag filter focused, by name")
        self.settle()
        self.not_heard_since(mark, "table")
        self.type("SN-00001")
        mark = self.heard_upto
        self.keys("Return")
        self.hear(t["one_record"], HEAR_WAIT, "the count after the filter")
        # The list read afresh behind the field leaves the reader in the field.
        self.settle()
        self.not_heard_since(mark, "table")
        if t["not_one_record"]:
            self.not_heard_since(mark, t["not_one_record"])
        for keys, wanted, unwanted, what in HISTORY_STEPS:
            if isinstance(wanted, tuple):
                wanted = "".join(t.get(w, w) for w in wanted)
            mark = self.heard_upto
            self.keys(*keys)
            self.hear(wanted, HEAR_WAIT, what)
            if unwanted:
                self.settle()
                self.not_heard_since(mark, unwanted)
        # Nowhere in the window or its dialogs a "layered pane" the operator cannot use.
        self.not_heard_since(0, "layered pane")


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in TEXTS:
        print(__doc__)
        return 2
    missing = [tool for tool in ("orca", "Xvfb", "xdotool")
               if shutil.which(tool) is None]
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        missing.append("at-spi-bus-launcher")
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        missing.append("a private D-Bus (dbus-run-session)")
    if missing:
        print("SKIP: cannot run the screen reader here; missing: " + ", ".join(missing))
        return SKIP
    rig = Rig(*sys.argv[1:5])
    code = 0
    try:
        rig.display()
        rig.reader()
        links = rig.converters()
        rig.station(links)
        rig.main_window()
    except Failure as e:
        print("FAIL: %s" % e)
        code = 1
    finally:
        print("Orca said (%s):" % rig.lang)
        for line in rig.transcript:
            print("  " + line)
        if code:
            for name in sorted(os.listdir(rig.work)):
                if name.endswith(".out"):
                    with open(os.path.join(rig.work, name), errors="replace") as f:
                        tail = f.read().splitlines()[-15:]
                    print("-- %s:\n  %s" % (name, "\n  ".join(tail)))
        keep = os.environ.get("KURVIX_ORCA_LOG")
        if keep and os.path.exists(rig.log):
            shutil.copy(rig.log, keep)
        rig.close()
    return code


if __name__ == "__main__":
    sys.exit(main())
