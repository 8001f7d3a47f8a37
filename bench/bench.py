#!/usr/bin/env python3
"""Builds the setups of each payload with this engine and NSIS, installs each
one silently several times (the systems alternated) and prints one table per
payload. Called by bench/run inside its Wine environment.

Peak memory is the peak resident set (VmHWM, as wait4's ru_maxrss reports it)
of the process that runs the Windows program: Wine runs each Windows process
as one Unix process, so this is the installing process itself. It includes
Wine's own mapped libraries, so it is an upper bound of private memory.

Peak disk is the most the install had on disk at once, above what was there
before: the bytes in the user's temporary folder (the engine's workspace,
NSIS's plug-in folder) and in the product's folder, sampled every 20 ms
while the install runs (other programs on the machine do not disturb it, as
they would a sample of the free space).

BENCH_EXTRA_ENGINE="label=path" adds the row "engine compressed (label)",
built with that engine (for example an -O2 build beside the default -Os).
"""
import glob, os, re, shutil, statistics, subprocess, sys, threading, time

build, work = sys.argv[1], sys.argv[2]
payloads = sys.argv[3:]
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
BIN = os.path.join(build, "bin")
PREFIX = os.environ["WINEPREFIX"]
PF32 = os.path.join(PREFIX, "drive_c", "Program Files (x86)")


