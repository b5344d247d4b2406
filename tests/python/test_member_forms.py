"""Member forms of the class-wrapper families beyond the scalars: date/time parameters, results,
by-reference holders and properties read through an out record; GUIDs; nullable value types;
the deletion error a namespace states for its properties. Each runs through a modelled type whose
members use the form, against scripted stand-in answers."""

import datetime
import json
import os
import shutil
import struct
import subprocess
import sys
import uuid

import pytest

from support import LATE, LATE_MESSAGE, ROOT, exact

READER = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_ImageMetadata.WrpCs_ImageMet_982635A1"
DATA = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_ImageMetadata.WrpCs_ImageDat_F86BD8BA"
NEAR = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_GeoTools.WrpCs_NearPoin_4EF6DB8F"

UTC, LOCAL = 1 << 62, 2 << 62
HOUR = 36000000000  # ticks
Y2000 = 630822816000000000  # 2000-01-01 00:00 in ticks
UTC_PLUS_1 = datetime.timezone(datetime.timedelta(hours=1))


@pytest.fixture
def im(clr):
    return clr.gis.imagemetadata


def reader(clr, im):
    return clr.tt.gn_wrap(im.ImageMetadataReader, clr.new("Zorvik.Gis.ImageMetadata.ImageMetadataReader"))


def image_data(clr, im):
    return clr.tt.gn_wrap(im.ImageData, clr.new("Zorvik.Gis.ImageMetadata.ImageData"))


# ---- date/time ----

@pytest.mark.parametrize("value, ticks", [
    (datetime.datetime(2000, 1, 1), Y2000),
    (datetime.datetime(2000, 1, 1, tzinfo=datetime.timezone.utc), Y2000 | UTC),
    (datetime.datetime(2000, 1, 1, 1, tzinfo=UTC_PLUS_1), Y2000 | UTC),  # passed as UTC
    (datetime.date(2000, 1, 1), Y2000),
    (datetime.datetime(9999, 12, 31, 23, 59, 59, 999999), 3155378975999999990),
])
def test_date_argument_is_one_ticks_word(clr, im, value, ticks):
    assert reader(clr, im).set_modify_date(value) is None
    assert clr.args("call_000_SetModifyDate") == ["Zorvik.Gis.ImageMetadata.ImageMetadataReader, %d" % ticks]


@pytest.mark.parametrize("value, error, message", [
    ("2000-01-01", TypeError, "can't build DateTime from 'str'"),
    (None, TypeError, "can't build DateTime from 'NoneType'"),
    (datetime.datetime(1, 1, 1, 0, 30, tzinfo=UTC_PLUS_1), OverflowError,
     "value too large or too small for .Net DateTime"),
])
def test_date_argument_refused_before_dotnet(clr, im, value, error, message):
    r = reader(clr, im)
    with pytest.raises(error, match=exact(message)):
        r.set_modify_date(value)
    with pytest.raises(error, match=exact(message)):
        r.set_modify_date(modify_date=value)
    assert clr.calls("call_000_SetModifyDate") == []


@pytest.mark.parametrize("answer, expected", [
    (Y2000, datetime.datetime(2000, 1, 1)),
    (Y2000 | UTC, datetime.datetime(2000, 1, 1, tzinfo=datetime.timezone.utc)),
    (struct.pack("<Qq", (Y2000 + 2 * HOUR) | LOCAL, 2 * HOUR),
     datetime.datetime(2000, 1, 1, 2, tzinfo=datetime.timezone(datetime.timedelta(hours=2)))),
    (3155378975999999999, datetime.datetime(9999, 12, 31, 23, 59, 59, 999999)),
])
def test_date_property_reads_the_record_dotnet_fills(clr, im, answer, expected):
    clr.script(DATA, "get_ModifyDate", answer)
    got = image_data(clr, im).modify_date
    assert got == expected and got.tzinfo == expected.tzinfo and got.utcoffset() == expected.utcoffset()


def test_date_property_error_builds_no_date(clr, im):
    clr.script(DATA, "get_ModifyDate", Y2000, throw_after=LATE)
    with pytest.raises(RuntimeError, match=LATE_MESSAGE):
        image_data(clr, im).modify_date
    with pytest.raises(AttributeError):
        image_data(clr, im).modify_date = datetime.datetime(2000, 1, 1)


