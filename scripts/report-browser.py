#!/usr/bin/python3
"""Opens a report in headless Chromium, driven over its DevTools pipe (no port), and prints
what a check needs as one JSON object: the load time, every network request, console
messages and exceptions, facts from the DOM, and per lane the share of pixels in the local
outage's colour at chosen times of the axis.

  report-browser.py REPORT.html [--at ISO-TIME ...] [--screenshot OUT.png] [--width PX]
                    [--pdf OUT.pdf]

--width shows the page as a phone of that width would (a mobile viewport, touch-size text
rules); --pdf prints it to A4 as the browser's print does.

Chromium runs inside a network namespace of its own (unshare --net), so it has no network at
all; the requests it would still attempt are seen here before they fail.
"""
import argparse
import base64
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

OUTAGE_RGB = (0xF4, 0xA3, 0xA3)


def decode_png(data):
    """8-bit RGB or RGBA, not interlaced: what Chromium writes. Returns (w, h, rows of RGB)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and kind in (2, 6) and interlace == 0
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    bpp = 3 if kind == 2 else 4
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


class Pipe:
    """DevTools messages over fds: NUL-terminated JSON each way."""

    def __init__(self, write_fd, read_fd):
        self.out = os.fdopen(write_fd, "wb", buffering=0)
        self.inp = os.fdopen(read_fd, "rb", buffering=0)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def receive(self):
        while b"\0" not in self.buffer:
            chunk = self.inp.read(65536)
            if not chunk:
                raise RuntimeError("chromium closed its DevTools pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.out.write(json.dumps(message).encode() + b"\0")
        while True:
            reply = self.receive()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def wait_for(self, method, timeout):
        deadline = time.monotonic() + timeout
        for event in self.events:
            if event.get("method") == method:
                return event
        while time.monotonic() < deadline:
            event = self.receive()
            self.events.append(event)
            if event.get("method") == method:
                return event
        raise RuntimeError(f"no {method} within {timeout} s")


DOM_FACTS = r"""(() => {
  const svg = document.querySelector('svg.lanes');
  const facts = {
    title: document.title,
    scripts: document.querySelectorAll('script').length,
    text: document.body.innerText,
    cells: [...document.querySelectorAll('td')].map(td => td.textContent),
    svgs: document.querySelectorAll('svg').length,
    viewport: window.innerWidth,
    scrollWidth: document.documentElement.scrollWidth,
    // The smallest text of any chart on show, in CSS pixels as drawn.
    smallestChartText: Math.min(...[...document.querySelectorAll('svg.lanes text')]
      .filter(t => t.getClientRects().length > 0)
      .map(t => {
        const svg = t.ownerSVGElement;
        return parseFloat(getComputedStyle(t).fontSize) *
          svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
      })),
    wider: [...document.body.querySelectorAll('*')]
      .filter(e => !e.closest('.scroll') &&
        e.getBoundingClientRect().right > document.documentElement.clientWidth + 0.5)
      .slice(0, 5).map(e => e.tagName + '.' + e.className.baseVal ?? e.className),
  };
  if (svg) {
    const box = svg.getBoundingClientRect();
    const scale = box.width / svg.viewBox.baseVal.width;
    facts.chart = {
      left: box.left + window.scrollX, top: box.top + window.scrollY, scale,
      plotLeft: +svg.dataset.plotLeft, plotRight: +svg.dataset.plotRight,
      from: svg.dataset.from, to: svg.dataset.to,
      lanes: [...svg.querySelectorAll('g.lane')].map(g => ({
        label: g.querySelector('title').textContent,
        top: +g.dataset.top, bottom: +g.dataset.bottom})),
    };
  }
  return JSON.stringify(facts);
})()"""


def iso_seconds(text):
    return time.mktime(time.strptime(text, "%Y-%m-%dT%H:%M:%S"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("report")
    parser.add_argument("--at", action="append", default=[])
    parser.add_argument("--screenshot")
    parser.add_argument("--width", type=int)
    parser.add_argument("--pdf")
    parser.add_argument("--print-media", action="store_true",
                        help="lay the page out as print does, on A4's width between 12 mm margins")
    args = parser.parse_args()
    url = "file://" + os.path.abspath(args.report)

    profile = tempfile.mkdtemp(prefix="vq-chromium-")
    to_chrome_r, to_chrome_w = os.pipe()
    from_chrome_r, from_chrome_w = os.pipe()
    namespace = ["unshare", "--net"] if os.geteuid() == 0 else \
        ["unshare", "--user", "--map-root-user", "--net"]
    command = namespace + [
        "chromium", "--headless", "--no-sandbox", "--remote-debugging-pipe",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--no-first-run", "--disable-gpu", "--hide-scrollbars", "--mute-audio",
        "--user-data-dir=" + profile, "about:blank"]

    def child_fds():
        # Copies first: a pipe's own end may already be fd 3 or 4.
        reading, writing = os.dup(to_chrome_r), os.dup(from_chrome_w)
        os.dup2(reading, 3)
        os.dup2(writing, 4)
        os.set_inheritable(3, True)
        os.set_inheritable(4, True)

    chrome = subprocess.Popen(command, preexec_fn=child_fds,
                              close_fds=False, stdout=subprocess.DEVNULL,
                              stderr=None if os.environ.get("VQ_CHROMIUM_LOG") else subprocess.DEVNULL)
    os.close(to_chrome_r)
    os.close(from_chrome_w)
    pipe = Pipe(to_chrome_w, from_chrome_r)
    result = {}
    try:
        pipe.call("Target.setDiscoverTargets", {"discover": True})
        target = pipe.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = pipe.call("Target.attachToTarget",
                            {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Network", "Runtime", "Log"):
            pipe.call(domain + ".enable", session=session)
        if args.print_media:
            pipe.call("Emulation.setEmulatedMedia", {"media": "print"}, session=session)
            args.width = args.width or 703
        pipe.call("Emulation.setDeviceMetricsOverride",
                  {"width": args.width or 1280, "height": 800 if args.width else 1000,
                   "deviceScaleFactor": 1,
                   "mobile": bool(args.width) and not args.print_media},
                  session=session)
        pipe.events.clear()
        start = time.monotonic()
        pipe.call("Page.navigate", {"url": url}, session=session)
        pipe.wait_for("Page.loadEventFired", 30)
        result["load_s"] = time.monotonic() - start
        # Anything a late resource would still ask for, and its console complaints.
        time.sleep(0.3)
        pipe.call("Runtime.evaluate", {"expression": "1"}, session=session)
        facts = json.loads(pipe.call("Runtime.evaluate", {"expression": DOM_FACTS,
                                                          "returnByValue": True},
                                     session=session)["result"]["value"])
        result["requests"] = [e["params"]["request"]["url"] for e in pipe.events
                              if e.get("method") == "Network.requestWillBeSent"
                              and e["params"]["request"]["url"] != url]
        result["console"] = [e["params"]["entry"]["text"] for e in pipe.events
                             if e.get("method") == "Log.entryAdded"]
        result["console"] += [str(e["params"].get("args")) for e in pipe.events
                              if e.get("method") == "Runtime.consoleAPICalled"]
        result["exceptions"] = [e["params"]["exceptionDetails"].get("text") for e in pipe.events
                                if e.get("method") == "Runtime.exceptionThrown"]
        result["dom"] = facts
        if args.pdf:
            printed = pipe.call("Page.printToPDF",
                                {"paperWidth": 8.27, "paperHeight": 11.69,
                                 "preferCSSPageSize": True}, session=session)
            with open(args.pdf, "wb") as out:
                out.write(base64.b64decode(printed["data"]))
        chart = facts.get("chart")
        if chart and args.at:
            metrics = pipe.call("Page.getLayoutMetrics", session=session)
            size = metrics["cssContentSize"]
            shot = pipe.call("Page.captureScreenshot",
                             {"format": "png", "captureBeyondViewport": True,
                              "clip": {"x": 0, "y": 0, "width": size["width"],
                                       "height": size["height"], "scale": 1}},
                             session=session)
            width, height, rows = decode_png(base64.b64decode(shot["data"]))
            start_t, end_t = iso_seconds(chart["from"]), iso_seconds(chart["to"])
            samples = []
            for at in args.at:
                share = (iso_seconds(at) - start_t) / (end_t - start_t)
                x = chart["left"] + chart["scale"] * (
                    chart["plotLeft"] + share * (chart["plotRight"] - chart["plotLeft"]))
                column = []
                for lane in chart["lanes"]:
                    top = int(chart["top"] + chart["scale"] * lane["top"]) + 1
                    bottom = int(chart["top"] + chart["scale"] * lane["bottom"]) - 1
                    pixels = [rows[y][int(x)] for y in range(top, bottom) if 0 <= y < height]
                    hits = sum(all(abs(p[i] - OUTAGE_RGB[i]) <= 8 for i in range(3))
                               for p in pixels)
                    column.append(round(hits / max(1, len(pixels)), 3))
                samples.append({"at": at, "x": round(x, 1), "outage_share_per_lane": column})
            result["columns"] = samples
        if args.screenshot:
            metrics = pipe.call("Page.getLayoutMetrics", session=session)
            size = metrics["cssContentSize"]
            shot = pipe.call("Page.captureScreenshot",
                             {"format": "png", "captureBeyondViewport": True,
                              "clip": {"x": 0, "y": 0, "width": size["width"],
                                       "height": min(size["height"], 1500), "scale": 1}},
                             session=session)
            with open(args.screenshot, "wb") as out:
                out.write(base64.b64decode(shot["data"]))
        try:
            pipe.call("Browser.close")
        except RuntimeError:
            pass
    finally:
        try:
            chrome.wait(timeout=10)
        except subprocess.TimeoutExpired:
            chrome.kill()
            chrome.wait()
        shutil.rmtree(profile, ignore_errors=True)
    json.dump(result, sys.stdout)
    print()


if __name__ == "__main__":
    main()
