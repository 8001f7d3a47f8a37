#!/usr/bin/env python3
"""Makes the benchmark's product folders (each holds PackageFiles/ with the
payload below PackageFiles/payload and a setup script that copies it).

  make_payloads.py OUT a|b|c ...

small: a 9 MB desktop product: a program, the DLLs it ships and its docs.
a: 50 MB of random bytes: a few large files and 500 small ones.
b: about 80 MB of 32-bit PE files (Wine's DLLs) and text (mingw headers).
c: a 3 GB product of sparse and repeated data (this engine only).
tiny: a few small files, for the end-to-end tests (its script copies the
      running setup as the uninstaller; the others take the builder's slim one).
The same inputs give the same bytes on every run (fixed seeds, sorted lists).
"""
import os, random, sys, shutil

SCRIPT = """<?xml version="1.0" encoding="utf-8"?>
<!-- The benchmark product: copy the payload, write the uninstall record and
     the uninstaller (the slim one the builder makes, as NSIS writes its own),
     as a product's script does. -->
<Config>
  <SetupInfo>
    <ProductCode>{{B3E6C7A2-5D1F-4E1B-9A52-0C7B5E0B{code}}}</ProductCode>
    <ProductName>Bench {name}</ProductName>
    <Publisher>Bench</Publisher>
    <Version>1.0.0.0</Version>
    <InstallDir>$(pf32)\\Bench\\{name}</InstallDir>
  </SetupInfo>
  <CustomInfo>
    <PackageDir>$(srcroot)PackageFiles</PackageDir>
    <UninstallKey>SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$(ProductCode)</UninstallKey>
  </CustomInfo>
  <CustomString>
    <IDS_MAIN_UI_INSTALL_TITLE><zh_cn>Bench Setup</zh_cn><zh_tw>Bench Setup</zh_tw><en_us>Bench Setup</en_us></IDS_MAIN_UI_INSTALL_TITLE>
    <IDS_MAIN_UI_UNINSTALL_TITLE><zh_cn>Bench Uninstall</zh_cn><zh_tw>Bench Uninstall</zh_tw><en_us>Bench Uninstall</en_us></IDS_MAIN_UI_UNINSTALL_TITLE>
    <IDS_WELCOME_INSTALL><zh_cn>Welcome install</zh_cn><zh_tw>Welcome install</zh_tw><en_us>Welcome install</en_us></IDS_WELCOME_INSTALL>
    <IDS_WELCOME_UNINSTALL><zh_cn>Welcome uninstall</zh_cn><zh_tw>Welcome uninstall</zh_tw><en_us>Welcome uninstall</en_us></IDS_WELCOME_UNINSTALL>
    <IDS_BTN_INSTALL><zh_cn>Btn install</zh_cn><zh_tw>Btn install</zh_tw><en_us>Btn install</en_us></IDS_BTN_INSTALL>
    <IDS_BTN_UNINSTALL><zh_cn>Btn uninstall</zh_cn><zh_tw>Btn uninstall</zh_tw><en_us>Btn uninstall</en_us></IDS_BTN_UNINSTALL>
    <IDS_BTN_CANCEL><zh_cn>Btn cancel</zh_cn><zh_tw>Btn cancel</zh_tw><en_us>Btn cancel</en_us></IDS_BTN_CANCEL>
    <IDS_BTN_FININSH><zh_cn>Btn fininsh</zh_cn><zh_tw>Btn fininsh</zh_tw><en_us>Btn fininsh</en_us></IDS_BTN_FININSH>
    <IDS_INSTANCE_EXISTED><zh_cn>Instance existed</zh_cn><zh_tw>Instance existed</zh_tw><en_us>Instance existed</en_us></IDS_INSTANCE_EXISTED>
    <IDS_INSTAL_EQUAL_WARNING><zh_cn>Instal equal warning</zh_cn><zh_tw>Instal equal warning</zh_tw><en_us>Instal equal warning</en_us></IDS_INSTAL_EQUAL_WARNING>
    <IDS_INSTAL_HIGHER_WARNING><zh_cn>Instal higher warning</zh_cn><zh_tw>Instal higher warning</zh_tw><en_us>Instal higher warning</en_us></IDS_INSTAL_HIGHER_WARNING>
    <IDS_TIP_INSTALLING_PRODUCT><zh_cn>Tip installing product</zh_cn><zh_tw>Tip installing product</zh_tw><en_us>Tip installing product</en_us></IDS_TIP_INSTALLING_PRODUCT>
    <IDS_TIP_UNINSTALLING_PRODUCT><zh_cn>Tip uninstalling product</zh_cn><zh_tw>Tip uninstalling product</zh_tw><en_us>Tip uninstalling product</en_us></IDS_TIP_UNINSTALLING_PRODUCT>
    <IDS_INSTALL_OK><zh_cn>Install ok</zh_cn><zh_tw>Install ok</zh_tw><en_us>Install ok</en_us></IDS_INSTALL_OK>
    <IDS_INSTALL_FAILED><zh_cn>Install failed</zh_cn><zh_tw>Install failed</zh_tw><en_us>Install failed</en_us></IDS_INSTALL_FAILED>
    <IDS_UNINSTALL_OK><zh_cn>Uninstall ok</zh_cn><zh_tw>Uninstall ok</zh_tw><en_us>Uninstall ok</en_us></IDS_UNINSTALL_OK>
    <IDS_UNINSTALL_FAILED><zh_cn>Uninstall failed</zh_cn><zh_tw>Uninstall failed</zh_tw><en_us>Uninstall failed</en_us></IDS_UNINSTALL_FAILED>
    <IDS_NEED_ADMIN><zh_cn>Need admin</zh_cn><zh_tw>Need admin</zh_tw><en_us>Need admin</en_us></IDS_NEED_ADMIN>
  </CustomString>
  <ActionDescString>
    <File><zh_cn>Copying $[src]</zh_cn><zh_tw>Copying $[src]</zh_tw><en_us>Copying $[src]</en_us></File>
    <AddRegister><zh_cn>Writing $[path]</zh_cn><zh_tw>Writing $[path]</zh_tw><en_us>Writing $[path]</en_us></AddRegister>
    <DelRegister><zh_cn>Deleting $[path]</zh_cn><zh_tw>Deleting $[path]</zh_tw><en_us>Deleting $[path]</en_us></DelRegister>
    <DelDir><zh_cn>Deleting $[src]</zh_cn><zh_tw>Deleting $[src]</zh_tw><en_us>Deleting $[src]</en_us></DelDir>
  </ActionDescString>
  <Action name="Insall">
    <File Src="$(PackageDir)\\payload\\*" Dest="$(InstallDir)\\*"/>
    <File Src="{uninstaller}" Dest="$(InstallDir)\\Uninstall.exe"/>
    <AddRegister Root="HKEY_LOCAL_MACHINE" SubKey="$(UninstallKey)" ValueName="DisplayName" ValueType="REG_SZ" ValueData="$(ProductName)"/>
    <AddRegister Root="HKEY_LOCAL_MACHINE" SubKey="$(UninstallKey)" ValueName="UninstallString" ValueType="REG_SZ" ValueData="&quot;$(InstallDir)\\Uninstall.exe&quot;"/>
  </Action>
  <Action name="Install Finish"/>
  <Action name="Uninstall">
    <DelRegister Root="HKEY_LOCAL_MACHINE" SubKey="$(UninstallKey)"/>
    <DelDir Src="$(InstallDir)" CheckIsEmpty="false"/>
  </Action>
  <Action name="Uninstall Finish"/>
</Config>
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

def payload_small(root):
    # What a small desktop program ships: its exe, a few DLLs, documentation.
    src = "/usr/lib/i386-linux-gnu/wine/i386-windows"
    for name in ["wordpad.exe", "riched20.dll", "msftedit.dll", "gdiplus.dll", "oleacc.dll", "uxtheme.dll"]:
        shutil.copyfile(os.path.join(src, name), os.path.join(root, name))
    docs = os.path.join(root, "docs")
    os.makedirs(docs)
    copy_sorted("/usr/share/mingw-w64/include", docs, (".h",), 700 << 10)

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

def payload_tiny(root):
    # For the tests: a few text files, a folder without entries, random bytes.
    rng = random.Random(1204)
    os.makedirs(os.path.join(root, "docs", "deep", "er"))
    os.makedirs(os.path.join(root, "empty"))
    for i, name in enumerate(["readme.txt", "docs/guide.txt", "docs/deep/er/notes.txt"]):
        with open(os.path.join(root, name), "w") as f:
            f.write("line %d of a small text file\r\n" % i * (200 + i))
    write_random(os.path.join(root, "data.bin"), 300000, rng)
    open(os.path.join(root, "zero.dat"), "wb").close()

def main():
    out = sys.argv[1]
    for tag in sys.argv[2:]:
        folder = os.path.join(out, tag)
        if os.path.isdir(folder):
            continue
        files = os.path.join(folder, "PackageFiles")
        payload = os.path.join(files, "payload")
        os.makedirs(payload)
        {"small": payload_small, "a": payload_a, "b": payload_b, "c": payload_c, "tiny": payload_tiny}[tag](payload)
        code = {"small": "5A11"}.get(tag, tag.upper() * 4)
        # The tests' product copies the running setup, so that its package is
        # the folder alone (the native writer's is compared with it).
        uninstaller = "$(srcexe)" if tag == "tiny" else "$(PackageDir)\\Uninstall.exe"
        with open(os.path.join(files, "SetupScript.xml"), "w") as f:
            f.write(SCRIPT.format(code=code, name=tag.upper(), uninstaller=uninstaller))

main()
