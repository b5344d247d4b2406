"""tools/format_model.py: the layout of the model files follows from their data alone, and the check
mode names a file that departs from it without writing."""

import glob
import json
import os
import shutil
import subprocess
import sys

from support import MODEL, ROOT

FORMAT = os.path.join(ROOT, "tools", "format_model.py")

sys.path.insert(0, os.path.join(ROOT, "tools"))
import format_model  # noqa: E402


def test_the_layout_follows_from_the_data():
    for path in sorted(glob.glob(os.path.join(MODEL, "*.json"))):
        text, data = format_model.load(path)
        compact = json.loads(json.dumps(data), object_pairs_hook=type(data))
        assert format_model.format_text(compact) == text, path
        assert max(len(line) for line in text.splitlines()) <= format_model.WIDTH, path


def test_check_names_a_departing_file_and_writes_nothing(tmp_path):
    model = tmp_path / "model"
    shutil.copytree(MODEL, model)
    gis = model / "gis.json"
    scrambled = json.dumps(json.loads(gis.read_text()))  # one line
    gis.write_text(scrambled)
    r = subprocess.run([sys.executable, FORMAT, "--model", str(model), "--check"], capture_output=True, text=True)
    assert r.returncode == 1 and "gis.json: not in the model layout" in r.stderr
    assert r.stderr.count("not in the model layout") == 1
    assert gis.read_text() == scrambled
    r = subprocess.run([sys.executable, FORMAT, "--model", str(model)], capture_output=True, text=True)
    with open(os.path.join(MODEL, "gis.json")) as original:
        assert r.returncode == 0 and gis.read_text() == original.read()
