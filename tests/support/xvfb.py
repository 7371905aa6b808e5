"""A private Xvfb server. -displayfd lets the server pick a free display
number itself, so that any number of tests can start one at once."""
import os
import subprocess


class Xvfb:
    def __init__(self, size=(1600, 1000)):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{size[0]}x{size[1]}x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.wait()
            raise RuntimeError(f"Xvfb did not start (status {self.process.returncode})")
        self.name = ":" + number

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)
