#!/usr/bin/env python3
"""Version 1 of the installed application updates itself to version 2, as a user sees it.

Usage: self_update_over_atspi.py BUILD_DIR RELEASE_SITE WORK (a folder to make). Runs on a display and a private
session bus with the accessibility bus and tray_host.py's tray (run_self_update.sh sets
them up). `cmake --install` makes version 1 and, with its own marker (99.0.0) and one more
file, version 2, which is packed, signed and published on the release site stand-in; both
installs name that site, its key and its certificate in their update settings. Version 1
runs as the real Pellara_Explorer with a private home; when its check after start offers
99.0.0, "Atualizar agora" is pressed over AT-SPI, and version 1 must end by itself with
status 0. A new process of the same folder's bin/Pellara_Explorer must then run and, asked
through its tray menu, say over AT-SPI that it runs 99.0.0, and the update must have left
nothing in its temporary folder (TMPDIR). Every process started here is
ended before the script returns (this process is their subreaper). Exits 0 when every
check passes.
"""
import ctypes
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

NEW_VERSION = "99.0.0"
PR_SET_CHILD_SUBREAPER = 36


class Failure(Exception):
    pass


def wait_for(fn, seconds, step=0.2):
    end = time.time() + seconds
    while True:
        value = fn()
        if value or time.time() > end:
            return value
        time.sleep(step)


def run(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, **kw).stdout


