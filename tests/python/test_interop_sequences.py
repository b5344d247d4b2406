"""The list-like _interop wrappers (_IListWrapper, _ArrListWrapper, _ColBaseWrapper, _ArrayWrapper,
_IColWrapper, _RoColBaseWrapper) over stand-in .NET collections: indexing, slicing, slice assignment
and deletion, concatenation and repetition, the in-place forms, and the list methods."""

import ctypes
import re
import sys

import pytest

from support import exact

LIST = "Zorvik.WrpGen.Interop.SiApiCntList"
ARRLIST = "Zorvik.WrpGen.Interop.SiApiArrayList"
ICOL = "Zorvik.WrpGen.Interop.SiApiCntCollection"
ENUMERABLE = "Zorvik.WrpGen.Interop.SiApiEnumerable"
ENUMERATOR = "Zorvik.WrpGen.Interop.SiApiEnumerator"

MUTABLE = ["ilist", "arrlist", "colbase"]
INDEXED = MUTABLE + ["array"]


@pytest.fixture
def tt(tt):
    tt.clear_arg_log()
    return tt


def args_of(tt, member):
    return [e for e in tt.arg_log() if e.startswith(member + "(")]


def int32_message(value):
    return re.escape("the index (%d) is out of the INT32 range" % value)


# ---- item access ----------------------------------------------------------------------------

@pytest.mark.parametrize("kind", INDEXED)
def test_item_access_by_integer_keys(tt, kind):
    x = tt.make(kind, [10, 20, 30])
    assert (x[0], x[-1], x[True], x[-3]) == (10, 30, 20, 10)
    assert len(x) == 3 and x.length == 3
    assert list(reversed(x)) == [30, 20, 10]
    with pytest.raises(IndexError, match="^list index out of range$"):
        x[3]
    with pytest.raises(IndexError, match="^list index out of range$"):
        x[-4]
    with pytest.raises(OverflowError, match="^%s$" % int32_message(2 ** 31)):
        x[2 ** 31]
    with pytest.raises(IndexError):
        x[2 ** 70]
    with pytest.raises(TypeError, match="^list indices must be integers or slices, not float$"):
        x[1.5]


def test_negative_index_on_an_empty_list_is_asked_of_dotnet(tt):
    x = tt.make("ilist")
    with pytest.raises(IndexError, match="^list index out of range$"):
        x[-1]
    assert args_of(tt, "SqGetItem") == ["SqGetItem(-1)"]


@pytest.mark.parametrize("key", [
    slice(None), slice(None, None, -1), slice(1, 4), slice(5, 2), slice(None, None, 2), slice(-3, None),
    slice(1, -1, 2), slice(None, None, -2), slice(10, None), slice(-100, 100), slice(4, 0, -3),
])
@pytest.mark.parametrize("kind", INDEXED)
def test_slices_are_new_lists(tt, kind, key):
    values = [0, 1, "two", 3.5, None, True]
    x = tt.make(kind, values)
    got = x[key]
    assert type(got) is list
    assert got == values[key]


def test_slice_step_zero_and_subclassed_slices(tt):
    x = tt.make("ilist", [1, 2])
    with pytest.raises(ValueError, match="^slice step cannot be zero$"):
        x[::0]

    class Index:
        def __index__(self):
            return 1

    assert x[Index()] == 2
    assert x[Index():] == [2]


@pytest.mark.parametrize("kind", MUTABLE + ["array"])
def test_item_assignment(tt, kind):
    x = tt.make(kind, [1, 2, 3])
    x[0] = "a"
    x[-1] = None
    assert x[:] == ["a", 2, None]
    with pytest.raises(IndexError, match="^list index out of range$"):
        x[3] = 1
    with pytest.raises(OverflowError, match="^%s$" % int32_message(-2 ** 31 - 1)):
        x[-2 ** 31 - 4] = 1  # the length is added once
    with pytest.raises(TypeError, match="^unknown variant type$"):
        x[0] = {}
    assert x[:] == ["a", 2, None]


