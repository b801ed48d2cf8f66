#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the web page's index.html: the template with the manual (docs/manual/*.md,
rendered with Python-Markdown) put in its place, so that the page reads no other file
for it and works from a local folder as from a server.

Usage: build_page.py TEMPLATE MANUAL_DIR OUT
"""
import html
import os
import re
import sys

import markdown

# The manual's order: the contents page first, then the chapters as it lists them.
ORDER = ["README.md", "getting-started.md", "tutorial.md", "language.md", "directives.md",
         "builtins.md", "graphics.md", "messages.md", "surprises.md"]


def page_id(name):
    return "manual-" + name[:-3].lower()


def render(manual_dir):
    names = [n for n in ORDER if os.path.exists(os.path.join(manual_dir, n))]
    names += sorted(n for n in os.listdir(manual_dir) if n.endswith(".md") and n not in names)
    parts = []
    for name in names:
        text = open(os.path.join(manual_dir, name), encoding="utf-8").read()
        # The manual indents nested lists by three spaces.
        md = markdown.Markdown(extensions=["tables", "fenced_code", "toc"], tab_length=3,
                               extension_configs={"toc": {"slugify": slug(name)}})
        body = md.convert(text)

        # Links between pages go to their sections of this one page.
        def link(m):
            target, anchor = m.group(1), m.group(2)
            if anchor:
                return 'href="#%s--%s"' % (page_id(target), anchor[1:])
            return 'href="#%s"' % page_id(target)
        body = re.sub(r'href="([a-z-]+\.md)(#[a-z0-9-]+)?"', link, body)
        parts.append('<section class="manual-page" id="%s">\n%s\n</section>' % (page_id(name), body))
    return "\n".join(parts)


def slug(name):
    def make(value, separator):
        s = re.sub(r"[^\w\s-]", "", value).strip().lower()
        return "%s--%s" % (page_id(name), re.sub(r"[\s]+", "-", s))
    return make


def main():
    template, manual_dir, out = sys.argv[1:4]
    page = open(template, encoding="utf-8").read()
    page = page.replace("<!--MANUAL-->", render(manual_dir))
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
