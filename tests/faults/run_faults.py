#!/usr/bin/python3
"""Each program against each fault of a real faulty file system (faultfs.py, over FUSE):
tinlock keeps the old output whole and leaves no file, kvlog says that the log failed to read,
kvlog-report exits 1 with nothing on standard output for the tallies.

    run_faults.py BIN_DIR SOURCE_DIR

Needs root, /dev/fuse and python3-fusepy (tools/install-deps test); without one of them it
prints one SKIP line and exits 77. Unmounts on every way out.
"""
import atexit
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
PASSWORD = b"pw\n"
OLD = b"old output\n"


def skip_reason():
    if not os.path.exists("/dev/fuse"):
        return "/dev/fuse is absent: this system offers no FUSE file systems"
    if os.geteuid() != 0:
        return "mounting a FUSE file system here needs root"
    try:
        import fusepy  # noqa: F401
    except ImportError:
        return "python3-fusepy is not installed (tools/install-deps test installs it)"
    if not shutil.which("fusermount3") and not shutil.which("fusermount"):
        return "fusermount3 is not installed (package fuse3)"
    return None


class Mount:
    """faultfs over a fresh folder, unmounted and removed by close() (and at any exit)."""

    def __init__(self, source_dir):
        self.base = tempfile.mkdtemp(prefix="kv-faults-")
        self.root = os.path.join(self.base, "root")
        self.path = os.path.join(self.base, "mnt")
        self.plain = os.path.join(self.base, "plain")  # an ordinary disk, for comparison
        self.control = os.path.join(self.base, "faults.json")
        for d in (self.root, self.path, self.plain):
            os.mkdir(d)
        self.stamp = time.time_ns()
        self.set()
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(source_dir, "tests/faults/faultfs.py"), self.root,
             self.path, self.control],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.base, "faultfs.log"), "w"))
        atexit.register(self.close)
        for _ in range(200):
            if os.path.ismount(self.path):
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        self.close()
        raise RuntimeError("faultfs did not mount")

    def set(self, **faults):
        """The faults from now on (none when empty)."""
        with open(self.control, "w") as f:
            json.dump(faults, f)
        # A new stamp each time, however fast the calls come.
        self.stamp += 1_000_000
        os.utime(self.control, ns=(self.stamp, self.stamp))

    def close(self):
        if self.process is None:
            return
        if os.path.ismount(self.path):
            tool = shutil.which("fusermount3") or shutil.which("fusermount")
            if subprocess.call([tool, "-u", self.path], stderr=subprocess.DEVNULL) != 0:
                subprocess.call(["umount", "-l", self.path], stderr=subprocess.DEVNULL)
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process = None
        shutil.rmtree(self.base, ignore_errors=True)


class Suite:
    def __init__(self, bin_dir, mount):
        self.bin = bin_dir
        self.m = mount
        self.failures = []
        self.count = 0

    def check(self, name, problems, expected_failure=None):
        self.count += 1
        problems = [p for p in problems if p]
        if expected_failure:
            if problems:
                print(f"XFAIL {name}: {expected_failure} ({'; '.join(problems)})")
            else:
                print(f"XPASS {name}: passes now; drop its expected-failure mark")
                self.failures.append(name)
            return
        if problems:
            print(f"FAIL {name}: " + "; ".join(problems))
            self.failures.append(name)
        else:
            print(f"ok   {name}")

    def run(self, program, args, stdin=b"", cwd=None, env=None, timeout=60):
        full_env = dict(os.environ, **(env or {}))
        r = subprocess.run([os.path.join(self.bin, program)] + args, input=stdin, cwd=cwd,
                           env=full_env, capture_output=True, timeout=timeout)
        return r

    def folder(self, name, plain=False):
        path = os.path.join(self.m.plain if plain else self.m.path, name)
        os.makedirs(path, exist_ok=True)
        return path


def expect(condition, text):
    return None if condition else text


def names(path):
    return sorted(os.listdir(path))


def some_bytes(n):
    # The same bytes each run, not text: a pass codes every value.
    return bytes((i * 7919 + (i >> 8) * 31) & 0xFF for i in range(n))


def coded_so_far(folder, size):
    """Whether a file in folder holds size bytes or more."""
    for name in os.listdir(folder):
        try:
            if os.path.getsize(os.path.join(folder, name)) >= size:
                return True
        except FileNotFoundError:
            pass
    return False


