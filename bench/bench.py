#!/usr/bin/env python3
"""Builds the setups of each payload with this engine and NSIS, installs each
one silently several times (the systems alternated) and prints one table per
payload. Called by bench/run inside its Wine environment.

Peak memory is the peak resident set (VmHWM, as wait4's ru_maxrss reports it)
of the process that runs the Windows program: Wine runs each Windows process
as one Unix process, so this is the installing process itself. It includes
Wine's own mapped libraries, so it is an upper bound of private memory.
"""
import os, shutil, statistics, subprocess, sys, time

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


def build_engine(tag, product, out, store):
    args = ["wine", "setupbuilder.exe"] + (["--store"] if store else []) + [winpath(product), "setup.exe", winpath(out)]
    return run(args, cwd=BIN)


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


def table(tag, rows):
    print()
    print("payload %s" % tag)
    head = ("system", "setup.exe MB", "build s", "build peak MB", "install s (median)", "install peak MB", "installs")
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for r in rows:
        print("| " + " | ".join(str(x) for x in r) + " |")
    sys.stdout.flush()


SYSTEMS = [
    ("engine stored", lambda t, p, o: build_engine(t, p, o, True)),
    ("engine compressed", lambda t, p, o: build_engine(t, p, o, False)),
    ("NSIS SetCompress off", lambda t, p, o: build_nsis(t, p, o, False)),
    ("NSIS /SOLID lzma", lambda t, p, o: build_nsis(t, p, o, True)),
    ("engine lzma", lambda t, p, o: run(["wine", "setupbuilder.exe", "--compression", "lzma", winpath(p),
                                         "setup.exe", winpath(o)], cwd=BIN)),
]

for tag in payloads:
    product = os.path.join(work, "products", tag)
    payload_bytes = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in
                        os.walk(os.path.join(product, "PackageFiles", "payload")) for f in fs)
    systems = SYSTEMS[1:2] if tag == "c" else SYSTEMS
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
        built.append([name, out, seconds, peak, [], [], 0])
    for _ in range(runs):
        for entry in built:
            reset()
            seconds, peak, code, text = run(["wine", entry[1], "/S"])
            entry[4].append(seconds)
            entry[5].append(peak)
            if code == 0:
                entry[6] += 1
    reset()
    rows = []
    for name, out, bsec, bpeak, secs, peaks, ok in built:
        rows.append([name, "%.2f" % (os.path.getsize(out) / 1e6), "%.1f" % bsec, "%.0f" % (bpeak / 1024),
                     "%.2f" % statistics.median(secs), "%.0f" % (max(peaks) / 1024), "%d/%d ok" % (ok, len(secs))])
    table("%s (%.0f MB in %d files)" % (tag, payload_bytes / 1e6, sum(len(fs) for _, _, fs in
          os.walk(os.path.join(product, "PackageFiles", "payload")))), rows)
    for entry in built:
        os.remove(entry[1])
if "c" in payloads:
    print("\npayload c is built and installed by this engine only (the stored form holds at most 512 MB);"
          " its install time is the median of %d runs." % min(RUNS, 3))
print("\nPeak memory: the peak resident set (VmHWM, from wait4) of the Unix process that is the"
      " Windows process (Wine's mapped libraries included); builders: setupbuilder.exe under Wine, makensis natively.")