@pytest.mark.parametrize("kind", MUTABLE)
def test_item_deletion(tt, kind):
    x = tt.make(kind, [1, 2, 3])
    del x[-1]
    del x[0]
    assert x[:] == [2]
    with pytest.raises(IndexError, match="^list index out of range$"):
        del x[5]


# ---- slice assignment -----------------------------------------------------------------------

@pytest.mark.parametrize("kind", INDEXED)
@pytest.mark.parametrize("key, value", [
    (slice(1, 3), ["a", "b"]),
    (slice(None, None, 2), ("x", "y", "z")),
    (slice(None, None, -1), [6, 5, 4, 3, 2, 1]),
    (slice(0, 0), []),
    (slice(4, 1, -2), "pq"),
    (slice(0, 2), range(7, 9)),
])
def test_slice_assignment_of_equal_size(tt, kind, key, value):
    values = [1, 2, 3, 4, 5, 6]
    x = tt.make(kind, values)
    x[key] = value
    values[key] = value
    assert x[:] == values


@pytest.mark.parametrize("key, value, error, message", [
    (slice(1, 3), [7], ValueError, "attempt to assign sequence of size 1 to extended slice of size 2"),
    (slice(1, 1), [5], ValueError, "attempt to assign sequence of size 1 to extended slice of size 0"),
    (slice(0, 2), 5, TypeError, "must assign iterable to extended slice"),
    (slice(0, 2), {1, 2}, TypeError, "must assign iterable to extended slice"),
    (slice(0, 2), iter([1, 2]), TypeError, "must assign iterable to extended slice"),
    (slice(0, 2), {0: 1, 1: 2}, TypeError, "must assign iterable to extended slice"),
    (slice(0, 3), "ab", ValueError, "attempt to assign sequence of size 2 to extended slice of size 3"),
])
def test_slice_assignment_never_changes_the_length(tt, key, value, error, message):
    x = tt.make("ilist", [1, 2, 3, 4, 5])
    with pytest.raises(error) as info:
        x[key] = value
    assert str(info.value) == message
    assert x[:] == [1, 2, 3, 4, 5]


class Rotated:
    """A sized view of `target` shifted by one: item k is target[k + 1]."""

    def __init__(self, target):
        self.target = target

    def __len__(self):
        return len(self.target)

    def __getitem__(self, k):
        if k >= len(self.target):
            raise IndexError(k)
        return self.target[(k + 1) % len(self.target)]


@pytest.mark.parametrize("kind", INDEXED)
@pytest.mark.parametrize("key, source", [
    (slice(None, None, -1), lambda x: x),
    (slice(None), Rotated),
    (slice(None, None, -1), Rotated),
])
def test_slice_assignment_from_the_target_itself(tt, kind, key, source):
    values = [1, 2, 3, 4, 5]
    x = tt.make(kind, values)
    x[key] = source(x)
    values[key] = source(values)
    assert x[:] == values


def test_slice_assignment_takes_the_list_items_before_the_first_write(tt):
    source = []

    class Text(str):
        # Looked up while the element is converted: Python code run in the middle of the assignment.
        @property
        def __class__(self):
            source[1:] = ["changed", "changed"]
            return Text

    source[:] = [Text("a"), "b", "c"]
    x = tt.make("ilist", [1, 2, 3])
    x[:] = source
    assert x[:] == ["a", "b", "c"]
    assert source[1:] == ["changed", "changed"]


def test_one_element_slice_with_a_step_beyond_32_bits(tt):
    x = tt.make("ilist", [1, 2, 3, 4], 2)
    x[1:2:2 ** 32] = tt.make("arrlist", ["a"])
    x[3:2:-2 ** 33] = ("b",)
    x[0:1:2 ** 40] = Rotated(["c"])
    assert x[:] == ["c", "a", 3, "b"]
    assert args_of(tt, "MpSetItems") == ["MpSetItems(1,1,1)"]


