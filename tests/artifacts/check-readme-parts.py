"""The README's list of builds and tiers against the table of parts in scripts/test.

    check-readme-parts.py SCRIPTS_TEST README
"""
import re
import sys

test, readme = (open(path, encoding="utf-8").read() for path in sys.argv[1:3])
table = re.search(r"^parts_table=\((.*?)^\)", test, re.S | re.M).group(1)
rows = [[f.strip() for f in row.split("|")] for row in re.findall(r'^\s*"([^"]*)"', table, re.M)]
builds = {r[1] for r in rows}
tiers = {r[0] for r in rows if r[2] != "background"}
said = re.search(r"a build \(([^)]*)\), a tier \(([^)]*)\)", " ".join(readme.split()))
if not said:
    sys.exit("README: no sentence naming 'a build (...), a tier (...)'")
listed = [set(re.findall(r"`([^`]+)`", group)) for group in said.groups()]
ok = True
for name, table_set, readme_set in (("builds", builds, listed[0]), ("tiers", tiers, listed[1])):
    if table_set != readme_set:
        ok = False
        print(f"{name}: the table has {sorted(table_set)}, the README lists {sorted(readme_set)}")
    else:
        print(f"{name} agree: {sorted(table_set)}")
sys.exit(0 if ok else 1)
