#!/usr/bin/python3
"""tools/check-layers over small trees: the includes it accepts and refuses,
as the include lines read (--text-only) and as the compiler resolves them."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-layers")

LAYERS = """
trunel_add_layer(platform)
trunel_add_layer(foundation USES platform)
# A part of engine that model may use.
trunel_add_layer(engine_records IN engine FILES DSPInfo
  USES foundation)
trunel_add_layer(model USES engine_records)
trunel_add_layer(engine_shared IN engine/shared USES model)
trunel_add_layer(engine USES engine_shared)
# The GUI's three layers.
trunel_add_gui_layer(gui USES engine)
trunel_add_gui_layer(canvas USES gui)
trunel_add_gui_layer(app USES canvas)
"""


def run(files, cmake=LAYERS, options=("--text-only",), links={}):
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
            f.write(cmake)
        for path, text in files.items():
            full = os.path.join(root, "src", path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        for path, target in links.items():
            os.symlink(target, os.path.join(root, "src", path))
        done = subprocess.run([sys.executable, SCRIPT, root, *options], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLayersTest(unittest.TestCase):
    def test_includes_down_the_layers_pass(self):
        code, out = run({
            "platform/os/Os.h": "",
            "foundation/Log.h": '#include "platform/os/Os.h"\n',
            "engine/DSPInfo.h": '#include "foundation/Log.h"\n',
            "model/Trunel.h": '#include "engine/DSPInfo.h"\n#include "platform/os/Os.h"\n#include "Local.h"\n',
            "model/Local.h": '#include <vector>\n#include <jack/jack.h>\n#include "../foundation/Log.h"\n',
            "engine/Clock.cpp": '#include "model/Trunel.h"\n#include <engine/DSPInfo.h>\n#include "engine/shared/Ring.h"\n',
            "engine/shared/Ring.h": '#include "model/Trunel.h"\n',
            "app/main.cpp": '#include "engine/Clock.h"\n',
        })
        self.assertEqual((code, out), (0, ""))

    def test_includes_against_the_layers_fail_with_their_line(self):
        cases = [
            ("foundation/Log.h", '#include <string>\n\n#include "model/Trunel.h"\n',
             "src/foundation/Log.h:3: foundation may not include model/Trunel.h (layer model)"),
            # Only the named part of engine is below model.
            ("model/Trunel.cpp", '#include "engine/Clock.h"\n',
             "src/model/Trunel.cpp:1: model may not include engine/Clock.h (layer engine)"),
            # The part itself stays below model.
            ("engine/DSPInfo.cpp", '  #  include "model/Trunel.h"\n',
             "src/engine/DSPInfo.cpp:1: engine_records may not include model/Trunel.h (layer model)"),
            ("platform/os/Os.cpp", '#include "foundation/Log.h"\n',
             "src/platform/os/Os.cpp:1: platform may not include foundation/Log.h (layer foundation)"),
            ("media/Pool.cpp", "",
             "src/media: a folder without a layer (add a trunel_add_layer line)"),
            # The GUI's layers are checked as the core's are.
            ("gui/Knob.cpp", '#include "canvas/Scene.h"\n',
             "src/gui/Knob.cpp:1: gui may not include canvas/Scene.h (layer canvas)"),
            ("canvas/Skin.cpp", '#include "app/ApplicationState.h"\n',
             "src/canvas/Skin.cpp:1: canvas may not include app/ApplicationState.h (layer app)"),
            ("model/Parameter.cpp", '#include "gui/Knob.h"\n',
             "src/model/Parameter.cpp:1: model may not include gui/Knob.h (layer gui)"),
            # A folder below a layer's folder, a layer of its own under it.
            ("engine/shared/Ring.h", '#include "engine/Clock.h"\n',
             "src/engine/shared/Ring.h:1: engine_shared may not include engine/Clock.h (layer engine)"),
            ("foundation/Log.cpp", '#include "engine/shared/Ring.h"\n',
             "src/foundation/Log.cpp:1: foundation may not include engine/shared/Ring.h (layer engine_shared)"),
        ]
        for path, text, message in cases:
            with self.subTest(path=path):
                code, out = run({"model/Trunel.h": "", "foundation/Log.h": "", path: text})
                self.assertEqual(code, 1)
                self.assertEqual(out.strip(), message)

    def test_every_include_form_is_placed(self):
        # Each way of naming a header above foundation from a foundation header.
        model = "src/foundation/Log.h:1: foundation may not include model/Trunel.h (layer model)"
        nowhere = "src/foundation/Log.h:1: the include %s names no place in src/"
        cases = [
            ("#include <model/Trunel.h>", model),
            ('#include "foundation/../model/Trunel.h"', model),
            ('#include "../model/Trunel.h"', model),
            ('#include "./../model/Trunel.h"', model),
            ("#include <foundation/../model/Trunel.h>", model),
            ('#include "model//Trunel.h"', model),
            ("#include<model/Trunel.h>", model),
            ("  #  include <model/Trunel.h> // the model", model),
            ('#include "../../src/model/Trunel.h"', nowhere % '"../../src/model/Trunel.h"'),
            ("#include <../model/Trunel.h>", nowhere % "<../model/Trunel.h>"),
            ('#include "jack/jack.h"', nowhere % '"jack/jack.h"'),
            ("#include MODEL_HEADER", nowhere % "MODEL_HEADER"),
        ]
        for line, message in cases:
            with self.subTest(line=line):
                code, out = run({"model/Trunel.h": "", "foundation/Log.h": line + "\n"})
                self.assertEqual((code, out.strip()), (1, message))

    def test_precompiled_headers_follow_the_layers(self):
        cases = [
            ("trunel_add_layer(model USES engine_records PCH model/Trunel.h engine/DSPInfo.h <vector>)", ""),
            ("trunel_add_layer(model USES engine_records PCH engine/Clock.h)",
             "CMakeLists.txt: layer model may not precompile engine/Clock.h (layer engine)"),
            ("trunel_add_layer(model USES engine_records PCH model/Missing.h)",
             "CMakeLists.txt: layer model precompiles model/Missing.h, which does not exist"),
        ]
        for line, message in cases:
            with self.subTest(line=line):
                cmake = LAYERS.replace("trunel_add_layer(model USES engine_records)", line)
                code, out = run({"model/Trunel.h": "", "engine/DSPInfo.h": "", "engine/Clock.h": ""}, cmake)
                self.assertEqual((code, out.strip()), (1 if message else 0, message))

    def test_a_circle_of_layers_is_refused(self):
        code, out = run({"model/Trunel.h": ""},
                        "trunel_add_layer(model USES engine)\ntrunel_add_layer(engine USES model)\n")
        self.assertNotEqual(code, 0)
        self.assertIn("circle", out)


# A tree the checker configures and the compiler reads: each layer a static
# library of its folder's C and C++ sources.
PROJECT = """
cmake_minimum_required(VERSION 3.16)
project(Small LANGUAGES C CXX)
function(trunel_add_layer name)
  file(GLOB_RECURSE sources ${CMAKE_SOURCE_DIR}/src/${name}/*.c ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  add_library(trunel_${name} STATIC ${sources})
  target_include_directories(trunel_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()
trunel_add_layer(platform)
trunel_add_layer(foundation USES platform)
trunel_add_layer(engine USES foundation)
"""

TREE = {
    "platform/Os.h": "#pragma once\n",
    "platform/Os.cpp": '#include "platform/Os.h"\n',
    "foundation/Log.h": '#pragma once\n#include "platform/Os.h"\n',
    "foundation/Log.cpp": '#include "foundation/Log.h"\n#include <vector>\n',
    "engine/Device.h": '#pragma once\n#include "foundation/Log.h"\n',
    "engine/Device.cpp": '#include "engine/Device.h"\n#include "platform/Os.h"\n',
}


class CompilerReadingTest(unittest.TestCase):
    def test_the_tree_as_compiled_passes(self):
        self.assertEqual(run(TREE, PROJECT, ()), (0, ""))

    def test_every_way_past_the_include_lines_fails(self):
        up = "src/%s: foundation may not include engine/Device.h (layer engine), as the compiler reads it"
        log = up % "foundation/Log.h"
        # (files added to the tree, symbolic links, the fault the compiler reading gives)
        cases = [
            ({"foundation/Log.h": '#pragma once\n%:include "engine/Device.h"\n'}, {}, log),
            ({"foundation/Log.h": '#pragma once\n#/**/include "engine/Device.h"\n'}, {}, log),
            ({"foundation/Log.h": "#pragma once\n# /* x */ include <engine/Device.h>\n"}, {}, log),
            ({"foundation/Log.h": '#pragma once\n#include "engine/De\\\nvice.h"\n'}, {}, log),
            ({"foundation/Log.h": '#pragma once\n#define UP "engine/Device.h"\n#include UP\n'}, {}, log),
            # Read by a source before the same include line again: still its own fault.
            ({"foundation/Log.cpp": '#include "engine/Device.h"\n#include "foundation/Log.h"\n',
              "foundation/Log.h": '#pragma once\n#include "engine/Device.h"\n'}, {},
             up % "foundation/Log.cpp"),
            ({"foundation/Parts.inc": '#include "engine/Device.h"\n',
              "foundation/Log.cpp": '#include "foundation/Parts.inc"\n'}, {}, up % "foundation/Parts.inc"),
            # A header no source includes is read alone.
            ({"foundation/Alone.hpp": '#include "engine/Device.h"\n'}, {}, up % "foundation/Alone.hpp"),
            ({"foundation/Native.c": '#include "engine/Device.h"\n'}, {}, up % "foundation/Native.c"),
            ({"foundation/Log.cpp": '#include "foundation/up/Device.h"\n'}, {"foundation/up": "../engine"},
             up % "foundation/Log.cpp"),
        ]
        for added, links, message in cases:
            with self.subTest(added=added, links=links):
                code, out = run({**TREE, **added}, PROJECT, (), links)
                self.assertEqual(code, 1, out)
                self.assertIn(message, out.splitlines())

    def test_a_file_the_compiler_cannot_read_fails(self):
        code, out = run({**TREE, "engine/Device.cpp": '#include "engine/Missing.h"\n'}, PROJECT, ())
        self.assertEqual(code, 1)
        self.assertIn("Missing.h", out)
        self.assertIn("the compiler cannot read it", out)


if __name__ == "__main__":
    unittest.main()
