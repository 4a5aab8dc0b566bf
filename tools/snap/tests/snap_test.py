#!/usr/bin/python3
"""quillby-snap's own tests: each run starts the tool, which starts its own virtual X server,
on a small program, and checks its exit status, its summary line and what it left behind.
The paths come from the environment: SNAP (the tool), SNAP_APP (snap_app.cpp's program,
which QUILLBY_SCENARIO steers), SOUND_APP (sound_app.cpp's, steered the same way), ALERT_APP,
SAMPLE and INPUT_CLIENT."""

import base64
import html.parser
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

from PIL import Image

SNAP = os.environ["SNAP"]


class Snap:
    """One run of the tool in a scratch folder of its own."""

    def __init__(self, folder, arguments, scenario=None, timeout=60, variables=None):
        environment = dict(os.environ, DISPLAY=":9999")  # never used: a bogus display
        # The program's environment is cleared; what it needs is passed with --env.
        variables = dict(variables or {})
        if scenario is not None:
            variables["QUILLBY_SCENARIO"] = scenario
        passed = [word for name, value in variables.items()
                  for word in ("--env", f"{name}={value}")]
        result = subprocess.run([SNAP] + passed + arguments, cwd=folder, env=environment,
                                capture_output=True, text=True, timeout=timeout)
        self.status = result.returncode
        self.summary = result.stdout
        self.errors = result.stderr
        self.folder = folder

    def output(self, name="stdout", out="."):
        with open(os.path.join(self.folder, out, name)) as file:
            return file.read()

    def __str__(self):
        return f"status {self.status}: {self.summary}{self.errors}"


class SnapTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="snap-test-")
        self.folder = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def snap(self, *arguments, scenario=None, variables=None):
        return Snap(self.folder, list(arguments), scenario, variables=variables)

    def expect(self, run, status, *fragments):
        self.assertEqual(run.status, status, run)
        self.assertEqual(run.summary.count("\n"), 1, run)
        for fragment in fragments:
            self.assertIn(fragment, run.summary, run)


class ProgramEnds(SnapTest):
    def test_a_program_that_hangs_is_killed_after_the_time_out(self):
        run = self.snap("--timeout", "2", "wait", "Snap", "--", os.environ["SNAP_APP"],
                        scenario="hang")
        self.expect(run, 2, "did not end within 2 s of being asked to close; killed")

    def test_a_program_that_crashes_is_reported_with_its_signal(self):
        run = self.snap("click", "Snap", "1", "1", "wait", "Snap", "--",
                        os.environ["SNAP_APP"], scenario="crash-on-click")
        self.expect(run, 3, "crashed (SIGABRT)")
        self.assertEqual(run.output(), "ready\ncrashing\n")

    def test_ends_by_itself(self):
        cases = [  # scenario, steps, status, summary
            ("exit-7", ["exit", "7"], 0, "1 step met; ended with status 7"),
            ("exit-7", ["wait", "Snap", "exit", "0"], 3,
             "ended with status 7 (expected status 0)"),
            ("exit-7", ["--settle", "3000", "wait", "Snap"], 3,
             "ended with status 7 (expected status 0)"),
            ("terminate", ["wait", "Snap", "exit", "0"], 0, "2 steps met"),
            ("", ["--timeout", "1", "exit", "0"], 2,
             "step 1 (exit 0) not met: the program did not end by itself within 1 s"),
        ]
        for scenario, steps, status, summary in cases:
            with self.subTest(scenario=scenario, steps=steps):
                run = self.snap(*steps, "--", os.environ["SNAP_APP"], scenario=scenario)
                self.expect(run, status, summary)

    def test_a_program_that_does_not_exist_is_a_usage_error(self):
        run = self.snap("wait", "Snap", "--", "./no-such-program")
        self.expect(run, 4, "no such program")


