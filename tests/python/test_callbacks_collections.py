"""The callbacks through which .NET reads and changes Python lists, sequences, iterables and
buffers. Each call returns (status, what .NET built from it, the exception left pending)."""

import gc
import sys
import uuid

import pytest


class RaisingEq:
    def __eq__(self, other):
        raise ArithmeticError("no comparison")

    __hash__ = object.__hash__


class FarIndex(list):
    def index(self, value):
        return 2**31


class FailingIndex(list):
    def index(self, value):
        raise KeyError("broken")


# ---- object lists ----

@pytest.mark.parametrize("entry, index, value, status, after, error", [
    ("get_item", 0, None, 0, [1, 2, 3], None),
    ("get_item", 3, None, -2, [1, 2, 3], IndexError),
    ("get_item", -1, None, -2, [1, 2, 3], IndexError),
    ("set_item", 0, "x", 0, ["x", 2, 3], None),
    ("set_item", 3, "x", -2, [1, 2, 3], IndexError),
    ("add", 0, 4, 4, [1, 2, 3, 4], None),
    ("insert", 1, "x", 0, [1, "x", 2, 3], None),
    ("insert", 99, "x", 0, [1, 2, 3, "x"], None),
    ("remove", 0, 2, 0, [1, 3], None),
    ("remove", 0, 9, -1, [1, 2, 3], ValueError),
    ("contains", 0, 3, 1, [1, 2, 3], None),
    ("contains", 0, 9, 0, [1, 2, 3], None),
    ("index_of", 0, 3, 2, [1, 2, 3], None),
    ("index_of", 0, 9, -1, [1, 2, 3], None),
])
def test_object_list_callbacks(tt, entry, index, value, status, after, error):
    lst = [1, 2, 3]
    got, built, exc = tt.olist(entry, lst, index, value)
    assert got == status
    assert lst == after
    assert (exc is None) if error is None else isinstance(exc, error)
    if entry == "get_item" and status == 0:
        assert built == 1


def test_object_list_consumes_the_values_it_is_given(tt):
    value = object()
    before = sys.getrefcount(value)
    lst = []
    for entry in ("add", "insert", "contains", "index_of", "remove", "remove"):
        tt.olist(entry, lst, 0, value)
    assert lst == [] and sys.getrefcount(value) == before


@pytest.mark.parametrize("lst, entry, status, error", [
    (FarIndex([1]), "index_of", -2, OverflowError),
    (FailingIndex([1]), "index_of", -2, KeyError),
    (FailingIndex([1]), "contains", -1, KeyError),
    ([RaisingEq()], "remove", -1, ArithmeticError),
])
def test_object_list_search_failures(tt, lst, entry, status, error):
    got, _, exc = tt.olist(entry, lst, 0, 5)
    assert got == status and isinstance(exc, error)
    if error is OverflowError:
        assert str(exc) == "the index (2147483648) is out of the INT32 range"


def test_object_list_get_item_of_a_non_list(tt):
    status, _, exc = tt.olist("get_item", (1, 2), 0)
    assert status == -1 and isinstance(exc, SystemError)


@pytest.mark.parametrize("entry", ["write_clr_ilist", "write_clr_arrlist", "write_clr_array"])
def test_new_collections_become_common_wrappers(clr, entry):
    status, obj, exc = clr.tt.olist(entry, None)
    expected = {"write_clr_ilist": "_IListWrapper", "write_clr_arrlist": "_ArrListWrapper",
                "write_clr_array": "_ArrayWrapper"}[entry]
    assert exc is None and status == 0
    assert type(obj).__name__ == expected and type(obj).__module__ == "zorvik.gis._wrpgen._interop"


# An item whose class, read by the conversion, empties the list that holds the items being read:
# the items and the lists .NET is reading stay alive until .NET has read them.
EMPTYING_UUID = repr(uuid.UUID(bytes_le=bytes(range(16))))


@pytest.mark.parametrize("case, printed", [
    ("get_item", "(0, %s)" % EMPTYING_UUID),        # tt.olist("get_item", [item], 0)
    ("list in lists", "[[[%s], 7]]" % EMPTYING_UUID),  # echo of [[[item], 7]]
    ("tuple in lists", "[[[%s, 5]]]" % EMPTYING_UUID),  # echo of [[(item, 5)]]
])
def test_items_emptied_from_their_list_during_the_read_stay_alive(run_scenario, case, printed):
    r = run_scenario("emptied_during_read", case)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == [printed]


