# SPDX-License-Identifier: GPL-3.0-or-later
"""Pygments lexers for TAVRO: programs (tavro) and console sessions (tavro-console)."""
from .lexer import TavroConsoleLexer, TavroLexer

__all__ = ["TavroLexer", "TavroConsoleLexer"]