def test_slice_assignment_from_an_icollection_is_refused(tt):
    x = tt.make("ilist", [1, 2])
    with pytest.raises(TypeError, match="^must assign iterable to extended slice$"):
        x[:] = tt.make("icol", [3, 4])


@pytest.mark.parametrize("flags, bulk_done", [(0, False), (2, True)])
def test_slice_assignment_from_a_dotnet_list(clr, tt, flags, bulk_done):
    x = tt.make("ilist", [1, 2, 3, 4], flags)
    source = tt.make("arrlist", ["a", "b"])
    clr.standin.clear_log()
    x[::2] = source
    assert x[:] == ["a", 2, "b", 4]
    assert args_of(tt, "MpSetItems") == ["MpSetItems(0,2,2)"]
    element_wise = [c for c in clr.standin.call_log() if c == LIST + ".SqSetItemNoCheck"]
    assert len(element_wise) == (0 if bulk_done else 2)


def test_element_wise_slice_assignment_stops_at_the_first_failure(tt):
    x = tt.make("ilist", [1, 2, 3])
    with pytest.raises(TypeError, match="^unknown variant type$"):
        x[:] = [7, object(), 9]
    assert x[:] == [7, 2, 3]


# ---- slice deletion -------------------------------------------------------------------------

@pytest.mark.parametrize("kind, key, call", [
    ("ilist", slice(None, None, 2), "MpRemoveItems(4,3,-2)"),
    ("ilist", slice(1, 4), "MpRemoveItems(3,3,-1)"),
    ("ilist", slice(None, None, -1), "MpRemoveItems(5,6,-1)"),
    ("ilist", slice(5, 5), "MpRemoveItems(4,0,-1)"),
    ("ilist", slice(4, 1, -1), "MpRemoveItems(4,3,-1)"),
    ("colbase", slice(1, 4), "MpRemoveItems(3,3,-1)"),
    ("arrlist", slice(1, 4), "MpRemoveItems(1,3,-1)"),
    ("arrlist", slice(None, None, -1), "MpRemoveItems(0,6,-1)"),
    ("arrlist", slice(4, 1, -1), "MpRemoveItems(2,3,-1)"),
    ("arrlist", slice(None, None, 2), "MpRemoveItems(4,3,-2)"),
    ("arrlist", slice(5, 5), "MpRemoveItems(5,0,-1)"),
    ("arrlist", slice(-2, None), "MpRemoveItems(4,2,-1)"),
    ("ilist", slice(0, 1, 2 ** 32), "MpRemoveItems(0,1,-1)"),
    ("arrlist", slice(0, 1, 2 ** 32), "MpRemoveItems(0,1,-1)"),
    ("ilist", slice(4, None, -2 ** 40), "MpRemoveItems(4,1,-1)"),
    ("arrlist", slice(4, 3, -2 ** 32), "MpRemoveItems(4,1,-1)"),
    ("ilist", slice(2, 2, 2 ** 32), "MpRemoveItems(1,0,-1)"),
    ("arrlist", slice(2, 2, -2 ** 32), "MpRemoveItems(3,0,-1)"),
])
def test_slice_deletion_is_one_dotnet_call(tt, kind, key, call):
    values = [0, 1, 2, 3, 4, 5]
    x = tt.make(kind, values)
    del x[key]
    del values[key]
    assert args_of(tt, "MpRemoveItems") == [call]
    assert x[:] == values


@pytest.mark.parametrize("delete", [
    lambda a: a.__delitem__(0),
    lambda a: a.__delitem__(slice(None)),
    lambda a: a.__delitem__(slice(5, 5)),
])
def test_array_refuses_deletion(tt, delete):
    a = tt.make("array", [1, 2, 3])
    with pytest.raises(ValueError, match="^elements removing not supported$"):
        delete(a)
    assert a[:] == [1, 2, 3]


