"""What the benchmarks under bench/ share: where the programs and the logs are, timing with
hyperfine, the peak memory of one run, and the closing report.

The programs are taken from $BIN, else from $BUILD/bin, else from build/bin; a relative path
is taken from the repository's root, as the Makefile's BUILD is.
"""

import json
import re
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Exit codes of a benchmark: a bound missed is not an error of the program.
EXIT_FAILED = 1
EXIT_BOUND_MISSED = 2


def fail(name, message):
    print("%s: %s" % (name, message), file=sys.stderr)
    sys.exit(EXIT_FAILED)


def from_root(path):
    return path if os.path.isabs(path) else os.path.join(ROOT, path)


def build_dir():
    return from_root(os.environ.get("BUILD") or "build")


def program(name, bench):
    """The path of a built program; fails if it is not there."""
    path = os.path.join(from_root(os.environ.get("BIN") or os.path.join(build_dir(), "bin")), name)
    if not os.access(path, os.X_OK):
        fail(bench, "no %s (run make, or set BUILD or BIN)" % path)
    return path


def need(tool, bench):
    if not shutil.which(tool):
        fail(bench, "%s is needed (tools/install-deps installs it)" % tool)


def work_dir(bench):
    """A directory of this run's own, in memory where /dev/shm exists, else in the build
    directory; removed by the caller."""
    base = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    if base is None:
        base = os.path.join(build_dir(), "bench")
        os.makedirs(base, exist_ok=True)
    return tempfile.mkdtemp(prefix="%s-" % bench, dir=base)


def log_in(work, name, gen_args):
    """A log made by tools/gen-kvlog with gen_args, as work/name/LOG.KV. The log is kept in the
    build directory between runs (a million lines take seconds to make) and copied into work,
    so that both sides read it from memory."""
    generator = os.path.join(ROOT, "tools", "gen-kvlog")
    kept = os.path.join(build_dir(), "bench", name, "LOG.KV")
    if not os.path.exists(kept) or os.path.getmtime(kept) < os.path.getmtime(generator):
        os.makedirs(os.path.dirname(kept), exist_ok=True)
        subprocess.run([generator] + gen_args + ["-o", kept + ".part"], check=True)
        os.replace(kept + ".part", kept)
    directory = os.path.join(work, name)
    os.makedirs(directory, exist_ok=True)
    log = os.path.join(directory, "LOG.KV")
    shutil.copyfile(kept, log)
    return log


def environment(**extra):
    """Both sides run in the C locale."""
    return dict(os.environ, LC_ALL="C", **extra)


def command(argv, stdin=None, pipe_to=None):
    """A shell command line for hyperfine: argv, its input from a file, its output piped on."""
    line = " ".join(shlex.quote(a) for a in argv)
    if stdin is not None:
        line += " < " + shlex.quote(stdin)
    if pipe_to is not None:
        line += " | " + pipe_to
    return line


def timed(commands, runs, env, work, prepare=None):
    """Times each shell command line with hyperfine: one warm-up, then `runs` runs. Returns,
    for each, its run times in seconds (best first)."""
    need("hyperfine", "bench")
    export = os.path.join(work, "hyperfine.json")
    argv = ["hyperfine", "--style", "none", "--warmup", "1", "--runs", str(runs),
            "--export-json", export]
    if prepare is not None:
        argv += ["--prepare", prepare]
    # Its warnings about outliers are what a shared machine gives; the spread is printed.
    result = subprocess.run(argv + list(commands), env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    if result.returncode != 0:
        fail("bench", "hyperfine failed: " + result.stderr.decode(errors="replace"))
    with open(export) as f:
        return [sorted(r["times"]) for r in json.load(f)["results"]]


def peak_run(argv, env, stdin, stdout, stderr=None):
    """One run of argv under /usr/bin/time: (exit code, peak resident memory in KiB). The
    program's own peak: time's child is small until it starts the program. stderr, where given,
    is the file its standard error goes to."""
    if not os.access("/usr/bin/time", os.X_OK):
        fail("bench", "/usr/bin/time is needed (tools/install-deps installs it)")
    report = stdout + ".time"
    with open(stdin, "rb") as i, open(stdout, "wb") as o, open(stderr or os.devnull, "wb") as e:
        code = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv, env=env,
                              stdin=i, stdout=o, stderr=e if stderr else None).returncode
    with open(report) as f:
        lines = f.read().split()
    return code, int(lines[-1])


def figure(label, times):
    """A timing line: the best run, then the spread of the runs."""
    return "  %-34s %7.3f s  (best of %d; runs %.3f-%.3f s)" % (
        label, times[0], len(times), times[0], times[-1])


def verdict(met):
    return "met" if met else "NOT met"


MARK = "\u2666".encode()  # the progress mark, a diamond, as the piped console writes it


def load_problems(output, lines, size):
    """What is wrong with the load screen of a kvlog session on a log of `lines` lines and
    `size` bytes: a mark every 30 lines, the size in Kb, no rejection."""
    problems = []
    marks = output.count(MARK)
    if marks != lines // 30:
        problems.append("%d progress marks, not %d" % (marks, lines // 30))
    if (" = %d Kb" % (size // 1024)).encode() not in output:
        problems.append("the size is not shown as %d Kb" % (size // 1024))
    if b"does not look like a valid logfile" in output:
        problems.append("the log was rejected")
    return problems


def load_session(kvlog, env, work, keys, lines, size):
    """A kvlog session typing `keys` on a log of `lines` lines and `size` bytes, run once for
    its peak memory and its load screen checked. Returns the keys' file (for the timed runs),
    the session's output, its peak in KiB and what is wrong with it."""
    keys_file = os.path.join(work, "keys")
    with open(keys_file, "wb") as f:
        f.write(keys)
    out = os.path.join(work, "kvlog.out")
    code, peak = peak_run([kvlog], env, keys_file, out)
    with open(out, "rb") as f:
        output = f.read()
    problems = load_problems(output, lines, size)
    if code != 0:
        problems.append("kvlog ended with %d" % code)
    return keys_file, output, peak, problems


def call_listings(output):
    """The call listings of a piped kvlog session (menu items 1 and 2), in the order shown:
    for each, its (name, count) entries and the total of its box."""
    listings, current = [], None
    for frame in output.split(b"\x0c"):
        rows = frame.split(b"\n")[1:26]
        if len(rows) < 25:
            continue
        total = re.search(rb"Total of (\d+) calls\.", b"\n".join(rows))
        if total:
            listings.append((current or [], int(total.group(1))))
            current = None
        elif b"Press any key for next screen." in rows[24] or rows[24].rstrip().endswith(b"Space."):
            # Seven columns of 24 entries, each 11 characters wide from column 3, read down.
            current = current or []
            for column in range(2, 79, 11):
                for row in rows[:24]:
                    words = row[column:column + 11].split()
                    if len(words) == 2:
                        current.append((words[0].decode("latin-1"), int(words[1])))
    return listings
