"""Symbolizers, labelings and colorizers against the scripted stand-in: static null instances,
constructor groups, colour properties through the drawing sibling, dash patterns that .NET keeps as
the very Python object set, the layered, rule-based and labeling rule sequences, enumeration and
scalar refusals, and hosts that cannot bind."""

import sys

import pytest

from support import ZEROS, binding_chain, exact, new_collection, unbound_class_host

RN = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Rendering."
SY = RN + "WrpNs_Symbolizers."
LB = RN + "WrpNs_Labelings."
CO = RN + "WrpNs_Colorizers."
VECTOR_SYMBOLIZER = SY + "WrpCs_VectorSy_63B332B2"
SIMPLE_LINE = SY + "WrpCs_SimpleLi_183DFD8C"
LABELING = LB + "WrpCs_Labeling_92136AAD"
RASTER_COLORIZER = CO + "WrpCs_RasterCo_015C704C"


@pytest.fixture
def rendering(clr):
    import zorvik.gis.rendering
    return zorvik.gis.rendering


def color_bytes(argb):
    return argb.to_bytes(4, "little").hex() + "00" * 4


def px(rendering, v):
    return rendering.Measurement(v, rendering.Unit.PIXELS)


# ---- null instances and constructors ------------------------------------------------------------------

NULLS = [
    # owner module, owner, field, type of the value, host of the getter, delegate
    ("symbolizers", "VectorSymbolizer", "null", "NullVectorSymbolizer", VECTOR_SYMBOLIZER, "getsa_Null"),
    ("symbolizers", "NullVectorSymbolizer", "instance", "NullVectorSymbolizer", SY + "WrpCs_NullVect_E041CD29",
     "getsa_Instance"),
    ("labelings", "Labeling", "null", "NullLabeling", LABELING, "getsa_Null"),
    ("labelings", "NullLabeling", "instance", "NullLabeling", LB + "WrpCs_NullLabe_E134F78B", "getsa_Instance"),
    ("colorizers", "RasterColorizer", "null", "NullColorizer", RASTER_COLORIZER, "getsa_Null"),
    ("colorizers", "NullColorizer", "instance", "NullColorizer", CO + "WrpCs_NullColo_59C337D8", "getsa_Instance"),
]


@pytest.mark.parametrize("module,owner,field,value_type,host,delegate", NULLS)
def test_null_instances(clr, rendering, module, owner, field, value_type, host, delegate):
    m = getattr(rendering, module)
    t = getattr(m, owner)
    with pytest.raises(TypeError, match=exact("type has no available constructor")):
        t()
    clr.script(host, delegate, object_type="Zorvik.Gis.Rendering.%s.%s" % (module.capitalize(), value_type))
    a, b = getattr(t, field), getattr(t, field)
    assert type(a) is getattr(m, value_type) and a is not b
    assert len(clr.calls(delegate)) == 2 and all(c.startswith(host + ".") for c in clr.calls(delegate))
    with pytest.raises(TypeError, match="immutable type"):
        setattr(t, field, None)
    clr.script(host, delegate, None)
    assert getattr(t, field) is None
    del a, b


def test_base_fields_reach_derived_types(clr, rendering):
    c = rendering.colorizers
    clr.script(RASTER_COLORIZER, "getsa_Null", object_type="Zorvik.Gis.Rendering.Colorizers.NullColorizer")
    clr.script(VECTOR_SYMBOLIZER, "getsa_Null", object_type="Zorvik.Gis.Rendering.Symbolizers.NullVectorSymbolizer")
    assert type(c.SingleBandColor.null) is c.NullColorizer and type(c.NullColorizer.null) is c.NullColorizer
    assert type(rendering.symbolizers.SimpleLine.null) is rendering.symbolizers.NullVectorSymbolizer


COPY_GROUPS = [("symbolizers", "SimpleLine"), ("symbolizers", "SimpleFill"), ("symbolizers", "MarkerLine"),
               ("symbolizers", "MarkerPatternFill"), ("symbolizers", "SimpleMarker"),
               ("labelings", "PointLabelPlacement"), ("labelings", "LineLabelPlacement")]