def test_array_deletion_converts_the_key_first(tt):
    a = tt.make("array", [1, 2, 3])
    with pytest.raises(IndexError):
        del a[2 ** 70]
    with pytest.raises(ValueError, match="^slice step cannot be zero$"):
        del a[::0]


def test_array_is_fixed_size(tt):
    a = tt.make("array", [1, 2])
    assert not hasattr(a, "append") and not hasattr(a, "pop")
    b = a
    b += [3]
    assert type(b) is list and b == [1, 2, 3]
    b = a
    b *= 2
    assert b == [1, 2, 1, 2]
    assert a[:] == [1, 2]


# ---- concatenation and repetition -----------------------------------------------------------

@pytest.mark.parametrize("kind", INDEXED + ["icol", "rocolbase"])
@pytest.mark.parametrize("make_other, tail", [
    (lambda: [7, 8], [7, 8]),
    (lambda: (7,), [7]),
    (lambda: "ab", ["a", "b"]),
    (lambda: iter([1]), [1]),
    (lambda: range(2), [0, 1]),
    (lambda: {"k": 1}, ["k"]),
    (lambda: (i for i in [3]), [3]),
])
def test_concatenation_is_a_new_list(tt, kind, make_other, tail):
    x = tt.make(kind, [1, "s"])
    assert x + make_other() == [1, "s"] + tail


def test_concatenation_with_itself_and_refusals(tt):
    x = tt.make("ilist", [1, 2])
    assert x + x == [1, 2, 1, 2]
    with pytest.raises(ValueError, match="^argument must be iterable or sequence$"):
        x + 5


class UnreadableItems:
    def __len__(self):
        return 2

    def __getitem__(self, j):
        raise LookupError("operand item %d" % j)


@pytest.mark.parametrize("kind", INDEXED + ["icol", "rocolbase"])
def test_concatenation_reads_a_sized_operand_before_self(clr, tt, kind):
    x = tt.make(kind, [1, 2])
    clr.standin.clear_log()
    with pytest.raises(LookupError, match="^operand item 0$"):
        x + UnreadableItems()
    assert not [c for c in clr.standin.call_log() if c.endswith((".SqGetItemNoCheck", ".GetEnumerator"))]


@pytest.fixture
def negative_length_sequence():
    """A ctypes array whose length slot answers -1 without setting an error, as a faulty extension
    type's can (the array's length field is overwritten in memory, and restored afterwards)."""
    if hasattr(sys, "gettotalrefcount"):
        pytest.skip("the debug interpreter stops the process at a slot that fails without an exception")
    probes = [(ctypes.c_int * n)() for n in (5, 7)]
    fields = [[ctypes.c_ssize_t.from_address(id(p) + offset) for p in probes] for offset in range(16, 96, 8)]
    found = [f for f, g in fields if (f.value, g.value) == (5, 7)]
    if len(found) != 1:
        pytest.skip("unexpected ctypes array layout")
    found[0].value = -1
    yield probes[0]
    found[0].value = 5


@pytest.mark.parametrize("kind", ["ilist", "icol"])
def test_concatenation_with_a_length_that_fails_without_an_error(tt, kind, negative_length_sequence):
    with pytest.raises(SystemError, match="^a .NET call reported a failure without an exception$"):
        tt.make(kind, [1]) + negative_length_sequence


@pytest.mark.parametrize("kind", INDEXED + ["icol"])
def test_repetition_reads_each_element_once(clr, tt, kind):
    x = tt.make(kind, ["a", 2.5, None])
    assert x * 0 == [] and x * -3 == [] and 0 * x == []
    clr.standin.clear_log()
    twice = 2 * x
    assert twice == ["a", 2.5, None] * 2
    assert twice[0] is twice[3] and twice[1] is twice[4]
    reads = [c for c in clr.standin.call_log() if c.endswith((".SqGetItemNoCheck", ".MoveNext"))]
    assert len(reads) in (3, 4)  # three reads, and the enumerator's end
    assert x.copy() == ["a", 2.5, None]
    assert type(x.copy()) is list


