#!/usr/bin/python3
"""cmake --install into a scratch root: the program, its desktop entry, its
icons in the hicolor sizes, its AppStream metainfo, manual page, copyright and
changelog land where the desktop and Debian look for them, and pass their
validators; then the Debian package that CPack builds passes lintian with no
error and no warning, and, from a hardened build, with no hardening tag.

  install_test.py BUILD_DIR [--hardened=yes|no]
"""
import glob
import os
import struct
import subprocess
import sys
import tempfile

ICON_SIZES = (16, 32, 48, 256)
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The keys the window answers to, and the wheel that turns the volume.
KEYS = ("Tab", "Shift+Tab", "Up", "Down", "Enter", "Space", "+", "Ctrl+Q", "wheel over the bottom bar")


def section_of(manual, name):
    """The text of one section of a rendered manual page: from its heading to the next."""
    lines = manual.splitlines()
    if name not in lines:
        return ""
    body = ""
    for line in lines[lines.index(name) + 1:]:
        if line and not line[0].isspace():
            break
        # A word the renderer hyphenated at the line's end is joined again.
        body += line.strip()[:-1] if line.strip().endswith("\u2010") else line.strip() + " "
    return " ".join(body.split())


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def main():
    build = sys.argv[1]
    # Whether the build is a hardened one: an optimised build, not sanitized.
    hardened = sys.argv[2:] == ["--hardened=yes"]
    failed = []

    def check(name, ok, detail=""):
        print("%s  %s%s" % ("PASS" if ok else "FAIL", name, ("  (%s)" % detail) if detail else ""))
        if not ok:
            failed.append(name)
        return ok

    with tempfile.TemporaryDirectory() as root:
        done = subprocess.run(["cmake", "--install", build, "--prefix", "/usr"],
                              env=dict(os.environ, DESTDIR=root), capture_output=True, text=True)
        check("cmake --install succeeds", done.returncode == 0, done.stderr.strip()[-300:])
        usr = os.path.join(root, "usr")
        program = os.path.join(usr, "bin", "kavora-radio")
        check("program in bin/", os.access(program, os.X_OK))

        desktop = os.path.join(usr, "share", "applications", "kavora-radio.desktop")
        check("desktop entry installed", os.path.isfile(desktop))
        if os.path.isfile(desktop):
            out = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
            check("desktop entry valid", out.returncode == 0 and not out.stdout.strip(),
                  out.stdout.strip())
            entry = open(desktop).read()
            check("desktop entry starts the program by name", "\nExec=kavora-radio\n" in entry)

        metainfo = os.path.join(usr, "share", "metainfo", "net.kavora.radio.metainfo.xml")
        if os.path.isfile(metainfo):
            out = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo],
                                 capture_output=True, text=True)
            check("AppStream metainfo valid", out.returncode == 0, out.stdout.strip()[-500:])
        else:
            check("AppStream metainfo installed", False)

        manual = os.path.join(usr, "share", "man", "man1", "kavora-radio.1.gz")
        if check("manual page installed, compressed", os.path.isfile(manual)):
            out = subprocess.run(["man", "--warnings", "-l", manual], capture_output=True, text=True,
                                 env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
            check("manual page renders without warnings", out.returncode == 0 and not out.stderr.strip(),
                  out.stderr.strip()[-300:])
            check("manual page names the environment it reads",
                  all(v in out.stdout for v in ("KAVORA_DIRECTORY_URL", "KAVORA_DEBUG", "TEMP", "lista.dat")))
            keys_section = section_of(out.stdout, "KEYS")
            readme = open(os.path.join(REPO, "README.md")).read()
            readme_keys = readme.partition("## Keyboard and screen readers")[2].partition("\n## ")[0]
            for key in KEYS:
                check("the manual's KEYS and README's keyboard section both name %s" % key,
                      key in keys_section and key in readme_keys)
        doc = os.path.join(usr, "share", "doc", "kavora-radio")
        for name in ("copyright", "changelog.gz"):
            check("%s in share/doc/kavora-radio" % name, os.path.isfile(os.path.join(doc, name)))

        for size in ICON_SIZES:
            icon = os.path.join(usr, "share", "icons", "hicolor", "%dx%d" % (size, size), "apps",
                                "kavora-radio.png")
            got = png_size(icon) if os.path.isfile(icon) else None
            check("icon %dx%d" % (size, size), got == (size, size), "found %s" % (got,))

    with tempfile.TemporaryDirectory() as out:
        done = subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out],
                              capture_output=True, text=True)
        debs = glob.glob(os.path.join(out, "*.deb"))
        if check("cpack builds one .deb", done.returncode == 0 and len(debs) == 1,
                 "" if done.returncode == 0 else done.stderr.strip()[-300:]):
            lint = subprocess.run(["lintian", "--display-info", "--fail-on", "error,warning", debs[0]],
                                  capture_output=True, text=True)
            lines = lint.stdout.splitlines()
            tags = [line for line in lines if line[:2] in ("E:", "W:")]
            check("lintian: no error, no warning", lint.returncode == 0 and not tags,
                  "; ".join(tags)[-800:] if tags or lint.returncode == 0 else lint.stderr.strip()[-300:])
            # Fortified functions, stack protector, RELRO and BIND_NOW: lintian names each one missing.
            hardening = [line for line in lines if ": hardening-" in line]
            if hardened:
                check("lintian: the program is built hardened", not hardening, "; ".join(hardening))

    print("%d check(s) failed" % len(failed) if failed else "all checks passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