@pytest.mark.parametrize("module,name", COPY_GROUPS)
def test_copy_constructor_groups(clr, rendering, module, name):
    t = getattr(getattr(rendering, module), name)
    x = t()
    t(x)
    t(other=None)
    net = "Zorvik.Gis.Rendering.%s.%s" % (module.capitalize(), name)
    assert clr.args("ctor_001_" + name) == [net, "null"]
    with pytest.raises(TypeError) as e:
        t(5)
    assert len(e.value.args[0]) == 2 and "can't build %s value from 'int'" % name in str(e.value.args[0][1])
    del x


def test_constructor_groups_with_values(clr, rendering):
    sym, lab = rendering.symbolizers, rendering.labelings
    sym.MarkerCluster(px(rendering, 3))
    sym.MarkerCluster(other=None)
    assert clr.args("ctor_000_MarkerCluster") == ["1:Zorvik.Gis.Rendering.Measurement"]
    sym.MarkerCluster(None)  # a None distance is refused, a None copy taken
    assert clr.args("ctor_001_MarkerCluster") == ["null", "null"]
    path = clr.tt.gn_wrap(clr.gis.AbstractPath, clr.new("Zorvik.Gis.AbstractPath"))
    sym.RasterImageMarker("icon.png")
    sym.RasterImageMarker(image_path=path)
    assert clr.args("ctor_000_RasterImageMarker") == ['"icon.png"']
    assert clr.args("ctor_001_RasterImageMarker") == ["Zorvik.Gis.AbstractPath"]
    with pytest.raises(TypeError) as e:
        sym.RasterImageMarker(5)
    assert len(e.value.args[0]) == 3
    sym.LayeredSymbolizer()
    sym.LayeredSymbolizer(rendering_order=sym.RenderingOrder.BY_LAYERS)
    assert clr.args("ctor_001_LayeredSymbolizer") == ["1"]
    with pytest.raises(TypeError) as e:
        sym.LayeredSymbolizer(1)
    assert len(e.value.args[0]) == 2
    lab.SimpleLabeling()
    lab.SimpleLabeling("name")
    lab.SimpleLabeling(label_attribute=None)
    lab.SimpleLabeling(other=None)
    assert clr.args("ctor_001_SimpleLabeling") == ['"name"', "null"]
    with pytest.raises(TypeError) as e:
        lab.SimpleLabeling(1)
    assert len(e.value.args[0]) == 3
    with pytest.raises(TypeError):
        lab.RuleBasedLabeling(1)
    for t in (sym.Rule, lab.LabelingRule, lab.LabelPlacement):
        with pytest.raises(TypeError, match=exact("type has no available constructor")):
            t()
    del path


@pytest.mark.parametrize("module,name,host,result", [
    ("symbolizers", "SimpleLine", SIMPLE_LINE, "SimpleLine"),
    ("symbolizers", "SimpleFill", SY + "WrpCs_SimpleFi_01495FD1", "SimpleFill"),
    ("symbolizers", "SimpleMarker", SY + "WrpCs_SimpleMa_543C5955", "SimpleMarker"),
    ("symbolizers", "RasterImageMarker", SY + "WrpCs_RasterIm_76D708A0", "RasterImageMarker"),
    ("labelings", "PointLabelPlacement", LB + "WrpCs_PointLab_97E7E202", "LabelPlacement"),
    ("labelings", "LineLabelPlacement", LB + "WrpCs_LineLabe_BDFD634E", "LabelPlacement"),
    ("labelings", "SimpleLabeling", LB + "WrpCs_SimpleLa_8CFACCED", "SimpleLabeling"),
])
def test_clone_gives_its_declared_type(clr, rendering, module, name, host, result):
    m = getattr(rendering, module)
    x = make(rendering, module, name)
    # .NET answers an object of the run-time type; the wrapper is of the declared type
    clr.script(host, "call_000_Clone", object_type="Zorvik.Gis.Rendering.%s.%s" % (module.capitalize(), name))
    got = x.clone()
    assert type(got) is getattr(m, result) and clr.tt.handle(got) != clr.tt.handle(x)
    with pytest.raises(TypeError):
        x.clone(1)
    del x, got


# ---- colours ---------------------------------------------------------------------------------------------

