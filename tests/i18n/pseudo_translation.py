#!/usr/bin/env python3
"""Writes a pseudo-translation: every message of a .ts file translated as itself in ⟦…⟧.

    pseudo_translation.py IN.ts OUT.ts
"""
import sys
import xml.etree.ElementTree as ET

source_ts, pseudo_ts = sys.argv[1], sys.argv[2]
tree = ET.parse(source_ts)
root = tree.getroot()
root.set("language", "de")  # two plural forms
for message in root.iter("message"):
    marked = "\u27e6" + message.findtext("source") + "\u27e7"
    translation = message.find("translation")
    if translation is None:
        translation = ET.SubElement(message, "translation")
    translation.attrib.clear()
    for child in list(translation):
        translation.remove(child)
    if message.get("numerus") == "yes":
        translation.text = None
        for _ in range(2):
            ET.SubElement(translation, "numerusform").text = marked
    else:
        translation.text = marked
tree.write(pseudo_ts, encoding="utf-8", xml_declaration=True)
