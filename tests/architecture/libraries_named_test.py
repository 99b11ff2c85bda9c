"""docs/notes/architecture.md names every library that src/ builds, and no
library that src/ does not build: the table is the map a newcomer reads
first, and a library missing from it is a room nobody can find."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
NOTE = ROOT / "docs" / "notes" / "architecture.md"

# add_library(<name> ...), also when it stands inside an if().
ADD_LIBRARY = re.compile(r"^\s*add_library\(\s*([A-Za-z0-9_.+-]+)", re.M)


def built_libraries():
    found = {}
    for cmake in sorted((ROOT / "src").rglob("CMakeLists.txt")):
        text = re.sub(r"#.*", "", cmake.read_text())
        for name in ADD_LIBRARY.findall(text):
            found[name] = cmake.relative_to(ROOT)
    return found


def main():
    libraries = built_libraries()
    note = NOTE.read_text()
    named = set(re.findall(r"`([A-Za-z0-9_.+-]+?)(?:\.so)?`", note))
    failed = False
    if not libraries:
        print("FAIL  no add_library found under src/: the pattern no longer matches the build files")
        failed = True
    for name, where in sorted(libraries.items()):
        if name not in named:
            print("FAIL  %s (%s) is not named in %s" % (name, where, NOTE.relative_to(ROOT)))
            failed = True
    # A library name in the note that nothing builds any more.
    for name in sorted(n for n in named if n.startswith("kavora_") and n not in libraries):
        print("FAIL  %s names %s, which no CMakeLists.txt under src/ builds" % (NOTE.relative_to(ROOT), name))
        failed = True
    if not failed:
        print("PASS  all %d libraries under src/ are named in %s" % (len(libraries), NOTE.relative_to(ROOT)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
