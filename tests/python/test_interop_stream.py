"""_StreamWrapper over a stand-in .NET memory stream: reads, line reads, readinto, writes, seek and
tell, truncate, close and the closed state, `with`, and the iteration protocol."""

import os
import re

import pytest

from support import STREAM

NO_READ, NO_WRITE, NO_SEEK = 1, 2, 4


@pytest.fixture
def tt(tt):
    tt.clear_arg_log()
    return tt


def calls(clr, member):
    return [c for c in clr.standin.call_log() if c == STREAM + "." + member]


def reads(tt):
    return [e for e in tt.arg_log() if e.startswith("Read(")]


# ---- read -----------------------------------------------------------------------------------

def test_read_to_the_end_grows_the_buffer(tt):
    data = bytes(range(256)) * 20 + b"tail"
    s = tt.make_stream(data)
    assert s.read() == data
    # 1024 bytes, grown by 4096 twice; the last call finds the end
    assert reads(tt) == ["Read(1024)", "Read(4096)", "Read(4096)", "Read(4092)"]
    assert tt.stream_bytes(s)[1] == len(data)
    assert s.read() == b""


@pytest.mark.parametrize("args", [(), (None,), (-7,)])
def test_read_without_a_usable_size_reads_all(tt, args):
    s = tt.make_stream(b"x" * 5000)
    assert s.read(*args) == b"x" * 5000
    assert reads(tt)[:2] == ["Read(1024)", "Read(4096)"]


@pytest.mark.parametrize("size, expected", [(0, b""), (3, b"abc"), (100, b"abcdef"), (True, b"a")])
def test_read_with_a_size_is_one_call(tt, size, expected):
    s = tt.make_stream(b"abcdef")
    assert s.read(size) == expected
    assert reads(tt) == ["Read(%d)" % int(size)]


def test_readall(tt):
    s = tt.make_stream(b"q" * 3000)
    assert s.readall() == b"q" * 3000
    assert s.readall() == b""


@pytest.mark.parametrize("args, error, message", [
    ((1, 2), TypeError, "read() takes at most 1 argument (2 given)"),
    (("a",), TypeError, "argument should be integer or None, not 'str'"),
    ((1.5,), TypeError, "argument should be integer or None, not 'float'"),
])
def test_read_argument_errors(tt, args, error, message):
    s = tt.make_stream(b"abc")
    with pytest.raises(error) as info:
        s.read(*args)
    assert str(info.value) == message


def test_read_errors_keep_the_stream(clr, tt):
    s = tt.make_stream(b"abc", NO_READ)
    with pytest.raises(RuntimeError, match=r"^Proxy error\(System.NotSupportedException\): Stream does not support reading.$"):
        s.read()
    assert s.readable() is False and s.closed is False


# ---- line reads -----------------------------------------------------------------------------

def test_readline_moves_back_to_just_after_the_line(tt):
    s = tt.make_stream(b"ab\ncd")
    assert s.readline() == b"ab\n"
    assert s.tell() == 3
    assert s.readline() == b"cd"
    assert s.readline() == b""
    assert [e for e in tt.arg_log() if e.startswith("Seek(")] == ["Seek(-2,1)"]


@pytest.mark.parametrize("size, expected, position", [
    (1, b"a", 1), (3, b"ab\n", 3), (2, b"ab", 2), (0, b"", 0), (-1, b"ab\n", 3), (None, b"ab\n", 3), (50, b"ab\n", 3),
])
def test_readline_with_a_limit(tt, size, expected, position):
    s = tt.make_stream(b"ab\ncd")
    assert s.readline(size) == expected
    assert s.tell() == position


def test_long_lines_are_read_in_chunks(tt):
    line = b"z" * 3000 + b"\n"
    s = tt.make_stream(line + b"next\n")
    assert s.readline() == line
    assert s.readline() == b"next\n"


@pytest.mark.parametrize("hint, expected", [
    (4, [b"ab\n", b"cd\n"]), (3, [b"ab\n"]), (1, [b"ab\n"]), (100, [b"ab\n", b"cd\n", b"ef\n"]),
    (0, [b"ab\n", b"cd\n", b"ef\n"]), (-1, [b"ab\n", b"cd\n", b"ef\n"]), (None, [b"ab\n", b"cd\n", b"ef\n"]),
])
def test_readlines(tt, hint, expected):
    s = tt.make_stream(b"ab\ncd\nef\n")
    assert s.readlines(hint) == expected


