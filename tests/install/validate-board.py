#!/usr/bin/env python3
"""The example board's INI files against the key reference's JSON Schemas.

Each file is read as the library's reader reads it (sections, key = value,
quotes, ';' and '#' comments) into {"section": {"key": value}}, numbers made
numbers as an editor's INI mode does, and validated against the schema of
its file role. Then a few planted faults must each fail their schema.
    validate-board.py SCHEMA_DIR BOARD_DIR
"""
import json
import pathlib
import re
import sys

import jsonschema

ROLES = [  # board folder or file, role
    ("config/sys.ini", "sys"), ("config/model", "model"), ("config/panel", "panel"),
    ("config/board.ini", "board"), ("config/DLC", "dlc"), ("config/ColorMatrix", "colormatrix"),
    ("config/pcmode", "pcmode"), ("config/tuner", "tunermode"), ("config/module", "module"),
]


def value_of(text):
    text = text.strip()
    if text.startswith('"'):
        end = text.find('"', 1)
        return text[1:end] if end > 0 else text[1:]
    text = re.split(r"[;#]", text, maxsplit=1)[0].strip()
    try:
        return int(text, 0)
    except ValueError:
        return text


def read_ini(text):
    doc, section, pending = {}, None, ""
    for raw in text.splitlines():
        line = pending + raw.strip()
        pending = ""
        if line.endswith("\\"):
            pending = line[:-1]
            continue
        if not line or line[0] in ";#":
            continue
        if line.startswith("["):
            section = line[1:line.index("]")].strip()
            doc.setdefault(section, {})
        elif "=" in line and section is not None:
            key, value = line.split("=", 1)
            doc[section][key.strip()] = value_of(value)
    return doc


def errors(schema, doc):
    validator = jsonschema.Draft202012Validator(schema)
    return [f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in validator.iter_errors(doc)]


def main():
    schemas, board = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    loaded = {}
    fails = 0
    for place, role in ROLES:
        schema = loaded.setdefault(role, json.loads((schemas / f"{role}.schema.json").read_text()))
        jsonschema.Draft202012Validator.check_schema(schema)
        path = board / place
        for f in sorted([path] if path.is_file() else path.glob("*.ini")):
            for e in errors(schema, read_ini(f.read_text(errors="replace"))):
                print(f"FAIL: {f.relative_to(board)}: {e}")
                fails += 1
    planted = [  # role, section, key, value: each out of its member or form
        ("panel", "panel", "m_wPanelWidth", 70000),
        ("panel", "PANEL", "m_ucPanelDCLKDelay", 256),
        ("panel", "panel", "m_bPanelDither", "maybe"),
        ("pcmode", "3", "HTotal", -2),
        ("dlc", "DLC_0", "tLumaCurve", "0x10, 0x20"),
        ("model", "KEYPAD", "keypadSelect", 300),
    ]
    for role, section, key, value in planted:
        if not errors(loaded[role], {section: {key: value}}):
            print(f"FAIL: {role} [{section}] {key} = {value!r} passes its schema")
            fails += 1
    if fails == 0:
        print("validate-board: the example board fits the schemas; the planted faults do not")
    return 1 if fails else 0


sys.exit(main())