# --- tinlock ----------------------------------------------------------------------------------
def tinlock_cases(s):
    data = some_bytes(300_000)
    plain = s.folder("tinlock-reference", plain=True)
    with open(os.path.join(plain, "in"), "wb") as f:
        f.write(data)
    ref = s.run("tinlock", ["C", os.path.join(plain, "in"), os.path.join(plain, "out")],
                PASSWORD)
    assert ref.returncode == 0, ref.stdout
    with open(os.path.join(plain, "out"), "rb") as f:
        coded = f.read()

    # what, faults, where the input is, the output's second name, the read-only folder,
    # exit code, last line, what the output then holds ("old", "new" or "any").
    cases = [
        ("EIO reading the input", dict(read_eio_at=100_000, only="/in"), "fuse", None, False,
         5, "Runtime error 005 at 0000:01B4.", "old"),
        ("ENOSPC writing the output", dict(enospc_after=100_000), "plain", None, False,
         28, "Runtime error 028 at 0000:01E9.", "old"),
        ("EIO at fsync", dict(fsync_eio=True), "plain", None, False,
         5, "Runtime error 005 at 0000:0230.", "old"),
        ("EIO at close", dict(close_eio=True), "plain", None, False,
         5, "Runtime error 005 at 0000:0230.", "old"),
        ("EIO at rename", dict(rename_eio=True), "plain", None, False,
         5, "Runtime error 005 at 0000:0247.", "old"),
        ("short reads of the input", dict(short_reads=1000), "fuse", None, False,
         0, "Encoding 100%", "new"),
        ("a hard-linked output on a full disk", dict(enospc_after=100_000), "plain", "other",
         False, 28, "Runtime error 028 at 0000:01E9.", "old"),
        ("a hard-linked output at EIO on fsync", dict(fsync_eio=True), "plain", "other",
         False, 5, "Runtime error 005 at 0000:0230.", "old"),
        ("a hard-linked output, done", {}, "plain", "other", False, 0, "Encoding 100%", "new"),
        ("a read-only folder, $TMPDIR too small", dict(enospc_after=100_000), "plain", None,
         True, 28, "Runtime error 028 at 0000:01E9.", "old"),
        ("a read-only folder, done", {}, "plain", None, True, 0, "Encoding 100%", "new"),
        # The one step that may leave the output partial, and says so.
        ("a read-only folder, the disk fills during the copy", dict(enospc_after=100_000),
         "plain", None, "plain-tmp", 28, "Runtime error 028 at 0000:025C.", "any"),
    ]
    for number, (what, faults, input_on, second, readonly, code, line, holds) in enumerate(
            cases):
        s.m.set()
        case = f"tinlock-{number}"
        work = s.folder(case)
        out_dir = s.folder(case + "/ro") if readonly else work
        tmp = s.folder(case + "-tmp", plain=readonly == "plain-tmp")
        source = os.path.join(s.folder(case, plain=input_on == "plain"), "in")
        with open(source, "wb") as f:
            f.write(data)
        out = os.path.join(out_dir, "out")
        with open(out, "wb") as f:
            f.write(OLD)
        if second:
            os.link(out, os.path.join(out_dir, second))
        before = names(out_dir)
        if readonly:
            faults = dict(faults, readonly_dirs=[case + "/ro"])
        s.m.set(**faults)
        r = s.run("tinlock", ["C", source, out], PASSWORD, env={"TMPDIR": tmp})
        s.m.set()
        last = r.stdout.decode("utf-8", "replace").rstrip("\n").split("\n")[-1]
        with open(out, "rb") as f:
            now = f.read()
        problems = [
            expect(r.returncode == code, f"exit {r.returncode}, not {code}"),
            expect(last == line, f"last line {last!r}, not {line!r}"),
            expect(names(out_dir) == before, f"files {names(out_dir)}, not {before}"),
            expect(names(tmp) == [], f"left in $TMPDIR: {names(tmp)}"),
        ]
        if holds == "old":
            problems.append(expect(now == OLD, f"output of {len(now)} bytes, not the old one"))
        if holds == "new":
            problems.append(expect(now == coded, "output not the coded input"))
        if second:
            with open(os.path.join(out_dir, second), "rb") as f:
                problems.append(expect(f.read() == now, "the two links differ"))
        s.check("tinlock: " + what, problems)

    # SIGTERM in the middle of a pass into a read-only folder: the input is a FIFO that gives
    # part of the file and then waits.
    s.m.set()
    case = "tinlock-sigterm"
    out_dir = s.folder(case + "/ro")
    tmp = s.folder(case + "-tmp")
    fifo = os.path.join(s.folder(case, plain=True), "in")
    os.mkfifo(fifo)
    out = os.path.join(out_dir, "out")
    with open(out, "wb") as f:
        f.write(OLD)
    s.m.set(readonly_dirs=[case + "/ro"])
    p = subprocess.Popen([os.path.join(s.bin, "tinlock"), "C", fifo, out],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    p.stdin.write(PASSWORD)
    p.stdin.flush()
    writer = os.open(fifo, os.O_WRONLY)
    os.write(writer, data[:200_000])
    # Until the coded part has reached the new file.
    deadline = time.time() + 20
    while time.time() < deadline and not coded_so_far(tmp, 100_000):
        time.sleep(0.02)
    p.send_signal(signal.SIGTERM)
    try:
        p.communicate(timeout=20)
    finally:
        os.close(writer)
    s.m.set()
    with open(out, "rb") as f:
        now = f.read()
    s.check("tinlock: a read-only folder, SIGTERM during the pass", [
        expect(p.returncode == 143, f"exit {p.returncode}, not 143"),
        expect(now == OLD, f"output of {len(now)} bytes, not the old one"),
        expect(names(out_dir) == ["out"], f"files {names(out_dir)}"),
        expect(names(tmp) == [], f"left in $TMPDIR: {names(tmp)}"),
    ])


# --- kvlog and kvlog-report -------------------------------------------------------------------
def log_folders(s, source_dir, case):
    """The same log on the faulty disk and on a plain one, each as kv/LOG.KV in its folder."""
    folders = []
    for plain in (False, True):
        top = s.folder(case, plain=plain)
        os.makedirs(os.path.join(top, "kv"), exist_ok=True)
        subprocess.run([os.path.join(source_dir, "tools/gen-kvlog"), "--lines", "300", "--seed",
                        "3", "-o", os.path.join(top, "kv", "LOG.KV")], check=True)
        folders.append(top)
    return folders


def kvlog_cases(s, source_dir):
    unreadable = "Unable to read KV\\LOG.KV !"
    # what, faults (on the log), keys, what the transcript must hold, in that order.
    cases = [
        ("a read error at the load", dict(read_eio_at=9000), " 0y",
         ["\u2666", unreadable, "Any key......"]),
        ("a read error in the search", dict(read_eio_at=9000, from_open=2), " 7c*\ra 0y",
         ["Any key......", unreadable, "Found "]),
        ("short reads", dict(short_reads=700), " 7c*\ra 0y", None),
    ]
    for number, (what, faults, keys, holds) in enumerate(cases):
        s.m.set()
        fuse_top, plain_top = log_folders(s, source_dir, f"kvlog-{number}")
        s.m.set(only="/LOG.KV", **faults)
        r = s.run("kvlog", [], keys.encode(), cwd=fuse_top, env={"KVDIR": "kv"})
        s.m.set()
        text = r.stdout.decode("utf-8", "replace")
        problems = [expect(r.returncode == 0, f"exit {r.returncode}, not 0")]
        if holds is None:
            plain = s.run("kvlog", [], keys.encode(), cwd=plain_top, env={"KVDIR": "kv"})
            problems.append(expect(text == plain.stdout.decode("utf-8", "replace"),
                                   "transcript differs from the plain disk's"))
            problems.append(expect(unreadable not in text, "a read error where there is none"))
        else:
            at = 0
            for piece in holds:
                found = text.find(piece, at)
                problems.append(expect(found >= 0, f"no {piece!r} in its place"))
                at = max(found, at)
        s.check("kvlog: " + what, problems)


def report_cases(s, source_dir):
    tallies = ["calls", "sorted", "dates", "frequencies", "summary"]
    s.m.set()
    fuse_top, plain_top = log_folders(s, source_dir, "report")
    for command in tallies + ["search all"]:
        s.m.set(only="/LOG.KV", read_eio_at=9000)
        r = s.run("kvlog-report", command.split(), cwd=fuse_top, env={"KVDIR": "kv"})
        s.m.set()
        problems = [
            expect(r.returncode == 1, f"exit {r.returncode}, not 1"),
            expect(r.stderr.strip().count(b"\n") == 0 and r.stderr.strip(),
                   f"stderr {r.stderr!r}, not one line"),
        ]
        if command in tallies:
            problems.append(expect(r.stdout == b"", f"{len(r.stdout)} bytes on stdout"))
        s.check(f"kvlog-report {command}: a read error", problems)
    for command in ["summary", "search all", "--json dates"]:
        s.m.set(only="/LOG.KV", short_reads=700)
        r = s.run("kvlog-report", command.split(), cwd=fuse_top, env={"KVDIR": "kv"})
        s.m.set()
        plain = s.run("kvlog-report", command.split(), cwd=plain_top, env={"KVDIR": "kv"})
        s.check(f"kvlog-report {command}: short reads", [
            expect(r.returncode == 0, f"exit {r.returncode}, not 0"),
            expect(r.stdout == plain.stdout, "output differs from the plain disk's"),
        ])


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: run_faults.py BIN_DIR SOURCE_DIR")
    bin_dir, source_dir = (os.path.abspath(a) for a in sys.argv[1:])
    reason = skip_reason()
    if reason:
        print(f"SKIP faulty file system: {reason}")
        return SKIPPED
    # A signal ends the suite through its clean-up, which unmounts.
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(sig, lambda number, frame: sys.exit(128 + number))
    mount = Mount(source_dir)
    try:
        suite = Suite(bin_dir, mount)
        tinlock_cases(suite)
        kvlog_cases(suite, source_dir)
        report_cases(suite, source_dir)
    finally:
        mount.close()
    if suite.failures:
        print(f"{len(suite.failures)} of {suite.count} cases failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
