#!/usr/bin/python3
"""Start-up, hand-off, memory, CPU and frame rate of the client beside a bare
engine window loading the same pages from the demo site, in one run.

Runs alternate between the two programs, each on a fresh home folder (so both
start with a cold cache), and the medians of all runs are printed with the
ratio of the client to the bare window. One start of each, not measured, goes
first (--no-warm-up leaves it out). Times are read off the X server (window
mapped, pixels painted), the demo site's request log (when a request arrived)
and the pages' own reports (when their load event ran, when the player entered,
frames drawn, when each Flash panel drew its first frame).

Both play the site's Flash content with the same player and settings: the
client through its own scheme, the bare window with the client's detector
script and the player's files served by the demo site itself (/ruffle/), as a
site that hosts the player would. --no-flash-start-page serves the server list
without its Flash panel, for start-up and memory figures to set beside those
from before the site had Flash.

--game-page URL has the server list's first server enter another game page
(on the demo site, such as /tests/sprites.html, or anywhere else). Memory and
the hand-off are measured on any page; the load time and frame rate only on a
page that reports them to the demo site as the demo's games do (/log/load and
/log/fps), and the Flash panel's figures only on the demo's own game. A page
that tells no size is opened in the bare window at the size of the client's
game window.

--least PROGRAM maps, in each run, the least window a launcher made as the
client's is can be (tools/bench/least_window: the engine's libraries loaded, a
window made for OpenGL from the outset, nothing in it), and reports its map
time beside the bare window's: the floor of the "mapped" figure.

--mappings breaks the browser process's memory down by what its mappings hold
(heap, other anonymous memory, shared memory, the engine's library, the OpenGL
driver, …), while a game runs, for both programs.

--threads breaks the CPU time down by thread while a game runs, for both
programs and the display server they draw through, and adds the CPU time each
frame costs them: a program that draws fewer frames on the same CPU time pays
more per frame, one that gets less CPU time is crowded out.

Usually run through startup.sh, which builds both programs and provides a
display.
"""
import argparse
import os
import re
import select
import shutil
import socket
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

from Xlib import X, display as xdisplay

LAUNCHER_BROWSER = (486, 195, 605, 365)  # the browser panel inside the launcher
LAUNCHER_SIZE = (1127, 621)
ROOT_COLOUR = 0x3C6E3C  # a desktop colour neither program paints
GAME_QUERY = "server=1&name=%E9%9D%92%E9%BE%99"
# The game page's request, whichever page the first server enters.
GAME_REQUEST = r"GET /\S*[?&]server=1&name="
# A game page's report of its load event, with its size, as the demo's games send it.
GAME_LOADED = r"GET /log/load\?page=\w+&(?:server=1&)?t=(\d+)&size=(\d+x\d+)"


class Site:
    """The demo site, with the arrival time of every request."""

    def __init__(self, root, port, flash_dir, ruffle_dir=None, start_page_flash=True, more=(),
                 game_page=""):
        self.lines = []
        self.changed = threading.Condition()
        extra = (["--ruffle-dir", ruffle_dir] if ruffle_dir else []) + list(more)
        if not start_page_flash:
            extra.append("--no-flash-start-page")
        if game_page:
            extra += ["--game-page", game_page]
        self.process = subprocess.Popen(
            # The server list asks for the player count once and then stays
            # still, so the CPU figure is that of a page at rest.
            [sys.executable, os.path.join(root, "demo", "serve.py"), "--port", str(port),
             "--log-times", "--poll-ms", "0", "--flash-dir", flash_dir] + extra,
            stdout=subprocess.PIPE, text=True, bufsize=1)
        threading.Thread(target=self._read, daemon=True).start()
        self.wait_for(r"^serving", 0, 10)

    def _read(self):
        for line in self.process.stdout:
            with self.changed:
                self.lines.append(line.rstrip("\n"))
                self.changed.notify_all()

    def mark(self):
        with self.changed:
            return len(self.lines)

    def wait_for(self, pattern, start, timeout):
        """The first line from `start` on matching `pattern`: (arrival, match)."""
        regex = re.compile(pattern)
        deadline = time.time() + timeout
        index = start
        with self.changed:
            while True:
                while index < len(self.lines):
                    line = self.lines[index]
                    index += 1
                    stamp, _, rest = line.partition(" ")
                    found = regex.search(rest) or regex.search(line)
                    if found:
                        try:
                            return float(stamp), found
                        except ValueError:
                            return time.time(), found
                left = deadline - time.time()
                if left <= 0:
                    raise TimeoutError("the site never saw " + pattern)
                self.changed.wait(left)

    def since(self, start):
        with self.changed:
            return list(self.lines[start:])

    def collect(self, pattern, start, end):
        regex = re.compile(pattern)
        with self.changed:
            return [m for m in (regex.search(l) for l in self.lines[start:end]) if m]

    def close(self):
        self.process.terminate()
        self.process.wait()


