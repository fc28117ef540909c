"""The optional packages: which extra of ``pip install`` brings each, and
the one-line message for a missing one."""

from __future__ import annotations

#: The top-level module of each optional package, with the extra that
#: installs it (pyproject.toml's optional dependencies; a test keeps the two
#: in step) and Debian's package of it.
EXTRAS = {
    "xarray": ("xarray", "python3-xarray"),
    "dask": ("dask", "python3-dask"),
    "distributed": ("dask", "python3-distributed"),
    "tornado": ("viewer", "python3-tornado"),
    "matplotlib": ("plot", "python3-matplotlib"),
    "zarr": ("refs", "python3-zarr"),
    "fsspec": ("refs", "python3-fsspec"),
    "aiohttp": ("refs", "python3-aiohttp"),
}


def missing_package(error: ImportError) -> str | None:
    """What to install for the optional package whose import failed with
    ``error``, as one sentence; None when it is not one of them."""
    name = (error.name or "").partition(".")[0]
    if name not in EXTRAS or not isinstance(error, ModuleNotFoundError):
        return None
    extra, debian = EXTRAS[name]
    return f"needs the package {name}: pip install 'k7m[{extra}]' (on Debian: apt install {debian})"


def require(what: str, error: ImportError) -> ModuleNotFoundError:
    """The exception to raise from ``error`` when ``what`` (a function of
    the package) lacks an optional package; ``error`` itself for others."""
    message = missing_package(error)
    if message is None:
        return error if isinstance(error, ModuleNotFoundError) else ModuleNotFoundError(str(error))
    return ModuleNotFoundError(f"{what} {message}", name=error.name)
