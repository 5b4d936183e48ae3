#!/usr/bin/env python3
"""kvlog-report adif against ADIF readers that this project did not write: PyQSO's (Debian's
pyqso, under Debian's own python3) and adif-parser-ts (npm, installed by tools/install-deps in
report/adif_test), and a strict reader of this test's own that checks every length, the header
and the field values. Each file is the example log's, and each reader's records must agree with
the report's search rows; the times by a zone are checked against Python's zoneinfo.

usage: adif_readers_test.py KVLOG-REPORT SOURCE-DIR
"""

import datetime
import json
import os
import re
import subprocess
import sys
import tempfile
import zoneinfo

REPORT, SOURCE = sys.argv[1:3]
READERS = os.path.join(SOURCE, "report", "adif_test")
EPOCH = "1700000000"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


# ADIF 3.1.4's band table, in MHz, both edges inclusive.
BANDS = [("2190m", "0.1357", "0.1378"), ("630m", "0.472", "0.479"), ("560m", "0.501", "0.504"),
         ("160m", "1.8", "2.0"), ("80m", "3.5", "4.0"), ("60m", "5.06", "5.45"),
         ("40m", "7.0", "7.3"), ("30m", "10.1", "10.15"), ("20m", "14.0", "14.35"),
         ("17m", "18.068", "18.168"), ("15m", "21.0", "21.45"), ("12m", "24.89", "24.99"),
         ("10m", "28.0", "29.7"), ("8m", "40", "45"), ("6m", "50", "54"),
         ("5m", "54.000001", "69.9"), ("4m", "70", "71"), ("2m", "144", "148"),
         ("1.25m", "222", "225"), ("70cm", "420", "450"), ("33cm", "902", "928"),
         ("23cm", "1240", "1300"), ("13cm", "2300", "2450"), ("9cm", "3300", "3500"),
         ("6cm", "5650", "5925"), ("3cm", "10000", "10500"), ("1.25cm", "24000", "24250"),
         ("6mm", "47000", "47200"), ("4mm", "75500", "81000"), ("2.5mm", "119980", "123000"),
         ("2mm", "134000", "149000"), ("1mm", "241000", "250000"),
         ("submm", "300000", "7500000")]


def band(frequency):
    from decimal import Decimal
    f = Decimal(frequency)
    return next((name for name, low, high in BANDS if Decimal(low) <= f <= Decimal(high)), None)


def run(*args, env=None):
    env = dict(os.environ, KVDIR="examples/kv", SOURCE_DATE_EPOCH=EPOCH, **(env or {}))
    return subprocess.run([REPORT] + list(args), cwd=SOURCE, env=env, capture_output=True)


def strict_read(data):
    """The header's text and fields and the records of an ADI file as this report writes it:
    the header's line of text, a field a line, <EOH>; a record a line, each field
    <NAME:LENGTH>value and a blank, then <EOR>. Every length is checked in bytes, every byte is
    printable ASCII, no record has a field twice."""
    text = data.decode("ascii")  # fails on any byte beyond ASCII
    lines = text.split("\n")
    check(lines[-1] == "", "the file ends with a line end")
    header_text, lines = lines[0], lines[1:-1]
    check("<" not in header_text, "the header's text holds no '<'")
    field = re.compile(r"<([A-Z_]+):(\d+)>")

    def fields_of(line, separator):
        fields, at = {}, 0
        while at < len(line):
            m = field.match(line, at)
            if not m:
                return fields, line[at:]
            length = int(m.group(2))
            value = line[m.end():m.end() + length]
            check(len(value) == length and all(" " <= c <= "~" for c in value),
                  "field %s of %d printable bytes in %r" % (m.group(1), length, line))
            check(m.group(1) not in fields, "field %s once in %r" % (m.group(1), line))
            fields[m.group(1)] = value
            at = m.end() + length
            check(line[at:at + len(separator)] == separator, "a %r after each field: %r" %
                  (separator, line))
            at += len(separator)
        return fields, ""

    header = {}
    while lines and lines[0] != "<EOH>":
        fields, rest = fields_of(lines.pop(0), "")
        check(len(fields) == 1 and rest == "", "a header field a line: %r" % fields)
        header.update(fields)
    check(lines and lines.pop(0) == "<EOH>", "the header ends with <EOH>")
    records = []
    for line in lines:
        fields, rest = fields_of(line, " ")
        check(rest == "<EOR>", "a record ends with <EOR>: %r" % line)
        records.append(fields)
    return header_text, header, records


def report_rows(*args):
    out = run("search", *args).stdout.decode("utf-8").split("\n")
    header = out[0].split("\t")
    return [dict(zip(header, line.split("\t"))) for line in out[1:-1]]


