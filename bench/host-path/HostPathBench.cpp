// SPDX-License-Identifier: GPL-3.0-or-later
// Plug-ins timed as a host runs them (see PluginCosts), or with one of the options below one run of
// ORVANE's editor or module against its floor, each in a file of its own beside the shared harness.
#include "EditorContention.h"
#include "EditorRefresh.h"
#include "EditorsAtOnce.h"
#include "IdleModule.h"
#include "PluginCosts.h"

#include <algorithm>
#include <cstring>

namespace
{
// Takes the option out of the arguments, so that the benchmark library does not see it.
bool takeOption (int& argc, char** argv, const char* option)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], option) == 0)
        {
            std::copy (argv + i + 1, argv + argc, argv + i);
            --argc;
            return true;
        }
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (takeOption (argc, argv, "--editor-contention"))
        return runEditorContention();
    if (takeOption (argc, argv, "--editor-refresh"))
        return runEditorRefresh();
    if (takeOption (argc, argv, "--idle-module"))
        return runIdleModule();
    if (takeOption (argc, argv, "--editors-at-once"))
        return runEditorsAtOnce();

    return runPluginCosts (argc, argv);
}
