// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ParameterValueQueue.h"

#include <vector>

// The host's automation of a block: one queue per parameter that changes in it. Owned by the host and
// lent to the plug-in only during process(), like its queues.
class ParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    // Forgets every queue, so that the next block starts without changes.
    void clear() { used = 0; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                     Steinberg::int32& index) override;

private:
    // Queues stay allocated after a clear, to be lent again to the parameters the next block changes.
    std::vector<ParameterValueQueue> queues;
    Steinberg::int32 used = 0;
};