COLOURS = [
    ("symbolizers", "SimpleLine", "color", "Color"),
    ("symbolizers", "SimpleFill", "fill_color", "FillColor"),
    ("symbolizers", "SimpleFill", "stroke_color", "StrokeColor"),
    ("symbolizers", "SimpleMarker", "fill_color", "FillColor"),
    ("symbolizers", "SimpleMarker", "stroke_color", "StrokeColor"),
    ("labelings", "SimpleLabeling", "font_color", "FontColor"),
    ("labelings", "SimpleLabeling", "halo_color", "HaloColor"),
]


@pytest.mark.parametrize("module,name,prop,member", COLOURS)
def test_colour_properties(clr, rendering, module, name, prop, member):
    import zorvik.quenby as q
    s = getattr(getattr(rendering, module), name)()
    setattr(s, prop, q.Color(0x7F010203))
    assert clr.args("set_" + member) == ["Zorvik.Gis.Rendering.%s.%s, bytes[24]:%s%s"
                                         % (module.capitalize(), name, color_bytes(0x7F010203), ZEROS)]
    got = getattr(s, prop)
    assert type(got) is q.Color and got == q.Color(0x7F010203)
    clr.standin.clear_arg_log()
    for bad in (None, 5):
        with pytest.raises(TypeError, match="can't build Color value"):
            setattr(s, prop, bad)
    assert clr.args("set_" + member) == []
    del s, got


# ---- dash patterns -----------------------------------------------------------------------------------

@pytest.mark.parametrize("name,prop", [("SimpleLine", "dash_pattern"), ("SimpleFill", "stroke_dash_pattern"),
                                       ("SimpleMarker", "stroke_dash_pattern")])
def test_a_dash_pattern_list_is_kept_as_the_very_object(clr, rendering, name, prop):
    s = getattr(rendering.symbolizers, name)()
    pattern = [px(rendering, 4), px(rendering, 2)]
    base = sys.getrefcount(pattern)
    setattr(s, prop, pattern)
    assert sys.getrefcount(pattern) == base + 1  # .NET's own reference
    got = getattr(s, prop)
    assert got is pattern
    del got
    # a wrong item is accepted by the setter: only .NET reading it would refuse it
    odd = [1, "x"]
    setattr(s, prop, odd)
    assert getattr(s, prop) is odd and sys.getrefcount(pattern) == base
    # a generator is an iterable too; a non-iterable is refused before .NET
    setattr(s, prop, (m for m in pattern))
    for bad, tp in [(5, "int"), (px(rendering, 1), "zorvik.gis.rendering.Measurement")]:
        with pytest.raises(TypeError, match=exact("can't build IEnumerable value from '%s'" % tp)):
            setattr(s, prop, bad)
    setattr(s, prop, pattern)
    setattr(s, prop, None)
    assert sys.getrefcount(pattern) == base and getattr(s, prop) is None
    setattr(s, prop, pattern)
    del s  # the owner's release drops what .NET kept
    assert sys.getrefcount(pattern) == base


def test_a_dash_pattern_from_dotnet_is_an_enumerable_of_measurements(clr, rendering):
    s = rendering.symbolizers.SimpleLine()
    item = clr.new("Zorvik.Gis.Rendering.Measurement", struct=True)
    clr.script(SIMPLE_LINE, "get_DashPattern", object_type="Standin.Collection", items=[item])
    clr.standin.release(item)  # the script holds its own copy
    got = s.dash_pattern
    assert type(got).__name__ == "_IterableWrapper_D5792BD7"
    assert [type(x) for x in got] == [rendering.Measurement]
    del s, got


# ---- enumerations, scalars and symbolizer-typed properties ---------------------------------------------

