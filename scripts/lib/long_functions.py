"""Lists the functions of the given C++ files that are longer than LIMIT lines and carry no
comment saying why: a comment holding "Kept whole:" among the few lines above the body's
opening brace. A function is a brace block that opens at the start of a line (the project's
style for function bodies) outside any other body, or in a class body."""
import re
import sys

LIMIT = 80
REASON = "Kept whole:"


def strip(line):
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    line = re.sub(r"'(\\.|[^'\\])*'", "''", line)
    return re.sub(r"//.*", "", line)


def long_functions(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    stack = []  # (line index, whether the block is a function body)
    found = []
    for i, raw in enumerate(lines):
        for ch in strip(raw):
            if ch == "{":
                inside_body = any(is_body for _, is_body in stack)
                is_body = not inside_body and raw.strip() == "{"
                stack.append((i, is_body))
            elif ch == "}" and stack:
                start, is_body = stack.pop()
                length = i - start + 1
                if is_body and length > LIMIT:
                    above = "\n".join(lines[max(0, start - 8):start])
                    if REASON not in above:
                        found.append((start + 1, length))
    return found


status = 0
for path in sys.argv[1:]:
    for line, length in long_functions(path):
        print(f"{path}:{line}: a function of {length} lines (over {LIMIT}) without a '{REASON}' comment")
        status = 1
sys.exit(status)
