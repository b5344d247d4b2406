"""The type model and its tools: the validator accepts the model and rejects transcription faults,
and the generator refuses an invalid model and rewrites only what changed."""

import json
import os
import shutil
import subprocess
import sys

import pytest

from support import MODEL, ROOT, VALIDATE

GENERATE = os.path.join(ROOT, "tools", "generate.py")


def run(*args):
    return subprocess.run([sys.executable] + list(args), capture_output=True, text=True)


@pytest.fixture
def model_copy(tmp_path):
    path = tmp_path / "model"
    shutil.copytree(MODEL, path)
    return path


def edit_generic(path, change):
    f = path / "generic.json"
    data = json.loads(f.read_text())
    change(data)
    f.write_text(json.dumps(data, indent=1))


def test_model_is_valid():
    r = run(VALIDATE, "--model", MODEL)
    assert r.returncode == 0, r.stderr


def drop_type(name):
    return lambda d: d["types"].remove(name)


def swap_types(a, b):
    def change(d):
        i, j = d["types"].index(a), d["types"].index(b)
        d["types"][i], d["types"][j] = b, a
    return change


def retype_callback(index, kind):
    def change(d):
        d["callback_table"][index][0] = kind
    return change


def drop_reduced_hash(kind, h):
    def change(d):
        for group in d["reduced_hosts"]:
            if group["kind"] == kind and h in group["hashes"]:
                group["hashes"].remove(h)
    return change


def set_kind(kind, key, value):
    def change(d):
        for k in d["kinds"]:
            if k["kind"] == kind:
                k[key] = value
    return change


@pytest.mark.parametrize("change, expected", [
    (drop_type("_IterWrapper_44B4EBA9"), "Iter types: 52, expected 53"),
    (drop_type("_IterableWrapper_BC7FD20C"), "generic types: 107, expected 108"),
    (retype_callback(19, "pylist"), "pyiter callback tables: 14, expected 15"),
    (swap_types("_IterWrapper_62BB5C86", "_IterWrapper_62BB5C86"), None),
    (drop_reduced_hash("IRoCol", "E66332DD"), "IRoCol hosts: 21, expected 22"),
    (drop_reduced_hash("Iterable", "458F1F42"), "aggregate host states: 122, expected 123"),
    (set_kind("Iter", "data_delegates", ["MoveNext", "Reset"]), "delegates of a full Iter host: 6, expected 5"),
    (set_kind("Iterable", "interop_stem", "Enumerables"), "interop type of Iterable 62BB5C86"),
    (lambda d: d["elements"][0].update(hash="049d6e78"), "not 8 upper-case hex digits"),
    (lambda d: d["extra_interfaces"].pop("_ArrayWrapper_62BB5C86"), "types with extra interfaces: 10, expected 11"),
    (lambda d: d["converters"]["iterable"].remove("D5792BD7"), "enumerable argument converters: 9, expected 10"),
    (lambda d: d["reduced_hosts"][0]["binds"].insert(0, "btp_TypeOf"), "binds btp_IsAssignable only"),
])
def test_validator_rejects_faults(model_copy, change, expected):
    edit_generic(model_copy, change)
    r = run(VALIDATE, "--model", str(model_copy))
    if expected is None:
        assert r.returncode == 0, r.stderr
    else:
        assert r.returncode == 1
        assert expected in r.stderr


def edit_kind(kind, change):
    def edit(d):
        (entry,) = [k for k in d["kinds"] if k["kind"] == kind]
        change(entry)
    return edit


def set_method(kind, name, flags=None, fragment=None):
    def change(entry):
        (row,) = [r for r in entry["methods"] if r[0] == name]
        row[1:] = [flags or row[1], fragment or row[2]]
    return edit_kind(kind, change)


def swap_rows(i, j):
    def change(d):
        t = d["callback_table"]
        t[i], t[j] = t[j], t[i]
    return change