class StepsNotMet(SnapTest):
    def test_a_step_not_met_names_the_step_and_why(self):
        cases = [  # scenario, steps, summary
            ("no-window", ["wait", "Snap"],
             'step 1 (wait Snap) not met: no viewable window titled "Snap" within 1 s '
             "(viewable: none)"),
            ("clicks", ["click", "Snap window", "1", "1"],
             "step 1 (click 'Snap window' 1 1) not met: no viewable window titled "
             '"Snap window" within 1 s (viewable: "Snap")'),
            ("clicks", ["wait", "Snap", "ok", "Snap"],
             'step 2 (ok Snap) not met: the window titled "Snap" shows no "O K" button'),
            ("clicks", ["click", "Snap", "9", "1"],
             "step 1 (click Snap 9 1) not met: (9, 1) cm is outside the window, which is "
             "8.00 x 4.00 cm"),
            ("terminate", ["exit", "0", "wait", "Snap"],
             "step 2 (wait Snap) not met: no viewable window titled \"Snap\" within 1 s "
             "(viewable: none); the program had ended with status 0"),
        ]
        for scenario, steps, summary in cases:
            with self.subTest(scenario=scenario, steps=steps):
                run = self.snap("--timeout", "1", *steps, "--", os.environ["SNAP_APP"],
                                scenario=scenario)
                self.expect(run, 1, summary)

    def test_a_crash_wins_over_a_step_not_met(self):
        run = self.snap("--timeout", "2", "wait", "Other", "--", os.environ["SNAP_APP"],
                        scenario="crash-soon")
        self.expect(run, 3, "crashed (SIGABRT)", "step 1 (wait Other) not met",
                    "the program had crashed (SIGABRT)")


class Alerts(SnapTest):
    def test_ok_answers_the_alert_that_shares_its_title(self):
        run = self.snap("ok", "With callback", "shot", "Hello Quillby", "after.png", "--",
                        os.environ["ALERT_APP"], scenario="callback")
        self.expect(run, 0, "2 steps met; ended with status 0")
        self.assertEqual(run.output(), "ready\ncallback\nalert done\nApiEnd\n")

    def test_while_an_alert_is_up_its_title_finds_the_alert(self):
        run = self.snap("sleep", "1000", "shot", "Hello Quillby", "alert.png", "ok",
                        "Hello Quillby", "--",
                        os.environ["ALERT_APP"], scenario="message")
        self.expect(run, 0)
        with Image.open(os.path.join(self.folder, "alert.png")) as alert:
            self.assertEqual(alert.size, (277, 126))
        self.assertIn("alert done", run.output())


    def test_a_shot_straight_after_a_click_that_brings_up_an_alert_is_of_the_alert(self):
        for attempt in range(4):
            with self.subTest(attempt=attempt):
                run = self.snap("click", "Snap", "1", "1", "shot", "Snap", "alert.png", "ok",
                                "Snap", "--", os.environ["SNAP_APP"], scenario="alert-on-click")
                self.expect(run, 0, "3 steps met")
                with Image.open(os.path.join(self.folder, "alert.png")) as alert:
                    self.assertNotEqual(alert.size, (280, 140))
                    self.assertEqual(alert.height, 126)
                self.assertEqual(run.output(), "ready\nalert done\n")