@pytest.mark.parametrize("kind", INDEXED + ["icol", "rocolbase"])
def test_repetition_by_no_copies_asks_nothing_of_dotnet(clr, tt, kind):
    x = tt.make(kind, [1, 2], 8)  # an enumeration would yield one element too many
    clr.standin.clear_log()
    assert x * 0 == [] and x * -3 == [] and -1 * x == [] and x * -2 ** 63 == []
    assert clr.standin.call_log() == []
    with pytest.raises(TypeError, match="object is not initialized$"):
        type(x).__new__(type(x)) * 0


@pytest.mark.parametrize("kind", INDEXED + ["icol"])
@pytest.mark.parametrize("operation", [
    lambda x: x * (2 ** 62),
    lambda x: x * (2 ** 63 - 1),
    lambda x: x + range(2 ** 62),
])
def test_sizes_beyond_the_largest_list_fail_before_anything_is_read(clr, tt, kind, operation):
    x = tt.make(kind, [1, 2, 3])
    clr.standin.clear_log()
    with pytest.raises(MemoryError):
        operation(x)
    reads = [c for c in clr.standin.call_log() if c.endswith((".SqGetItemNoCheck", ".MoveNext"))]
    assert reads == []


@pytest.mark.parametrize("flag", [8, 16])
@pytest.mark.parametrize("operation", [lambda c: c + [], lambda c: c * 1, lambda c: c.copy()])
def test_enumerating_form_refuses_a_count_that_differs_from_the_length(tt, flag, operation):
    c = tt.make("icol", [1, 2, 3], flag)
    with pytest.raises(ValueError, match="^argument must be iterable or sequence$"):
        operation(c)


@pytest.mark.parametrize("operation", [lambda c: c + [9], lambda c: c * 2, lambda c: c.copy()])
def test_element_beyond_the_length_is_released(clr, tt, operation):
    element = tt.wrap(tt.TestBase, clr.new("Zorvik.Gis.TestBase", text="first"))
    c = tt.make("icol", [element, 2], 8)  # the enumerator yields the first element again at the end
    del element
    with pytest.raises(ValueError, match="^argument must be iterable or sequence$"):
        operation(c)


@pytest.mark.parametrize("kind", ["icol", "rocolbase"])
def test_enumeration_error_is_raised_as_it_is(clr, tt, kind):
    c = tt.make(kind, [1, 2])
    clr.standin.set_throw(ENUMERATOR, "MoveNext", "System.InvalidOperationException", "moved on")
    moved_on = exact("Proxy error(System.InvalidOperationException): moved on")

    def add_in_place():
        y = c
        y += [3]

    # + as * and copy() do, whatever the count: no ValueError over the .NET error
    for operation in [lambda: c + [3], lambda: c + (3,), lambda: c + iter([3]), add_in_place, lambda: c * 2,
                      c.copy, lambda: tt.make(kind) + [3]]:
        with pytest.raises(RuntimeError, match=moved_on) as info:
            operation()
        assert info.value.__cause__ is None and info.value.__context__ is None
    clr.standin.clear_throw(ENUMERATOR, "MoveNext")
    assert c + [3] == [1, 2, 3]


@pytest.mark.parametrize("operation, error", [
    (lambda c: c + range(2 ** 62), MemoryError),  # the result list is made first
    (lambda c: c * 2 ** 62, RuntimeError),  # the enumerator is opened first
])
def test_enumerating_forms_order_the_list_and_the_enumerator(clr, tt, operation, error):
    c = tt.make("icol", [1, 2])
    clr.standin.set_throw(ENUMERABLE, "GetEnumerator", "System.InvalidOperationException", "no enumerator")
    with pytest.raises(error):
        operation(c)


