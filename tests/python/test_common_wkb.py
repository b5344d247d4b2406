"""The module zorvik.gis.common.formats.wkb: its three enumerations, their widths (an unsigned 32-bit
flag above the signed range, an unsigned byte), the values without a member, and the built-ins
that answer without .NET."""

import enum

import pytest

from support import check_enumeration_type, host_prefix

MODULE = "zorvik.gis.common.formats.wkb"
NS = "Zorvik.Gis.Common.Formats.Wkb."
PREFIX = host_prefix("Common", "Formats", "Wkb")
ENUMS = {
    "EWkbFlags": [("Z", 0x80000000), ("M", 0x40000000), ("SRID", 0x20000000)],
    "WkbByteOrder": [("BIG_ENDIAN", 0), ("LITTLE_ENDIAN", 1)],
    "WkbType": [("POINT", 1), ("LINE_STRING", 2), ("POLYGON", 3), ("MULTI_POINT", 4), ("MULTI_LINE_STRING", 5),
                ("MULTI_POLYGON", 6), ("GEOMETRY_COLLECTION", 7), ("CIRCULAR_STRING", 8), ("COMPOUND_CURVE", 9),
                ("CURVE_POLYGON", 10), ("MULTI_CURVE", 11), ("MULTI_SURFACE", 12), ("POLYHEDRAL_SURFACE", 15),
                ("TIN", 16), ("TRIANGLE", 17)],
}
HOSTS = {"EWkbFlags": "EWkbFlag_22CA5B78", "WkbByteOrder": "WkbByteO_7C966C43", "WkbType": "WkbType_88307F90"}


@pytest.fixture
def m(clr):
    import zorvik.gis.common.formats.wkb as wkb
    return wkb


def test_module_holds_the_three_enumerations_only(m):
    own = {k for k in vars(m) if not k.startswith("__")}
    assert own == set(ENUMS)
    assert m.__package__ == "zorvik.gis.common.formats" and not hasattr(m, "__path__")
    assert m.__name__ == MODULE


@pytest.mark.parametrize("name", [n for n in ENUMS if n != "EWkbFlags"])
def test_int_enumerations(clr, m, name):
    check_enumeration_type(clr, getattr(m, name), name, MODULE, ENUMS[name], NS + name)


def test_flags_are_an_int_flag_of_unsigned_values(clr, m):
    f = m.EWkbFlags
    assert f.__bases__ == (enum.IntFlag,)
    assert [(e.name, e.value) for e in f] == ENUMS["EWkbFlags"]
    assert vars(f)["_zorvik_clr_castable_obj"] is Ellipsis and "_zorvik_clr_host" not in vars(f)
    assert clr.tt.find_registered(NS + "EWkbFlags") is None
    both = f.Z | f.M
    assert type(both) is f and int(both) == 0x80000000 + 0x40000000
    assert f(0x80000000 | 0x20000000) == f.Z | f.SRID


@pytest.mark.parametrize("value", [0, 13, 14, 18, -1])
def test_type_codes_without_a_member_are_refused(m, value):
    with pytest.raises(ValueError):
        m.WkbType(value)


def test_member_values_and_lookups(m):
    assert m.WkbType(15) is m.WkbType.POLYHEDRAL_SURFACE
    assert m.WkbByteOrder.BIG_ENDIAN == 0 and m.WkbByteOrder.LITTLE_ENDIAN == 1
    assert m.WkbByteOrder(1) is m.WkbByteOrder.LITTLE_ENDIAN


@pytest.mark.parametrize("name", list(ENUMS))
def test_built_ins_that_need_no_net(clr, m, name):
    t = getattr(m, name)
    member = next(iter(t))
    clr.standin.clear_log()
    r = member._cast_from(object())
    assert (r.status, r.value) == (0, None)
    r = t._cast_as(5)
    assert (r.status, r.value) == (0, None)
    assert t._is_assignable(5) is False
    assert clr.standin.call_log() == []


@pytest.mark.parametrize("name", list(ENUMS))
def test_values_reach_net_at_their_width(clr, m, name):
    t = getattr(m, name)
    clr.standin.clear_log()
    for member in t:
        # Z is above the signed 32-bit range: it goes over as the unsigned 0x80000000
        r = member._as_uni_enum()
        info = clr.standin.object_info(r.handle)
        assert (info["type_name"], info["value"]) == (NS + name, member.value)
        del r
    assert type(next(iter(t)).get_type()).__name__ == "Type"
    assert type(t._type_of()).__name__ == "Type"
    host = PREFIX + HOSTS[name]
    assert clr.standin.call_log() == [host + ".btp_AsUniEnum"] * len(ENUMS[name]) + [host + ".btp_GetType",
                                                                                     host + ".btp_TypeOf"]