def test_object_list_items_are_released_once_read(tt):
    item, inner = type("Item", (), {})(), [1.5]
    lst = ["text", inner, (inner,)]
    before = [sys.getrefcount(o) for o in (item, inner, lst[0])]
    assert tt.echo("object", lst) == ["text", [1.5], [[1.5]]]
    assert tt.olist("get_item", [item], 0)[0] == -1  # an item of no variant kind
    assert [sys.getrefcount(o) for o in (item, inner, lst[0])] == before


# .NET reads nested lists by recursion; the binding stops it at the recursion limit (300 in the
# child), below the stand-in's own depth limit, long before the C stack runs out.
@pytest.mark.parametrize("value, call, printed", [
    ("lists 100000 deep", "echo", None),
    ("list holding itself", "echo", None),
    ("tuples 100000 deep", "read_sequence", None),
    ("list holding itself in a tuple", "read_sequence", None),
    ("lists 250 deep", "echo", "SAME"),
    ("wide", "echo", "SAME"),  # [[1, [2, [3]]]] * 10000
])
def test_nested_reads_stop_at_the_recursion_limit(run_scenario, value, call, printed):
    r = run_scenario("nested_read", value, call)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == [
        printed or "maximum recursion depth exceeded while .NET reads nested Python lists", "0 [1, [2]]"]


# ---- object sequences ----

class KeyFailing:
    def __len__(self):
        return 1

    def __getitem__(self, i):
        raise KeyError(i)


class Shrinking:
    """A sequence that loses its last item each time one is read."""

    def __init__(self, items):
        self.items = list(items)

    def __len__(self):
        return len(self.items)

    def __getitem__(self, i):
        item = self.items[i]
        self.items.pop()
        return item


@pytest.mark.parametrize("seq, entry, index, value, status, error", [
    ((1, "a", 2.5), "get_item", 1, None, 0, None),
    ((1, 2), "get_item", 2, None, -2, IndexError),
    (KeyFailing(), "get_item", 0, None, -1, KeyError),
    ({1: 2}, "get_item", 0, None, -1, TypeError),
    (({1},), "get_item", 0, None, -1, TypeError),
    ((1, 2, 3), "contains", 0, 2, 1, None),
    ((1, 2, 3), "contains", 0, 9, 0, None),
    ((), "contains", 0, 9, 0, None),
    ((1, 2, 3), "index_of", 0, 3, 2, None),
    ((1, 2, 3), "index_of", 0, 9, -1, None),
    ((), "index_of", 0, 9, -1, None),
    ((RaisingEq(),), "contains", 0, 1, -1, ArithmeticError),
    ((RaisingEq(),), "index_of", 0, 1, -2, ArithmeticError),
    (Shrinking([5, 6, 7]), "contains", 0, 7, 0, None),
    (Shrinking([5, 6, 7]), "index_of", 0, 7, -2, IndexError),
])
def test_object_sequence_callbacks(tt, seq, entry, index, value, status, error):
    got, built, exc = tt.oseq(entry, seq, index, value)
    assert got == status
    assert (exc is None) if error is None else isinstance(exc, error)
    if entry == "get_item" and status == 0:
        assert built == seq[index]


def test_object_sequence_items_are_released(tt):
    item = object.__new__(type("Item", (), {}))
    holder = ("text", 3, item)
    before = sys.getrefcount(item), sys.getrefcount(holder[0])
    with pytest.raises(TypeError):  # an item of no variant kind
        tt.read_sequence(holder)
    assert tt.read_sequence(holder[:2]) == ["text", 3]
    assert (sys.getrefcount(item), sys.getrefcount(holder[0])) == before


def test_object_sequence_of_wrappers_passes_handles_without_leaking(clr):
    tt = clr.tt
    wrappers = tuple(tt.wrap(tt.TestBase, clr.new("Zorvik.Gis.TestBase")) for _ in range(3))
    before = [sys.getrefcount(w) for w in wrappers]
    assert tt.read_sequence(wrappers) == ["Zorvik.Gis.TestBase"] * 3
    assert tt.oseq("get_item", wrappers, 1)[:2] == (0, "Zorvik.Gis.TestBase")
    assert [sys.getrefcount(w) for w in wrappers] == before


class FreshWrappers:
    """A sequence that makes a new wrapper, held by nothing else, for every item read."""

    def __init__(self, clr, count):
        self.clr, self.count = clr, count

    def __len__(self):
        return self.count

    def __getitem__(self, i):
        if i >= self.count:
            raise IndexError(i)
        return self.clr.tt.wrap(self.clr.tt.TestValue, self.clr.new("Zorvik.Gis.TestValue", struct=True))


def test_object_sequence_fresh_wrappers_live_until_read_and_are_then_released(clr):
    seq = FreshWrappers(clr, 4)
    assert clr.tt.read_sequence(seq) == ["Zorvik.Gis.TestValue"] * 4
    gc.collect()
    assert clr.standin.faults() == []
    assert clr.standin.live_handles() == 0


