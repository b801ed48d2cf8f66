// SPDX-License-Identifier: GPL-3.0-or-later
// The points of the Jupyter messaging protocol that the kernel answers itself, apart from
// xeus: texts made valid UTF-8, the header dates, the input history, whether a cell is
// complete, and the shape of an error's traceback.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Console text is bytes; JSON strings are UTF-8. Valid UTF-8 is kept, and every other byte
// stands for the character of its number (Latin-1), as the desktop shell shows it.
std::string Utf8_Text(std::string_view bytes);
// Every string in j (not the keys of objects) made valid UTF-8 so.
void Make_Utf8(nlohmann::json& j);

// Now as ISO 8601 in UTC with microseconds, from one clock that never goes back.
std::string Iso_Now();

// The cells run with store_history, numbered from 1 in session 1.
struct History {
  std::vector<std::string> inputs;
  // The history_reply content for a history_request's content.
  nlohmann::json Reply(const nlohmann::json& request) const;
};

// "complete", "incomplete" (more lines would complete it) or "invalid" (no more lines can
// make it a statement), without running anything.
std::string Completeness(const std::string& code);

// A traceback's lines as the console shows them, without the housekeeping lines of a
// syntax error's clearing; a run of more than a few equal lines is folded to its first
// ones and a count.
std::vector<std::string> Traceback_Lines(const std::string& report);

// The line text split at newlines (the last line without its newline).
std::vector<std::string> Lines_Of(const std::string& text);
