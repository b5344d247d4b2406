"""Conversion faults: a str or bytes is no sequence of strings, numbers or objects of a wrapped type;
a sibling's converter that
answers any non-zero value succeeds without the parser's cleanup protocol; a one-shot iterator that
.NET enumerates a second time fails instead of reading as empty; outputs .NET leaves unset read as
None."""

import gc
import weakref

import pytest

from support import assert_no_leak, exact

# (converter kind, element hash, the word of its refusal): strings, numbers, classes, a nested list.
TYPED_CONVERTERS = [
    ("list", "CBE911FC", "List"),
    ("array", "CBE911FC", "Array"),
    ("array", "A4A29720", "Array"),
    ("array", "1BA766B5", "Array"),
    ("array", "FCB07591", "Array"),
    ("iterable", "1BA766B5", "IEnumerable"),
    ("irolist", "EF4B6B6A", "IReadOnlyList"),
    ("irolist", "049D6E78", "IReadOnlyList"),
    ("list", "9DFEBCC6", "List"),
    ("iterable", "62BB5C86", "IEnumerable"),
    ("icol", "5AAC0041", "ICollection"),
]


class Text(str):
    pass


@pytest.mark.parametrize("kind, hash_, word", TYPED_CONVERTERS)
def test_text_is_no_sequence_of_typed_elements(clr, kind, hash_, word):
    for value in ["UNIT", "", b"\x01\x02", Text("ab")]:
        with pytest.raises(TypeError, match=exact("can't build %s value from '%s'" % (word, type(value).__name__))):
            clr.tt.gn_convert(kind, hash_, value)
    for value in [[], ()]:
        assert clr.tt.gn_convert(kind, hash_, value)[1] is value


def test_text_still_reads_as_a_sequence_of_objects(clr):
    assert clr.tt.gn_convert("array", "F372CE9B", "ab") == (3, "ab")


# ---- a sibling's converter in an argument parse ----

@pytest.fixture
def ravlo():
    import zorvik.ravlo
    yield zorvik.ravlo
    zorvik.ravlo._set_success_answer(1)


def test_a_sibling_converter_answer_other_than_1_is_success(clr, ravlo):
    p = clr.tt.gn_wrap(clr.gis.AbstractPath, clr.new("Zorvik.Gis.AbstractPath"))
    ravlo._set_success_answer(0x20000)  # the parser's "call me again to clean up"
    cleanups = ravlo._cleanup_calls()
    assert p.open(ravlo.FileAccess.Read) is None and p.open(access=ravlo.FileAccess.Write) is None
    assert clr.args("call_000_Open") == ["Zorvik.Gis.AbstractPath, 1", "Zorvik.Gis.AbstractPath, 2"]
    # In CPython's parser, a later argument that fails does not call the converter back.
    assert clr.tt.capsule_parse(ravlo.FileAccess.ReadWrite, count=1) == 3
    with pytest.raises(TypeError, match="must be int, not str"):
        clr.tt.capsule_parse(ravlo.FileAccess.Read, "x")
    assert ravlo._cleanup_calls() == cleanups


# ---- a Python iterable .NET enumerates more than once ----

class Countdown:
    """An iterator of its own (iter gives itself)."""

    def __init__(self, n):
        self.n = n

    def __iter__(self):
        return self

    def __next__(self):
        if self.n == 0:
            raise StopIteration
        self.n -= 1
        return float(self.n)


def read(clr, obj):
    return clr.tt.gn_read("1BA766B5", obj).splitlines()[1:]


@pytest.mark.parametrize("make", [lambda: (x / 2 for x in range(3)), lambda: Countdown(3)],
                         ids=["generator", "iterator"])
def test_a_one_shot_iterator_read_to_its_end_is_refused_the_second_time(clr, make):
    it = make()
    first = read(clr, it)
    assert len(first) == 3
    with pytest.raises(RuntimeError, match="already enumerated to its end"):
        read(clr, it)
    with pytest.raises(RuntimeError, match="already enumerated to its end"):
        read(clr, it)
    gone = weakref.ref(it)
    del it
    gc.collect()
    assert gone() is None  # not kept by the binding


def test_the_untyped_iterator_callbacks_refuse_it_too(clr):
    tt = clr.tt
    gen = (x for x in "ab")
    status, it, exc = tt.ucol("get_enumerator", gen)
    assert status == 0 and it is gen and exc is None
    assert [tt.iter_step(it) for _ in range(3)] == [(0, "a", None), (0, "b", None), (1, None, None)]
    del it
    status, it, exc = tt.ucol("get_enumerator", gen)
    assert status == -1 and it is None and isinstance(exc, RuntimeError)


def test_tracking_one_shot_iterators_leaks_nothing(clr):
    def cycle():
        it = (x for x in (0.5,))
        assert read(clr, it) == ["0.5"]
        with pytest.raises(RuntimeError):
            read(clr, it)

    assert_no_leak(cycle)


def test_re_iterable_objects_and_first_reads_are_unchanged(clr):
    for obj in ([0.5, 1.5], (0.5, 1.5), {0.5: 1, 1.5: 2}):
        assert read(clr, obj) == read(clr, obj) == ["0.5", "1.5"]
    assert read(clr, (x for x in ())) == []  # empty from the start: read as empty
    partly = (x / 2 for x in range(4))
    next(partly)
    assert read(clr, partly) == ["0.5", "1", "1.5"]  # read by Python before: .NET reads the rest


# ---- outputs .NET leaves unset ----

def test_out_records_left_unset_read_as_none(clr):
    import zorvik.ravlo
    p = clr.tt.gn_wrap(clr.gis.AbstractPath, clr.new("Zorvik.Gis.AbstractPath"))
    assert p.open(zorvik.ravlo.FileAccess.Read) is None  # a stream record
    assert p.list_directory() is None  # an enumerable record