class Screen:
    def __init__(self):
        self.display = xdisplay.Display()
        self.root = self.display.screen().root
        self.pid_atom = self.display.intern_atom("_NET_WM_PID")
        self.root.change_attributes(background_pixel=ROOT_COLOUR,
                                    event_mask=X.SubstructureNotifyMask)
        self.root.clear_area()
        self.display.sync()

    def park_pointer(self):
        self.root.warp_pointer(0, 0)
        self.display.sync()

    def server_pid(self):
        """The display server's process, from the credentials of our
        connection to it (a local display only)."""
        try:
            connection = socket.socket(fileno=os.dup(self.display.fileno()))
            with connection:
                pid, _, _ = struct.unpack("3i", connection.getsockopt(
                    socket.SOL_SOCKET, socket.SO_PEERCRED, struct.calcsize("3i")))
            return pid
        except OSError:
            return 0

    def drain(self):
        while self.display.pending_events():
            self.display.next_event()

    def _window_of(self, window, pid):
        try:
            prop = window.get_full_property(self.pid_atom, X.AnyPropertyType)
            if prop and prop.value and prop.value[0] == pid:
                return window
            for child in window.query_tree().children:
                found = self._window_of(child, pid)
                if found:
                    return found
        except Exception:  # the window went away while it was looked at
            pass
        return None

    def wait_mapped(self, pid, timeout):
        """When a top-level window of process `pid` was mapped, and where it is."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if not self.display.pending_events():
                select.select([self.display.fileno()], [], [], 0.05)
                continue
            event = self.display.next_event()
            if event.type != X.MapNotify:
                continue
            stamp = time.time()
            window = self._window_of(event.window, pid)
            if window is not None:
                return stamp, window
        raise TimeoutError("no window of process %d was mapped" % pid)

    def origin(self, window):
        place = window.translate_coords(self.root, 0, 0)
        return -place.x, -place.y

    def rows(self, x, width, ys):
        """Pixels of one-pixel-high strips across the screen."""
        return b"".join(self.root.get_image(x, y, width, 1, X.ZPixmap, 0xFFFFFFFF).data
                        for y in ys)


def tree_of(pid):
    """The process and everything it started, as far as /proc shows."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                parents.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        tree.append(p)
        todo.extend(parents.get(p, []))
    return tree


