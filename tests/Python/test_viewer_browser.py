"""The viewer in a real browser: headless Chromium, driven with selenium,
opens the URL that ``python3 -m k7m view`` prints, shows the file's array
names, plots TNPRES and lists its first value, all under the page's
Content-Security-Policy; a file named as markup stays text; the page given
to a browser instead of the URL leads to the viewer; an array of 1 GiB is
drawn as a curve, zoomed into, and paged through. Skipped, with the
reason, where the front end was not built (no node) or Chromium is missing.

Waits are generous and each one says what it waited for: a loaded CI
machine may take long to draw with a software renderer."""

import contextlib
import io
import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import time

import pytest

import k7m
from k7m.viewer import browser as desktop_browser
from k7m.viewer import server

WAIT = 180  # seconds, for each step


def requirements_missing():
    if not server.front_end_built():
        return "the viewer's front end was not built (node or npm missing)"
    if not (shutil.which("chromium") and shutil.which("chromedriver")):
        return "chromium or chromedriver not found (Debian packages chromium, chromium-driver)"
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "selenium not found (Debian package python3-selenium)"
    return None


@pytest.fixture
def requirements():
    missing = requirements_missing()
    if missing:
        pytest.skip(missing)


@pytest.fixture
def browser(requirements):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for arg in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--window-size=1200,700",
                # WebGL without a GPU: the software renderer
                "--use-angle=swiftshader", "--enable-unsafe-swiftshader"]:
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})  # where policy violations show
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    try:
        yield driver
    finally:
        driver.quit()


