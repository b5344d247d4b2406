"""String, path and byte-array arguments: records that borrow the Python object's own storage."""

import array
import os
import pathlib

import pytest


class Text(str):
    pass


@pytest.mark.parametrize("value, length, width", [
    ("", 0, 1), ("abc", 3, 1), ("caf\xe9", 4, 1), ("\u20ac", 1, 2), ("a\u20acb", 3, 2),
    ("\U0001F600", 1, 4), ("a\u20ac\U0001F600", 3, 4), ("\ufeffx", 2, 2), (Text("sub"), 3, 1),
    ("x" * 100000, 100000, 1),
])
def test_string_record_borrows_the_str(tt, value, length, width):
    got_length, got_width, text, borrowed = tt.conv("string", value)
    assert (got_length, got_width) == (length, width)
    assert text == value
    assert borrowed
    assert tt.echo("string", value) == value


def test_string_none_is_a_null_string(tt):
    assert tt.conv("string", None)[0] == -1
    assert tt.echo("string", None) is None


@pytest.mark.parametrize("value, type_name", [(b"x", "bytes"), (1, "int"), (["x"], "list")])
def test_string_refuses_non_str(tt, value, type_name):
    with pytest.raises(TypeError) as e:
        tt.conv("string", value)
    assert str(e.value) == "can't build String from '%s'" % type_name


def test_string_with_a_lone_surrogate_passes_but_cannot_come_back(tt):
    assert tt.conv("string", "a\ud800")[:2] == (2, 2)
    with pytest.raises(UnicodeDecodeError):
        tt.echo("string", "a\ud800")


# ---- paths ----

class BytesPath:
    def __fspath__(self):
        return b"dir/file"


class BrokenPath:
    def __fspath__(self):
        raise OSError("no path")


@pytest.mark.parametrize("value, text, temporary", [
    ("dir/file", "dir/file", False),
    (Text("dir/file"), "dir/file", False),
    (b"dir/file", "dir/file", True),
    (pathlib.PurePosixPath("dir/file"), "dir/file", True),
    (pathlib.Path("dir") / "file", "dir/file", True),
    (BytesPath(), "dir/file", True),
    (b"\xff", os.fsdecode(b"\xff"), True),
])
def test_path_accepts_str_bytes_and_pathlike(tt, value, text, temporary):
    length, width, got, has_temporary = tt.conv("path", value)
    assert got == text and length == len(text)
    assert has_temporary is temporary
    if "\udcff" not in text:
        assert tt.echo("path", value) == text


def test_path_none_is_a_null_string(tt):
    assert tt.conv("path", None) == (-1, 0, None, False)
    assert tt.echo("path", None) is None


def test_path_refusals_are_the_decoders(tt):
    with pytest.raises(TypeError) as e:
        tt.conv("path", 5)
    assert "int" in str(e.value)
    with pytest.raises(OSError, match="no path"):
        tt.conv("path", BrokenPath())


# ---- byte arrays ----

@pytest.mark.parametrize("value, expected", [
    (b"abc", b"abc"), (b"", b""), (bytearray(b"\x00\xff"), b"\x00\xff"),
    (memoryview(b"abcdef")[1:4], b"bcd"), (array.array("h", [1, 2]), array.array("h", [1, 2]).tobytes()),
    (memoryview(bytearray(6)).cast("B", (2, 3)), bytes(6)),
])
def test_bytes_record_points_into_the_buffer(tt, value, expected):
    assert tt.conv("bytes", value) == (len(expected), expected)
    assert tt.echo("bytes", value) == bytearray(expected)


def test_bytes_result_is_a_bytearray_copy(tt):
    src = b"xyz"
    got = tt.echo("bytes", src)
    assert type(got) is bytearray and got == src
    got[0] = 0
    assert src == b"xyz"


def test_bytes_none_is_a_null_array(tt):
    assert tt.conv("bytes", None) == (-1, None)
    assert tt.echo("bytes", None) is None


def test_bytes_strided_view_is_refused(tt):
    with pytest.raises(BufferError) as e:
        tt.conv("bytes", memoryview(b"abcdef")[::2])
    assert str(e.value) == "can't get internal buffer"


@pytest.mark.parametrize("value, type_name", [("abc", "str"), (3, "int"), ([1], "list")])
def test_bytes_refuses_objects_without_a_buffer(tt, value, type_name):
    with pytest.raises(TypeError) as e:
        tt.conv("bytes", value)
    assert str(e.value) == "can't build byte[] from '%s'" % type_name


def test_bytes_view_is_released_after_the_call(tt):
    data = bytearray(b"\x01\x02\x03")
    tt.echo("bytes", data)
    tt.conv("bytes", data)
    assert tt.fill_bytes(data) == 3
    data.extend(b"\x04")  # a view still held would make this a BufferError
    assert data == bytearray(b"\x02\x03\x04\x04")


def test_dotnet_writes_into_a_writable_buffer(tt):
    data = bytearray(b"\x00\x10")
    view = memoryview(data)
    assert tt.fill_bytes(view[1:]) == 1
    view.release()
    assert data == bytearray(b"\x00\x11")


def test_buffer_table_reads_a_view(tt):
    size, copy = tt.read_buffer(bytearray(b"buffer"))
    assert size == 80 and copy == bytearray(b"buffer")
    with pytest.raises(BufferError):
        tt.read_buffer(memoryview(b"abcd")[::2])