# Transcription faults in the surface tables, converters, exports and callback tables, each with
# the line that names it.
@pytest.mark.parametrize("change, expected", [
    (set_method("List", "sort", flags="V"), "kind List: method sort has flags V, expected VK"),
    (set_method("IList", "append", fragment="ilist"), "kind IList: entries of other kinds' functions"),
    (set_method("IList", "count", fragment="icol"), "kind IList: entries of other kinds' functions"),
    (set_method("IRoList", "copy", fragment="irocol"), "IRoList: surface functions"),
    (edit_kind("Array", lambda k: k["methods"].pop()), "Array method entries: 12, expected 13"),
    (edit_kind("IRoCol", lambda k: k["methods"].reverse()), "kind IRoCol: methods ['contains', 'copy', 'count']"),
    (edit_kind("IRoList", lambda k: k["sequence"].update(sq_ass_item="irolist")), "kind IRoList: sequence slots"),
    (edit_kind("Array", lambda k: k["sequence"].update(sq_inplace_concat="array")), "kind Array: sequence slots"),
    (edit_kind("ICol", lambda k: k.update(mapping={"mp_length": "icol", "mp_subscript": "icol"})),
     "kind ICol: mapping slots ['mp_length', 'mp_subscript'], expected None"),
    (edit_kind("IRoList", lambda k: k["mapping"].update(mp_ass_subscript="irolist")), "kind IRoList: mapping slots"),
    (edit_kind("IRoList", lambda k: k.update(mapping=None)), "kind IRoList: mapping slots None"),
    (edit_kind("IList", lambda k: k["mapping"].update(mp_length="ilist")),
     "kind IList: the mapping length is not the sequence length function"),
    (edit_kind("IRoList", lambda k: k.update(length="irolist")), "kind IRoList: entries of other kinds' functions"),
    (edit_kind("IRoList", lambda k: k["sequence"].update(sq_length="irolist")), "kind IRoList: entries of other"),
    (edit_kind("Array", lambda k: k.update(length="irocol")), "kind Array: length takes a irocol function, which is"
                                                                " not in its chain"),
    (edit_kind("List", lambda k: k.update(sequence=dict(reversed(list(k["sequence"].items()))))),
     "kind List: sequence slots not in table order"),
    (set_kind("Array", "joined", False), "generic types joining later: 11, expected 0"),
    (lambda d: d["converters"]["array"].remove("FCB07591"), "array argument converters: 11, expected 12"),
    (lambda d: d["converters"]["array"].remove("FCB07591"), "pylist element hashes differ by ['FCB07591']"),
    (lambda d: d["converters"]["array"].remove("FCB07591"),
     "PyHost_gn_Array_FCB07591: a reduced host binding btp_IsAssignable serves no converter"),
    (lambda d: d["converters"]["irolist"].remove("049D6E78"), "pyseq element hashes differ by ['049D6E78']"),
    (lambda d: d["converters"]["irolist"].remove("62BB5C86"), "element 6A7336E5: the irolist converter of 62BB5C86 "
                                                              "is not in the model"),
    (lambda d: d["converters"]["irolist"].append("D47525FD"),
     "irolist converter D47525FD: its host does not bind btp_IsAssignable"),
    (lambda d: d["converters"]["list"].remove("CBE911FC"),
     "list converters with their own type: ['4D0B07CE', '62BB5C86', '9DFEBCC6', 'A7B36481'], expected"),
    (lambda d: d["exports"]["irolist"].remove("BCCDDA91"),
     "PyHost_gn_IRoList_BCCDDA91: a data-only host that no type or export uses"),
    (lambda d: d["exports"]["irolist"].append("E66332DD"), "exports irolist E66332DD: no IRoList host"),
    (lambda d: d["exports"]["irocol"].append("604FE355"), "read-only collection surfaces kept private: []"),
    (lambda d: d["exports"]["irocol_members"].remove("B9CAA82D"),
     "_IReadOnlyColWrapper_B9CAA82D: its type places the whole surface, but B9CAA82D is no irocol member"),
    (drop_reduced_hash("ICol", "AAA43266"), "PyHost_gn_IList_AAA43266: takes icol functions, but no icol host"),
    (drop_reduced_hash("IRoCol", "D47525FD"), "PyHost_gn_IRoList_D47525FD: takes irocol functions"),
    (swap_rows(0, 1), "callback tables of 62BB5C86: pyiter table before the pylist table"),
    (swap_rows(27, 28), "callback tables of 1BA766B5: pylist table before the pyiter table"),
    (swap_rows(34, 35), "pyseq tables not in the hash order of the tables before them"),
    (swap_rows(33, 34), "pyseq tables do not close the callback table"),
])
def test_validator_rejects_surface_faults(model_copy, change, expected):
    edit_generic(model_copy, change)
    r = run(VALIDATE, "--model", str(model_copy))
    assert r.returncode == 1
    assert expected in r.stderr, r.stderr


# Entries the loader refuses before any count is checked.
@pytest.mark.parametrize("change, expected", [
    (set_method("List", "pop", flags="VARARGS"), "kind List: method pop: unknown flags 'VARARGS'"),
    (set_method("ICol", "copy", fragment="iterable"), "kind ICol: method copy: unknown fragment 'iterable'"),
    (edit_kind("IList", lambda k: k["methods"].append(["sort", "VK"])), "is not [name, flags, fragment]"),
    (edit_kind("Array", lambda k: k["sequence"].update(sq_slice="array")), "kind Array sequence: unknown slot"),
    (edit_kind("IRoList", lambda k: k["mapping"].update(sq_item="irolist")), "kind IRoList mapping: unknown slot"),
    (edit_kind("IRoCol", lambda k: k.update(length="irocol_length")), "kind IRoCol length: unknown fragment"),
    (edit_kind("ICol", lambda k: k.pop("length")), "kind ICol: missing 'length'"),
    (lambda d: d["converters"].update(ilist=["AAA43266"]), "converters of unknown kind ilist"),
    (lambda d: d["exports"].update(irocol_length=[]), "exports must hold exactly irolist, irocol, irocol_members"),
])
def test_loader_refuses_unknown_surface_entries(model_copy, change, expected):
    edit_generic(model_copy, change)
    r = run(VALIDATE, "--model", str(model_copy))
    assert r.returncode == 1
    assert "model error: model: generic.json: " in r.stderr and expected in r.stderr, r.stderr


