"""Stand-in sibling modules zorvik.mossik/quenby/sendor/ravlo/tarnel: import, version objects,
environment switches, capsules and their converters, BytesAsStream."""

import ctypes
import io
import os
import shutil
import subprocess
import sys

import pytest

BUILD_DIR = os.environ.get(
    "ZORVIK_BUILD_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build"))
STANDIN_PYTHON = os.path.join(BUILD_DIR, "standin", "python")

if not os.path.isdir(os.path.join(STANDIN_PYTHON, "zorvik")):
    pytest.skip("stand-in siblings not built in " + STANDIN_PYTHON, allow_module_level=True)
if STANDIN_PYTHON not in sys.path:
    sys.path.insert(0, STANDIN_PYTHON)

import zorvik.mossik  # noqa: E402
import zorvik.quenby  # noqa: E402
import zorvik.quenby.drawing2d  # noqa: E402
import zorvik.ravlo  # noqa: E402
import zorvik.sendor  # noqa: E402
import zorvik.tarnel  # noqa: E402

VERSIONED = ["mossik", "quenby", "sendor", "ravlo"]

# capsule -> slots that hold a function
CAPSULES = {
    "zorvik.quenby._C_APITV1_Color": (0, 1),
    "zorvik.quenby._C_APIT_Brush": (1,),
    "zorvik.quenby._C_APIT_Pen": (1,),
    "zorvik.quenby.drawing2d._C_APIT_GraphicsPath": (1,),
    "zorvik.quenby.drawing2d._C_APIT_Matrix": (1,),
    "zorvik.quenby._C_APITV1_PointF": (1,),
    "zorvik.quenby._C_APIT_Font": (0, 1),
    "zorvik.quenby._C_APIT_Graphics": (0,),
    "zorvik.quenby._C_APIT_StringFormat": (1,),
    "zorvik.quenby._C_APIT_TextureBrush": (0, 1),
    "zorvik.sendor._C_APIT_Object": (1, 2),
    "zorvik.sendor._C_APIT_Type": (1, 2),
    "zorvik.sendor._C_APIT_Enum": (1,),
    "zorvik.ravlo._C_APIT_FileAccess": (0,),
    "zorvik.mossik._C_APIF": (0,),
}

api = ctypes.pythonapi
api.PyCapsule_Import.restype = ctypes.c_void_p
api.PyCapsule_Import.argtypes = [ctypes.c_char_p, ctypes.c_int]

TO_CLR = ctypes.PYFUNCTYPE(ctypes.c_int, ctypes.py_object, ctypes.c_void_p)
TO_PY = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_void_p)
CAST_NEW = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_int32, ctypes.py_object)


def slot(capsule, index):
    table = api.PyCapsule_Import(capsule.encode(), 0)
    return (ctypes.c_void_p * 3).from_address(table)[index]


def version_fields(obj):
    """The four int32 and the view pointer that follow the object header."""
    header = object.__basicsize__
    ints = (ctypes.c_int32 * 4).from_address(id(obj) + header)
    view = ctypes.c_void_p.from_address(id(obj) + header + 16).value
    return tuple(ints), view


@pytest.mark.parametrize("name", VERSIONED)
def test_version_objects_have_the_layout(name):
    module = sys.modules["zorvik." + name]
    for attr in ("VERSION", "_BACKWARD_COMPATIBILITY_THRESHOLD"):
        v = getattr(module, attr)
        assert type(v).__basicsize__ == object.__basicsize__ + 16 + ctypes.sizeof(ctypes.c_void_p)
        ints, view = version_fields(v)
        assert ints == (24, 5, 3, 0)
        assert view == id(v.view) and v.view == "24.5.3.0" == str(v)
        assert (v.major, v.minor, v.patch, v.sub) == ints
        assert repr(v) == "<zorvik.%s._ModuleVersionType: 24.5.3.0>" % name


