"""The argument converters of the generic List, array, read-only list and ICollection parameters:
which record each kind of Python value gives, which values ask .NET, the refusals, and converters
whose host cannot bind."""

import re

import pytest

from support import COORDINATE, GENERIC, binding_chain, new_collection


# Element type of each converter hash.
ELEMENTS = {
    "62BB5C86": COORDINATE,
    "4D0B07CE": "Zorvik.Gis.Common.Formats.MapInfo.GraphicalObjects.Polygon",
    "9DFEBCC6": "System.Collections.Generic.List`1[%s]" % COORDINATE,
    "A7B36481": "Zorvik.Gis.Common.Formats.MapInfo.GraphicalObjects.GraphicalObject",
    "CBE911FC": "System.String",
    "7C72DEFA": "Zorvik.Gis.Labeling.LabelPosition",
    "A2577A3F": "Zorvik.Gis.Geometries.IGeometry",
    "EF88FE1E": "Zorvik.Gis.Topology.TopologyGeometry",
    "1BA766B5": "System.Double",
    "A4A29720": "System.Int32",
    "BAA65561": "Zorvik.Gis.Common.Formats.GdbTable.GdbCurveSegment",
    "C6417A95": "Zorvik.Gis.GeoTools.LayersMap.MapRasterOptions",
    "CE783AEB": "Zorvik.Gis.GeoTools.LayersMap.MapLayerOptions",
    "F372CE9B": "System.Object",
    "7781FAA9": "Zorvik.Gis.Common.Formats.Xml.XmlName",
    "89AB50BB": "Zorvik.Gis.Painting.PlacedCharacter",
    "D28651D3": "System.IO.Stream",
    "FCB07591": "System.Single",
    "049D6E78": "Zorvik.Gis.Common.Formats.MapInfo.Column",
    "353B2460": "Zorvik.Gis.Labeling.Line.SymbolTetragon",
    "EF4B6B6A": "Zorvik.Gis.Formats.Kml.Styles.KmlItemIcon",
}


class Kind:
    def __init__(self, name, word, interop, instantiation, own, reduced, own_type=None):
        self.name = name
        self.word = word                    # in the converter's TypeError
        self.interop = interop              # interop class stem
        self.instantiation = instantiation  # .NET type the converter stands for
        self.own = own                      # hashes with their own wrapper type
        self.reduced = reduced              # hashes without one
        self.own_type = own_type

    def hashes(self):
        return self.own + self.reduced

    def refusal(self, type_name):
        return "^%s$" % re.escape("can't build %s value from '%s'" % (self.word, type_name))


LIST = Kind("list", "List", "SiApiList_", "System.Collections.Generic.List`1[%s]",
            ["62BB5C86", "4D0B07CE", "9DFEBCC6", "A7B36481", "CBE911FC"], ["7C72DEFA", "A2577A3F", "EF88FE1E"],
            "_ListWrapper_")
ARRAY = Kind("array", "Array", "SiApiArray_", "%s[]",
             ["1BA766B5", "62BB5C86", "A4A29720", "BAA65561", "C6417A95", "CE783AEB", "F372CE9B"],
             ["7781FAA9", "89AB50BB", "CBE911FC", "D28651D3", "FCB07591"], "_ArrayWrapper_")
IROLIST = Kind("irolist", "IReadOnlyList", "SiApiCntReadOnlyList_", "System.Collections.Generic.IReadOnlyList`1[%s]",
               ["62BB5C86", "049D6E78", "353B2460", "9DFEBCC6", "EF4B6B6A"], [], "_IReadOnlyListWrapper_")
KINDS = [LIST, ARRAY, IROLIST]
EVERY = [(k, h) for k in KINDS for h in k.hashes()]
OWN = [(k, h) for k in KINDS for h in k.own]


def ids(cases):
    return ["%s-%s" % (k.name, h) for k, h in cases]