def test_validator_checks_the_namespace_files(model_copy):
    f = model_copy / "common.json"
    data = json.loads(f.read_text())
    next(t for t in data["types"] if t["name"] == "Coordinate")["interop_hash"] = "62BB5C87"
    f.write_text(json.dumps(data))
    r = run(VALIDATE, "--model", str(model_copy))
    assert r.returncode == 1
    assert "element 62BB5C86: element hash differs from the interop hash 62BB5C87" in r.stderr
    assert "Zorvik.Gis.Common.Coordinate: interop type WrpNs_Zorvik.WrpNs_Gis.WrpNs_Common.WrpCs_Coordina_62BB5C87" \
        in r.stderr


def test_generator_refuses_an_invalid_model(model_copy, tmp_path):
    edit_generic(model_copy, drop_type("_IterWrapper_44B4EBA9"))
    out = tmp_path / "out"
    r = run(GENERATE, "--model", str(model_copy), "--out", str(out))
    assert r.returncode == 1 and "model error" in r.stderr
    assert not out.exists()


def test_generator_rewrites_only_what_changed(model_copy, tmp_path):
    out = tmp_path / "out"
    first = run(GENERATE, "--model", str(model_copy), "--out", str(out))
    assert first.returncode == 0, first.stderr
    second = run(GENERATE, "--model", str(model_copy), "--out", str(out))
    assert second.stdout.strip().endswith("(0 rewritten)")
    edit_generic(model_copy, lambda d: d["extra_interfaces"]["_ListWrapper_9DFEBCC6"].clear())
    third = run(GENERATE, "--model", str(model_copy), "--out", str(out))
    assert third.stdout.strip().endswith("(1 rewritten)")  # only the module init lists interface sets
    header = (out / "generated" / "generic" / "gn_62BB5C86.cpp").read_text().splitlines()[0]
    assert header.startswith("// Generated by tools/generate.py from model/generic.json")


def test_generated_output_layout(model_copy, tmp_path):
    out = tmp_path / "out"
    r = run(GENERATE, "--model", str(model_copy), "--out", str(out))
    assert r.returncode == 0, r.stderr
    generated = out / "generated"
    # Namespace folders nest as the namespaces do; the root namespace has gis/.
    assert (generated / "common" / "formats" / "dbase" / "dbase.h").is_file()
    assert (generated / "common" / "formats" / "dbase" / "DBaseField.cpp").is_file()
    assert (generated / "gis" / "gis.h").is_file()
    assert not [p.name for p in generated.iterdir() if "." in p.name and p.is_dir()]
    files = [p for p in generated.rglob("*") if p.is_file()]
    assert len(files) > 100
    for p in files:
        lines = p.read_text().split("\n")
        assert lines[0].startswith("// Generated by tools/generate.py from model/"), p
        assert max(len(line) for line in lines) <= 120, p


def test_generator_refuses_a_line_it_cannot_wrap(model_copy, tmp_path):
    f = model_copy / "gis.json"
    data = json.loads(f.read_text())
    # Symbols of a type this long pass 120 columns on their own.
    data["types"].append({"name": "Z" * 110, "kind": "class", "wrapper_hash": "0123ABCD",
                          "interop_hash": "0123ABCE", "minimal": True})
    f.write_text(json.dumps(data))
    assert run(VALIDATE, "--model", str(model_copy)).returncode == 0
    out = tmp_path / "out"
    r = run(GENERATE, "--model", str(model_copy), "--out", str(out))
    assert r.returncode == 1
    assert "columns, more than 120" in r.stderr
    assert not out.exists()


def test_validator_reads_its_counts_from_the_model(model_copy):
    f = model_copy / "counts.json"
    counts = json.loads(f.read_text())
    counts["hosts_per_kind"]["Iter"] = 54
    del counts["axis_hash"]
    f.write_text(json.dumps(counts))
    r = run(VALIDATE, "--model", str(model_copy))
    assert r.returncode == 1
    assert "counts.json: missing 'axis_hash'" in r.stderr
    counts["axis_hash"] = "5AAC0041"
    f.write_text(json.dumps(counts))
    r = run(VALIDATE, "--model", str(model_copy))
    assert r.returncode == 1
    assert "Iter hosts: 53, expected 54" in r.stderr