class Placement(SnapTest):
    def test_a_window_off_the_screen_or_larger_than_it_is_graded_as_the_program_behaved(self):
        for scenario in ("off-screen", "pixel-sized"):
            with self.subTest(scenario=scenario):
                run = self.snap("shot", "Snap", "window.png", "--", os.environ["SNAP_APP"],
                                scenario=scenario)
                self.expect(run, 0, "1 step met; ended with status 0")
                self.assertEqual(run.output(), "ready\n")

    def test_clicks_are_converted_exactly_as_the_toolkit_converts(self):
        sys.path.insert(0, os.path.dirname(os.path.realpath(SNAP)))
        from quillby_snap.units import centimetres_to_pixels
        values = [f"{hundredths / 100:.2f}" for hundredths in range(1, 3000)]
        values += ["-0.51", "-22.44", "0.7", "1e30", "-1e30", "123456.789"]
        for size in ("1024x768x24", "1280x1024x24", "1000x700x24", "2900x600x24"):
            with self.subTest(size=size):
                run = self.snap("--size", size, "exit", "0", "--", os.environ["SNAP_APP"],
                                scenario="conversions",
                                variables={"SNAP_VALUES": " ".join(values)})
                self.expect(run, 0)
                lines = run.output().splitlines()
                scale = int(lines[0].split()[1])
                self.assertEqual(scale, int(size.split("x")[0]) // 29)
                tool = [str(centimetres_to_pixels(float(v), scale)) for v in values]
                differ = [(v, t, k) for v, t, k in zip(values, tool, lines[1:]) if t != k]
                self.assertEqual(len(lines) - 1, len(values))
                self.assertEqual(differ, [])


class Trace(SnapTest):
    # The shapes that the drawing scenario draws first.
    SHAPES = [
        {"operation": "rectangle", "from": [0.5, 0.5], "to": [2, 1.5], "colour": "blue",
         "border": True},
        {"operation": "ellipse", "from": [0.5, 2], "to": [3.5, 3.5], "colour": "red",
         "border": False},
        {"operation": "line", "from": [4, 0.5], "to": [7.5, 0.5], "colour": "green",
         "thickness": 0.1},
        {"operation": "polygon", "points": [[4, 1], [5, 2], [4, 2]], "colour": "yellow",
         "border": True},
    ]

    def test_the_drawing_log_has_every_call_once_as_the_program_made_it(self):
        run = self.snap("--trace", "drawing.jsonl", "wait", "Snap", "--", os.environ["SNAP_APP"],
                        scenario="drawing", variables={"QUILLBY_HINTS": "0"})
        self.expect(run, 0)
        with open(os.path.join(self.folder, "drawing.jsonl"), encoding="utf-8") as file:
            calls = [json.loads(line) for line in file]
        window = {"window": "Snap", "window_size": [8, 4]}
        expected = self.SHAPES + [
            {"operation": "erase", "at": [6, 3], "size": [1, 0.5]},
            {"operation": "text", "at": [6, 3], "text": 'say "hi"\t\ufffdt\u00e9',
             "colour": "black", "background": "white"},
            {"operation": "rectangle", "from": [1, 1], "to": [2, 2], "colour": 9,
             "border": True},
            {"operation": "picture", "at": [1, 1], "size": [2, 1]},
        ]
        self.assertEqual(calls, [dict(window, **call) for call in expected])

    def test_what_reached_the_server_is_the_log_less_what_was_never_drawn(self):
        run = self.snap("--trace", "drawing.jsonl", "--drawn", "drawn.jsonl", "wait", "Snap",
                        "--", os.environ["SNAP_APP"], scenario="drawing",
                        variables={"QUILLBY_HINTS": "0"})
        self.expect(run, 0)
        with open(os.path.join(self.folder, "drawn.jsonl"), encoding="utf-8") as file:
            calls = [json.loads(line) for line in file]
        window = {"window": "Snap", "window_size": [8, 4]}
        # The log's calls, but: a border as the black outline it draws, Erase as the white
        # rectangle it draws, the byte that is not UTF-8 as the U+FFFD drawn for it, and
        # neither the rectangle of an unknown colour nor the picture that did not load, which
        # draw nothing.
        expected = [dict(call, outline="black") if call.get("border") else call
                    for call in self.SHAPES] + [
            {"operation": "rectangle", "from": [6, 3], "to": [7, 3.5], "colour": "white",
             "border": False},
            {"operation": "text", "at": [6, 3], "text": 'say "hi"\t\ufffdt\u00e9',
             "colour": "black", "background": "white"},
        ]
        self.assertEqual(calls, [dict(window, **call) for call in expected])

    def test_a_log_ends_when_it_is_full_and_says_so(self):
        run = self.snap("--trace", "drawing.jsonl", "wait", "Snap", "--",
                        os.environ["SNAP_APP"], scenario="drawing-on")
        self.expect(run, 0)
        path = os.path.join(self.folder, "drawing.jsonl")
        self.assertLessEqual(os.path.getsize(path), 8 * 1024 * 1024)
        with open(path) as file:
            lines = file.read().splitlines()
        self.assertEqual(json.loads(lines[-1]), {"operation": "log full"})
        self.assertTrue(all(json.loads(line)["operation"] == "line" for line in lines[:-1]))

    def test_without_the_variable_nothing_is_logged(self):
        run = self.snap("wait", "Snap", "--", os.environ["SNAP_APP"], scenario="drawing")
        self.expect(run, 0)
        self.assertEqual(sorted(os.listdir(self.folder)), ["snap.json", "stderr", "stdout"])

    def test_a_log_that_cannot_be_written_is_said_once_and_the_program_runs_on(self):
        run = self.snap("shot", "Snap", "window.png", "--", os.environ["SNAP_APP"],
                        scenario="drawing", variables={"QUILLBY_TRACE": "no/such/folder/log",
                                                       "QUILLBY_HINTS": "0"})
        self.expect(run, 0)
        self.assertEqual(run.output("stderr"),
                         "QUILLBY_TRACE: cannot write no/such/folder/log; no drawing is logged\n")


class Sound(SnapTest):
    """The run's own silent device, which records what the program played into sound.wav."""

    def setUp(self):
        super().setUp()
        # The program beside the sound it plays, as a student's folder holds them.
        self.program = os.path.join(self.folder, "sound_app")
        shutil.copy(os.environ["SOUND_APP"], self.program)
        with wave.open(os.path.join(self.folder, "ding.wav"), "wb") as ding:
            ding.setnchannels(1)
            ding.setsampwidth(2)
            ding.setframerate(44100)
            # 100 ms of one level, so that it shows plainly added to the tone.
            ding.writeframes(struct.pack("<h", 5000) * 4410)

    def recorded(self):
        """The left channel of sound.wav, checked to be 16-bit stereo at 44,100 Hz."""
        with wave.open(os.path.join(self.folder, "sound.wav")) as recording:
            self.assertEqual(recording.getparams()[:3], (2, 2, 44100))
            frames = recording.readframes(recording.getnframes())
        return struct.unpack(f"<{len(frames) // 2}h", frames)[0::2]

    def test_what_the_program_played_is_recorded_in_the_sandbox_and_out_of_it(self):
        for sandbox in ([], ["--no-sandbox"]):
            with self.subTest(sandbox=sandbox):
                run = self.snap(*sandbox, "--trace", "drawing.jsonl", "click", "Snap", "2", "2",
                                "sleep", "400", "--", self.program, scenario="sound-on-click")
                self.expect(run, 0)
                self.assertEqual(run.output(), "ready\ntone 1, ding 2\n")
                self.assertEqual(run.output("stderr"), "")
                left = self.recorded()
                sounding = [n for n, sample in enumerate(left) if sample != 0]
                # The tone's 300 ms, with the ding's 100 ms added to its first part.
                self.assertAlmostEqual((sounding[-1] - sounding[0]) / 44100, 0.3, delta=0.003)
                self.assertEqual(max(left), 16383 + 5000)
                with open(os.path.join(self.folder, "drawing.jsonl")) as file:
                    calls = [json.loads(line) for line in file]
                self.assertEqual([(c["operation"], c["sound"]) for c in calls],
                                 [("tone", 1), ("sound", 2)])

    def test_a_run_that_plays_nothing_leaves_no_recording_nor_an_older_one(self):
        open(os.path.join(self.folder, "sound.wav"), "w").close()
        run = self.snap("wait", "Snap", "--", self.program, scenario="silent")
        self.expect(run, 0)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "sound.wav")))

    def test_a_program_killed_while_it_plays_leaves_a_recording_that_reads_whole(self):
        run = self.snap("--timeout", "2", "click", "Snap", "2", "2", "sleep", "600", "--",
                        self.program, scenario="sound-then-hang")
        self.assertNotEqual(run.status, 0, run)
        left = self.recorded()
        self.assertGreater(len(left), 44100 * 0.5)
        self.assertGreater(max(left), 16000)