def parent_of(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except OSError:
        return 0


def has_children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return bool(f.read().split())
    except OSError:
        return False


def process_kind(pid):
    """browser, zygote, renderer, gpu-process, utility <service>, …"""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            words = f.read().split(b"\0")
    except OSError:
        return "gone"
    for word in words:
        if word.startswith(b"--type="):
            kind = word[len(b"--type="):].decode()
            if kind == "utility":
                for w in words:
                    if w.startswith(b"--utility-sub-type="):
                        return "utility " + w.split(b".")[-1].decode()
            # Renderers are forked by a zygote and keep its command line; under
            # the engine's sandbox a zygote forks the one that forks them.
            if kind == "zygote" and process_kind(parent_of(pid)) == "zygote" and \
                    not has_children(pid):
                return "renderer"
            return kind
    return "browser"


def pss_kb(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def memory_mb(pid):
    """The tree's PSS and that of its largest renderer: the one that holds the
    page being measured (a page, its scripts and its Flash player live in one),
    whatever other page the program keeps."""
    tree, renderer = 0, 0
    for p in tree_of(pid):
        pss = pss_kb(p)
        tree += pss
        if process_kind(p) == "renderer":
            renderer = max(renderer, pss)
    return tree / 1024.0, renderer / 1024.0


# The C library's allocator gives each busy thread a heap of its own beside the
# main one ([heap]): anonymous, writable and at an address aligned to its
# largest size, 64 MiB.
THREAD_HEAP_ALIGNMENT = 64 << 20


def mapping_kind(name, start, size, perms):
    """What a mapping of /proc/PID/smaps holds, by its name and, for the
    allocator's thread heaps, its place."""
    if name == "[heap]":
        return "heap"
    if name == "" and perms == "rw-p" and start % THREAD_HEAP_ALIGNMENT == 0 and \
            size <= THREAD_HEAP_ALIGNMENT:
        return "thread heaps"
    if name == "" or name.startswith("[anon:"):
        return "other anonymous"
    if name.startswith("[stack"):
        return "stacks"
    if "memfd:" in name or name.startswith("/dev/shm/") or name.startswith("/SYSV"):
        return "shared memory (frames, backing stores)"
    if "libQt6WebEngineCore" in name:
        return "engine library"
    if "/dri/" in name or "libLLVM" in name or "libGL" in name or "libEGL" in name or \
            "libgallium" in name:
        return "OpenGL driver"
    if ".so" in name:
        return "other libraries"
    if name.endswith((".pak", ".dat")):
        return "engine resources"
    if "/fonts/" in name or name.endswith((".ttf", ".ttc", ".otf")):
        return "fonts"
    return "other"


def mappings_mb(pid):
    """The process's PSS by what its mappings hold."""
    kinds = {}
    kind = None
    try:
        with open("/proc/%d/smaps" % pid) as f:
            for line in f:
                first = line.split(None, 1)[0]
                if first.endswith(":") and not first[:-1].replace("-", "").isalnum():
                    continue
                if first.endswith(":"):
                    if first == "Pss:" and kind is not None:
                        kinds[kind] = kinds.get(kind, 0) + int(line.split()[1]) / 1024.0
                    continue
                # A mapping's header: range, perms, offset, device, inode, name.
                parts = line.split(None, 5)
                start, end = (int(a, 16) for a in parts[0].split("-"))
                kind = mapping_kind(parts[5].strip() if len(parts) > 5 else "", start,
                                    end - start, parts[1])
    except OSError:
        pass
    return kinds


def cpu_seconds(stat):
    """User and system time from a /proc stat line, of a process or a thread."""
    fields = stat.rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def tree_cpu_seconds(pid):
    total = 0.0
    for p in tree_of(pid):
        try:
            with open("/proc/%d/stat" % p) as f:
                total += cpu_seconds(f.read())
        except OSError:
            pass
    return total


def thread_cpu_seconds(pids):
    """CPU time by "process kind: thread name", each process's first thread
    called its main thread (it bears the program's name)."""
    times = {}
    for pid, kind in pids:
        try:
            threads = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for tid in threads:
            try:
                with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                    stat = f.read()
            except OSError:
                continue
            name = "main thread" if int(tid) == pid else stat[stat.find("(") + 1:stat.rfind(")")]
            key = "%s: %s" % (kind, name)
            times[key] = times.get(key, 0.0) + cpu_seconds(stat)
    return times


def cpu_percent(pid, seconds):
    before = tree_cpu_seconds(pid)
    time.sleep(seconds)
    return 100.0 * (tree_cpu_seconds(pid) - before) / seconds


class Run:
    """One start of one program, measured."""

    def __init__(self, args, site, screen, command, stdin=None):
        self.args, self.site, self.screen = args, site, screen
        self.home = tempfile.mkdtemp(prefix="quorvane-bench-")
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=self.home + "/.config",
                   XDG_CACHE_HOME=self.home + "/.cache", XDG_DATA_HOME=self.home + "/.local/share")
        screen.park_pointer()
        screen.drain()
        self.mark = site.mark()
        # What the program says (its notices, the engine's warnings) is kept
        # for as long as the benchmark runs, to be shown when a run fails.
        self.output = tempfile.NamedTemporaryFile(
            mode="w+", prefix="quorvane-bench-%s-" % os.path.basename(command[0]), suffix=".log")
        self.command = command
        # What --mappings and --threads break down, by name.
        self.breakdown = {}
        self.started = time.time()
        self.process = subprocess.Popen(command, env=env, stdin=stdin, start_new_session=True,
                                        stdout=self.output, stderr=subprocess.STDOUT)

    def output_tail(self, lines=40):
        self.output.flush()
        self.output.seek(0)
        return "".join(self.output.readlines()[-lines:])

    def report_failure(self, what, since=None):
        """What went wrong, what the site saw since `since` and what the program said."""
        err = sys.stderr
        print("\n%s: %s" % (os.path.basename(self.command[0]), what), file=err)
        print("the site's requests since then (last 30):", file=err)
        for line in self.site.since(self.mark if since is None else since)[-30:]:
            print("  " + line, file=err)
        print("the program's last output:", file=err)
        print(self.output_tail() or "  (nothing)", file=err, flush=True)

    def since_start(self, stamp):
        return stamp - self.started

    def watch_start(self, strip_area):
        """Mapped, painted and page-load times; `strip_area` is where in the window
        the pixels that tell 'painted' are, as (x, width) and row fractions."""
        mapped, window = self.screen.wait_mapped(self.process.pid, 30)
        self.window = window
        x0, y0 = self.screen.origin(window)
        self.origin = (x0, y0)
        (sx, sw), fractions, height = strip_area
        ys = [y0 + int(height * f) for f in fractions]
        samples = []
        loaded_at = None
        load_pattern = r"GET /log/layout\?page=serverlist.*[&?]t=(\d+)"
        while True:
            samples.append((time.time(), self.screen.rows(x0 + sx, sw, ys)))
            if loaded_at is None:
                try:
                    _, found = self.site.wait_for(load_pattern, self.mark, 0)
                    loaded_at = int(found.group(1)) / 1000.0
                except TimeoutError:
                    pass
            if loaded_at is not None and time.time() > loaded_at + 1.0:
                break
            if time.time() - self.started > 60:
                raise TimeoutError("the start page never loaded")
            # Every poll is a round trip to the X server the programs draw
            # through; polling sparingly keeps the measurement out of their way.
            time.sleep(0.02)
        final = samples[-1][1]
        painted = samples[-1][0]
        for stamp, pixels in reversed(samples):
            same = sum(1 for i in range(0, len(final), 4) if pixels[i:i + 3] == final[i:i + 3])
            if same * 4 < len(final) * 0.995:
                break
            painted = stamp
        return {"mapped": self.since_start(mapped), "painted": self.since_start(painted),
                "start page load": self.since_start(loaded_at)}

    def memory(self, seconds, mappings=None):
        """The tree's and the largest renderer's PSS over `seconds`: the median
        of one reading a second, since a page's heap (a game's, a Flash
        player's) rises and falls between collections and a single reading
        lands anywhere on that saw. With `mappings` (a dict), the browser
        process's PSS by kind of mapping goes there, each the median of its
        readings."""
        readings, kinds = [], []
        end = time.time() + seconds
        while True:
            readings.append(memory_mb(self.process.pid))
            if mappings is not None:
                kinds.append(mappings_mb(self.process.pid))
            left = end - time.time()
            if left <= 0:
                break
            time.sleep(min(1.0, left))
        for kind in {k for reading in kinds for k in reading}:
            mappings[kind] = statistics.median(reading.get(kind, 0.0) for reading in kinds)
        return (statistics.median(r[0] for r in readings),
                statistics.median(r[1] for r in readings))

    def start_page_figures(self):
        """Once the start page has loaded: its Flash panel's first frame, then
        memory and CPU with the page (and its panel) running."""
        figures = {}
        if self.args.flash_start_page:
            ready, _ = self.site.wait_for(r"GET /log/flash\?panel=announcement&what=ready ",
                                          self.mark, 30)
            requested, _ = self.site.wait_for(r"GET /serverlist\.html", self.mark, 0)
            figures["announcement first frame"] = self.since_start(ready)
            figures["start page → announcement (ms)"] = 1000 * (ready - requested)
        time.sleep(1.0)
        tree, renderer = self.memory(self.args.pss_seconds)
        figures["PSS, start page (MB)"] = tree
        figures["PSS, start page renderer (MB)"] = renderer
        # With its panel the page is never at rest: the panel draws 30 frames a
        # second.
        cpu = "CPU, start page + panel (%)" if self.args.flash_start_page else \
            "CPU, static start page (%)"
        figures[cpu] = cpu_percent(self.process.pid, self.args.cpu_seconds)
        return figures

    def hud_figures(self, entered, mark):
        """The demo game's Flash panel's first frame, from `entered` (when the
        player asked for the game) and from the game page's request."""
        if self.args.game_page:
            return {}
        requested, _ = self.site.wait_for(GAME_REQUEST, mark, 10)
        ready, _ = self.site.wait_for(r"GET /log/flash\?panel=hud&what=ready ", mark, 30)
        return {"hand-off → HUD first frame (ms)": 1000 * (ready - entered),
                "game request → HUD first frame (ms)": 1000 * (ready - requested)}

    def game_figures(self, settle):
        """Frame rate and renderer of the game page over the benchmark's window,
        and memory over that window, with the game (and the demo game's Flash
        panel) running."""
        start = self.site.mark()
        time.sleep(settle)
        mappings = {} if self.args.mappings else None
        threads = self.thread_cpu() if self.args.threads else None
        tree, renderer = self.memory(self.args.fps_seconds, mappings)
        if threads is not None:
            threads = {k: v - threads.get(k, 0.0) for k, v in self.thread_cpu().items()}
        reports = self.site.collect(
            r"GET /log/fps\?page=\w+&(?:server=\d+&)?renderer=(\w*)&fps=[\d.]+"
            r"&frames=(\d+)&ms=(\d+)", start, self.site.mark())
        frames = sum(int(m.group(2)) for m in reports[1:])  # the first window holds the start
        ms = sum(int(m.group(3)) for m in reports[1:])
        renderer_name = reports[-1].group(1) if reports else "none"
        figures = {"PSS, game (MB)": tree, "PSS, game renderer (MB)": renderer}
        if ms:
            figures["fps"] = 1000.0 * frames / ms
        if mappings is not None:
            self.breakdown["mappings"] = mappings
        if threads is not None:
            seconds = self.args.fps_seconds
            self.breakdown["threads"] = {k: 100.0 * v / seconds for k, v in threads.items()}
            if ms:
                figures["CPU per frame, game + display (ms)"] = \
                    1000.0 * sum(threads.values()) / (figures["fps"] * seconds)
        return figures, renderer_name

    def thread_cpu(self):
        pids = [(p, process_kind(p)) for p in tree_of(self.process.pid)]
        server = self.screen.server_pid()
        if server:
            pids.append((server, "display server"))
        return thread_cpu_seconds(pids)

    def stop(self):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=5)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()
        # Engine helpers left behind would be counted in the next run's tree.
        for _ in range(50):
            try:
                os.killpg(self.process.pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.1)
        shutil.rmtree(self.home, ignore_errors=True)


