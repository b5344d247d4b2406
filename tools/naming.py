"""Naming rules shared by the model, its validator and the generator."""

import re

HASH_RE = re.compile(r"^[0-9A-F]{8}$")


def is_hash(text):
    return isinstance(text, str) and HASH_RE.match(text) is not None


def snake_case(name):
    """The Python name of a .NET member name.

    Splits before a capital that follows a lower-case letter or a digit, before a capital that is
    followed by a lower-case letter (the end of an acronym), and between a letter and a digit run
    that ends at a capital; acronyms stay together and trailing digits stay attached."""
    out = []
    n = len(name)
    for i, ch in enumerate(name):
        if i > 0:
            prev = name[i - 1]
            nxt = name[i + 1] if i + 1 < n else ""
            split = False
            if ch.isupper() and (prev.islower() or prev.isdigit()):
                split = True
            elif ch.isupper() and prev.isupper() and nxt.islower():
                split = True
            elif ch.isdigit() and prev.isalpha():
                j = i
                while j < n and name[j].isdigit():
                    j += 1
                split = j < n and name[j].isupper()
            if split:
                out.append("_")
        out.append(ch.lower())
    return "".join(out)


def upper_snake_case(name):
    """The Python name of a constant or an enumeration member."""
    return snake_case(name).upper()


def module_of_namespace(namespace):
    """zorvik.gis.<components in lower case> for a .NET namespace Zorvik.Gis.<...>."""
    return ".".join(part.lower() for part in namespace.split("."))


def namespace_key(namespace):
    """The file and directory stem of a namespace: "gis" for the root, else the lower-case
    components after Zorvik.Gis joined by dots."""
    parts = namespace.split(".")
    if parts[:2] != ["Zorvik", "Gis"]:
        raise ValueError("namespace outside Zorvik.Gis: %s" % namespace)
    return "gis" if len(parts) == 2 else ".".join(p.lower() for p in parts[2:])


def namespace_folder(namespace):
    """The folder of a namespace's generated files below generated/: "gis" for the root, else the
    lower-case components after Zorvik.Gis, one folder each ("common/formats/dbase")."""
    return namespace_key(namespace).replace(".", "/")


def class_interop_type(namespace, type_name, interop_hash):
    """WrpNs_<component>... .WrpCs_<first eight characters>_<interop hash>."""
    prefix = ".".join("WrpNs_" + part for part in namespace.split("."))
    return "%s.WrpCs_%s_%s" % (prefix, type_name[:8], interop_hash)


def generic_interop_type(prefix, stem, element_hash):
    return "%s%s_%s" % (prefix, stem, element_hash)