PROPERTIES = [
    # module, type, property, accepted value (from rendering), refused value, error
    ("symbolizers", "SimpleLine", "line_join", ("LineJoin", "ROUND"), ("CapStyle", "ROUND"),
     "can't build LineJoin value from 'CapStyle'"),
    ("symbolizers", "SimpleLine", "cap_style", ("CapStyle", "SQUARE"), 1, "can't build CapStyle value from 'int'"),
    ("symbolizers", "SimpleLine", "style", ("StrokeStyle", "DASH"), 2, "can't build StrokeStyle value from 'int'"),
    ("symbolizers", "SimpleFill", "fill_style", ("FillStyle", "CROSS_HATCH"), 4,
     "can't build FillStyle value from 'int'"),
    ("symbolizers", "SimpleMarker", "shape_type", ("symbolizers.MarkerShapeType", "STAR"), 1,
     "can't build MarkerShapeType value from 'int'"),
    ("symbolizers", "SimpleMarker", "horizontal_anchor_point", ("symbolizers.HorizontalAnchor", "LEFT"),
     ("symbolizers.VerticalAnchor", "CENTER"), "can't build HorizontalAnchor value from 'VerticalAnchor'"),
    ("symbolizers", "RasterImageMarker", "vertical_anchor_point", ("symbolizers.VerticalAnchor", "TOP"), 1,
     "can't build VerticalAnchor value from 'int'"),
    ("symbolizers", "LayeredSymbolizer", "rendering_order", ("symbolizers.RenderingOrder", "BY_LAYERS"), 1,
     "can't build RenderingOrder value from 'int'"),
    ("symbolizers", "MarkerLine", "rotate_markers", True, 1, "can't build bool from 'int'"),
    ("symbolizers", "SimpleMarker", "rotation", 45, "1", "numeric argument expected, got 'str'"),
    ("labelings", "LineLabelPlacement", "alignment", ("labelings.LineLabelAlignment", "CURVED"), 2,
     "can't build LineLabelAlignment value from 'int'"),
    ("labelings", "LineLabelPlacement", "max_angle_delta", 10, True, "numeric argument expected, got 'bool'"),
    ("labelings", "SimpleLabeling", "multipart_mode", ("labelings.MultipartMode", "LARGEST"), 2,
     "can't build MultipartMode value from 'int'"),
    ("labelings", "SimpleLabeling", "priority", -7, 2 ** 31, "value '2147483648' is out of the INT32 range"),
    ("labelings", "SimpleLabeling", "font_family", "Serif", 1, "can't build String from 'int'"),
    ("colorizers", "BandColor", "band_index", -2 ** 31, True, "integer argument expected, got 'bool'"),
    ("colorizers", "BandColor", "min", 0, False, "numeric argument expected, got 'bool'"),
    ("sld", "SldImportOptions", "load_internet_resources", False, 1, "can't build bool from 'int'"),
]


def make(rendering, module, name):
    t = getattr(getattr(rendering, module), name)
    if name == "RasterImageMarker":
        return t("icon.png")
    if name == "MarkerCluster":
        return t(px(rendering, 1))
    return t()


def resolve(rendering, spec):
    if not isinstance(spec, tuple):
        return spec
    t = rendering
    for part in spec[0].split("."):
        t = getattr(t, part)
    return getattr(t, spec[1])


@pytest.mark.parametrize("module,name,prop,good,bad,error", PROPERTIES)
def test_value_properties(clr, rendering, module, name, prop, good, bad, error):
    s = make(rendering, module, name)
    good, bad = resolve(rendering, good), resolve(rendering, bad)
    setattr(s, prop, good)
    got = getattr(s, prop)
    assert got == good and (got is good if hasattr(type(good), "__members__") else True)
    if type(good) is int and prop in ("rotation", "max_angle_delta", "min"):
        assert type(got) is float
    with pytest.raises((TypeError, OverflowError), match=exact(error)):
        setattr(s, prop, bad)
    del s, got


def test_font_style_combinations_and_measurements(clr, rendering):
    lab = rendering.labelings
    s = lab.SimpleLabeling()
    s.font_style = lab.FontStyle.BOLD | lab.FontStyle.ITALIC
    assert clr.args("set_FontStyle") == ["Zorvik.Gis.Rendering.Labelings.SimpleLabeling, 3"]
    assert s.font_style == 3 and type(s.font_style) is lab.FontStyle
    with pytest.raises(TypeError, match=exact("can't build FontStyle value from 'int'")):
        s.font_style = 1
    s.font_size = px(rendering, 9)
    assert type(s.font_size) is rendering.Measurement
    p = lab.PointLabelPlacement()
    for prop in ("horizontal_offset", "vertical_offset"):
        with pytest.raises(TypeError, match=exact("can't build Measurement value from 'NoneType'")):
            setattr(p, prop, None)
    s.placement = p
    assert type(s.placement) is lab.LabelPlacement
    with pytest.raises(TypeError, match=exact("can't build LabelPlacement value from 'int'")):
        s.placement = 1
    with pytest.raises(TypeError) as e:
        lab.PointLabelPlacement(lab.LineLabelPlacement())
    assert ("can't build PointLabelPlacement value from 'zorvik.gis.rendering.labelings.LineLabelPlacement'"
            in str(e.value.args[0][1]))
    del s, p