def game_address(args):
    """The first server's game page, as the bare window opens it."""
    base = "http://127.0.0.1:%d" % args.port
    page = urllib.parse.urljoin(base + "/", args.game_page or "/game.html")
    return page + ("&" if "?" in page else "?") + GAME_QUERY


def wait_loaded(site, mark):
    """The game page's report of its load event (arrival, match), or None for a
    page that sends none."""
    try:
        return site.wait_for(GAME_LOADED, mark, 20)
    except TimeoutError:
        return None


def run_client(args, site, screen):
    run = Run(args, site, screen, [args.client])
    try:
        width, height = LAUNCHER_SIZE
        bx, by, bw, bh = LAUNCHER_BROWSER
        # The artwork to the right of and below the browser panel, outside it.
        figures = run.watch_start(((0, width), [0.25], height))
        _, start_page = site.wait_for(r"GET (/hot_update/\S+)", run.mark, 1)
        figures.update(run.start_page_figures())

        # The player enters the first server with a click, as a player does.
        mark = site.mark()
        _, layout = site.wait_for(r"GET /log/layout\?page=serverlist&.*enter-script=(\d+),(\d+)",
                                  run.mark, 5)
        x = run.origin[0] + bx + int(layout.group(1))
        y = run.origin[1] + by + int(layout.group(2))
        screen.drain()
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
        _, entered = site.wait_for(r"/log/enter\?server=1&t=(\d+)", mark, 10)
        entered_at = int(entered.group(1)) / 1000.0
        _, game_window = screen.wait_mapped(run.process.pid, 10)
        geometry = game_window.get_geometry()
        game_size = "%dx%d" % (geometry.width, geometry.height)
        if urllib.parse.urlparse(game_address(args)).port == args.port:
            requested, _ = site.wait_for(GAME_REQUEST, mark, 10)
            figures["hand-off: enter → game request (ms)"] = 1000 * (requested - entered_at)
        loaded = wait_loaded(site, mark)
        if loaded:
            figures["hand-off: enter → game load (ms)"] = \
                1000 * (int(loaded[1].group(1)) / 1000.0 - entered_at)
            game_size = loaded[1].group(2)
        figures.update(run.hud_figures(entered_at, mark))
        screen.park_pointer()
        game, renderer = run.game_figures(2.0)
        figures.update(game)
        return figures, renderer, game_size, start_page.group(1), run.breakdown
    except TimeoutError as error:
        run.report_failure(error)
        raise
    finally:
        run.stop()


