"""map_files on a distributed LocalCluster of two worker processes, and on
Dask's threads, gives what a plain loop over the files gives."""

import os

import distributed
import pytest

import k7m

# Raised inside the Debian tornado that distributed starts its event loop with.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")


def summary(f):
    """Something of every kind a file gives: texts, lists and array values."""
    steps = f["TNPRES"] if "TNPRES" in f else f["DYNRES"]
    return (f.program, f.maxarrs, f.array_names[:5], list(steps.numbers),
            [float(step.max()) for step in steps], float(f.array(steps.numbers[0]).sum()))


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None, silence_logs=40)
    with cluster, distributed.Client(cluster) as c:
        yield c


@pytest.fixture
def paths(samples):
    names = ["lantor.qel", "tirpan.qel", "dorven.qel", "tirpan_be.qel", "lantor_be8.qel"]
    return [samples / n for n in names * 3]


def test_cluster_gives_what_a_loop_gives(client, paths):
    expected = []
    for p in paths:
        with k7m.open(p) as f:
            expected.append(summary(f))
    # 15 files on 2 threads go in batches of 2: order kept across batches.
    assert k7m.map_files(paths, summary, client=client) == expected
    assert k7m.map_files([], summary, client=client) == []
    # The tasks ran in the worker processes, each reusing one runner of its own.
    pids = k7m.map_files(paths, lambda f: (os.getpid(), f.runner_pid), client=client,
                         isolate=True)
    workers = {w for w, _ in pids}
    assert workers <= set(client.run(os.getpid).values())
    assert os.getpid() not in workers
    served = {r: {w for w, r2 in pids if r2 == r} for _, r in pids}
    assert all(len(ws) == 1 for ws in served.values())
    assert len(served) == len(workers)


def test_without_client_runs_on_threads(paths):
    expected = []
    for p in paths:
        with k7m.open(p) as f:
            expected.append(summary(f))
    assert k7m.map_files(paths, summary) == expected


def test_failure_in_a_task_comes_back_as_its_exception(client, samples):
    with pytest.raises(k7m.FileOpenError):
        k7m.map_files([samples / "tirpan.qel", samples / "missing.qel"], summary, client=client)
    with pytest.raises(KeyError):
        k7m.map_files([samples / "dorven.qel"], lambda f: f.array(10_000), client=client)
