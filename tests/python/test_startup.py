"""Start-up of zorvik.gis: sibling version checks and capsules, the CLR host start, the failure
codes with their inner exceptions, repeated imports, the version attributes and the hook dirs."""

import os

import pytest

from support import EXCHANGE, variant_runtime

OBJECT = "Zorvik.WrpGen.Interop.ObjectHost"
MISSING_CODE = -2146233069
OUTER = "One or more errors occurred while loading the module 'zorvik.gis' (%d)"
DEP = "Unable to import module dependencies. Cannot import the %s module. "


def binding_message(type_name, member, code):
    return ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Gis)' type, an error occurred - "
            "Method '%s' not found (error=%d)" % (type_name, member, code))


def assert_failed(chain, code, inner_type, inner_msg, exact=True):
    """Outer ImportError with `code`, whose cause and context is the inner exception."""
    assert chain is not None, "the import succeeded"
    assert chain[0]["type"] == "ImportError"
    assert chain[0]["msg"] == OUTER % code
    assert chain[0]["cause_is_context"]
    assert len(chain) >= 2
    assert chain[1]["type"] == inner_type
    if exact:
        assert chain[1]["msg"] == inner_msg
    else:
        assert inner_msg in chain[1]["msg"]


def test_import_succeeds_against_the_standin(import_chain):
    assert import_chain() is None


SIBLING_VERSION_CASES = [
    # (env, code, inner message)
    ({"ZORVIK_STANDIN_QUENBY_VERSION": "24.5.2.9"}, -1009,
     DEP % ("zorvik.quenby",) + "The zorvik.quenby module found has a version ('24.5.2.9') that is lower than "
     "the referenced version of that module ('24.5.3.0')."),
    ({"ZORVIK_STANDIN_SENDOR_THRESHOLD": "24.5.3.1"}, -1009,
     DEP % ("zorvik.sendor",) + "The installed version of the module ('24.5.3.0') is not compatible with the "
     "referenced vesion of the module ('24.5.3.0'). The installed version of the module is not compatible with the "
     "module versions < '24.5.3.1'. Update dendend module 'zorvik.gis' to a latest version."),
    ({"ZORVIK_STANDIN_RAVLO_VERSION": "missing"}, -1009,
     DEP % ("zorvik.ravlo",) + "The zorvik.ravlo module found does not have 'VERSION' attribute to check "
     "version compatibility."),
    ({"ZORVIK_STANDIN_QUENBY_THRESHOLD": "missing"}, -1009,
     DEP % ("zorvik.quenby",) + "The zorvik.quenby module found does not have 'BACKWARD_COMPATIBILITY_THRESHOLD' "
     "attribute to check version compatibility."),
    ({"ZORVIK_STANDIN_MOSSIK_VERSION": "24.5.2.9"}, -1008,
     DEP % ("zorvik.mossik",) + "The zorvik.mossik module found has a version ('24.5.2.9') that is lower than "
     "the referenced version of that module ('24.5.3.0')."),
    ({"ZORVIK_STANDIN_MOSSIK_THRESHOLD": "24.6.0.0"}, -1008,
     DEP % ("zorvik.mossik",) + "The installed version of the module ('24.5.3.0') is not compatible with the "
     "referenced vesion of the module ('24.5.3.0'). The installed version of the module is not compatible with the "
     "module versions < '24.6.0.0'. Update dendend module 'zorvik.gis' to a latest version."),
]


@pytest.mark.parametrize("env, code, message", SIBLING_VERSION_CASES)
def test_sibling_version_rule(import_chain, env, code, message):
    assert_failed(import_chain(env), code, "ImportError", message)


def test_sibling_at_the_referenced_version_and_threshold_is_accepted(import_chain):
    env = {}
    for name in ("QUENBY", "SENDOR", "RAVLO", "MOSSIK"):
        env["ZORVIK_STANDIN_%s_VERSION" % name] = "24.5.3.0"
        env["ZORVIK_STANDIN_%s_THRESHOLD" % name] = "24.5.3.0"
    assert import_chain(env) is None


