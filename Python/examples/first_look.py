"""A first look at a result file: python3 first_look.py FILE"""
import sys

import k7m

with k7m.open(sys.argv[1]) as f:
    print(f.program, f.timestamp, f.maxarrs)
    print(f.qelnums("TNPRES"), f.info(f.qelnums("TNPRES")[0]))
    print(f["TNPRES"][0][:8])
