"""Stream classes in the model: a type based on _StreamWrapper gets the stream host after its own in
its state chain (and no IDisposable link for its mark), the stream tp_new and the stream layout in
its generated source, and the validator refuses what departs from that."""

import json
import os
import shutil
import subprocess
import sys

import pytest

from support import MODEL, ROOT

TOOLS = os.path.join(ROOT, "tools")
FORMATS = "common.formats.json"
DRWS = "Zorvik.Gis.Common.Formats.DelayedReadWriteStream"

sys.path.insert(0, TOOLS)
import model as model_mod  # noqa: E402


def run(*args):
    return subprocess.run([sys.executable] + list(args), capture_output=True, text=True)


def model_with(tmp_path, change):
    """A copy of the model whose DelayedReadWriteStream entry `change` edits in place."""
    path = tmp_path / "model"
    shutil.copytree(MODEL, path)
    data = json.loads((path / FORMATS).read_text())
    change(next(t for t in data["types"] if t["name"] == "DelayedReadWriteStream"))
    (path / FORMATS).write_text(json.dumps(data))
    return path


def test_the_stream_link_replaces_the_disposable_one():
    m = model_mod.Model(MODEL)
    t = m.wrapped[DRWS]
    assert t.additional == ["_IDisposableWrapper"]
    assert t.state_chain == ["interop:stream"]
    assert m.chain_query("interop:stream") == "wrpPye_bltp_stream_is_not_valid"


def test_generated_stream_class(tmp_path):
    r = run(os.path.join(TOOLS, "generate.py"), "--out", str(tmp_path))
    assert r.returncode == 0, r.stderr
    text = (tmp_path / "generated" / "common" / "formats" / "DelayedReadWriteStream.cpp").read_text()
    assert "&wrpPye_bltp_stream_is_not_valid})" in text
    assert ".tp_basicsize = sizeof(PyShStreamObject)," in text
    assert ".tp_base = &wrpPye_tyds_StreamWrapper," in text
    assert ".tp_new = fn_gated_stream_tp_new<&wrpPy_uafn_0132EC9A_DelayedReadWriteStream_get_aggregate_host_state>," \
        in text
    # every other type keeps the plain gated tp_new
    other = (tmp_path / "generated" / "common" / "Coordinate.cpp").read_text()
    assert "fn_gated_stream_tp_new" not in other and ".tp_new = fn_gated_tp_new<" in other


@pytest.mark.parametrize("change, expected", [
    (lambda e: e.update(state_chain=["interop:idisposable"]),
     "DelayedReadWriteStream: state chain lacks interop:stream (a stream class)"),
    (lambda e: e.update(state_chain=["interop:stream"]),
     "DelayedReadWriteStream: state_chain is the chain the rule gives (drop it)"),
    (lambda e: e.update(disposable=True),
     "DelayedReadWriteStream: a stream class takes __enter__ and __exit__ from _StreamWrapper"),
    (lambda e: e.update(kind="value_type"), "DelayedReadWriteStream: a value_type based on _StreamWrapper"),
])
def test_validator_refuses(tmp_path, change, expected):
    r = run(os.path.join(TOOLS, "validate_model.py"), "--model", str(model_with(tmp_path, change)))
    assert r.returncode == 1 and expected in r.stderr, r.stderr


def test_an_added_link_after_the_stream_is_kept(tmp_path):
    path = model_with(tmp_path, lambda e: e.update(state_chain=["interop:stream", "interop:idisposable"]))
    r = run(os.path.join(TOOLS, "validate_model.py"), "--model", str(path))
    assert r.returncode == 0, r.stderr
    assert model_mod.Model(str(path)).wrapped[DRWS].state_chain == ["interop:stream", "interop:idisposable"]
