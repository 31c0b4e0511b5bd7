"""clang-tidy over the program's own sources, as scripts/lint describes; run through it."""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHECKED = ("app", "customcmd")
UNUSED_FOR = 30 * 24 * 3600
DIAGNOSTIC = re.compile(r"^\S.*:\d+:\d+: (warning|error|note): ")
# What clang-tidy says about the system headers' warnings it left out.
CHATTER = re.compile(r"^(\d+ warnings? (and \d+ errors? )?generated\.|Suppressed \d+ warnings.*|Use -header-filter=.*)$")


def sources(build):
    """The program's own translation units as the build compiles them: (file, object, command)."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    units = {}
    for entry in entries:
        path = os.path.normpath(entry["file"])
        relative = os.path.relpath(path, ROOT)
        if relative.split(os.sep)[0] not in CHECKED:
            continue
        words = shlex.split(entry["command"])
        output = words[words.index("-o") + 1] if "-o" in words else ""
        units[path] = (output, entry["command"])
    return [(path, output, command) for path, (output, command) in sorted(units.items())]


def dependencies(build):
    """Every file each object was last compiled from, as ninja recorded it."""
    listing = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True, check=True).stdout
    deps, current = {}, None
    for line in listing.splitlines():
        if line and not line[0].isspace():
            name, _, state = line.partition(":")
            current = name if "(VALID)" in state else None
            if current:
                deps[current] = []
        elif line.strip() and current:
            deps[current].append(os.path.normpath(os.path.join(build, line.strip())))
    return deps


class Hashes:
    def __init__(self):
        self.known = {}

    def of(self, path):
        if path not in self.known:
            try:
                with open(path, "rb") as f:
                    self.known[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.known[path] = "missing"
        return self.known[path]


def cache_key(common, command, files, hashes, build):
    """What the file's check depends on, with the places of the tree and the build left out, so
    that another clone of the same sources finds the results too."""
    def placeless(text):
        return text.replace(build, "<build>").replace(ROOT, "<root>")

    key = hashlib.sha256(common)
    key.update(placeless(command).encode())
    for path in files:
        key.update(f"\0{placeless(path)}\0{hashes.of(path)}".encode())
    return key.hexdigest()


def tidy(binary, build, path):
    result = subprocess.run([binary, "-p", build, "--quiet", path], capture_output=True, text=True)
    lines = [line for line in (result.stdout + result.stderr).splitlines() if not CHATTER.match(line)]
    return result.returncode, lines


def blocks(lines):
    """The output cut into diagnostics, each with the source lines and notes that follow it."""
    found, current = [], []
    for line in lines:
        diagnostic = DIAGNOSTIC.match(line)
        if diagnostic and diagnostic.group(1) != "note" and current:
            found.append("\n".join(current))
            current = []
        current.append(line)
    if current:
        found.append("\n".join(current))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--binary", default="clang-tidy")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--no-cache", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    cache = os.environ.get("RINGWELL_LINT_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "ringwell", "lint")
    os.makedirs(cache, exist_ok=True)

    version = subprocess.run([args.binary, "--version"], capture_output=True, text=True, check=True).stdout
    with open(os.path.join(ROOT, ".clang-tidy"), "rb") as f:
        common = version.encode() + f.read()
    units = sources(build)
    deps = dependencies(build)
    hashes = Hashes()
    todo, keys, cached = [], {}, 0
    for path, output, command in units:
        files = deps.get(output)
        key = cache_key(common, command, files, hashes, build) if files else None
        keys[path] = key
        if key and not args.no_cache and os.path.exists(os.path.join(cache, key)):
            os.utime(os.path.join(cache, key))
            cached += 1
        else:
            todo.append(path)

    start = time.monotonic()
    findings, failed = [], []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        runs = {pool.submit(tidy, args.binary, build, path): path for path in todo}
        for run in concurrent.futures.as_completed(runs):
            path = runs[run]
            status, lines = run.result()
            found = blocks(lines)
            if status != 0 or found:
                failed.append(os.path.relpath(path, ROOT))
                findings += [block for block in found if block not in findings]
            elif keys[path]:
                open(os.path.join(cache, keys[path]), "w").close()
    # Other trees share the results: those no run has used for a month go.
    for name in os.listdir(cache):
        try:
            if time.time() - os.path.getmtime(os.path.join(cache, name)) > UNUSED_FOR:
                os.remove(os.path.join(cache, name))
        except OSError:
            pass

    for block in findings:
        print(block)
    seconds = time.monotonic() - start
    print(f"lint: {len(units)} files, {len(todo)} checked with {args.jobs} jobs in {seconds:.0f} s"
          f" ({cached} unchanged since a clean check); {len(findings)} findings")
    if failed:
        print("lint: clang-tidy failed on " + ", ".join(sorted(failed)), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
