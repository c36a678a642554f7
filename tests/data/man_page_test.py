#!/usr/bin/env python3
"""The manual page says what `lumisnap --help` says.

Every entry of --help (a command, a one-shot command, an option) has an entry in the manual
page's matching section whose text begins with the help's words, and the manual page has no entry
in those sections that --help lacks. The manual page also names the program's version, and lists
the bus methods given (when given) and no others.

    man_page_test.py PROGRAM MANPAGE [BUS_METHOD...]

PROGRAM may carry a command before it ("chroot DIR /usr/bin/lumisnap"); MANPAGE may be gzipped.
"""
import gzip
import re
import shlex
import subprocess
import sys

# The --help groups, in order, and the manual page's section for each.
SECTIONS = ["COMMANDS", "ONE-SHOT COMMANDS", "OPTIONS"]
BUS_SECTION = "D-BUS INTERFACE"


def normalise(text):
    return " ".join(text.split())


def roff_words(line):
    """The text of a roff line: font macros' arguments joined as they print, escapes resolved."""
    if line.startswith("."):
        macro, _, rest = line[1:].partition(" ")
        if macro not in ("B", "I", "BI", "IB", "BR", "RB", "IR", "RI"):
            return None
        args = [quoted or bare for quoted, bare in re.findall(r'"([^"]*)"|(\S+)', rest)]
        # .B and .I print their arguments apart; the others alternate fonts without a space.
        line = (" " if macro in ("B", "I") else "").join(args)
    line = re.sub(r"\\f[BIRP]", "", line)
    return line.replace("\\-", "-").replace("\\e", "\\").replace('\\(dq', '"')


def open_page(path):
    return gzip.open(path, "rt", encoding="utf-8") if path.endswith(".gz") else open(path, encoding="utf-8")


def man_entries(path):
    """{section: [(term, text)]} of the tagged paragraphs (.TP) of each section."""
    entries = {}
    section = None
    current = None  # [term, [text lines]] of the entry being read
    expect_term = False
    with open_page(path) as page:
        for line in page.read().splitlines():
            if line.startswith(".SH"):
                section = line[3:].strip().strip('"')
                entries.setdefault(section, [])
                current = None
                continue
            if line.startswith(".TP"):
                expect_term = True
                continue
            if line.startswith((".PP", ".P ", ".SS", ".RS", ".nf")):
                current = None
                continue
            if line.startswith('.\\"'):
                continue
            words = roff_words(line)
            if words is None:
                continue
            if expect_term:
                current = [words, []]
                entries[section].append(current)
                expect_term = False
            elif current is not None:
                current[1].append(words)
    return {name: [(normalise(t), normalise(" ".join(d))) for t, d in items]
            for name, items in entries.items()}


def help_groups(program):
    """The entries of --help, group by group: [[(term, description)]]."""
    text = subprocess.run(shlex.split(program) + ["--help"], check=True, capture_output=True, text=True).stdout
    groups = [[]]
    for line in text.splitlines():
        if not line.strip():
            if groups[-1]:
                groups.append([])
            continue
        entry = re.match(r"^  (\S.*?\S)\s{2,}(\S.*)$", line)
        if entry:
            groups[-1].append((normalise(entry.group(1)), normalise(entry.group(2))))
    return [g for g in groups if g]


def main():
    program, page = sys.argv[1], sys.argv[2]
    bus_methods = sys.argv[3:]
    man = man_entries(page)
    failures = []

    groups = help_groups(program)
    if len(groups) != len(SECTIONS):
        failures.append(f"--help has {len(groups)} groups of entries, the manual page {len(SECTIONS)}")
    for section, group in zip(SECTIONS, groups):
        entries = dict(man.get(section, []))
        for term, description in group:
            if term not in entries:
                failures.append(f"{section}: --help has \"{term}\", the manual page does not")
            elif not entries[term].startswith(description):
                failures.append(f"{section}: \"{term}\": --help says \"{description}\", "
                                f"the manual page \"{entries[term]}\"")
        for term in entries:
            if term not in dict(group):
                failures.append(f"{section}: the manual page has \"{term}\", --help does not")

    version = subprocess.run(shlex.split(program) + ["--version"], check=True, capture_output=True,
                             text=True).stdout.split()[-1]
    with open_page(page) as text:
        title = next(line for line in text if line.startswith(".TH"))
    if f"Lumisnap {version}" not in title:
        failures.append(f"the manual page's title \"{title.strip()}\" is not of version {version}")

    if bus_methods:
        documented = sorted(term for term, _ in man.get(BUS_SECTION, []))
        if documented != sorted(bus_methods):
            failures.append(f"bus methods: the manual page has {documented}, "
                            f"the program {sorted(bus_methods)}")

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        return 1
    print(f"the manual page matches --help ({sum(len(g) for g in groups)} entries)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
