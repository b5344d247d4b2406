"""The raster file drivers, the world-file family and the XYZ tile service against the scripted
stand-in: each call shape of open_layer reaches exactly one delegate (a driver's own rows before
the shared rows of WorldRasterDriver and RasterDriver, the derived driver's handle on the shared
hosts), the layers typed by declaration, the lists of messages when nothing parses, the options;
web tiles and tile sources as results, URL templates reaching .NET byte for byte, disposal."""

import importlib

import pytest

from support import OBJECT_HOST, exact

NS = "WrpNs_Zorvik.WrpNs_Gis."
F = NS + "WrpNs_Formats."
DRIVERS = NS + "WrpCs_Drivers_6EF51735"
RASTER_DRIVER = NS + "WrpCs_RasterDr_76857D51"
WORLD = F + "WrpNs_WorldFile.WrpCs_WorldRas_987818E3"
XYZ = F + "WrpNs_XyzTile.WrpCs_XyzTiles_48DD03D0"
XYZ_DRIVER = F + "WrpNs_XyzTile.WrpCs_XyzTiles_F6BC2C66"
CONNECTION = F + "WrpNs_XyzTile.WrpCs_XyzConne_71479D21"
TILE = NS + "WrpNs_Raster.WrpNs_Web.WrpCs_WebTile_BC7FD20C"
AP = "Zorvik.Gis.AbstractPath"
RL = "Zorvik.Gis.Raster.RasterLayer"

# module, type, Drivers field and its getter, own interop type, own options type
RASTER_DRIVERS = {
    "geotiff": ("GeoTiffDriver", "geo_tiff", "GeoTiff", F + "WrpNs_GeoTiff.WrpCs_GeoTiffD_C532D6B5", "GeoTiffOptions"),
    "esriascii": ("EsriAsciiDriver", "esri_ascii", "EsriAscii", F + "WrpNs_EsriAscii.WrpCs_EsriAsci_2573CBA6",
                  "EsriAsciiOptions"),
    "worldfile": ("WorldRasterDriver", "world_raster", "WorldRaster", WORLD, None),
    "tiffw": ("TiffWDriver", "tiff_w", "TiffW", F + "WrpNs_TiffW.WrpCs_TiffWDri_9565DBDD", None),
    "pngw": ("PngWDriver", "png_w", "PngW", F + "WrpNs_PngW.WrpCs_PngWDriv_A507E187", None),
    "jpegw": ("JpegWDriver", "jpeg_w", "JpegW", F + "WrpNs_JpegW.WrpCs_JpegWDri_C556A25B", None),
    "bmpw": ("BmpWDriver", "bmp_w", "BmpW", F + "WrpNs_BmpW.WrpCs_BmpWDriv_65DB7ECF", None),
}

# Tokens: s a str path, p an AbstractPath, n None, o the driver's own options, e the other raster
# options (a RasterDriverOptions the own options converter refuses), t a foreign wrapper that .NET
# reports assignable to the own options only. Result: (host, delegate).
OWN_OPTIONS_ROWS = [
    ("p o", ("own", "call_000_OpenLayer")), ("p e", ("own", "call_000_OpenLayer")),
    ("n n", ("own", "call_000_OpenLayer")), ("p n", ("own", "call_000_OpenLayer")),
    ("s o", ("own", "call_001_OpenLayer")), ("s n", ("own", "call_001_OpenLayer")),
    ("path=s options=o", ("own", "call_001_OpenLayer")),
    ("p t", ("own", "call_002_OpenLayer")),
    ("s", ("raster", "call_001_OpenLayer")), ("path=s", ("raster", "call_001_OpenLayer")),
    ("n", ("raster", "call_001_OpenLayer")),
    ("p", ("raster", "call_002_OpenLayer")),
    ("s e", ("raster", "call_003_OpenLayer")),
]
WORLD_ROWS = [
    ("p n", ("own", "call_000_OpenLayer")), ("p e", ("own", "call_000_OpenLayer")),
    ("n n", ("own", "call_000_OpenLayer")), ("options=e path=p", ("own", "call_000_OpenLayer")),
    ("p", ("world", "call_001_OpenLayer")), ("n", ("world", "call_001_OpenLayer")),
    ("s", ("raster", "call_001_OpenLayer")), ("s e", ("raster", "call_003_OpenLayer")),
    ("s n", ("raster", "call_003_OpenLayer")),
]