@contextlib.contextmanager
def viewing(paths):
    """The URL of ``python3 -m k7m view PATHS``, until the block ends."""
    process = subprocess.Popen(
        [sys.executable, "-m", "k7m", "view", *map(str, paths), "--no-browser"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
    )
    try:
        lines = [process.stdout.readline() for _ in range(2)]
        assert lines[1].strip().startswith("http://127.0.0.1:"), f"the viewer printed {lines}"
        yield lines[1].strip()
    finally:
        process.send_signal(signal.SIGINT)
        try:
            process.wait(60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


@pytest.fixture
def viewer_url(requirements, samples):
    with viewing([samples / "tirpan.qel"]) as url:
        yield url


def policy_violations(driver):
    """The console's lines about the Content-Security-Policy so far."""
    return [e["message"] for e in driver.get_log("browser") if "Content Security Policy" in e["message"]]


def output_folder(tmp_path):
    folder = os.environ.get("QEL_TEST_OUTPUT_DIR") or str(tmp_path)
    os.makedirs(folder, exist_ok=True)
    return folder


def wait_for(driver, what, find):
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.support.ui import WebDriverWait

    # React replaces elements as it draws: a stale one means "look again"
    return WebDriverWait(driver, WAIT, poll_frequency=0.5, ignored_exceptions=[StaleElementReferenceException]).until(
        lambda d: find(d), message=f"waited {WAIT} s for {what}"
    )


def by_text(text, within=""):
    from selenium.webdriver.common.by import By

    return lambda d: [e for e in d.find_elements(By.XPATH, f"{within}//*[text()='{text}']") if e.is_displayed()]


def coloured_share(driver, canvas):
    """The share of the canvas's pixels in colour rather than grey, from a
    screenshot (a WebGL canvas cannot be read back directly): the axes and
    grid are grey, a heatmap of data is not."""
    from PIL import Image

    image = Image.open(io.BytesIO(driver.get_screenshot_as_png())).convert("RGB")
    scale = image.width / driver.execute_script("return window.innerWidth")
    r = canvas.rect
    box = [int(v * scale) for v in (r["x"], r["y"], r["x"] + r["width"], r["y"] + r["height"])]
    pixels = list(image.crop(box).getdata())
    return sum(max(p) - min(p) > 40 for p in pixels) / max(1, len(pixels))


def test_viewer_shows_names_plot_and_values(samples, browser, viewer_url, tmp_path):
    from selenium.webdriver.common.by import By

    with k7m.open(samples / "tirpan.qel") as f:
        names = list(dict.fromkeys(v.name for v in f.layout().variables))
        first = float(f["TNPRES"][0][0])
    browser.get(viewer_url)
    for name in names:
        wait_for(browser, f"the tree to show {name}", by_text(name))
    wait_for(browser, "TNPRES in the tree", by_text("TNPRES"))[0].click()  # its group
    for label in ["step", "TNPRES_index"]:  # the axes are labelled with the dimensions
        wait_for(browser, f"the axis label {label}", by_text(label, within="//*[local-name()='svg']"))
    canvas = wait_for(
        browser, "a plot's canvas",
        lambda d: [c for c in d.find_elements(By.TAG_NAME, "canvas") if c.rect["width"] > 100],
    )[0]
    wait_for(browser, "the heatmap to be drawn (a tenth of the canvas in colour)",
             lambda d: coloured_share(d, canvas) > 0.1)
    browser.save_screenshot(os.path.join(output_folder(tmp_path), "viewer_tnpres.png"))
    # the values themselves, below the group in the tree
    values = "//*[@role='treeitem'][@data-path='/TNPRES/TNPRES']"
    wait_for(browser, "TNPRES's values in the tree", lambda d: d.find_elements(By.XPATH, values))[0].click()
    wait_for(browser, "the Matrix tab", by_text("Matrix"))[0].click()
    leaf_texts = "return [...document.querySelectorAll('*')].filter(e => !e.children.length).map(e => e.textContent)"
    wait_for(browser, f"the values panel to show the first value {first}",
             lambda d: [t for t in d.execute_script(leaf_texts) if _reads_as(t, first)])
    browser.save_screenshot(os.path.join(output_folder(tmp_path), "viewer_tnpres_matrix.png"))
    assert policy_violations(browser) == []


PAYLOAD = "<img src=x onerror=window.k7mPwned=1>.qel"


def test_a_file_named_as_markup_runs_no_script(samples, browser, requirements, tmp_path):
    hostile = tmp_path / PAYLOAD
    shutil.copy(samples / "tirpan.qel", hostile)
    with viewing([hostile, samples / "lantor.qel"]) as url:
        browser.get(url)
        wait_for(browser, "the chooser to list the name as text", by_text(PAYLOAD))
        wait_for(browser, "the tree of the first file", by_text("TNPRES"))
        assert browser.execute_script("return window.k7mPwned") is None
        browser.get(url + "api/files")  # the list itself, as a browser shows it
        text = wait_for(browser, "the list's text", lambda d: d.find_element("tag name", "body").text)
        assert json.loads(text) == [PAYLOAD, "lantor.qel"]
        assert browser.execute_script("return window.k7mPwned") is None
        assert browser.find_elements("tag name", "img") == []
    assert policy_violations(browser) == []


def test_the_page_given_to_a_browser_leads_to_the_viewer(browser, viewer_url):
    page = desktop_browser.redirect_page(viewer_url)
    try:
        browser.get(pathlib.Path(page).as_uri())
        wait_for(browser, f"the redirect to {viewer_url}", lambda d: d.current_url == viewer_url)
        wait_for(browser, "the tree to show TNPRES", by_text("TNPRES"))
    finally:
        os.remove(page)


def drawn(driver, state):
    """The canvas whose data-drawn attribute begins with ``state``."""
    from selenium.webdriver.common.by import By

    return [c for c in driver.find_elements(By.CSS_SELECTOR, "canvas[data-drawn]")
            if (c.get_attribute("data-drawn") or "").startswith(state)]


def curve_columns(driver, canvas):
    """For each pixel column of the canvas in a screenshot, the number of
    its pixels in the curve's blue (none where nothing is drawn)."""
    from PIL import Image

    image = Image.open(io.BytesIO(driver.get_screenshot_as_png())).convert("RGB")
    scale = image.width / driver.execute_script("return window.innerWidth")
    r = canvas.rect
    box = [int(v * scale) for v in (r["x"], r["y"], r["x"] + r["width"], r["y"] + r["height"])]
    crop = image.crop(box)
    pixels = crop.load()
    return [sum(1 for y in range(crop.height) if pixels[x, y][2] > pixels[x, y][0] + 60) for x in range(crop.width)]


@pytest.fixture
def forged_gib(requirements, tmp_path):
    """A sparse file of one REAL array of 1 GiB (a wave of short sine runs)."""
    path = tmp_path / "gib.qel"
    subprocess.run([os.environ["QEL_FORGED_BIG_FILE"], path, str(1 << 30)], check=True)
    return path


def test_an_array_of_a_gib_is_drawn_zoomed_and_paged(browser, forged_gib, tmp_path):
    from selenium.webdriver.common.by import By

    length = (1 << 30) // 4
    with viewing([forged_gib]) as url:
        started = time.monotonic()
        browser.get(url + "?arrays=unnamed_1")
        canvas = wait_for(browser, "the envelope of the whole array", lambda d: drawn(d, f"envelope 0:{length}"))[0]
        took = time.monotonic() - started
        browser.save_screenshot(os.path.join(output_folder(tmp_path), "viewer_gib_line.png"))
        columns = curve_columns(browser, canvas)
        plotted = [c for c in columns if c]
        # a curve across the plot, its height changing with the wave's: not a line, not a block
        assert len(plotted) > 0.6 * len(columns), "no curve across the plot"
        assert len(set(plotted)) > 20 and max(plotted) > 10 * min(plotted), sorted(set(plotted))
        # zoomed in: a narrower range read anew, down to the values themselves
        for _ in range(3):
            wait_for(browser, "the Zoom in button", by_text("Zoom in"))[0].click()
        wait_for(browser, "a narrower envelope",
                 lambda d: drawn(d, "envelope") and not drawn(d, f"envelope 0:{length}"))
        browser.get(url + "?arrays=unnamed_1&range=0:1500")
        wait_for(browser, "the values of elements 0 to 1499", lambda d: drawn(d, "values 0:1500"))
        # the matrix pages through the array, its last page included
        wait_for(browser, "the Matrix tab", by_text("Matrix"))[0].click()
        page = wait_for(browser, "the page's index box",
                        lambda d: d.find_elements(By.CSS_SELECTOR, "input[type=number]"))
        page[0].clear()
        page[0].send_keys(str(length - 1))
        wait_for(browser, f"the row of element {length - 250}", by_text(str(length - 250)))
    print(f"the first line view of 1 GiB drawn {took:.2f} s after the page was asked for")
    assert policy_violations(browser) == []


def _reads_as(text, value):
    try:
        return abs(float(text.replace("\u2212", "-")) - value) <= 1e-6 * max(1.0, abs(value))
    except ValueError:
        return False