def test_newer_sibling_with_older_threshold_is_accepted(import_chain):
    assert import_chain({"ZORVIK_STANDIN_SENDOR_VERSION": "30.0.0.0",
                         "ZORVIK_STANDIN_SENDOR_THRESHOLD": "1.0.0.0"}) is None


@pytest.mark.parametrize("kind", ["bogus", "small"])
@pytest.mark.parametrize("attr, sibling, code", [
    ("VERSION", "QUENBY", -1009),
    ("THRESHOLD", "RAVLO", -1009),
    ("VERSION", "MOSSIK", -1008),
    ("THRESHOLD", "MOSSIK", -1008),
])
def test_version_attribute_of_another_layout_counts_as_missing(import_chain, kind, attr, sibling, code):
    name = "zorvik." + sibling.lower()
    missing = "VERSION" if attr == "VERSION" else "BACKWARD_COMPATIBILITY_THRESHOLD"
    message = DEP % (name,) + "The %s module found does not have '%s' attribute to check version compatibility." % (
        name, missing)
    assert_failed(import_chain({"ZORVIK_STANDIN_%s_%s" % (sibling, attr): kind}), code, "ImportError", message)


@pytest.mark.parametrize("capsule, code", [
    ("zorvik.quenby._C_APIT_Pen", -1009),
    ("zorvik.quenby.drawing2d._C_APIT_Matrix", -1009),
    ("zorvik.sendor._C_APIT_Type", -1009),
    ("zorvik.ravlo._C_APIT_FileAccess", -1009),
    ("zorvik.mossik._C_APIF", -1008),
])
def test_missing_capsule(import_chain, capsule, code):
    chain = import_chain({"ZORVIK_STANDIN_HIDE_CAPSULES": capsule})
    assert_failed(chain, code, "ImportError", "can't import capsule '%s'" % capsule)
    # The capsule import error is the cause (and context) of the capsule message.
    assert chain[1]["cause_is_context"]
    assert len(chain) == 3


def test_unimportable_sibling(import_chain, tmp_path):
    # A module zorvik.ravlo that raises while it is imported, found before the stand-in's.
    pkg = tmp_path / "zorvik"
    pkg.mkdir()
    (pkg / "ravlo.py").write_text("raise RuntimeError('ravlo is broken')\n")
    chain = import_chain(path_first=str(tmp_path))
    assert_failed(chain, -1009, "ImportError",
                  DEP % ("zorvik.ravlo",) + "The module not found or errors occurred while initializing it.")
    assert chain[2] == {"type": "RuntimeError", "msg": "ravlo is broken", "cause_is_context": False}


@pytest.mark.parametrize("missing, type_name, member, code", [
    ("%s:FreePendingArgs" % EXCHANGE, EXCHANGE, "FreePendingArgs", MISSING_CODE),
    ("%s:GetTypeName=-5" % EXCHANGE, EXCHANGE, "GetTypeName", -5),
    ("%s:SetPyStrBuilderCallback;%s:SetPyUnraisableStrBuilderCallback" % (EXCHANGE, EXCHANGE), EXCHANGE,
     "SetPyUnraisableStrBuilderCallback", MISSING_CODE),
    ("%s:Dispose" % OBJECT, OBJECT, "Dispose", MISSING_CODE),
    ("%s:ToStringOfObj=7" % OBJECT, OBJECT, "ToStringOfObj", 7),
])
def test_missing_bridge_delegate(import_chain, missing, type_name, member, code):
    chain = import_chain({"ZORVIK_STANDIN_MISSING": missing})
    assert_failed(chain, -1007, "TypeError", binding_message(type_name, member, code))