class Converters:
    def __init__(self, clr):
        self.clr = clr
        self.S = clr.standin
        self.tt = clr.tt
        self.g = clr.gis._wrpgen._generic

    def convert(self, kind, hash_, obj):
        return self.tt.gn_convert(kind.name, hash_, obj)

    def wrap(self, type_name, assignable=()):
        """A wrapper of an empty stand-in collection; its handle."""
        h = new_collection(self.clr, assignable=assignable)
        return self.tt.gn_wrap(getattr(self.g, type_name), h), h

    def coordinate(self, assignable=()):
        """A Coordinate wrapper (a value type)."""
        c = self.S.new_object(COORDINATE, struct=True, text="c", assignable=list(assignable))
        (item,) = self.tt.gn_wrap(self.g._IterableWrapper_62BB5C86, new_collection(self.clr, [c]))
        return item

    def net_calls(self):
        return [c for c in self.S.call_log() if not c.endswith(("ToString", "ToStringOfStc"))]


@pytest.fixture
def conv(clr):
    return Converters(clr)


class Sized:
    def __len__(self):
        return 1

    def __getitem__(self, i):
        if i:
            raise IndexError(i)
        return 1.0


class ListChild(list):
    pass


def generator():
    yield 1.0


# ---- Python values ---------------------------------------------------------------------------

# (value, kind for list and array parameters, kind for read-only list parameters)
PYTHON_VALUES = [
    ([], 2, 2),
    ([1.0, "x"], 2, 2),
    (ListChild([1]), 2, 2),
    ((1.0,), 3, 2),
    (range(3), 3, 2),
    ("ab", 3, 2),
    (b"xy", 3, 2),
    (bytearray(b"x"), 3, 2),
    (Sized(), 3, 2),
]


# A str or bytes is a sequence of objects only: refused for every other element.
TEXT_SEQUENCES = {"F372CE9B"}


@pytest.mark.parametrize("kind, hash_", EVERY, ids=ids(EVERY))
def test_python_values(conv, kind, hash_):
    conv.S.clear_log()
    assert conv.convert(kind, hash_, None) == (0, None)
    for value, sequence_kind, read_only_kind in PYTHON_VALUES:
        if hash_ not in TEXT_SEQUENCES and isinstance(value, (str, bytes)):
            with pytest.raises(TypeError, match=kind.refusal(type(value).__name__)):
                conv.convert(kind, hash_, value)
            continue
        got, held = conv.convert(kind, hash_, value)
        assert got == (read_only_kind if kind is IROLIST else sequence_kind), value
        assert held is value
    for value in [{1.0}, {"k": 1.0}, generator(), iter([1.0]), 5, 2.5, object(), len]:
        with pytest.raises(TypeError, match=kind.refusal(type(value).__name__)):
            conv.convert(kind, hash_, value)
    assert conv.net_calls() == []  # Python values never reach .NET here


# ---- wrapped .NET objects ------------------------------------------------------------------------

@pytest.mark.parametrize("kind, hash_", OWN, ids=ids(OWN))
def test_own_type_passes_its_handle_without_net(conv, kind, hash_):
    obj, h = conv.wrap(kind.own_type + hash_)
    conv.S.clear_log()
    assert conv.convert(kind, hash_, obj) == (0, h)
    assert conv.net_calls() == []


@pytest.mark.parametrize("kind, hash_", EVERY, ids=ids(EVERY))
def test_other_wrappers_are_asked_for_assignability(conv, kind, hash_):
    instantiation = kind.instantiation % ELEMENTS[hash_]
    asked = [GENERIC + kind.interop + hash_ + ".btp_IsAssignable"]
    obj, h = conv.wrap("_IterableWrapper_62BB5C86", [instantiation])
    conv.S.clear_log()
    assert conv.convert(kind, hash_, obj) == (0, h)
    assert conv.net_calls() == asked
    refused, _ = conv.wrap("_IterableWrapper_62BB5C86")
    conv.S.clear_log()
    with pytest.raises(TypeError, match=kind.refusal("zorvik.gis._wrpgen._generic._IterableWrapper_62BB5C86")):
        conv.convert(kind, hash_, refused)
    assert conv.net_calls() == asked


