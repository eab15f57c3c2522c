"""Pausing and resuming a recording, by the button and by Control+Alt+P,
and the text frames inserted while paused, read back from GIF and .vrl
files with the tests' own decoders."""

import re
import time
import unittest

from PIL import ImageChops

from e2e_support import (CLOSE_BUTTON, FRAME_INTERVAL_MS, LOAD_SLACK_MS, INSERT, INSERT_ALPHA, INSERT_BUTTON,
                         INSERT_DIALOG_TITLE, INSERT_PROBLEM, INSERT_SECONDS, INSERT_TEXT, PANEL_PAUSE_HOTKEY, RECORD,
                         STATUS, RecorderCase, differing_box, screenshot, stream_pixels_to_image, wait_until,
                         window_settings, wine_path, x_window, xdotool)
from gif_decoding import read_gif
from scene_picture import scene_picture
from stream_decoding import read_stream



def changes(gif):
    """The GIF's frames without the one-pixel frames that repeat a picture on
    show for a second or more."""
    kept = gif.frames[:1]
    for frame in gif.frames[1:]:
        if (frame.width, frame.height) != (1, 1) or frame.canvas.tobytes() != kept[-1].canvas.tobytes():
            kept.append(frame)
    return kept


def picture_shown(image, candidates):
    """The scene picture among candidates that image shows, or None."""
    width, height = image.size
    for k in candidates:
        if differing_box(image, scene_picture(k, width, height)) is None:
            return k
    return None


def text_box(width, height, characters, lines=1, line=0):
    """Where a centred line of that many 8-pixel glyphs lies in a text
    frame: left, top, right, bottom."""
    left = (width - 8 * characters) // 2
    top = (height - 32 * lines) // 2 + 32 * line
    return left, top, left + 8 * characters, top + 8


def white_box(image):
    """The bounding box of the white pixels (to the stream's 16 bits)."""
    return image.convert("L").point(lambda v: 255 if v >= 240 else 0).getbbox()


def largest_difference(a, b):
    """The largest difference of any channel of any pixel."""
    return max(high for _, high in ImageChops.difference(a.convert("RGB"), b.convert("RGB")).getextrema())


def inside(box, outer):
    return box is not None and outer[0] <= box[0] and outer[1] <= box[1] and box[2] <= outer[2] and box[3] <= outer[3]


