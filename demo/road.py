"""The main road of zorvik.gis against the stand-in platform: a driver from the registry opens a
layer, its features are iterated and indexed, an attribute is read, saving options are set, the
layer is saved and disposed. The stand-in .NET side answers what is scripted below; under each
Python line the demo prints what crossed the boundary (delegate calls, with the arguments .NET
received). Run by demo.py with the stand-in on the path."""

import _zorvik_standin as dotnet

import zorvik.gis as gis

NS = "WrpNs_Zorvik.WrpNs_Gis."
DRIVERS = NS + "WrpCs_Drivers_6EF51735"
FILE_DRIVER = NS + "WrpCs_FileDriv_5BD10E08"
SEQUENCE = NS + "WrpCs_Features_43D8EB53"
LAYER = NS + "WrpCs_VectorLa_19CE0548"
FEATURE = NS + "WrpCs_Feature_77F1A941"


def script():
    """What the .NET library answers in this demo."""
    features = [dotnet.new_object("Zorvik.Gis.Feature", text="road #%d" % i) for i in (1, 2)]
    features.append(dotnet.new_object("Zorvik.Gis.DynamicFeature", text="bridge #3",
                                      assignable=["Zorvik.Gis.Feature"]))
    dotnet.script(DRIVERS, "getsa_Shapefile", object_type="Zorvik.Gis.Formats.Shapefile.ShapefileDriver",
                  assignable=["Zorvik.Gis.FileDriver", "Zorvik.Gis.Driver"], text="ESRI Shapefile")
    dotnet.script(DRIVERS, "getsa_GeoJson", object_type="Zorvik.Gis.Formats.GeoJson.GeoJsonDriver",
                  assignable=["Zorvik.Gis.FileDriver", "Zorvik.Gis.Driver"], text="GeoJSON")
    dotnet.script(FILE_DRIVER, "call_000_OpenLayer", object_type="Zorvik.Gis.VectorLayer", text="roads",
                  items=features)
    for h in features:
        dotnet.release(h)  # the layer holds them now
    dotnet.script(LAYER, "get_Count", 3)
    dotnet.script(FEATURE, "call_000_GetValue", "Main Street")
    dotnet.script(SEQUENCE, "get_SpatialReferenceSystem", text="WGS 84",
                  object_type="Zorvik.Gis.SpatialReferencing.GeodeticSpatialReferenceSystem",
                  assignable=["Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem"])


def short(name):
    """Type.Member of a delegate's full name ("WrpCs_FileDriv_5BD10E08.call_000_OpenLayer")."""
    return ".".join(name.rsplit(".", 2)[-2:])


def show_crossings():
    """The delegate calls since the last step, each with the arguments .NET received when the
    stand-in logs them (member delegates)."""
    args = dotnet.arg_log()
    k = 0
    for call in dotnet.call_log():
        line = short(call)
        if k < len(args) and args[k].startswith(call + "("):
            line = short(args[k][:args[k].index("(")]) + args[k][args[k].index("("):]
            k += 1
        print("    .NET <-", line)
    dotnet.clear_log()
    dotnet.clear_arg_log()


def step(code, env):
    """Run one line of the road, print it, its result and what crossed the boundary."""
    print(">>>", code)
    try:
        result = eval(compile(code, "<road>", "eval"), env)
        if result is not None:
            print("   ", repr(result) if isinstance(result, (str, int, list)) else "%s: %s" % (type(result).__name__, result))
        del result  # a wrapper result releases its handle here, in its own step
    except SyntaxError:
        exec(compile(code, "<road>", "exec"), env)
    show_crossings()


def main():
    script()
    dotnet.set_call_logging(True)
    dotnet.clear_log()
    dotnet.clear_arg_log()
    env = {"gis": gis}
    for code in (
            "driver = gis.Drivers.shapefile",
            "type(driver)",
            "layer = driver.open_layer('roads.shp')",
            "layer.count",
            "[(str(f), f.get_value('name')) for f in layer]",
            "layer[2]",
            "options = gis.SavingOptions()",
            "options.spatial_reference_system = layer.spatial_reference_system",
            "layer.save_to('roads.json', gis.Drivers.geo_json, options)",
            "with layer: pass",
            "del driver, layer, options",
    ):
        step(code, env)
    print("live .NET handles:", dotnet.live_handles(), "  ledger faults:", dotnet.faults() or "none")
    return 0 if dotnet.live_handles() == 0 and not dotnet.faults() else 1


if __name__ == "__main__":
    raise SystemExit(main())
