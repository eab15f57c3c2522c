#!/usr/bin/env python3
"""Assembles the notices file shipped beside the programs: an introduction,
then each part's licence texts as its source ships them, read from the files
named (compressed ones are unpacked).

    make_notices.py OUTPUT [--intro TEXT]... [--part TITLE [--file LABEL PATH]...]...
"""
import gzip
import os
import sys
import textwrap


def read_text(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as stream:
        return stream.read().decode("utf-8", errors="replace").replace("\r\n", "\n")


def main(arguments):
    if not arguments:
        sys.exit("usage: make_notices.py OUTPUT [--intro TEXT]... [--part TITLE [--file LABEL PATH]...]...")
    output, rest = arguments[0], arguments[1:]
    chunks = []
    index = 0
    while index < len(rest):
        option = rest[index]
        if option == "--intro" and index + 1 < len(rest):
            chunks.append(textwrap.fill(rest[index + 1].strip(), width=78) + "\n\n")
            index += 2
        elif option == "--part" and index + 1 < len(rest):
            title = rest[index + 1]
            chunks.append("=" * 78 + "\n" + title + "\n" + "=" * 78 + "\n\n")
            index += 2
        elif option == "--file" and index + 2 < len(rest):
            label, path = rest[index + 1], rest[index + 2]
            if not os.path.isfile(path):
                sys.exit("make_notices.py: %s (%s) is missing" % (label, path))
            text = read_text(path)
            chunks.append("-- " + label + " --\n\n" + text.rstrip("\n") + "\n\n")
            index += 3
        else:
            sys.exit("make_notices.py: unexpected argument %r" % option)
    temporary = output + ".part"
    with open(temporary, "w", encoding="utf-8", newline="\n") as stream:
        stream.write("".join(chunks).rstrip("\n") + "\n")
    os.replace(temporary, output)


if __name__ == "__main__":
    main(sys.argv[1:])