@pytest.mark.parametrize("holder, logged, after", [
    ((), "0", ["out"]),
    ((None, 5), "0", ["out", 5]),
    ((datetime.datetime(2000, 1, 1, tzinfo=datetime.timezone.utc),), str(Y2000 | UTC), ["out"]),
])
@pytest.mark.parametrize("answer", [True, False])
def test_date_holder_gets_the_output_whatever_the_result(clr, im, holder, logged, after, answer):
    holder = list(holder)
    out = datetime.datetime(2000, 1, 1, 12, tzinfo=datetime.timezone.utc)
    clr.script(READER, "call_000_TryGetModifyDate", answer)
    clr.script(READER, "call_000_TryGetModifyDate.out", (Y2000 + 12 * HOUR) | UTC)
    assert reader(clr, im).try_get_modify_date(holder) is answer
    assert holder == [out if x == "out" else x for x in after]
    assert clr.args("call_000_TryGetModifyDate") == ["Zorvik.Gis.ImageMetadata.ImageMetadataReader, " + logged]


@pytest.mark.parametrize("holder, message", [
    ((), "argument should be empty list or list contains default value, not 'tuple'"),
    (type("L", (list,), {})(), "argument should be empty list or list contains default value, not 'L'"),
    (["2000"], "can't build DateTime from 'str'"),
])
def test_date_holder_refused_calls_nothing(clr, im, holder, message):
    with pytest.raises(TypeError, match=exact(message)):
        reader(clr, im).try_get_modify_date(holder)
    assert clr.calls("call_000_TryGetModifyDate") == []


def test_date_holder_unchanged_when_dotnet_fails(clr, im):
    clr.script(READER, "call_000_TryGetModifyDate", True, throw_after=LATE)
    clr.script(READER, "call_000_TryGetModifyDate.out", Y2000)
    holder = [None, 5]
    with pytest.raises(RuntimeError, match=LATE_MESSAGE):
        reader(clr, im).try_get_modify_date(holder)
    assert holder == [None, 5]


def test_other_holders_of_the_reader(clr, im):
    """The string and handle holders beside the date one: outputs stored, handles released once."""
    r = reader(clr, im)
    clr.script(READER, "call_000_TryGetArtist.out", "ann")
    holder = ["bob", 5]
    assert r.try_get_artist(holder) is False and holder == ["ann", 5]
    assert clr.args("call_000_TryGetArtist") == ['Zorvik.Gis.ImageMetadata.ImageMetadataReader, "bob"']
    clr.script(READER, "call_000_TryGetImageSize", True)
    clr.script(READER, "call_000_TryGetImageSize.out", object_type="Zorvik.Gis.ImageMetadata.ImageSize")
    holder = []
    assert r.try_get_image_size(holder) is True and type(holder[0]) is im.ImageSize
    del holder[:]
    clr.script(READER, "call_000_TryGetGeoLocation", True, throw_after=LATE)
    clr.script(READER, "call_000_TryGetGeoLocation.out", object_type="Zorvik.Gis.ImageMetadata.GeoLocation")
    with pytest.raises(RuntimeError, match=LATE_MESSAGE):
        r.try_get_geo_location(holder)
    assert holder == [] and clr.standin.live_handles() == 1  # the reader's own


def test_reader_groups_and_context_manager(clr, im):
    clr.script(READER, "call_000_GetReader", object_type="Zorvik.Gis.ImageMetadata.ImageMetadataReader")
    with im.ImageMetadataReader.get_reader("a.jpg") as r:
        r.save("b.png", im.ImageFormat.PNG)
        with pytest.raises(TypeError) as e:
            r.save("b.png", 6)
        assert len(e.value.args[0]) == 4
    assert clr.args("call_000_GetReader") == ['"a.jpg"']
    assert clr.args("call_001_Save") == ['Zorvik.Gis.ImageMetadata.ImageMetadataReader, "b.png", 6']
    with pytest.raises(TypeError, match=exact("type has no available constructor")):
        im.ImageMetadataReader()


# ---- GUIDs ----

ROW_READER = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Common.WrpNs_Formats.WrpNs_GdbTable.WrpCs_GdbTable_770E650B"


@pytest.fixture
def gdb(clr):
    gdb = clr.gis.common.formats.gdbtable
    if not (hasattr(gdb.GdbTableRowReader, "read_guid") and hasattr(gdb.GdbTableRowWriter, "write_guid")):
        pytest.skip("the table row reader and writer have no GUID members in the model")
    return gdb


def test_guid_argument_is_its_bytes_le_record(clr, gdb):
    writer = clr.tt.gn_wrap(gdb.GdbTableRowWriter, clr.new("Zorvik.Gis.Common.Formats.GdbTable.GdbTableRowWriter"))
    value = uuid.UUID("00112233-4455-6677-8899-aabbccddeeff")
    writer.write_guid(value)
    writer.write_global_id(guid=value)
    logged = "Zorvik.Gis.Common.Formats.GdbTable.GdbTableRowWriter, bytes[16]:33221100554477668899aabbccddeeff"
    assert clr.args("call_000_WriteGuid") == [logged] and clr.args("call_000_WriteGlobalId") == [logged]
    for wrong in ("00112233-4455-6677-8899-aabbccddeeff", None, value.bytes_le):
        with pytest.raises(TypeError, match=exact("can't build Guid from '%s'" % type(wrong).__name__)):
            writer.write_guid(wrong)
    assert len(clr.calls("call_000_WriteGuid")) == 1