def bare_command(args, page, flash=True):
    """The bare window on `page` of the demo site, at the launcher's size."""
    base = "http://127.0.0.1:%d" % args.port
    return [args.bare, "--url", base + page, "--size", "%dx%d" % LAUNCHER_SIZE] + \
        (["--flash-base", base + "/ruffle/"] if flash else [])


def run_bare(args, site, screen, game_size, start_page):
    """The bare window loads the start page the client asked for, through the
    same redirect, at the launcher's size, then the game at the game's size; its
    hand-off is the line that tells it to open the game. Its pages get the
    player from the demo site."""
    width, height = LAUNCHER_SIZE
    run = Run(args, site, screen, bare_command(args, start_page), stdin=subprocess.PIPE)
    try:
        # A row of the page's bare background, below everything on it: the
        # server list's Flash panel crosses the middle row, and its arrival and
        # frames would count as painting.
        figures = run.watch_start(((0, width), [0.75], height))
        figures.update(run.start_page_figures())
        mark = site.mark()
        opened = time.time()
        run.process.stdin.write(("open %s %s\n" % (game_address(args), game_size)).encode())
        run.process.stdin.flush()
        wait_loaded(site, mark)
        figures.update(run.hud_figures(opened, mark))
        game, renderer = run.game_figures(2.0)
        figures.update(game)
        return figures, renderer, run.breakdown
    except TimeoutError as error:
        run.report_failure(error)
        raise
    finally:
        run.stop()


