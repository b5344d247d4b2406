#!/usr/bin/python3
"""Writes the generated C++ of the wrapper subsystems from the type model.

  generate.py --model DIR --out DIR            validate, then write every generated file under
                                               DIR (only files whose text changed are rewritten)
                                               and touch DIR/generated.stamp
  generate.py --model DIR --out DIR --list     print the generated files, one per line
                                               (module sources, then stand-in sources)

An invalid model stops the generation with exit code 1 and writes nothing."""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emit_classes  # noqa: E402
import emit_generic  # noqa: E402
import emit_standin  # noqa: E402
import model as model_mod  # noqa: E402
import validate_model  # noqa: E402

STAMP = "generated.stamp"


def module_outputs(m):
    for t in m.wrapped.values():
        if not t.minimal:
            raise model_mod.ModelError("%s: only minimal entries can be generated so far" % t.full_name)
    return emit_generic.outputs(m) + emit_classes.outputs(m)


def standin_outputs(m):
    return emit_standin.outputs(m)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)
    return True


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--model", default=os.path.join(here, "..", "model"))
    parser.add_argument("--out", required=True)
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args(argv)

    if args.list:
        m = model_mod.Model(args.model)
        for rel, _ in module_outputs(m):
            if rel.endswith(".cpp"):
                print("module=" + os.path.join(args.out, rel))
        for rel, _ in standin_outputs(m):
            print("standin=" + os.path.join(args.out, rel))
        for rel, _ in module_outputs(m):
            if rel.endswith(".h"):
                print("header=" + os.path.join(args.out, rel))
        return 0

    m, errors = validate_model.load_and_validate(args.model)
    for e in errors:
        print("model error: " + e, file=sys.stderr)
    if errors:
        return 1
    try:
        files = module_outputs(m) + standin_outputs(m)
    except (model_mod.ModelError, ValueError, KeyError) as e:
        print("generate: %s" % e, file=sys.stderr)
        return 1
    changed = 0
    for rel, produce in files:
        if write_if_changed(os.path.join(args.out, rel), produce()):
            changed += 1
    with open(os.path.join(args.out, STAMP), "w", encoding="utf-8") as f:
        f.write("%d files, %d rewritten\n" % (len(files), changed))
    print("generated %d files (%d rewritten)" % (len(files), changed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
