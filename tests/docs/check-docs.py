#!/usr/bin/env python3
"""Every picture and link that README.md and the manual (docs/*.md) name exists: the files,
the pictures, and the headings a link's #anchor points to, with the ids GitHub and
docs/build-html.py give them. Links to the web are not followed.

    check-docs.py <source folder>      check the README and the manual
    check-docs.py --self-test          check that broken links, pictures and anchors are caught
"""
import pathlib
import re
import sys
import tempfile

LINK = re.compile(r"(!?)\[([^\]]*)\]\(([^)\s]+)\)")
HEADING = re.compile(r"^(#{1,6})\s+(.+?)\s*#*\s*$")


def slugify(text):
    # As docs/build-html.py and GitHub: markup dropped, lower case, only word characters,
    # hyphens and spaces kept, each space a hyphen.
    text = re.sub(r"<[^>]+>", "", text)
    text = text.replace("`", "")
    text = text.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def prose_lines(text):
    """The lines outside code blocks and HTML comments, with their numbers."""
    fenced = False
    comment = False
    for number, line in enumerate(text.split("\n"), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced or line.startswith("    ") or line.startswith("\t"):
            continue
        if "<!--" in line:
            comment = "-->" not in line
            continue
        if comment:
            comment = "-->" not in line
            continue
        yield number, line


def anchors(path):
    ids = set()
    for _, line in prose_lines(path.read_text(encoding="utf-8")):
        m = HEADING.match(line)
        if m:
            ids.add(slugify(m.group(2)))
    return ids


def check(files):
    faults = []
    for md in files:
        for number, line in prose_lines(md.read_text(encoding="utf-8")):
            # Code spans hold examples, not links.
            line = re.sub(r"`[^`]*`", "", line)
            for bang, _, target in LINK.findall(line):
                where = f"{md}:{number}"
                if re.match(r"^[a-z]+:", target):
                    continue
                file_part, _, anchor = target.partition("#")
                dest = (md.parent / file_part).resolve() if file_part else md.resolve()
                if not dest.exists():
                    kind = "picture" if bang else "link"
                    faults.append(f"{where}: {kind} {target}: no such file")
                    continue
                if bang and dest.suffix.lower() not in (".png", ".svg", ".jpg"):
                    faults.append(f"{where}: picture {target} is not an image")
                if anchor and dest.suffix == ".md" and anchor not in anchors(dest):
                    faults.append(f"{where}: link {target}: no heading with the id #{anchor}")
    return faults


def manual_files(root):
    files = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    return [f for f in files if f.exists()]


def self_test():
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        (root / "docs" / "images").mkdir(parents=True)
        (root / "docs" / "images" / "there.png").write_bytes(b"\x89PNG")
        (root / "README.md").write_text(
            "# Title\n\n[ok](docs/part.md#a-heading) ![ok](docs/images/there.png)\n"
            "[gone](docs/missing.md) ![gone](docs/images/missing.png)\n"
            "[bad anchor](docs/part.md#no-such-heading)\n"
            "    [in code](docs/not-checked.md)\n", encoding="utf-8")
        (root / "docs" / "part.md").write_text(
            "# Part\n\n## A heading\n\n[self](#part) [self, bad](#nowhere)\n", encoding="utf-8")
        faults = check(manual_files(root))
    expected = ["docs/missing.md", "docs/images/missing.png", "#no-such-heading", "#nowhere"]
    missed = [e for e in expected if not any(e in f for f in faults)]
    if missed or len(faults) != len(expected):
        print("self-test: expected faults for", expected, "got", faults)
        return 1
    print(f"self-test: the {len(expected)} broken links, pictures and anchors were caught")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    files = manual_files(pathlib.Path(sys.argv[1]))
    faults = check(files)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{len(files)} files: every picture and link found")
    return 0


if __name__ == "__main__":
    sys.exit(main())
