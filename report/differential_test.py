#!/usr/bin/env python3
"""kvlog piped against kvlog-report: every count, share, row and average that kvlog's screens
show must be what the report writes, on the example log and on a generated log of 100,000
lines; every JSON line the report writes is parsed and must carry the same values as its
tab-separated form. Host paths that are no clean UTF-8 come out of the JSON escaper as JSON.

usage: differential_test.py KVLOG KVLOG-REPORT SOURCE-DIR
"""

import json
import os
import re
import subprocess
import sys
import tempfile

KVLOG, REPORT, SOURCE = sys.argv[1:4]
failures = []
passed = 0


def check(condition, what):
    global passed
    if condition:
        passed += 1
    else:
        failures.append(what)
        print("FAIL: " + what)


def kvlog_session(kvdir, keys):
    """The piped output of kvlog on KVDIR's log, answering with keys."""
    run = subprocess.run([KVLOG], input=keys.encode(), cwd=SOURCE, capture_output=True,
                         env=dict(os.environ, KVDIR=kvdir), timeout=120)
    if run.returncode != 0:
        sys.exit("kvlog ended with %d: %s" % (run.returncode, run.stderr.decode()))
    return run.stdout.decode("utf-8")


def screens(output):
    """The whole screens of a piped session: the 25 lines before each form-feed line."""
    result, lines = [], []
    for line in output.split("\n"):
        if line == "\f":
            result.append(lines[-25:])
            lines = []
        else:
            lines.append(line)
    return result


def listing_pages(output):
    return [s for s in screens(output)
            if s[24].strip() in ("Space.", "Press any key for next screen.")]


