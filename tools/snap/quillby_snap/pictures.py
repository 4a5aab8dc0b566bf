"""Pictures on disk: PNG shots, animated GIF recordings, the album of a run's pictures, and
the comparison of two shots."""

import dataclasses
import os
from collections.abc import Sequence
from typing import Any

from PIL import Image, ImageChops


def prepare(path: str) -> None:
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)


def save_png(picture: Image.Image, path: str) -> None:
    prepare(path)
    picture.save(path, format="PNG")


def save_gif(frames: Sequence[Image.Image], times: Sequence[float], path: str) -> None:
    """Frames taken at the given monotonic times (seconds); each shows until the next one."""
    prepare(path)
    durations = [max(10, round((later - earlier) * 1000))
                 for earlier, later in zip(times, times[1:])]
    durations.append(durations[-1] if durations else 100)
    frames[0].save(path, format="GIF", save_all=True, append_images=list(frames[1:]),
                   duration=durations, loop=0)


@dataclasses.dataclass(frozen=True)
class Kept:
    """A picture to write: a shot (PNG) of one frame, or a recording (GIF) with its times."""

    path: str
    frames: list[Image.Image]
    times: "list[float] | None" = None


class Album:
    """A run's pictures, kept during the run and written with the verdict once the program is
    gone; the paths of all it was asked for, and the shots of one colour."""

    def __init__(self, out: str) -> None:
        self.out = out
        self.paths: list[str] = []
        self.blank: list[str] = []
        self._kept: list[Kept] = []

    def _path(self, name: str) -> str:
        path = os.path.join(self.out, name)
        self.paths.append(os.path.abspath(path))
        return path

    def keep_shot(self, name: str, picture: Image.Image) -> None:
        if picture.getcolors(1) is not None:
            self.blank.append(name)
        self._kept.append(Kept(self._path(name), [picture]))

    def keep_recording(self, name: str, frames: list[Image.Image], times: list[float]) -> None:
        self._kept.append(Kept(self._path(name), frames, times))

    def write(self) -> list[str]:
        """Writes the pictures kept; what could not be written, as notes."""
        notes = []
        for kept in self._kept:
            try:
                if kept.times is None:
                    save_png(kept.frames[0], kept.path)
                else:
                    save_gif(kept.frames, kept.times, kept.path)
            except (OSError, ValueError) as problem:
                why = getattr(problem, "strerror", None) or problem
                notes.append(f"cannot write {kept.path}: {why}")
        self._kept = []
        return notes


def differences(first: Image.Image, second: Image.Image) -> tuple[int, Image.Image]:
    """How many pixels differ, and a mask (mode "1") of them over the larger of the two sizes;
    a pixel that only one picture has differs."""
    size = (max(first.width, second.width), max(first.height, second.height))
    planes = []
    for picture in (first, second):
        canvas = Image.new("RGBA", size, (0, 0, 0, 0))
        canvas.paste(picture.convert("RGBA"), (0, 0))
        planes.append(canvas)
    channels = ImageChops.difference(*planes).split()
    largest = channels[0]
    for channel in channels[1:]:
        largest = ImageChops.lighter(largest, channel)
    mask = largest.point(lambda value: 255 if value else 0).convert("1")
    return mask.histogram()[255], mask


# The colours a difference may be marked in, most visible first.
MARKERS = ((255, 0, 0), (255, 0, 255), (0, 255, 255), (255, 128, 0), (0, 255, 0), (0, 0, 255),
           (255, 255, 0), (128, 0, 255))


def colours(picture: Image.Image) -> set[tuple[int, int, int]]:
    # An RGB picture's colours are (R, G, B) tuples, whatever the stubs say of other modes.
    found: list[tuple[int, Any]] = picture.convert("RGB").getcolors(
        picture.width * picture.height) or []
    return {(int(r), int(g), int(b)) for _, (r, g, b) in found}


def marker(first: Image.Image, second: Image.Image) -> tuple[int, int, int]:
    """A colour neither picture uses, so that no marked pixel is taken for a drawn one: the
    first of MARKERS free in both, else any free one, else red."""
    used = colours(first) | colours(second)
    free = [c for c in MARKERS if c not in used] or [
        (r, g, b) for r in range(0, 256, 15) for g in range(0, 256, 15)
        for b in range(0, 256, 15) if (r, g, b) not in used and not r == g == b]
    return free[0] if free else MARKERS[0]


def difference_picture(first: Image.Image, second: Image.Image,
                       mask: Image.Image) -> Image.Image:
    """The first picture faded to grey, with the differing pixels in a colour neither picture
    uses (red where that is free)."""
    faded = Image.new("RGB", mask.size, "white")
    faded.paste(first.convert("L").convert("RGB"), (0, 0))
    faded = Image.blend(faded, Image.new("RGB", mask.size, "white"), 0.6)
    return Image.composite(Image.new("RGB", mask.size, marker(first, second)), faded, mask)


def compare(first_path: str, second_path: str, tolerance: int, diff_path: "str | None") -> int:
    """Prints the count; 0 when it is within the tolerance, 1 otherwise."""
    with Image.open(first_path) as first, Image.open(second_path) as second:
        first.load()
        second.load()
        count, mask = differences(first, second)
        sizes = ""
        if first.size != second.size:
            sizes = f" (sizes differ: {first.width}x{first.height} and " \
                    f"{second.width}x{second.height})"
        if diff_path:
            save_png(difference_picture(first, second, mask), diff_path)
    within = count <= tolerance
    print(f"{count} pixels differ{sizes}; tolerance {tolerance}: "
          f"{'the same' if within else 'different'}")
    return 0 if within else 1