def test_iteration_gives_lines(tt):
    s = tt.make_stream(b"a\nb\n\nc")
    assert iter(s) is s
    assert list(s) == [b"a\n", b"b\n", b"\n", b"c"]
    assert s.readlines() == []


@pytest.mark.parametrize("operation", [lambda s: s.readline(), lambda s: s.readlines(), iter])
def test_line_reads_need_a_seekable_stream(clr, tt, operation):
    s = tt.make_stream(b"a\nb", NO_SEEK)
    with pytest.raises(TypeError) as info:
        operation(s)
    assert str(info.value) == ("the operation supported only for seekable inner streams. "
                               "the inner stream is not seekable")
    clr.standin.set_throw(STREAM, "CanSeek", "System.Exception", "lost")
    with pytest.raises(TypeError) as info:
        operation(s)
    assert str(info.value) == ("the operation supported only for seekable inner streams. "
                               "an exception was thrown during 'CanSeek' check")
    assert "lost" in str(info.value.__cause__) and info.value.__cause__ is info.value.__context__


# ---- readinto and write ---------------------------------------------------------------------

def test_readinto(tt):
    s = tt.make_stream(b"abcd")
    b = bytearray(10)
    assert s.readinto(b) == 4 and b[:4] == b"abcd"
    assert s.readinto(bytearray(3)) == 0
    s.seek(1)
    m = memoryview(bytearray(2))
    assert s.readinto(m) == 2 and m.tobytes() == b"bc"
    assert s.readinto(bytearray()) == 0


@pytest.mark.parametrize("target, message", [
    (b"abc", "readinto argument must be read-write bytes-like object, not 'bytes'"),
    (None, "readinto argument must be read-write bytes-like object, not 'None'"),
    ("text", "readinto argument must be read-write bytes-like object, not 'str'"),
    (memoryview(bytearray(6))[::2], "readinto argument must be read-write contiguous buffer, not 'memoryview'"),
])
def test_readinto_refusals(tt, target, message):
    s = tt.make_stream(b"abcd")
    with pytest.raises(TypeError) as info:
        s.readinto(target)
    assert str(info.value) == message
    assert tt.stream_bytes(s)[1] == 0


def test_write(tt):
    s = tt.make_stream(b"")
    assert s.write(b"abc") == 3
    assert s.write(bytearray(b"de")) == 2
    assert s.write(memoryview(b"xyz")[1:]) == 2
    assert s.write(b"") == 0
    assert [e for e in tt.arg_log() if e.startswith("Write(")] == ["Write(3)", "Write(2)", "Write(2)", "Write(0)"]
    assert s.writelines([b"1", bytearray(b"2")]) is None
    assert tt.stream_bytes(s) == (b"abcdeyz12", 9)


@pytest.mark.parametrize("data, message", [
    ("text", "write argument must be bytes-like object, not 'str'"),
    (5, "write argument must be bytes-like object, not 'int'"),
    (memoryview(b"abcdef")[::2], "write argument must be bytes-like object, not 'memoryview'"),
])
def test_write_refusals(tt, data, message):
    s = tt.make_stream(b"")
    with pytest.raises(TypeError) as info:
        s.write(data)
    assert str(info.value) == message


def test_writelines_stops_at_the_first_failure(tt):
    s = tt.make_stream(b"")
    with pytest.raises(TypeError, match="write argument must be bytes-like object, not 'str'"):
        s.writelines([b"a", "b", b"c"])
    assert tt.stream_bytes(s) == (b"a", 1)
    with pytest.raises(RuntimeError, match="NotSupportedException"):
        tt.make_stream(b"", NO_WRITE).write(b"x")


# ---- seek, tell, truncate -------------------------------------------------------------------

@pytest.mark.parametrize("args, position", [((2,), 2), ((1, 1), 1), ((-1, 2), 4), ((0, 2), 5), ((10,), 10)])
def test_seek_and_tell(tt, args, position):
    s = tt.make_stream(b"abcde")
    assert s.seek(*args) == position
    assert s.tell() == position


