"""Video plays as in a browser: a WebM (VP9/Opus) and an MP4 (H.264/AAC),
made here with ffmpeg, both play in the page, their time advancing."""
import subprocess
import unittest

import harness as h

# Four seconds of a test picture and a tone, small enough to make at once.
PICTURE = ["-f", "lavfi", "-i", "testsrc=size=160x120:rate=15:duration=4",
           "-f", "lavfi", "-i", "sine=frequency=440:duration=4"]
VIDEOS = {
    "/clip.webm": ("video/webm", ["-c:v", "libvpx-vp9", "-b:v", "100k", "-c:a", "libopus", "-b:a", "32k"]),
    "/clip.mp4": ("video/mp4", ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "32k",
                                "-movflags", "+faststart"]),
}


class Video(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "video.html", setup=cls.make_videos)

    @classmethod
    def make_videos(cls, workspace, server):
        for path, (content_type, codecs) in VIDEOS.items():
            made = workspace.folder / path.lstrip("/")
            subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *PICTURE, *codecs, str(made)],
                           check=True, timeout=60)
            server.files[path] = (content_type, made.read_bytes())

    def test_webm_and_mp4_play(self):
        self.program.wait_window()
        for path in VIDEOS:
            with self.subTest(video=path):
                def outcome():
                    return next((r for r in self.server.reports if r.get("src") == path), None)
                report = h.wait_for(outcome, timeout=30, what=f"{path} playing or failing")
                self.assertEqual(report["kind"], "playing", report)


if __name__ == "__main__":
    unittest.main()
