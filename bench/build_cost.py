#!/usr/bin/python3
"""Build cost of the module: a clean build with every compile and link timed, the module's size,
the machine code per generated member and the import's time per type and per enumeration.

    /usr/bin/python3 bench/build_cost.py DIR [--jobs N] [--targets T...] [--no-build]
                                          [--full-types N] [--full-enums N] [--rounds N]

DIR is configured like the release build of scripts/test.sh (RelWithDebInfo, tests, stand-in,
benchmarks, warnings as errors), with this script as compiler and linker launcher instead of
ccache, then cleaned and built (by default gis and the stand-in: standin_platform,
standin_siblings and standin_bench_interop, which the import figure needs). Every compile and link
records its CPU time (user+sys of the compiler's processes) and wall time in DIR/build_cost.log,
one JSON record a line; the script prints CPU and wall time per target, the longest compiles, the
module's size, the machine code of the generated objects per generated member, and the import of
zorvik.gis (against the benchmark stand-in) per type object and per enumeration. --full-types and
--full-enums project the figures to those counts (by default the full size: 625 and 64).
--no-build reports on the log and build already in DIR."""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOG = "build_cost.log"
RELEASE_OPTIONS = ["-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DZORVIK_SANITIZE=OFF", "-DZORVIK_BUILD_TESTS=ON",
                   "-DZORVIK_BUILD_STANDIN=ON", "-DZORVIK_BUILD_BENCH=ON", "-DZORVIK_WERROR=ON"]
DEFAULT_TARGETS = ["gis", "standin_platform", "standin_siblings", "standin_bench_interop"]
# The figures of the issue that asked for this script: type objects and enumerations at full size.
FULL_TYPES, FULL_ENUMS = 625, 64


# ---- launcher: build_cost.py --record LOG -- compiler args... ----