class PausingCase(RecorderCase):
    """A recorder over a still scene, with the wall time of every stretch
    spent in " [recording]" kept in recorded_ms."""

    def start(self, name, panel=None):
        # The last file's type comes first in the save dialog, whose default
        # extension would otherwise be added to a .vrl name.
        path = self.path(name)
        self.recorder_under_test = recorder = self.recorder(window_settings(120, 100, 420, 330,
                                                                            lastfn=wine_path(path)))
        self.capture = recorder.capture_rect()
        self.size = recorder.capture_size()
        self.scene_under_test = self.scene(self.capture)
        recorder.start_recording(path, panel)
        self.recorded_ms = 0.0
        self.resumed_at = time.monotonic()
        return recorder

    def pause(self, press=None):
        recorder = self.recorder_under_test
        self.recorded_ms += (time.monotonic() - self.resumed_at) * 1000
        (press or (lambda: recorder.click(RECORD)))()
        recorder.wait_title(lambda t: t.endswith(" - Vistrel [paused]"), "the pause")
        wait_until(lambda: recorder.state(INSERT)["visible"], "the Insert button")

    def resume(self, press=None, during_countdown=None):
        recorder = self.recorder_under_test
        (press or (lambda: recorder.click(RECORD)))()
        wait_until(lambda: re.match(r"PREROLL: [123] - .* - Vistrel$", recorder.title()),
                   "the countdown of the resumed recording")
        if during_countdown:
            during_countdown()
        recorder.wait_title(lambda t: t.endswith(" - Vistrel [recording]"), "the recording to resume")
        self.resumed_at = time.monotonic()
        self.assertFalse(recorder.state(INSERT)["visible"], "the Insert button stays after resuming")

    def press_hot_key(self):
        # Wine hands a hot key only to a process whose window has the keyboard.
        window = x_window(self.recorder_under_test.title())
        xdotool("windowactivate", "--sync", window)
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "ctrl+alt+p")

    def stop(self):
        self.recorded_ms += (time.monotonic() - self.resumed_at) * 1000
        self.recorder_under_test.stop()

    def hold_until_recorded(self, seconds):
        self.recorder_under_test.wait_recorded(seconds)

    def show_and_wait(self, picture):
        """Shows the scene picture and waits until the screen shows it."""
        self.scene_under_test.show(picture)
        expected = scene_picture(picture, *self.size)
        wait_until(lambda: differing_box(screenshot(self.capture), expected) is None, "picture %d on screen" % picture)

    # The insert dialog.
    def open_insert_dialog(self):
        recorder = self.recorder_under_test
        recorder.click(INSERT)
        dialog = wait_until(lambda: self.driver.window("find", INSERT_DIALOG_TITLE), "the insert dialog")
        # The dialog can be found before its controls are made and filled.
        wait_until(lambda: self.driver.window("control", dialog, CLOSE_BUTTON), "the dialog's controls")
        wait_until(lambda: self.driver.text(dialog, INSERT_ALPHA), "the dialog's boxes to be filled")
        return dialog

    def insert(self, dialog, text, seconds=None, alpha=None):
        """Fills the boxes and presses Insert; answers the count it shows then."""
        before = self.driver.text(dialog, INSERT_BUTTON)
        if seconds is not None:
            self.driver.call("settext", dialog, INSERT_SECONDS, seconds)
        if alpha is not None:
            self.driver.call("settext", dialog, INSERT_ALPHA, alpha)
        self.driver.call("settext", dialog, INSERT_TEXT, text)
        self.driver.call("command", dialog, INSERT_BUTTON)
        return wait_until(lambda: self.driver.text(dialog, INSERT_BUTTON) != before and
                          self.driver.text(dialog, INSERT_BUTTON), "the count to go up")

    def close_insert_dialog(self, dialog):
        self.driver.call("command", dialog, CLOSE_BUTTON)
        wait_until(lambda: self.driver.call("exists", dialog) == "0", "the insert dialog to close")

    def assert_total_is_recorded_time(self, total_ms, added_ms=0):
        expected = self.recorded_ms + added_ms
        self.assertAlmostEqual(total_ms, expected, delta=0.05 * self.recorded_ms + 2 * FRAME_INTERVAL_MS + 300,
                               msg="the file lasts %d ms, recorded %d ms plus %d inserted" %
                               (total_ms, self.recorded_ms, added_ms))


class PauseTest(PausingCase):

    def test_the_pause_and_its_countdown_are_not_in_the_file_nor_what_the_screen_showed_meanwhile(self):
        for way in ("button", "hot key"):
            with self.subTest(way=way):
                press = self.press_hot_key if way == "hot key" else None
                recorder = self.start("pause-%s.gif" % way.replace(" ", "-"), {PANEL_PAUSE_HOTKEY: True})
                self.hold_until_recorded(1)
                self.scene_under_test.show(5)
                self.hold_until_recorded(2)
                self.pause(press)
                self.assertEqual(recorder.text(RECORD), "[unpause]")
                # Changes while paused: one that is gone again before the
                # resume, and one that is still there.
                self.show_and_wait(20)
                # The pause's own length, not a wait for anything: ticks keep
                # coming meanwhile and must capture nothing.
                time.sleep(1.0)
                self.show_and_wait(30)
                self.resume(press)
                self.assertEqual(recorder.text(RECORD), "[pause]")
                # The recorded time goes on from where the pause left it.
                shown = recorder.recorded_seconds()
                self.assertIn(shown, (2, 3))
                self.hold_until_recorded(shown + 1)
                self.stop()

                gif = read_gif(self.path("pause-%s.gif" % way.replace(" ", "-")))
                pictures = [picture_shown(frame.canvas, (0, 5, 20, 30)) for frame in changes(gif)]
                self.assertEqual(pictures, [0, 5, 30])
                total_ms = sum(frame.delay_cs * 10 for frame in gif.frames)
                self.assert_total_is_recorded_time(total_ms)
                recorder.quit()


    def test_a_hot_key_held_by_another_recorder_is_told_on_the_status_line_and_the_button_still_pauses(self):
        holder = self.recorder(window_settings(900, 100, 360, 260, lastfn=wine_path(self.path("holder.gif"))))
        holder.start_recording(self.path("holder.gif"), {PANEL_PAUSE_HOTKEY: True})
        recorder = self.start("second.gif", {PANEL_PAUSE_HOTKEY: True})
        wait_until(lambda: "Control+Alt+P is held by another program" in recorder.text(STATUS),
                   "the status line to tell of the key")
        self.assertNotIn("held by another program", holder.text(STATUS))
        self.hold_until_recorded(1)
        self.pause()
        self.show_and_wait(5)
        self.resume()
        self.assertIn("held by another program", recorder.text(STATUS))
        self.hold_until_recorded(recorder.recorded_seconds() + 1)
        self.stop()
        gif = read_gif(self.path("second.gif"))
        self.assertEqual([picture_shown(frame.canvas, (0, 5)) for frame in gif.frames], [0, 5])
        holder.stop()

    def test_the_hot_key_does_nothing_with_its_option_off(self):
        recorder = self.start("no-hot-key.gif", {PANEL_PAUSE_HOTKEY: False})
        self.press_hot_key()
        # Time enough for the key to arrive: the recording goes on.
        self.hold_until_recorded(recorder.recorded_seconds() + 1)
        self.assertTrue(recorder.title().endswith(" - Vistrel [recording]"), recorder.title())
        self.stop()