def write(path, data, mode=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    if mode is not None:
        os.chmod(path, mode)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def cache_value(build, name):
    for line in read(os.path.join(build, "CMakeCache.txt")).decode().splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    return None


# -- processes ---------------------------------------------------------------------------

def children_map():
    kids = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = read(f"/proc/{entry}/stat").decode(errors="replace")
        except OSError:
            continue
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        kids.setdefault(ppid, []).append(int(entry))
    return kids


def descendants():
    kids = children_map()
    out, todo = [], [os.getpid()]
    while todo:
        for child in kids.get(todo.pop(), []):
            out.append(child)
            todo.append(child)
    return out


def exe_of(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return None


def processes_under(folder):
    prefix = os.path.realpath(folder) + "/"
    return [p for p in descendants() if (exe_of(p) or "").startswith(prefix)]


def reap():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def end_everything():
    """Ends every process started here, orphans included (they were handed to us)."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in descendants():
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        wait_for(lambda: reap() or not descendants(), 5, 0.1)
    reap()


# -- accessibility -------------------------------------------------------------------------

def find(node, pred, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if pred(node):
            return node
        for i in range(node.childCount):
            hit = find(node.getChildAtIndex(i), pred, depth + 1)
            if hit is not None:
                return hit
    except Exception:  # a node that went away while walking
        return None
    return None


def app_of(pid):
    def look():
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        return None
    return look


def texts(node, depth=0):
    """The names and texts under `node`, for a failure's report."""
    out = []
    try:
        if node.name:
            out.append(node.name)
        if node.getRole() == pyatspi.ROLE_LABEL:
            text = node.queryText()
            out.append(text.getText(0, text.characterCount))
        for i in range(node.childCount if depth < 20 else 0):
            out += texts(node.getChildAtIndex(i), depth + 1)
    except Exception:
        pass
    return out


def press(node):
    action = node.queryAction()
    names = [action.getName(k) for k in range(action.nActions)]
    action.doAction(next((k for k, n in enumerate(names) if n.lower() == "press"), 0))


# -- tray, as the desktop's tray host clicks it ----------------------------------------------

def call(bus, name, path, interface, method, args, signature):
    return bus.call_sync(name, path, interface, method, GLib.Variant(signature, args), None,
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


def tray_menu_click(bus, pid, label):
    """Clicks `label` in the tray menu of process `pid`; False while it has none."""
    items = call(bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties",
                 "Get", ("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"), "(ss)")[0]
    item = None
    for entry in items:  # a bus name, or a bus name followed by the item's path
        name, _, path = entry.partition("/")
        try:
            owner = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetConnectionUnixProcessID", (name,), "(s)")[0]
        except GLib.Error:  # an item whose process has ended
            continue
        if owner == pid:
            item = (name, "/" + path if path else "/StatusNotifierItem")
    if item is None:
        return False
    name, path = item
    menu = call(bus, name, path, "org.freedesktop.DBus.Properties", "Get", ("org.kde.StatusNotifierItem", "Menu"),
                "(ss)")[0]
    layout = call(bus, name, menu, "com.canonical.dbusmenu", "GetLayout", (0, -1, []), "(iias)")[1]

    def entries(node):
        ident, props, kids = node
        yield ident, props.get("label", "")
        for kid in kids:
            yield from entries(kid)

    ident = next((i for i, text in entries(layout) if text.replace("&", "") == label), None)
    if ident is None:
        return False
    call(bus, name, menu, "com.canonical.dbusmenu", "Event", (ident, "clicked", GLib.Variant("i", 0), 0), "(isvu)")
    return True


# -- the release -----------------------------------------------------------------------------

def install(build, prefix):
    run("cmake", "--install", build, "--prefix", prefix)


def write_manifest(prefix):
    """The install's manifest of its files, as `cmake --install` writes it."""
    manifest = "share/pellara-explorer/manifest"
    entries = {manifest}
    for folder, dirs, files in os.walk(prefix):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            entries.add(os.path.relpath(os.path.join(folder, name), prefix))
    write(os.path.join(prefix, manifest), "".join(e + "\n" for e in sorted(entries, key=os.fsencode)))


def name_site(prefix, site, public_key, cert):
    share = os.path.join(prefix, "share/pellara-explorer")
    write(os.path.join(share, "release-site"), site + "\n")
    write(os.path.join(share, "update-key.pem"), public_key)
    shutil.copyfile(cert, os.path.join(share, "release-site-ca.pem"))
    write_manifest(prefix)


def publish(site_root, site, next_install, key):
    folder = os.path.join(site_root, "downloads/explorer")
    os.makedirs(folder)
    name = f"Pellara-Explorer-{NEW_VERSION}.tar.gz"
    archive = os.path.join(folder, name)
    run("tar", "--owner=0", "--group=0", "--numeric-owner", "-czf", archive, "-C", next_install, ".")
    digest = hashlib.sha256(read(archive)).hexdigest()
    signed = os.path.join(site_root, "assinado")
    write(signed, digest)  # what scripts/package signs: the archive's SHA-256 in hexadecimal
    run("openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", signed, "-out", archive + ".sig")
    os.remove(signed)
    feed = {"version": NEW_VERSION, "url": f"{site}/downloads/explorer/{name}", "sha256": digest}
    write(os.path.join(folder, "latest.json"), json.dumps(feed))


def check(condition, text):
    if not condition:
        raise Failure(text)


def scenario(build, release_site, work):
    installed = os.path.join(work, "Pellara Explorer")
    nxt = os.path.join(work, "proxima")
    install(build, installed)
    install(build, nxt)
    share = os.path.join(installed, "share/pellara-explorer")
    check(read(os.path.join(share, "release-site")).decode().strip() == cache_value(build, "PELLARA_RELEASES_URL"),
          "cmake --install did not write the build's release site")
    old_version = read(os.path.join(share, "VERSION")).decode().strip()
    check(old_version != NEW_VERSION, "version 1 already is " + NEW_VERSION)

    keys = os.path.join(work, "chaves")
    os.makedirs(keys)
    key, cert, cert_key = (os.path.join(keys, n) for n in ("assina.pem", "site.pem", "site-chave.pem"))
    run("openssl", "genpkey", "-algorithm", "ed25519", "-out", key)
    public_key = run("openssl", "pkey", "-in", key, "-pubout")
    run("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
        "-keyout", cert_key, "-out", cert)

    site_root = os.path.join(work, "site")
    os.makedirs(site_root)
    server = subprocess.Popen([release_site, site_root, cert, cert_key], stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline().strip()
    check(line.startswith("porta "), "release_site did not start: " + line)
    site = "https://127.0.0.1:" + line.split()[1]

    write(os.path.join(nxt, "share/pellara-explorer/VERSION"), NEW_VERSION + "\n")
    write(os.path.join(nxt, "share/pellara-explorer/novidade"), "nova")
    for prefix in (installed, nxt):
        name_site(prefix, site, public_key, cert)
    publish(site_root, site, nxt, key)
    shutil.rmtree(nxt)

    # The app's own environment: a private home, nothing that adds trusted certificates.
    home = os.path.join(work, "casa")
    tmp = os.path.join(work, "tmp")  # the downloads' temporary folder, empty again after the update
    os.makedirs(tmp)
    env = dict(os.environ, HOME=home, TMPDIR=tmp, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share",
               XDG_CACHE_HOME=home + "/.cache", XDG_STATE_HOME=home + "/.local/state",
               QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", NO_AT_BRIDGE="0")
    for name in ("SSL_CERT_FILE", "SSL_CERT_DIR", "QT_QPA_PLATFORMTHEME"):
        env.pop(name, None)
    for name, prefix in (("ASAN_OPTIONS", "asan"), ("UBSAN_OPTIONS", "ubsan")):  # reports of both versions
        env[name] = ":".join(filter(None, [os.environ.get(name), f"log_path={work}/{prefix}"]))
    os.makedirs(home + "/Documents")
    exe = os.path.join(installed, "bin/Pellara_Explorer")
    with open(os.path.join(work, "versao1.log"), "wb") as log:
        v1 = subprocess.Popen([exe], cwd=home, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    print("version", old_version, "running as", v1.pid)

    app = wait_for(app_of(v1.pid), 60)
    check(app is not None, "version 1 is not on the accessibility bus")
    title = "Pellara Explorer " + NEW_VERSION
    dialog = wait_for(lambda: find(app, lambda n: n.name == title and n.getRole() == pyatspi.ROLE_DIALOG), 90, 0.5)
    check(dialog is not None, "version 1 offered no update")
    button = find(dialog, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "Atualizar agora")
    check(button is not None, "no \"Atualizar agora\" in the dialog")
    print("offered:", title)
    press(button)

    try:
        status = v1.wait(timeout=120)
    except subprocess.TimeoutExpired:
        raise Failure("version 1 did not end; its dialog shows: " + " | ".join(texts(dialog)))
    check(status == 0, f"version 1 ended with status {status}")
    print("version 1 ended with status 0")

    target = os.path.realpath(exe)
    v2 = wait_for(lambda: next((p for p in descendants() if p != v1.pid and exe_of(p) == target), None), 90)
    check(v2 is not None, "no new process of " + target)
    check(read(os.path.join(share, "VERSION")) == (NEW_VERSION + "\n").encode(), "the folder is not version 2")
    check(read(os.path.join(share, "novidade")) == b"nova", "version 2's own file is missing")
    check(not os.path.exists(installed + ".anterior") and not os.path.exists(installed + ".novo"),
          "the swap left a folder behind")
    left = [n for n in os.listdir(tmp) if n.startswith("pellara-atualizacao-")]
    check(not left, "the update left its download in the temporary folder: " + ", ".join(left))
    print("new process", v2, "runs", target)

    app2 = wait_for(app_of(v2), 60)
    check(app2 is not None, "version 2 is not on the accessibility bus")
    alert = wait_for(lambda: find(app2, lambda n: n.getRole() == pyatspi.ROLE_ALERT), 30, 0.5)
    check(alert is not None, "no message bar in version 2's window")
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    expected = f"Você já está na versão mais nova ({NEW_VERSION})."
    said = None
    for _ in range(3):  # the message shows for 4 s; a missed one is asked for again
        check(wait_for(lambda: tray_menu_click(bus, v2, "Procurar atualização…"), 30, 0.5),
              "version 2 has no \"Procurar atualização…\" in its tray menu")
        said = wait_for(lambda: alert.name if alert.name else None, 20, 0.05)
        if said == expected:
            break
    check(said == expected, f"version 2 said {said!r}")
    print("version 2 says:", said)

    # Version 2 ends as asked, and its engine with it.
    os.kill(v2, signal.SIGTERM)
    _, raw = os.waitpid(v2, 0)
    check(os.WIFEXITED(raw) and os.WEXITSTATUS(raw) == 0, f"version 2 ended with {raw:#x}")
    check(wait_for(lambda: reap() or not processes_under(installed), 20), "version 2's engine kept running")
    return 0


def main():
    build, release_site, work = sys.argv[1:4]
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("prctl(PR_SET_CHILD_SUBREAPER) failed")
        return 1
    os.mkdir(work, 0o700)
    try:
        return scenario(build, release_site, work)
    except Failure as e:
        print("FAILED:", e)
        for name in sorted(os.listdir(work)):
            if name.startswith(("asan", "ubsan")) or name.endswith(".log"):
                print(f"--- {name}:")
                print(read(os.path.join(work, name)).decode(errors="replace")[-6000:])
        return 1
    finally:
        end_everything()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
