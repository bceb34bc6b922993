#!/usr/bin/env bash
# Builds the Debian package from the build folder, installs it on this
# machine with dpkg, checks every installed file and that the installed
# program runs, then removes the package and checks that nothing of it is
# left. Needs root; never touches a tazuneko that it did not install itself.
set -euo pipefail

build_dir=${TAZUNEKO_BUILD_DIR:?TAZUNEKO_BUILD_DIR must name the build folder}
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
if [[ $(id -u) != 0 ]]; then
  skip "installing the package needs root"
fi
for tool in dpkg dpkg-deb cpack identify desktop-file-validate xmllint man lintian; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done

# Runs of this test from other build folders take turns: each installs and
# removes the one package of this machine.
exec {lock_fd}>/run/lock/tazuneko-package-test.lock
flock "$lock_fd"

# A package that an earlier run of this test left behind carries this mark.
mark=/var/lib/tazuneko-package-test/installed
if dpkg-query -W -f='${Status}' tazuneko 2>/dev/null | grep -q 'ok installed'; then
  if [[ ! -e $mark ]]; then
    skip "tazuneko is installed on this machine and not by this test; leaving it alone"
  fi
  dpkg -r tazuneko >/dev/null
fi
rm -f "$mark"

work=$(mktemp -d)
installed=false
cleanup() {
  if $installed; then dpkg -P tazuneko >/dev/null 2>&1 || true; fi
  rm -f "$mark"
  rmdir "$(dirname "$mark")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(find "$work/package" -maxdepth 1 -name 'tazuneko_*_amd64.deb')
[[ $(basename "$deb") =~ ^tazuneko_[0-9]+\.[0-9]+\.[0-9]+_amd64\.deb$ ]] || { echo "FAIL: no package: $deb"; exit 1; }

# lintian finds no error in the package; its warnings are shown, and each is
# fixed or explained in resources/debian/README.
lintian --allow-root "$deb" >"$work/lintian.log" 2>&1 || true
grep -v '^E: ' "$work/lintian.log" || true
if grep -q '^E: ' "$work/lintian.log"; then
  grep '^E: ' "$work/lintian.log"
  fail "lintian finds errors in the package"
fi

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6gui6 libqt6core6 libqt6widgets6 fonts-ipafont-gothic libwayland-client0 qt6-wayland libdecor-0-0; do
  [[ $depends == *"$needed"* ]] || fail "Depends does not name $needed: $depends"
done

# Files of the package that are already on the machine (a hand install)
# would be overwritten and then removed with the package.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's#^\./#/#' | grep -v '/$' >"$work/payload"
while read -r path; do
  if [[ -e $path || -L $path ]]; then
    skip "$path is already on this machine; not overwriting it"
  fi
done <"$work/payload"

mkdir -p "$(dirname "$mark")"
touch "$mark"
installed=true
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; echo "FAIL: dpkg -i"; exit 1; }
dpkg -L tazuneko >"$work/list"

hack=/usr/libexec/xscreensaver/tazuneko
[[ -f $hack && -x $hack ]] || fail "$hack is not an executable file"
for link in /usr/bin/tazuneko /usr/libexec/xsecurelock/saver_tazuneko; do
  [[ -L $link && $(readlink -f "$link") == "$hack" ]] || fail "$link does not lead to $hack"
done
xmllint --noout /usr/share/xscreensaver/config/tazuneko.xml 2>/dev/null ||
  fail "/usr/share/xscreensaver/config/tazuneko.xml is missing or not XML"
[[ $(man -w 6 tazuneko 2>/dev/null) == /usr/share/man/man6/tazuneko.6.gz ]] || fail "man 6 tazuneko finds no page"
man -l /usr/share/man/man6/tazuneko.6.gz 2>/dev/null | grep -q XSECURELOCK_SAVER ||
  fail "the manual page does not read"
desktop=/usr/share/applications/tazuneko.desktop
desktop-file-validate "$desktop" || fail "$desktop is not a valid desktop entry"
grep -qx 'Exec=tazuneko /c' "$desktop" || fail "$desktop does not open the settings dialog"
for key in Name GenericName Comment; do
  grep -q "^$key\[ja\]=." "$desktop" || fail "$desktop has no $key[ja]"
done
# Its action shows the saver at once, without a terminal.
sed -n '/^\[Desktop Action try\]/,$p' "$desktop" >"$work/try-action"
for line in 'Name=Try Tazuneko' 'Name[ja]=Tazuneko を試す' 'Exec=tazuneko /s'; do
  grep -qxF "$line" "$work/try-action" || fail "the desktop entry's action has no line $line"