def run_least(args, site, screen):
    """When the least window a launcher made as the client's is can be mapped."""
    run = Run(args, site, screen, [args.least])
    try:
        mapped, _ = screen.wait_mapped(run.process.pid, 30)
        return run.since_start(mapped)
    except TimeoutError as error:
        run.report_failure(error)
        raise
    finally:
        run.stop()


def warm_up(args, site, screen):
    """One start of each program, not measured, so that none starts from
    files a build has just written and the page cache has yet to read: the
    first start after a build was up to twice as slow to map as the next."""
    for command in ([args.client], bare_command(args, "/serverlist.html")):
        run = Run(args, site, screen, command)
        try:
            run.watch_start(((0, LAUNCHER_SIZE[0]), [0.75], LAUNCHER_SIZE[1]))
        except TimeoutError as error:
            run.report_failure(error)
            raise
        finally:
            run.stop()
    if args.least:
        run_least(args, site, screen)


# Each target: at most or at least, the limit, and what it holds for (the
# ratio to the bare window, or the client's own figure in the unit given).
TARGETS = {
    "mapped": ("≤", 0.6, "ratio"),
    "painted": ("≤", 0.6, "ratio"),
    "start page load": ("≤", 1.05, "ratio"),
    "PSS, start page (MB)": ("≤", 1.05, "ratio"),
    "PSS, game (MB)": ("≤", 1.05, "ratio"),
    "fps": ("≥", 0.98, "ratio"),
    "hand-off: enter → game request (ms)": ("≤", 100, "ms"),
    "CPU, static start page (%)": ("≤", 1, "%"),
}