@pytest.mark.parametrize("args, error, message", [
    ((0, 3), ValueError, "invalid whence (3, should be 0, 1 or 2)"),
    ((0, -1), ValueError, "invalid whence (-1, should be 0, 1 or 2)"),
    ((-1,), ValueError, "negative seek value -1"),
    ((-1, 0), ValueError, "negative seek value -1"),
    ((1.0,), TypeError, "integer argument expected, got 'float'"),
])
def test_seek_refusals(clr, tt, args, error, message):
    s = tt.make_stream(b"abc")
    clr.standin.clear_log()
    with pytest.raises(error) as info:
        s.seek(*args)
    assert str(info.value) == message
    assert calls(clr, "Seek") == []


def test_seek_before_the_start_is_dotnets_to_refuse(tt):
    s = tt.make_stream(b"abc")
    with pytest.raises(RuntimeError, match="IOException"):
        s.seek(-5, 2)


@pytest.mark.parametrize("args, logged, result, content", [
    ((), "SetLength(1,0)", 2, b"ab"),
    ((None,), "SetLength(1,0)", 2, b"ab"),
    ((4,), "SetLength(0,4)", 4, b"abcd"),
    ((10,), "SetLength(0,10)", 10, b"abcdef\0\0\0\0"),
])
def test_truncate(tt, args, logged, result, content):
    s = tt.make_stream(b"abcdef")
    s.seek(2)
    assert s.truncate(*args) == result
    assert [e for e in tt.arg_log() if e.startswith("SetLength(")] == [logged]
    assert tt.stream_bytes(s)[0] == content


def test_truncate_argument_errors(tt):
    s = tt.make_stream(b"ab")
    with pytest.raises(TypeError, match=re.escape("truncate() takes at most 1 argument (2 given)")):
        s.truncate(1, 2)
    s.close()
    with pytest.raises(TypeError, match=re.escape("truncate() takes at most 1 argument (2 given)")):
        s.truncate(1, 2)  # arguments are checked before the closed state
    with pytest.raises(ValueError, match="^I/O operation on closed stream$"):
        s.truncate()


# ---- limits and allocation failures -----------------------------------------------------------
# .NET refuses these with an exception; a stand-in that let a C++ allocation failure through used
# to abort the process, so each case runs in a child process.

STREAM_LENGTH = "System.ArgumentOutOfRangeException): Stream length must be non-negative and less than 2^31 - 1 - origin."
BEFORE_BEGIN = "System.IO.IOException): An attempt was made to move the position before the beginning of the stream."
OUT_OF_MEMORY = "System.OutOfMemoryException): Insufficient memory to continue the execution of the program."

def run_limit_case(run_scenario, operation, cap=False):
    r = run_scenario("stream_limit", operation, cap)
    assert r.returncode == 0, r.stderr
    out = dict(line.split("=", 1) for line in r.stdout.splitlines() if "=" in line)
    assert out["LEDGER"] == "(0, [])"
    return out


# Operations: [method, arguments...]; "seek_write" seeks and writes one byte.
@pytest.mark.parametrize("operation, error, position", [
    (["truncate", 2**31], STREAM_LENGTH, 2),
    (["truncate", 2**63 - 1], STREAM_LENGTH, 2),
    (["seek", 2**40], STREAM_LENGTH, 2),
    (["seek", 2**63 - 1, 1], STREAM_LENGTH, 2),  # position + offset would overflow
    (["seek", 2**63 - 1, 2], STREAM_LENGTH, 2),
    (["seek", -2**63, 1], BEFORE_BEGIN, 2),
    (["seek_write", 2**31 - 1], "System.IO.IOException): Stream was too long.", 2**31 - 1),
])
def test_lengths_and_positions_stop_at_the_dotnet_limit(run_scenario, operation, error, position):
    out = run_limit_case(run_scenario, operation)
    assert out["ERROR"] == "Proxy error(" + error
    assert out["STATE"] == repr((b"abcde", position))
    assert out["AFTER"] == repr(b"abcde!")