def expected_record(row, station=None, zone=None):
    """The record of a search row: its call split at an SSID, its times (UTC by zone)."""
    call, ssid = row["call"], None
    m = re.fullmatch(r"(.+)-(\d{1,2})", call)
    if m and int(m.group(2)) <= 15:
        call, ssid = m.groups()
    day = datetime.date.fromisoformat(row["date"])
    start = datetime.datetime.combine(day, datetime.time.fromisoformat(row["start"]))
    end = datetime.datetime.combine(day, datetime.time.fromisoformat(row["end"]))
    if int(row["end"][:2]) < int(row["start"][:2]):
        end += datetime.timedelta(days=1)
    if zone:
        # fold 0: the first reading of an hour read twice, the offset before a skipped one.
        start, end = (t.replace(tzinfo=zone).astimezone(datetime.timezone.utc) for t in (start, end))
    record = {"CALL": call, "QSO_DATE": start.strftime("%Y%m%d"), "TIME_ON": start.strftime("%H%M"),
              "QSO_DATE_OFF": end.strftime("%Y%m%d"), "TIME_OFF": end.strftime("%H%M"),
              "FREQ": row["frequency"], "MODE": "PKT"}
    if ssid is not None:
        record["APP_KVLOG_SSID"] = ssid
    if band(row["frequency"]):
        record["BAND"] = band(row["frequency"])
    if row["direction"]:
        record["APP_KVLOG_DIRECTION"] = row["direction"]
    if station:
        record["STATION_CALLSIGN"] = station
    return record


def adif_parser_ts(path):
    parse = subprocess.run(["node", os.path.join(READERS, "parse.js"), path], capture_output=True)
    check(parse.returncode == 0, "adif-parser-ts parses %s: %s" % (path, parse.stderr.decode()))
    return json.loads(parse.stdout or "{}")


def pyqso(path, home):
    # Debian's own python3, where the pyqso package puts its module; a HOME without settings.
    program = ("import json, sys\nfrom pyqso.adif import ADIF\n"
               "print(json.dumps(ADIF().read(sys.argv[1])))\n")
    read = subprocess.run(["/usr/bin/python3", "-c", program, path], capture_output=True,
                          env=dict(os.environ, HOME=home))
    check(read.returncode == 0, "PyQSO reads %s: %s" % (path, read.stderr.decode()))
    return json.loads(read.stdout or "[]")


def main():
    if not os.path.isdir(os.path.join(READERS, "node_modules", "adif-parser-ts")):
        sys.exit("adif-parser-ts is not in %s (run tools/install-deps test)" % READERS)
    version = run("--version").stdout.decode().split()[1]
    rows = report_rows("all")
    check(len(rows) == 295, "the example log has 295 connections, not %d" % len(rows))
    with tempfile.TemporaryDirectory() as tmp:
        for options, station, zone in [([], None, None),
                                       (["--timezone", "Europe/Amsterdam", "--station", "pa0abc"],
                                        "PA0ABC", zoneinfo.ZoneInfo("Europe/Amsterdam"))]:
            what = " ".join(["adif"] + options)
            written = run("adif", *options)
            check(written.returncode == 0, "%s ends with 0: %s" % (what, written.stderr))
            note = "the times are written as logged" in written.stderr.decode()
            check(note == (zone is None), "%s: the note on the times %s" % (what, written.stderr))
            path = os.path.join(tmp, "log.adi")
            with open(path, "wb") as f:
                f.write(written.stdout)

            text, header, records = strict_read(written.stdout)
            check(text == "Written by kvlog-report %s from the log examples/kv/LOG.KV" % version,
                  "%s: the header's text %r" % (what, text))
            want_header = {"ADIF_VER": "3.1.4", "PROGRAMID": "kvlog-report",
                           "PROGRAMVERSION": version, "CREATED_TIMESTAMP": "20231114 221320"}
            check(header == want_header, "%s: the header's fields %r" % (what, header))
            want = [expected_record(row, station, zone) for row in rows]
            check(len(records) == len(want), "%s: %d records" % (what, len(records)))
            for i, (got, expected) in enumerate(zip(records, want)):
                check(got == expected, "%s: record %d is %r, not %r" % (what, i + 1, got, expected))

            parsed = adif_parser_ts(path)
            lowered = dict({k.lower(): v for k, v in want_header.items()}, text=text)
            check(parsed.get("header") == lowered, "%s: adif-parser-ts's header %r" %
                  (what, parsed.get("header")))
            ts_records = parsed.get("records", [])
            check(len(ts_records) == len(want), "%s: adif-parser-ts has %d records" %
                  (what, len(ts_records)))
            for i, (got, expected) in enumerate(zip(ts_records, want)):
                check(got == {k.lower(): v for k, v in expected.items()},
                      "%s: adif-parser-ts's record %d is %r" % (what, i + 1, got))

            # PyQSO keeps six fields of ADIF 3.0.4 and lower-cases the band.
            kept = ("CALL", "QSO_DATE", "TIME_ON", "FREQ", "BAND", "MODE")
            qsos = pyqso(path, tmp)
            check(len(qsos) == len(want), "%s: PyQSO reads %d records" % (what, len(qsos)))
            for i, (got, expected) in enumerate(zip(qsos, want)):
                check(got == {k: expected.get(k, "") for k in kept if k in expected},
                      "%s: PyQSO's record %d is %r" % (what, i + 1, got))
            if zone is None:
                for got, row in zip(qsos, rows):
                    check(got["QSO_DATE"] == row["date"].replace("-", "") and
                          got["TIME_ON"] == row["start"].replace(":", ""),
                          "PyQSO's date and start are the row's: %r %r" % (got, row))
    if failures:
        sys.exit("%d failures" % len(failures))
    print("adif readers: ok")


if __name__ == "__main__":
    main()
