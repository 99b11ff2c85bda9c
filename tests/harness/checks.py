"""The PASS/FAIL lines of a test driven from outside."""
import argparse
import os
import shutil
import sys
import time


class Checks:
    def __init__(self):
        self.failed = []

    def check(self, name, ok, detail=""):
        print("%s  %s%s" % ("PASS" if ok else "FAIL", name, ("  (%s)" % detail) if detail else ""),
              flush=True)
        if not ok:
            self.failed.append(name)
        return ok


def program_test_main(run):
    """The command line of a test of the whole program, which run(binary,
    checks, keep) carries out; the exit status."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary")
    ap.add_argument("--keep", action="store_true", help="keep the work folder")
    args = ap.parse_args()
    args.binary = os.environ.get("KAVORA_E2E_BINARY") or args.binary
    if not args.binary or not os.access(args.binary, os.X_OK):
        print("no program to test: give --binary or KAVORA_E2E_BINARY", file=sys.stderr)
        return 2
    checks = Checks()
    started = time.monotonic()
    run(os.path.abspath(args.binary) if os.sep in args.binary else shutil.which(args.binary),
        checks, args.keep)
    print("%d check(s) failed; %.1f s" % (len(checks.failed), time.monotonic() - started)
          if checks.failed else "all checks passed; %.1f s" % (time.monotonic() - started))
    return 1 if checks.failed else 0
