#!/usr/bin/env python3
"""What a staff member would write instead of appread --json: a folder's
ORZA files, each record unpacked with struct and written as a JSON line.
The baseline of the reader's benchmark (bench/reader_bench.sh)."""
import json
import os
import struct
import sys

# The record at offset 972: the position code, sixteen strings of at most
# 50 characters and five of at most 30, each a length byte and its room.
RECORD = struct.Struct("<B" + "51p" * 16 + "31p" * 5)
KEYS = ["handle", "real_name", "phone_number", "city_state", "age", "years_active", "work_count",
        "can_animate", "can_multi_page", "affiliations", "tools_used", "bbs_name", "nets_online",
        "reserved", "hd_space", "bbs_phone"]
POSITIONS = {1: "ANSI artist", 2: "programmer", 3: "courier", 4: "distribution site", 6: "VGA artist"}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    out = sys.stdout
    for name in sorted(os.listdir(folder)):
        if not name.upper().startswith("ORZA"):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        fields = RECORD.unpack_from(data, 972)
        text = [field.decode("cp437") for field in fields[1:]]
        application = {"file": name, "position_code": fields[0], "position": POSITIONS.get(fields[0])}
        application.update(zip(KEYS, text[:16]))
        application["descriptions"] = text[16:]
        out.write(json.dumps(application, ensure_ascii=False) + "\n")


main()
