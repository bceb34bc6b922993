#!/usr/bin/env python3
"""Reads the resources of a built Tazuneko.scr back from the file and checks
what Explorer and the system's screen saver list read there: string 1, the
version information, the application manifest, icon group 104 with its five
sizes, and no debug sections.

    windows_resources.py Tazuneko.scr VERSION LICENCE-FILE

Prints one line per failed check and exits 1 when there is any.
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_ICON, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 5, 6, 14, 16, 24


def sections(image):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    assert image[pe:pe + 4] == b"PE\0\0", "not a PE file"
    count, optional_size = struct.unpack_from("<H", image, pe + 6)[0], struct.unpack_from("<H", image, pe + 20)[0]
    table = pe + 24 + optional_size
    for index in range(count):
        raw = image[table + 40 * index:table + 40 * (index + 1)]
        name = raw[:8].rstrip(b"\0").decode("ascii", "replace")
        virtual_size, address, raw_size, raw_offset = struct.unpack_from("<IIII", raw, 8)
        yield name, address, max(virtual_size, raw_size), raw_offset


def resources(image):
    """{(type, name, language): bytes} of the resource section; string
    names are kept as strings, numbers as ints."""
    rsrc = next((s for s in sections(image) if s[0] == ".rsrc"), None)
    assert rsrc is not None, "no resource section"
    _, base_address, _, base_offset = rsrc

    def at(address):
        return address - base_address + base_offset

    def name_of(entry_name):
        if entry_name & 0x80000000:
            offset = base_offset + (entry_name & 0x7FFFFFFF)
            length = struct.unpack_from("<H", image, offset)[0]
            return image[offset + 2:offset + 2 + 2 * length].decode("utf-16-le")
        return entry_name

    def walk(offset, path):
        named, numbered = struct.unpack_from("<HH", image, base_offset + offset + 12)
        for index in range(named + numbered):
            entry_name, target = struct.unpack_from("<II", image, base_offset + offset + 16 + 8 * index)
            here = path + (name_of(entry_name),)
            if target & 0x80000000:
                yield from walk(target & 0x7FFFFFFF, here)
            else:
                data_address, size = struct.unpack_from("<II", image, base_offset + target)
                yield here, image[at(data_address):at(data_address) + size]

    return dict(walk(0, ()))


def one(found, kind, name):
    matches = [data for (t, n, _), data in found.items() if t == kind and n == name]
    return matches[0] if len(matches) == 1 else None


def string_one(found):
    # Strings 0 to 15 form block 1: each a 16-bit length and UTF-16 text.
    block = one(found, RT_STRING, 1)
    if block is None:
        return None
    offset = 0
    for number in range(16):
        length = struct.unpack_from("<H", block, offset)[0]
        text = block[offset + 2:offset + 2 + 2 * length].decode("utf-16-le")
        if number == 1:
            return text
        offset += 2 + 2 * length


def version_strings(data):
    """The fixed file version and the StringFileInfo values."""
    signature = data.find(struct.pack("<I", 0xFEEF04BD))
    if signature < 0:
        return None, {}
    ms, ls = struct.unpack_from("<II", data, signature + 8)
    fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    values = {}
    text = data.decode("utf-16-le", "replace")
    for key in ("CompanyName", "FileDescription", "FileVersion", "LegalCopyright", "OriginalFilename",
                "ProductName", "ProductVersion"):
        start = text.find(key + "\0")
        if start < 0:
            continue
        start += len(key) + 1
        while text[start] == "\0":
            start += 1
        values[key] = text[start:text.index("\0", start)]
    return fixed, values


def main(argv):
    scr, version, licence = argv[1], argv[2], argv[3]
    image = open(scr, "rb").read()
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    debug = [name for name, *_ in sections(image) if name.startswith(".debug") or name.startswith("/")]
    check(not debug, f"debug sections: {debug}")

    found = resources(image)
    check(string_one(found) == "Tazuneko", f"string 1 is {string_one(found)!r}")
    check(one(found, RT_DIALOG, 2003) is not None, "no dialog 2003")

    fixed, values = version_strings(one(found, RT_VERSION, 1) or b"")
    expected = tuple(int(part) for part in version.split(".")) + (0,) * (4 - len(version.split(".")))
    check(fixed == expected, f"fixed file version {fixed}, expected {expected}")
    licence_name = open(licence, encoding="utf-8").readline().strip()
    for key, wanted in (("FileVersion", version), ("ProductVersion", version), ("ProductName", "Tazuneko"),
                        ("OriginalFilename", "Tazuneko.scr")):
        check(values.get(key) == wanted, f"{key} is {values.get(key)!r}, expected {wanted!r}")
    check(licence_name in values.get("LegalCopyright", ""), f"LegalCopyright {values.get('LegalCopyright')!r}")
    check(values.get("FileDescription"), "no FileDescription")

    manifests = [data for (t, _, _), data in found.items() if t == RT_MANIFEST]
    check(len(manifests) == 1, f"{len(manifests)} manifests")
    if manifests:
        root = ElementTree.fromstring(manifests[0])
        xml_text = manifests[0].decode("utf-8")
        systems = {e.get("Id") for e in root.iter() if e.tag.endswith("supportedOS")}
        check(systems == {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                          "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
              f"supported systems {sorted(systems)}")
        controls = [e for e in root.iter() if e.tag.endswith("assemblyIdentity")
                    and e.get("name") == "Microsoft.Windows.Common-Controls"]
        check(controls and controls[0].get("version") == "6.0.0.0", "no common controls 6")
        awareness = [e.text for e in root.iter() if e.tag.endswith("dpiAwareness")]
        check(awareness and awareness[0].split(",")[0].strip() == "PerMonitorV2", f"DPI awareness {awareness}")
        check("true/pm" in xml_text, "no per-monitor DPI awareness for Windows 8.1")

    group = one(found, RT_GROUP_ICON, 104)
    check(group is not None, "no icon group 104")
    if group:
        count = struct.unpack_from("<H", group, 4)[0]
        sizes = []
        for index in range(count):
            width, height, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
            width, height = width or 256, height or 256
            sizes.append(width)
            icon = one(found, RT_ICON, icon_id)
            if icon is None or len(icon) != size:
                failures.append(f"icon {icon_id} of {width} pixels is missing or of the wrong size")
            elif icon.startswith(b"\x89PNG"):
                check(struct.unpack(">II", icon[16:24]) == (width, height), f"icon {icon_id} is not {width} pixels")
            check(bits == 32, f"icon of {width} pixels has {bits} bits a pixel")
        check(sorted(sizes) == [16, 24, 32, 48, 256], f"icon sizes {sorted(sizes)}")

    for failure in failures:
        print(f"{scr}: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