def test_icollection_surface(tt):
    c = tt.make("icol", [1, "a", 1])
    assert len(c) == 3 and c.length == 3
    assert 1 in c and "b" not in c
    assert c.contains("a") is True and c.contains(2) is False
    assert c.count(1) == 2
    assert list(c) == [1, "a", 1]
    with pytest.raises(TypeError, match="not subscriptable"):
        c[0]
    d = c
    d += [5]
    assert type(d) is list and d == [1, "a", 1, 5] and len(c) == 3


# ---- in-place forms and extend --------------------------------------------------------------

@pytest.mark.parametrize("kind", MUTABLE)
def test_inplace_repetition(tt, kind):
    x = tt.make(kind, [1, 2])
    y = x
    y *= 3
    assert y is x and x[:] == [1, 2] * 3
    y *= 0
    assert y is x and len(x) == 0
    with pytest.raises(OverflowError, match=r"^the value of 'count' \(2147483648\) is out of the INT32 range$"):
        x *= 2 ** 31
    assert args_of(tt, "SqInplaceRepeat") == ["SqInplaceRepeat(3)", "SqInplaceRepeat(0)"]


@pytest.mark.parametrize("kind", MUTABLE)
def test_inplace_concatenation_keeps_the_wrapper(tt, kind):
    x = tt.make(kind, [1])
    y = x
    y += [2, 3]
    assert y is x and x[:] == [1, 2, 3]
    with pytest.raises(ValueError, match="^argument must be iterable or sequence$"):
        x += 5
    assert x.extend(iter(["i"])) is None
    x.extend("ab")
    x.extend({"k": 0})
    assert x[:] == [1, 2, 3, "i", "a", "b", "k"]


@pytest.mark.parametrize("kind", MUTABLE)
@pytest.mark.parametrize("flags, bulk", [(0, False), (1, True)])
def test_extend_from_a_dotnet_collection(clr, tt, kind, flags, bulk):
    x = tt.make(kind, [1], flags)
    sources = [tt.make("ilist", [2, 3]), tt.make("icol", [4])]
    for source in sources:
        clr.standin.clear_log()
        x.extend(source)
        log = clr.standin.call_log()
        assert any(c.endswith(".SqInplaceConcat") for c in log)
        assert (not any(c.endswith(".Add") for c in log)) == bulk
    assert x[:] == [1, 2, 3, 4]
    x += x
    assert x[:] == [1, 2, 3, 4] * 2


def test_extend_stops_at_the_first_failure(tt):
    x = tt.make("ilist")
    with pytest.raises(TypeError, match="^unknown variant type$"):
        x.extend([1, object(), 2])
    assert x[:] == [1]


@pytest.mark.parametrize("source, reserved", [
    ([1, 2, 3], ["EnsureCapacity(3)"]),
    ((1,), ["EnsureCapacity(1)"]),
    (range(2), ["EnsureCapacity(2)"]),
    (iter([1]), []),
    ((i for i in range(2)), []),
])
def test_arraylist_reserves_before_adding_a_known_count(clr, tt, source, reserved):
    x = tt.make("arrlist")
    clr.standin.clear_log()
    x.extend(source)
    assert args_of(tt, "EnsureCapacity") == reserved
    log = [c.split(".")[-1] for c in clr.standin.call_log() if c.startswith(ARRLIST)]
    if reserved:
        assert log.index("EnsureCapacity") < log.index("Add")


def test_failed_reservation_adds_nothing(clr, tt):
    x = tt.make("arrlist", [0])
    clr.standin.set_throw(ARRLIST, "EnsureCapacity", "System.OutOfMemoryException", "no room")
    with pytest.raises(RuntimeError, match=r"Proxy error\(System.OutOfMemoryException\): no room"):
        x.extend([1, 2])
    assert x[:] == [0]


# ---- list methods ---------------------------------------------------------------------------

