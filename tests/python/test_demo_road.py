"""The demo's main road runs clean against the stand-in: every step answers, and it ends with no
live handle and no ledger fault."""

import os
import subprocess
import sys

from support import child_env

ROAD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo", "road.py")


def test_road_runs_clean():
    r = subprocess.run([sys.executable, ROAD], env=child_env(), capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stdout + r.stderr
    out = r.stdout
    for expected in (
            "type: <class 'zorvik.gis.formats.shapefile.ShapefileDriver'>",
            'call_000_OpenLayer(Zorvik.Gis.Formats.Shapefile.ShapefileDriver, "roads.shp")',
            "[('road #1', 'Main Street'), ('road #2', 'Main Street'), ('bridge #3', 'Main Street')]",
            "Feature: bridge #3",
            "call_002_SaveTo(Zorvik.Gis.VectorLayer, \"roads.json\", Zorvik.Gis.Formats.GeoJson.GeoJsonDriver, "
            "Zorvik.Gis.SavingOptions)",
            "ObjectHost.Dispose",
            "live .NET handles: 0   ledger faults: none"):
        assert expected in out, out
