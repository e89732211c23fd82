#!/usr/bin/env python3
"""Builds the manual's HTML from its Markdown with Debian's python3-markdown.

    build-html.py <docs folder> <output folder>

Each docs/*.md becomes a page of its own; links between the parts (part.md#heading) point to
the pages (part.html#heading), headings get the ids a Markdown reader on the web gives them,
and the pictures of docs/images/ are copied beside the pages.
"""
import html
import pathlib
import re
import shutil
import sys

import markdown

# The same ids as GitHub's renderer, so a link works in the source and in the HTML alike;
# tests/docs/check-docs.py computes them the same way.
def slugify(text, separator="-"):
    text = re.sub(r"<[^>]+>", "", text).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", separator)


LINK = re.compile(r'(href="(?!https?:|mailto:|#)[^"#]*?)\.md(#[^"]*)?"')

STYLE = """
body { font-family: sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em;
       line-height: 1.45; color: #222; }
pre, code { font-family: monospace; background: #f4f4f4; }
pre { padding: 0.5em; overflow-x: auto; }
table { border-collapse: collapse; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; vertical-align: top; }
img { max-width: 100%; border: 1px solid #ccc; }
nav { font-size: 90%; border-bottom: 1px solid #ccc; padding-bottom: 0.3em; }
"""


def page(title, body):
    return f"""<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{html.escape(title)}</title>
<style>{STYLE}</style>
</head>
<body>
<nav><a href="index.html">KURVIX-7 manual</a></nav>
{body}
</body>
</html>
"""


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: build-html.py <docs folder> <output folder>")
    source = pathlib.Path(sys.argv[1])
    out = pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    for md_file in sorted(source.glob("*.md")):
        text = md_file.read_text(encoding="utf-8")
        converter = markdown.Markdown(
            extensions=["tables", "fenced_code", "toc"],
            extension_configs={"toc": {"slugify": slugify}})
        body = LINK.sub(lambda m: f'{m.group(1)}.html{m.group(2) or ""}"', converter.convert(text))
        heading = re.search(r"^# (.+)$", text, re.M)
        title = heading.group(1) if heading else md_file.stem
        (out / (md_file.stem + ".html")).write_text(page(title, body), encoding="utf-8")
    images = source / "images"
    if images.is_dir():
        (out / "images").mkdir(exist_ok=True)
        for picture in sorted(images.glob("*.png")):
            shutil.copyfile(picture, out / "images" / picture.name)


if __name__ == "__main__":
    main()
