"""Result typing through the type registry: the result conversions, the weak and the plain type-key
caches (GetTypeName asked once per type key), interface gating by "_implicit_interfaces", held
Python objects, boxing of value-type results, and the write callbacks."""

import itertools

import pytest

GET_TYPE_NAME = "Zorvik.WrpGen.Interop.ExchangeHost.GetTypeName"
BROKEN_PREFIX = "While initializing the host for the 'WrpNs_Zorvik.WrpNs_Gis.TestBrok_7E570006"

_serial = itertools.count()


def fresh_name(prefix="Zorvik.Gis.Fresh"):
    """A .NET type name (hence a type key) that no earlier lookup has seen in this process."""
    return "%s%d" % (prefix, next(_serial))


def name_queries(clr):
    return clr.standin.call_log().count(GET_TYPE_NAME)


@pytest.mark.parametrize("conversion", ["clsobj", "btpobj", "absobj", "ifcimpl", "ifcimpl_wps"])
def test_null_gives_none(clr, conversion):
    assert clr.tt.result(conversion, clr.tt.TestBase, None) is None
    assert clr.tt.result("vlarr", (clr.tt.TestBase, clr.tt.TestValue), None) is None


def test_class_results_get_the_declared_type(clr):
    tt = clr.tt
    h = clr.new("Zorvik.Gis.TestDerived")
    clr.standin.clear_log()
    obj = tt.result("clsobj", tt.TestBase, h)
    assert type(obj) is tt.TestBase
    assert name_queries(clr) == 0


@pytest.mark.parametrize("kind, expected", [(0, "TestBase"), (1, "TestDerived"), (3, "TestBase")])
def test_generic_list_result_is_looked_up_only_for_kind_1(clr, kind, expected):
    h = clr.new("Zorvik.Gis.TestDerived")
    assert type(clr.tt.result("btpobj", clr.tt.TestBase, h, kind)) is getattr(clr.tt, expected)


@pytest.mark.parametrize("conversion", ["absobj", "ifcimpl_wps"])
def test_held_python_object_comes_back_as_itself(clr, conversion):
    held = [1, 2, 3]
    assert clr.tt.result(conversion, clr.tt.TestBase, 0, 2, held) is held


@pytest.mark.parametrize("run_time, expected", [
    ("Zorvik.Gis.TestDerived", "TestDerived"),  # registered
    ("Zorvik.Gis.NotRegistered", "TestBase"),    # unknown: declared
])
def test_stream_result_gets_the_run_time_type(clr, run_time, expected):
    h = clr.new(run_time)
    assert type(clr.tt.result("absobj", clr.tt.TestBase, h, 1)) is getattr(clr.tt, expected)


@pytest.mark.parametrize("conversion", ["ifcimpl", "ifcimpl_wps"])
@pytest.mark.parametrize("run_time, expected", [
    ("Zorvik.Gis.TestDerived", "TestDerived"),  # lists ITestIfc in "_implicit_interfaces"
    ("Zorvik.Gis.TestOther", "ITestIfc"),       # registered, does not list it
    ("Zorvik.Gis.TestBase", "ITestIfc"),        # its base lists nothing either
    ("Zorvik.Gis.NotRegistered", "ITestIfc"),
])
def test_interface_result_uses_the_run_time_type_only_when_it_lists_the_interface(clr, conversion, run_time, expected):
    h = clr.new(run_time)
    obj = clr.tt.result(conversion, clr.tt.ITestIfc, h)
    assert type(obj) is getattr(clr.tt, expected)
    assert clr.tt.extract(obj)["any"] == h


def test_value_behind_an_interface_is_boxed_when_its_type_does_not_list_it(clr):
    h = clr.new("Zorvik.Gis.SomeStruct", struct=True, text="boxed value")
    clr.standin.clear_log()
    obj = clr.tt.result("ifcimpl_wps", clr.tt.ITestIfc, h, 1)
    assert type(obj) is clr.tt.ITestIfc
    assert clr.standin.call_log().count("Zorvik.WrpGen.Interop.ExchangeHost.BoxStcTarget") == 1
    boxed = clr.tt.extract(obj)["any"]
    assert boxed != h and not clr.standin.is_live(h)  # the struct handle was released
    info = clr.standin.object_info(boxed)
    assert not info["struct"] and info["text"] == "boxed value"
    assert repr(obj) == "boxed value"


def test_value_whose_type_lists_the_interface_is_not_boxed(clr):
    h = clr.new("Zorvik.Gis.TestValue", struct=True)
    clr.standin.clear_log()
    obj = clr.tt.result("ifcimpl_wps", clr.tt.ITestIfc, h, 1)
    assert type(obj) is clr.tt.TestValue and clr.tt.extract(obj)["any"] == h
    assert "Zorvik.WrpGen.Interop.ExchangeHost.BoxStcTarget" not in clr.standin.call_log()


def test_value_array_element(clr):
    tt = clr.tt
    assert type(tt.result("vlarr", (tt.TestBase, tt.TestValue), clr.new("Zorvik.Gis.X"), 0)) is tt.TestBase
    assert type(tt.result("vlarr", (tt.TestBase, tt.TestValue), clr.new("Zorvik.Gis.X", struct=True), 1)) is tt.TestValue


