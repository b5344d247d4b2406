"""The scripted stand-ins of the member delegates, driven through the `clr` fixture's script helper:
constructors, methods, property getters and setters of full class entries answer what a test
scripts, log their arguments, and hand back new handles that the binding releases, also when
.NET reports an exception after answering."""

import pytest

from support import LATE, LATE_MESSAGE, new_collection

FEATURE = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Feature_77F1A941"
ATTRIBUTE = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_FeatureA_33BE87A2"
PATH = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Abstract_EED2800E"
COLLECTION = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_BaseFeat_F8E1A2FE"


@pytest.fixture
def gis(clr):
    for name, member in (("Feature", "get_value"), ("FeatureAttribute", "name"), ("AbstractPath", "from_local_path")):
        if not hasattr(getattr(clr.gis, name), member):
            pytest.skip("%s is not modelled in full" % name)
    return clr.gis


def attribute(gis):
    return gis.FeatureAttribute("n", gis.AttributeDataType.STRING)


def feature(clr):
    return clr.tt.gn_wrap(clr.gis.Feature, clr.new("Zorvik.Gis.Feature"))


def test_constructor_makes_an_object_of_its_type_unless_scripted(clr, gis):
    a = attribute(gis)
    assert type(a) is gis.FeatureAttribute and clr.standin.live_handles() == 1
    assert clr.args("ctor_000_FeatureAttribute") == ['"n", 8']
    clr.script(ATTRIBUTE, "ctor_001_FeatureAttribute", object_type="Zorvik.Gis.FeatureAttribute", text="scripted")
    assert str(gis.FeatureAttribute("m", gis.AttributeDataType.LONG, True)) == "scripted"
    assert clr.args("ctor_001_FeatureAttribute") == ['"m", 1, 1']


def test_constructor_answer_given_with_an_exception_is_released(clr, gis):
    clr.script(ATTRIBUTE, "ctor_000_FeatureAttribute", throw_after=LATE)
    with pytest.raises(RuntimeError, match=LATE_MESSAGE):
        attribute(gis)
    assert clr.calls("ctor_000_FeatureAttribute") and clr.standin.live_handles() == 0


@pytest.mark.parametrize("prop, value, logged", [
    ("name", "réseau", '"réseau"'),
    ("name", None, "null"),
    ("can_be_null", True, "1"),
    ("width", 12, "12"),
    ("width", None, "null"),
    ("default_value", "x", '3:"x"'),
    ("default_value", -7, "6:-7"),
    ("default_value", 2.5, "7:2.5"),
    ("default_value", False, "5:False"),
    ("default_value", None, "0:null"),
])
def test_setter_value_comes_back_from_the_getter(clr, gis, prop, value, logged):
    a = attribute(gis)
    setattr(a, prop, value)
    assert getattr(a, prop) == value and type(getattr(a, prop)) is type(value)
    member = "".join(p.capitalize() for p in prop.split("_"))
    assert clr.args("set_" + member) == ["Zorvik.Gis.FeatureAttribute, " + logged]


def test_stored_values_belong_to_their_object_and_scripts_win(clr, gis):
    a, b = attribute(gis), attribute(gis)
    a.data_type = gis.AttributeDataType.DOUBLE
    a.default_value = b
    assert b.data_type == gis.AttributeDataType.INTEGER  # nothing stored for b: 0
    assert a.data_type is gis.AttributeDataType.DOUBLE
    got = a.default_value
    assert type(got) is gis.FeatureAttribute and got is not b
    clr.script(ATTRIBUTE, "get_DataType", 8)
    assert a.data_type is gis.AttributeDataType.STRING
    clr.standin.clear_script(ATTRIBUTE, "get_DataType")
    assert a.data_type is gis.AttributeDataType.DOUBLE