def target_check(name, mine, ratio):
    """The target's text and whether it is met ("yes", "NO"), or blanks."""
    if name not in TARGETS:
        return "", ""
    bound, limit, of = TARGETS[name]
    subject = ratio if of == "ratio" else mine
    text = "%s%g%s" % (bound, limit, "" if of == "ratio" else of)
    if subject is None:
        return text, ""
    met = subject <= limit if bound == "≤" else subject >= limit
    return text, "yes" if met else "NO"


BREAKDOWNS = {
    "mappings": ("browser process while the game runs, PSS by kind of mapping (MB)", 0.0),
    # Threads below half a percent of a core are left out of the table, not
    # out of its total.
    "threads": ("while the game runs, CPU by thread (% of one core)", 0.5),
}


def print_breakdown(name, client, bare):
    """One of the --mappings and --threads tables: medians over the runs, the
    largest of the client's first."""
    title, least = BREAKDOWNS[name]
    client = [run.get(name, {}) for run in client]
    bare = [run.get(name, {}) for run in bare]
    rows = [(k, statistics.median(run.get(k, 0.0) for run in client),
             statistics.median(run.get(k, 0.0) for run in bare))
            for k in {k for run in client + bare for k in run}]
    rows.sort(key=lambda row: -row[1])
    print()
    print(title)
    print("%-40s %10s %10s %10s" % (name, "client", "bare", "client−bare"))
    for kind, mine, theirs in rows:
        if max(mine, theirs) >= least:
            print("%-40s %10.1f %10.1f %+10.1f" % (kind[:40], mine, theirs, mine - theirs))
    mine, theirs = sum(r[1] for r in rows), sum(r[2] for r in rows)
    print("%-40s %10.1f %10.1f %+10.1f" % ("all", mine, theirs, mine - theirs))


def add_site_arguments(parser):
    """Where the demo site is served from, and what it serves."""
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(
        os.path.dirname(os.path.abspath(__file__)))))
    parser.add_argument("--port", type=int, default=8731)
    parser.add_argument("--flash-dir", help="the build's Flash content for the demo site "
                                             "(default: <root>/build/demo/flash)")
    parser.add_argument("--ruffle-dir", help="the Flash player's files, which the demo site "
                                              "serves to the bare window "
                                              "(default: <root>/build/share/quorvane/ruffle)")


