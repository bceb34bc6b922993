"""A second, independent model of the saver's scene, written in Python.

It replays what the headless host does for `tazuneko --render N`: the
window is created, the first frame is painted, then every further frame is
one timer tick followed by one paint.  The clock that paint i sees is
T0 + i // F whole seconds.  After every paint it writes one JSON line with
the same keys as the program's --trace output, so the two traces can be
compared field by field.

Nothing is drawn: the model keeps only the state that the trace shows and
the random draws that decide it.
"""

import argparse
import configparser
import json
import os
import sys

from layouts import PICTURES

FREE, CLAIMED, PLACED = -1, -2, -3
GATHERING, ASSEMBLED, SCATTERING = 0, 1, 2

POOL_SIZE = 300
ACTIVE_TILES = 225
TILE_WIDTH = 24
TILE_HEIGHT = 24

# Runs of tiles that carry the same glyph: (first tile, last tile, glyph).
TILE_GLYPH_RUNS = [
    (0, 1, 4), (2, 2, 48), (3, 3, 36), (4, 4, 5), (5, 5, 43), (6, 6, 36),
    (7, 7, 49), (8, 8, 48), (9, 9, 37), (10, 10, 6), (11, 11, 38),
    (12, 12, 49), (13, 34, 24), (35, 38, 48), (39, 42, 49), (43, 44, 39),
    (45, 45, 40), (46, 46, 76), (47, 47, 33), (48, 49, 21), (50, 50, 77),
    (51, 53, 11), (54, 54, 78), (55, 56, 79), (57, 58, 80), (59, 59, 42),
    (60, 60, 24), (61, 67, 50), (68, 68, 37), (69, 70, 44), (71, 71, 6),
    (72, 73, 51), (74, 75, 28), (76, 76, 52), (77, 80, 6), (81, 84, 53),
    (85, 88, 33), (89, 90, 44), (91, 93, 6), (94, 96, 54), (97, 101, 31),
    (102, 102, 45), (103, 104, 32), (105, 105, 46), (106, 106, 34),
    (107, 107, 35), (108, 108, 23), (109, 109, 43), (110, 112, 9),
    (113, 113, 55), (114, 115, 33), (116, 131, 15), (132, 132, 13),
    (133, 134, 49), (135, 138, 56), (139, 140, 41), (141, 141, 51),
    (142, 142, 28), (143, 143, 38), (144, 144, 57), (145, 145, 58),
    (146, 146, 59), (147, 147, 60), (148, 148, 55), (149, 149, 61),
    (150, 150, 62), (151, 152, 11), (153, 154, 63), (155, 158, 55),
    (159, 163, 13), (164, 164, 51), (165, 165, 28), (166, 166, 1),
    (167, 167, 26), (168, 170, 64), (171, 172, 65), (173, 173, 66),
    (174, 174, 67), (175, 175, 68), (176, 176, 10), (177, 180, 49),
    (181, 185, 11), (186, 187, 54), (188, 189, 42), (190, 190, 7),
    (191, 191, 14), (192, 193, 12), (194, 194, 16), (195, 195, 65),
    (196, 197, 37), (198, 198, 54), (199, 199, 2), (200, 200, 54),
    (201, 201, 3), (202, 202, 18), (203, 203, 19), (204, 204, 65),
    (205, 205, 7), (206, 207, 29), (208, 208, 22), (209, 212, 65),
    (213, 214, 13), (215, 215, 30), (216, 216, 69), (217, 217, 70),
    (218, 218, 71), (219, 219, 72), (220, 220, 73), (221, 221, 34),
    (222, 222, 74), (223, 223, 75), (224, 224, 20),
]

# Glyphs whose bitmap is 12 pixels wide; all others are 24 pixels wide.
NARROW_GLYPHS = set(range(36, 50)) | {64, 68}


def tile_glyphs():
    glyphs = [-1] * ACTIVE_TILES
    for first, last, glyph in TILE_GLYPH_RUNS:
        for tile in range(first, last + 1):
            glyphs[tile] = glyph
    return glyphs


def bitmap_width(glyph):
    return 12 if glyph in NARROW_GLYPHS else 24


def picture_cells(emoji):
    """The filled cells of one picture in row order, as (row, column, tile)."""
    rows = PICTURES[emoji]
    return [(row, col, tile)
            for row in sorted(rows)
            for col, tile in rows[row]]


