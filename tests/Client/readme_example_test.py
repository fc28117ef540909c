"""The C++ examples of the documents are the example programs word for word
(the front page's first_look.cpp, the C++ guide's last_step_peak.cpp), and
run on a sample file they print what the file holds."""
import os
import pathlib
import subprocess
import sys
import tempfile

source_dir = pathlib.Path(os.environ["QEL_SOURCE_DIR"])


def check_quoted(document, example):
    source = (source_dir / "Client/examples" / example).read_text()
    body = source[source.index("#include"):]
    if "```cpp\n" + body + "```\n" not in (source_dir / document).read_text():
        sys.exit(f"the C++ example of {document} differs from Client/examples/{example}")


def run(program, path):
    done = subprocess.run([program, path], capture_output=True, text=True, timeout=120)
    lines = done.stdout.splitlines()
    if done.returncode != 0 or not lines or not lines[0].startswith("MERVIK/TIRPAN, "):
        sys.exit(f"{program} failed ({done.returncode}): {done.stdout}{done.stderr}")
    return lines


check_quoted("docs/cpp.md", "last_step_peak.cpp")
check_quoted("README.md", "first_look.cpp")
with tempfile.TemporaryDirectory() as folder:
    subprocess.run([os.environ["QEL_SAMPLE_FILES"], folder], check=True, stdout=subprocess.DEVNULL)
    sample = os.path.join(folder, "tirpan.qel")
    peak = run(os.environ["QEL_LAST_STEP_PEAK"], sample)
    first = run(os.environ["QEL_FIRST_LOOK"], sample)
if peak[-1] != "peak of the last load step: 305":
    sys.exit(f"unexpected peak: {peak[-1]}")
if max(float(v) for v in first[1:]) != 305:
    sys.exit(f"unexpected values of the last load step: {first[1:]}")
print("\n".join(peak + first))
