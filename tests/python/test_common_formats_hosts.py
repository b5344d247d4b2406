"""Hosts of the common WKT, XML and IO types that cannot bind (fresh processes): the own host
decides for the type alone, a base, the generic enumerable of WKT values, the IDisposable host and
the stream host are referenced types (TypeError chained under "one or more refereced type is not
initialized"); instance members still reach .NET, and results that cannot be wrapped are released."""


from support import DISPOSABLE, REFERENCED, STREAM, binding_chain, unbound_class_host

WKT = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Common.WrpNs_Formats.WrpNs_Wkt.WrpCs_"
VALUE = WKT + "WktValue_C3A04634"
COMPOSITE = WKT + "WktCompo_F613816D"
WRITER = WKT + "WktWrite_CF87E0B3"
ITERABLE = "Zorvik.WrpGen.Generic.SiApiEnumerable_C3A04634"
BOM = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Common.WrpNs_IO.WrpCs_BomStrea_44949BE8"
W = "common.formats.wkt."


WKT_STEPS = [
    ["create", "static", W + "WktValue", "create", ["X[]"]],
    ["composite_new", "create", W + "WktCompositeValue"],
    ["composite_cast", "static", W + "WktCompositeValue", "_cast_to", [None]],
    ["number", "construct", W + "WktNumber", [1.0]],
    ["token", "construct", W + "WktToken", []],
    ["script", "script", VALUE, "call_000_Create", "Zorvik.Gis.Common.Formats.Wkt.WktCompositeValue"],
    ["created", "static", W + "WktValue", "create", ["X[]"]],
]


def test_a_base_that_cannot_bind(run_scenario, tmp_path):
    r = unbound_class_host(run_scenario, tmp_path, VALUE, "btp_CastTo", WKT_STEPS)
    own, referenced = binding_chain(VALUE, "btp_CastTo"), binding_chain(VALUE, "btp_CastTo", referenced=True)
    assert r["create"] == r["created"] == own
    assert r["composite_new"] == r["composite_cast"] == r["number"] == referenced
    assert r["token"] is None


def test_the_enumerable_of_values_that_cannot_bind(run_scenario, tmp_path):
    r = unbound_class_host(run_scenario, tmp_path, ITERABLE, "GetEnumerator", WKT_STEPS)
    referenced = binding_chain(ITERABLE, "GetEnumerator", referenced=True)
    assert r["create"] == ["NoneType", None, None] and r["number"] is None
    # a parsed composite cannot be wrapped: its handle is released (no live handle at the end)
    assert r["composite_new"] == r["composite_cast"] == r["created"] == referenced


def test_the_idisposable_host_that_cannot_bind(run_scenario, tmp_path):
    steps = [["wrap", "wrap", W + "WktWriter"], ["cast", "static", W + "WktWriter", "_cast_to", [None]],
             ["options", "construct", W + "WktWriterOptions", []],
             ["reader", "static", "common.io.BinaryDataReader", "little_endian", [None, True]]]
    r = unbound_class_host(run_scenario, tmp_path, DISPOSABLE, "btp_CastTo", steps)
    referenced = binding_chain(DISPOSABLE, "btp_CastTo", referenced=True)
    assert r["wrap"] == r["cast"] == r["reader"] == referenced
    assert r["options"] is None


def test_the_stream_host_that_cannot_bind(run_scenario, tmp_path):
    steps = [["bom", "construct", "common.io.BomStream", [None]],
             ["eventable", "create", "common.io.EventableStream"],
             ["index", "construct", "common.io.TextIndex", [None, 1]],
             ["indexable", "construct", "common.io.IndexableStreamReader", [None]]]
    r = unbound_class_host(run_scenario, tmp_path, STREAM, "Seek", steps)
    referenced = binding_chain(STREAM, "Seek", referenced=True)
    assert referenced[0][1] == REFERENCED
    assert r["bom"] == r["eventable"] == referenced
    assert r["index"] is None and r["indexable"] is None


def test_an_own_stream_class_host_that_cannot_bind(run_scenario, tmp_path):
    steps = [["bom", "construct", "common.io.BomStream", [None]],
             ["cast", "static", "common.io.BomStream", "_cast_to", [None]],
             ["buffering", "construct", "common.io.BufferingReadStream", [None]]]
    r = unbound_class_host(run_scenario, tmp_path, BOM, "get_BomOffset", steps)
    assert r["bom"] == r["cast"] == binding_chain(BOM, "get_BomOffset")
    assert r["buffering"] is None
