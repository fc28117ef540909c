"""The README's C++ example is Client/examples/last_step_peak.cpp word for
word, and run on a sample file it prints what the file holds."""
import os
import pathlib
import subprocess
import sys
import tempfile

example = pathlib.Path(os.environ["EXAMPLE_SOURCE"]).read_text()
readme = pathlib.Path(os.environ["README"]).read_text()
body = example[example.index("#include"):]
if "```cpp\n" + body + "```\n" not in readme:
    sys.exit("the README's C++ example differs from " + os.environ["EXAMPLE_SOURCE"])

with tempfile.TemporaryDirectory() as folder:
    subprocess.run([os.environ["SAMPLE_FILES"], folder], check=True, stdout=subprocess.DEVNULL)
    done = subprocess.run([os.environ["EXAMPLE"], os.path.join(folder, "tirpan.qel")],
                          capture_output=True, text=True, timeout=120)
lines = done.stdout.splitlines()
if done.returncode != 0 or not lines or not lines[0].startswith("MERVIK/TIRPAN, "):
    sys.exit(f"the example failed ({done.returncode}): {done.stdout}{done.stderr}")
if lines[-1] != "peak of the last load step: 305":
    sys.exit(f"unexpected peak: {lines[-1]}")
print("\n".join(lines))
