"""The import leaves the cyclic garbage collector as it found it, enabled or disabled, whether the
module tree is built or its build fails at a step."""

import json
import subprocess
import sys

import pytest

from conftest import child_env

CHILD = r"""
import gc, json
gc.enable() if {enabled} else gc.disable()
try:
    import zorvik.gis
    outcome = "imported"
except ImportError:
    outcome = "failed"
print(json.dumps([outcome, gc.isenabled()]))
"""


@pytest.mark.parametrize("fault", [None, "-1003:zorvik.gis.painting", "-1022:zorvik.gis",
                                   "-1002:zorvik.gis._testtypes:sys.modules"],
                         ids=["built", "create failed", "package attrs failed", "sys.modules entry failed"])
@pytest.mark.parametrize("enabled", [True, False], ids=["enabled", "disabled"])
def test_collector_state_survives_the_import(enabled, fault):
    env = {"ZORVIK_TEST_INIT_FAULT": fault} if fault else {}
    r = subprocess.run([sys.executable, "-c", CHILD.format(enabled=enabled)], env=child_env(env),
                       capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    assert json.loads(r.stdout.splitlines()[-1]) == ["failed" if fault else "imported", enabled]
