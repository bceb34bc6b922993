#!/usr/bin/env bash
# The XScreenSaver settings file of the hack: it validates against
# the schema of the daemon's hack settings files, and read the way xscreensaver-settings reads it (the
# <command> arguments, then the arg-set of the option chosen in every widget,
# in document order) it offers the order, the background and the comments,
# adds nothing to "tazuneko --root" with every default, and every command
# line it can build is one the program accepts and follows.
set -euo pipefail

binary=${TAZUNEKO:?TAZUNEKO must name the tazuneko binary}
source_dir=${TAZUNEKO_SOURCE_DIR:?TAZUNEKO_SOURCE_DIR must name the source folder}
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
config=$source_dir/resources/xscreensaver/tazuneko.xml
schema=$source_dir/tests/e2e/data/hack-config.xsd
make_scratch xscreensaver-config
work=$scratch
export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"

xmllint --noout --schema "$schema" "$config"

# One line per choice: widget id, option id (or "on"/"off"), the command line.
python3 - "$config" >"$work/choices" <<'EOF'
import shlex
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "screensaver" and root.get("name") == "tazuneko", "not the tazuneko hack"
command = [root.get("name")]
for element in root.iter("command"):
    command += shlex.split(element.get("arg", ""))

widgets = []  # (id, [(choice, args)]), the default choice first
for element in root.iter():
    if element.tag == "select":
        options = [(option.get("id"), shlex.split(option.get("arg-set", ""))) for option in element.iter("option")]
        defaults = [option for option in options if not option[1]]
        assert len(defaults) == 1, f"select {element.get('id')} needs exactly one option without arg-set"
        widgets.append((element.get("id"), defaults + [option for option in options if option[1]]))
    elif element.tag == "boolean":
        widgets.append((element.get("id"), [("off", shlex.split(element.get("arg-unset", ""))),
                                            ("on", shlex.split(element.get("arg-set", "")))]))

def line(chosen):
    args = list(command)
    for index, (_, choices) in enumerate(widgets):
        args += choices[chosen.get(index, 0)][1]
    return shlex.join(args)

print("default", "default", line({}))
for index, (widget, choices) in enumerate(widgets):
    for choice_index, (choice, _) in enumerate(choices[1:], start=1):
        print(widget, choice, line({index: choice_index}))
EOF

expected="default default tazuneko --root
order order-random tazuneko --root --order random
order order-turn tazuneko --root --order turn
background background-black tazuneko --root --background black
background background-red tazuneko --root --background red
background background-green tazuneko --root --background green
background background-purple tazuneko --root --background purple
background background-blue tazuneko --root --background blue
background background-random tazuneko --root --background random
comments comments-on tazuneko --root --comments
comments comments-off tazuneko --root --no-comments
scale scale-1 tazuneko --root --scale 1
scale scale-2 tazuneko --root --scale 2
scale scale-3 tazuneko --root --scale 3
scale scale-4 tazuneko --root --scale 4"
if [[ $(cat "$work/choices") != "$expected" ]]; then
  fail "the command lines built from the file differ from the expected ones:"
  diff <(echo "$expected") "$work/choices" || true
fi

# Every command line runs: the program takes its options (with a headless
# render in place of the hack's --root, as one run has one mode) and the
# background of the trace follows them.
declare -A colour=([black]="0, 0, 0" [red]="255, 0, 0" [green]="0, 128, 0" [purple]="255, 0, 255"
                   [blue]="0, 0, 255" [random]="128, 128, 128")
printf '[Tazuneko]\nRGBR=0\nRGBG=0\nRGBB=255\n' >"$XDG_CONFIG_HOME/Tazuneko.ini"
while read -r widget choice line; do
  read -ra args <<<"$line"
  trace=$work/$choice.jsonl
  [[ ${args[1]} == --root ]] || fail "'$line' does not run the hack with --root"
  if ! "$binary" "${args[@]:2}" --render 1 --size 320x240 --clock 1000 --trace "$trace" 2>"$work/stderr"; then
    fail "'$line' is refused: $(cat "$work/stderr")"
    continue
  fi
  want="0, 0, 255"  # the settings file's blue
  [[ $widget == background ]] && want=${colour[${choice#background-}]}
  grep -q "\"currentColour\": \[$want\]" "$trace" || fail "'$line' does not paint [$want]"
done <"$work/choices"

finish "XScreenSaver settings file: all checks passed"