def record(log, command):
    """Runs `command`, appends its CPU and wall time to `log`, exits with its status."""
    start = time.perf_counter()
    proc = subprocess.Popen(command)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    output = None
    for i, arg in enumerate(command[:-1]):
        if arg == "-o":
            output = os.path.abspath(command[i + 1])
    source = None
    if "-c" in command:
        sources = [a for a in command if re.search(r"\.(c|cc|cpp|cxx)$", a) and not a.startswith("-")]
        source = os.path.abspath(sources[-1]) if sources else None
    entry = {"kind": "compile" if source else "link", "source": source, "output": output,
             "cpu": usage.ru_utime + usage.ru_stime, "wall": wall, "start": time.time() - wall,
             "rss_kb": usage.ru_maxrss}
    with open(log, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")
    code = os.waitstatus_to_exitcode(status)
    return code if code >= 0 else 128 - code


# ---- the build ----

def configure(build, log):
    launcher = ";".join([sys.executable, os.path.abspath(__file__), "--record", log, "--"])
    query = os.path.join(build, ".cmake", "api", "v1", "query", "codemodel-v2")
    os.makedirs(os.path.dirname(query), exist_ok=True)
    open(query, "w").close()
    subprocess.run(["cmake", "-S", REPO, "-B", build, "-DPython3_EXECUTABLE=/usr/bin/python3"] + RELEASE_OPTIONS +
                   ["-DCMAKE_CXX_COMPILER_LAUNCHER=" + launcher, "-DCMAKE_C_COMPILER_LAUNCHER=" + launcher,
                    "-DCMAKE_CXX_LINKER_LAUNCHER=" + launcher, "-DCMAKE_C_LINKER_LAUNCHER=" + launcher],
                   check=True, stdout=subprocess.DEVNULL)


def code_model(build):
    """Target name -> {"objects": dir of its objects, "artifacts": [paths], "deps": [names]}."""
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    index = max(f for f in os.listdir(reply) if f.startswith("index-"))
    with open(os.path.join(reply, index), encoding="utf-8") as f:
        model_file = json.load(f)["reply"]["codemodel-v2"]["jsonFile"]
    with open(os.path.join(reply, model_file), encoding="utf-8") as f:
        cm = json.load(f)
    targets, ids = {}, {}
    for ref in cm["configurations"][0]["targets"]:
        with open(os.path.join(reply, ref["jsonFile"]), encoding="utf-8") as f:
            t = json.load(f)
        ids[t["id"]] = t["name"]
        targets[t["name"]] = {
            "objects": os.path.join(build, t["paths"]["build"], "CMakeFiles", t["name"] + ".dir"),
            "artifacts": [os.path.join(build, a["path"]) for a in t.get("artifacts", [])],
            "deps": [d["id"] for d in t.get("dependencies", [])],
            "sources": [s["path"] for s in t.get("sources", [])]}
    for t in targets.values():
        t["deps"] = [ids[d] for d in t["deps"] if d in ids]
    return targets


def build_targets(build, targets, jobs):
    subprocess.run(["cmake", "--build", build, "--target", "clean"], check=True, stdout=subprocess.DEVNULL)
    start = time.perf_counter()
    proc = subprocess.Popen(["cmake", "--build", build, "-j%d" % jobs, "--target"] + targets,
                            stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    if status != 0:
        raise SystemExit("build failed")
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime


def read_log(log):
    with open(log, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def owner(entry, targets):
    """The target an entry of the log belongs to."""
    out = entry["output"] or ""
    for name, t in targets.items():
        if entry["kind"] == "compile" and out.startswith(t["objects"] + os.sep):
            return name
        if entry["kind"] == "link" and out in t["artifacts"]:
            return name
    return "?"


def seconds(x):
    return "%7.1f" % x


def report_build(build, entries, targets, total):
    per = {}
    for e in entries:
        p = per.setdefault(owner(e, targets), {"cpu": 0.0, "compiles": 0, "start": e["start"], "end": 0.0,
                                               "longest": 0.0})
        p["cpu"] += e["cpu"]
        p["compiles"] += e["kind"] == "compile"
        p["start"] = min(p["start"], e["start"])
        p["end"] = max(p["end"], e["start"] + e["wall"])
        if e["kind"] == "compile":
            p["longest"] = max(p["longest"], e["cpu"])
    compiles = [e for e in entries if e["kind"] == "compile"]
    print("clean build of %s" % build)
    if total:
        print("  whole build: %.1f s wall, %.1f CPU-s (every process of cmake --build)" % total)
    print("  compiles and links: %.1f CPU-s, %d compiles" % (sum(e["cpu"] for e in entries), len(compiles)))
    print("  %-28s %9s %9s %9s %9s" % ("target", "CPU-s", "wall-s", "compiles", "longest"))
    for name, p in sorted(per.items(), key=lambda kv: kv[1]["start"]):
        print("  %-28s %9.1f %9.1f %9d %9.1f" % (name, p["cpu"], p["end"] - p["start"], p["compiles"], p["longest"]))
    print("  (wall-s: first start to last end of the target's compiles and link, which overlap other targets')")
    print("  longest compiles (CPU-s, wall-s):")
    for e in sorted(compiles, key=lambda e: -e["cpu"])[:12]:
        print("    %6.1f %6.1f  %s" % (e["cpu"], e["wall"], os.path.relpath(e["source"], build)
                                        if e["source"].startswith(build) else os.path.relpath(e["source"], REPO)))
    generated = [e for e in compiles if e["source"].startswith(os.path.join(build, "generated") + os.sep)]
    standin = [e for e in generated if os.sep + "standin" + os.sep in e["source"]]
    print("  generated module sources: %d compiles, %.1f CPU-s; generated stand-in sources: %d compiles, "
          "%.1f CPU-s" % (len(generated) - len(standin), sum(e["cpu"] for e in generated if e not in standin),
                          len(standin), sum(e["cpu"] for e in standin)))


# ---- sizes ----

def text_size(path):
    """(.text, size's text: code, read-only data and unwind tables) of an object or library."""
    out = subprocess.run(["size", "-A", path], check=True, capture_output=True, text=True).stdout
    total = 0
    for line in out.splitlines():
        parts = line.split()
        # machine code: .text and the sections the compiler puts functions in (.text.*)
        if parts and (parts[0] == ".text" or parts[0].startswith(".text.")):
            total += int(parts[1])
    berkeley = int(subprocess.run(["size", path], check=True, capture_output=True, text=True).stdout.split()[6])
    return total, berkeley


def generated_members():
    """(delegates of the wrapped types, delegates of the generic hosts, wrapped types, enumerations)
    of the model: every delegate a generated host binds is one generated member."""
    sys.path.insert(0, os.path.join(REPO, "tools"))
    import model as model_mod
    m = model_mod.Model(os.path.join(REPO, "model"))
    wrapped = types = enums = 0
    for t in m.wrapped.values():
        wrapped += len(list(t.delegates()))
        enums += t.kind == "enum"
        types += t.kind != "enum"
    return wrapped, sum(len(h.binds) for h in m.hosts), types, enums


def report_size(build, targets):
    module = [a for a in targets["gis"]["artifacts"] if a.endswith(".so")][0]
    stripped = os.path.join(build, "build_cost_stripped.so")
    subprocess.run(["strip", "-o", stripped, module], check=True)
    size, stripped_size = os.path.getsize(module), os.path.getsize(stripped)
    os.remove(stripped)
    text, berkeley = text_size(module)
    objects = targets["gis_objects"]["objects"]
    core = [0, 0]
    generated = [0, 0]
    for root, _, files in os.walk(objects):
        for f in files:
            if f.endswith(".o"):
                sizes = text_size(os.path.join(root, f))
                into = generated if os.sep + "generated" + os.sep in os.path.join(root, f) else core
                into[0] += sizes[0]
                into[1] += sizes[1]
    wrapped, generic, types, enums = generated_members()
    print("module %s" % os.path.relpath(module, build))
    print("  file %.2f MB, stripped %.2f MB; machine code %.2f MB (size's text: code, read-only data, unwind "
          "tables; .text alone %.2f MB)" % (size / 1e6, stripped_size / 1e6, berkeley / 1e6, text / 1e6))
    print("  objects' machine code: generated %.2f MB (.text %.2f), hand-written core %.2f MB (.text %.2f)" % (
        generated[1] / 1e6, generated[0] / 1e6, core[1] / 1e6, core[0] / 1e6))
    print("  model: %d wrapped types, %d enumerations; %d generated members (delegates of the wrapped types; the "
          "generic hosts bind %d more)" % (types, enums, wrapped, generic))
    print("  %.2f KB machine code per generated member (.text %.2f KB)" % (generated[1] / wrapped / 1e3,
                                                                         generated[0] / wrapped / 1e3))
    return {"stripped": stripped_size, "generated_text": generated[1]}


# ---- import ----

# Run in a fresh process: the import's time, and what the tree holds.
PROBE = r"""
import enum, json, sys, time
t0 = time.perf_counter()
import zorvik.gis
t1 = time.perf_counter()
mods = [m for n, m in list(sys.modules.items()) if n == 'zorvik.gis' or n.startswith('zorvik.gis.')]
types = enums = 0
for m in mods:
    for v in vars(m).values():
        if isinstance(v, type) and v.__module__ == m.__name__:
            if issubclass(v, enum.Enum):
                enums += 1
            else:
                types += 1
print(json.dumps({"import": t1 - t0, "modules": len(mods), "types": types, "enums": enums}))
"""
ENUM_PROBE = r"""
import enum, json, time
spent = [0.0]
depth = [0]
def timed(f):
    def run(*a, **k):
        depth[0] += 1
        t = time.perf_counter()
        try:
            return f(*a, **k)
        finally:
            depth[0] -= 1
            if not depth[0]:
                spent[0] += time.perf_counter() - t
    return run
# What the enum module spends on building classes: the functional API and class statements go
# through the metaclass, the simple-enum path through the decorator _simple_enum returns.
enum.EnumType.__new__ = staticmethod(timed(enum.EnumType.__new__))
enum.EnumType.__call__ = timed(enum.EnumType.__call__)
simple = enum._simple_enum
enum._simple_enum = lambda *a, **k: timed(simple(*a, **k))
t0 = time.perf_counter()
import zorvik.gis
t1 = time.perf_counter()
print(json.dumps({"import": t1 - t0, "enum": spent[0]}))
"""


STD_PROBE = r"""
import json, time
t0 = time.perf_counter()
import enum, decimal, datetime, uuid
print(json.dumps({"import": time.perf_counter() - t0}))
"""


def standin_env(build):
    sys.path.insert(0, os.path.join(REPO, "bench"))
    import common
    env = dict(os.environ)
    env.update(common.standin_env(build))
    env["PYTHONPATH"] = os.pathsep.join(common.python_path(build)[:2])
    return env


def run_probe(code, env):
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)
    if out.returncode:
        raise SystemExit("import zorvik.gis failed:\n" + out.stderr)
    return json.loads(out.stdout.splitlines()[-1])


def report_import(build, rounds):
    env = standin_env(build)
    probes = [run_probe(PROBE, env) for _ in range(rounds)]
    enum_probes = [run_probe(ENUM_PROBE, env) for _ in range(rounds)]
    std = statistics.median(run_probe(STD_PROBE, env)["import"] for _ in range(rounds))
    start = []
    for _ in range(rounds):
        t = time.perf_counter()
        subprocess.run([sys.executable, "-c", "pass"], env=env, check=True)
        start.append(time.perf_counter() - t)
    start = statistics.median(start)
    first = probes[0]
    total = statistics.median(p["import"] for p in probes)
    enum_time = statistics.median(p["enum"] for p in enum_probes)
    # the timing wrappers cost a little themselves: the share, not the absolute figure, is taken
    enum_share = statistics.median(p["enum"] / p["import"] for p in enum_probes)
    enum_total = total * enum_share
    rest = total - enum_total
    print("import zorvik.gis (in the process, median of %d fresh processes; benchmark stand-in)" % rounds)
    print("  %.1f ms for %d modules, %d types, %d enumerations" % (total * 1e3, first["modules"], first["types"],
                                                                    first["enums"]))
    print("  enumerations: %.1f ms (%.0f%% of the import, time inside the enum module's metaclass; "
          "%.1f ms timed), %.0f us per enumeration" % (enum_total * 1e3, enum_share * 100, enum_time * 1e3,
                                                       enum_total / max(first["enums"], 1) * 1e6))
    print("  the rest: %.1f ms, %.0f us per type object" % (rest * 1e3, rest / max(first["types"], 1) * 1e6))
    print("  import enum, decimal, datetime, uuid: %.1f ms (ratio %.2f); interpreter start %.1f ms, ratio of "
          "whole processes %.2f" % (std * 1e3, total / std, start * 1e3, (start + total) / (start + std)))
    return {"std": std, "start": start, "import": total, "enum_each": enum_total / max(first["enums"], 1),
            "type_each": rest / max(first["types"], 1), "types": first["types"], "enums": first["enums"]}


def project(build_cpu, sizes, imp, full_types, full_enums):
    """Linear projection by the number of type objects of the tree (what grows with the namespaces)."""
    today = imp["types"]
    factor = full_types / today
    print("projection to %d type objects and %d enumerations (today %d and %d; linear in the counts)" % (
        full_types, full_enums, today, imp["enums"]))
    print("  generated machine code %.2f MB (module stripped about %.1f MB)" % (
        sizes["generated_text"] * factor / 1e6, (sizes["stripped"] + sizes["generated_text"] * (factor - 1)) / 1e6))
    if build_cpu:
        print("  generated sources' compile CPU %.0f CPU-s (today %.0f)" % (build_cpu * factor, build_cpu))
    full = imp["import"] + (full_types - today) * imp["type_each"] + (full_enums - imp["enums"]) * imp["enum_each"]
    start, std = imp["start"], imp["std"]
    now = imp["import"]
    print("  import %.1f ms (today %.1f ms): %.2fx the standard-library set in the process, %.2fx as whole "
          "processes (today %.2fx, %.2fx)" % (full * 1e3, now * 1e3, full / std, (start + full) / (start + std),
                                          now / std, (start + now) / (start + std)))


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if argv[:1] == ["--record"]:
        return record(argv[1], argv[3:] if argv[2:3] == ["--"] else argv[2:])
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--targets", nargs="+", default=DEFAULT_TARGETS)
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--full-types", type=int, default=FULL_TYPES)
    parser.add_argument("--full-enums", type=int, default=FULL_ENUMS)
    parser.add_argument("--rounds", type=int, default=11)
    args = parser.parse_args(argv)
    build = os.path.abspath(args.build)
    log = os.path.join(build, LOG)
    total = None
    if not args.no_build:
        os.makedirs(build, exist_ok=True)
        configure(build, log)
        if os.path.exists(log):
            os.remove(log)
        total = build_targets(build, args.targets, args.jobs)
    targets = code_model(build)
    entries = read_log(log)
    report_build(build, entries, targets, total)
    generated_cpu = sum(e["cpu"] for e in entries if e["kind"] == "compile" and
                        e["source"].startswith(os.path.join(build, "generated") + os.sep))
    sizes = report_size(build, targets)
    imp = report_import(build, args.rounds)
    project(generated_cpu, sizes, imp, args.full_types, args.full_enums)
    return 0


if __name__ == "__main__":
    sys.exit(main())
