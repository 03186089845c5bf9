#!/usr/bin/python3
"""The web page in headless Chromium, against the native programs.

Serves the built site from a local static server, gives the page pictures
and pair-coded files as a person would (the file chooser, the option's
control, the download buttons) and compares what it hands back with what
pcpconvert and pcpview make of the same files.

    browser_test.py --site build-web/site --native build --artefacts build-web/artefacts
    browser_test.py --site build-web/site --time PICTURE [--runs N] [--palette best|reference]
"""
import argparse
import base64
import contextlib
import functools
import http.server
import json
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zipfile
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
# pcpconvert's option values as the page's controls hold them.
CONTROL_VALUES = {
    "palette": {"best": "1", "reference": "0"},
    "fit": {"stretch": "0", "crop": "1", "pad": "2"},
    "gravity": {name: str(i) for i, name in enumerate(
        ("centre", "north", "northeast", "east", "southeast", "south", "southwest", "west", "northwest"))},
    "background": {"black": "#000000", "white": "#ffffff"},
    "dither": {"none": "0", "full": "100"},
}
# pcpconvert's defaults, which a row of options that leaves one out means.
DEFAULTS = {"palette": "best", "fit": "crop", "gravity": "centre", "background": "black", "dither": "25"}
ARGS = None


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    served = []  # the paths asked for, in order

    def log_message(self, *args):
        pass

    def do_GET(self):
        QuietHandler.served.append(self.path)
        super().do_GET()