def run(cmd, cwd=None):
    """Runs cmd; returns (seconds, peak KB, exit code, output)."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.monotonic() - start
    out = proc.stdout.read().decode(errors="replace")
    proc.stdout.close()
    return seconds, usage.ru_maxrss, os.waitstatus_to_exitcode(status), out


def tree_bytes(folder):
    """Bytes of the files below folder (0 when it is missing or vanishes)."""
    total = 0
    try:
        with os.scandir(folder) as entries:
            for entry in entries:
                try:
                    if entry.is_dir(follow_symlinks=False):
                        total += tree_bytes(entry.path)
                    else:
                        total += entry.stat(follow_symlinks=False).st_size
                except OSError:
                    pass
    except OSError:
        pass
    return total


class DiskPeak:
    """Samples the bytes in `folders` while it is active; peak() is the most
    above the first sample."""

    def __init__(self, folders):
        self.folders = folders
        self.base = sum(tree_bytes(f) for f in folders)
        self.most = self.base
        self.running = True
        self.thread = threading.Thread(target=self.sample, daemon=True)
        self.thread.start()

    def sample(self):
        while self.running:
            self.most = max(self.most, sum(tree_bytes(f) for f in self.folders))
            time.sleep(0.02)

    def peak(self):
        self.running = False
        self.thread.join()
        self.most = max(self.most, sum(tree_bytes(f) for f in self.folders))
        return self.most - self.base


def engine_report():
    """The engine's size, and what its link map says each library costs."""
    engine = os.path.join(BIN, "setup.exe")
    print("engine setup.exe: %d bytes" % os.path.getsize(engine))
    path = os.path.join(build, "setup.map")
    if not os.path.exists(path):
        return
    sizes = {}
    with open(path, errors="replace") as f:
        text = f.read()
    body = text[text.find("Linker script and memory map"):]
    section = None
    for line in body.splitlines():
        m = re.match(r"^ (\.\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if not m:
            named = re.match(r"^ (\.\S+)$", line)
            section = named.group(1) if named else None
            continue
        name = m.group(1) or section
        section = None
        if not name or name.startswith((".debug", ".reloc")) or int(m.group(2), 16) == 0:
            continue
        library = re.sub(r"\(.*\)$", "", m.group(4)).split("/")[-1]
        sizes[library] = sizes.get(library, 0) + int(m.group(3), 16)
    top = sorted(sizes.items(), key=lambda kv: -kv[1])
    print("link map (%s), KB: " % path + ", ".join("%s %.0f" % (k, v / 1024) for k, v in top[:10]))


def winpath(path):
    return subprocess.run(["winepath", "-w", path], capture_output=True, text=True).stdout.strip()


NSIS = """Unicode true
SetCompress {compress}
{compressor}
Name "Bench NSIS {tag}"
OutFile "{out}"
InstallDir "$PROGRAMFILES\\BenchNsis\\{tag}"
RequestExecutionLevel admin
SilentInstall silent
Section
  SetOutPath "$INSTDIR"
  File /r "{payload}/*"
  WriteUninstaller "$INSTDIR\\Uninstall.exe"
  WriteRegStr HKLM "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\BenchNsis{tag}" "DisplayName" "Bench NSIS {tag}"
  WriteRegStr HKLM "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\BenchNsis{tag}" "UninstallString" '"$INSTDIR\\Uninstall.exe"'
SectionEnd
Section "Uninstall"
  DeleteRegKey HKLM "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\BenchNsis{tag}"
  RMDir /r "$INSTDIR"
SectionEnd
"""


def build_engine(tag, product, out, store, engine="setup.exe"):
    args = ["wine", "setupbuilder.exe"] + (["--store"] if store else []) + [winpath(product), engine, winpath(out)]
    return run(args, cwd=BIN)


def build_engine_rollback(tag, product, out):
    """The same product with <Rollback>true</Rollback>: what the undo journal costs."""
    copy = product + "-rollback"
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(product, copy)
    script = os.path.join(copy, "PackageFiles", "SetupScript.xml")
    with open(script, encoding="utf-8") as f:
        text = f.read()
    with open(script, "w", encoding="utf-8") as f:
        f.write(text.replace("</InstallDir>", "</InstallDir>\n    <Rollback>true</Rollback>", 1))
    try:
        return build_engine(tag, copy, out, False)
    finally:
        shutil.rmtree(copy, ignore_errors=True)


def build_nsis(tag, product, out, solid):
    script = os.path.join(work, "nsis-%s-%s.nsi" % (tag, "lzma" if solid else "off"))
    with open(script, "w") as f:
        f.write(NSIS.format(compress="auto" if solid else "off",
                            compressor="SetCompressor /SOLID lzma" if solid else "",
                            tag=tag.upper(), out=out, payload=os.path.join(product, "PackageFiles", "payload")))
    return run(["makensis", "-V1", script])


def reset():
    for d in ("Bench", "BenchNsis"):
        shutil.rmtree(os.path.join(PF32, d), ignore_errors=True)


TEMP = glob.glob(os.path.join(PREFIX, "drive_c", "users", "*", "Temp"))


def uninstaller_size(tag):
    """Bytes of the uninstaller the last install left, engine's or NSIS's."""
    for d in ("Bench", "BenchNsis"):
        path = os.path.join(PF32, d, tag.upper(), "Uninstall.exe")
        if os.path.exists(path):
            return os.path.getsize(path)
    return 0


def table(tag, rows):
    print()
    print("payload %s" % tag)
    head = ("system", "setup.exe MB", "build s", "build peak MB", "install s (median)", "install peak MB",
            "peak disk MB (x payload)", "Uninstall.exe KB", "installs")
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for r in rows:
        print("| " + " | ".join(str(x) for x in r) + " |")
    sys.stdout.flush()


SYSTEMS = [
    ("engine stored", lambda t, p, o: build_engine(t, p, o, True)),
    ("engine compressed", lambda t, p, o: build_engine(t, p, o, False)),
    ("engine compressed, rollback on", build_engine_rollback),
    ("NSIS SetCompress off", lambda t, p, o: build_nsis(t, p, o, False)),
    ("NSIS /SOLID lzma", lambda t, p, o: build_nsis(t, p, o, True)),
    ("engine lzma", lambda t, p, o: run(["wine", "setupbuilder.exe", "--compression", "lzma", winpath(p),
                                         "setup.exe", winpath(o)], cwd=BIN)),
]
if os.environ.get("BENCH_EXTRA_ENGINE"):
    label, path = os.environ["BENCH_EXTRA_ENGINE"].split("=", 1)
    SYSTEMS.insert(2, ("engine compressed (%s)" % label,
                       lambda t, p, o, e=winpath(path): build_engine(t, p, o, False, e)))

engine_report()

for tag in payloads:
    product = os.path.join(work, "products", tag)
    payload_bytes = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in
                        os.walk(os.path.join(product, "PackageFiles", "payload")) for f in fs)
    systems = [x for x in SYSTEMS if x[0].startswith("engine compressed")] if tag == "c" else SYSTEMS
    runs = RUNS if tag != "c" else max(1, min(RUNS, 3))
    built = []
    for name, make in systems:
        out = os.path.join(work, "%s-%s.exe" % (tag, name.replace(" ", "_").replace("/", "")))
        if os.path.exists(out):
            os.remove(out)
        seconds, peak, code, text = make(tag, product, out)
        if code != 0 or not os.path.exists(out):
            print("%s: %s could not build: %s" % (tag, name, text.strip()[-400:]), file=sys.stderr)
            continue
        built.append([name, out, seconds, peak, [], [], 0, [], 0])
    for _ in range(runs):
        for entry in built:
            reset()
            disk = DiskPeak(TEMP + [os.path.join(PF32, "Bench"), os.path.join(PF32, "BenchNsis")])
            seconds, peak, code, text = run(["wine", entry[1], "/S"])
            entry[7].append(disk.peak())
            entry[8] = uninstaller_size(tag)
            entry[4].append(seconds)
            entry[5].append(peak)
            if code == 0:
                entry[6] += 1
    reset()
    rows = []
    for name, out, bsec, bpeak, secs, peaks, ok, disks, uninstaller in built:
        rows.append([name, "%.2f" % (os.path.getsize(out) / 1e6), "%.1f" % bsec, "%.0f" % (bpeak / 1024),
                     "%.2f" % statistics.median(secs), "%.0f" % (max(peaks) / 1024),
                     "%.1f (%.2f)" % (max(disks) / 1e6, max(disks) / payload_bytes), "%.0f" % (uninstaller / 1024),
                     "%d/%d ok" % (ok, len(secs))])
    table("%s (%.0f MB in %d files)" % (tag, payload_bytes / 1e6, sum(len(fs) for _, _, fs in
          os.walk(os.path.join(product, "PackageFiles", "payload")))), rows)
    for entry in built:
        os.remove(entry[1])
if "c" in payloads:
    print("\npayload c is built and installed by this engine only (the stored form holds at most 512 MB);"
          " its install time is the median of %d runs." % min(RUNS, 3))
print("\nPeak memory: the peak resident set (VmHWM, from wait4) of the Unix process that is the"
      " Windows process (Wine's mapped libraries included); builders: setupbuilder.exe under Wine, makensis natively.")
