// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes as a host restores them from a project, through the VST3 interfaces and
// JUCE's VST3 wrapper, which this program compiles in as the module does. A component and its edit
// controller, connected as a host connects them, get the bytes through IComponent::setState, then
// IEditController::setComponentState and IEditController::setState. Every parameter the controller
// reports must then be finite and in [0, 1], and the component's saved state must restore exactly the
// same values in a fresh pair. A broken check aborts, so that libFuzzer reports the input.
//
// The first byte of an input chooses how the host's stream behaves, the rest is the state: bit 0 set
// makes a stream that does not tell its size (JUCE then reads it in blocks), and bits 1 to 3 cap how
// many bytes one read returns (0 for no cap), as some hosts return less than asked.
#include "Vst3Plugin.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
[[noreturn]] void fail (const char* what, Steinberg::Vst::ParamID id, double value)
{
    std::fprintf (stderr, "VST3 state check failed: %s (parameter %u, value %.17g)\n", what, (unsigned) id, value);
    std::abort();
}

std::vector<double> checkedParameterValues (const Vst3Plugin& plugin)
{
    std::vector<double> values;
    for (const auto& [id, value] : plugin.parameterValues())
    {
        if (! (std::isfinite (value) && value >= 0.0 && value <= 1.0))
            fail ("a parameter outside [0, 1]", id, value);
        values.push_back (value);
    }
    return values;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    Vst3Plugin::keepModuleLoaded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const auto flavour = ByteStream::Flavour::fromByte (data[0]);
    const std::vector<std::uint8_t> state (data + 1, data + size);

    Vst3Plugin plugin;
    plugin.restore (state, flavour);
    const auto loaded = checkedParameterValues (plugin);

    Vst3Plugin restored;
    restored.restore (plugin.savedState(), {});
    const auto reloaded = checkedParameterValues (restored);

    for (size_t i = 0; i < loaded.size(); ++i)
        if (std::memcmp (&loaded[i], &reloaded[i], sizeof (double)) != 0)
            fail ("a saved value that restores as another", plugin.parameterValues()[i].first, reloaded[i]);
    return 0;
}
