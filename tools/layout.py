"""Line layout of the generated C++: long lines are wrapped to WIDTH columns, runs of blank lines
collapse to one, and long_lines() reports what still does not fit.

A long line breaks, in this order of preference:
  - a comment: between words, each part a comment of the same indentation;
  - a list: after the opening bracket of its outermost list (the first bracket, at the least
    depth, that holds a top-level comma), the items packed on lines indented four more
    columns, the closing bracket and what follows it on the last of them;
  - an assignment: after the " =", the value on the next line;
  - a string literal: into adjacent literals, after a '.', '[' or ' ' where possible;
  - a call or braced value of one argument: after its outermost opening bracket.
Each part is wrapped again while it is too long. A preprocessor line, or one that none of these
shortens, stays as it is, and long_lines() names it."""

import re

WIDTH = 120
CONTINUATION = 4
OPENERS = {"(": ")", "{": "}", "[": "]", "<": ">"}


def wrap(text, width=WIDTH):
    """The text with every long line wrapped and no two blank lines in a row."""
    out = []
    for line in text.split("\n"):
        if not line.strip() and out and not out[-1].strip():
            continue
        out.extend(wrap_line(line.rstrip(), width))
    return "\n".join(out)


def long_lines(text, width=WIDTH):
    """(line number, length) of every line longer than `width`."""
    return [(i + 1, len(line)) for i, line in enumerate(text.split("\n")) if len(line) > width]


def wrap_line(line, width=WIDTH, depth=0):
    if len(line) <= width or line.lstrip().startswith("#"):
        return [line]  # a preprocessor line stays whole
    indent = len(line) - len(line.lstrip())
    body = line[indent:]
    if body.startswith("//"):
        parts = _wrap_comment(indent, body, width)
    else:
        parts = (_wrap_list(line, indent, width) or _wrap_assignment(line, indent) or
                 _wrap_string(line, indent, width) or _wrap_list(line, indent, width, single=True))
    if not parts or parts == [line] or depth > 20:
        return [line]
    out = []
    for part in parts:
        out.extend(wrap_line(part, width, depth + 1))
    return out


def _wrap_comment(indent, body, width):
    words = body[2:].split()
    if len(words) < 2:
        return None
    lead = " " * indent + "//"
    lines, current = [], lead
    for word in words:
        if current != lead and len(current) + 1 + len(word) > width:
            lines.append(current)
            current = lead
        current += " " + word
    lines.append(current)
    return lines


def _code_positions(line):
    """Indices of the characters of `line` outside string and character literals."""
    quote = None
    i = 0
    while i < len(line):
        ch = line[i]
        if quote:
            if ch == "\\":
                i += 1
            elif ch == quote:
                quote = None
        elif ch in "\"'":
            quote = ch
        else:
            yield i
        i += 1


def _scan(line):
    """Brackets outside string and character literals: a list of (open, close, depth, commas)."""
    pairs, stack = [], []
    for i in _code_positions(line):
        ch = line[i]
        if ch == "/" and line.startswith("//", i):
            break
        elif ch in OPENERS and (ch != "<" or (i > 0 and (line[i - 1].isalnum() or line[i - 1] == "_"))):
            stack.append([ch, i, []])
        elif ch in ")}]" or (ch == ">" and stack and stack[-1][0] == "<" and line[i - 1] != "-"):
            while stack and OPENERS[stack[-1][0]] != ch:
                stack.pop()  # an unmatched "<" was a comparison
            if stack:
                opener, start, commas = stack.pop()
                pairs.append((start, i, len(stack), commas))
        elif ch == "," and stack:
            stack[-1][2].append(i)
    return pairs


def _wrap_list(line, indent, width, single=False):
    """The outermost list with a top-level comma; with `single`, the outermost non-empty
    parenthesis or brace instead."""
    if single:
        candidates = [p for p in _scan(line) if line[p[0]] in "({" and line[p[0] + 1:p[1]].strip()]
    else:
        candidates = [p for p in _scan(line) if p[3]]
    if not candidates:
        return None
    start, end, _, commas = min(candidates, key=lambda p: (p[2], p[0]))
    cuts = [start] + commas + [end]
    items = [line[cuts[k] + 1:cuts[k + 1]].strip() for k in range(len(cuts) - 1)]
    if not all(items):
        return None
    head, tail = line[:start + 1], line[end:]
    pad = " " * (indent + CONTINUATION)
    lines, current = [head], None
    for k, item in enumerate(items):
        last = k == len(items) - 1
        piece = item + (tail if last else ",")
        if current is not None and len(current) + 1 + len(piece) <= width:
            current += " " + piece
        else:
            if current is not None:
                lines.append(current)
            current = pad + piece
    lines.append(current)
    return lines


def _wrap_assignment(line, indent):
    for i in _code_positions(line):
        if line.startswith(" = ", i):
            rest = line[i + 3:]
            return [line[:i + 2], " " * (indent + CONTINUATION) + rest] if rest else None
    return None


def _wrap_string(line, indent, width):
    """A line that is one string literal with a short tail (";", ",", ")..."): adjacent literals."""
    body = line[indent:]
    end = body.rfind('"')
    if not body.startswith('"') or end <= 0:
        return None
    units = re.findall(r"\\.|.", body[1:end], re.S)  # an escape stays whole
    if '"' in units:
        return None  # more than one literal
    tail = body[end + 1:]
    room = width - indent - 2
    pieces = []
    while sum(map(len, units)) + len(tail) > room and len(units) > 1:
        size, cut, fitting = 0, 0, 0
        for k, unit in enumerate(units[:-1]):
            size += len(unit)
            if size > room:
                break
            fitting = k + 1
            if unit in ".[ ":
                cut = k + 1
        cut = cut or fitting or 1
        pieces.append("".join(units[:cut]))
        units = units[cut:]
    pieces.append("".join(units))
    if len(pieces) == 1:
        return None
    lines = [" " * indent + '"%s"' % p for p in pieces]
    lines[-1] += tail
    return lines
