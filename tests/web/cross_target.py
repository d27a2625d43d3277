#!/usr/bin/env python3
"""One game on both targets: plays whole-session key scripts through the
native orvane-headless and through orvane-headless.js under Node, each in a
scratch folder of its own, and requires everything they leave behind to be
the same: exit status, standard output and error, the trace, the text grids,
the score file byte for byte, and the pictures pixel for pixel (the two
write their PNG files with different compression).

A session is a folder with session.keys, and optionally args (the runner's
options) and start.dat (the score file at start). The folders played are
tests/golden/*, tests/web/sessions/* and the README's pictures session.

usage: cross_target.py NATIVE_RUNNER NODE_RUNNER_JS [NODE]
"""

import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def sessions():
    found = []
    for parent in (ROOT / "tests/golden", ROOT / "tests/web/sessions"):
        if parent.is_dir():
            found += sorted(d for d in parent.iterdir() if (d / "session.keys").is_file())
    pictures = ROOT / "docs/pictures"
    found.append(("readme_pictures", pictures / "session.keys", [], pictures / "scores.dat"))
    found.append(("readme_no_graphics", pictures / "nographics.keys", ["--adapter", "0"], None))
    for d in found:
        if isinstance(d, tuple):
            yield d
        else:
            args = shlex.split((d / "args").read_text()) if (d / "args").is_file() else []
            start = d / "start.dat" if (d / "start.dat").is_file() else None
            yield d.name, d / "session.keys", args, start


def png_pixels(data):
    """The size, palette and pixel indices of an indexed PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    at, idat, palette = 8, b"", b""
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    assert colour_type == 3, "not an indexed picture"
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - 1] if i else 0
            b, c = previous[i], previous[i - 1] if i else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        per_byte = 8 // depth
        indices = [(line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                   for x in range(width)]
        rows.append(bytes(indices))
        previous = line
    colours = [palette[3 * i:3 * i + 3] for i in range(len(palette) // 3)]
    # The same picture: the same colour at every pixel.
    return width, height, [b"".join(colours[i] for i in row) for row in rows]


def play(command, keys, args, start, folder):
    folder.mkdir(parents=True)
    if start:
        shutil.copy(start, folder / "ORVSA$4.DAT")
    run = subprocess.run(command + args + ["--keys", str(keys), "--trace", "trace.jsonl",
                                           "--text", "last.txt", "--screen", "last.png"],
                         cwd=folder, capture_output=True, timeout=120)
    (folder / "status").write_text(f"{run.returncode}\n")
    (folder / "stdout").write_bytes(run.stdout)
    (folder / "stderr").write_bytes(run.stderr)


def differences(native, node):
    names = sorted({p.name for p in native.iterdir()} | {p.name for p in node.iterdir()})
    for name in names:
        a, b = native / name, node / name
        if not a.exists() or not b.exists():
            yield f"{name}: left only by the {'native' if a.exists() else 'Node'} runner"
        elif name.endswith(".png"):
            if png_pixels(a.read_bytes()) != png_pixels(b.read_bytes()):
                yield f"{name}: the pictures differ"
        elif a.read_bytes() != b.read_bytes():
            yield f"{name}: the bytes differ"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    native = [str(Path(sys.argv[1]).resolve())]
    node = [sys.argv[3] if len(sys.argv) > 3 else "node", str(Path(sys.argv[2]).resolve())]
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for name, keys, args, start in sessions():
            play(native, keys, args, start, Path(scratch) / name / "native")
            play(node, keys, args, start, Path(scratch) / name / "node")
            found = list(differences(Path(scratch) / name / "native", Path(scratch) / name / "node"))
            trace = (Path(scratch) / name / "native" / "trace.jsonl").read_bytes()
            if not trace:
                found.append("the session left no trace")
            status = (Path(scratch) / name / "native" / "status").read_text().strip()
            lines = trace.count(b"\n")
            print(f"{'FAIL' if found else 'same'}  {name} (status {status}, {lines} trace lines)")
            for line in found:
                print("      " + line)
            failed += bool(found)
    if failed:
        sys.exit(f"{failed} sessions differ between the native and the Node runner")


if __name__ == "__main__":
    main()