class Raster:
    def __init__(self, clr, name):
        import zorvik.gis.formats.esriascii, zorvik.gis.formats.geotiff  # noqa: F401 (the options)
        self.clr, self.name = clr, name
        self.module = importlib.import_module("zorvik.gis.formats." + name)
        self.type_name, self.field, getter, self.host, self.options = RASTER_DRIVERS[name]
        self.net = "Zorvik.Gis.Formats.X." + self.type_name
        clr.script(DRIVERS, "getsa_" + getter, object_type=self.net)
        self.driver = getattr(clr.gis.Drivers, self.field)

    def value(self, token):
        clr, g = self.clr, self.clr.gis
        f = g.formats
        if token == "s":
            return "grid.tif"
        if token == "p":
            return clr.tt.gn_wrap(g.AbstractPath, clr.new(AP))
        if token == "n":
            return None
        if token == "o":
            return getattr(self.module, self.options)()
        if token == "e":
            return f.esriascii.EsriAsciiOptions() if self.name == "geotiff" else f.geotiff.GeoTiffOptions()
        if token == "t":
            own = "Zorvik.Gis.Formats.%s.%s" % (self.options[:-len("Options")], self.options)
            return clr.tt.gn_wrap(g.Feature, clr.new("Standin.Cast", assignable=[own]))
        raise AssertionError(token)

    def call(self, tokens):
        args, kwargs = [], {}
        for tok in tokens.split():
            if "=" in tok:
                key, t = tok.split("=")
                kwargs[key] = self.value(t)
            else:
                args.append(self.value(tok))
        return self.driver.open_layer(*args, **kwargs)

    def reached(self):
        names = {WORLD: "world", RASTER_DRIVER: "raster", self.host: "own"}
        calls = []
        for e in self.clr.standin.arg_log():
            host, _, member = e.partition("(")[0].rpartition(".")
            if member.startswith("call_"):
                calls.append((names.get(host, host), member, e.partition("(")[2].split(",")[0].rstrip(")")))
        return calls


@pytest.fixture(params=sorted(RASTER_DRIVERS))
def raster(request, clr):
    r = Raster(clr, request.param)
    yield r
    r.driver = None


def test_drivers_field_gives_a_new_driver_of_its_type(raster, clr):
    d = raster.driver
    assert type(d) is getattr(raster.module, raster.type_name)
    assert isinstance(d, clr.gis.RasterDriver) and isinstance(d, clr.gis.Driver)
    if raster.name in ("tiffw", "pngw", "jpegw", "bmpw"):
        assert isinstance(d, clr.gis.formats.worldfile.WorldRasterDriver)
    assert getattr(clr.gis.Drivers, raster.field) is not d
    with pytest.raises(TypeError, match=exact("type has no available constructor")):
        type(d)()
    clr.script(raster.host, "get_CanOpenLayers", True)
    assert d.can_open_layers is True
    with pytest.raises(AttributeError):
        d.can_open_layers = False


def test_each_call_shape_reaches_its_delegate_with_the_drivers_handle(raster, clr):
    rows = WORLD_ROWS if raster.options is None else OWN_OPTIONS_ROWS
    for tokens, (host, member) in rows:
        if host == "world" and raster.host == WORLD:
            host = "own"
        clr.standin.clear_arg_log()
        assert raster.call(tokens) is None, tokens
        # the shared rows get the derived driver's own handle
        assert raster.reached() == [(host, member, raster.net)], tokens


def test_layers_are_declared_and_failures_list_every_row(raster, clr):
    clr.script(RASTER_DRIVER, "call_001_OpenLayer", object_type="Zorvik.Gis.Raster.SubLayer")
    clr.script(raster.host, "call_000_OpenLayer", object_type=RL)
    import zorvik.gis.raster
    assert type(raster.call("s")) is zorvik.gis.raster.RasterLayer
    assert type(raster.call("p n")) is zorvik.gis.raster.RasterLayer
    n = 4 if raster.options is None else 6
    with pytest.raises(TypeError) as e:
        raster.driver.open_layer()
    assert isinstance(e.value.args[0], list) and len(e.value.args[0]) == n
    with pytest.raises(TypeError) as e:
        raster.driver.open_layer(1)
    ap, st = "can't build AbstractPath value from 'int'", "can't build String from 'int'"
    if raster.options is None:
        assert e.value.args[0] == [ap, ap, st, st]
    else:
        assert ap in e.value.args[0] and st in e.value.args[0] and len(e.value.args[0]) == 6
    clr.script(raster.host, "call_000_OpenLayer", throw_after=("System.IO.IOException", "bad"))
    clr.standin.clear_arg_log()
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.IO.IOException): bad")):
        raster.call("p n")
    assert len(raster.reached()) == 1  # a row that parsed is never followed by a later one