def div(a, b):
    """Integer division that truncates toward zero, as the program divides."""
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


class Rand:
    """The platform's linear congruential generator behind srand and rand."""

    def __init__(self):
        self.seed = 1

    def srand(self, seed):
        self.seed = seed % 2**32

    def rand(self):
        self.seed = (self.seed * 214013 + 2531011) % 2**32
        return (self.seed >> 16) & 0x7FFF


class Scene:
    def __init__(self, width, height, settings):
        self.rng = Rand()
        self.width = width
        self.height = height
        red, green, blue = settings['RGBR'], settings['RGBG'], settings['RGBB']
        self.pattern = settings['DSP']
        self.current_colour = [red, green, blue]
        self.target_colour = [red, green, blue]
        self.random_colour = red == 128
        self.next_in_order = 0
        self.current_emoji = -1
        self.phase = GATHERING
        self.all_done = False
        self.hold_frames = 0
        self.caption_x = 0
        self.caption_y = 0
        self.bob_offset = 0
        self.bob_step = -2
        self.x = [-1] * POOL_SIZE
        self.y = [-1] * POOL_SIZE
        self.state = [FREE] * POOL_SIZE
        self.vx = [0] * POOL_SIZE
        self.vy = [0] * POOL_SIZE
        self.step_width = [bitmap_width(g) for g in tile_glyphs()]
        self.place_tiles()

    def place_tiles(self):
        w, h = self.width, self.height
        right, bottom = w - TILE_WIDTH, h - TILE_HEIGHT
        for tile in range(ACTIVE_TILES):
            side = self.rng.rand() % 4
            a = self.rng.rand() % right
            b = self.rng.rand() % bottom
            self.x[tile], self.y[tile] = [(a, 0), (right, b),
                                          (a, bottom), (0, b)][side]

    # One timer tick: the wobble moves and turns at its ends.
    def timer_tick(self):
        self.bob_offset += self.bob_step
        if self.bob_offset < -6 or self.bob_offset > 4:
            self.bob_step = -self.bob_step

    # One paint: re-seed from the clock, then the three steps of a frame.
    def paint(self, clock):
        self.rng.srand(clock)
        self.fade_background()
        self.run_border()
        self.step_show_cycle()

    def fade_background(self):
        for channel in range(3):
            current = self.current_colour[channel]
            target = self.target_colour[channel]
            if current == target:
                continue
            if abs(current - target) <= 10:
                self.current_colour[channel] = target
            elif current < target:
                self.current_colour[channel] = current + 8
            else:
                self.current_colour[channel] = current - 8

    def run_border(self):
        right = self.width - TILE_WIDTH
        bottom = self.height - TILE_HEIGHT
        for tile in range(ACTIVE_TILES):
            if self.state[tile] != FREE:
                continue
            step = self.rng.rand() % self.step_width[tile] + 5
            x, y = self.x[tile], self.y[tile]
            if x == 0:
                y -= step
                if y < 0:
                    y, x = 0, 1
            elif y == 0:
                x += step
                if x > right:
                    x, y = right, 1
            elif x == right:
                y += step
                if y > bottom:
                    y, x = bottom, right - 1
            else:
                x -= step
                if x < 0:
                    x, y = 0, bottom - 1
            self.x[tile], self.y[tile] = x, y

    def step_show_cycle(self):
        if self.current_emoji == -1:
            self.choose_emoji()
            return
        if self.phase == SCATTERING:
            self.scatter_pass()
        else:
            self.gather_pass()
        if self.all_done:
            self.end_show()
        elif self.phase == ASSEMBLED:
            self.assembled_step()
        elif self.phase == SCATTERING:
            self.draw_caption()

    def choose_emoji(self):
        if self.rng.rand() % 2 == 0:
            return
        if self.pattern == 1:
            emoji = self.rng.rand() % 33
        else:
            emoji = self.next_in_order
            self.next_in_order = 0 if emoji == 32 else emoji + 1
        if self.random_colour:
            self.choose_random_background()
        for _, _, tile in picture_cells(emoji):
            self.state[tile] = CLAIMED
        self.current_emoji = emoji

    def choose_random_background(self):
        def level():
            return min((self.rng.rand() % 3) * 128, 255)
        red = level()
        green = level()
        blue = 0 if red == 255 and green == 255 else level()
        self.target_colour = [red, green, blue]

    def gather_pass(self):
        self.all_done = False
        self.phase = ASSEMBLED
        for row, col, tile in picture_cells(self.current_emoji):
            target_x = div(TILE_WIDTH, 2) * col + div(self.width, 2) - 5 * TILE_WIDTH
            target_y = (row - 4) * TILE_HEIGHT + div(self.height, 2)
            if self.caption_x == 0:
                self.caption_x = target_x
            self.x[tile] = approach(self.x[tile], target_x)
            self.y[tile] = approach(self.y[tile], target_y)
            if self.x[tile] == target_x and self.y[tile] == target_y:
                self.state[tile] = PLACED
            else:
                self.phase = GATHERING

    def assembled_step(self):
        self.draw_caption()
        limit = div(self.height, 2) - 5 * TILE_HEIGHT
        if self.caption_y <= limit:
            return
        self.hold_frames += 1
        if self.hold_frames < 10:
            self.caption_y -= 10
            return
        self.hold_frames = 0
        self.phase = SCATTERING
        for tile in range(POOL_SIZE):
            self.vx[tile] = velocity(self.rng.rand())
            self.vy[tile] = velocity(self.rng.rand())

    def scatter_pass(self):
        self.all_done = True
        right = self.width - TILE_WIDTH
        bottom = self.height - TILE_HEIGHT
        for _, _, tile in picture_cells(self.current_emoji):
            x = min(max(self.x[tile] + self.vx[tile], 0), right)
            y = min(max(self.y[tile] + self.vy[tile], 0), bottom)
            self.x[tile], self.y[tile] = x, y
            if x == 0 or y == 0 or x == right or y == bottom:
                self.state[tile] = FREE
                self.vx[tile] = self.vy[tile] = 0
            else:
                self.all_done = False

    # The caption's drawing is not modelled; only its descent is.
    def draw_caption(self):
        self.caption_y += 10

    def end_show(self):
        self.phase = GATHERING
        self.current_emoji = -1
        self.caption_y = 0
        self.bob_offset = 0
        self.hold_frames = 0
        self.caption_x = 0

    def trace_line(self, frame, clock):
        return {
            'frame': frame,
            'clock': clock,
            'currentEmoji': self.current_emoji,
            'phase': self.phase,
            'holdFrames': self.hold_frames,
            'captionX': self.caption_x,
            'captionY': self.caption_y,
            'bobOffset': self.bob_offset,
            'bobStep': self.bob_step,
            'nextInOrder': self.next_in_order,
            'currentColour': list(self.current_colour),
            'targetColour': list(self.target_colour),
            'tiles': [[self.x[t], self.y[t], self.state[t]]
                      for t in range(ACTIVE_TILES)],
        }


