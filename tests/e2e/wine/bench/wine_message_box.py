#!/usr/bin/env python3
"""How long Korvalinde.exe takes under Wine to show its missing-runtime
message box, against a program that does nothing but show one, both started
the same way in one run; and the size of the stripped Korvalinde.exe.

    python3 tests/e2e/wine/bench/wine_message_box.py BUILD_DIR [ROUNDS]

BUILD_DIR is a build of the windows preset. A measurement, not a test.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

build = Path(sys.argv[1] if len(sys.argv) > 1 else "build/windows").resolve()
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
os.environ.setdefault("KORVALINDE_WINE_WORK", str(build / "tests" / "e2e" / "wine" / "bench-work"))
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from wine_harness import Run, XServer, basePrefix  # noqa: E402

PROGRAMS = {
    "Korvalinde.exe": build / "src" / "win32" / "Korvalinde.exe",
    "message_box_probe.exe": build / "tests" / "e2e" / "wine" / "message_box_probe.exe",
}


def timeToMessageBox(run, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if b"Call user32.MessageBoxW(" in run.stderrPath.read_bytes():
            return time.monotonic() - run.started
        time.sleep(0.005)
    raise RuntimeError("no message box")


def once(x, name, path, round_):
    run = Run(f"bench.{name}.{round_}", x, exe=path)
    try:
        seconds = timeToMessageBox(run)
        run.dismissMessageBox()
        run.wait()
        return seconds
    finally:
        run.close()


def strippedSize(path):
    with tempfile.TemporaryDirectory() as folder:
        stripped = Path(folder) / path.name
        subprocess.run(["x86_64-w64-mingw32-strip", "-o", str(stripped), str(path)], check=True)
        return stripped.stat().st_size


def main():
    for name, path in PROGRAMS.items():
        if not path.is_file():
            sys.exit(f"{path} is missing: build the windows preset into {build} first")
    basePrefix()
    x = XServer()
    try:
        times = {name: [] for name in PROGRAMS}
        for name, path in PROGRAMS.items():
            once(x, name, path, "warm-up")
        for round_ in range(rounds):  # alternating, so drift hits both alike
            for name, path in PROGRAMS.items():
                times[name].append(once(x, name, path, round_))
    finally:
        x.stop()
    medians = {name: statistics.median(values) for name, values in times.items()}
    for name, values in times.items():
        print(f"{name:24} median {medians[name] * 1000:7.0f} ms  ({', '.join(f'{v * 1000:.0f}' for v in values)})")
    ratio = medians["Korvalinde.exe"] / medians["message_box_probe.exe"]
    print(f"time to the message box, Korvalinde.exe / message-box-only program: {ratio:.2f}")
    for name, path in PROGRAMS.items():
        print(f"{name:24} stripped size {strippedSize(path):9d} bytes (as built {path.stat().st_size} bytes)")


if __name__ == "__main__":
    main()