@pytest.mark.parametrize("name", VERSIONED)
def test_version_environment_switches(run_scenario, name):
    up = name.upper()
    r = run_scenario("sibling_version_fields", name, env={"ZORVIK_STANDIN_%s_VERSION" % up: "24.5.2.9",
                                                          "ZORVIK_STANDIN_%s_THRESHOLD" % up: "-1.5.3.2147483647"})
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["(24,", "5,", "2,", "9)", "24.5.2.9", "(-1,", "5,", "3,", "2147483647)"]

    for threshold, shown in (("bogus", "str"), ("small", "object")):
        r = run_scenario("sibling_version_kinds", name, env={"ZORVIK_STANDIN_%s_VERSION" % up: "missing",
                                                             "ZORVIK_STANDIN_%s_THRESHOLD" % up: threshold})
        assert r.returncode == 0, r.stderr
        assert r.stdout.split() == ["False", shown]

    for bad in ("24.5.3", "24.5.3.0.1", "24.x.3.0", "24.5.3.4294967296"):
        r = run_scenario("import_module", "zorvik." + name, env={"ZORVIK_STANDIN_%s_VERSION" % up: bad})
        assert r.returncode != 0 and "ValueError" in r.stderr and bad in r.stderr


def test_capsules_exist_with_their_slots():
    assert zorvik.quenby.drawing2d is sys.modules["zorvik.quenby.drawing2d"]
    for name, slots in CAPSULES.items():
        module, attr = name.rsplit(".", 1)
        capsule = getattr(sys.modules[module], attr)
        assert type(capsule).__name__ == "PyCapsule"
        for i in slots:
            assert slot(name, i), (name, i)


def test_hidden_capsules_are_absent(run_scenario):
    hidden = ["zorvik.quenby._C_APIT_Pen", "zorvik.quenby.drawing2d._C_APIT_Matrix", "zorvik.mossik._C_APIF"]
    r = run_scenario("sibling_capsules", list(CAPSULES), env={"ZORVIK_STANDIN_HIDE_CAPSULES": " , ".join(hidden)})
    assert r.returncode == 0, r.stderr
    shown = dict(line.split() for line in r.stdout.splitlines())
    assert shown == {name: str(name not in hidden) for name in CAPSULES}


def test_value_converters():
    q = zorvik.quenby
    record = (ctypes.c_uint32 * 6)(0xDEAD, 0xDEAD)
    assert TO_CLR(slot("zorvik.quenby._C_APITV1_Color", 0))(q.Color(0xFF102030), ctypes.addressof(record)) == 1
    assert list(record)[:2] == [0xFF102030, 0]
    buf = (ctypes.c_uint32 * 6)(0x80FFFFFF)
    c = TO_PY(slot("zorvik.quenby._C_APITV1_Color", 1))(ctypes.addressof(buf))
    assert c == q.Color(0x80FFFFFF) and c.argb == 0x80FFFFFF and repr(c) == "zorvik.quenby.Color(0x80FFFFFF)"
    assert q.Color(-1).argb == 0xFFFFFFFF
    with pytest.raises(OverflowError):
        q.Color(1 << 32)

    pt = (ctypes.c_float * 4)(1.5, -2.25)
    p = TO_PY(slot("zorvik.quenby._C_APITV1_PointF", 1))(ctypes.addressof(pt))
    assert p == q.PointF(1.5, -2.25) and (p.x, p.y) == (1.5, -2.25)

    access = ctypes.c_int32(0)
    to_access = TO_CLR(slot("zorvik.ravlo._C_APIT_FileAccess", 0))
    for value, expected in ((zorvik.ravlo.FileAccess.ReadWrite, 3), (zorvik.ravlo.FileAccess.Read, 1), (-7, -7)):
        assert to_access(value, ctypes.addressof(access)) == 1 and access.value == expected
    with pytest.raises(TypeError, match="can't build FileAccess value from 'str'"):
        to_access("Read", ctypes.addressof(access))
    with pytest.raises(OverflowError):
        to_access(1 << 31, ctypes.addressof(access))


@pytest.mark.parametrize("capsule,index,kind", [
    ("zorvik.quenby._C_APIT_Font", 0, zorvik.quenby.Font),
    ("zorvik.quenby._C_APIT_Graphics", 0, zorvik.quenby.Graphics),
    ("zorvik.quenby._C_APIT_TextureBrush", 0, zorvik.quenby.TextureBrush),
    ("zorvik.sendor._C_APIT_Object", 2, zorvik.sendor.Object),
    ("zorvik.sendor._C_APIT_Type", 2, zorvik.sendor.Type),
])
def test_handle_converters_to_clr(capsule, index, kind):
    out = ctypes.c_void_p(0)
    convert = TO_CLR(slot(capsule, index))
    assert convert(kind.from_handle(0x1234), ctypes.addressof(out)) != 0 and out.value == 0x1234
    for wrong, shown in ((zorvik.quenby.Brush.from_handle(0x99), "zorvik.quenby.Brush"), ("x", "str"), (None, "NoneType")):
        with pytest.raises(TypeError, match="can't build %s value from '%s'" % (kind.__name__, shown)):
            convert(wrong, ctypes.addressof(out))
    assert out.value == 0x1234