class InsertDialogTest(PausingCase):

    def test_a_dialog_left_open_by_the_hot_key_s_resume_inserts_nothing_and_leaves_the_countdown_out(self):
        recorder = self.start("late.gif", {PANEL_PAUSE_HOTKEY: True})
        self.hold_until_recorded(1)
        self.pause()
        dialog = self.open_insert_dialog()

        def insert_and_close():
            self.driver.call("settext", dialog, INSERT_SECONDS, "1")
            self.driver.call("settext", dialog, INSERT_TEXT, "LATE")
            self.driver.call("command", dialog, INSERT_BUTTON)
            self.close_insert_dialog(dialog)

        self.resume(self.press_hot_key, during_countdown=insert_and_close)
        self.assertLessEqual(recorder.recorded_seconds(), 2)
        self.hold_until_recorded(recorder.recorded_seconds() + 1)
        self.stop()
        gif = read_gif(self.path("late.gif"))
        self.assertEqual({picture_shown(frame.canvas, (0,)) for frame in gif.frames}, {0})
        # Closing the dialog during the countdown did not start the clock early.
        self.assert_total_is_recorded_time(sum(frame.delay_cs * 10 for frame in gif.frames))

    def test_the_boxes_keep_their_values_rounded_and_the_count_lasts_until_the_resume(self):
        self.start("boxes.gif")
        self.hold_until_recorded(1)
        self.pause()
        text = self.driver.text
        dialog = self.open_insert_dialog()
        self.assertEqual((text(dialog, INSERT_SECONDS), text(dialog, INSERT_ALPHA), text(dialog, INSERT_BUTTON)),
                         ("1.8", "0.5", "Insert (0)"))
        self.assertEqual(self.insert(dialog, "A", seconds="0.66", alpha="1"), "Insert (1)")
        # The boxes keep what was typed, the text box is emptied for the next frame.
        self.assertEqual((text(dialog, INSERT_SECONDS), text(dialog, INSERT_ALPHA), text(dialog, INSERT_TEXT)),
                         ("0.66", "1", ""))
        self.close_insert_dialog(dialog)

        # Reopened in the same pause: the values in effect, one decimal; the
        # count goes on.
        dialog = self.open_insert_dialog()
        self.assertEqual((text(dialog, INSERT_SECONDS), text(dialog, INSERT_ALPHA), text(dialog, INSERT_BUTTON),
                          text(dialog, INSERT_TEXT)), ("0.7", "1.0", "Insert (1)", ""))
        # Durations that are no number, negative or too long insert nothing
        # and say why; the close posted after them shows the count they left.
        for typed in ("abc", "-3", "99999", "0"):
            self.driver.call("settext", dialog, INSERT_SECONDS, typed)
            self.driver.call("settext", dialog, INSERT_TEXT, "not inserted")
            self.driver.call("command", dialog, INSERT_BUTTON)
            word = 'The duration takes seconds from 0.1 to 3600, not "%s".' % typed
            wait_until(lambda: text(dialog, INSERT_PROBLEM) == word, "the word on %s" % typed)
        # Posted after the Inserts, the close comes after them.
        self.close_insert_dialog(dialog)
        dialog = self.open_insert_dialog()
        self.assertEqual((text(dialog, INSERT_SECONDS), text(dialog, INSERT_BUTTON), text(dialog, INSERT_PROBLEM)),
                         ("0.7", "Insert (1)", ""))
        self.assertEqual(self.insert(dialog, "", seconds="1"), "Insert (2)")
        self.close_insert_dialog(dialog)

        self.resume()
        shown = self.recorder_under_test.recorded_seconds()
        self.hold_until_recorded(shown + 1)
        self.pause()
        dialog = self.open_insert_dialog()
        self.assertEqual((text(dialog, INSERT_SECONDS), text(dialog, INSERT_ALPHA), text(dialog, INSERT_BUTTON)),
                         ("1.0", "1.0", "Insert (0)"))
        self.close_insert_dialog(dialog)
        self.stop()

        # The first frame was written when the second was inserted, with
        # exactly its duration; both are black (alpha 1), the first with
        # its letter, the second, without text, black all over.
        gif = read_gif(self.path("boxes.gif"))
        width, height = self.size
        pictures = [picture_shown(frame.canvas, (0,)) for frame in changes(gif)]
        self.assertEqual(pictures, [0, None, None, 0], "the frames: %s" % pictures)
        letter, empty = gif.frames[1], gif.frames[2]
        self.assertEqual(letter.delay_cs, 66)
        self.assertTrue(inside(white_box(letter.canvas), text_box(width, height, 1)), white_box(letter.canvas))
        self.assertEqual({colour for _, colour in letter.canvas.getcolors()}, {(0, 0, 0), (255, 255, 255)})
        self.assertEqual(empty.canvas.getcolors(), [(width * height, (0, 0, 0))])
        self.assertGreaterEqual(empty.delay_cs, 100)
        self.assertLessEqual(empty.delay_cs * 10, 1000 + FRAME_INTERVAL_MS + LOAD_SLACK_MS)


    def test_enter_starts_a_new_line_in_the_text_and_inserts_from_the_duration_box(self):
        self.start("enter.gif")
        self.hold_until_recorded(1)
        self.pause()
        dialog = self.open_insert_dialog()
        self.driver.call("settext", dialog, INSERT_SECONDS, "1.2")
        self.driver.call("settext", dialog, INSERT_ALPHA, "-1")
        # Typed as a user would, into the text box, which has the focus.
        xdotool("windowactivate", "--sync", x_window(INSERT_DIALOG_TITLE))
        xdotool("type", "AB")
        xdotool("key", "Return")
        xdotool("type", "CDEF")
        wait_until(lambda: self.driver.text(dialog, INSERT_TEXT) == "AB\r\nCDEF", "the two lines in the text box")
        self.assertEqual(self.driver.text(dialog, INSERT_BUTTON), "Insert (0)")
        # The next tab stop is the duration box.
        xdotool("key", "Tab")
        xdotool("key", "Return")
        wait_until(lambda: self.driver.text(dialog, INSERT_BUTTON) == "Insert (1)", "Enter to insert the frame")
        self.assertEqual(self.driver.text(dialog, INSERT_TEXT), "")
        self.close_insert_dialog(dialog)
        self.resume()
        self.hold_until_recorded(self.recorder_under_test.recorded_seconds() + 1)
        self.stop()

        gif = read_gif(self.path("enter.gif"))
        width, height = self.size
        self.assertEqual([picture_shown(frame.canvas, (0,)) for frame in changes(gif)], [0, None, 0])
        text = gif.frames[1].canvas
        self.assertEqual({colour for _, colour in text.getcolors()}, {(0, 0, 0), (255, 255, 255)})
        # Two lines in 32-pixel slots, the pair centred, each line centred.
        first, second = text_box(width, height, 2, lines=2, line=0), text_box(width, height, 4, lines=2, line=1)
        for box in (first, second):
            self.assertIsNotNone(white_box(text.crop(box)), "no text in %s" % (box,))
        outside = text.copy()
        outside.paste((0, 0, 0), first)
        outside.paste((0, 0, 0), second)
        self.assertIsNone(white_box(outside), "text outside the two lines' places")
        self.assertGreaterEqual(gif.frames[1].delay_cs, 120)
        self.assertLessEqual(gif.frames[1].delay_cs * 10, 1200 + FRAME_INTERVAL_MS + LOAD_SLACK_MS)


