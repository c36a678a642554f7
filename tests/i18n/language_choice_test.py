#!/usr/bin/env python3
"""The command process speaks the language the environment asks for, as the tray program does.

    language_choice_test.py PROGRAM TRANSLATIONS_DIR

For each environment below, `PROGRAM frobnicate` must refuse the unknown command in the expected
language: the message is looked up in translations/lumisnap_LANGUAGE.ts (English is the source).
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

SOURCE = 'unknown command "%1"'
CASES = [
    # (environment, expected language)
    ({"LANG": "C.UTF-8"}, "en"),
    ({"LANG": "de_DE.UTF-8"}, "de"),
    ({"LANG": "C.UTF-8", "LC_MESSAGES": "fr_FR.UTF-8"}, "fr"),
    ({"LANG": "de_DE.UTF-8", "LC_ALL": "fr_FR.UTF-8"}, "fr"),
    ({"LANG": "C.UTF-8", "LANGUAGE": "de"}, "de"),
    ({"LANG": "de_DE.UTF-8", "LANGUAGE": "fr:de"}, "fr"),
    ({"LANG": "C.UTF-8", "LANGUAGE": "it:de"}, "de"),  # the first language it speaks
    ({"LANG": "de_DE.UTF-8", "LANGUAGE": "en:de"}, "en"),  # English is one of them
    ({"LANG": "fr_CA.UTF-8"}, "fr"),
]


def translation(folder, language):
    if language == "en":
        return SOURCE
    root = ET.parse(os.path.join(folder, f"lumisnap_{language}.ts")).getroot()
    for message in root.iter("message"):
        if message.findtext("source") == SOURCE:
            return message.findtext("translation")
    raise SystemExit(f"{SOURCE!r} is not in lumisnap_{language}.ts")


def main():
    program, folder = sys.argv[1], sys.argv[2]
    failures = 0
    base = {k: v for k, v in os.environ.items()
            if k not in ("LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES")}
    for environment, language in CASES:
        expected = translation(folder, language).replace("%1", "frobnicate")
        run = subprocess.run([program, "frobnicate"], env={**base, **environment},
                             capture_output=True, text=True)
        first = run.stderr.splitlines()[0] if run.stderr else ""
        ok = run.returncode == 2 and first == f"lumisnap: {expected}"
        print(f"{'ok  ' if ok else 'FAIL'} {environment}: {first!r}")
        failures += not ok
    if failures:
        print(f"{failures} of {len(CASES)} environments got the wrong language")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