@pytest.mark.parametrize("answer, expected", [
    (("abc",), "abc"),
    ((5,), 5),
    ((2 ** 64 - 1,), 2 ** 64 - 1),
    ((2.5,), 2.5),
    ((True,), True),
    ((None,), None),
    ((b"xy",), bytearray(b"xy")),
])
def test_object_result_is_the_scripted_value(clr, gis, answer, expected):
    clr.script(FEATURE, "call_000_GetValue", *answer)
    got = feature(clr).get_value("k")
    assert got == expected and type(got) is type(expected)
    assert clr.args("call_000_GetValue") == ['Zorvik.Gis.Feature, "k"']


def test_handle_results_are_new_objects_each_call(clr, gis):
    assert gis.AbstractPath.from_local_path("/a") is None
    clr.script(PATH, "call_000_FromLocalPath", object_type="Zorvik.Gis.AbstractPath", text="/b")
    p, q = gis.AbstractPath.from_local_path("/b"), gis.AbstractPath.from_local_path("/b")
    assert type(p) is gis.AbstractPath and str(p) == "/b" and p is not q
    assert clr.standin.live_handles() == 2
    clr.script(PATH, "call_000_GetFileName", "b.txt")
    clr.script(PATH, "get_Separator", ord("/"))
    clr.script(PATH, "call_000_IsFile", True)
    assert (p.get_file_name(), p.separator, p.is_file()) == ("b.txt", "/", True)
    assert clr.args("call_000_FromLocalPath") == ['"/a"', '"/b"', '"/b"']


def test_handle_result_given_with_an_exception_is_released(clr, gis):
    clr.script(PATH, "call_000_FromLocalPath", object_type="Zorvik.Gis.AbstractPath", throw_after=LATE)
    with pytest.raises(RuntimeError, match=LATE_MESSAGE):
        gis.AbstractPath.from_local_path("/c")
    assert clr.calls("call_000_FromLocalPath") and clr.standin.live_handles() == 0


def test_array_result_holds_copies_of_the_scripted_items(clr, gis):
    items = [clr.new("Zorvik.Gis.FeatureAttribute", text="i%d" % i) for i in range(2)]
    clr.script(FEATURE, "call_000_GetValues", object_type="System.Object[]", items=[items[0], None, items[1]])
    for h in items:
        clr.standin.release(h)
    values = feature(clr).get_values(3, None)
    assert [None if v is None else str(v) for v in values] == ["i0", None, "i1"]
    assert clr.args("call_000_GetValues") == ["Zorvik.Gis.Feature, 3, 0:null"]


def test_an_answer_that_does_not_fit_the_result_is_a_ledger_fault(clr, gis):
    p = clr.tt.gn_wrap(gis.AbstractPath, clr.new("Zorvik.Gis.AbstractPath"))
    clr.script(PATH, "call_000_IsFile", "yes")
    assert p.is_file() is False
    assert clr.standin.faults() == [
        "scripted answer of %s.call_000_IsFile: a str for an integer result" % PATH]
    clr.standin.clear_faults()


def test_indexer_reads_and_writes_the_children_of_the_object(clr, gis):
    if "__setitem__" not in vars(getattr(gis, "BaseFeatureAttributeCollection", object)):
        pytest.skip("BaseFeatureAttributeCollection is not modelled in full")

    def attributes(type_name, wrapper, *texts):
        items = [clr.new("Zorvik.Gis.FeatureAttribute", text=t) for t in texts]
        return clr.tt.gn_wrap(wrapper, new_collection(clr, items, type_name))

    c = attributes("Zorvik.Gis.BaseFeatureAttributeCollection", gis.BaseFeatureAttributeCollection, "a", "b", "c")
    assert [str(x) for x in c[0:]] == ["a", "b", "c"]
    with pytest.raises(IndexError):
        c[3]
    c[1] = attribute(gis)
    with pytest.raises(IndexError):
        c[3] = None
    clr.standin.set_bulk(COLLECTION, "MpSetItems", True)
    c[1:3] = attributes("System.Object[]", clr.gis._wrpgen._generic._ArrayWrapper_F372CE9B, "p", "q")
    assert [str(x) for x in c[0:]] == ["a", "p", "q"]
    assert clr.args("btp_SqSetItem") == ["1, handle", "3, null"]
    assert clr.args("btp_MpSetItemsInfinite") == ["kind=0, 1, 2, 1"]
