"""Pictures on disk: PNG shots, animated GIF recordings and the comparison of two shots."""

import os

from PIL import Image, ImageChops


def prepare(path):
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)


def save_png(picture, path):
    prepare(path)
    picture.save(path, format="PNG")


def save_gif(frames, times, path):
    """Frames taken at the given monotonic times (seconds); each shows until the next one."""
    prepare(path)
    durations = [max(10, round((later - earlier) * 1000))
                 for earlier, later in zip(times, times[1:])]
    durations.append(durations[-1] if durations else 100)
    frames[0].save(path, format="GIF", save_all=True, append_images=frames[1:],
                   duration=durations, loop=0)


def differences(first, second):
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


def difference_picture(first, mask):
    """The first picture faded to grey, with the differing pixels in red."""
    faded = Image.new("RGB", mask.size, "white")
    faded.paste(first.convert("L").convert("RGB"), (0, 0))
    faded = Image.blend(faded, Image.new("RGB", mask.size, "white"), 0.6)
    return Image.composite(Image.new("RGB", mask.size, (255, 0, 0)), faded, mask)


def compare(first_path, second_path, tolerance, diff_path):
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
            save_png(difference_picture(first, mask), diff_path)
    within = count <= tolerance
    print(f"{count} pixels differ{sizes}; tolerance {tolerance}: "
          f"{'the same' if within else 'different'}")
    return 0 if within else 1