def test_symbolizer_properties_come_back_as_the_declared_type(clr, rendering):
    sym = rendering.symbolizers
    mixed, line, marker = sym.MixedGeometrySymbolizer(), sym.SimpleLine(), sym.SimpleMarker()
    for prop in ("point_symbolizer", "line_symbolizer", "polygon_symbolizer"):
        setattr(mixed, prop, line)
        assert type(getattr(mixed, prop)) is sym.VectorSymbolizer
    for owner in (sym.MarkerLine(), sym.MarkerPatternFill(), sym.MarkerCluster(px(rendering, 1)),
                  sym.GeometryGenerator()):
        prop = "symbolizer" if type(owner) is sym.GeometryGenerator else "marker"
        setattr(owner, prop, marker)
        assert type(getattr(owner, prop)) is sym.VectorSymbolizer
        setattr(owner, prop, None)
        assert getattr(owner, prop) is None
        with pytest.raises(TypeError, match=exact("can't build VectorSymbolizer value from 'int'")):
            setattr(owner, prop, 1)
    cast = sym.SimpleLine._cast_to(mixed.line_symbolizer)
    assert cast.status != 0 and type(cast.value) is sym.SimpleLine
    del mixed, line, marker, owner, cast


# ---- the rule and layer sequences -----------------------------------------------------------------------

SEQUENCES = [
    # module, sequence type, element type, .NET element, add members: (method, argument type)
    ("symbolizers", "LayeredSymbolizer", "VectorSymbolizer", "SimpleLine", "63B332B2"),
    ("symbolizers", "RuleBasedSymbolizer", "Rule", "Rule", "864EEFBD"),
    ("labelings", "RuleBasedLabeling", "LabelingRule", "LabelingRule", "BCCDDA91"),
]


@pytest.mark.parametrize("module,name,element,net,hash_", SEQUENCES)
def test_rule_and_layer_sequences(clr, rendering, module, name, element, net, hash_):
    m = getattr(rendering, module)
    t, e = getattr(m, name), getattr(m, element)
    prefix = "Zorvik.Gis.Rendering.%s." % module.capitalize()
    handles = [clr.new(prefix + net, text="a", assignable=[prefix + element]), None,
               clr.new(prefix + net, text="b", assignable=[prefix + element])]
    s = clr.tt.gn_wrap(t, new_collection(clr, handles, prefix + name))
    assert [k for k in vars(t) if k in ("index", "count", "copy", "contains")] == ["index", "count", "copy",
                                                                                  "contains"]
    assert len(s) == s.length == 3 and type(iter(s)).__name__ == "_IterWrapper_" + hash_
    assert [type(x) for x in s] == [e, type(None), e] and type(s[-1]) is e and str(s[-1]) == "b"
    assert [type(x) for x in s[::2]] == [e, e] and len(s * 2) == 6 and s.copy()[1] is None
    with pytest.raises(IndexError, match=exact("list index out of range")):
        s[3]
    with pytest.raises(TypeError, match=exact("can't build %s value from 'str'" % element)):
        "a" in s
    assert (None in s) is True and s.index(None) == 1 and s.count(s[0]) == 1
    with pytest.raises(TypeError):
        s[0] = None
    del s