@pytest.mark.parametrize("kind", MUTABLE)
def test_append_insert_remove_clear(tt, kind):
    x = tt.make(kind, [1, 2])
    assert x.append("z") is None
    assert x.insert(0, None) is None
    assert x[:] == [None, 1, 2, "z"]
    x.remove(2)
    with pytest.raises(ValueError, match=r"^list.remove\(x\): x not in list$"):
        x.remove(99)
    with pytest.raises(OverflowError, match="^%s$" % int32_message(2 ** 31)):
        x.insert(2 ** 31, 1)
    with pytest.raises(TypeError, match="^unknown variant type$"):
        x.append({})
    assert x[:] == [None, 1, "z"]
    assert x.clear() is None and len(x) == 0


def test_insert_index_is_handed_over_unchanged(tt):
    x = tt.make("ilist", [1, 2])
    with pytest.raises(RuntimeError, match="ArgumentOutOfRangeException"):
        x.insert(-1, 0)
    assert args_of(tt, "Insert") == ["Insert(-1)"]


def test_conversion_failure_makes_no_dotnet_call(clr, tt):
    x = tt.make("ilist")
    clr.standin.clear_log()
    with pytest.raises(TypeError, match="^unknown variant type$"):
        x.append({})
    assert clr.standin.call_log() == []


@pytest.mark.parametrize("call, result, logged", [
    (lambda x: x.pop(), 3, "Pop(0,0)"),
    (lambda x: x.pop(0), 1, "Pop(1,0)"),
    (lambda x: x.pop(None), 1, "Pop(1,0)"),
    (lambda x: x.pop(-1), 3, "Pop(1,-1)"),
    (lambda x: x.pop(True), 2, "Pop(1,1)"),
])
@pytest.mark.parametrize("kind", MUTABLE)
def test_pop(tt, kind, call, result, logged):
    x = tt.make(kind, [1, 2, 3])
    assert call(x) == result
    assert args_of(tt, "Pop") == [logged]
    assert len(x) == 2


@pytest.mark.parametrize("args, error, message", [
    ((1, 2), TypeError, r"^pop\(\) takes at most 1 argument \(2 given\)$"),
    (("a",), TypeError, r"^argument should be integer or None, not 'str'$"),
    ((2 ** 31,), OverflowError, "^%s$" % int32_message(2 ** 31)),
    ((5,), IndexError, "^pop index out of range$"),
])
def test_pop_refusals(tt, args, error, message):
    x = tt.make("ilist", [1])
    with pytest.raises(error, match=message):
        x.pop(*args)
    assert len(x) == 1


def test_pop_from_empty_list(tt):
    with pytest.raises(IndexError, match="^pop from empty list$"):
        tt.make("arrlist").pop()


@pytest.mark.parametrize("args, result, logged", [
    (("b",), 1, "IndexBy(0,0,0,0)"),
    (("b", 2), 3, "IndexBy(1,2,0,0)"),
    (("b", -2), 3, "IndexBy(1,-2,0,0)"),
    (("b", 0, 2), 1, "IndexBy(1,0,1,2)"),
])
@pytest.mark.parametrize("kind", INDEXED)
def test_index(tt, kind, args, result, logged):
    x = tt.make(kind, ["a", "b", "c", "b"])
    assert x.index(*args) == result
    assert args_of(tt, "IndexBy") == [logged]


def test_index_refusals(tt):
    x = tt.make("ilist", ["a", "b"])
    with pytest.raises(ValueError, match="^value is not in list$"):
        x.index("z")
    with pytest.raises(ValueError, match="^value is not in list$"):
        x.index("a", 1)
    with pytest.raises(OverflowError, match="^%s$" % int32_message(2 ** 31)):
        x.index("a", 2 ** 31)
    with pytest.raises(OverflowError, match="^%s$" % int32_message(-2 ** 31 - 1)):
        x.index("a", 0, -2 ** 31 - 1)
    assert args_of(tt, "IndexBy") == ["IndexBy(0,0,0,0)", "IndexBy(1,1,0,0)"]


