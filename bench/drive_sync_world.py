"""Shared by the drive sync benchmarks: a drive folder and the drive service stand-in holding
the same files, made directly on disk (the stand-in's item table and contents, the local
files, and the sync state as a first download leaves it), the stand-in started on a free
loopback port, and commands timed one at a time with their peak memory."""

import hashlib
import json
import os
import signal
import subprocess
import tempfile
import threading
import time

WORKSPACE_FOLDER = "Arquivos Pessoais"
TOKEN = "tok-bench"


class Cloud:
    """The stand-in's data folder: items.json and blobs/ID, as the stand-in saves them."""

    def __init__(self, data):
        self.data = data
        self.items = []
        self.next = 1
        self.clock = int(time.time() * 1000) - 3 * 86400 * 1000
        os.makedirs(os.path.join(data, "blobs"), exist_ok=True)

    def _item(self, parent, name, folder, content=b""):
        item_id = "it%08d" % self.next
        self.next += 1
        self.clock += 1
        self.items.append({"id": item_id, "workspace": "personal", "parent_id": parent, "name": name,
                           "folder": folder, "size": len(content), "created": self.clock,
                           "checksum": "" if folder else hashlib.sha256(content).hexdigest(),
                           "trashed": False})
        if not folder:
            with open(os.path.join(self.data, "blobs", item_id), "wb") as out:
                out.write(content)
        return self.items[-1]

    def folder(self, parent, name):
        return self._item(parent, name, True)

    def file(self, parent, name, content):
        return self._item(parent, name, False, content)

    def save(self):
        with open(os.path.join(self.data, "items.json"), "w") as out:
            json.dump({"next": self.next, "items": self.items}, out)


def layout(files, folders):
    """(folder name, file name) of each file, spread evenly over the folders."""
    per = -(-files // folders)
    return [("pasta-%04d" % (i // per), "arquivo-%06d.txt" % i) for i in range(files)]


def small_content(i):
    return (f"arquivo {i}: " + "conteúdo de teste " * (1 + i % 7) + "\n").encode()


def make_synced(work, files, folders):
    """Cloud, local tree and state of a drive folder already synced: work/cloud (stand-in
    data), work/drive (the drive folder). Returns the drive folder."""
    cloud = Cloud(os.path.join(work, "cloud"))
    root = os.path.join(work, "drive")
    top = os.path.join(root, WORKSPACE_FOLDER)
    os.makedirs(top)
    entries = {}
    stamp = int(time.time() * 1000) - 2 * 86400 * 1000  # old: no file counts as just saved
    folder_ids = {}
    for i, (folder, name) in enumerate(layout(files, folders)):
        if folder not in folder_ids:
            folder_ids[folder] = cloud.folder("", folder)["id"]
            os.mkdir(os.path.join(top, folder))
        content = small_content(i)
        item = cloud.file(folder_ids[folder], name, content)
        path = os.path.join(top, folder, name)
        with open(path, "wb") as out:
            out.write(content)
        stamp += 1000
        os.utime(path, ns=(stamp * 10**6, stamp * 10**6))
        entries[f"{WORKSPACE_FOLDER}/{folder}/{name}"] = [item["id"], "personal", item["checksum"],
                                                          len(content), stamp]
    cloud.save()
    # The state as the download run writes it: compact, keys in this order, files in the
    # order of the cloud's walk (folders oldest first, each with its files oldest first).
    state = {"workspaces": {"personal": WORKSPACE_FOLDER}, "files": entries, "ai_excluded": []}
    os.makedirs(os.path.join(root, ".pellara"))
    with open(os.path.join(root, ".pellara", "sync-state.json"), "w") as out:
        json.dump(state, out, separators=(",", ":"), ensure_ascii=False)
    with open(os.path.join(root, ".pellara", "ai-excluded.json"), "w") as out:
        json.dump({"paths": []}, out, separators=(",", ":"))
    return root


def make_cloud_only(work, files, folders, size):
    """Only the cloud: `files` files of `size` random bytes. Returns [(relative path, id)]."""
    cloud = Cloud(os.path.join(work, "cloud"))
    folder_ids = {}
    out = []
    for folder, name in layout(files, folders):
        if folder not in folder_ids:
            folder_ids[folder] = cloud.folder("", folder)["id"]
        item = cloud.file(folder_ids[folder], name.replace(".txt", ".bin"), os.urandom(size))
        out.append((f"{folder}/{item['name']}", item["id"]))
    cloud.save()
    return out


def _die_with_parent():
    import ctypes
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Service:
    """The stand-in over the data folder, on a free loopback port."""

    def __init__(self, binary, data):
        self.process = subprocess.Popen([binary, "--data", data, "--port", "0", "--token", TOKEN],
                                        stdout=subprocess.PIPE, text=True, preexec_fn=_die_with_parent)
        line = self.process.stdout.readline().split()
        if len(line) != 2:
            raise SystemExit("o serviço de drive não indicou seu endereço")
        self.url = line[1]

    def cpu_seconds(self):
        """User plus system time the stand-in has used so far."""
        with open(f"/proc/{self.process.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def stop(self):
        self.process.kill()
        self.process.wait()


def _peak_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def timed(command, limit=None, env=None):
    """Runs a command to its end: (wall seconds, peak resident KiB, standard output), or
    (None, peak resident KiB so far, error output) when it passed `limit` seconds and was
    killed. Fails on a non-zero exit."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=out, stderr=err, env=env, preexec_fn=_die_with_parent)
        peak_so_far = []

        def stop():
            peak_so_far.append(_peak_kib(process.pid))
            process.kill()

        killer = threading.Timer(limit, stop) if limit else None
        if killer:
            killer.start()
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - start
        if killer:
            killer.cancel()
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        if process.returncode == -signal.SIGKILL and limit and seconds >= limit:
            return None, (peak_so_far or [None])[0], err.read().decode(errors="replace")
        if process.returncode != 0:
            raise SystemExit(f"{command[0]} falhou ({process.returncode}): {err.read().decode(errors='replace')[-2000:]}")
        return seconds, usage.ru_maxrss, out.read().decode()
