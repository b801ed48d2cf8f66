// SPDX-License-Identifier: GPL-3.0-or-later
// The copyright and licence lines that the credits directive, the programs' --version and
// the About box show, written once.
#pragma once

#define TAVRO_COPYRIGHT "Copyright (C) 2026-2027 The TAVRO developers"
#define TAVRO_LICENSE \
  "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>."
#define TAVRO_NO_WARRANTY                                                \
  "This is free software: you are free to change and redistribute it.\n" \
  "There is NO WARRANTY, to the extent permitted by law."
// What --version prints after the program's name and version.
#define TAVRO_VERSION_NOTICE TAVRO_COPYRIGHT "\n" TAVRO_LICENSE "\n" TAVRO_NO_WARRANTY "\n"
