#!/usr/bin/python3
"""Writes the files of the type model (model/*.json) in their one layout, or checks them.

  format_model.py [--model DIR] [FILE...]          rewrite the files whose text departs from it
  format_model.py [--model DIR] --check [FILE...]  list them and exit 1, writing nothing

The layout (deterministic: the same data always gives the same text, and formatting twice
changes nothing): a value that fits on its line stays on it; a list of scalars or small lists
that does not is filled line by line after its "["; an object that starts its own line (a type, a
method) packs its entries after its "{", one that does not fit starting the next line; any other
object or list that does not fit has one entry per line, two columns deeper. Lines stay within
WIDTH columns where a value allows it (a single long string does not break). Keys keep their
order; the file ends with a newline."""

import argparse
import collections
import glob
import json
import os
import sys

WIDTH = 120


def inline(value):
    return json.dumps(value, ensure_ascii=False)


def _small(value):
    return not isinstance(value, dict) and (not isinstance(value, list) or
                                            all(not isinstance(x, (dict, list)) for x in value))


def _fits(col, text):
    """Room for the text and the comma or closing bracket after it."""
    return col + len(text) < WIDTH


def render(value, indent, col):
    """The lines of `value` starting at column `col` of a line indented by `indent`: the first
    line without its prefix, the others with their full indentation."""
    text = inline(value)
    if _fits(col, text) or not isinstance(value, (dict, list)) or not value:
        return [text]
    if isinstance(value, list):
        if all(_small(x) for x in value):
            return _fill(["%s" % inline(x) for x in value], col, "[", "]")
        lines = ["["]
        for i, x in enumerate(value):
            sub = render(x, indent + 2, indent + 2)
            sub[0] = " " * (indent + 2) + sub[0]
            if i < len(value) - 1:
                sub[-1] += ","
            lines += sub
        return lines + [" " * indent + "]"]
    entries = list(value.items())
    starts_line = col == indent and indent > 0
    if starts_line or all(_fits(col + 1 + len(inline(k)) + 2, inline(v)) for k, v in entries):
        return _hanging(entries, col)
    lines = ["{"]
    for i, (k, v) in enumerate(entries):
        head = " " * (indent + 2) + inline(k) + ":"
        sub = _value_lines(head, v, indent + 2)
        if i < len(entries) - 1:
            sub[-1] += ","
        lines += sub
    return lines + [" " * indent + "}"]


def _value_lines(head, value, indent, start=0):
    """`head` (ending in "key":, starting at column `start`) and the value after it; on the next
    line, four columns deeper than the key, when that takes fewer lines or only that fits."""
    end = start + len(head) + 1
    sub = render(value, indent, end)
    if sub[0] in ("[", "{"):
        return [head + " " + sub[0]] + sub[1:]
    deeper = render(value, indent + 4, indent + 4)
    over = end + len(sub[0]) >= WIDTH or any(len(line) >= WIDTH for line in sub[1:])
    if len(deeper) < len(sub) or (over and indent + 4 + len(deeper[0]) < end + len(sub[0])):
        return [head, " " * (indent + 4) + deeper[0]] + deeper[1:]
    return [head + " " + sub[0]] + sub[1:]


def _fill(items, col, opening, closing):
    """Items packed line by line after the opening bracket, continuation lines aligned on it."""
    lines, current = [], opening
    pad = " " * (col + 1)
    for i, item in enumerate(items):
        piece = item + ("," if i < len(items) - 1 else closing)
        start = col if not lines else 0
        if current not in (opening, pad) and not _fits(start + len(current) + 1, piece):
            lines.append(current.rstrip())
            current = pad
        current += ("" if current in (opening, pad) else " ") + piece
    lines.append(current)
    return lines


def _hanging(entries, col):
    """An object's entries packed after its "{", continuation lines one column deeper."""
    lines, current = [], "{"
    pad = " " * (col + 1)
    for i, (k, v) in enumerate(entries):
        last = i == len(entries) - 1
        key = inline(k) + ": "
        piece = key + inline(v) + ("}" if last else ",") + (" " if last else "")  # room for a comma after "}"
        start = col if not lines else 0
        fresh = current in ("{", pad)
        if _fits(start + len(current) + (0 if fresh else 1), piece):
            current += ("" if fresh else " ") + piece.rstrip()
            continue
        if not fresh:
            lines.append(current)
            current = pad
        start = col if not lines else 0
        if _fits(start + len(current), piece):
            current += piece.rstrip()
            continue
        # the last value also leaves room for the "}" and a comma after it
        sub = _value_lines(current + key.rstrip(), v, col + 1, start + (1 if last else 0))
        sub[-1] += "}" if last else ","
        lines += sub[:-1]
        current = sub[-1]
        if not last:
            lines.append(current)
            current = pad
    lines.append(current)
    return lines


def format_text(data):
    return "\n".join(render(data, 0, 0)) + "\n"


def load(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return text, json.loads(text, object_pairs_hook=collections.OrderedDict)


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--model", default=os.path.join(here, "..", "model"))
    parser.add_argument("--check", action="store_true")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args(argv)
    paths = args.files or sorted(glob.glob(os.path.join(args.model, "*.json")))
    departing = []
    for path in paths:
        try:
            text, data = load(path)
        except (OSError, ValueError) as e:
            print("%s: %s" % (path, e), file=sys.stderr)
            return 1
        want = format_text(data)
        if want == text:
            continue
        departing.append(path)
        if not args.check:
            with open(path, "w", encoding="utf-8") as f:
                f.write(want)
    if args.check:
        for path in departing:
            print("%s: not in the model layout (run tools/format_model.py)" % os.path.relpath(path), file=sys.stderr)
        return 1 if departing else 0
    for path in departing:
        print("formatted " + os.path.relpath(path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