def demo_site(args, *options, **more):
    """The demo site, as add_site_arguments' arguments have it."""
    return Site(args.root, args.port,
                args.flash_dir or os.path.join(args.root, "build", "demo", "flash"),
                args.ruffle_dir or os.path.join(args.root, "build", "share", "quorvane", "ruffle"),
                *options, **more)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--client", required=True)
    parser.add_argument("--bare", required=True)
    add_site_arguments(parser)
    parser.add_argument("--no-flash-start-page", dest="flash_start_page", action="store_false",
                        help="serve the server list without its Flash panel")
    parser.add_argument("--game-page", default="", metavar="URL",
                        help="the game page the first server enters, on the demo site "
                             "(/tests/sprites.html) or anywhere (default: the demo's game)")
    parser.add_argument("--least", metavar="PROGRAM",
                        help="also map the least window a launcher can be (least_window)")
    parser.add_argument("--mappings", action="store_true",
                        help="break the browser process's memory down by kind of mapping")
    parser.add_argument("--threads", action="store_true",
                        help="break the CPU time down by thread while the game runs")
    parser.add_argument("--runs", type=int, default=5,
                        help="starts of each program; one start's start-page time and "
                             "frame rate stray by up to 15 %%, more than the targets "
                             "leave, and the median of five is steadier than of three "
                             "(default 5)")
    parser.add_argument("--no-warm-up", dest="warm_up", action="store_false",
                        help="measure from the first start, without one of each program first")
    parser.add_argument("--cpu-seconds", type=float, default=5.0)
    parser.add_argument("--pss-seconds", type=float, default=10.0,
                        help="how long the start page's memory is read, once a second")
    parser.add_argument("--fps-seconds", type=float, default=20.0,
                        help="how long the game's frame rate and memory are read, once "
                             "a second")
    args = parser.parse_args()

    site = demo_site(args, args.flash_start_page, game_page=args.game_page)
    screen = Screen()
    client, bare, renderers = [], [], {"client": set(), "bare": set()}
    breakdowns = {"client": [], "bare": []}
    least = []
    try:
        if args.warm_up:
            warm_up(args, site, screen)
        for i in range(args.runs):
            figures, renderer, game_size, start_page, breakdown = run_client(args, site, screen)
            client.append(figures)
            renderers["client"].add(renderer)
            breakdowns["client"].append(breakdown)
            print("run %d client: %s" % (i + 1, ", ".join(
                "%s %.3g" % item for item in figures.items())), flush=True)
            figures, renderer, breakdown = run_bare(args, site, screen, game_size, start_page)
            bare.append(figures)
            renderers["bare"].add(renderer)
            breakdowns["bare"].append(breakdown)
            print("run %d bare:   %s" % (i + 1, ", ".join(
                "%s %.3g" % item for item in figures.items())), flush=True)
            if args.least:
                least.append(run_least(args, site, screen))
                print("run %d least window: mapped %.3g" % (i + 1, least[-1]), flush=True)
    finally:
        site.close()

    print()
    print("medians of %d runs (times in s from process start unless marked)" % args.runs)
    print("start page %s; game page %s; renderer: the tree's largest" % (
        "with its Flash panel" if args.flash_start_page else "without Flash",
        args.game_page or "the demo's game with its Flash panel"))
    # Ratios to three places: a target is met or missed on the unrounded
    # figure, and 0.979 must not read as 0.98.
    print("%-40s %10s %10s %7s %7s %5s" % ("measure", "client", "bare", "ratio", "target", "met"))
    for name in client[0]:
        mine = statistics.median(f[name] for f in client)
        theirs = statistics.median(f[name] for f in bare) if name in bare[0] else None
        ratio = mine / theirs if theirs else None
        text, met = target_check(name, mine, ratio)
        print("%-40s %10.3f %10s %7s %7s %5s" % (
            name, mine, "%.3f" % theirs if theirs is not None else "-",
            "%.3f" % ratio if ratio is not None else "-", text, met))
    if least:
        floor = statistics.median(least)
        bare_mapped = statistics.median(f["mapped"] for f in bare)
        print("%-40s %10.3f %10.3f %7.3f" % ("mapped, least window", floor, bare_mapped,
                                            floor / bare_mapped))
    print("game renderer: client %s, bare %s" % (
        "/".join(sorted(renderers["client"])), "/".join(sorted(renderers["bare"]))))
    for name in BREAKDOWNS:
        if getattr(args, name):
            print_breakdown(name, breakdowns["client"], breakdowns["bare"])


if __name__ == "__main__":
    main()
