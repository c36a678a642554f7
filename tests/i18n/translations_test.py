#!/usr/bin/env python3
"""Every shipped translation is complete, faithful to its placeholders and up to date.

    translations_test.py LUPDATE SOURCE_DIR TS_FILE...

For each .ts file: lupdate runs over the sources into a copy of it, and the copy must hold the
same source strings as the file (a text added to or removed from the program without updating
the translations fails). Each message must then be finished and non-empty in every plural form
the language needs, keep the source's placeholders (%1..%99, %n), its accelerators (&) and its
line breaks, and begin and end with white space where the source does.
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Plural forms as Qt counts them for the shipped languages.
PLURAL_FORMS = {"de": 2, "fr": 2}


def messages(path):
    """{(context, source): message element}, and the file's language."""
    root = ET.parse(path).getroot()
    found = {}
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            found[(name, message.findtext("source"))] = message
    return found, root.get("language", "")


def placeholders(text):
    return collections.Counter(re.findall(r"%(?:\d{1,2}|n|Ln)", text))


def accelerators(text):
    return len(re.findall(r"&(?!&)\S", text.replace("&&", "")))


def problems_of(key, message, plural_forms):
    context, source = key
    where = f"{context}: {source!r}"
    translation = message.find("translation")
    if translation is None:
        return [f"{where}: no translation"]
    kind = translation.get("type")
    if kind in ("unfinished", "vanished", "obsolete"):
        return [f"{where}: translation is {kind}"]
    if message.get("numerus") == "yes":
        forms = [form.text or "" for form in translation.findall("numerusform")]
        if len(forms) != plural_forms:
            return [f"{where}: {len(forms)} plural forms, the language has {plural_forms}"]
    else:
        forms = [translation.text or ""]
    found = []
    for form in forms:
        if not form.strip():
            found.append(f"{where}: empty translation")
            continue
        if placeholders(form) != placeholders(source):
            found.append(f"{where}: placeholders {dict(placeholders(source))} became "
                         f"{dict(placeholders(form))} in {form!r}")
        if accelerators(form) != accelerators(source):
            found.append(f"{where}: the accelerator is lost in {form!r}")
        # A block of many lines (the usage) may be wrapped anew; a short text keeps its breaks.
        if source.count("\n") <= 4 and form.count("\n") != source.count("\n"):
            found.append(f"{where}: line breaks differ in {form!r}")
        for edge, test in (("begins", lambda s: s[:1].isspace()), ("ends", lambda s: s[-1:].isspace())):
            if test(form) != test(source):
                found.append(f"{where}: the source {edge} with white space and {form!r} does not, "
                             "or the other way round")
    return found


def main():
    lupdate, sources, ts_files = sys.argv[1], sys.argv[2], sys.argv[3:]
    failures = []
    for ts in ts_files:
        name = os.path.basename(ts)
        shipped, language = messages(ts)
        plural_forms = PLURAL_FORMS.get(language.split("_")[0])
        if plural_forms is None:
            failures.append(f"{name}: unknown language {language!r}")
            continue
        with tempfile.TemporaryDirectory() as scratch:
            fresh_path = os.path.join(scratch, name)
            shutil.copy(ts, fresh_path)
            subprocess.run([lupdate, "-silent", "-locations", "none", "-no-obsolete", sources,
                            "-ts", fresh_path], check=True)
            fresh, _ = messages(fresh_path)
        for key in sorted(fresh.keys() - shipped.keys()):
            failures.append(f"{name}: new in the sources, not in the file: {key[0]}: {key[1]!r}")
        for key in sorted(shipped.keys() - fresh.keys()):
            failures.append(f"{name}: no longer in the sources: {key[0]}: {key[1]!r}")
        for key, message in sorted(shipped.items()):
            failures += [f"{name}: {problem}" for problem in problems_of(key, message, plural_forms)]
        print(f"{name}: {len(shipped)} messages checked")
    for failure in failures:
        print(failure)
    if failures:
        print(f"{len(failures)} problems; refresh with `cmake --build build --target update_translations` "
              "and translate what it marks unfinished")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
