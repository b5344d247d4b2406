"""The version type _ModuleVersionType and the version attributes of zorvik.gis."""

import operator
import struct

import pytest


def fnv1a(parts):
    h = 0x811C9DC5
    for b in struct.pack("<4i", *parts):
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    h = h - (1 << 32) if h & 0x80000000 else h
    return -2 if h == -1 else h


@pytest.fixture
def version(clr):
    return clr.tt.version


def test_version_attributes(clr):
    gis = clr.gis
    v, t = gis.VERSION, gis._BACKWARD_COMPATIBILITY_THRESHOLD
    assert repr(v) == "<zorvik.gis._ModuleVersionType: 26.2.0.0>"
    assert str(v) == "26.2.0.0" and str(t) == "22.6.0.0"
    assert (v.major, v.minor, v.patch, v.sub, v.view) == (26, 2, 0, 0, "26.2.0.0")
    assert (t.major, t.minor, t.patch, t.sub, t.view) == (22, 6, 0, 0, "22.6.0.0")
    assert v > t and t < v and v != t
    assert hash(v) == fnv1a((26, 2, 0, 0))


def test_version_type_is_closed(clr):
    vt = clr.gis._ModuleVersionType
    assert vt.__module__ == "zorvik.gis"
    with pytest.raises(TypeError):
        vt()
    with pytest.raises(TypeError):
        type("Sub", (vt,), {})
    with pytest.raises(AttributeError):
        clr.gis.VERSION.major = 1
    with pytest.raises(AttributeError):
        clr.gis.VERSION.view = "x"
    assert [name for name in ("major", "minor", "patch", "sub", "view") if getattr(vt, name).__doc__] == []


@pytest.mark.parametrize("a, b", [
    ((1, 2, 3, 4), (1, 2, 3, 4)),
    ((1, 2, 3, 4), (1, 2, 3, 5)),
    ((1, 2, 3, 4), (1, 3, 0, 0)),
    ((2, 0, 0, 0), (1, 9, 9, 9)),
    ((-1, 0, 0, 0), (0, 0, 0, 0)),   # signed comparison
    ((0, 0, 0, -5), (0, 0, 0, 3)),
])
@pytest.mark.parametrize("op", [operator.lt, operator.le, operator.eq, operator.ne, operator.gt, operator.ge])
def test_comparison_is_lexicographic_and_signed(version, a, b, op):
    va, vb = version(*a, "a"), version(*b, "b")
    assert op(va, vb) is op(a, b)
    assert op(vb, va) is op(b, a)


def test_same_numbers_with_other_text_are_equal_and_hash_alike(version):
    a, b = version(1, 2, 3, 4, "1.2.3.4"), version(1, 2, 3, 4, "one-two")
    assert a == b and hash(a) == hash(b)
    assert str(b) == "one-two" and repr(b) == "<zorvik.gis._ModuleVersionType: one-two>"


@pytest.mark.parametrize("parts", [(0, 0, 0, 0), (26, 2, 0, 0), (-1, -1, -1, -1), (2147483647, -2147483648, 7, 9)])
def test_hash_is_fnv1a_of_the_components(version, parts):
    assert hash(version(*parts, "x")) == fnv1a(parts)


def test_hash_minus_one_becomes_minus_two(version):
    parts = (3, 0, 0, 618139235)  # FNV-1a over these 16 bytes is 0xFFFFFFFF
    assert fnv1a(parts) == -2
    assert hash(version(*parts, "x")) == -2


@pytest.mark.parametrize("other", [(26, 2, 0, 0), "26.2.0.0", 26, None])
def test_comparison_with_other_types_is_not_implemented(clr, other):
    v = clr.gis.VERSION
    assert v.__eq__(other) is NotImplemented
    assert (v == other) is False and (v != other) is True
    with pytest.raises(TypeError):
        v < other


def test_sibling_version_objects_of_the_same_layout_do_not_compare(clr):
    import zorvik.quenby
    sibling = zorvik.quenby.VERSION
    mine = clr.tt.version(sibling.major, sibling.minor, sibling.patch, sibling.sub, str(sibling))
    assert type(sibling) is not type(mine)
    assert mine.__eq__(sibling) is NotImplemented
    assert mine != sibling