@pytest.mark.parametrize("name", ["geotiff", "esriascii"])
def test_options_are_raster_driver_options(clr, name):
    m = importlib.import_module("zorvik.gis.formats." + name)
    t = getattr(m, RASTER_DRIVERS[name][4])
    o = t()
    assert isinstance(o, clr.gis.RasterDriverOptions) and isinstance(o, clr.gis.DriverOptions)
    o.simplify_segments = True
    assert clr.args("set_SimplifySegments") == ["Zorvik.Gis.Formats.%s.%s, 1" % (
        {"geotiff": "GeoTiff", "esriascii": "EsriAscii"}[name], t.__name__)]
    for args, kwargs in [((1,), {}), ((), {"x": 1})]:
        with pytest.raises(TypeError):
            t(*args, **kwargs)


def test_module_contents(clr):
    import zorvik.gis.formats as f
    for name, types in [("geotiff", ["GeoTiffDriver", "GeoTiffOptions"]),
                        ("esriascii", ["EsriAsciiDriver", "EsriAsciiOptions"]),
                        ("worldfile", ["WorldRasterDriver"]), ("tiffw", ["TiffWDriver"]), ("pngw", ["PngWDriver"]),
                        ("jpegw", ["JpegWDriver"]), ("bmpw", ["BmpWDriver"]),
                        ("xyztile", ["XyzConnection", "XyzTiles", "XyzTilesDriver"])]:
        m = getattr(f, name)
        assert [k for k in vars(m) if not k.startswith("__")] == types
        assert m.__package__ == "zorvik.gis.formats" and not hasattr(m, "__path__")
        for t in types:
            full = clr.tt.find_registered(m.__name__.replace("zorvik.gis", "Zorvik.Gis") + "." + t)
            assert full is None or full is getattr(m, t)


# ---- web tiles and the XYZ tile service ----

@pytest.fixture
def xyz(clr):
    import zorvik.gis.formats.xyztile
    return zorvik.gis.formats.xyztile


URLS = ["https://t.example/{z}/{x}/{y}.png?key=a'b\";--", "", "é/ü/{z}/\U0001F5FA", " %s %d {0} "]


@pytest.mark.parametrize("url", URLS)
def test_url_templates_reach_dotnet_byte_for_byte(clr, xyz, url):
    xyz.XyzConnection(url)
    assert clr.args("ctor_000_XyzConnection") == ['"%s"' % url]


def test_connections_sources_and_tiles(clr, xyz):
    import zorvik.gis.raster as raster
    import zorvik.gis.raster.web as web
    conn = xyz.XyzConnection(url_template=None)
    assert clr.args("ctor_000_XyzConnection") == ["null"]
    clr.script(CONNECTION, "get_Url", "https://t/{z}")
    assert conn.url == "https://t/{z}"
    with pytest.raises(AttributeError):
        conn.url = "x"
    with pytest.raises(TypeError, match=exact("can't build String from 'int'")):
        xyz.XyzConnection(1)
    with pytest.raises(TypeError):
        xyz.XyzConnection()
    driver = xyz.XyzTilesDriver()
    clr.script(XYZ_DRIVER, "call_000_OpenLayer", object_type="Zorvik.Gis.Formats.XyzTile.XyzTiles")
    tiles = driver.open_layer(connection=conn)
    assert type(tiles) is xyz.XyzTiles and isinstance(tiles, web.WebTiles)
    with pytest.raises(TypeError, match=exact(
            "can't build XyzConnection value from 'zorvik.gis.formats.xyztile.XyzTilesDriver'")):
        driver.open_layer(driver)
    clr.script(XYZ_DRIVER, "call_000_OpenLayer", object_type=None)
    assert driver.open_layer(None) is None
    for args in [(1,), ()]:
        with pytest.raises(TypeError):
            xyz.XyzTilesDriver(*args, **({"x": 1} if not args else {}))
    # get_tile: three or four ints
    clr.script(XYZ, "call_000_GetTile", object_type="Zorvik.Gis.Raster.Web.WebTile")
    clr.script(XYZ, "call_001_GetTile", object_type="Zorvik.Gis.Raster.Web.WebTile")
    clr.standin.clear_arg_log()
    a, b = tiles.get_tile(1, 2, 3), tiles.get_tile(zoom=1, x=2, y=3, tile_size=512)
    assert type(a) is web.WebTile and a is not b
    assert clr.args("call_000_GetTile") == ["Zorvik.Gis.Formats.XyzTile.XyzTiles, 1, 2, 3"]
    assert clr.args("call_001_GetTile") == ["Zorvik.Gis.Formats.XyzTile.XyzTiles, 1, 2, 3, 512"]
    with pytest.raises(TypeError) as e:
        tiles.get_tile(1, 2, 2 ** 31)
    assert e.value.args[0] == ["value '2147483648' is out of the INT32 range"] * 2
    clr.script(XYZ, "call_000_GetTile", object_type=None)
    assert tiles.get_tile(0, 0, 0) is None
    # the tile's members
    clr.script(TILE, "call_000_AsRaster", object_type="Zorvik.Gis.Raster.Sub")
    clr.script(TILE, "call_000_GetExtent", object_type="Zorvik.Gis.Extent")
    clr.script(TILE, "call_000_AsBinary", b"\x89PNG\x00")
    clr.script(TILE, "call_000_AsPath", "t/1/2/3.png")
    clr.script(TILE, "get_CellX", 7)
    assert type(a.as_raster()) is raster.RasterLayer and type(a.get_extent()) is clr.gis.Extent
    assert a.as_binary() == b"\x89PNG\x00" and a.as_path() == "t/1/2/3.png" and a.cell_x == 7
    for t in (web.WebTile, web.WebTiles):
        with pytest.raises(TypeError, match=exact("type has no available constructor")):
            t()
    del a, b