class InsertedFramesTest(PausingCase):

    def insert_two_frames(self, name, second_alpha):
        """Records, and in one pause inserts HELLO for 1.5 s darkened by 0.5,
        then BYE for 0.7 s with second_alpha."""
        self.start(name)
        self.hold_until_recorded(1)
        self.pause()
        dialog = self.open_insert_dialog()
        self.insert(dialog, "HELLO", seconds="1.5", alpha="0.5")
        self.insert(dialog, "BYE", seconds="0.7", alpha=second_alpha)
        self.close_insert_dialog(dialog)
        self.resume()
        shown = self.recorder_under_test.recorded_seconds()
        self.hold_until_recorded(shown + 1)
        self.stop()

    def assert_darkened_text_frame(self, picture, tolerance):
        """HELLO in white over the scene at half brightness, each channel
        within tolerance."""
        width, height = self.size
        box = text_box(width, height, 5)
        self.assertTrue(inside(white_box(picture), box), "white at %s, outside %s" % (white_box(picture), box))
        darkened = scene_picture(0, width, height).point(lambda v: v // 2)
        outside = picture.copy()
        outside.paste((0, 0, 0), box)
        darkened.paste((0, 0, 0), box)
        self.assertLessEqual(largest_difference(outside, darkened), tolerance)

    def test_inserted_frames_enter_the_gif_with_their_durations(self):
        self.insert_two_frames("insert.gif", second_alpha="-1")
        gif = read_gif(self.path("insert.gif"))
        width, height = self.size
        pictures = [picture_shown(frame.canvas, (0,)) for frame in changes(gif)]
        self.assertEqual(pictures, [0, None, None, 0], "the frames: %s" % pictures)
        hello, bye = gif.frames[1], gif.frames[2]
        self.assert_darkened_text_frame(hello.canvas, 2)
        # Written when BYE replaced it: exactly its duration.
        self.assertEqual(hello.delay_cs, 150)
        # A negative alpha: a plain black frame, like the title.
        self.assertEqual({colour for _, colour in bye.canvas.getcolors()}, {(0, 0, 0), (255, 255, 255)})
        self.assertTrue(inside(white_box(bye.canvas), text_box(width, height, 3)), white_box(bye.canvas))
        # BYE stays until the first frame after the countdown.
        self.assertGreaterEqual(bye.delay_cs, 70)
        self.assertLessEqual(bye.delay_cs * 10, 700 + FRAME_INTERVAL_MS + LOAD_SLACK_MS)
        self.assert_total_is_recorded_time(sum(frame.delay_cs * 10 for frame in gif.frames), 2200)

    def test_inserted_frames_enter_the_stream_twice_each_with_the_pause_gap_once(self):
        self.insert_two_frames("insert.vrl", second_alpha="0.5")
        stream = read_stream(self.path("insert.vrl"))
        width, height = self.size
        self.assertTrue(stream.complete)
        self.assertEqual((stream.width, stream.height), (width, height))
        pictures = [stream_pixels_to_image(frame.pixels, width, height) for frame in stream.frames]
        kinds = ["scene" if picture_shown(picture, (0,)) == 0 else "text" for picture in pictures]
        first = kinds.index("text")
        self.assertEqual(kinds[first:first + 4], ["text"] * 4)
        self.assertEqual(kinds[:first] + kinds[first + 4:], ["scene"] * (len(kinds) - 4), "the frames: %s" % kinds)
        self.assertGreater(first, 0)

        hello, hello_end, bye, bye_end = pictures[first:first + 4]
        self.assertEqual(stream.frames[first].pixels, stream.frames[first + 1].pixels)
        self.assertEqual(stream.frames[first + 2].pixels, stream.frames[first + 3].pixels)
        # Five bits of red and blue, six of green.
        self.assert_darkened_text_frame(hello, 8)
        self.assertTrue(inside(white_box(bye), text_box(width, height, 3)), white_box(bye))

        delays = [frame.delay for frame in stream.frames]
        self.assertTrue(all(delay >= 0 for delay in delays), delays)
        # Each appears at once and ends after its duration; the time the
        # last captured frame had been on show when the pause began goes
        # with the first inserted frame only.
        self.assertEqual((delays[first], delays[first + 2], delays[first + 3]), (0, 0, 700))
        self.assertGreaterEqual(delays[first + 1], 1500)
        self.assertLessEqual(delays[first + 1], 1500 + FRAME_INTERVAL_MS + LOAD_SLACK_MS)
        # The first frame after the countdown comes one frame interval in.
        self.assertLessEqual(delays[first + 4], FRAME_INTERVAL_MS + LOAD_SLACK_MS)
        self.assert_total_is_recorded_time(sum(delays), 2200)


if __name__ == "__main__":
    unittest.main()