def test_guid_result_is_the_record_dotnet_fills(clr, gdb):
    reader = clr.tt.gn_wrap(gdb.GdbTableRowReader, clr.new("Zorvik.Gis.Common.Formats.GdbTable.GdbTableRowReader"))
    value = uuid.uuid4()
    clr.script(ROW_READER, "call_000_ReadGuid", value.bytes_le)
    assert reader.read_guid() == value
    assert reader.read_global_id() == uuid.UUID(int=0)  # the record is zero before the call
    clr.script(ROW_READER, "call_000_ReadGuid", value.bytes_le, throw_after=LATE)
    with pytest.raises(RuntimeError, match=LATE_MESSAGE):
        reader.read_guid()


# ---- nullable value types ----

SVG = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Painting.WrpCs_SvgOptio_F52D2301"


def test_nullable_value_type_property_set_and_read(clr):
    options = clr.gis.painting.SvgOptions()
    assert options.view_box is None
    box = clr.gis.common.Rectangle(1.0, 2.0, 3.0, 4.0)
    options.view_box = box
    got = options.view_box
    assert type(got) is clr.gis.common.Rectangle and got is not box
    options.view_box = None
    assert options.view_box is None
    with pytest.raises(TypeError, match=exact("can't build Rectangle value from 'int'")):
        options.view_box = 5
    with pytest.raises(ValueError, match=exact("elements removing not supported")):
        del options.view_box
    assert clr.args("set_ViewBox") == ["Zorvik.Gis.Painting.SvgOptions, 1:Zorvik.Gis.Common.Rectangle",
                                       "Zorvik.Gis.Painting.SvgOptions, null"]
    del got, box
    assert clr.standin.live_handles() == 1  # the options


@pytest.mark.parametrize("flag, throw", [(0, None), (0, LATE), (1, LATE)])
def test_nullable_value_type_handle_not_wrapped_is_released(clr, flag, throw):
    """A handle .NET returns beside has-value 0, or with an error, is released, not leaked."""
    options = clr.gis.painting.SvgOptions()
    clr.script(SVG, "get_ViewBox", object_type="Zorvik.Gis.Common.Rectangle", struct=True, throw_after=throw)
    clr.script(SVG, "get_ViewBox.flag", flag)
    if throw:
        with pytest.raises(RuntimeError, match=LATE_MESSAGE):
            options.view_box
    else:
        assert options.view_box is None
    assert clr.calls("get_ViewBox") and clr.standin.live_handles() == 1


# ---- property deletion ----

def test_deletion_error_is_the_namespace_datum(clr):
    options = clr.gis.geotools.NearPointsCleanerOptions()
    options.distance = 2.5
    with pytest.raises(TypeError, match=exact("elements removing not supported")):
        del options.distance
    assert options.distance == 2.5 and len(clr.calls("set_Distance")) == 1
    actions = clr.gis.AttributesConverterActions()
    with pytest.raises(ValueError, match=exact("elements removing not supported")):
        del actions.exclude
    assert clr.calls("set_Exclude") == []


# ---- the converters an element of generic types needs ----


@pytest.mark.parametrize("file, name, converters, missing", [
    ("common.formats.gdbtable.json", "GdbTableRowReader", ["arg"],
     "element 770E650B: Zorvik.Gis.Common.Formats.GdbTable.GdbTableRowReader, an element of generic types, "
     "lacks its result converter"),  # its enumerator
    ("common.formats.xml.json", "XmlName", ["result"],
     "element 7781FAA9: Zorvik.Gis.Common.Formats.Xml.XmlName, an element of generic types, "
     "lacks its arg converter"),  # its Python-held arguments
])
def test_validator_asks_the_element_converters_its_generic_code_calls(tmp_path, file, name, converters, missing):
    model = tmp_path / "model"
    shutil.copytree(os.path.join(ROOT, "model"), model)
    data = json.loads((model / file).read_text())
    entry = next(t for t in data["types"] if t["name"] == name)
    if entry.get("minimal"):
        pytest.skip("%s is not modelled in full" % name)
    run = [sys.executable, os.path.join(ROOT, "tools", "validate_model.py"), "--model", str(model)]
    entry.pop("converters", None)  # both
    (model / file).write_text(json.dumps(data))
    assert subprocess.run(run, capture_output=True, text=True).returncode == 0
    entry["converters"] = converters
    (model / file).write_text(json.dumps(data))
    r = subprocess.run(run, capture_output=True, text=True)
    assert r.returncode == 1 and missing in r.stderr, r.stderr