# The address space of the child is capped at what it uses plus 256 MiB.
@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="the sanitizer allocator ends the process on a failed allocation")
@pytest.mark.parametrize("operation, position", [
    (["truncate", 2**31 - 1], 2),
    (["seek_write", 2**31 - 2], 2**31 - 2),
])
def test_allocation_failure_is_out_of_memory(run_scenario, operation, position):
    out = run_limit_case(run_scenario, operation, cap=True)
    assert out["ERROR"] == "Proxy error(" + OUT_OF_MEMORY
    assert out["STATE"] == repr((b"abcde", position))
    assert out["AFTER"] == repr(b"abcde!")


# ---- capabilities, close, with --------------------------------------------------------------

@pytest.mark.parametrize("flags, readable, writable, seekable", [
    (0, True, True, True), (NO_READ, False, True, True), (NO_WRITE, True, False, True),
    (NO_SEEK, True, True, False), (NO_READ | NO_WRITE | NO_SEEK, False, False, False),
])
def test_capabilities(tt, flags, readable, writable, seekable):
    s = tt.make_stream(b"", flags)
    assert (s.readable(), s.writable(), s.seekable()) == (readable, writable, seekable)
    assert s.isatty() is False
    with pytest.raises(ValueError, match="^fileno method is not supported$"):
        s.fileno()
    s.flush()


@pytest.mark.parametrize("operation", [
    lambda s: s.read(), lambda s: s.read(1), lambda s: s.readall(), lambda s: s.readline(),
    lambda s: s.readlines(), lambda s: s.readinto(bytearray(1)), lambda s: s.write(b"x"),
    lambda s: s.writelines([]), lambda s: s.seek(0), lambda s: s.tell(), lambda s: s.flush(),
    lambda s: s.readable(), lambda s: s.writable(), lambda s: s.seekable(), lambda s: s.isatty(), iter,
])
def test_closed_stream_refuses_operations(clr, tt, operation):
    s = tt.make_stream(b"a\nb")
    s.close()
    clr.standin.clear_log()
    with pytest.raises(ValueError, match="^I/O operation on closed stream$"):
        operation(s)
    assert [c for c in clr.standin.call_log() if c.startswith(STREAM)] == []


def test_close_twice_reaches_dotnet_once(clr, tt):
    s = tt.make_stream(b"abc")
    assert s.closed is False
    clr.standin.clear_log()
    assert s.close() is None and s.close() is None
    assert calls(clr, "Close") == [STREAM + ".Close"]
    assert s.closed is True
    with pytest.raises(ValueError, match="^fileno method is not supported$"):
        s.fileno()


def test_failing_close_still_closes(clr, tt):
    s = tt.make_stream(b"abc")
    clr.standin.set_throw(STREAM, "Close", "System.IO.IOException", "disk gone")
    with pytest.raises(RuntimeError, match="disk gone"):
        s.close()
    assert s.closed is True
    clr.standin.clear_log()
    s.close()
    assert calls(clr, "Close") == []


@pytest.mark.parametrize("raises", [False, True])
def test_with_disposes_and_closes(clr, tt, raises):
    s = tt.make_stream(b"abc")
    h = tt.handle(s)
    try:
        with s as bound:
            assert bound is s
            assert bound.read(1) == b"a"
            if raises:
                raise KeyError("inner")
    except KeyError:
        assert raises
    assert s.closed is True and clr.standin.is_disposed(h)


def test_failing_dispose_still_closes(clr, tt):
    s = tt.make_stream(b"abc")
    clr.standin.set_throw("Zorvik.WrpGen.Interop.ObjectHost", "Dispose", "System.Exception", "stuck")
    with pytest.raises(RuntimeError, match="stuck"):
        with s:
            pass
    assert s.closed is True


def test_streams_from_dotnet_start_open(clr, tt):
    s = tt.make_stream(b"xy")
    r = s._cast_as(s)
    assert r.status == 1 and type(r.value) is type(s) and r.value.closed is False
    assert r.value.read() == b"xy"
    import zorvik.sendor
    t = type(s)._reinterpret_obj(zorvik.sendor.Object.from_handle(tt.handle(s)))
    assert type(t) is type(s) and t.closed is False
    assert type(s)._is_assignable(s) is True
    assert type(s)._is_assignable(tt.make("ilist")) is False
