#!/usr/bin/python3
"""A stand-in runner for the fault tests: starts the real runner
($QEL_REAL_RUNNER) with the same library argument and passes lines both ways,
spoiling the replies that $QEL_FAULT names:

  segment-name  a pull names a segment that no runner makes
  handle        a pull's handle lies beyond its segment
  count         a pull's count is larger than its segment
  maxarrs       CALL GET_MAXARRS is answered by a word (the runner is asked
                for the program's name instead, so that replies keep their
                order when the client sends several commands ahead)
  die-on-pull   the runner dies when asked for an array
  late-pull     the first pull's reply comes 4 seconds late
  open-segment  a pull's segment is made writable by every account
  foreign-segment  a pull's segment is given to the account nobody (needs root)

Segment names the real runner reported go, one a line, to $QEL_FAULT_LOG.
"""

import os
import pwd
import subprocess
import sys
import threading
import time

fault = os.environ["QEL_FAULT"]
log = open(os.environ["QEL_FAULT_LOG"], "a")
real = subprocess.Popen(
    [os.environ["QEL_REAL_RUNNER"], *sys.argv[1:]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True
)
write_lock = threading.Lock()
last_command = [""]


def reply(line):
    with write_lock:
        sys.stdout.write(line)
        sys.stdout.flush()


def forward_commands():
    for line in sys.stdin:
        if fault == "maxarrs" and line == "CALL GET_MAXARRS\n":
            line = "CALL GET_PROGRAM\n"
        if fault == "die-on-pull" and line.startswith("PULL_ARRAY"):
            real.kill()
            os._exit(3)
        last_command[0] = line
        real.stdin.write(line)
        real.stdin.flush()
    real.stdin.close()


threading.Thread(target=forward_commands, daemon=True).start()
after_status_3 = False
for line in real.stdout:
    if line.startswith("SHM_UUID: "):
        log.write(line[len("SHM_UUID: ") :])
        log.flush()
        segment = "/dev/shm/" + line[len("SHM_UUID: ") :].strip()
        if fault == "segment-name":
            os.unlink(segment)
            line = "SHM_UUID: K7M_not-made-by-a-runner\n"
        elif fault == "open-segment":
            os.chmod(segment, 0o666)
        elif fault == "foreign-segment":
            os.chown(segment, pwd.getpwnam("nobody").pw_uid, -1)
    elif line.startswith("ARHANDLE: ") and fault == "handle":
        line = "ARHANDLE: 99999999999\n"
    elif after_status_3 and fault == "count":
        type_code, count = line.split()
        line = f"{type_code} {int(count) * 1000}\n"
    after_status_3 = line == "3\n" and last_command[0].startswith("PULL_ARRAY")
    if after_status_3 and fault == "late-pull":
        time.sleep(4)
        fault = "late-pull done"
    reply(line)
sys.exit(real.wait())