class Pictures(SnapTest):
    def test_two_pictures_that_differ(self):
        run = self.snap("shot", "Snap", "before.png", "click", "Snap", "2", "2", "sleep", "200",
                        "shot", "Snap", "after.png", "shot", "-", "screen.png", "--",
                        os.environ["SNAP_APP"], scenario="clicks")
        self.expect(run, 0)
        self.assertEqual(run.output(), "ready\nclick 2 2\n")
        before, after = (os.path.join(self.folder, n) for n in ("before.png", "after.png"))
        with Image.open(before) as picture:
            self.assertEqual(picture.size, (280, 140))
        with Image.open(os.path.join(self.folder, "screen.png")) as picture:
            self.assertEqual(picture.size, (1024, 768))
        same = self.compare(before, before)
        self.assertEqual((same.returncode, same.stdout.split()[0]), (0, "0"), same.stdout)
        different = self.compare(before, after, "--diff", "diff.png")
        self.assertEqual(different.returncode, 1, different.stdout)
        count = int(different.stdout.split()[0])
        # The red square is about 0.4 cm, 14 pixels, a side.
        self.assertTrue(12 * 12 <= count <= 18 * 18, different.stdout)
        # The square is red itself: the differing pixels are marked in the next colour that
        # neither picture uses, magenta.
        with Image.open(os.path.join(self.folder, "diff.png")) as diff:
            self.assertEqual(diff.convert("RGB").getcolors().count((count, (255, 0, 255))), 1)
        within = self.compare(before, after, "--tolerance", str(count))
        self.assertEqual(within.returncode, 0, within.stdout)
        beyond = self.compare(before, after, "--tolerance", str(count - 1))
        self.assertEqual(beyond.returncode, 1, beyond.stdout)

    def test_pictures_of_different_sizes_differ(self):
        for size, name in (((4, 3), "a.png"), ((4, 5), "b.png")):
            Image.new("RGB", size, "white").save(os.path.join(self.folder, name))
        result = self.compare("a.png", "b.png")
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stdout.startswith("8 pixels differ (sizes differ: 4x3 and 4x5)"),
                        result.stdout)

    def test_a_recording_has_at_least_ten_frames_a_second(self):
        run = self.snap("wait", "Snap", "record", "Snap", "movie/grow.gif", "1000", "--",
                        os.environ["SNAP_APP"], scenario="grow")
        self.expect(run, 0)
        with Image.open(os.path.join(self.folder, "movie", "grow.gif")) as movie:
            self.assertEqual(movie.size, (280, 140))
            durations = []
            for frame in range(movie.n_frames):
                movie.seek(frame)
                durations.append(movie.info["duration"])
        self.assertGreaterEqual(len(durations), 10)
        self.assertGreaterEqual(len(durations) * 1000 / sum(durations), 10, durations)

    def test_an_unwritable_picture_is_one_line_and_a_usage_error(self):
        with open(os.path.join(self.folder, "blocker"), "w") as file:
            file.write("a file, not a folder")
        blocked = os.path.join(self.folder, "blocker")
        for step in (["shot", "Snap", f"{blocked}/window.png"],
                     ["record", "Snap", f"{blocked}/movie.gif", "200"]):
            with self.subTest(step=step[0]):
                run = self.snap("--out", "run", *step, "--", os.environ["SNAP_APP"])
                self.expect(run, 4, f"cannot write {step[2]}: ", "; the run: 1 step met")
                self.assertNotIn("Traceback", run.errors)
                with open(os.path.join(self.folder, "run", "snap.json")) as file:
                    self.assertEqual(json.load(file)["status"], 4)

    def compare(self, *arguments):
        return subprocess.run([SNAP, "compare", *arguments], cwd=self.folder,
                              capture_output=True, text=True, timeout=60)


