"""The image metadata reader's holders of strings and values, its groups and context manager, and
the read-only metadata values, against scripted stand-in answers."""

import pytest

from support import LATE, exact, wrapper

NS = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_ImageMetadata."
READER = NS + "WrpCs_ImageMet_982635A1"
DATA = NS + "WrpCs_ImageDat_F86BD8BA"
R = "Zorvik.Gis.ImageMetadata.ImageMetadataReader"


@pytest.fixture
def im(clr):
    return clr.gis.imagemetadata


wrap = wrapper("Zorvik.Gis.ImageMetadata.")


@pytest.mark.parametrize("method, item, message", [
    ("try_get_artist", 5, "can't build String from 'int'"),
    ("try_get_description", b"x", "can't build String from 'bytes'"),
    ("try_get_image_size", 5, "can't build ImageSize value from 'int'"),
    ("try_get_image_size", "geo", "can't build ImageSize value from 'zorvik.gis.imagemetadata.GeoLocation'"),
    ("try_get_geo_location", "size", "can't build GeoLocation value from 'zorvik.gis.imagemetadata.ImageSize'"),
])
def test_holder_item_refused_calls_nothing(clr, im, method, item, message):
    r = wrap(clr, im.ImageMetadataReader)
    made = {"geo": wrap(clr, im.GeoLocation), "size": wrap(clr, im.ImageSize)}
    holder = [made.get(item, item) if isinstance(item, str) else item, 7]
    before = list(holder)
    with pytest.raises(TypeError, match=exact(message)):
        getattr(r, method)(holder)
    for bad in [(), type("Holder", (list,), {})()]:
        with pytest.raises(TypeError, match=exact("argument should be empty list or list contains default value, "
                                                  "not '%s'" % type(bad).__name__)):
            getattr(r, method)(bad)
    assert holder == before and [c for c in clr.standin.call_log() if ".call_" in c] == []


@pytest.mark.parametrize("method", ["try_get_artist", "try_get_description", "try_get_image_size",
                                    "try_get_geo_location"])
def test_output_dotnet_leaves_unset_reads_as_none(clr, im, method):
    r = wrap(clr, im.ImageMetadataReader)
    delegate = "call_000_" + "".join(w.title() for w in method.split("_"))
    clr.script(READER, delegate, True)
    holder = []
    assert getattr(r, method)(holder) is True and holder == [None]
    holder = ["x" if "size" not in method and "geo" not in method else None, 5]
    assert getattr(r, method)(holder) is True and holder == [None, 5]


def test_value_holder_passes_its_input_and_takes_the_output(clr, im):
    r = wrap(clr, im.ImageMetadataReader)
    size = wrap(clr, im.ImageSize)
    clr.script(READER, "call_000_TryGetImageSize.out", object_type="Zorvik.Gis.ImageMetadata.ImageSize")
    holder = [size, "kept"]
    assert r.try_get_image_size(holder) is False
    assert type(holder[0]) is im.ImageSize and holder[0] is not size and holder[1] == "kept"
    assert clr.args("call_000_TryGetImageSize") == [R + ", Zorvik.Gis.ImageMetadata.ImageSize"]
    del holder, size
    assert clr.standin.live_handles() == 1  # the reader's own


def test_reader_groups(clr, im):
    Reader = im.ImageMetadataReader
    with pytest.raises(TypeError) as e:
        Reader.get_reader()
    assert len(e.value.args[0]) == 2
    assert Reader.get_reader(None) is None
    assert clr.args("call_000_GetReader") == ["null"]
    r = wrap(clr, Reader)
    r.save(None)
    r.save(file_name="a", format=im.ImageFormat.MEMORY_BMP)
    assert clr.args("call_000_Save") == [R + ", null"] and clr.args("call_001_Save") == [R + ', "a", 0']
    with pytest.raises(TypeError) as e:
        r.save(5)
    assert len(e.value.args[0]) == 4
    r.set_image_size(3, 4)
    r.set_geo_location(1, 2.5)
    assert clr.args("call_000_SetImageSize") == [R + ", 3, 4"]
    assert clr.args("call_000_SetGeoLocation") == [R + ", 1, 2.5"]
    assert im.ImageFormat(6) is im.ImageFormat.PNG and im.ImageFormat.MEMORY_BMP == 0


def test_leaving_a_with_block_disposes_and_keeps_the_error(clr, im):
    r = wrap(clr, im.ImageMetadataReader)
    with pytest.raises(KeyError):
        with r as entered:
            assert entered is r
            raise KeyError("inside")
    assert len(clr.calls("Dispose")) == 1
    del r, entered


def test_metadata_values_are_read_only(clr, im):
    for t in (im.GeoLocation, im.ImageData, im.ImageSize):
        with pytest.raises(TypeError, match=exact("type has no available constructor")):
            t()
    size = wrap(clr, im.ImageSize)
    clr.script(NS + "WrpCs_ImageSiz_0DD4C5D8", "get_Width", 640)
    assert size.width == 640
    for prop in ("width", "height"):
        with pytest.raises(AttributeError):
            setattr(size, prop, 1)
        with pytest.raises(AttributeError):
            delattr(size, prop)
    assert clr.calls("set_Width") == []
    data = wrap(clr, im.ImageData)
    assert data.image_size is None and data.geo_location is None
    clr.script(DATA, "get_GeoLocation", object_type="Zorvik.Gis.ImageMetadata.GeoLocation")
    first = data.geo_location
    assert type(first) is im.GeoLocation and data.geo_location is not first
    clr.script(NS + "WrpCs_GeoLocat_8FB9577A", "get_Latitude", 1.5)
    assert first.latitude == 1.5 and type(first.longitude) is float
    clr.script(DATA, "get_Artist", "ann")
    assert data.artist == "ann"
    clr.script(DATA, "get_ImageSize", object_type="Zorvik.Gis.ImageMetadata.ImageSize", throw_after=LATE)
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): late")):
        data.image_size
    del size, data, first
    assert clr.standin.live_handles() == 0
