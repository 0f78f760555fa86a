// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// State texts of any size, built from parts a saved state has, so that a loader's limits can be tested
// and its cost measured: up to the largest state it accepts and far beyond, as damaged or hostile
// projects hold them.
namespace large_states
{
// `count` attributes a0="1" a1="1" ..., as they go in a start tag, with a space before each.
inline std::string attributes (int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";
    return text;
}

// `count` empty elements <P id="x0"/> <P id="x1"/> ..., each with `attributesEach` attributes besides
// its id.
inline std::string children (int count, int attributesEach = 0)
{
    const auto extra = attributes (attributesEach);
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<P id=\"x" + std::to_string (i) + "\"" + extra + "/>";
    return text;
}

// A root PARAMETERS element with `count` attributes; 100,000 make about a megabyte.
inline std::string rootWithAttributes (int count)
{
    return "<PARAMETERS" + attributes (count) + "/>";
}

// A root PARAMETERS element with `count` children; 100,000 make about 1.6 MB.
inline std::string rootWithChildren (int count)
{
    return "<PARAMETERS>" + children (count) + "</PARAMETERS>";
}
} // namespace large_states