class Input(SnapTest):
    def test_clicks_land_in_centimetres_from_the_corner(self):
        run = self.snap("click", "Snap", "1", "2", "click", "Snap", "7.5", "3.5", "--",
                        os.environ["SNAP_APP"], scenario="clicks")
        self.expect(run, 0)
        # As the toolkit converts, truncating: 7.5 cm is pixel 262, which is 7.48571 cm.
        self.assertEqual(run.output(), "ready\nclick 1 2\nclick 7.48571 3.48571\n")

    def test_keys_are_typed_as_the_key_callback_names_them(self):
        keys = ["a", "A", "?", " ", "Left", "Return", "Escape", "BackSpace", "F1", "é"]
        run = self.snap("key", "Input", *keys, "--", os.environ["INPUT_CLIENT"])
        self.expect(run, 0)
        self.assertEqual(lines(run, "key "), [f"key {k}" for k in keys])
        self.assertEqual(lines(run, "up "), [f"up {k}" for k in keys])

    def test_a_drag_holds_the_button_from_one_point_to_the_other(self):
        run = self.snap("drag", "Input", "1", "1", "3", "2", "--", os.environ["INPUT_CLIENT"])
        self.expect(run, 0)
        lines = [line for line in run.output().splitlines() if not line.startswith("move ")]
        self.assertEqual(lines[0], "press 35 35")
        self.assertEqual(lines[-1], "release 105 70")
        self.assertGreaterEqual(len(lines), 4)
        self.assertTrue(all(line.startswith("drag ") for line in lines[1:-1]), lines)
        self.assertEqual(lines[-2], "drag 105 70")


    def test_clicks_drags_and_presses_take_the_middle_and_right_buttons(self):
        run = self.snap("click", "Snap", "1", "1", "right", "click", "Snap", "1", "1",
                        "drag", "Snap", "1", "1", "3", "2", "middle",
                        "press", "Snap", "2", "2", "right", "--", os.environ["SNAP_APP"],
                        scenario="buttons")
        self.expect(run, 0)
        said = lines(run, "press ", "click ")
        # The pressed button is let go when the steps end, and that is its click.
        self.assertEqual(said, ["press 3", "click 3", "press 1", "click 1", "press 2",
                                "click 2", "press 3", "click 3"])
        self.assertIn("drag 2", run.output().splitlines())

    def test_keys_beyond_ascii_reach_a_quillby_program_after_other_keys(self):
        keys = ["a", "é", "ж", "€", "b"]
        run = self.snap("click", "Snap", "1", "1", "key", "Snap", *keys, "--",
                        os.environ["SNAP_APP"], scenario="keys")
        self.expect(run, 0)
        self.assertEqual(lines(run, "key "), [f"key {k}" for k in keys])

    def test_a_held_key_stays_down_until_it_is_released(self):
        run = self.snap("hold", "Input", "Left", "sleep", "200", "key", "Input", "a",
                        "release", "Input", "Left", "hold", "Input", "b", "--",
                        os.environ["INPUT_CLIENT"])
        self.expect(run, 0)
        keys = lines(run, "key ", "up ")
        # Auto-repeat may press Left again while it is held; it is let go once, after "a".
        self.assertEqual([k for k in keys if k != "key Left"],
                         ["key a", "up a", "up Left", "key b", "up b"])
        self.assertEqual(keys[0], "key Left")

    def test_moves_and_wheel_steps_reach_the_window(self):
        run = self.snap("move", "Input", "1", "1", "move", "Input", "3", "2", "wheel", "Input",
                        "3", "wheel", "Input", "-2", "--", os.environ["INPUT_CLIENT"])
        self.expect(run, 0)
        self.assertEqual(lines(run, "move ", "wheel "),
                         ["move 35 35", "move 105 70"] + ["wheel 4"] * 3 + ["wheel 5"] * 2)


