"""Field, static, instance and mixed method descriptors and the method objects they hand out.

DescrOwner carries: counter / undocumented (static fields), _type_of (static, no arguments),
_cast_to (static, one argument), get_type (instance, no arguments), _cast_from (instance, one
argument), combine (instance, arguments and keywords), is_equivalent (mixed). DescrDerived derives
from DescrOwner; DescrOther is unrelated."""

import gc
import re
import sys
import weakref

import pytest

OWNER = "zorvik.gis._testtypes.DescrOwner"
OTHER = "zorvik.gis._testtypes.DescrOther"


@pytest.fixture
def owner(tt):
    return tt.DescrOwner


def raises(error, message, fn, *args, **kwargs):
    with pytest.raises(error) as e:
        fn(*args, **kwargs)
    assert str(e.value) == message


def test_types(tt):
    for attr, name in [("FieldDescrType", "_FieldDescrType"), ("MixMethodDescrType", "_MixMethodDescrType"),
                       ("InstanceMethodDescrType", "_InstanceMethodDescrType"),
                       ("StaticMethodDescrType", "_StaticMethodDescrType"), ("MethodObjectType", "_MethodObjectType")]:
        t = getattr(tt, attr)
        assert t.__module__ == "zorvik.gis" and t.__name__ == name
        with pytest.raises(TypeError, match="not an acceptable base type"):
            type("Sub", (t,), {})
    assert type(tt.DescrOwner.__dict__["counter"]) is tt.FieldDescrType
    assert type(tt.DescrOwner.__dict__["is_equivalent"]) is tt.MixMethodDescrType
    assert type(tt.DescrOwner.__dict__["get_type"]) is tt.InstanceMethodDescrType
    assert type(tt.DescrOwner.__dict__["_type_of"]) is tt.StaticMethodDescrType
    assert gc.is_tracked(tt.DescrOwner.__dict__["counter"]) and gc.is_tracked(tt.DescrOwner._type_of)


# ---- static fields ----

def test_static_field_runs_the_static_getter_on_class_and_instance(owner, tt):
    first = owner.counter
    second = tt.DescrDerived().counter
    assert first[1] == second[1] == "closure"
    assert second[0] == first[0] + 1 and first is not second


def test_static_field_is_read_only(owner):
    with pytest.raises(AttributeError):
        owner().counter = 1
    with pytest.raises(TypeError):
        owner.counter = 1


def test_field_descriptor_needs_a_type(owner):
    d = owner.__dict__["counter"]
    raises(TypeError, "descriptor 'counter' needs a type, not 'int', as arg 2", d.__get__, None, 5)
    assert d.__get__(owner())[1] == "closure"  # a direct call without a type takes the instance's


def test_field_doc_and_repr(owner):
    d = owner.__dict__["counter"]
    assert d.__doc__ == "Number of reads."
    assert owner.__dict__["undocumented"].__doc__ is None
    assert repr(d) == "<attribute 'counter' of '%s' objects>" % OWNER


# ---- static methods ----

def test_static_method_is_one_object_for_class_and_instances(owner, tt):
    m = owner._type_of
    assert owner()._type_of is m and tt.DescrDerived._type_of is m
    assert m() == ("type_of", None)
    assert owner._cast_to(5) == ("cast_to", None, 5)


@pytest.mark.parametrize("call, message", [
    (lambda o: o._type_of(1), "_type_of() takes no arguments (1 given)"),
    (lambda o: o._type_of(k=1), "_type_of() takes no keyword arguments"),
    (lambda o: o._cast_to(), "_cast_to() takes exactly one argument (0 given)"),
    (lambda o: o._cast_to(1, 2), "_cast_to() takes exactly one argument (2 given)"),
    (lambda o: o._cast_to(1, k=2), "_cast_to() takes no keyword arguments"),
])
def test_static_method_argument_checks(owner, call, message):
    raises(TypeError, message, call, owner)
    raises(TypeError, message, call, owner())


def test_static_method_descriptor_needs_a_type(owner):
    d = owner.__dict__["_cast_to"]
    raises(TypeError, "descriptor '_cast_to' needs a type, not 'str', as arg 2", d.__get__, None, "x")
    assert repr(d) == "<method '_cast_to' of '%s' objects>" % OWNER
    assert repr(owner._type_of) == "<extension method _type_of of %s objects>" % OWNER
    assert owner._type_of.__doc__ == "The type." and owner._cast_to.__doc__ is None


# ---- instance methods ----

def test_bound_instance_methods(owner, tt):
    obj = owner()
    assert obj.get_type()[:2] == ("get_type", obj)
    assert obj._cast_from(3) == ("cast_from", obj, 3)
    assert obj.combine(1, 2, k=3) == ("instance", obj, (1, 2), {"k": 3})
    derived = tt.DescrDerived()
    assert derived.get_type()[:2] == ("get_type", derived)