def test_handle_converters_to_py():
    for capsule, kind in (("zorvik.quenby._C_APIT_Brush", zorvik.quenby.Brush),
                          ("zorvik.quenby.drawing2d._C_APIT_Matrix", zorvik.quenby.drawing2d.Matrix),
                          ("zorvik.sendor._C_APIT_Enum", zorvik.sendor.Enum)):
        to_py = TO_PY(slot(capsule, 1))
        obj = to_py(0xABC0)
        assert type(obj) is kind and obj.handle == 0xABC0
        assert to_py(None) is None
    with pytest.raises(TypeError):
        zorvik.sendor.Type()
    with pytest.raises((OverflowError, ValueError)):
        zorvik.sendor.Type.from_handle(-1)


def test_cast_result_constructor():
    new = CAST_NEW(slot("zorvik.mossik._C_APIF", 0))
    value = object()
    before = sys.getrefcount(value)
    r = new(3, value)
    assert type(r) is zorvik.mossik.CastResult and r.status == 3 and r.value is value
    assert sys.getrefcount(value) == before + 1
    del r
    assert sys.getrefcount(value) == before
    null = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_int32, ctypes.c_void_p)(slot("zorvik.mossik._C_APIF", 0))
    r = null(0, None)
    assert r.status == 0 and r.value is None


HELPER_SOURCE = r"""
#include <stdio.h>
int released[16]; int nreleased;
__attribute__((visibility("default"))) void standin_release_handle(void* h) { if (nreleased < 16) released[nreleased++] = (int)(long)h; }
__attribute__((visibility("default"))) const char* standin_type_name_of(void* h) { return (long)h == 7 ? "System.String" : 0; }
"""


@pytest.mark.skipif(shutil.which("cc") is None, reason="no C compiler")
def test_handles_released_once_and_type_names(run_scenario, tmp_path):
    src = tmp_path / "helper.c"
    src.write_text(HELPER_SOURCE)
    lib = tmp_path / "libhelper.so"
    subprocess.run(["cc", "-shared", "-fPIC", "-o", str(lib), str(src)], check=True)
    r = run_scenario("sibling_handles_released", str(lib))
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == ["<zorvik.sendor.Type 'System.String'> System.String None", "[7, 8]"]


def test_bytes_as_stream():
    S = zorvik.tarnel.BytesAsStream
    s = S(bytearray(b"hello"))
    assert not isinstance(s, (io.RawIOBase, io.BufferedIOBase))
    assert (s.readable(), s.writable(), s.seekable()) == (True, True, True)
    assert s.read(2) == b"he" and s.read() == b"llo" and s.read(5) == b""
    assert s.seek(-2, 2) == 3 and s.write(b"LOOO") == 4 and s.tell() == 7
    assert s.seek(9) == 9 and s.write(memoryview(b"!")) == 1 and s.getvalue() == b"helLOOO\0\0!"
    assert s.seek(-100, 1) == 0
    buf = bytearray(4)
    assert s.readinto(buf) == 4 and buf == b"helL"
    assert s.truncate() == 4 and s.getvalue() == b"helL" and s.truncate(10) == 10 and s.getvalue() == b"helL"
    for call, exc in ((lambda: s.seek(-1), ValueError), (lambda: s.seek(0, 3), ValueError),
                      (lambda: s.write("str"), TypeError), (lambda: s.readinto(b"ro"), TypeError),
                      (lambda: s.truncate(-1), ValueError)):
        with pytest.raises(exc):
            call()
    s.flush()
    s.close()
    s.close()
    assert s.closed
    for name in ("read", "tell", "flush", "readable", "getvalue"):
        with pytest.raises(ValueError, match="closed file"):
            getattr(s, name)()
    assert S().read() == b"" and S(b"").getvalue() == b""
    with pytest.raises(TypeError):
        S("text")