@pytest.mark.parametrize("conversion, kind", [("btpobj", 1), ("absobj", 1), ("ifcimpl", 0), ("ifcimpl_wps", 0)])
def test_weak_lookup_asks_once_per_type_key(clr, conversion, kind):
    tt = clr.tt
    registered = fresh_name()
    tt.register(registered, tt.TestDerived)
    unregistered = fresh_name()
    clr.standin.clear_log()
    declared = tt.ITestIfc if conversion.startswith("ifcimpl") else tt.TestBase
    for _ in range(3):
        assert type(tt.result(conversion, declared, clr.new(registered), kind)) is tt.TestDerived
    assert name_queries(clr) == 1
    for _ in range(3):
        assert type(tt.result(conversion, declared, clr.new(unregistered), kind)) is declared
    assert name_queries(clr) == 2  # the miss is cached too


def test_weak_miss_stays_a_miss_after_registration(clr):
    # A run-time type looked up before it was registered stays unregistered for these conversions.
    tt = clr.tt
    name = fresh_name()
    assert type(tt.result("btpobj", tt.TestBase, clr.new(name), 1)) is tt.TestBase
    tt.register(name, tt.TestDerived)
    assert type(tt.result("btpobj", tt.TestBase, clr.new(name), 1)) is tt.TestBase
    assert tt.registered_type(clr.new(name)) is tt.TestDerived


def test_write_callbacks_cache_only_hits(clr):
    tt = clr.tt
    registered, unregistered = fresh_name(), fresh_name()
    tt.register(registered, tt.TestOther)
    clr.standin.clear_log()
    for _ in range(3):
        assert tt.registered_type(clr.new(registered)) is tt.TestOther
    assert name_queries(clr) == 1
    for _ in range(3):
        assert tt.registered_type(clr.new(unregistered)) is None
    assert name_queries(clr) == 4  # misses ask again


def test_name_registered_twice_keeps_the_second_type(tt):
    name = fresh_name()
    assert tt.find_registered(name) is None
    tt.register(name, tt.TestBase)
    tt.register(name, tt.TestOther)
    assert tt.find_registered(name) is tt.TestOther


def test_registered_names(tt):
    assert tt.find_registered("Zorvik.Gis.TestBase") is tt.TestBase
    assert tt.find_registered("Zorvik.Gis.ITestIfc") is tt.ITestIfc
    assert tt.find_registered("Zorvik.Gis.TestBrokenChild") is None
    assert tt.find_registered("zorvik.gis.testbase") is None


def test_write_tpo(clr):
    tt = clr.tt
    obj = tt.write_tpo(clr.new("Zorvik.Gis.TestDerived"))
    assert type(obj) is tt.TestDerived
    h = clr.new(fresh_name("Zorvik.Gis.Unknown"))
    with pytest.raises(TypeError, match="^unknown wrapper type$"):
        tt.write_tpo(h)
    assert not clr.standin.is_live(h)


def test_try_write_tpo(clr):
    tt = clr.tt
    status, obj = tt.try_write_tpo(clr.new("Zorvik.Gis.TestValue", struct=True))
    assert status == 1 and type(obj) is tt.TestValue
    h = clr.new(fresh_name("Zorvik.Gis.Unknown"))
    assert tt.try_write_tpo(h) == (0, Ellipsis)  # no error, output untouched
    assert not clr.standin.is_live(h)


@pytest.mark.parametrize("call", [
    lambda tt, h: tt.write_tpo(h),
    lambda tt, h: tt.try_write_tpo(h),
    lambda tt, h: tt.result("btpobj", tt.TestBase, h, 1),
    lambda tt, h: tt.result("absobj", tt.TestBase, h, 1),
    lambda tt, h: tt.result("ifcimpl", tt.TestBroken, h),
    lambda tt, h: tt.result("clsobj", tt.TestBroken, h),
])
def test_result_of_an_unusable_type_releases_the_handle(clr, call):
    h = clr.new("Zorvik.Gis.TestBroken")
    with pytest.raises(TypeError) as info:
        call(clr.tt, h)
    assert str(info.value).startswith(BROKEN_PREFIX)
    assert not clr.standin.is_live(h)


@pytest.mark.parametrize("call", [
    lambda tt, h: tt.result("btpobj", tt.TestBase, h, 1),
    lambda tt, h: tt.result("ifcimpl", tt.ITestIfc, h),
    lambda tt, h: tt.result("ifcimpl_wps", tt.ITestIfc, h, 1),
    lambda tt, h: tt.write_tpo(h),
    lambda tt, h: tt.try_write_tpo(h),
])
def test_failed_type_name_query_releases_the_handle(clr, call):
    h = clr.new(fresh_name(), struct=True)
    clr.standin.set_throw("Zorvik.WrpGen.Interop.ExchangeHost", "GetTypeName", "System.Exception", "no name")
    with pytest.raises(RuntimeError, match="no name"):
        call(clr.tt, h)
    assert not clr.standin.is_live(h)