def column_entries(pages, rows=24):
    """Name and count pairs of a column listing, in its order: down each column, then right."""
    entries = []
    for page in pages:
        cells = []
        for r, row in enumerate(page[:rows]):
            tokens = row.split()
            check(len(tokens) % 2 == 0, "listing row splits into pairs: %r" % row)
            for k in range(0, len(tokens) - 1, 2):
                cells.append((k // 2, r, tokens[k], int(tokens[k + 1])))
        entries += [(name, count) for _, _, name, count in sorted(cells)]
    return entries


def one_match(pattern, text, what):
    found = re.findall(pattern, text)
    check(len(found) >= 1, what)
    return found[-1] if found else None


def report(kvdir, *args):
    """kvlog-report's TSV rows as dicts, after checking that its --json lines agree."""
    env = dict(os.environ, KVDIR=kvdir)
    tsv = subprocess.run([REPORT] + list(args), cwd=SOURCE, env=env, capture_output=True)
    js = subprocess.run([REPORT, "--json"] + list(args), cwd=SOURCE, env=env, capture_output=True)
    check(tsv.returncode == 0 and js.returncode == 0 and not tsv.stderr and not js.stderr,
          "kvlog-report %s runs cleanly: %s" % (" ".join(args), tsv.stderr + js.stderr))
    lines = tsv.stdout.decode("utf-8").split("\n")
    check(lines[-1] == "", "the TSV of %s ends with a line end" % " ".join(args))
    header, rows = lines[0].split("\t"), [line.split("\t") for line in lines[1:-1]]
    objects = [json.loads(line) for line in js.stdout.decode("utf-8").splitlines()]
    if args[0] == "summary":
        # One object of the rows' names and values.
        check(len(objects) == 1, "summary --json is one object")
        pairs = [(name, value) for name, value in rows]
        check(list(objects[0]) == [name for name, _ in pairs], "summary --json names")
        for name, value in pairs:
            check(json_value(objects[0][name]) == value, "summary --json %s" % name)
        return dict(pairs)
    check(len(objects) == len(rows), "%s: as many JSON lines as rows" % " ".join(args))
    for obj, row in zip(objects, rows):
        check(list(obj) == header, "%s: JSON keys are the header" % " ".join(args))
        for name, value in zip(header, row):
            want_number = name in ("count", "minutes")
            check(isinstance(obj[name], int) == want_number, "%s: %s type" % (args[0], name))
            if args[0] == "frequencies" and name == "logged":
                # The field as logged, blanks and all: between quotes in TSV.
                check(value.startswith('"') and value.endswith('"'), "logged between quotes")
                value = value[1:-1]
            check(json_value(obj[name]) == value, "%s: JSON %s %r" % (args[0], name, obj[name]))
    return [dict(zip(header, row)) for row in rows]


def json_value(value):
    """A JSON value as its TSV text."""
    if value is None:
        return ""
    return value if isinstance(value, str) else json.dumps(value)


def iso(day_month_year):
    """dd.mm.yyyy as kvlog's search rows write it, in ISO 8601."""
    day, month, year = day_month_year.split(".")
    return "%s-%s-%s" % (year, month, day)


def logged_iso(logged):
    """A logged date in ISO 8601, read in both forms, years 00-79 as 20yy."""
    if logged[2] == "/":
        month, day, year = logged.split("/")
    else:
        day, month, year = logged.split(".")
    return "%s%s-%s-%s" % ("20" if int(year) <= 79 else "19", year, month, day)


ROW = re.compile(r"^(\d\d\.\d\d\.\d{4}) (.{5}) (.{5}) (.{7}) Mhz (.{10})(-?\d+) +minutes(.*)$")


def search_rows(output):
    """kvlog's search rows up to its summary line, and the summary's count and average."""
    rows = []
    for line in output.split("\n"):
        if line.startswith("Found "):
            m = re.match(r"Found (\d+) entries with (.*)\. Average connected time +(\S+) minutes\.",
                         line)
            return rows, (int(m.group(1)), m.group(3))
        m = ROW.match(line)
        if m:
            date, start, end, freq, call, minutes, direction = m.groups()
            rows.append({"date": iso(date), "start": start.strip(), "end": end.strip(),
                         "frequency": freq.strip(), "call": call.strip(), "minutes": minutes,
                         "direction": direction.strip()})
    check(False, "kvlog's search ends with its summary")
    return rows, None


def compare(kvdir, name):
    pad = " " * 400  # answers every page prompt and box; the menu takes no blank
    calls = column_entries(listing_pages(kvlog_session(kvdir, " 1" + pad + "0y")))
    for command in ("calls", "sorted"):
        got = [(r["call"], int(r["count"])) for r in report(kvdir, command)]
        want = calls if command == "calls" else sorted(calls)
        check(got == want, "%s: %s as kvlog lists them (%d against %d)"
              % (name, command, len(got), len(want)))
    sorted_out = kvlog_session(kvdir, " 2" + pad + "0y")
    check(column_entries(listing_pages(sorted_out)) == sorted(calls),
          "%s: kvlog's item 2 is the sorted item 1" % name)
    total_calls = one_match(r"Total of (\d+) calls\.", sorted_out, name + ": calls box")
    check(all(count < 10000 for _, count in calls), name + ": call counts fit their columns")

    dates_out = kvlog_session(kvdir, " 3" + pad + "0y")
    dates = column_entries(listing_pages(dates_out))
    got = report(kvdir, "dates")
    check([(r["logged"], int(r["count"])) for r in got] == dates, name + ": dates")
    check(all(r["date"] == logged_iso(r["logged"]) for r in got), name + ": ISO dates")
    box = one_match(r"Total connections (\d+) in (\d+) days", dates_out, name + ": dates box")
    per_day = one_match(r"Average would be (\d+) per day\.", dates_out, name + ": average")

    freq_out = kvlog_session(kvdir, " 4" + pad + "0y")
    freqs = []
    for page in listing_pages(freq_out):
        for row in page[:24]:
            m = re.match(r"^On qrg (.{7})  (\d+) *connections +(\S+) %\.$", row)
            if m:
                freqs.append({"frequency": m.group(1).strip(), "count": m.group(2),
                              "share": m.group(3), "logged": '"%s"' % m.group(1)})
    check(report(kvdir, "frequencies") == freqs, "%s: frequencies (%d)" % (name, len(freqs)))

    load = one_match(r"Filesize .* = (\d+) Kb", freq_out, name + ": load screen size")
    summary = report(kvdir, "summary")
    check(summary["connections"] == box[0] and summary["days"] == box[1], name + ": totals")
    check(summary["per_day"] == per_day, name + ": per day")
    check(summary["calls"] == total_calls, name + ": calls")
    check(summary["frequencies"] == str(len(freqs)), name + ": frequencies")
    check(int(summary["lines"]) == int(box[0]) + 5, name + ": lines")
    check(str(int(summary["bytes"]) // 1024) == load, name + ": size")

    # The report's frequency as its rows write it finds what kvlog's field finds.
    searches = [("c*", ["all"]), ("cpa", ["call", "pa"]), ("f144.650", ["freq", "144.650"]),
                ("f 14.103", ["freq", "14.103"]), ("d01.12", ["date", "01.12"]),
                ("cnone", ["call", "NONE"])]
    for typed, args in searches:
        rows, (found, average) = search_rows(
            kvlog_session(kvdir, " 7" + typed[0] + typed[1:] + "\ra" + pad + "0y"))
        got = report(kvdir, "search", *args)
        check(all(r["date"] in ("", logged_iso(r["logged_date"])) for r in got),
              "%s: search %s: the logged dates" % (name, " ".join(args)))
        got = [{k: v for k, v in r.items() if k != "logged_date"} for r in got]
        check(got == rows, "%s: search %s rows (%d against %d)"
              % (name, " ".join(args), len(got), len(rows)))
        s = report(kvdir, "summary", *args)
        check(s["found"] == str(found) and s["average_minutes"] == average.strip(),
              "%s: summary %s: %s %s against %d %s"
              % (name, " ".join(args), s["found"], s["average_minutes"], found, average))


def escaped_paths(tmp):
    """Host paths that need the escaper, through --json summary and a JSON parser."""
    log = open(os.path.join(SOURCE, "examples", "kv", "LOG.KV"), "rb").read()
    for raw in [b'quote"back\\slash', b"tab\there", b"line\nend", b"ctl\x01", b"K\xf6ln",
                b"\xff", "Köln €".encode()]:
        path = os.path.join(tmp.encode(), raw)
        with open(path, "wb") as f:
            f.write(log)
        js = subprocess.run([REPORT, "--json", "--log", path, "summary"], capture_output=True)
        value = json.loads(js.stdout.decode("utf-8"))["path"]
        check(value == path.decode("utf-8", errors="replace"), "JSON path of %r: %r" % (raw, value))
        tsv = subprocess.run([REPORT, "--log", path, "summary"], capture_output=True)
        row = [r for r in tsv.stdout.decode("utf-8").split("\n") if r.startswith("path\t")]
        want = "".join("\ufffd" if ord(c) < 32 else c for c in path.decode("utf-8", "replace"))
        check(row == ["path\t" + want], "TSV path of %r: %r" % (raw, row))


def main():
    compare("examples/kv", "example log")
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([os.path.join(SOURCE, "tools", "gen-kvlog"), "--lines", "100000",
                        "-o", os.path.join(tmp, "LOG.KV")], check=True)
        compare(tmp, "100,000 lines")
    with tempfile.TemporaryDirectory() as tmp:
        escaped_paths(tmp)
    print("differential: %d checks, %d failed" % (passed + len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
