#!/bin/bash
# --window on X11 shows the program's icon: its _NET_WM_ICON holds the
# installed icon's sizes, pixel for pixel as the PNGs hold them. Without an
# installed icon the window carries no icon and the saver runs as before.
set -u
. "$(dirname "$0")/lib/live_common.sh"
command -v xprop >/dev/null || skip "xprop is not installed"
icons="$TAZUNEKO_BUILD_DIR/icons/hicolor"
[ -s "$icons/16x16/apps/tazuneko.png" ] || skip "the build made no icons"

start_xvfb 1024x768
# The build folder stands in for the system's data folder; the user's own
# data folder is empty.
export XDG_DATA_HOME="$scratch/data"
mkdir -p "$XDG_DATA_HOME"
XDG_DATA_DIRS="$TAZUNEKO_BUILD_DIR" start_saver --window
window=$(wait_for_named_window Tazuneko) || fail "--window opened no window named Tazuneko"
has_icon() { xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -q '^_NET_WM_ICON(CARDINAL) = '; }
wait_until 20 has_icon || fail "--window set no _NET_WM_ICON"
xprop -id "$window" -notype 32c _NET_WM_ICON >"$scratch/icon.prop"

# The property against the PNGs: each entry is its width, its height and
# its ARGB pixels; the PNGs are read as RGBA bytes.
for size in 16 32 48 64 128; do
  convert "$icons/${size}x${size}/apps/tazuneko.png" -depth 8 RGBA:"$scratch/icon-$size.rgba"
done
verdict=$(python3 - "$scratch/icon.prop" "$scratch" <<'PY'
import sys
text = open(sys.argv[1]).read().split("=", 1)[1]
values = [int(v) for v in text.replace("\n", " ").split(",") if v.strip()]
sizes = []
at = 0
while at < len(values):
    width, height = values[at], values[at + 1]
    pixels = values[at + 2:at + 2 + width * height]
    at += 2 + width * height
    if width != height or len(pixels) != width * height:
        print(f"a broken entry of {width}x{height}")
        sys.exit()
    rgba = open(f"{sys.argv[2]}/icon-{width}.rgba", "rb").read()
    for index, pixel in enumerate(pixels):
        r, g, b, a = rgba[index * 4:index * 4 + 4]
        if pixel != (a << 24 | r << 16 | g << 8 | b):
            print(f"the {width}x{width} icon differs from its PNG at pixel {index}: {pixel:08x}")
            sys.exit()
    sizes.append(width)
print("sizes " + " ".join(map(str, sizes)))
PY
)
expect_equal "the icon's sizes in _NET_WM_ICON" "sizes 16 32 48 64 128" "$verdict"
kill "$saver_pid"
expect_saver_exit_zero "SIGTERM to --window with an icon"

# No icon anywhere: the window comes up without the property, showing the
# scene all the same.
XDG_DATA_DIRS="$scratch/nothing" start_saver --window
window=$(wait_for_named_window Tazuneko) || fail "--window without an icon opened no window named Tazuneko"
expect_scene_soon "$scratch/no-icon.png" "--window without an icon" -window "$window"
has_icon && fail "--window without an installed icon set a _NET_WM_ICON"
kill "$saver_pid"
expect_saver_exit_zero "SIGTERM to --window without an icon"

finish "window icon: all checks passed"