@pytest.mark.parametrize("kind, hash_", EVERY, ids=ids(EVERY))
def test_a_net_error_of_the_assignability_test_is_the_cause_of_the_refusal(conv, kind, hash_):
    obj, _ = conv.wrap("_IterableWrapper_62BB5C86", [kind.instantiation % ELEMENTS[hash_]])
    conv.S.set_throw(GENERIC + kind.interop + hash_, "btp_IsAssignable", "System.InvalidOperationException", "no")
    with pytest.raises(TypeError, match=kind.refusal("zorvik.gis._wrpgen._generic._IterableWrapper_62BB5C86")) as e:
        conv.convert(kind, hash_, obj)
    cause = e.value.__cause__
    assert type(cause) is RuntimeError and str(cause) == "Proxy error(System.InvalidOperationException): no"
    assert e.value.__context__ is cause


@pytest.mark.parametrize("kind, type_name", [
    (LIST, "_ArrayWrapper_62BB5C86"),           # another collection kind of the same hash
    (ARRAY, "_ListWrapper_62BB5C86"),
    (ARRAY, "_ArrayWrapper_1BA766B5"),          # the same kind of another hash
    (IROLIST, "_IReadOnlyColWrapper_62BB5C86"),
    (IROLIST, "_IReadOnlyListWrapper_1BA766B5"),
])
def test_generic_wrappers_of_other_types_are_asked(conv, kind, type_name):
    obj, _ = conv.wrap(type_name)
    conv.S.clear_log()
    with pytest.raises(TypeError, match=kind.refusal("zorvik.gis._wrpgen._generic." + type_name)):
        conv.convert(kind, "62BB5C86", obj)
    assert conv.net_calls() == [GENERIC + kind.interop + "62BB5C86.btp_IsAssignable"]


@pytest.mark.parametrize("kind", [LIST, ARRAY], ids=["list", "array"])
def test_value_type_wrappers_are_refused_without_net(conv, kind):
    c = conv.coordinate([kind.instantiation % ELEMENTS["62BB5C86"]])
    conv.S.clear_log()
    with pytest.raises(TypeError, match=kind.refusal("zorvik.gis.common.Coordinate")):
        conv.convert(kind, "62BB5C86", c)
    assert conv.net_calls() == []


def test_read_only_list_asks_net_about_value_type_wrappers(conv):
    c = conv.coordinate([IROLIST.instantiation % COORDINATE])
    conv.S.clear_log()
    kind, handle = conv.convert(IROLIST, "62BB5C86", c)
    assert kind == 1 and handle is not None
    assert conv.net_calls() == [GENERIC + "SiApiCntReadOnlyList_62BB5C86.btp_IsAssignable"]
    with pytest.raises(TypeError, match=IROLIST.refusal("zorvik.gis.common.Coordinate")):
        conv.convert(IROLIST, "62BB5C86", conv.coordinate())


@pytest.mark.parametrize("hash_, type_name", [
    ("62BB5C86", "_ListWrapper_62BB5C86"),
    ("62BB5C86", "_ArrayWrapper_62BB5C86"),
    ("9DFEBCC6", "_ListWrapper_9DFEBCC6"),
])
def test_read_only_list_takes_types_listing_it_without_net(conv, hash_, type_name):
    obj, h = conv.wrap(type_name)
    assert getattr(conv.g, "_IReadOnlyListWrapper_" + hash_) in type(obj)._additional_interfaces
    conv.S.clear_log()
    assert conv.convert(IROLIST, hash_, obj) == (0, h)
    assert conv.net_calls() == []


# ---- the ICollection converter -----------------------------------------------------------------

ICOL = "Zorvik.WrpGen.Generic.SiApiCntCollection_5AAC0041"
AXES = "System.Collections.Generic.ICollection`1[Zorvik.Gis.SpatialReferencing.Axis]"


