// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes as a host restores them from a project, through the VST3 interfaces and
// JUCE's VST3 wrapper, which this program compiles in as the module does. A component and its edit
// controller, connected as a host connects them, get the bytes through IComponent::setState, then
// IEditController::setComponentState and IEditController::setState. Every parameter the controller
// reports must then be finite and in [0, 1]. A state handed over in pieces must restore exactly what it
// restores read whole; the component's state, saved through a stream that takes it in pieces, must be
// exactly the state saved whole and restore exactly the same values in a fresh pair. A broken check, or
// an exception that reaches the host, aborts, so that libFuzzer reports the input.
//
// The first byte of an input chooses how the host's stream behaves (see ByteStream::Flavour): whether it
// tells its size (without, JUCE reads it in blocks), how many bytes one read returns and one write takes,
// as some hosts hand over and take less than asked, and whether its reads from the middle of the
// stream on fail or report impossible counts. The rest is the state.
#include "FuzzFailure.h"
#include "Vst3Plugin.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
std::vector<double> checkedParameterValues (const Vst3Plugin& plugin)
{
    std::vector<double> values;
    for (const auto& [id, value] : plugin.parameterValues())
    {
        if (! (std::isfinite (value) && value >= 0.0 && value <= 1.0))
            fail ("parameter " + juce::String (id) + " is outside [0, 1]: " + juce::String (value, 17));
        values.push_back (value);
    }
    return values;
}

void checkSameValues (const std::vector<double>& expected, const std::vector<double>& actual, const char* what)
{
    if (expected.size() != actual.size() || std::memcmp (expected.data(), actual.data(), expected.size() * sizeof (double)) != 0)
        fail (what);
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

    if (flavour.readFault == ByteStream::ReadFault::none)
    {
        Vst3Plugin readWhole;
        readWhole.restore (state, {});
        checkSameValues (checkedParameterValues (readWhole), loaded, "a state read in pieces restores other values than read whole");
    }

    const auto saved = plugin.savedState();
    if (plugin.savedState (flavour) != saved)
        fail ("a state saved in pieces differs from the state saved whole");

    Vst3Plugin restored;
    restored.restore (saved, {});
    checkSameValues (loaded, checkedParameterValues (restored), "a saved state restores other values");
    return 0;
}