def test_tiles_of_an_extent_iterate_as_web_tiles(clr, xyz):
    import zorvik.gis.raster.web as web
    tiles = xyz.XyzTiles(None)
    assert clr.args("ctor_000_XyzTiles") == ["null"]
    extent = clr.tt.gn_wrap(clr.gis.Extent, clr.new("Zorvik.Gis.Extent"))
    items = [clr.new("Zorvik.Gis.Raster.Web.WebTile"), None, clr.new("Zorvik.Gis.Raster.Web.WebTile")]
    clr.script(XYZ, "call_001_GetTiles", object_type="Standin.Tiles", items=items)
    for h in items:
        if h is not None:
            clr.standin.release(h)
    got = list(tiles.get_tiles(3, extent, tile_size=256))
    assert [type(t) for t in got] == [web.WebTile, type(None), web.WebTile]
    assert clr.args("call_001_GetTiles") == ["Zorvik.Gis.Formats.XyzTile.XyzTiles, 3, Zorvik.Gis.Extent, 256"]
    clr.script(XYZ, "call_000_GetTiles", object_type=None)
    assert tiles.get_tiles(3, None) is None
    assert clr.args("call_000_GetTiles") == ["Zorvik.Gis.Formats.XyzTile.XyzTiles, 3, null"]
    with pytest.raises(TypeError) as e:
        tiles.get_tiles(3, 5)
    assert e.value.args[0] == ["can't build Extent value from 'int'"] * 2
    del got


def test_a_tile_source_in_a_with_block_is_disposed(clr, xyz):
    tiles = xyz.XyzTiles(xyz.XyzConnection("u"))
    h = clr.tt.handle(tiles)
    clr.standin.clear_log()
    with pytest.raises(KeyError):
        with tiles as bound:
            assert bound is tiles
            raise KeyError("inside")
    assert clr.standin.call_log().count(OBJECT_HOST + ".Dispose") == 1 and clr.standin.is_disposed(h)
    assert [t.__name__ for t in xyz.XyzTiles._additional_interfaces] == ["_IDisposableWrapper"]
    assert not isinstance(tiles, type(next(iter(xyz.XyzTiles._additional_interfaces))))
    del tiles, bound


XYZ_CONSTRUCTORS = [
    (CONNECTION, "ctor_000_XyzConnection", "XyzConnection", ["u"]),
    (XYZ, "ctor_000_XyzTiles", "XyzTiles", [None]),
    (XYZ_DRIVER, "ctor_000_XyzTilesDriver", "XyzTilesDriver", []),
]


@pytest.mark.parametrize("host,member,name,args", XYZ_CONSTRUCTORS, ids=[c[1] for c in XYZ_CONSTRUCTORS])
def test_a_failed_constructor_releases_the_handle_it_was_given(clr, xyz, host, member, name, args):
    clr.script(host, member, object_type="Zorvik.Gis.Formats.XyzTile." + name,
               throw_after=("System.InvalidOperationException", "no"))
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): no")):
        getattr(xyz, name)(*args)
    assert clr.standin.live_handles() == 0


@pytest.mark.parametrize("name,member", [("geotiff", "GeoTiffOptions"), ("esriascii", "EsriAsciiOptions")])
def test_a_failed_options_constructor_releases_the_handle(clr, name, member):
    m = importlib.import_module("zorvik.gis.formats." + name)
    host = F + "WrpNs_%s.WrpCs_%s_%s" % ({"geotiff": "GeoTiff", "esriascii": "EsriAscii"}[name], member[:8],
                                         {"geotiff": "0B07A4C5", "esriascii": "ABA7E85A"}[name])
    clr.script(host, "ctor_000_" + member, object_type="Zorvik.Gis.X." + member,
               throw_after=("System.InvalidOperationException", "no"))
    with pytest.raises(RuntimeError):
        getattr(m, member)()
    assert clr.standin.live_handles() == 0
