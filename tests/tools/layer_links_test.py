#!/usr/bin/python3
"""The link programs of the layers below the families and the devices, each
also built with a call into a family or a device planted in it: the program
links, the planted one fails on the planted call.

    layer_links_test.py BUILD_FOLDER
"""

import subprocess
import sys
import unittest

BUILD = None
LAYERS = ("factory", "serialization", "factory_groups", "plugins")
# (planted file's target suffix, the symbol its call leaves undefined)
PLANTED = (("family", "bindOscillators"), ("device", "bindDummyDeviceModules"))


def build(target):
    done = subprocess.run(["cmake", "--build", BUILD, "--target", target], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


class LayerLinksTest(unittest.TestCase):
    def test_each_layer_links_alone_and_not_with_a_call_above_it(self):
        for layer in LAYERS:
            with self.subTest(layer=layer):
                code, out = build("trunel_%s_links" % layer)
                self.assertEqual(code, 0, out[-3000:])
            for planted, symbol in PLANTED:
                with self.subTest(layer=layer, planted=planted):
                    code, out = build("trunel_%s_planted_%s_links" % (layer, planted))
                    self.assertNotEqual(code, 0, out[-3000:])
                    undefined = [line for line in out.splitlines() if "undefined" in line and symbol in line]
                    self.assertTrue(undefined, out[-3000:])


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    unittest.main()