def test_unbound_instance_methods(owner, tt):
    obj = tt.DescrDerived()
    assert owner.get_type(obj) == ("get_type", obj, True)
    assert owner._cast_from(obj, 3) == ("cast_from", obj, 3)
    assert owner.combine(obj, 1, k=2) == ("instance", obj, (1,), {"k": 2})
    assert owner.get_type is not owner.get_type  # a new method object per class access


NOT_APPLY = "descriptor '%s' for '" + OWNER + "' objects doesn't apply to a '" + OTHER + "' object"


@pytest.mark.parametrize("call, message", [
    (lambda o, t: o.get_type(), "unbound method get_type() needs a 'self' argument"),
    (lambda o, t: o.combine(), "unbound method combine() needs a 'self' argument"),
    (lambda o, t: o.get_type(t.DescrOther()), NOT_APPLY % "get_type"),
    (lambda o, t: o._cast_from(t.DescrOther(), 1), NOT_APPLY % "_cast_from"),
    (lambda o, t: o.combine(5), "descriptor 'combine' for '" + OWNER + "' objects doesn't apply to a 'int' object"),
    (lambda o, t: o.get_type(o(), 1), "get_type() takes no arguments (1 given)"),
    (lambda o, t: o.get_type(o(), k=1), "get_type() takes no keyword arguments"),
    (lambda o, t: o._cast_from(o()), "_cast_from() takes exactly one argument (0 given)"),
    (lambda o, t: o._cast_from(o(), 1, 2), "_cast_from() takes exactly one argument (2 given)"),
    (lambda o, t: o._cast_from(o(), 1, k=2), "_cast_from() takes no keyword arguments"),
    (lambda o, t: o().get_type(1), "get_type() takes no arguments (1 given)"),
    (lambda o, t: o()._cast_from(), "_cast_from() takes exactly one argument (0 given)"),
])
def test_instance_method_argument_checks(owner, tt, call, message):
    raises(TypeError, message, call, owner, tt)


def test_instance_descriptor_refuses_foreign_instances(owner, tt):
    d = owner.__dict__["get_type"]
    raises(TypeError, NOT_APPLY % "get_type", d.__get__, tt.DescrOther(), tt.DescrOther)
    raises(TypeError, "descriptor 'get_type' needs a type, not 'int', as arg 2", d.__get__, None, 1)


def test_method_object_repr_and_doc(owner):
    obj = owner()
    bound = obj.get_type
    assert re.fullmatch(r"<extension method get_type of %s object at 0x[0-9a-f]+>" % re.escape(OWNER), repr(bound))
    assert ("%x" % id(obj)) in repr(bound)
    assert repr(owner.get_type) == "<extension method get_type of %s objects>" % OWNER
    assert repr(owner.__dict__["get_type"]) == "<method 'get_type' of '%s' objects>" % OWNER
    assert bound.__doc__ == "Instance type." and owner.__dict__["get_type"].__doc__ == "Instance type."


def test_method_objects_compare_by_self_and_function(owner):
    a, b = owner(), owner()
    assert a.get_type == a.get_type and hash(a.get_type) == hash(a.get_type)
    assert a.get_type != b.get_type
    assert a.get_type != a._cast_from
    assert owner.get_type == owner.get_type and hash(owner.get_type) == hash(owner.get_type)
    assert (a.get_type == 5) is False and (a.get_type != 5) is True
    with pytest.raises(TypeError):
        a.get_type < a.get_type


def test_method_objects_hold_their_instance_and_support_weak_references(owner):
    obj = owner()
    before = sys.getrefcount(obj)
    m = obj.get_type
    assert sys.getrefcount(obj) == before + 1
    ref = weakref.ref(m)
    assert ref() is m
    del m
    assert ref() is None and sys.getrefcount(obj) == before


# ---- mixed methods ----

def test_mixed_method_static_on_the_class_instance_on_instances(owner, tt):
    assert owner.is_equivalent(1, a=2) == ("static", None, (1,), {"a": 2})
    assert owner.is_equivalent is owner.is_equivalent is tt.DescrDerived.is_equivalent
    obj = owner()
    assert obj.is_equivalent(1) == ("instance", obj, (1,), {})
    derived = tt.DescrDerived()
    assert derived.is_equivalent() == ("instance", derived, (), {})
    assert obj.is_equivalent is not obj.is_equivalent


def test_mixed_descriptor_checks(owner, tt):
    d = owner.__dict__["is_equivalent"]
    raises(TypeError, NOT_APPLY % "is_equivalent", d.__get__, tt.DescrOther(), tt.DescrOther)
    raises(TypeError, "descriptor 'is_equivalent' needs a type, not 'int', as arg 2", d.__get__, None, 3)
    assert repr(d) == "<method 'is_equivalent' of '%s' objects>" % OWNER
    assert d.__doc__ == "Equivalence."
    assert owner.is_equivalent.__doc__ == "static form"