def test_collection_converter_with_wrapped_objects(conv):
    assert conv.tt.gn_convert("icol", "5AAC0041", None) == (0, None)
    obj, h = conv.wrap("_IterableWrapper_62BB5C86", [AXES])
    c = conv.coordinate([AXES])
    conv.S.clear_log()
    assert conv.tt.gn_convert("icol", "5AAC0041", obj) == (0, h)
    kind, handle = conv.tt.gn_convert("icol", "5AAC0041", c)
    assert kind == 1 and handle is not None
    assert conv.net_calls() == [ICOL + ".btp_IsAssignable"] * 2
    refused, _ = conv.wrap("_ListWrapper_62BB5C86")
    with pytest.raises(TypeError, match=r"^can't build ICollection value from "
                                        r"'zorvik.gis._wrpgen._generic._ListWrapper_62BB5C86'$"):
        conv.tt.gn_convert("icol", "5AAC0041", refused)
    conv.S.set_throw(ICOL, "btp_IsAssignable", "System.InvalidOperationException", "no")
    with pytest.raises(TypeError, match=r"^can't build ICollection value from "
                                        r"'zorvik.gis._wrpgen._generic._IterableWrapper_62BB5C86'$") as e:
        conv.tt.gn_convert("icol", "5AAC0041", obj)
    assert type(e.value.__cause__) is RuntimeError and e.value.__context__ is e.value.__cause__


# ---- hosts that cannot bind ----------------------------------------------------------------------

def unusable_steps(kind, hash_):
    """The steps of generic_unbound_host that give `kind`'s converter for `hash_` a .NET object
    (listing the instantiation), Python values, and the same .NET object again."""
    listing = [kind.instantiation % ELEMENTS[hash_]]
    steps = {"obj": ["wrap", "_IterableWrapper_62BB5C86", "Standin.Collection", [], listing],
             "object": ["convert", kind.name, hash_, "obj"],
             "list": ["converted", kind.name, hash_, [1]],
             "tuple": ["converted", kind.name, hash_, {"tuple": [1]}],
             "none": ["converted", kind.name, hash_, None]}
    if kind is IROLIST:
        steps.update(listed=["wrap", "_ListWrapper_" + hash_], listing=["converted", kind.name, hash_, "listed"])
    steps.update(object_again=["convert", kind.name, hash_, "obj"], calls=["calls", "btp_IsAssignable"])
    return steps


@pytest.mark.parametrize("kind, hash_, missing, chained", [
    (ARRAY, "1BA766B5", "SiApiArray_1BA766B5:Sort", False),
    (ARRAY, "CBE911FC", "SiApiArray_CBE911FC:btp_IsAssignable", False),   # a host that serves only the converter
    (ARRAY, "A4A29720", "SiApiEnumerable_A4A29720:GetEnumerator", True),
    (LIST, "62BB5C86", "SiApiList_62BB5C86:Pop", False),
    (LIST, "A2577A3F", "SiApiList_A2577A3F:btp_IsAssignable", False),
    (IROLIST, "62BB5C86", "SiApiCntReadOnlyList_62BB5C86:IndexBy", False),
    (IROLIST, "62BB5C86", "SiApiCntReadOnlyCollection_62BB5C86:SqLength", True),
    (IROLIST, "9DFEBCC6", "SiApiCntReadOnlyCollection_9DFEBCC6:CountOf", True),
], ids=lambda v: v.name if isinstance(v, Kind) else None)
def test_an_unusable_host_refuses_net_objects_only(unbound_host, kind, hash_, missing, chained):
    interop, member = missing.split(":")
    r = unbound_host(GENERIC + missing, unusable_steps(kind, hash_))
    expected = binding_chain(GENERIC + interop, member, referenced=chained)
    assert r["object"] == r["object_again"] == expected
    assert r["calls"] == []  # .NET is not asked while the type is unusable
    assert r["list"][0] == 2 and r["tuple"][0] == (2 if kind is IROLIST else 3) and r["none"] == [0, None]
    if kind is IROLIST:
        assert r["listing"][0] == 0  # a type listing the read-only list passes without any test


def test_a_broken_common_array_host_makes_the_array_converters_refuse_net_objects(unbound_host):
    interop = "Zorvik.WrpGen.Interop.SiApiArray"
    r = unbound_host(interop + ":SqLength", unusable_steps(ARRAY, "62BB5C86"))
    assert r["object"] == binding_chain(interop, "SqLength", referenced=True)
    assert r["list"][0] == 2
    # a converter without its own type tests its reduced host alone
    r = unbound_host(interop + ":SqLength", unusable_steps(ARRAY, "FCB07591"))
    assert r["object"] is None and r["calls"] == [GENERIC + "SiApiArray_FCB07591.btp_IsAssignable"]
