"""The documented C++ examples (the front page's first_look.cpp, the C++
guide's last_step_peak.cpp), run on a sample file, print what the file holds.
That the documents quote them word for word, tests/Docs checks."""
import os
import subprocess
import sys
import tempfile


def run(program, path):
    done = subprocess.run([program, path], capture_output=True, text=True, timeout=120)
    lines = done.stdout.splitlines()
    if done.returncode != 0 or not lines or not lines[0].startswith("MERVIK/TIRPAN, "):
        sys.exit(f"{program} failed ({done.returncode}): {done.stdout}{done.stderr}")
    return lines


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