done
# The idle watcher's user service is shipped and left off.
unit=/usr/lib/systemd/user/tazuneko-idle.service
grep -qx 'ExecStart=/usr/bin/tazuneko --idle 300' "$unit" 2>/dev/null || fail "$unit does not run tazuneko --idle 300"
grep -qx 'WantedBy=graphical-session.target' "$unit" || fail "$unit is not bound to graphical-session.target"
[[ -z $(find /etc/systemd/user -name tazuneko-idle.service 2>/dev/null) ]] || fail "$unit was enabled on install"
for size in 16 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/tazuneko.png
  [[ $(identify -format '%m %wx%h' "$icon" 2>/dev/null) == "PNG ${size}x${size}" ]] ||
    fail "$icon is not a ${size}x${size} PNG"
done
doc=/usr/share/doc/tazuneko
head -1 "$doc/copyright" 2>/dev/null | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "$doc/copyright is missing or not in the machine-readable form"
grep -qx 'License: Expat' "$doc/copyright" || fail "$doc/copyright does not name the licence"
[[ $(zcat "$doc/changelog.gz" 2>/dev/null | head -1) == "tazuneko ($(dpkg-deb -f "$deb" Version)) "* ]] ||
  fail "$doc/changelog.gz does not begin with the packaged version"
for help in /usr/share/tazuneko/Tazuneko.html /usr/share/tazuneko/Tazuneko.en.html; do
  if [[ -f $help ]]; then
    while read -r reference; do
      [[ -f /usr/share/tazuneko/$reference ]] || fail "$help refers to $reference, which is not installed"
    done < <(grep -o '\(src\|href\)="[^"#:]*"' "$help" | sed 's/^[a-z]*="\(.*\)"$/\1/' | sort -u)
  else
    fail "$help is not installed"
  fi
done
while read -r path; do
  grep -qx "$path" "$work/list" || fail "dpkg -L does not list $path"
done <"$work/payload"

# The installed program runs, from either of its names, with a settings
# file and a working folder of its own.
home=$work/home
mkdir -p "$home"
for program in /usr/bin/tazuneko "$hack"; do
  (cd "$home" && env -i PATH=/usr/bin:/bin HOME="$home" "$program" --render 10 --trace "$home/trace.jsonl") \
    >/dev/null 2>&1 || fail "$program --render 10 failed"
  [[ $(wc -l <"$home/trace.jsonl") == 10 ]] || fail "$program --render 10 did not trace 10 frames"
  rm -f "$home/trace.jsonl"
done
[[ $(env -i PATH=/usr/bin:/bin tazuneko --version) == "tazuneko $(dpkg-deb -f "$deb" Version)" ]] ||
  fail "the installed tazuneko is not the packaged version"
[[ -z $(ls -A "$home") ]] || fail "the installed program left files in its home: $(ls -A "$home")"

# The installed program finds its modules in their one place (the render
# above went through the off-screen one) and loads the settings dialog's
# only for the dialog (here on Qt's off-screen platform, which needs no
# display).
for name in offscreen idle; do
  grep -qx "/usr/lib/[^/]*/tazuneko/tazuneko-$name\.so" "$work/list" ||
    fail "the module tazuneko-$name.so is not in /usr/lib/TRIPLET/tazuneko"
done
module=$(grep -x '/usr/lib/[^/]*/tazuneko/tazuneko-dialog\.so' "$work/list" || true)
[[ -n $module ]] || fail "the settings dialog's module is not in /usr/lib/TRIPLET/tazuneko: $(grep dialog "$work/list")"
mkdir -p "$work/dialog-home"
env -i PATH=/usr/bin:/bin HOME="$work/dialog-home" QT_QPA_PLATFORM=offscreen tazuneko /c --wayland \
  >"$work/dialog.log" 2>&1 &
dialog_pid=$!
module_loaded() { grep -q " $module\$" "/proc/$dialog_pid/maps"; }
wait_until 30 module_loaded || fail "the installed dialog did not load $module: $(cat "$work/dialog.log")"
kill "$dialog_pid" 2>/dev/null || true
wait "$dialog_pid" 2>/dev/null || true

# Removing the package removes every file of it.
dpkg -r tazuneko >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
while read -r path; do
  [[ -d $path && ! -L $path ]] && continue
  if [[ -e $path || -L $path ]]; then fail "$path is left after dpkg -r"; fi
done <"$work/list"
[[ ! -e /usr/share/tazuneko ]] || fail "/usr/share/tazuneko is left after dpkg -r"
dpkg-query -W -f='${Status}' tazuneko 2>/dev/null | grep -q 'ok installed' && fail "dpkg still has tazuneko installed"
dpkg -P tazuneko >/dev/null 2>&1
installed=false
rm -f "$mark"

finish "package $(basename "$deb"): all checks passed"