def test_adding_rules_and_symbolizers(clr, rendering):
    sym, lab = rendering.symbolizers, rendering.labelings
    layered, rules, labels = sym.LayeredSymbolizer(), sym.RuleBasedSymbolizer(), lab.RuleBasedLabeling()
    line = sym.SimpleLine()
    layered.add(symbolizer=line)
    layered.add(None)
    clr.script(SY + "WrpCs_Rule_864EEFBD", "call_000_CreateElseRule",
               object_type="Zorvik.Gis.Rendering.Symbolizers.Rule")
    clr.script(LB + "WrpCs_Labeling_BCCDDA91", "call_000_CreateElseRule",
               object_type="Zorvik.Gis.Rendering.Labelings.LabelingRule")
    rule = sym.Rule.create_else_rule(line)
    assert type(rule) is sym.Rule and type(rule.create_else_rule(None)) is sym.Rule
    assert clr.args("call_000_CreateElseRule") == ["Zorvik.Gis.Rendering.Symbolizers.SimpleLine", "null"]
    rules.add(rule)
    rules.add_else_rule(line)
    with pytest.raises(TypeError, match=exact("can't build Rule value from 'zorvik.gis.rendering.symbolizers."
                                              "SimpleLine'")):
        rules.add(line)
    label_rule = lab.LabelingRule.create_else_rule(labeling=lab.SimpleLabeling())
    labels.add(label_rule)
    labels.add_else_rule(None)
    with pytest.raises(TypeError, match=exact("can't build Labeling value from 'zorvik.gis.rendering.symbolizers."
                                              "SimpleLine'")):
        labels.add_else_rule(line)
    for r, prop in ((rule, "symbolizer"), (label_rule, "labeling")):
        assert type(r.is_else_rule) is bool and type(r.is_filter_rule) is bool
        for p in ("is_else_rule", "is_filter_rule", prop):
            with pytest.raises(AttributeError):
                setattr(r, p, None)
    clr.script(SY + "WrpCs_Rule_864EEFBD", "get_Symbolizer", object_type="Zorvik.Gis.Rendering.Symbolizers.SimpleLine")
    assert type(rule.symbolizer) is sym.VectorSymbolizer
    del layered, rules, labels, line, rule, label_rule


def test_colorizers(clr, rendering):
    c = rendering.colorizers
    multi = c.MultiBandColor()
    assert [k for k, v in vars(c.MultiBandColor).items() if type(v).__name__ == "getset_descriptor"] == [
        "alpha_band", "red_band", "green_band", "blue_band"]
    band = c.BandColor()
    multi.red_band = band
    assert type(multi.red_band) is c.BandColor and multi.red_band is not band
    multi.alpha_band = None
    assert multi.alpha_band is None
    with pytest.raises(TypeError, match=exact("can't build BandColor value from 'int'")):
        multi.green_band = 1
    with pytest.raises(TypeError):
        c.BandColor(1)
    layer = rendering.RasterMapLayer(clr.tt.gn_wrap(__import__("zorvik.gis.raster").gis.raster.RasterLayer,
                                                    clr.new("Zorvik.Gis.Raster.RasterLayer")), multi, True)
    layer.colorizer = c.SingleBandColor()
    assert type(layer.colorizer) is c.RasterColorizer
    with pytest.raises(TypeError, match=exact("can't build RasterColorizer value from 'zorvik.gis.rendering."
                                              "colorizers.BandColor'")):
        layer.colorizer = band
    layer.resampling = rendering.RasterMapResampling()
    assert type(layer.resampling) is rendering.RasterMapResampling
    del multi, band, layer


def test_unbound_symbolizer_and_labeling_bases(run_scenario, tmp_path):
    results = unbound_class_host(run_scenario, tmp_path, VECTOR_SYMBOLIZER, "getsa_Null", [
        ["base", "static", "rendering.symbolizers.VectorSymbolizer", "_cast_to", [None]],
        ["line", "construct", "rendering.symbolizers.SimpleLine", []],
        ["layered", "construct", "rendering.symbolizers.LayeredSymbolizer", []],
        ["rule", "static", "rendering.symbolizers.Rule", "create_else_rule", [None]],
        ["labeling", "construct", "rendering.labelings.SimpleLabeling", []],
    ])
    referenced = binding_chain(VECTOR_SYMBOLIZER, "getsa_Null", referenced=True)
    assert results["base"] == binding_chain(VECTOR_SYMBOLIZER, "getsa_Null")
    assert results["line"] == results["layered"] == referenced
    assert results["rule"][0] == "NoneType" and results["labeling"] is None  # Rule and labelings stand apart