@pytest.mark.parametrize("runtime, text", [
    ("empty", "DynamicLibrary::load"),
    ("no_is_domain_initialized", "No such symbol: coreclr_wrap_is_domain_initialized"),
    ("no_load", "No such symbol: coreclr_wrap_load"),
    ("load_fails", "init coreclr wap"),
    ("init_fails", "coreclr_initialize failed (0x"),
])
def test_host_start_failure(import_chain, tmp_path, runtime, text):
    root = str(tmp_path) if runtime == "empty" else variant_runtime(runtime)
    chain = import_chain({"NETCORE_WRAPPER_NETCORE_DIR_zorvik": root})
    assert_failed(chain, -1007, "ImportError", text, exact=(runtime != "init_fails"))
    assert len(chain) == 2


def test_services_start_after_every_callback(run_scenario):
    r = run_scenario("services_start")
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    assert lines[0] == "True []"
    assert lines[1] == str([
        "SetExceptionCallback", "SetCatchAndClearErrorCallback", "SetU16StrBuilderCallback",
        "SetPyStrBuilderCallback", "SetPyUnraisableStrBuilderCallback", "SetPyObjApiCallbacks",
        "SetPyStaticCallbacks", "SetPyGenericCallbacks", "SetPyBytesBuilderCallback"])


def test_repeated_import_after_a_bridge_failure_binds_again(import_chain):
    # The first attempt fails on a missing ExchangeHost delegate; the second one, with the delegate
    # back, runs the whole chain again and succeeds.
    first, second = import_chain(attempts=2, missing_on_first=[EXCHANGE, "InitServices"])
    assert_failed(first, -1007, "TypeError", binding_message(EXCHANGE, "InitServices", MISSING_CODE))
    assert second is None


def test_repeated_import_after_an_object_host_failure_fails_the_same(import_chain):
    first, second = import_chain({"ZORVIK_STANDIN_MISSING": "%s:GetObjType" % OBJECT}, attempts=2)
    assert first == second
    assert_failed(first, -1007, "TypeError", binding_message(OBJECT, "GetObjType", MISSING_CODE))


@pytest.mark.parametrize("env", [
    {"ZORVIK_STANDIN_QUENBY_VERSION": "1.0.0.0"},
    {"NETCORE_WRAPPER_NETCORE_DIR_zorvik": variant_runtime("load_fails")},
])
def test_repeated_import_after_a_start_failure_fails_the_same(import_chain, env):
    first, second = import_chain(env, attempts=2)
    assert first is not None
    assert first == second


def test_failed_import_leaves_the_process_running(run_scenario, tmp_path):
    r = run_scenario("failed_import", env={"NETCORE_WRAPPER_NETCORE_DIR_zorvik": str(tmp_path)})
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == ["failed " + OUTER % -1007, "False"]


# ---- the module as imported -----------------------------------------------------------------

def test_module_contents(clr):
    gis = clr.gis
    assert gis.__name__ == "zorvik.gis"
    assert gis.__doc__ is None
    assert gis._ModuleVersionType.__name__ == "_ModuleVersionType"
    assert type(gis.VERSION) is gis._ModuleVersionType
    assert gis._FieldDescrType.__name__ == "_FieldDescrType"
    assert gis._MixMethodDescrType.__name__ == "_MixMethodDescrType"
    import sys
    import zorvik.gis._wrpgen._generic
    import zorvik.gis._wrpgen._interop
    assert sys.modules["zorvik.gis._wrpgen"] is gis._wrpgen
    assert gis._wrpgen._interop is sys.modules["zorvik.gis._wrpgen._interop"]
    assert gis._wrpgen._generic is sys.modules["zorvik.gis._wrpgen._generic"]
    assert gis.get_pyinstaller_hook_dirs.__doc__ == (
        "Function required by PyInstaller. Returns paths to module\nPyInstaller hooks. Not intended to be called "
        "explicitly.\n\n")


def test_pyinstaller_hook_dirs(clr):
    dirs = clr.gis.get_pyinstaller_hook_dirs()
    here = os.path.dirname(clr.gis.__file__)
    assert dirs == [os.path.join(here, "__pyinstaller")] + [
        os.path.join(here, name, "__pyinstaller") for name in ("gis", "quenby", "sendor", "ravlo", "mossik", "tarnel")]
    with pytest.raises(TypeError):
        clr.gis.get_pyinstaller_hook_dirs(1)
