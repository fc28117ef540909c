"""The highest value of one result array over many files, read in parallel by
two Dask worker processes, each file read in the worker's process:
python3 peak_over_files.py 'FOLDER/*/tirpan.qel'"""

import glob
import sys

import distributed

import k7m


def last_step_peak(f: k7m.File) -> float:
    return float(f["TNPRES"][-1].max())


if __name__ == "__main__":  # the workers import this file
    paths = sorted(glob.glob(sys.argv[1]))
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1) as cluster:
        with distributed.Client(cluster) as client:
            peaks: list[float] = k7m.map_files(paths, last_step_peak, client=client)
    print(f"{len(paths)} files, highest TNPRES of the last load step: {max(peaks)}")
