#!/usr/bin/env python3
"""Turns the benchmark timings into one table with ratios to the fastest peer."""
import json
import os
import statistics
import sys

results, mem_empty, mem_full, width, height = sys.argv[1:6]

def timing(name):
    path = os.path.join(results, name + ".json")
    try:
        with open(path) as f:
            times = json.load(f)["results"][0]["times"]
    except (OSError, KeyError, IndexError, ValueError):
        return None
    return statistics.median(times), (max(times) - min(times))

def fmt(t):
    return "n/a" if t is None else f"{t[0]*1000:.1f}ms±{t[1]*1000/2:.1f}"

ROWS = [
    ("scan", "scan_ours", ["scan_jhead", "scan_exiv2", "scan_floor"], "≤0.5×jhead, ≤1.2×floor"),
    ("rename", "rename_ours", ["rename_jhead", "rename_exiv2"], "≤0.5×jhead"),
    ("scan-cold", "scan_cold_ours", ["scan_cold_jhead", "scan_cold_floor"], "≤1.1×cold floor"),
    ("ren-cold", "rename_cold_ours", ["rename_cold_jhead"], "≤0.5×jhead"),
    ("move", "move_ours", ["move_mv"], "≤1.1×(mv && sync)"),
    ("decode", "decode_ours", ["decode_djpeg"], "≤1.2×djpeg"),
    ("list", "list_ours", ["list_ls"], "≤2×ls|sort"),
]
print(f"{'row':8} {'ours':>16}  {'peers':60} {'ratio':>7}  target")
for row, ours, peers, target in ROWS:
    if row.endswith("-cold") and os.path.exists(os.path.join(results, "cold_skipped")):
        print(f"{row:8} skipped: not root (the page cache can only be dropped as root)")
        continue
    o = timing(ours)
    if o is None and all(timing(p) is None for p in peers):
        continue
    ps = [(p.rsplit('_', 1)[1], timing(p)) for p in peers]
    # The floor is a reference, not a peer to beat.
    real = [t for n, t in ps if t is not None and n != "floor"]
    fastest = min((t[0] for t in real), default=None)
    ratio = "n/a" if o is None or not fastest else f"{o[0] / fastest:.2f}"
    peer_text = ", ".join(f"{n}={fmt(t)}" for n, t in ps)
    extra = ""
    floor = dict(ps).get("floor")
    if o and floor:
        extra = f" (×floor {o[0] / floor[0]:.2f})"
    print(f"{row:8} {fmt(o):>16}  {peer_text:60} {ratio:>7}{extra}  {target}")
    print(f"{row}: ours={fmt(o)} peer={peer_text} ratio={ratio}")

layout = os.path.join(results, "move_layout")
if os.path.exists(layout):
    with open(layout) as f:
        print(f.read().strip())

# The decode row without each side's process start-up (an 8x8 picture).
d_ours, d_ours0 = timing("decode_ours"), timing("decode_ours_tiny")
d_peer, d_peer0 = timing("decode_djpeg"), timing("decode_djpeg_tiny")
if all((d_ours, d_ours0, d_peer, d_peer0)):
    ours_net, peer_net = d_ours[0] - d_ours0[0], d_peer[0] - d_peer0[0]
    print(f"decode without start-up: ours={ours_net*1000:.1f}ms (start-up {d_ours0[0]*1000:.1f}ms) "
          f"peer=djpeg={peer_net*1000:.1f}ms (start-up {d_peer0[0]*1000:.1f}ms) "
          f"ratio={ours_net / peer_net:.2f}")

# EXIF files made to cost a reader much work (bench/crafted_exif.py), each
# with the process start-up of the tool included.
for name in ("loop-852k", "loop-1800k", "loop-5000k", "loop-65000", "sparse"):
    t = timing("crafted_" + name)
    if t is not None:
        print(f"crafted exif {name}: ours={fmt(t)} target ≤50ms")

if not int(width or 0):
    sys.exit(0)
empty, full = int(mem_empty or 0), int(mem_full or 0)
picture_kib = int(width) * int(height) * 3 / 1024
allowed = empty + 1.3 * picture_kib
ratio = (full - empty) / picture_kib if picture_kib else 0
print(f"memory: ours={full/1024:.0f}MiB peer(empty window)={empty/1024:.0f}MiB "
      f"ratio={ratio:.2f} (extra / decoded picture {picture_kib/1024:.0f}MiB; target ≤1.3, "
      f"limit {allowed/1024:.0f}MiB)")
