"""Raw I/O callbacks: Python file objects driven as .NET streams. Each call returns (status, what
.NET built from it, the exception left pending)."""

import io

import pytest

from support import Unraisable


def stream(data=b"0123456789", pos=0):
    s = io.BytesIO(data)
    s.seek(pos)
    return s


# ---- writing ----

def test_write_passes_the_bytes(tt):
    s = io.BytesIO()
    assert tt.rawio("write", s, data=b"abc") == (3, None, None)
    assert tt.rawio("write_byte", s, 0x141) == (1, None, None)
    assert s.getvalue() == b"abcA"


class NoneWriter(io.RawIOBase):
    def writable(self):
        return True

    def write(self, b):
        return None


class NotIntWriter(NoneWriter):
    def write(self, b):
        return "3"


def test_write_results(tt):
    assert tt.rawio("write", NoneWriter(), data=b"abc") == (0, None, None)
    status, _, exc = tt.rawio("write", NotIntWriter(), data=b"abc")
    assert status == -1 and str(exc) == "integer argument expected, got 'str'"


class Keeper(io.RawIOBase):
    """Keeps what it was given, and a memoryview of it, beyond the call."""

    def __init__(self, payload=b"", probe=None):
        self.payload, self.probe = payload, probe

    def readable(self):
        return True

    def writable(self):
        return True

    def write(self, b):
        self.kept, self.view = b, memoryview(b)
        self.readonly = self.view.readonly
        try:
            self.probe(b)
        except BufferError as e:
            self.writable_refused = e
        return self.view.nbytes

    def readinto(self, b):
        self.kept, self.view = b, memoryview(b)
        self.view[:len(self.payload)] = self.payload
        return len(self.payload)


def test_write_view_is_read_only_and_released_after_the_call(tt):
    k = Keeper(probe=tt.writable_buffer)
    assert tt.rawio("write", k, data=b"abc")[0] == 3
    assert k.readonly and isinstance(k.writable_refused, BufferError)
    with pytest.raises(ValueError):
        memoryview(k.kept)
    # what the file kept is its own copy: the .NET buffer was overwritten after the call
    assert bytes(k.view) == b"abc"
    k.view.release()


def test_read_view_is_released_after_the_call(tt):
    k = Keeper(b"xyz")
    assert tt.rawio("read", k, 8) == (3, b"xyz", None)
    with pytest.raises(ValueError):
        memoryview(k.kept)
    k.view[0] = 0x41  # no longer reaches .NET memory
    k.view.release()


# ---- reading ----

def test_read_and_readbyte(tt):
    s = stream(b"ABCDE")
    assert tt.rawio("read", s, 3) == (3, b"ABC", None)
    assert tt.rawio("readbyte", s) == (ord("D"), None, None)
    assert tt.rawio("read", s, 10) == (1, b"E", None)
    assert tt.rawio("read", s, 10) == (0, b"", None)
    assert tt.rawio("readbyte", s) == (-1, None, None)


def test_copy_stream(tt):
    data = bytes(range(256)) * 5
    assert tt.copy_stream(stream(data), 7) == bytearray(data)


def test_copy_real_file(tt, tmp_path):
    path = tmp_path / "data.bin"
    path.write_bytes(b"file content")
    with open(path, "rb", buffering=0) as f:
        assert tt.rawio("length", f) == (12, None, None)
        assert tt.copy_stream(f, 5) == bytearray(b"file content")


class NoneReader(io.RawIOBase):
    def readable(self):
        return True

    def readinto(self, b):
        return None


class LyingReader(NoneReader):
    def readinto(self, b):
        return memoryview(b).nbytes + 1


class FailingReader(NoneReader):
    def readinto(self, b):
        raise OSError("device gone")


def test_read_results(tt):
    assert tt.rawio("read", NoneReader(), 4)[0] == 0
    status, _, exc = tt.rawio("readbyte", NoneReader())
    assert status == -2 and isinstance(exc, OSError) and str(exc) == "no bytes are available for reading"
    status, _, exc = tt.rawio("readbyte", FailingReader())
    assert status == -2 and str(exc) == "device gone"
    status, _, exc = tt.rawio("read", FailingReader(), 4)
    assert status == -1 and str(exc) == "device gone"


def test_read_count_beyond_the_buffer_is_refused(tt):
    status, built, exc = tt.rawio("read", LyingReader(), 4)
    assert status == -1 and built is None and isinstance(exc, OSError)
    assert tt.rawio("readbyte", LyingReader())[0] == -2


# ---- positions, truncation, flushing ----

