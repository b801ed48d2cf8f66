#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the WebAssembly module as a script (base64 in a JavaScript string), which the
page loads only when it is opened from a local folder, where a browser fetches no file.

Usage: embed_wasm.py WASM OUT
"""
import base64
import sys

wasm, out = sys.argv[1:3]
data = base64.b64encode(open(wasm, "rb").read()).decode("ascii")
with open(out, "w") as f:
    f.write("var TAVRO_WASM_BASE64 = \"%s\";\n" % data)
