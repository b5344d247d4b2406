"""A second module with its own copy of the runtime host joins the domain that zorvik.gis created.

_hostprobe (tests/support/hostprobe.cpp) links its own host; after `import zorvik.gis` its start
finds the wrapper library loaded, takes the domain state from the library and never shuts down."""

import glob
import json
import os
import subprocess
import sys

import pytest

from support import ASSEMBLY_ROOT, RUNTIME_ROOT, STANDIN_PYTHON, TESTING_DIR, child_env, scenario_command

WRAP_NAME = "libzorvik.embed.coreclrwrap.so"


def _require(pattern):
    if not glob.glob(pattern):
        pytest.skip("not built: " + pattern)


@pytest.fixture(scope="module")
def joined(tmp_path_factory):
    _require(os.path.join(TESTING_DIR, "zorvik", "gis*.so"))
    _require(os.path.join(STANDIN_PYTHON, "_hostprobe*.so"))
    _require(os.path.join(RUNTIME_ROOT, "netcore*", WRAP_NAME))
    log = tmp_path_factory.mktemp("join") / "standin.log"
    env = child_env({"COREHOST_TRACE": "1", "ZORVIK_STANDIN_LOG": str(log)})
    proc = subprocess.run(scenario_command("host_join"), env=env, capture_output=True, timeout=300)
    out = proc.stdout.decode()
    assert proc.returncode == 0, out + proc.stderr.decode()
    lines = out.split("\n")
    imported = lines.index("@imported")
    done = next(i for i, line in enumerate(lines) if line.startswith("@result "))
    result = json.loads(lines[done][len("@result "):])
    calls = log.read_text().splitlines() if log.exists() else []
    return lines[imported + 1:done], result, calls


def test_probe_joins_without_loading_or_creating(joined):
    probe_trace, result, _ = joined
    assert all(line.endswith("\r") for line in probe_trace), probe_trace
    trace = [line[:-1] for line in probe_trace]
    runtime = result["runtime_folder"]
    assert os.path.dirname(runtime) == RUNTIME_ROOT
    apps = result["app_folders"].split(":")
    assert apps[-2:] == [os.path.join(ASSEMBLY_ROOT, "quenby"), runtime]
    assert os.path.join(ASSEMBLY_ROOT, "gis") in apps
    # The probe's own tracing switch: its first line is its own.
    assert trace == [
        "CLR host tracing enabled",
        "Initializing .NET Core host...",
        "NETCORE_DIR: '%s'" % runtime,
        "PRODUCT_ASSEMBLY_DIR: '%s'" % result["app_folders"],
        "Loading: '%s'" % os.path.join(runtime, WRAP_NAME),
        "Try get module...",
        "Using existed module...",
        "wrap dll loaded",
        ".NET Core host ready.",
    ]
    assert result["exe_path"] == os.path.realpath(sys.executable)


def test_probe_takes_domain_state_and_never_shuts_down(joined):
    _, result, calls = joined
    assert result["domain_ready"] is True
    assert [c for c in calls if c.startswith("is_domain_initialized")] == ["is_domain_initialized 1"]
    assert len([c for c in calls if c.startswith("load ")]) == 1
    assert len([c for c in calls if c.startswith("initialize ")]) == 1
    # zorvik.gis created the domain and shuts it down; the probe does not.
    assert len([c for c in calls if c.startswith("shutdown")]) == 1, calls