def test_seek_and_tell(tt):
    s = stream()
    assert tt.rawio("seek", s, 4, 0) == (4, None, None)
    assert tt.rawio("seek", s, -1, 2) == (9, None, None)
    assert tt.rawio("tell", s) == (9, None, None)
    s.close()
    assert tt.rawio("seek", s, 0, 0)[0] == -1
    assert tt.rawio("tell", s)[0] == -1


def test_truncate_moves_the_position_to_the_new_end(tt):
    s = stream(pos=5)
    assert tt.rawio("truncate", s, 2) == (0, None, None)
    assert s.tell() == 2 and s.getvalue() == b"01"
    s = stream(pos=1)
    assert tt.rawio("truncate", s, 4) == (0, None, None)
    assert s.tell() == 1


class NoTell(io.BytesIO):
    def tell(self):
        raise OSError("no position")


def test_truncate_ignores_a_failing_tell(tt):
    assert tt.rawio("truncate", NoTell(b"abcdef"), 2) == (0, None, None)
    s = stream()
    s.close()
    status, _, exc = tt.rawio("truncate", s, 2)
    assert status == -1 and isinstance(exc, ValueError)


class FailingFlush(io.BytesIO):
    def flush(self):
        raise OSError("flush failed")


def test_flush(tt):
    assert tt.rawio("flush", stream()) == (0, None, None)
    assert tt.rawio("flush", FailingFlush())[0] == -1


# ---- closing ----

class FailingClose(io.BytesIO):
    def close(self):
        raise OSError("close failed")


def test_close(tt):
    s = stream()
    assert tt.rawio("close", s) == (0, None, None)
    assert s.closed


def test_close_keeps_the_pending_error_and_reports_its_own_as_unraisable(tt):
    f = FailingClose()
    pending = KeyError("in progress")
    with Unraisable() as seen:
        status, _, exc = tt.rawio("close", f, pending=pending)
    assert exc is pending
    assert len(seen) == 1 and str(seen[0].exc_value) == "close failed" and seen[0].object is f
    with Unraisable() as seen:
        assert tt.rawio("close", f) == (0, None, None)
    assert len(seen) == 1
    with Unraisable():
        del f, seen  # its finalizer calls close() again, which the debug interpreter reports


# ---- capabilities and length ----

class Unseekable(io.RawIOBase):
    def readable(self):
        return True

    def readinto(self, b):
        return 0


class IntClosed(io.BytesIO):
    closed = 1


class RaisingClosed(io.BytesIO):
    @property
    def closed(self):
        raise RuntimeError("closed?")


class IntReadable(io.BytesIO):
    def readable(self):
        return 1


class FailingSeek(io.BytesIO):
    def seek(self, *args):
        raise OSError("seek failed")


@pytest.mark.parametrize("entry", ["readable", "writable", "seekable"])
def test_capabilities(tt, entry):
    assert tt.rawio(entry, stream()) == (1, None, None)
    s = stream()
    s.close()
    assert tt.rawio(entry, s) == (0, None, None)


def test_capabilities_of_a_raw_stream(tt):
    raw = Unseekable()
    assert [tt.rawio(e, raw)[0] for e in ("readable", "writable", "seekable")] == [1, 0, 0]


@pytest.mark.parametrize("entry", ["readable", "length"])
@pytest.mark.parametrize("file, cause", [(IntClosed(), TypeError), (RaisingClosed(), RuntimeError)])
def test_closed_must_be_a_bool(tt, entry, file, cause):
    status, _, exc = tt.rawio(entry, file)
    assert status == -1 and isinstance(exc, TypeError)
    assert str(exc) == "An error occurred while checking if the stream is closed"
    assert isinstance(exc.__cause__, cause) and exc.__cause__ is exc.__context__
    if cause is TypeError:
        assert str(exc.__cause__) == "can't build bool from 'int'"


def test_capability_result_must_be_a_bool(tt):
    status, _, exc = tt.rawio("readable", IntReadable())
    assert status == -1 and str(exc) == "can't build bool from 'int'"


def test_length_keeps_the_position(tt):
    s = stream(pos=4)
    assert tt.rawio("length", s) == (10, None, None)
    assert s.tell() == 4


def test_length_codes(tt):
    s = stream()
    s.close()
    assert tt.rawio("length", s) == (-3, None, None)
    assert tt.rawio("length", Unseekable()) == (-2, None, None)
    status, _, exc = tt.rawio("length", FailingSeek(b"abc"))
    assert status == -1 and str(exc) == "While calculating the length of the stream, an error occurred."
    assert str(exc.__cause__) == "seek failed" and exc.__cause__ is exc.__context__