# ---- untyped collections ----

class Huge:
    def __len__(self):
        return 2**31

    def __getitem__(self, i):
        return i


@pytest.mark.parametrize("entry, obj, number, status, error", [
    ("list_length", [1, 2, 3], 0, 3, None),
    ("list_longlength", [1, 2], 0, 2, None),
    ("list_length", (1,), 0, -1, SystemError),
    ("sequence_length", (1, 2), 0, 2, None),
    ("sequence_length", Huge(), 0, -1, OverflowError),
    ("sequence_longlength", Huge(), 0, 2**31, None),
    ("object_length", {1: 2}, 0, 1, None),
    ("object_length", 5, 0, -1, TypeError),
    ("object_length", Huge(), 0, -1, OverflowError),
    ("remove_at", [1, 2, 3], 1, 0, None),
    ("remove_at", [1, 2, 3], 5, -2, IndexError),
    ("remove_at", {}, 0, -1, KeyError),
    ("clear", [1, 2], 0, 0, None),
    ("clear", (1, 2), 0, -1, AttributeError),
])
def test_untyped_collection_callbacks(tt, entry, obj, number, status, error):
    got, _, exc = tt.ucol(entry, obj, number)
    assert got == status
    assert (exc is None) if error is None else isinstance(exc, error)
    if error is OverflowError:
        assert str(exc) == "the value of 'length' (2147483648) is out of the INT32 range"


def test_remove_at_and_clear_change_the_object(tt):
    lst = [1, 2, 3]
    tt.ucol("remove_at", lst, 0)
    assert lst == [2, 3]
    tt.ucol("clear", lst)
    assert lst == []


@pytest.mark.parametrize("entry, count, status, items", [
    ("create_fast_list", 3, 1, [0, 10, 20]),
    ("create_fast_list", 0, 0, []),
    ("create_fast_longlist", 2, 1, [0, 10]),
])
def test_fast_lists(tt, entry, count, status, items):
    got, lst, exc = tt.ucol(entry, None, count)
    assert (got, lst, exc) == (status, items, None)


def test_fast_list_of_a_negative_count_fails(tt):
    status, lst, exc = tt.ucol("create_fast_list", None, -1)
    assert status == -1 and lst is None and isinstance(exc, SystemError)


@pytest.mark.parametrize("text, units", [
    ("abc", [0x61, 0x62, 0x63]), ("", []), ("\U0001F600", [0xD83D, 0xDE00]), ("\ufeff\u20ac", [0xFEFF, 0x20AC]),
])
def test_unicode_bytes(tt, text, units):
    assert tt.ucol("get_unicode_bytes", text) == (1, units, None)


def test_unicode_bytes_refusals(tt):
    status, _, exc = tt.ucol("get_unicode_bytes", b"abc")
    assert status == 0 and isinstance(exc, TypeError) and str(exc) == "can't build Char from 'bytes'"
    status, _, exc = tt.ucol("get_unicode_bytes", "\udc00")
    assert status == 0 and isinstance(exc, UnicodeEncodeError)


# ---- enumerators and the iterator table ----

def test_enumerator_and_iterator_steps(tt):
    status, it, exc = tt.ucol("get_enumerator", [1, "a"])
    assert status == 0 and exc is None
    assert tt.iter_step(it) == (0, 1, None)
    assert tt.iter_step(it) == (0, "a", None)
    assert tt.iter_step(it) == (1, None, None)


def test_enumerator_of_a_non_iterable(tt):
    status, it, exc = tt.ucol("get_enumerator", 5)
    assert status == -1 and it is None and isinstance(exc, TypeError)


def failing_after_one():
    yield 1
    raise ValueError("stop")


def test_iterator_errors_and_unknown_items(tt):
    it = failing_after_one()
    assert tt.iter_step(it) == (0, 1, None)
    status, _, exc = tt.iter_step(it)
    assert status == 2 and isinstance(exc, ValueError)
    odd = {1}
    before = sys.getrefcount(odd)
    status, _, exc = tt.iter_step(iter([odd]))
    assert status == 2 and str(exc) == "unknown variant type"
    assert sys.getrefcount(odd) == before


def test_enumerate_python_iterables(clr):
    tt = clr.tt
    w = tt.wrap(tt.TestBase, clr.new("Zorvik.Gis.TestBase"))
    assert tt.enumerate(x * 2 for x in range(3)) == [0, 2, 4]
    assert tt.enumerate({"k": 1}) == ["k"]
    assert tt.enumerate([w, None]) == ["Zorvik.Gis.TestBase", None]
    with pytest.raises(ValueError, match="stop"):
        tt.enumerate(failing_after_one())