def lines(run, *kinds):
    """The lines of the program's output that begin with one of the kinds."""
    return [line for line in run.output().splitlines() if line.startswith(kinds)]


class Usage(SnapTest):
    def test_bad_command_lines_are_usage_errors(self):
        cases = [  # arguments, message
            (["wait", "Snap"], "no program: put it after --"),
            (["jump", "Snap", "--", "true"], '"jump" is not a step'),
            (["click", "Snap", "1", "1", "4", "--", "true"], '"4" is not a step'),
            (["click", "Snap", "1", "--", "true"], "takes TITLE X Y"),
            (["click", "Snap", "one", "1", "--", "true"], '"one" is not a number'),
            (["key", "Snap", "Lefty", "--", "true"], '"Lefty" is neither a character'),
            (["shot", "Snap", "picture.jpg", "--", "true"], "must end in .png"),
            (["--size", "big", "--", "true"], "--size takes WxHxD"),
            (["--timeout", "-1", "--", "true"], "--timeout takes a number of at least 0"),
            (["--script", "missing.txt", "--", "true"], "cannot read the script"),
            (["exit", "300", "--", "true"], "at most 255"),
            (["--env", "NOVALUE", "--", "true"], "--env takes NAME=VALUE"),
            (["--memory", "0", "--", "true"], "--memory must be more than 0"),
            (["--cpu", "many", "--", "true"], '--cpu takes a number, not "many"'),
            (["compare", "a.png"], "compare takes two pictures"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                run = self.snap(*arguments)
                self.assertEqual(run.status, 4, run)
                self.assertIn(message, run.errors)

    def test_help_describes_every_step(self):
        run = self.snap("--help")
        self.assertEqual(run.status, 0)
        for word in ("wait", "click", "drag", "press", "key", "hold", "release", "move", "wheel",
                     "sleep", "shot", "record", "ok", "close", "exit"):
            self.assertIn(f"\n  {word} ", run.summary)
        for command in ("compare", "report"):
            self.assertIn(f"quillby-snap {command} ", run.summary)


class WindowManager(SnapTest):
    def test_close_asks_through_the_window_manager(self):
        run = self.snap("--wm", "close", "Hello Quillby", "exit", "0", "--",
                        os.environ["SAMPLE"])
        self.expect(run, 0, "2 steps met; ended with status 0")

    def test_a_script_takes_one_step_a_line_with_titles_quoted(self):
        with open(os.path.join(self.folder, "steps"), "w") as script:
            script.write("# the greeting\nwait 'Hello Quillby'\n\n"
                         'shot "Hello Quillby" greeting.png  # its picture\n')
        run = self.snap("--wm", "--out", "run", "--script", "steps", "close",
                        "Hello Quillby", "--", os.environ["SAMPLE"])
        self.expect(run, 0, "3 steps met")
        self.assertTrue(os.path.isfile(os.path.join(self.folder, "run", "greeting.png")))
        self.assertEqual(run.output(out="run"), "")


class Titles(SnapTest):
    def test_a_title_is_matched_exactly_beyond_ascii_too(self):
        title = {"SNAP_TITLE": "Café crème"}
        found = self.snap("--timeout", "1", "wait", "Café crème", "--", os.environ["SNAP_APP"],
                          variables=title)
        near = self.snap("--timeout", "1", "wait", "Cafe creme", "--", os.environ["SNAP_APP"],
                         variables=title)
        self.expect(found, 0)
        self.expect(near, 1, '(viewable: "Café crème")')

    def test_a_title_beyond_latin1_is_found_by_its_utf8_name(self):
        title = {"SNAP_TITLE": "Grüße Привет"}
        found = self.snap("--timeout", "1", "wait", "Grüße Привет", "--", os.environ["SNAP_APP"],
                          variables=title)
        self.expect(found, 0)


class PageChecker(html.parser.HTMLParser):
    """Fails on an end tag that closes no open element or an element left open; collects
    the pictures' sources."""

    VOID = {"meta", "img", "br", "hr", "link", "input"}

    def __init__(self):
        super().__init__()
        self.open, self.problems, self.pictures, self.doctype = [], [], [], False

    def handle_decl(self, declaration):
        self.doctype = declaration.lower() == "doctype html"

    def handle_starttag(self, tag, attributes):
        if tag == "img":
            self.pictures.append(dict(attributes).get("src"))
        if tag not in self.VOID:
            self.open.append(tag)

    def handle_endtag(self, tag):
        if not self.open or self.open.pop() != tag:
            self.problems.append(f"</{tag}> at line {self.getpos()[0]}")


class Report(SnapTest):
    def test_the_report_is_valid_html_and_shows_every_picture(self):
        good = self.snap("--out", "good", "shot", "Snap", "window.png", "record", "Snap",
                         "grow.gif", "300", "--", os.environ["SNAP_APP"], scenario="grow")
        self.expect(good, 0)
        bad = self.snap("--out", "bad", "click", "Snap", "1", "1", "--",
                        os.environ["SNAP_APP"], scenario="crash-on-click")
        self.expect(bad, 3)
        missing = self.snap("--out", "missing", "wait", "Snap", "--", "./not-built")
        self.expect(missing, 4)
        result = subprocess.run([SNAP, "report", "good", "bad", "missing"], cwd=self.folder,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        checker = PageChecker()
        checker.feed(result.stdout)
        checker.close()
        self.assertTrue(checker.doctype)
        self.assertEqual(checker.problems, [])
        self.assertEqual(checker.open, [])
        self.assertEqual(len(checker.pictures), 2)
        formats = []
        for source in checker.pictures:
            self.assertTrue(source.startswith("data:image/"), source[:40])
            data = base64.b64decode(source.split(",", 1)[1])
            with Image.open(io.BytesIO(data)) as picture:
                formats.append(picture.format)
        self.assertEqual(formats, ["PNG", "GIF"])
        for text in ("crashed (SIGABRT)", "crashing", "no such program", "2 steps met"):
            self.assertIn(text, result.stdout)

    def test_the_report_counts_every_line_of_a_long_output(self):
        run = os.path.join(self.folder, "run")
        os.makedirs(run)
        with open(os.path.join(run, "snap.json"), "w") as file:
            json.dump({"program": ["chatty"], "status": 0, "summary": "1 step met",
                       "seconds": 1.0, "pictures": []}, file)
        with open(os.path.join(run, "stdout"), "w") as file:
            file.write("line\n" * 1_000_000)
        with open(os.path.join(run, "stderr"), "w") as file:
            file.write("one\n" * 11 + "no newline")
        result = subprocess.run([SNAP, "report", "run"], cwd=self.folder, capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("… (999990 more lines)", result.stdout)
        self.assertIn("… (2 more lines)", result.stdout)


def grading_example():
    """The shell commands of the guide's section on grading a class, verbatim."""
    guide = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "docs",
                         "snap.md")
    with open(guide) as file:
        text = file.read()
    section = text[text.index("## Grading a class"):]
    return section[section.index("```sh\n") + 6:section.index("```\n", section.index("```sh"))]


class GradingExample(SnapTest):
    """A class of 30: 27 greetings that behave, one that crashes, one that never ends when
    asked to close, and one that was never built."""

    def make_class(self):
        expected = {}
        for number in range(27):
            folder = os.path.join(self.folder, "class", f"student{number:02}")
            os.makedirs(folder)
            os.symlink(os.environ["SAMPLE"], os.path.join(folder, "greeting"))
            expected[folder] = 0
        scripts = {
            "crashes": "kill -SEGV $$",
            "hangs": 'SNAP_TITLE="Hello Quillby" QUILLBY_SCENARIO=hang exec ./snap_app',
        }
        for name, body in scripts.items():
            folder = os.path.join(self.folder, "class", name)
            os.makedirs(folder)
            # The sandbox shows a program its own folder only.
            shutil.copy(os.environ["SNAP_APP"], folder)
            program = os.path.join(folder, "greeting")
            with open(program, "w") as file:
                file.write(f"#!/bin/sh\n{body}\n")
            os.chmod(program, 0o755)
        expected[os.path.join(self.folder, "class", "crashes")] = 3
        expected[os.path.join(self.folder, "class", "hangs")] = 2
        os.makedirs(os.path.join(self.folder, "class", "not-built"))
        expected[os.path.join(self.folder, "class", "not-built")] = 4
        return expected

    def test_the_guide_grades_a_class_in_parallel(self):
        expected = self.make_class()
        reference = self.snap("--out", "reference", "shot", "Hello Quillby", "window.png", "--",
                              os.environ["SAMPLE"])
        self.expect(reference, 0)
        environment = dict(os.environ, PATH=os.path.dirname(SNAP) + os.pathsep +
                           os.environ["PATH"])
        environment.pop("DISPLAY", None)
        started = time.monotonic()
        result = subprocess.run(["sh", "-c", grading_example()], cwd=self.folder,
                                env=environment, capture_output=True, text=True, timeout=170)
        print(f"graded {len(expected)} programs in {time.monotonic() - started:.1f} s",
              file=sys.stderr)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.count("quillby-snap: "), len(expected), result.stdout)
        # The pictures that are not the reference's: none, another window's, never taken.
        differing = sorted(line.split(": ")[0] for line in result.stdout.splitlines()
                           if line.endswith(": the window is not the reference's"))
        self.assertEqual(differing, ["class/crashes", "class/hangs", "class/not-built"])
        for folder, status in expected.items():
            with open(os.path.join(folder, "run", "snap.json")) as file:
                self.assertEqual(json.load(file)["status"], status, folder)
        with open(os.path.join(self.folder, "class.html")) as file:
            page = file.read()
        checker = PageChecker()
        checker.feed(page)
        checker.close()
        self.assertEqual((checker.problems, checker.open), ([], []))
        self.assertEqual(len(checker.pictures), 28)  # all but the one never built


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
