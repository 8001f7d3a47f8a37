#!/usr/bin/env python3
"""Makes the benchmark's product folders (each holds PackageFiles/ with the
payload below PackageFiles/payload and a setup script that copies it).

  make_payloads.py OUT a|b|c ...

a: 50 MB of random bytes: a few large files and 500 small ones.
b: about 80 MB of 32-bit PE files (Wine's DLLs) and text (mingw headers).
c: a 3 GB product of sparse and repeated data (this engine only).
The same inputs give the same bytes on every run (fixed seeds, sorted lists).
"""
import os, random, sys, shutil

SCRIPT = """<?xml version="1.0" encoding="utf-8"?>
<SetupScript>
  <Strings>
    <String Name="ProductCode">{{B3E6C7A2-5D1F-4E1B-9A52-0C7B5E0B{tag}}}</String>
    <String Name="ProductName">Bench {tag}</String>
    <String Name="Publisher">Bench</String>
    <String Name="Version">1.0.0.0</String>
    <String Name="InstallDir">$(programfiles)\\Bench{tag}</String>
  </Strings>
  <Insall>
    <CopyFolder Source="$(srcdir)\\payload" Destination="$(InstallDir)"/>
  </Insall>
</SetupScript>
"""

def write_random(path, size, rng):
    with open(path, "wb") as f:
        left = size
        while left:
            n = min(left, 1 << 20)
            f.write(rng.randbytes(n))
            left -= n

def payload_a(root):
    rng = random.Random(1201)
    for i, mb in enumerate([16, 12, 8, 6]):
        write_random(os.path.join(root, "large%d.bin" % i), mb << 20, rng)
    small = os.path.join(root, "small")
    os.makedirs(small)
    for i in range(500):
        sub = os.path.join(small, "d%02d" % (i // 50))
        os.makedirs(sub, exist_ok=True)
        write_random(os.path.join(sub, "f%03d.dat" % i), 16384, rng)

def copy_sorted(src, dst, suffixes, budget):
    used = 0
    for name in sorted(os.listdir(src)):
        p = os.path.join(src, name)
        if not os.path.isfile(p) or not name.lower().endswith(suffixes):
            continue
        size = os.path.getsize(p)
        if used + size > budget:
            continue
        shutil.copyfile(p, os.path.join(dst, name))
        used += size
    return used

def payload_b(root):
    pe = os.path.join(root, "bin")
    os.makedirs(pe)
    src = "/usr/lib/i386-linux-gnu/wine/i386-windows"
    copy_sorted(src, pe, (".dll", ".exe"), 72 << 20)
    inc = os.path.join(root, "include")
    os.makedirs(inc)
    copy_sorted("/usr/share/mingw-w64/include", inc, (".h",), 8 << 20)

def payload_c(root):
    # 3 GB: two sparse files (holes read back as zeros) and a repeated block.
    for i in range(2):
        with open(os.path.join(root, "sparse%d.img" % i), "wb") as f:
            f.truncate(1 << 30)
    rng = random.Random(1203)
    block = rng.randbytes(1 << 20)
    with open(os.path.join(root, "repeated.bin"), "wb") as f:
        for _ in range(1024):
            f.write(block)

def main():
    out = sys.argv[1]
    for tag in sys.argv[2:]:
        folder = os.path.join(out, tag)
        if os.path.isdir(folder):
            continue
        files = os.path.join(folder, "PackageFiles")
        payload = os.path.join(files, "payload")
        os.makedirs(payload)
        {"a": payload_a, "b": payload_b, "c": payload_c}[tag](payload)
        with open(os.path.join(files, "SetupScript.xml"), "w") as f:
            f.write(SCRIPT.format(tag=tag.upper() * 4))

main()