class StaticServer:
    """python3 -m http.server, in a thread, on a free loopback port."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def start_browser(downloads):
    profile = tempfile.mkdtemp(prefix="pcp-chromium-")  # a new, empty profile
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=1280,1000", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=options)
    driver.profile = profile
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver


def stop_browser(driver):
    driver.quit()
    shutil.rmtree(driver.profile, ignore_errors=True)


def png_rgb(path):
    """The pixels of an 8-bit RGB, RGBA or palette PNG (no interlacing) as RGB bytes."""
    data = pathlib.Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 3, 6) and interlace == 0, (depth, colour, interlace)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = {2: 3, 3: 1, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    pixels = b"".join(rows)
    if colour == 3:
        pixels = b"".join(palette[3 * index:3 * index + 3] for index in pixels)
    elif colour == 6:
        pixels = b"".join(pixels[i:i + 3] for i in range(0, len(pixels), 4))
    return width, height, pixels


class Page:
    """The page in a browser, and what a person does with it."""

    def __init__(self, driver, origin, downloads):
        self.driver, self.origin, self.downloads = driver, origin, downloads

    def open(self):
        self.driver.get(self.origin + "/index.html")
        self.wait(lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))

    def wait(self, condition, timeout=120):
        return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(condition)

    def choose(self, *paths):
        self.driver.find_element(By.ID, "files").send_keys("\n".join(paths))

    def results(self):
        return self.driver.find_elements(By.CSS_SELECTOR, "#results > li")

    def wait_settled(self, count):
        """Waits until `count` results are there and none is working."""
        self.wait(lambda d: len(self.results()) == count and d.execute_script(
            "return [...document.querySelectorAll('#results > li')].every(li => li.dataset.state !== 'working')"))
        return self.results()

    def clear(self):
        if self.results():
            self.driver.find_element(By.ID, "clear").click()
        self.wait(lambda d: not self.results())

    def set_options(self, options):
        """Sets each control to pcpconvert's value for it (`{"fit": "pad"}`),
        as a person does: a choice in a list, a colour or a slider's value
        committed. Returns the data-options that results made with them show.
        Lists come last, so that a change of a list alone must convert again."""
        for name, value in sorted(options.items(), key=lambda option: option[0] in ("palette", "fit", "gravity")):
            value = CONTROL_VALUES[name].get(value, value)
            control = self.driver.find_element(By.ID, name)
            if control.tag_name == "select":
                Select(control).select_by_value(value)
            else:
                self.driver.execute_script(
                    "arguments[0].value = arguments[1];"
                    "arguments[0].dispatchEvent(new Event('input', { bubbles: true }));"
                    "arguments[0].dispatchEvent(new Event('change', { bubbles: true }));", control, value)
        return self.driver.execute_script(
            "return [...document.querySelectorAll('[data-option]')]"
            ".map(c => `${c.dataset.option}=${c.value}`).join(' ')")

    def wait_converted_with(self, count, options_text, timeout=30):
        """Waits until `count` results are there, each converted with these options."""
        self.wait(lambda d: len(self.results()) == count and d.execute_script(
            "return [...document.querySelectorAll('#results > li')].every(li =>"
            " li.dataset.state !== 'working' && li.dataset.options === arguments[0])", options_text), timeout)
        return self.results()

    def download(self, button, name):
        path = os.path.join(self.downloads, name)
        with contextlib.suppress(FileNotFoundError):
            os.remove(path)
        button.click()
        self.wait(lambda d: os.path.exists(path) and not os.path.exists(path + ".crdownload"), timeout=30)
        time.sleep(0.1)
        return pathlib.Path(path).read_bytes()

    def canvas_rgb(self, item):
        rgba = self.driver.execute_script(
            "const c = arguments[0].querySelector('canvas');"
            "return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);", item)
        return bytes(v for i, v in enumerate(rgba) if i % 4 != 3)


def run(*command):
    return subprocess.run(command, capture_output=True, text=True)


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="pcp-web-test-")
        cls.downloads = os.path.join(cls.work, "downloads")
        os.mkdir(cls.downloads)
        cls.pcpconvert = os.path.join(ARGS.native, "pcpconvert")
        cls.pcpview = os.path.join(ARGS.native, "pcpview")
        cls.server = StaticServer(ARGS.site)
        cls.driver = start_browser(cls.downloads)
        cls.page = Page(cls.driver, cls.server.origin, cls.downloads)
        cls.page.open()
        os.makedirs(ARGS.artefacts, exist_ok=True)
        # A picture that fades from opaque to transparent, top to bottom:
        # every alpha goes over white as pcpconvert puts it, with the
        # decoders' rounding, and the browser's canvas keeps straight alpha.
        # Its name is not ASCII: the archive holds it in UTF-8.
        cls.fading = os.path.join(cls.work, "fading café.png")
        subprocess.run(["convert", os.path.join(HERE, "coffee.png"), "(", "-size", "200x100", "gradient:white-black",
                        ")", "-alpha", "off", "-compose", "CopyOpacity", "-composite", "-strip", "PNG32:" + cls.fading],
                       check=True)
        cls.pictures = [os.path.join(HERE, "coffee.png"), os.path.join(HERE, "astronaut.bmp"), cls.fading]

    @classmethod
    def tearDownClass(cls):
        stop_browser(cls.driver)
        cls.server.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        # Each test starts from the page as a visitor first sees it.
        self.page.open()

    def native_pcp(self, picture, *options):
        out = os.path.join(self.work, "native.pcp")
        done = run(self.pcpconvert, *options, picture, out)
        self.assertEqual(done.returncode, 0, done.stderr)
        return pathlib.Path(out).read_bytes()

    def test_conversions_download_one_by_one_as_pcpconvert_and_pcpview_make_them(self):
        self.page.choose(*self.pictures)
        items = self.page.wait_settled(len(self.pictures))
        for item, picture in zip(items, self.pictures):
            self.assertEqual(item.get_attribute("data-state"), "done", item.text)
            base = os.path.splitext(os.path.basename(picture))[0]
            # An untouched page converts as pcpconvert does without options.
            got = self.page.download(item.find_element(By.CLASS_NAME, "download-pcp"), base + ".pcp")
            self.assertEqual(got, self.native_pcp(picture), picture)
            self.assertIn(f"{len(got):,} bytes", item.text)
            png_path = os.path.join(self.work, base + ".png")
            pathlib.Path(png_path).write_bytes(
                self.page.download(item.find_element(By.CLASS_NAME, "download-png"), base + ".png"))
            self.assertEqual(png_rgb(png_path), (100, 50, self.decoded(got)), f"the downloaded {base}.png")

    # pcpconvert's options, a row at a time; what a row leaves out is the
    # default. Between them every fit, both palettes, sides and corners that
    # cut or place differently on a 3:2, a square and a 3:1 picture, named
    # and odd background colours (which the format narrows to 5 bits), and
    # dither levels at both ends and between.
    OPTION_ROWS = [
        {},
        {"fit": "crop", "gravity": "north", "dither": "none"},
        {"fit": "crop", "gravity": "southwest", "dither": "full"},
        {"fit": "pad", "gravity": "east", "background": "#3366cc"},
        {"fit": "pad", "gravity": "northwest", "background": "white", "dither": "60"},
        {"fit": "stretch", "dither": "10"},
        {"palette": "reference", "fit": "crop", "gravity": "south", "dither": "full"},
        {"palette": "reference", "fit": "pad", "gravity": "west", "background": "#ff8001"},
        {"palette": "reference", "fit": "stretch"},
    ]

    def test_every_option_gives_pcpconverts_bytes_in_the_archive(self):
        # Pictures whose pixels every decoder agrees on: the bundled BMPs as
        # they are, one cut (not scaled) to 3:1, and the translucent one.
        wide = os.path.join(self.work, "wide.png")
        subprocess.run(["convert", os.path.join(SOURCE, "samples", "coffee.bmp"), "-crop", "600x200+0+120",
                        "+repage", "-strip", "PNG24:" + wide], check=True)
        pictures = [os.path.join(SOURCE, "samples", "coffee.bmp"), os.path.join(SOURCE, "samples", "astronaut.bmp"),
                    wide, self.fading]
        self.page.choose(*pictures)
        self.page.wait_settled(len(pictures))
        coffee = []
        for row in self.OPTION_ROWS:
            with self.subTest(**row):
                # The first row is the page untouched; later ones change its
                # controls with the pictures there, which converts them again.
                shown = self.page.set_options({**DEFAULTS, **row} if row else {})
                self.page.wait_converted_with(len(pictures), shown)
                if not row:
                    self.driver.set_window_size(1280, 1400)
                    self.driver.save_screenshot(os.path.join(ARGS.artefacts, "page-after-conversion.png"))
                    self.driver.set_window_size(1280, 1000)
                archive = self.page.download(self.driver.find_element(By.ID, "download-zip"),
                                             "pair-coded-pictures.zip")
                native = tempfile.mkdtemp(dir=self.work)
                arguments = [word for name, value in row.items() for word in (f"--{name}", value)]
                done = run(self.pcpconvert, "-q", *arguments, "-o", native, *pictures)
                self.assertEqual(done.returncode, 0, done.stderr)
                path = os.path.join(self.work, "all.zip")
                pathlib.Path(path).write_bytes(archive)
                with zipfile.ZipFile(path) as zip_file:
                    self.assertIsNone(zip_file.testzip())
                    names = [os.path.splitext(os.path.basename(p))[0] + ".pcp" for p in pictures]
                    self.assertEqual(zip_file.namelist(), names)
                    self.assertEqual(sorted(os.listdir(native)), sorted(names))
                    for name in names:
                        self.assertEqual(zip_file.read(name), pathlib.Path(native, name).read_bytes(), name)
                    coffee.append(zip_file.read("coffee.pcp"))
        # Every row made a picture of its own: the options reached both sides.
        self.assertEqual(len(set(coffee)), len(self.OPTION_ROWS))

    def test_every_format_the_browser_reads_converts_as_pcpconvert_does(self):
        coffee = os.path.join(SOURCE, "samples", "coffee.bmp")
        made = {}
        def make(name, *arguments):
            made[name] = os.path.join(self.work, name)
            subprocess.run(["convert", coffee, *arguments, "-strip", made[name]], check=True)
        # Lossless: every decoder reads the same pixels, so the same bytes.
        make("gif.gif")
        make("lossless.webp", "-define", "webp:lossless=true")
        # Lossy: each decoder's own pixels, so nearly the same picture. The
        # JPEG is stored on its side with an EXIF orientation that turns it
        # upright, which both apply.
        make("turned.jpg", "-rotate", "-90", "-quality", "92")
        jpeg = pathlib.Path(made["turned.jpg"]).read_bytes()
        exif = (b"Exif\0\0MM\0\x2a\0\0\0\x08\0\x01" + struct.pack(">HHIHH", 0x0112, 3, 1, 6, 0) + bytes(4))
        pathlib.Path(made["turned.jpg"]).write_bytes(jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif
                                                     + jpeg[2:])
        make("lossy.webp", "-quality", "80")
        make("avif.avif", "-quality", "70")
        self.page.choose(*made.values())
        items = self.page.wait_settled(len(made))
        for item, (name, path) in zip(items, made.items()):
            with self.subTest(name):
                self.assertEqual(item.get_attribute("data-state"), "done", item.text)
                self.assertIn("original: 600 × 400", item.text)
                native = self.native_pcp(path)
                if name in ("gif.gif", "lossless.webp"):
                    got = self.page.download(item.find_element(By.CLASS_NAME, "download-pcp"),
                                             os.path.splitext(name)[0] + ".pcp")
                    self.assertEqual(got, native)
                else:
                    page, expected = self.page.canvas_rgb(item), self.decoded(native)
                    difference = sum(abs(a - b) for a, b in zip(page, expected)) / len(expected)
                    print(f"{name}: the page's picture differs from pcpconvert's by {difference:.2f} a channel "
                          "on average", file=sys.stderr)
                    self.assertLess(difference, 6, "the page's picture is not pcpconvert's")

    def decoded(self, pcp):
        """pcpview's PNG of a file's bytes, as RGB."""
        source = os.path.join(self.work, "decode.pcp")
        out = os.path.join(self.work, "decode.png")
        pathlib.Path(source).write_bytes(pcp)
        done = run(self.pcpview, source, out)
        self.assertEqual(done.returncode, 0, done.stderr)
        return png_rgb(out)[2]

    def test_viewing_a_file_shows_pcpviews_pixels(self):
        files = [os.path.join(SOURCE, "tests", "data", name) for name in ("coffee.pcp", "astronaut.pcp")]
        self.page.choose(*files)
        items = self.page.wait_settled(len(files))
        for item, path in zip(items, files):
            self.assertEqual(item.get_attribute("data-state"), "done", item.text)
            expected = self.decoded(pathlib.Path(path).read_bytes())
            self.assertEqual(self.page.canvas_rgb(item), expected, path)
            name = os.path.splitext(os.path.basename(path))[0] + ".png"
            png = self.page.download(item.find_element(By.CLASS_NAME, "download-png"), name)
            png_path = os.path.join(self.work, name)
            pathlib.Path(png_path).write_bytes(png)
            self.assertEqual(png_rgb(png_path), (100, 50, expected), f"the downloaded {name}")

    def test_damaged_files_show_the_decoders_message_and_offset(self):
        whole = pathlib.Path(os.path.join(SOURCE, "tests", "data", "coffee.pcp")).read_bytes()
        cases = {"cut.pcp": whole[:300], "empty.pcp": b"", "long.pcp": whole + bytes(6000),
                 "photo.pcp": pathlib.Path(os.path.join(HERE, "coffee.png")).read_bytes()}
        paths = []
        for name, content in cases.items():
            paths.append(os.path.join(self.work, name))
            pathlib.Path(paths[-1]).write_bytes(content)
        self.page.choose(*paths)
        items = self.page.wait_settled(len(paths))
        for item, path in zip(items, paths):
            self.assertEqual(item.get_attribute("data-state"), "error", path)
            shown = item.find_element(By.CLASS_NAME, "error").text
            native = run(self.pcpview, path, os.path.join(self.work, "never.png"))
            self.assertNotEqual(native.returncode, 0, path)
            expected = native.stderr.strip().removeprefix("pcpview: ").replace(path, os.path.basename(path))
            if os.path.getsize(path) == 0:
                # The viewer refuses an empty file before decoding it; the
                # library's own words come from the same check.
                self.assertIn("empty", shown)
            else:
                self.assertEqual(shown, expected, path)
            self.assertTrue(item.find_element(By.CLASS_NAME, "error").is_displayed())

    def test_a_picture_dropped_on_the_page_converts(self):
        picture = self.pictures[0]
        self.driver.execute_script("""
            const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
            const files = new DataTransfer();
            files.items.add(new File([bytes], arguments[1], { type: 'image/png' }));
            for (const type of ['dragenter', 'dragover', 'drop'])
              document.querySelector('h1').dispatchEvent(
                new DragEvent(type, { dataTransfer: files, bubbles: true, cancelable: true }));""",
            base64.b64encode(pathlib.Path(picture).read_bytes()).decode(), "dropped.png")
        (item,) = self.page.wait_settled(1)
        self.assertEqual(item.get_attribute("data-state"), "done", item.text)
        self.assertFalse(self.driver.execute_script("return document.body.classList.contains('dragging')"))
        got = self.page.download(item.find_element(By.CLASS_NAME, "download-pcp"), "dropped.pcp")
        self.assertEqual(got, self.native_pcp(picture))

    def test_the_page_answers_while_a_12_megapixel_photograph_converts(self):
        photo = os.path.join(self.work, "photo-12mp.jpg")
        subprocess.run(["convert", os.path.join(SOURCE, "samples", "coffee.bmp"), "-resize", "4000x3000!",
                        "-quality", "90", photo], check=True)
        # The main thread's longest task, as the browser reports tasks of
        # 50 ms and more, and its longest pause as a timer every 20 ms sees
        # it (which also catches time between tasks, rendering say).
        self.driver.execute_script("""
            window.longestTask = 0;
            window.taskObserver = new PerformanceObserver((list) => {
              for (const task of list.getEntries()) window.longestTask = Math.max(window.longestTask, task.duration);
            });
            window.taskObserver.observe({ type: 'longtask' });
            window.longestPause = 0;
            let last = performance.now();
            window.pauseTimer = setInterval(() => {
              const now = performance.now();
              window.longestPause = Math.max(window.longestPause, now - last);
              last = now;
            }, 20);""")
        self.page.choose(photo)
        (item,) = self.page.wait_settled(1)
        task, pause = self.driver.execute_script("""
            clearInterval(window.pauseTimer);
            window.taskObserver.disconnect();
            return [window.longestTask, window.longestPause];""")
        caption = item.find_element(By.CSS_SELECTOR, ".converted figcaption")
        took = float(caption.get_attribute("data-decode-ms")) + float(caption.get_attribute("data-encode-ms"))
        self.assertEqual(item.get_attribute("data-state"), "done", item.text)
        self.assertIn("original: 4000 × 3000", item.text)
        print(f"12 MP: converted in {took:.0f} ms; the main thread's longest task {task:.0f} ms "
              f"(0: none of 50 ms or more), its longest pause {pause:.0f} ms", file=sys.stderr)
        # Were the conversion on the main thread, one task would take all of
        # it: half of it is far from that, however fast the machine.
        self.assertLess(task, took / 2, "the main thread was busy while the worker converted")
        self.assertLess(pause, took / 2, "the page stopped answering while the worker converted")

    def test_a_picture_the_browser_cannot_decode_is_named(self):
        path = os.path.join(self.work, "not-a-picture.jpg")
        pathlib.Path(path).write_bytes(b"this is text")
        self.page.choose(path)
        (item,) = self.page.wait_settled(1)
        self.assertEqual(item.get_attribute("data-state"), "error")
        self.assertEqual(item.find_element(By.CLASS_NAME, "error").text,
                         "not-a-picture.jpg: the browser cannot decode this file as a picture")

    def test_controls_are_labelled_reachable_by_keyboard_and_fit_at_double_zoom(self):
        self.page.choose(self.pictures[0])
        self.page.wait_settled(1)
        unnamed = self.driver.execute_script("""
            return [...document.querySelectorAll('input, select, button')]
              .filter(c => !c.closest('[hidden]') && !c.hidden)
              .filter(c => !(c.labels && c.labels.length) && !c.getAttribute('aria-label') && !c.textContent.trim())
              .map(c => c.outerHTML);""")
        self.assertEqual(unnamed, [])
        # Tab from the top reaches every visible control.
        self.driver.find_element(By.TAG_NAME, "h1").click()
        reached = set()
        for _ in range(30):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            reached.add(self.driver.execute_script(
                "const e = document.activeElement; return e.id || e.className"))
        for control in ("files", "palette", "fit", "gravity", "background", "dither", "download-pcp", "download-png",
                        "remove", "download-zip", "clear"):
            self.assertIn(control, reached)
        # The keys that move through a list and a slider change the option
        # and convert again.
        self.driver.execute_script("document.getElementById('fit').focus()")
        ActionChains(self.driver).send_keys(Keys.ARROW_DOWN).perform()
        (item,) = self.page.wait_converted_with(1, self.page.set_options({}))
        self.assertIn("fit=2", item.get_attribute("data-options"))
        self.driver.execute_script("document.getElementById('dither').focus()")
        ActionChains(self.driver).send_keys(Keys.END).perform()
        self.assertEqual(self.driver.find_element(By.ID, "dither-value").text, "100")
        (item,) = self.page.wait_converted_with(1, self.page.set_options({}))
        self.assertIn("dither=100", item.get_attribute("data-options"))
        got = self.page.download(item.find_element(By.CLASS_NAME, "download-pcp"), "coffee.pcp")
        self.assertEqual(got, self.native_pcp(self.pictures[0], "--fit", "pad", "--dither", "full"))
        # 200 % zoom of a 1280-pixel window: the page laid out in 640 CSS
        # pixels, each two device pixels, with nothing wider than the window.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 640, "height": 500, "deviceScaleFactor": 2, "mobile": False})
        try:
            overflow = self.driver.execute_script(
                "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
            self.assertLessEqual(overflow, 0)
            self.driver.save_screenshot(os.path.join(ARGS.artefacts, "page-at-double-zoom.png"))
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_zz_requests_stay_on_the_site_no_console_errors_and_offline_reload_works(self):
        # Runs last (unittest sorts by name): it stops the server.
        requests = set()
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                requests.add(message["params"]["request"]["url"])
        # The browser's own pages (chrome://) are no network requests.
        foreign = [url for url in requests if url.split(":")[0] in ("http", "https", "ws", "wss", "ftp")
                   and not url.startswith(self.server.origin + "/")]
        self.assertEqual(foreign, [])
        # The worker's requests do not show in the page's log: the server saw them.
        self.assertIn("/pcpweb.wasm", QuietHandler.served)
        self.assertIn("/pcpweb.js", QuietHandler.served)
        errors = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [])

        self.page.wait(lambda d: d.execute_script("return !!navigator.serviceWorker.controller"), timeout=30)
        self.server.stop()
        self.page.open()
        self.page.choose(self.pictures[0])
        (item,) = self.page.wait_settled(1)
        self.assertEqual(item.get_attribute("data-state"), "done", item.text)
        got = self.page.download(item.find_element(By.CLASS_NAME, "download-pcp"), "coffee.pcp")
        self.assertEqual(got, self.native_pcp(self.pictures[0]), "offline")


def time_conversion(picture, runs, palette):
    """Prints the page's median time to decode and convert `picture`."""
    work = tempfile.mkdtemp(prefix="pcp-web-time-")
    server = StaticServer(ARGS.site)
    driver = start_browser(work)
    try:
        page = Page(driver, server.origin, work)
        page.open()
        page.set_options({"palette": palette})
        times = []
        for _ in range(runs):
            page.clear()
            page.choose(picture)
            (item,) = page.wait_settled(1)
            caption = item.find_element(By.CSS_SELECTOR, ".converted figcaption")
            decode = float(caption.get_attribute("data-decode-ms"))
            encode = float(caption.get_attribute("data-encode-ms"))
            times.append((decode + encode, decode, encode))
        times.sort()
        total, decode, encode = times[len(times) // 2]
        print(f"page: {total / 1000:.3f} s (browser decoding {decode / 1000:.3f} s, WebAssembly {encode / 1000:.3f} s)")
    finally:
        stop_browser(driver)
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--native")
    parser.add_argument("--artefacts", default="artefacts")
    parser.add_argument("--time")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--palette", default="best")
    ARGS, rest = parser.parse_known_args()
    ARGS.site = os.path.abspath(ARGS.site)
    ARGS.artefacts = os.path.abspath(ARGS.artefacts)
    if ARGS.time:
        time_conversion(os.path.abspath(ARGS.time), ARGS.runs, ARGS.palette)
        return 0
    ARGS.native = os.path.abspath(ARGS.native)
    result = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False).result
    # A failing row of a table counts once, under its test.
    failed = {getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors}
    print(f"{result.testsRun - len(failed)} passed, {len(failed)} failed")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
