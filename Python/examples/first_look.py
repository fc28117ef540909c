"""A first look at a result file: python3 first_look.py FILE"""

import sys

import k7m

with k7m.open(sys.argv[1]) as f:
    print(f.program, f.time_stamp, f.highest_qel_number)
    numbers: list[int] = f.qel_numbers("TNPRES")
    info: k7m.ArrayInfo = f.info(numbers[0])
    print(numbers, info)
    last: k7m.Values = f["TNPRES"][-1]
    print(last[:8], float(last.max()))
