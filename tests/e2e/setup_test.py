#!/usr/bin/python3
"""scripts/setup on a machine that has everything: it calls neither apt-get
nor sudo (no network, no password), and goes on to configure and build. And
the check is real: with one package missing, it does call apt-get.

apt-get, sudo, debconf-set-selections and cmake are stand-ins here that only
note their call, so the run changes nothing on the machine or in build/.

  setup_test.py
"""
import os
import stat
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RECORDED = ("apt-get", "sudo", "debconf-set-selections", "cmake")


def write_tool(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def run_setup(missing_package=None, lists=()):
    """The commands scripts/setup called, in order."""
    with tempfile.TemporaryDirectory() as tools:
        calls = os.path.join(tools, "calls")
        for name in RECORDED:
            note = 'echo "%s $*" >> "%s"\n' % (name, calls)
            # It reads what setup pipes into it, as the real one does: a
            # stand-in that ends first breaks the pipe, and setup's pipefail
            # then ends setup.
            write_tool(tools, name, "cat > /dev/null\n" + note if name == "debconf-set-selections" else note)
        if missing_package:
            write_tool(tools, "dpkg-query",
                       'for a; do [ "$a" = "%s" ] && exit 1; done\nexec /usr/bin/dpkg-query "$@"\n'
                       % missing_package)
        env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"])
        done = subprocess.run([os.path.join(REPO, "scripts", "setup")] + list(lists), env=env, capture_output=True, text=True,
                              timeout=120)
        recorded = open(calls).read().splitlines() if os.path.exists(calls) else []
        return done, recorded


def main():
    failed = []

    def check(name, ok, detail=""):
        print("%s  %s%s" % ("PASS" if ok else "FAIL", name, ("  (%s)" % detail) if detail else ""), flush=True)
        if not ok:
            failed.append(name)

    done, calls = run_setup()
    check("everything installed: setup succeeds", done.returncode == 0, done.stderr.strip()[-300:])
    check("everything installed: no apt-get, no sudo",
          not [c for c in calls if c.split()[0] in ("apt-get", "sudo", "debconf-set-selections")], calls)
    check("everything installed: it goes on to configure and build",
          [c.split()[0] for c in calls] == ["cmake", "cmake"], calls)

    done, calls = run_setup(missing_package="xdotool")
    installs = [c for c in calls if "apt-get install" in c or (c.startswith("sudo") and " install " in c)]
    check("one package missing: apt-get installs it, and only it",
          len(installs) == 1 and installs[0].split()[-1] == "xdotool", calls)

    # The lists apart: a test tool is not the build's, a benchmark peer not the tests'.
    for lists, missing, wanted in ((["build"], "xdotool", False), (["test"], "goodvibes", False),
                                   (["bench"], "goodvibes", True), (["build", "demo"], "imagemagick", True)):
        done, calls = run_setup(missing_package=missing, lists=lists)
        installs = [c for c in calls if "apt-get install" in c]
        check("setup %s with %s missing: %s" % (" ".join(lists), missing, "installs it" if wanted else "leaves it"),
              done.returncode == 0 and bool(installs) == wanted
              and all(c.split()[-1] == missing for c in installs), calls)
    done, _ = run_setup(lists=["everything"])
    check("an unknown list is refused", done.returncode == 2, done.stderr.strip())

    print("%d check(s) failed" % len(failed) if failed else "all checks passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
