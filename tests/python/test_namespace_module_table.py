"""The steps of the namespace module init that the generated tables drive, over the test table
of _testtypes (zorvik.gis._testtypes.nsmod): a foreign type readied first, the own types NsClass
(both interface marks, an extra init), NsIfc (no marks) and NsValue (a value type with only the
additional mark), and the enumeration NsColour. Failures are injected by the testing build's
fault hook (ZORVIK_TEST_INIT_FAULT)."""

import gc
import sys

import pytest

MODULE = "zorvik.gis._testtypes.nsmod"
FOREIGN = "zorvik.gis._testtypes.nsforeign.NsForeign"
NAMES = ("NsClass", "NsIfc", "NsValue")


@pytest.fixture
def built(tt):
    m = tt.ns_module()
    yield m
    del m
    gc.collect()


def own(t, key):
    return t.__dict__.get(key, "absent")


def test_module_content_in_order(built):
    assert [k for k in vars(built) if not k.startswith("__")] == ["NsColour", "NsClass", "NsIfc", "NsValue"]
    assert built.__name__ == MODULE and built.__package__ == "zorvik.gis._testtypes"
    assert not hasattr(built, "__path__")


def test_marks_of_the_own_types(built):
    cls, ifc, value = built.NsClass, built.NsIfc, built.NsValue
    foreign = next(t for t in cls._additional_interfaces if t is not ifc)
    assert foreign.__module__ + "." + foreign.__name__ == FOREIGN
    table = [
        # type, host mark, additional, implicit
        (cls, None, {ifc, foreign}, {ifc}),
        (ifc, None, "absent", "absent"),
        (value, Ellipsis, {ifc}, "absent"),
    ]
    for t, host, additional, implicit in table:
        assert own(t, "_zorvik_clr_host") is host
        assert own(t, "_zorvik_clr_castable_obj") is None
        assert own(t, "_additional_interfaces") == additional
        assert own(t, "_implicit_interfaces") == implicit
    colour = built.NsColour
    assert own(colour, "_zorvik_clr_castable_obj") is Ellipsis and own(colour, "_zorvik_clr_host") == "absent"
    assert [(m.name, m.value) for m in colour] == [("RED", 0), ("GREEN", 1)]
    assert colour.__module__ == MODULE


def test_registration_and_extra_init(tt, built):
    for name in NAMES:
        assert tt.find_registered("Zorvik.Gis.Testing." + name) is getattr(built, name)
    assert tt.find_registered("Zorvik.Gis.Testing.NsColour") is None
    assert built.NsClass.EXTRA == 1


def test_a_second_init_rebuilds_the_enumeration(tt, built):
    first = built.NsColour
    again = tt.ns_module()
    assert again.NsClass is built.NsClass
    assert again.NsColour is not first and tt.ns_enum_type() is again.NsColour


def type_error(code, *names):
    return "Type initialization internal error (%d) <%s>" % (code, ",".join(names))


CASES = [
    ("-1015", FOREIGN, [type_error(-1015, FOREIGN)]),
    ("-1015", MODULE + ".NsValue", [type_error(-1015, MODULE + ".NsValue")]),
    ("-1013", MODULE + ".NsColour", [type_error(-1013, MODULE + ".NsColour")]),
    ("-1021", MODULE + ".NsColour", [type_error(-1013, MODULE + ".NsColour"), type_error(-1021, "NsColour")]),
    ("-1020", MODULE + ".NsColour._cast_as",
     [type_error(-1013, MODULE + ".NsColour"), type_error(-1020, "NsColour", "_cast_as")]),
    ("-1014", MODULE + ".NsColour", [type_error(-1014, MODULE, MODULE + ".NsColour")]),
    ("-1017", MODULE + ".NsClass", [type_error(-1017, MODULE + ".NsClass")]),
    ("-1018", MODULE + ".NsClass", [type_error(-1018, MODULE + ".NsClass")]),
    ("-1016", MODULE + ".NsValue", [type_error(-1016, MODULE + ".NsValue")]),
    ("-1021", MODULE + ".NsIfc", [type_error(-1021, MODULE + ".NsIfc")]),
    ("-1014", MODULE + ".NsIfc", [type_error(-1014, MODULE, MODULE + ".NsIfc")]),
    ("-1020", MODULE + ".NsClass.EXTRA", [type_error(-1020, MODULE + ".NsClass", "EXTRA")]),  # the extra init's own
]


@pytest.mark.parametrize("code, name, messages", CASES, ids=["%s:%s" % c[:2] for c in CASES])
def test_failed_step(tt, built, monkeypatch, code, name, messages):
    types = [getattr(built, n) for n in NAMES]
    colour = tt.ns_enum_type()
    gc.collect()
    counts = [sys.getrefcount(t) for t in types]
    modules = sum(1 for o in gc.get_objects() if type(o) is type(sys) and o.__name__ == MODULE)
    monkeypatch.setenv("ZORVIK_TEST_INIT_FAULT", "%s:%s" % (code, name))
    with pytest.raises(ImportError) as e:
        tt.ns_module()
    chain, error = [], e.value
    while error is not None:
        assert error.__cause__ is error.__context__
        chain.append((type(error).__name__, str(error)))
        error = error.__cause__
    del e, error
    assert chain == [("ImportError", m) for m in messages] + [("RuntimeError", "injected fault (%s) <%s>" % (code, name))]
    # nothing of the failed attempt is held: the module, its references and an enumeration built
    # for it are gone, and the enum type pointer still holds the last type that was fully built
    gc.collect()
    assert [sys.getrefcount(t) for t in types] == counts
    assert sum(1 for o in gc.get_objects() if type(o) is type(sys) and o.__name__ == MODULE) == modules
    if code in ("-1013", "-1021", "-1020") and "NsColour" in name:
        assert tt.ns_enum_type() is colour
    monkeypatch.delenv("ZORVIK_TEST_INIT_FAULT")
    assert [k for k in vars(tt.ns_module()) if not k.startswith("__")] == ["NsColour", "NsClass", "NsIfc", "NsValue"]
