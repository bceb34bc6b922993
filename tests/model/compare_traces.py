"""Compare the program's trace of a headless run with the model's.

Usage: compare_traces.py PROGRAM_TRACE MODEL_TRACE FRAMES MIN_SHOWS

Both traces must hold FRAMES lines and agree on every field of every frame.
On the first difference it prints the frame, the field and both values (for
the tiles, the first tile that differs) and exits with 1.  It also counts
the complete shows in the program's trace, a picture that was chosen,
gathered, assembled, scattered and ended, and fails when there are fewer
than MIN_SHOWS, so that a run in which no show happens cannot pass unseen.
"""

import json
import sys


def first_difference(program, model):
    """The first field in which two trace lines differ, with a description."""
    for key in program.keys() | model.keys():
        if key not in program or key not in model:
            where = 'program' if key not in program else 'model'
            return key, f'missing in the {where} trace'
        if program[key] == model[key]:
            continue
        if key == 'tiles' and len(program[key]) == len(model[key]):
            for tile, (got, want) in enumerate(zip(program[key], model[key])):
                if got != want:
                    return key, f'tile {tile}: program {got}, model {want}'
        return key, f'program {program[key]}, model {model[key]}'
    return None


class ShowCounter:
    """Counts pictures that went through every phase up to their end."""

    def __init__(self):
        self.complete = []
        self.emoji = -1
        self.phases = []

    def add(self, line):
        emoji = line['currentEmoji']
        if emoji == -1:
            if self.emoji != -1 and self.phases == [0, 1, 2]:
                self.complete.append(self.emoji)
            self.phases = []
        elif not self.phases or self.phases[-1] != line['phase']:
            self.phases.append(line['phase'])
        self.emoji = emoji


def main(program_path, model_path, frames, min_shows):
    shows = ShowCounter()
    with open(program_path) as program_file, open(model_path) as model_file:
        program_lines = program_file.readlines()
        model_lines = model_file.readlines()
    for name, lines in (('program', program_lines), ('model', model_lines)):
        if len(lines) != frames:
            print(f'the {name} trace has {len(lines)} lines, not {frames}')
            return 1
    for frame, (program_text, model_text) in enumerate(zip(program_lines,
                                                           model_lines)):
        program = json.loads(program_text)
        model = json.loads(model_text)
        difference = first_difference(program, model)
        if difference:
            field, detail = difference
            print(f'frame {frame} (clock {model["clock"]}), field {field}: '
                  f'{detail}')
            return 1
        shows.add(program)
    if len(shows.complete) < min_shows:
        print(f'only {len(shows.complete)} complete shows, '
              f'expected at least {min_shows}')
        return 1
    print(f'{frames} frames agree; complete shows of pictures {shows.complete}')
    return 0


if __name__ == '__main__':
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])))
