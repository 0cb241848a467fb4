#!/usr/bin/env python3
"""The unit checker over small trees: a clean one, one with a loop, one with an upward include, one
with a tools tree beside src."""

import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import check_units  # noqa: E402

LAYERS = 'low\nmid\nhigh\nleft right\n'


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)


def run(files, report=False, tools=None):
    """tools: the files of a tools' tree beside src, checked as the folder "tools" above "high"."""
    with tempfile.TemporaryDirectory() as root:
        make_tree(os.path.join(root, 'src'), files)
        if tools is not None:
            make_tree(os.path.join(root, 'tools'), tools)
        layers = os.path.join(root, 'layers.txt')
        with open(layers, 'w', encoding='utf-8') as f:
            f.write(LAYERS.replace('high\n', 'high\ntools\n') if tools is not None else LAYERS)
        out = io.StringIO()
        code = check_units.check(os.path.join(root, 'src'), layers, report=report, out=out,
                                 tools=os.path.join(root, 'tools') if tools is not None else None)
        return code, out.getvalue()


CLEAN = {
    'low/a.h': '#pragma once\n',
    'low/a.cpp': '#include "low/a.h"\n',
    'mid/b.h': '#include "low/a.h"\n',
    'mid/b.cpp': '#include "mid/b.h"\n#include "mid/c.h"\n',
    'mid/c.h': '#pragma once\n',
    'high/sub/d.cpp': '#include "mid/b.h"\n#include "low/a.h"\n#include <vector>\n',
}


class CheckUnitsTest(unittest.TestCase):
    def test_clean_tree_passes_and_reports_units_and_edges(self):
        code, out = run(CLEAN, report=True)
        self.assertEqual(code, 0, out)
        self.assertIn('mid/b (3 lines) -> low/a mid/c', out)
        self.assertIn('high/sub/d (3 lines) -> low/a mid/b', out)  # nested folder under its parent
        self.assertIn('0 loop(s)', out)

    def test_loop_between_units_fails_with_its_members(self):
        tree = dict(CLEAN)
        tree['low/e.h'] = '#include "low/f.h"\n'
        tree['low/f.h'] = '#include "low/g.h"\n'
        tree['low/g.h'] = '#include "low/e.h"\n'
        code, out = run(tree)
        self.assertEqual(code, 1)
        self.assertIn('loop of 3 units: low/e, low/f, low/g', out)
        self.assertIn('low/e -> low/f -> low/g -> low/e', out)

    def test_header_and_source_of_one_name_are_one_unit(self):
        tree = dict(CLEAN)
        tree['low/h.h'] = '#pragma once\n'
        tree['low/h.cpp'] = '#include "low/h.h"\n#include "low/i.h"\n'
        tree['low/i.h'] = '#pragma once\n'
        tree['low/i.cpp'] = '#include "low/h.h"\n'  # i's source uses h, h's source uses i: a loop
        code, out = run(tree)
        self.assertEqual(code, 1)
        self.assertIn('loop of 2 units: low/h, low/i', out)

    def test_upward_and_sideways_includes_fail_with_their_line(self):
        tree = dict(CLEAN)
        tree['low/a.cpp'] = '#include "low/a.h"\n#include "mid/c.h"\n'
        tree['left/x.cpp'] = '#include "right/y.h"\n'
        tree['right/y.h'] = '#pragma once\n'
        code, out = run(tree)
        self.assertEqual(code, 1)
        self.assertIn('low/a.cpp:2: low/a includes mid/c: mid stands above low', out)
        self.assertIn('left/x.cpp:1: left/x includes right/y: right and left share a rank', out)

    def test_folder_missing_from_the_order_and_unknown_include_fail(self):
        tree = dict(CLEAN)
        tree['stray/z.cpp'] = '#include "low/missing.h"\n'
        code, out = run(tree)
        self.assertEqual(code, 1)
        self.assertIn('folder stray is not in the folder order', out)
        self.assertIn('stray/z.cpp:1: "low/missing.h" is no file of src/', out)

    def test_tools_tree_includes_its_own_folders_and_src_but_src_never_includes_it(self):
        tools = {
            'mid/b_tool.h': '#pragma once\n',
            'mid/b_tool.cpp': '#include "mid/b_tool.h"\n#include "mid/b.h"\n',
            'zb.cpp': '#include "mid/b_tool.h"\n',
        }
        code, out = run(CLEAN, report=True, tools=tools)
        self.assertEqual(code, 0, out)
        self.assertIn('tools/mid/b_tool (3 lines) -> mid/b', out)
        self.assertIn('tools/zb (1 lines) -> tools/mid/b_tool', out)
        tree = dict(CLEAN)
        tree['high/e.cpp'] = '#include "mid/b_tool.h"\n'
        code, out = run(tree, tools=tools)
        self.assertEqual(code, 1)
        self.assertIn('high/e.cpp:1: "mid/b_tool.h" is no file of src/', out)


if __name__ == '__main__':
    unittest.main()