def approach(position, target):
    """One step of a gathering tile on one axis: 10 pixels, or onto the target."""
    if position < target - 10:
        return position + 10
    if position > target + 10:
        return position - 10
    return target


def velocity(r):
    d = r % 10
    return d - 10 if d <= 4 else d


def read_settings():
    """The five settings as the saver reads them, with their defaults."""
    settings = {'DSP': 1, 'RGBR': 0, 'RGBG': 0, 'RGBB': 0, 'COMM': 0}
    folder = os.environ.get('XDG_CONFIG_HOME',
                            os.path.join(os.path.expanduser('~'), '.config'))
    parser = configparser.ConfigParser()
    parser.optionxform = str
    parser.read(os.path.join(folder, 'Tazuneko.ini'), encoding='latin-1')
    if parser.has_section('Tazuneko'):
        for key in settings:
            if parser.has_option('Tazuneko', key):
                settings[key] = int(parser.get('Tazuneko', key))
    return settings


def render(frames, width, height, clock0, fps, settings):
    """Yield the trace line of every frame of a headless run."""
    scene = Scene(width, height, settings)
    for frame in range(frames):
        if frame > 0:
            scene.timer_tick()
        clock = clock0 + frame // fps
        scene.paint(clock)
        yield scene.trace_line(frame, clock)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--render', type=int, required=True, metavar='N')
    parser.add_argument('--size', required=True, metavar='WxH')
    parser.add_argument('--clock', type=int, required=True, metavar='T0')
    parser.add_argument('--fps', type=int, required=True, metavar='F')
    parser.add_argument('--trace', required=True, metavar='FILE')
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.lower().split('x'))
    with open(args.trace, 'w') as out:
        for line in render(args.render, width, height, args.clock, args.fps,
                           read_settings()):
            out.write(json.dumps(line) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