@pytest.mark.parametrize("kind", INDEXED)
def test_sort_and_reverse(clr, tt, kind):
    x = tt.make(kind, [3, 1, 2])
    x.sort()
    assert x[:] == [1, 2, 3]
    x.sort(key=None, reverse=1)
    assert x[:] == [3, 2, 1]
    x.sort(None, True)
    x.reverse()
    assert x[:] == [1, 2, 3]
    assert args_of(tt, "Sort") == ["Sort(0)", "Sort(1)", "Sort(1)"]
    clr.standin.clear_log()
    with pytest.raises(ValueError, match="^custom sorting key is not supported$"):
        x.sort(key=len)
    assert not any(c.endswith(".Sort") for c in clr.standin.call_log())


@pytest.mark.parametrize("kind", INDEXED + ["icol", "rocolbase"])
def test_contains_and_count(tt, kind):
    x = tt.make(kind, [1, "a", None, 1])
    assert 1 in x and None in x and "b" not in x
    assert x.contains("a") is True and x.contains(2.0) is False
    assert x.count(1) == 2 and x.count("zz") == 0
    with pytest.raises(TypeError, match="^unknown variant type$"):
        {} in x


# ---- CollectionBase and ReadOnlyCollectionBase ----------------------------------------------

def test_collection_base_uses_the_ilist_delegates(clr, tt):
    x = tt.make("colbase", [1, 2, 3])
    clr.standin.clear_log()
    assert len(x) == 3 and x[1] == 2 and x[1:] == [2, 3] and x.pop() == 3
    hosts = {c.rsplit(".", 1)[0] for c in clr.standin.call_log()}
    assert hosts == {LIST, ICOL}


def test_read_only_collection_base_uses_the_icollection_delegates(clr, tt):
    x = tt.make("rocolbase", [1, 2])
    clr.standin.clear_log()
    assert len(x) == 2 and 2 in x and x.count(2) == 1
    assert {c.rsplit(".", 1)[0] for c in clr.standin.call_log()} == {ICOL}
    with pytest.raises(TypeError, match="not subscriptable"):
        x[0]
    assert not hasattr(x, "append")


# ---- elements -------------------------------------------------------------------------------

def test_null_elements_read_as_none_everywhere(tt):
    x = tt.make("ilist", [None, 1, None])
    assert list(x) == [None, 1, None]
    assert x[0] is None and x[:] == [None, 1, None] and x * 1 == [None, 1, None]
    assert x.pop() is None


def test_dotnet_elements_come_back_as_wrappers(clr, tt):
    h = clr.new("Zorvik.Gis.TestBase", text="thing")
    item = tt.wrap(tt.TestBase, h)
    x = tt.make("ilist", [item, 1])
    got = x[0]
    assert type(got) is tt.TestBase and str(got) == "thing"
    assert tt.handle(got) != h


def test_delegate_errors_propagate(clr, tt):
    x = tt.make("ilist", [1, 2])
    for member, operation in [
        ("SqGetItem", lambda: x[0]),
        ("SqGetItemNoCheck", lambda: x[:]),
        ("Pop", lambda: x.pop()),
        ("MpRemoveItems", lambda: x.__delitem__(slice(None))),
        ("Sort", lambda: x.sort()),
    ]:
        clr.standin.set_throw(LIST, member, "System.InvalidOperationException", "broken")
        with pytest.raises(RuntimeError, match=r"^Proxy error\(System.InvalidOperationException\): broken$"):
            operation()
    clr.standin.set_throw(ICOL, "SqLength", "System.InvalidOperationException", "no length")
    with pytest.raises(RuntimeError, match="no length"):
        len(x)
    with pytest.raises(RuntimeError, match="no length"):
        x + []
