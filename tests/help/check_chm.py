#!/usr/bin/env python3
"""Reads the built MORV.CHM back with chmls and checks it against the pages
in help/ and against the topics the program opens: every topic the code names
is a page of the file, every page is in the file and in its contents, and
every link, contents entry and index entry leads to a page that is there.

Usage: check_chm.py <MORV.CHM> <source folder>"""
import html.parser
import os
import re
import subprocess
import sys
import tempfile

# The pages the Help commands and Help buttons open; the sources are read
# as well, so a topic added there without its page fails here too.
REQUIRED = ["index.html", "tutor.html", "faq.html", "addfiles.html", "extractfiles.html", "deletefiles.html",
            "dragdrop04.html", "configuration.html", "checkout.html", "sfxoperations.html", "startup2.html"]

failures = []


def fail(text):
    failures.append(text)


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links, self.locals, self.title = [], [], None
        self._in_title = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag in ("a", "link") and a.get("href"):
            self.links.append(a["href"])
        if tag in ("img", "script") and a.get("src"):
            self.links.append(a["src"])
        if tag == "param" and (a.get("name") or "").lower() == "local":
            self.locals.append(a.get("value") or "")
        self._in_title = tag == "title"

    def handle_data(self, data):
        if self._in_title and data.strip():
            self.title = data.strip()

    def handle_endtag(self, tag):
        self._in_title = False


def parse(path):
    p = Links()
    with open(path, encoding="latin-1") as f:
        p.feed(f.read())
    return p


def main():
    chm, source = sys.argv[1], sys.argv[2]
    listing = subprocess.run(["chmls", "-n", "list", chm], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in listing.splitlines():
        line = line.strip()
        if line.startswith("/") and not line.endswith("/"):
            names.add(line[1:].lower())
    if not names:
        fail("chmls lists no file in " + chm)

    topics = set(REQUIRED)
    for folder in ("app", "dialogs"):
        for name in os.listdir(os.path.join(source, folder)):
            if name.endswith(".cpp"):
                with open(os.path.join(source, folder, name), encoding="latin-1") as f:
                    topics.update(re.findall(r'OpenHelpTopic\("([^"]+)"\)', f.read()))
    for t in sorted(topics):
        if t.lower() not in names:
            fail("topic %s is not in the help file" % t)

    help_dir = os.path.join(source, "help")
    pages = sorted(n for n in os.listdir(help_dir) if n.endswith(".html"))
    for p in pages:
        if p.lower() not in names:
            fail("page %s is not in the help file" % p)
    for part in ("toc.hhc", "index.hhk"):
        if part not in names:
            fail(part + " is not in the help file")

    with tempfile.TemporaryDirectory() as out:
        subprocess.run(["chmls", "extractall", chm, out], capture_output=True, check=True)
        contents = parse(os.path.join(out, "toc.hhc")).locals if os.path.exists(os.path.join(out, "toc.hhc")) else []
        index = parse(os.path.join(out, "index.hhk")).locals if os.path.exists(os.path.join(out, "index.hhk")) else []
        if not index:
            fail("the index has no entry")
        for what, entries in (("contents", contents), ("index", index)):
            for e in entries:
                if e.split("#")[0].lower() not in names:
                    fail("%s entry %s leads to no page" % (what, e))
        for p in pages:
            if p not in contents:
                fail("page %s is not in the contents" % p)
        for p in pages:
            path = os.path.join(out, p)
            if not os.path.exists(path):
                continue
            parsed = parse(path)
            if not parsed.title:
                fail("page %s has no title" % p)
            for link in parsed.links:
                if re.match(r"^[a-z]+:", link) or link.startswith("#"):
                    continue
                if link.split("#")[0].lower() not in names:
                    fail("page %s links to %s, which is not in the help file" % (p, link))

    for f in failures:
        print("FAIL: " + f)
    print("%s: %d names listed" % (chm, len(names)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
